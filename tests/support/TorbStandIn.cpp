#include "support/TorbStandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace melvorn::test {

bool installaTorb(const QString &Library, const QString &Folder)
{
    const QString link = Folder + QStringLiteral("/libTorb.so");
    QFile::remove(link);
    return QFile::link(Library, link);
}

TorbRegistra::TorbRegistra(const QString &Folder) : m_log(Folder + QStringLiteral("/torb-calls.txt"))
{
    // The log, the call counter and the copies of an earlier test.
    const QFileInfo log(m_log);
    // The pattern "torb-calls.txt*" matches the log, its ".count" counter and every ".k" copy. A
    // counter left behind would number this test's calls after an earlier test's calls.
    for (const QString &f : log.dir().entryList({log.fileName() + QStringLiteral("*")}, QDir::Files))
        QFile::remove(log.dir().filePath(f));
    qputenv("TORB_STANDIN_LOG", QFile::encodeName(m_log));
}

TorbRegistra::~TorbRegistra() { qunsetenv("TORB_STANDIN_LOG"); }

QString TorbRegistra::calls() const
{
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

std::optional<QByteArray> TorbRegistra::layout(int k) const
{
    // Call 2's copy is read from "<log>.2"; with no such file the result is std::nullopt.
    QFile f(m_log + QLatin1Char('.') + QString::number(k));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace melvorn::test
