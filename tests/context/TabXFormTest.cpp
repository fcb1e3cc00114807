/*
 * Exercises TTabXForm, the per-host context, through several of its jobs. Its constructor prepares
 * the users database, and it selects a user by number. It keeps settings in memory in MemTabX, and
 * keeps company parameters in TABQUORVEL, mirrored as ini text into each user's QUORVEL column. It
 * also writes window handles into a log table and reads and writes the TABX key/value table in a
 * main database. ParametriTest empties TABQUORVEL and selects user 1 before each test; TabXTest
 * also builds a main database with the external and grid tables and attaches each context to it.
 * Several TabXTest cases open two contexts on one database to pin down how their snapshots and
 * saves interact.
 */
#include "ContextFixture.h"

#include "context/ReportedError.h"
#include "context/TabXForm.h"
#include "dbutil/Statement.h"
#include "grid/KVTGrid.h"
#include "schema/ExternalTables.h"
#include "support/TempDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace melvorn;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;
using melvorn::test::HostFolderTest;

namespace {

// The only message expected when the constructor has to create the users database itself.
const RecordedMessage kCreato{Kind::Information, QStringLiteral("Informazione"),
                              QStringLiteral("Effettuata creazione data base")};

// Builds the error message the tests expect, with its fixed title, from the text alone.
RecordedMessage errore(const QString &testo) { return {Kind::Error, QStringLiteral("Errore"), testo}; }

using TabXFormTest = HostFolderTest;

// The first construction on an empty host creates the users database with page size 4096, SQL
// dialect 3, and a TABSCRIPT table of nine columns.
TEST_F(TabXFormTest, FreshHostGetsItsUsersDatabaseAndTabScriptOnce)
{
    { TTabXForm tabX; }
    EXPECT_EQ(messages(), std::vector<RecordedMessage>{kCreato});
    EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")), QStringLiteral("4096"));
    EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")), QStringLiteral("3"));
    EXPECT_EQ(one(usersDatabase(), QStringLiteral(
                  "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TABSCRIPT'")),
              QStringLiteral("9"));

    // Cleared so that the second construction, which finds the file already there, is shown to
    // produce no message at all.
    recorder.clear();
    { TTabXForm again; }
    EXPECT_TRUE(messages().empty());
}

TEST_F(TabXFormTest, UsersFileThatIsNoDatabaseIsLeftAloneAndReported)
{
    // A users file of 8192 'x' bytes exists but is no database, so the constructor must fail to
    // open it rather than create a new one.
    QDir().mkpath(hostDir() + QStringLiteral("/user"));
    QFile junk(usersDatabase());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();

    // Cancelling the dialog makes the constructor give up by throwing ReportedError; opened()
    // proves the dialog was actually shown.
    test::DialogDriver cancel([](TUlmIn2Form &d) { d.CancelBtn->click(); });
    EXPECT_THROW(TTabXForm tabX, ReportedError);
    EXPECT_TRUE(cancel.opened());

    QFile after(usersDatabase());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Byte-for-byte unchanged: the constructor does not recreate the database over a file it
    // cannot open.
    EXPECT_EQ(after.readAll(), QByteArray(8192, 'x'));
    const auto shown = messages();
    // Four messages in a fixed order: the ini file not found, the open/create failure, the
    // engine's reason (compared only by its prefix), and the final initialisation error.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], (RecordedMessage{Kind::Information, QStringLiteral("Informazione"), QStringLiteral("Non trovato dati.ini")}));
    EXPECT_EQ(shown[1], errore(QStringLiteral("Apertura / creazione del database non riuscita!")));
    EXPECT_TRUE(shown[2].text.startsWith(QStringLiteral("Impossibile aprire il database:\r\n"))) << shown[2];
    EXPECT_EQ(shown[3], errore(QStringLiteral("Errore inizializzazione database utenti")));
}

TEST_F(TabXFormTest, UserAndCompanyWithApostrophes)
{
    createUsersDatabase();
    // In SQL the apostrophes are doubled; the context must read back names holding single
    // apostrophes.
    exec(usersDatabase(), {QStringLiteral("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) "
                                          "VALUES (2, 'D''Amico', 'x''y', 'Dell''Orto S.r.l.')")});
    TTabXForm tabX;
    EXPECT_TRUE(tabX.SetUserPerNum(2));
    EXPECT_EQ(tabX.GetNumUser(), 2);
    EXPECT_EQ(tabX.GetNomeUser(), QStringLiteral("D'Amico"));
    EXPECT_EQ(tabX.Ditta, QStringLiteral("Dell'Orto S.r.l."));

    // An unknown user makes SetUserPerNum return false, yet the number is still kept while the
    // name and company are emptied, so nothing is left over from user 2.
    EXPECT_FALSE(tabX.SetUserPerNum(99));
    EXPECT_EQ(tabX.GetNumUser(), 99);
    EXPECT_EQ(tabX.GetNomeUser(), QString());
    EXPECT_EQ(tabX.Ditta, QString());
    EXPECT_TRUE(messages().empty());
}

TEST_F(TabXFormTest, InMemorySettings)
{
    createUsersDatabase();
    TTabXForm tabX;
    // Nothing is loaded yet, so the name is unknown; SetV on an unknown name adds no row, as the
    // next lines show.
    EXPECT_EQ(tabX.GetV(QStringLiteral("Archivio")), QString());
    tabX.SetV(QStringLiteral("Archivio"), QStringLiteral("x"));
    EXPECT_EQ(tabX.MemTabX.rowCount(), 0);

    const QString lungo = QStringLiteral("/dati/") + QString(300, QLatin1Char('a'));
    // Two rows of the same type, name and user: the second replaces the first, leaving one row
    // that holds the later number, text, date and memo.
    tabX.Inserisci(QStringLiteral("VQL"), QStringLiteral("Archivio"), {}, QStringLiteral("primo"), {}, {}, {}, {}, QStringLiteral("1"));
    // The value is 306 characters, beyond 128, and the date text 01/02/2024 is read day first,
    // giving 1 February 2024 as checked below.
    tabX.Inserisci(QStringLiteral("VQL"), QStringLiteral("Archivio"), QStringLiteral("5"), lungo, QStringLiteral("01/02/2024"),
                   QStringLiteral("nota"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"));
    ASSERT_EQ(tabX.MemTabX.rowCount(), 1);
    EXPECT_EQ(tabX.GetV(QStringLiteral("Archivio")), lungo); // not cut at 128 characters
    EXPECT_EQ(tabX.GetM(QStringLiteral("Archivio")), QStringLiteral("nota"));
    EXPECT_EQ(tabX.MemTabX.value(0, QStringLiteral("Numero")).toInt64(), 5);
    EXPECT_EQ(tabX.MemTabX.value(0, QStringLiteral("Data")).toDate(), QDate(2024, 2, 1));

    // Another user's row of the same name is a row of its own; GetV finds the first.
    tabX.Inserisci(QStringLiteral("VQL"), QStringLiteral("Archivio"), {}, QStringLiteral("altro"), {}, {}, {}, {}, QStringLiteral("2"));
    // The same name for user 2 makes a second row; SetV then changes the first row found, which
    // GetV also reads.
    EXPECT_EQ(tabX.MemTabX.rowCount(), 2);
    tabX.SetV(QStringLiteral("Archivio"), QStringLiteral("nuovo"));
    EXPECT_EQ(tabX.GetV(QStringLiteral("Archivio")), QStringLiteral("nuovo"));
    EXPECT_EQ(tabX.GetV(QStringLiteral("archivio")), QString()); // names are exact
}

// --- Company parameters -------------------------------------------------

class ParametriTest : public HostFolderTest
{
protected:
    void SetUp() override
    {
        // Every parameter row is deleted so each test starts with none, and user 5 is added with a
        // company but no parameters.
        createUsersDatabase();
        exec(usersDatabase(), {QStringLiteral("DELETE FROM TABQUORVEL"),
                               QStringLiteral("INSERT INTO UTENTI (CODICE, NOMEUTENTE, DITTA) VALUES (5, 'Vuoto', 'X')")});
        tabX = std::make_unique<TTabXForm>();
        // User 1's company holds an apostrophe, as CompanyWithApostropheReadsItsParameter
        // confirms.
        tabX->SetUserPerNum(1);
    }
    // Reads the raw QUORVEL column; the helper gives "<null>" for a NULL value, which several
    // tests compare against.
    QString quorvel(int utente) const
    {
        return one(usersDatabase(), QStringLiteral("SELECT QUORVEL FROM UTENTI WHERE CODICE = %1").arg(utente));
    }
    std::unique_ptr<TTabXForm> tabX;
};

TEST_F(ParametriTest, IniTextHasCompaniesInOrderAndParametersByInsertion)
{
    // Company B is written before A, yet the ini text lists A first; within each company,
    // parameters keep the order they were inserted.
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("B"), QStringLiteral("Uno"), QStringLiteral("1")));
    // An empty value is stored as NULL in TABQUORVEL but written as "Due=" in the ini text.
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Due"), QString()));
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("B"), QStringLiteral("Tre"), QStringLiteral("l'anno")));
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Quattro"), QStringLiteral("4")));
    EXPECT_EQ(quorvel(1), QStringLiteral("[A]\nDue=\nQuattro=4\n[B]\nUno=1\nTre=l'anno\n"));
    EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT VALORE FROM TABQUORVEL WHERE PARAMETRO = 'Due'")),
              QStringLiteral("<null>"));

    // An update keeps the row and its place.
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Due"), QStringLiteral("2")));
    // Updating Due keeps it first under [A] and adds no row, so the table still holds four rows.
    EXPECT_EQ(quorvel(1), QStringLiteral("[A]\nDue=2\nQuattro=4\n[B]\nUno=1\nTre=l'anno\n"));
    EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT COUNT(*) FROM TABQUORVEL")), QStringLiteral("4"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(ParametriTest, CompanyWithApostropheReadsItsParameter)
{
    // The company name contains an apostrophe; CaricaParametro must still find the row written
    // under it.
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(tabX->Ditta, QStringLiteral("Directory bin"), QStringLiteral("/opt/bin")));
    EXPECT_EQ(tabX->Ditta, QStringLiteral("Dell'Orto S.r.l."));
    EXPECT_EQ(tabX->CaricaParametro(QStringLiteral("Directory bin")), QStringLiteral("/opt/bin"));
    // No Archivio row exists after SetUp's delete, so the read is empty rather than an error.
    EXPECT_EQ(tabX->CaricaParametro(QStringLiteral("Archivio")), QString());
}

TEST_F(ParametriTest, NoParameterRowsGiveNullIniText)
{
    // User 5 has no parameter rows, so rewriting its ini text replaces 'vecchio' with NULL and
    // still reports success.
    exec(usersDatabase(), {QStringLiteral("UPDATE UTENTI SET QUORVEL = 'vecchio' WHERE CODICE = 5")});
    EXPECT_TRUE(tabX->ScriviQuorvel(5));
    EXPECT_EQ(quorvel(5), QStringLiteral("<null>"));
}

TEST_F(ParametriTest, FailedWriteIsShownRolledBackAndLeavesTheIniText)
{
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Esiste"), QStringLiteral("1")));
    // A marker in QUORVEL shows whether a failed write rewrites the ini text.
    exec(usersDatabase(), {QStringLiteral("UPDATE UTENTI SET QUORVEL = 'da non toccare' WHERE CODICE = 1")});
    const QString troppoLungo(600, QLatin1Char('x')); // VALORE holds 512

    // 600 characters exceed the 512 VALORE holds. A new parameter fails on INSERT and an existing
    // one on UPDATE, each with its own message.
    EXPECT_FALSE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Nuovo"), troppoLungo));
    EXPECT_FALSE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Esiste"), troppoLungo));
    EXPECT_EQ(messages(),
              (std::vector<RecordedMessage>{
                  errore(QStringLiteral("Errore interno di INSERT: impossibile aggiornare la tabella dei parametri")),
                  errore(QStringLiteral("Errore interno di UPDATE: impossibile aggiornare la tabella dei parametri"))}));
    // The marker survives and the table is back to its single row with value 1: both failed writes
    // were rolled back.
    EXPECT_EQ(quorvel(1), QStringLiteral("da non toccare"));
    EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT COUNT(*) FROM TABQUORVEL")), QStringLiteral("1"));
    EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT VALORE FROM TABQUORVEL")), QStringLiteral("1"));

    // The next write goes through.
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Nuovo"), QStringLiteral("2")));
    EXPECT_EQ(quorvel(1), QStringLiteral("[A]\nEsiste=1\nNuovo=2\n"));
}

// A typed value the users database cannot hold is refused naming the
// parameter, instead of being stored with "?" in its place.
TEST_F(ParametriTest, AValueOutsideTheCodePageIsRefusedNamingTheParameter)
{
    EXPECT_TRUE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QStringLiteral("Excel Preimpostato"),
                                             QStringLiteral("/home/\u20ac.xlsx")));
    // The refusal applies alike to an existing and a new parameter; the message names the
    // parameter and lists only the character that cannot be stored.
    for (const char *parametro : {"Excel Preimpostato", "Nuovo"})
        EXPECT_FALSE(tabX->ScriviParametroQuorvel(QStringLiteral("A"), QString::fromUtf8(parametro),
                                                  QStringLiteral("/home/\u0416\u20ac.xlsx")));
    EXPECT_EQ(messages(), (std::vector<RecordedMessage>{
                              errore(QStringLiteral("Il campo \"Excel Preimpostato\" contiene caratteri che il "
                                                    "database non pu\u00f2 memorizzare: \u0416")),
                              errore(QStringLiteral("Il campo \"Nuovo\" contiene caratteri che il database non "
                                                    "pu\u00f2 memorizzare: \u0416"))}));
    // The refused writes leave the first stored value in place.
    EXPECT_EQ(quorvel(1), QStringLiteral("[A]\nExcel Preimpostato=/home/\u20ac.xlsx\n"));
}

// --- Window log --------------------------------------------------------------

TEST_F(TabXFormTest, WindowHandleGoesIntoTheHostsLog)
{
    createUsersDatabase();
    // The log row for window 7 must exist beforehand: ScritturaHandleDiApertura updates a row, and
    // window 8 has none.
    exec(usersDatabase(), {QStringLiteral("INSERT INTO NELPOLOGFUNZ (IDFINESTRA) VALUES (7)")});
    {
        TTabXForm tabX;
        // 12345678901 does not fit in 32 bits; the full value is stored.
        EXPECT_TRUE(tabX.ScritturaHandleDiApertura(7, 12345678901ULL));
        EXPECT_EQ(one(usersDatabase(), QStringLiteral("SELECT HANDLEFINESTRA FROM NELPOLOGFUNZ WHERE IDFINESTRA = 7")),
                  QStringLiteral("12345678901"));
        // Updating no row is still success, returning true.
        EXPECT_TRUE(tabX.ScritturaHandleDiApertura(8, 1)); // no such row: no failure
    }
    exec(usersDatabase(), {QStringLiteral("DROP TABLE NELPOLOGFUNZ")});
    TTabXForm senzaLog;
    // Without the log table the call returns false but shows no message.
    EXPECT_FALSE(senzaLog.ScritturaHandleDiApertura(7, 1));
    EXPECT_TRUE(messages().empty());
}

// --- TABX ---------------------------------------------------------------------

class TabXTest : public HostFolderTest
{
protected:
    void SetUp() override
    {
        createUsersDatabase();
        // The main database gets the external tables and the grid tables, so TABX exists before
        // any context uses it.
        main.exec(schema::externalTablesStatements());
        TKVTGrid::CreaTabelle(main.db());
    }
    std::unique_ptr<TTabXForm> contesto(int utente = 1)
    {
        auto tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(utente);
        // Each context attaches its own IBDatabase1 to the same main database, so two contexts act
        // as two users.
        tabX->IBDatabase1.attach(main.path(), test::kUser, test::kPassword);
        return tabX;
    }
    // Reads the main database by its path rather than through a context.
    QString tabx(const QString &sql) const { return one(main.path(), sql); }

    test::TempDatabase main;
};

TEST_F(TabXTest, ApostropheIsStoredAsAcuteAccentAndNamesMayHoldOne)
{
    auto tabX = contesto();
    // The apostrophe is saved as an acute accent and read back that way; a row saved without the
    // per-user flag has a NULL UTENTE.
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("Nota"), QStringLiteral("l'anno")));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("Nota")), QStringLiteral("l´anno"));
    EXPECT_EQ(tabx(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME = 'Nota'")), QStringLiteral("l´anno"));
    EXPECT_EQ(tabx(QStringLiteral("SELECT UTENTE FROM TABX WHERE NOME = 'Nota'")), QStringLiteral("<null>"));

    // A key that contains an apostrophe still round-trips.
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("Dell'Orto"), QStringLiteral("x")));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("Dell'Orto")), QStringLiteral("x"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(TabXTest, MissingKeyIsEmptyAndAKeyKeepsOneRow)
{
    auto tabX = contesto();
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("K")), QString());
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("a")));
    // A second save of the same key updates its row instead of adding one.
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("b")));
    EXPECT_EQ(tabx(QStringLiteral("SELECT COUNT(*) FROM TABX WHERE NOME = 'K'")), QStringLiteral("1"));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("K")), QStringLiteral("b"));
    // Emptied: an empty text on update, NULL on a new row.
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("K"), QString()));
    EXPECT_EQ(tabx(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME = 'K'")), QString());
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("V"), QString()));
    EXPECT_EQ(tabx(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME = 'V'")), QStringLiteral("<null>"));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("V")), QString());
}

// Every window's settings: a text the database cannot hold keeps the
// stored value and the reason names the input it was typed in.
TEST_F(TabXTest, ATextOutsideTheCodePageIsNotStoredAndTheReasonNamesTheInput)
{
    auto tabX = contesto();
    // Stored once with a euro sign, which the database can hold.
    ASSERT_TRUE(tabX->SettaValoreTabX(QStringLiteral("ZemGenQr_Prefisso"), QStringLiteral("\u20acA")));
    const struct
    {
        const char *campo, *nome;
    } casi[] = {{"Prefisso", "Prefisso"}, {"", "ZemGenQr_Prefisso"}};
    for (const auto &c : casi) {
        EXPECT_FALSE(tabX->SettaValoreTabX(QStringLiteral("ZemGenQr_Prefisso"), QStringLiteral("\u0416\u20ac"), false,
                                           QString::fromUtf8(c.campo)));
        EXPECT_EQ(tabX->ErroreTabX(), QStringLiteral("Il campo \"%1\" contiene caratteri che il database non pu\u00f2 "
                                                     "memorizzare: \u0416")
                                          .arg(QString::fromUtf8(c.nome)));
    }
    // A new key is refused the same way. The listing below shows that TABX still holds only the
    // first row, unchanged.
    EXPECT_FALSE(tabX->SettaValoreTabX(QStringLiteral("Nuova"), QStringLiteral("\u4e2d")));
    EXPECT_EQ(tabx(QStringLiteral("SELECT LIST(NOME || '=' || TESTO) FROM TABX")), QStringLiteral("ZemGenQr_Prefisso=\u20acA"));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("ZemGenQr_Prefisso")), QStringLiteral("\u20acA"));
    // Refusals set ErroreTabX for the caller and show no message themselves.
    EXPECT_TRUE(messages().empty());
}

TEST_F(TabXTest, PerUserRowCarriesTheUser)
{
    auto tabX = contesto();
    // The per-user flag stores the current user, 1, in UTENTE.
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("P"), QStringLiteral("mio"), true));
    EXPECT_EQ(tabx(QStringLiteral("SELECT UTENTE FROM TABX WHERE NOME = 'P'")), QStringLiteral("1"));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("P"), true), QStringLiteral("mio"));
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("P")), QStringLiteral("mio")); // any user's row
    // User 5's per-user read does not see user 1's row.
    EXPECT_EQ(contesto(5)->ValoreTabX(QStringLiteral("P"), true), QString());
}

TEST_F(TabXTest, MissingGeneratorIsCreatedAboveTheLargestCode)
{
    // With the generator dropped and codes 41 and 7 present, a save must recreate it above the
    // largest code: the next rows get 42 and 43.
    main.exec({QStringLiteral("DROP GENERATOR CODICETABXCOUNTER"),
               QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (41, 'A', 'a')"),
               QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (7, 'B', 'b')")});
    auto tabX = contesto();
    EXPECT_EQ(tabX->ValoreTabX(QStringLiteral("A")), QStringLiteral("a")); // its transaction is running
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("Nuovo"), QStringLiteral("1")));
    EXPECT_TRUE(tabX->SettaValoreTabX(QStringLiteral("Altro"), QStringLiteral("2")));
    EXPECT_EQ(tabx(QStringLiteral("SELECT CODICE FROM TABX WHERE NOME = 'Nuovo'")), QStringLiteral("42"));
    EXPECT_EQ(tabx(QStringLiteral("SELECT CODICE FROM TABX WHERE NOME = 'Altro'")), QStringLiteral("43"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(TabXTest, GeneratorMadeByAnotherUserMeanwhileIsAccepted)
{
    main.exec({QStringLiteral("DROP GENERATOR CODICETABXCOUNTER"),
               QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (10, 'A', 'a')")});
    // Two contexts on the same main database; the second one's snapshot begins with its read
    // before the first one creates the generator.
    auto primo = contesto();
    auto secondo = contesto();
    // The second user's snapshot starts before the first user makes the generator.
    EXPECT_EQ(secondo->ValoreTabX(QStringLiteral("A")), QStringLiteral("a"));
    EXPECT_TRUE(primo->SettaValoreTabX(QStringLiteral("Primo"), QStringLiteral("1")));
    EXPECT_TRUE(secondo->SettaValoreTabX(QStringLiteral("Secondo"), QStringLiteral("2")));
    // The second user accepts the generator the first made and continues from it: 11, then 12.
    EXPECT_EQ(tabx(QStringLiteral("SELECT CODICE FROM TABX WHERE NOME = 'Primo'")), QStringLiteral("11"));
    EXPECT_EQ(tabx(QStringLiteral("SELECT CODICE FROM TABX WHERE NOME = 'Secondo'")), QStringLiteral("12"));
}

// Two users read the settings; the first saves. The second's save over it
// fails (his view predates it); told so, he saves again and that stands.
TEST_F(TabXTest, SaveThatConflictsFailsOnceAndThenSeesTheOtherUsersSave)
{
    main.exec({QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (1, 'K', 'a')")});
    auto anna = contesto();
    auto bruno = contesto();
    EXPECT_EQ(anna->ValoreTabX(QStringLiteral("K")), QStringLiteral("a"));
    EXPECT_EQ(bruno->ValoreTabX(QStringLiteral("K")), QStringLiteral("a"));
    EXPECT_TRUE(anna->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("b")));
    // Bruno's view predates Anna's save, so his save fails once; his next read shows b, and his
    // retry then succeeds.
    EXPECT_FALSE(bruno->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("c")));
    EXPECT_EQ(tabx(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME = 'K'")), QStringLiteral("b"));
    EXPECT_EQ(bruno->ValoreTabX(QStringLiteral("K")), QStringLiteral("b"));
    EXPECT_TRUE(bruno->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("c")));
    EXPECT_EQ(tabx(QStringLiteral("SELECT TESTO FROM TABX WHERE NOME = 'K'")), QStringLiteral("c"));
    EXPECT_TRUE(messages().empty());
}

// Both users' views begin before the key has a row; the first stores it.
// The second must not add a row of his own: the key would have two values.
TEST_F(TabXTest, NewKeyStoredByAnotherUserMeanwhileGetsNoSecondRow)
{
    auto anna = contesto();
    auto bruno = contesto();
    EXPECT_EQ(anna->ValoreTabX(QStringLiteral("K")), QString());
    EXPECT_EQ(bruno->ValoreTabX(QStringLiteral("K")), QString());
    EXPECT_TRUE(anna->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("a")));
    // Bruno does not add a second row for K; the reason is left in ErroreTabX.
    EXPECT_FALSE(bruno->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("b")));
    EXPECT_EQ(bruno->ErroreTabX(), QStringLiteral("salvata nel frattempo da un altro utente"));
    // "1a" means exactly one row for K, holding a.
    EXPECT_EQ(tabx(QStringLiteral("SELECT COUNT(*) || TESTO FROM TABX WHERE NOME = 'K' GROUP BY TESTO")), QStringLiteral("1a"));
    EXPECT_TRUE(bruno->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("b")));
    EXPECT_EQ(tabx(QStringLiteral("SELECT COUNT(*) || TESTO FROM TABX WHERE NOME = 'K' GROUP BY TESTO")), QStringLiteral("1b"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(TabXTest, FailedWriteIsFalseWithoutMessage)
{
    // Without TABX the save returns false and shows no message.
    main.exec({QStringLiteral("DROP TABLE TABX")});
    auto tabX = contesto();
    EXPECT_FALSE(tabX->SettaValoreTabX(QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_TRUE(messages().empty());
    // The engine's reason is kept for the caller to show.
    EXPECT_TRUE(tabX->ErroreTabX().contains(QStringLiteral("TABX"))) << tabX->ErroreTabX().toStdString();
}

} // namespace
