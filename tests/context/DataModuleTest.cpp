/*
 * Checks that building a TDataModuleMelvorn on a TTabXForm context loads the user's company
 * parameters from the users database into the context's in-memory settings, and attaches
 * IBDatabase1 to the main archive that the Archivio parameter names. Each test prepares the host
 * folder in the same order. creaArchivio makes the main database, createUsersDatabase writes a
 * users database whose Archivio points at it, and contesto selects the user. Only then is the data
 * module constructed, and the tests expect its constructor alone to connect. Recorded messages
 * show which warnings or errors the construction produced.
 */
#include "ContextFixture.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace melvorn;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

// The warning expected whenever the archive cannot be located: both for a file that does not exist
// and for a user whose parameters give no archive.
const RecordedMessage kNonTrovato{Kind::Warning, QStringLiteral("Attenzione"),
                                  QStringLiteral("Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere")};

class DataModuleTest : public test::HostFolderTest
{
protected:
    // A main database at <host>/<folder>/<file>.
    QString creaArchivio(const QString &cartella, const QString &file = QStringLiteral("archivio.fdb"))
    {
        // The folder may be several levels deep, as in the long-path test, so the whole chain is
        // made before the database file is created in it.
        QDir().mkpath(hostDir() + QLatin1Char('/') + cartella);
        const QString path = hostDir() + QLatin1Char('/') + cartella + QLatin1Char('/') + file;
        // A real database with the test credentials, so the data module's attach can succeed.
        db::Database db;
        db.create(path, test::kUser, test::kPassword);
        return path;
    }
    // User 1 is the default because the users database written by createUsersDatabase gives that
    // user parameters; the missing-archive test passes 99 for a user without any.
    std::unique_ptr<TTabXForm> contesto(int utente = 1)
    {
        auto tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(utente);
        return tabX;
    }
};

TEST_F(DataModuleTest, FillsTheSettingsFromTheCompanyParametersAndConnects)
{
    const QString archivio = creaArchivio(QStringLiteral("dati"));
    createUsersDatabase(archivio);
    auto tabX = contesto();
    // The context is taken by reference: TabX() must return the very object passed in, which the
    // next line checks by address rather than by value.
    TDataModuleMelvorn dm(nullptr, *tabX);
    EXPECT_EQ(&dm.TabX(), tabX.get());
    EXPECT_TRUE(tabX->IBDatabase1.isConnected());
    EXPECT_EQ(tabX->IBDatabase1.name(), archivio);
    EXPECT_EQ(tabX->GetV(QStringLiteral("Archivio")), archivio);
    // The derived folders are expected under the host folder, for example <host>/bin and
    // <host>/tmp, not under the archive's folder.
    EXPECT_EQ(tabX->GetV(QStringLiteral("BinDir")), hostDir() + QStringLiteral("/bin"));
    EXPECT_EQ(tabX->GetV(QStringLiteral("TabTempDir")), hostDir() + QStringLiteral("/tmp"));
    // Exactly three parameter rows are loaded, each of type VQL and owned by the selected user 1.
    ASSERT_EQ(tabX->MemTabX.rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(tabX->MemTabX.value(r, QStringLiteral("Tipo")).toString(), QStringLiteral("VQL"));
        EXPECT_EQ(tabX->MemTabX.value(r, QStringLiteral("Utente")).toInt64(), 1);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataModuleTest, ArchivioNamingAFolderOpensArchivioFdbInIt)
{
    const QString archivio = creaArchivio(QStringLiteral("dati"));
    // An Archivio that names a folder, with or without a trailing slash, must resolve to
    // archivio.fdb inside it, the default file creaArchivio made.
    for (const QString &valore : {hostDir() + QStringLiteral("/dati"), hostDir() + QStringLiteral("/dati/")}) {
        SCOPED_TRACE(valore.toStdString());
        // The users database is removed each round so that createUsersDatabase writes this round's
        // Archivio value instead of finding an existing file.
        QFile::remove(usersDatabase());
        createUsersDatabase(valore);
        auto tabX = contesto();
        TDataModuleMelvorn dm(nullptr, *tabX);
        EXPECT_TRUE(tabX->IBDatabase1.isConnected());
        EXPECT_EQ(tabX->IBDatabase1.name(), archivio);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(DataModuleTest, PathLongerThanATabXTextIsKeptWhole)
{
    // Path segments of 45, 60 and 60 characters, plus the host folder and file name, push the
    // archive path past 128 characters, as asserted below.
    const QString cartella = QStringLiteral("una-cartella-con-un-nome-davvero-molto-lungo/") + QString(60, QLatin1Char('x'))
        + QLatin1Char('/') + QString(60, QLatin1Char('y'));
    const QString archivio = creaArchivio(cartella);
    ASSERT_GT(archivio.size(), 128);
    createUsersDatabase(archivio);
    auto tabX = contesto();
    TDataModuleMelvorn dm(nullptr, *tabX);
    EXPECT_TRUE(tabX->IBDatabase1.isConnected());
    EXPECT_EQ(tabX->GetV(QStringLiteral("Archivio")), archivio);
}

TEST_F(DataModuleTest, MissingArchiveWarnsAndCreatesNothing)
{
    const QString archivio = hostDir() + QStringLiteral("/dati/archivio.fdb");
    createUsersDatabase(archivio);
    for (int utente : {1, 99}) { // a missing file; a user without parameters
        SCOPED_TRACE(utente);
        // Cleared each round so that each round must show exactly one warning on its own.
        recorder.clear();
        auto tabX = contesto(utente);
        TDataModuleMelvorn dm(nullptr, *tabX);
        EXPECT_FALSE(tabX->IBDatabase1.isConnected());
        EXPECT_EQ(messages(), std::vector<RecordedMessage>{kNonTrovato});
    }
    // Neither round may create the archive it failed to find.
    EXPECT_FALSE(QFileInfo::exists(archivio));
}

TEST_F(DataModuleTest, ArchiveThatCannotBeOpenedIsReported)
{
    QDir().mkpath(hostDir() + QStringLiteral("/dati"));
    const QString archivio = hostDir() + QStringLiteral("/dati/archivio.fdb");
    // 8192 bytes of 'x' make a file that exists but is no database, so construction takes the
    // open-failure path, not the not-found one.
    QFile junk(archivio);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    createUsersDatabase(archivio);
    auto tabX = contesto();
    // Answers the dialog shown on the failed open with Cancel, so construction ends without user
    // input; only the last message is then compared.
    test::DialogDriver cancel([](TUlmIn2Form &d) { d.CancelBtn->click(); });
    TDataModuleMelvorn dm(nullptr, *tabX);
    EXPECT_FALSE(tabX->IBDatabase1.isConnected());
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), (RecordedMessage{Kind::Error, QStringLiteral("Errore"), QStringLiteral("Errore apertura archivio")}));
    // The unreadable file keeps its 8192 bytes: the failed open does not replace it.
    EXPECT_EQ(QFileInfo(archivio).size(), 8192);
}

TEST_F(DataModuleTest, SecondDataModuleOnTheSameContextReadsNoParameter)
{
    const QString archivio = creaArchivio(QStringLiteral("dati"));
    createUsersDatabase(archivio);
    auto tabX = contesto();
    { TDataModuleMelvorn primo(nullptr, *tabX); }
    exec(usersDatabase(), {QStringLiteral("UPDATE TABQUORVEL SET VALORE = 'cambiato'")});
    tabX->ScritturaHandleDiApertura(0, 0); // a fresh snapshot of the users database
    // Confirms the changed value is visible through the context, so an unchanged Archivio below
    // shows that the second data module did not read parameters again.
    ASSERT_EQ(tabX->CaricaParametro(QStringLiteral("Archivio")), QStringLiteral("cambiato"));
    TDataModuleMelvorn secondo(nullptr, *tabX);
    EXPECT_EQ(tabX->MemTabX.rowCount(), 3);
    EXPECT_EQ(tabX->GetV(QStringLiteral("Archivio")), archivio);
    EXPECT_EQ(tabX->GetV(QStringLiteral("BinDir")), hostDir() + QStringLiteral("/bin"));
    EXPECT_TRUE(tabX->IBDatabase1.isConnected());
}

} // namespace
