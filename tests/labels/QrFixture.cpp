/*
 * Gives each QR test a demo user whose main database is the test's own, with the grid tables, and
 * a users database in a private host folder. apriContesto rebuilds that users database for a given
 * bin folder and reopens the call context and data module, so a test can switch bin folders.
 * copiaLayout puts the shipped layout under bin, and tabx and righe read rows back for checks.
 */
#include "QrFixture.h"

#include "grid/KVTGrid.h"
#include "host/DemoData.h"
#include "support/SelectRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace melvorn::test {

void QrTest::SetUp()
{
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    TKVTGrid::CreaTabelle(db());
    apriContesto(host.path() + QStringLiteral("/bin"));
}

void QrTest::TearDown()
{
    // The data module is released before tabX, the reverse of creation, since it is built on tabX.
    dataModule.reset();
    tabX.reset();
    qunsetenv("MELVORN_HOST_DIR");
}

void QrTest::apriContesto(const QString &binDir)
{
    // The old context is closed before its users database is built again.
    dataModule.reset();
    tabX.reset();
    bin = binDir;
    // An empty bin creates no folder; the users database then names an empty bin folder.
    if (!bin.isEmpty())
        QDir().mkpath(bin);
    demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), tmp.path(), bin,
                              host.path() + QStringLiteral("/tmp"));
    tabX = std::make_unique<TTabXForm>();
    tabX->SetUserPerNum(demo::kDemoUser);
    dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
    ASSERT_TRUE(tabX->IBDatabase1.isConnected());
}

void QrTest::copiaLayout(const QString &relativo)
{
    const QString destinazione = bin + QLatin1Char('/') + relativo;
    QDir().mkpath(QFileInfo(destinazione).path());
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(destinazione);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MELVORN_ZEMGENQR_LBL), destinazione));
}

QString QrTest::tabx(const QString &nome)
{
    const QStringList r = righe(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='%1'").arg(nome));
    // Several matching rows are joined with '/'.
    return r.isEmpty() ? QStringLiteral("<no row>") : r.join(QLatin1Char('/'));
}

// NULL values read as "<null>".
QStringList QrTest::righe(const QString &sql) { return selectRows(db(), sql, QStringLiteral("<null>")); }

QStringList QrTest::immagini() const
{
    return QDir(cartella.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace melvorn::test
