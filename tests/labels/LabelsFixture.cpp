#include "labels/LabelsFixture.h"

#include "grid/KVTGrid.h"

#include <QDir>
#include <QFile>

namespace melvorn::test {

QString avviaCups(PrivateCups &cups, PrivateCups::Variant variante)
{
    QString why;
    if (!cups.start(&why, variante))
        return why;
    cups.use();
    if (!cups.addQueue(PrivateCups::kQueue, &why)) {
        ADD_FAILURE() << why.toStdString();
        return why;
    }
    return {};
}

void LabelsTest::SetUp()
{
    tmp.applyExternalTables();
    TKVTGrid::CreaTabelle(db());
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    QDir().mkpath(reportDir());
    demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), tmp.path(), binDir(),
                              host.path() + QStringLiteral("/tmp"));
    if (const QString why = avviaCups(cups); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

void LabelsTest::TearDown() { qunsetenv("MELVORN_HOST_DIR"); }

QString LabelsTest::modello(const QString &nome, const QByteArray &testo) const
{
    const QString percorso = reportDir() + QLatin1Char('/') + nome;
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(testo) == testo.size()) << nome.toStdString();
    return percorso;
}

} // namespace melvorn::test
