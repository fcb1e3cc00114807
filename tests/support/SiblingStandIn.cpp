#include "support/SiblingStandIn.h"

#include <QFile>

namespace melvorn::test {

bool installaKampel(const QString &Library, const QString &Folder)
{
    const QString link = Folder + QStringLiteral("/libKampel.so");
    // QFile::link fails when the link name already exists, so the old link is removed first and a
    // later install in the same folder replaces it.
    QFile::remove(link);
    return QFile::link(Library, link);
}

KampelRegistra::KampelRegistra(const QString &Folder, const QString &Result)
    : m_log(Folder + QStringLiteral("/kampel-calls.txt"))
{
    // Removing the log left by an earlier test means calls() shows only this object's calls.
    QFile::remove(m_log);
    qputenv("KAMPEL_STANDIN_LOG", QFile::encodeName(m_log));
    setResult(Result);
}

KampelRegistra::~KampelRegistra()
{
    qunsetenv("KAMPEL_STANDIN_LOG");
    qunsetenv("KAMPEL_STANDIN_RESULT");
}

void KampelRegistra::setResult(const QString &Result) { qputenv("KAMPEL_STANDIN_RESULT", Result.toUtf8()); }

QString KampelRegistra::calls() const
{
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace melvorn::test
