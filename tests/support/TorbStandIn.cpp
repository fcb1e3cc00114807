#include "support/TorbStandIn.h"

#include <QFile>

namespace melvorn::test {

bool installaTorb(const QString &Library, const QString &Folder)
{
    const QString link = Folder + QStringLiteral("/libTorb.so");
    QFile::remove(link);
    return QFile::link(Library, link);
}

TorbRegistra::TorbRegistra(const QString &Folder) : m_log(Folder + QStringLiteral("/torb-calls.txt"))
{
    QFile::remove(m_log);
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

} // namespace melvorn::test
