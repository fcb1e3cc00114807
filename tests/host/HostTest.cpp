/*
 * Tests the demo installation built by demo::prepareDemo and demo::fillDemoData, and the
 * melvorn-host program run against it. DemoDataTest prepares a twelve-employee demo in a fresh
 * folder for each test, with today fixed at 2024-05-15. It queries the main database through rows
 * and compares the joined text of each row. The checks cover contracts, the chained readings in
 * MELVORNLOG, the times consolidated into MELVORNTIME, the attendance imported into
 * ZEMDIP_PRESENZE, grid layouts and settings. The host tests start melvorn-host as a child
 * process. They check its exit code, its stderr, its screenshot, and what it leaves in the
 * databases after SIGTERM.
 */
#include "attendance/AttendanceError.h"
#include "attendance/OrariContratto.h"
#include "attendance/PresenzeControlForm.h"
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"
#include "support/SelectRows.h"
#include "support/TempDatabase.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include <gtest/gtest.h>

#include <ostream>

using namespace melvorn;

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Every row of a statement, columns joined by '|'.
QStringList rows(db::Database &db, const QString &sql) { return test::selectRows(db, sql, QStringLiteral("<null>")); }

// Each test gets its own folder and demo, so no test sees another's changes.
class DemoDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        demo::DemoSize size;
        size.employees = 12;
        // Returns the paths of the prepared main and users databases and the host folder, used by
        // later tests.
        env = demo::prepareDemo(dir.path(), size, kOggi);
        // The fixture's connection to the main database; other tests open their own.
        db.attach(env.mainDatabase, test::kUser, test::kPassword);
    }

    // Fixed so the date ranges written into the queries below hold on any day the tests run.
    static inline const QDate kOggi{2024, 5, 15}; // a Wednesday; the demo month is April 2024
    QTemporaryDir dir;
    demo::DemoEnvironment env;
    db::Database db;
};

TEST_F(DemoDataTest, EmployeesHaveValidContracts)
{
    const QStringList dipendenti = rows(db, QStringLiteral(
        "SELECT NOMEUTENTE, INISTD1, FINSTD1, INISTD2, FINSTD2, INIECC1, FINECC1, INIECC2, FINECC2,"
        " INIFEECC1, FINFEECC1, INIFEECC2, FINFEECC2, CODICE_DITTA, MATRICOLA FROM ZEMDIP"));
    // One row per employee, matching size.employees.
    ASSERT_EQ(dipendenti.size(), 12);
    for (const QString &riga : dipendenti) {
        SCOPED_TRACE(riga.toStdString());
        QStringList t = riga.split(QLatin1Char('|'));
        // NULL columns come back as "<null>"; clearing them turns a missing time into an empty
        // text for the contract.
        for (QString &x : t)
            if (x == QLatin1String("<null>"))
                x.clear();
        // Columns 1 to 12 are the twelve contract time texts, in SELECT order; column 0 is the
        // user name, 13 the company, 14 the number.
        const attendance::TestiContratto testi{t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12]};
        // Valida throws when the texts do not form a valid contract.
        EXPECT_NO_THROW(attendance::TOrariContratto(testi).Valida());
        EXPECT_FALSE(t[0].isEmpty());
        EXPECT_EQ(t[13], demo::kDemoPayrollCompany);
        EXPECT_NE(t[14].toInt(), 0);
    }
}

TEST_F(DemoDataTest, LastMonthHasConfirmedChainsLinkedBothWays)
{
    // Every opening event of April is a confirmed reading of an employee...
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT COUNT(*) FROM MELVORNLOG L WHERE L.CLASS_IN_CATENA = 'DATO1' AND L.TIPO_CATENA = 'APERTURA'"
                  " AND L.DATAORA >= '2024-04-01' AND L.DATAORA < '2024-05-01' AND (L.STATUS <> 'CONFERMATO'"
                  " OR NOT EXISTS (SELECT 1 FROM ZEMDIP D WHERE D.NOMEUTENTE = L.DATOINPUT))")),
              QStringList{QStringLiteral("0")});
    // More than 180 openings in April means more than 15 per employee on average.
    EXPECT_GT(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG WHERE TIPO_CATENA = 'APERTURA'"
                                      " AND DATAORA >= '2024-04-01' AND DATAORA < '2024-05-01'"))[0].toInt(),
              12 * 15);
    // ...whose closing chain, later the same day, names it back.
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT COUNT(*) FROM MELVORNLOG A WHERE A.TIPO_CATENA = 'APERTURA' AND A.DATAORA < '2024-05-01'"
                  " AND NOT EXISTS (SELECT 1 FROM MELVORNLOG C WHERE C.ID_CATENA = A.ID_CATENA_COLL"
                  " AND C.TIPO_CATENA = 'CHIUSURA' AND C.ID_CATENA_COLL = A.ID_CATENA"
                  " AND CAST(C.DATAORA AS DATE) = CAST(A.DATAORA AS DATE) AND C.DATAORA > A.DATAORA)")),
              QStringList{QStringLiteral("0")});
    // Chains are named after their first event.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG L WHERE L.ID_CATENA <>"
                                      " (SELECT MIN(ID) FROM MELVORNLOG F WHERE F.ID_CATENA = L.ID_CATENA)")),
              QStringList{QStringLiteral("0")});
    // Work of today is still open.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*), MIN(TIPO_CATENA), COUNT(ID_CATENA_COLL) FROM MELVORNLOG"
                                      " WHERE DATAORA >= '2024-05-15'")),
              QStringList{QStringLiteral("5|APERTURA|0")});
    // Orders scanned as DATO2 belong to a customer of the scanner's rule 1.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT REGOLAZEMDATA FROM MELVORNCONTROL WHERE CODICESITUAZIONE = 1"
                                      " AND CONTROLLOCODICE = 'PRESENZE'")),
              QStringList{QStringLiteral("1")});
    // Every DATO2 reading must be the SERDOC of an order whose customer exists.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG L WHERE L.CLASS_IN_CATENA = 'DATO2' AND NOT EXISTS"
                                      " (SELECT 1 FROM ORDC O JOIN CLIENTI C ON C.CODICE = O.CODICECLIENTE"
                                      " WHERE O.SERDOC = L.DATOINPUT)")),
              QStringList{QStringLiteral("0")});
}

TEST_F(DemoDataTest, FirstHalfOfTheMonthIsConsolidatedAndTheRestIsLeft)
{
    // Every closing chain before the 15th has its scan time; none after it.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(DISTINCT ID_CATENA) FROM MELVORNLOG WHERE TIPO_CATENA = 'CHIUSURA'"
                                      " AND DATAORA < '2024-04-15'")),
              rows(db, QStringLiteral("SELECT COUNT(DISTINCT ID_CATENA_CHIUSURA) FROM MELVORNTIME")));
    // Nothing ending on or after the 15th is consolidated.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNTIME WHERE DATAORA_FINE >= '2024-04-15'")),
              QStringList{QStringLiteral("0")});
    // At least some work is consolidated: more than 5 rows per employee.
    EXPECT_GT(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNTIME"))[0].toInt(), 12 * 5);
    // And more than 5 closings per employee after the 15th are still left unconsolidated.
    EXPECT_GT(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG WHERE TIPO_CATENA = 'CHIUSURA'"
                                      " AND DATAORA >= '2024-04-15'"))[0].toInt(),
              12 * 5);
    // Orders of rule 1 gave their customers' names.
    EXPECT_GT(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNTIME WHERE RAGSOC IS NOT NULL"))[0].toInt(), 0);
    // IS DISTINCT FROM counts NULL against a name as a mismatch, so a DATO2 row missing its
    // customer's name fails the check.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNTIME T WHERE T.DATO2 IS NOT NULL AND"
                                      " T.RAGSOC IS DISTINCT FROM (SELECT C.RAGSOC FROM ORDC O JOIN CLIENTI C"
                                      " ON C.CODICE = O.CODICECLIENTE WHERE O.SERDOC = T.DATO2)")),
              QStringList{QStringLiteral("0")});
}

TEST_F(DemoDataTest, PreviousMonthIsImportedAndTheOneBeforeIsLeftToImport)
{
    // Every active employee's April, a daily record for each day...
    EXPECT_EQ(rows(db, QStringLiteral("SELECT PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE, COUNT(DISTINCT MATRICOLA_DIPE),"
                                      " SUM(IIF(TIPO_RECORD = '1', 1, 0)) FROM ZEMDIP_PRESENZE GROUP BY 1, 2")),
              QStringList{QStringLiteral("2024|4|12|360")});
    // ...with the month's totals; March's readings wait for the import.
    EXPECT_GE(rows(db, QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE WHERE TIPO_RECORD = '2'"))[0].toInt(), 12 * 2);
    // March has more than 180 openings, still in MELVORNLOG, not in ZEMDIP_PRESENZE.
    EXPECT_GT(rows(db, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG WHERE TIPO_CATENA = 'APERTURA'"
                                      " AND DATAORA >= '2024-03-01' AND DATAORA < '2024-04-01'"))[0].toInt(),
              12 * 15);
}

TEST_F(DemoDataTest, EveryGridHasTheLayoutOfAnInstallation)
{
    // Per grid: every field of its statement once, in positions 0 to n-1;
    // the shown ones under a caption of their own.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT CODICESITUAZIONE, COUNT(*), COUNT(DISTINCT POSIZIONE), MIN(POSIZIONE),"
                                      " MAX(POSIZIONE), SUM(VISIBILE), SUM(IIF(VISIBILE = 1 AND NOMECOLONNA <> NOMECAMPO,"
                                      " 1, 0)) FROM STOASP1 WHERE CODICEPROGETTO = 534 AND CODICEUTENTE = 1"
                                      " GROUP BY 1 ORDER BY 1")),
              (QStringList{QStringLiteral("0|14|14|0|13|8|8"), QStringLiteral("2|7|7|0|6|7|7"), QStringLiteral("5|16|16|0|15|10|10"),
                           QStringLiteral("7|14|14|0|13|14|14"), QStringLiteral("8|3|3|0|2|3|3"),
                           QStringLiteral("9|8|8|0|7|8|8"), QStringLiteral("14|57|57|0|56|18|18")}));
}

// Whatever day the demo is prepared on, the scan-times window has open work.
TEST(DemoData, WorkOfTodayIsOpenOnAnyWeekday)
{
    // 2024-05-15 is a Wednesday, so the 18th and 19th are the Saturday and Sunday of the same
    // week.
    for (const QDate oggi : {QDate(2024, 5, 15), QDate(2024, 5, 18), QDate(2024, 5, 19)}) {
        SCOPED_TRACE(oggi.toString(Qt::ISODate).toStdString());
        // Builds the tables by hand and fills them directly, without prepareDemo's folder layout.
        test::TempDatabase tmp;
        tmp.applyExternalTables();
        TKVTGrid::CreaTabelle(tmp.db());
        demo::DemoSize size;
        size.employees = 6;
        // One month of readings keeps each of the three databases small.
        size.readingMonths = 1;
        demo::fillDemoData(tmp.db(), size, oggi);
        // Exactly five open confirmed events, all dated the chosen day, with %1 filled in twice.
        EXPECT_EQ(rows(tmp.db(), QStringLiteral("SELECT COUNT(*), MIN(CAST(DATAORA AS DATE)), MAX(CAST(DATAORA AS DATE))"
                                                " FROM MELVORNLOG"
                                                " WHERE STATUS = 'CONFERMATO' AND ID_CATENA_COLL IS NULL")),
                  QStringList{QStringLiteral("5|%1|%1").arg(oggi.toString(Qt::ISODate))});
    }
}

TEST_F(DemoDataTest, AttendanceSettingsNameCodedJustifications)
{
    // Any MelvornCodGiust setting whose code is missing from ZEMDIP_GIUST would show up here.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT T.NOME, T.TESTO FROM TABX T WHERE T.NOME LIKE 'MelvornCodGiust%'"
                                      " AND NOT EXISTS (SELECT 1 FROM ZEMDIP_GIUST G WHERE G.CODICE = T.TESTO)")),
              QStringList{});
    // Sorted by name, MelvornMinutiStep (15) comes before MelvornMinutiTolleranza (7).
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TESTO FROM TABX WHERE NOME IN ('MelvornMinutiStep',"
                                      " 'MelvornMinutiTolleranza') ORDER BY NOME")),
              (QStringList{QStringLiteral("15"), QStringLiteral("7")}));
    // GEN_ID with increment 0 reads the generator without moving it; it must equal the highest
    // code in use.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT GEN_ID(CODICETABXCOUNTER, 0) FROM RDB$DATABASE")),
              rows(db, QStringLiteral("SELECT MAX(CODICE) FROM TABX")));
}

TEST_F(DemoDataTest, UsersDatabaseNamesTheMainDatabaseAndIsPreparedOnce)
{
    db::Database users;
    users.attach(env.usersDatabase, test::kUser, test::kPassword);
    // Doubled quotes escape the apostrophe in the SQL text.
    EXPECT_EQ(rows(users, QStringLiteral("SELECT NOMEUTENTE, DITTA FROM UTENTI WHERE CODICE = 1")),
              QStringList{QStringLiteral("Demo|Dell'Orto S.r.l.")});
    EXPECT_EQ(rows(users, QStringLiteral("SELECT PARAMETRO, VALORE FROM TABQUORVEL WHERE UTENTE = '1'"
                                         " AND INTESTAZIONE = 'Dell''Orto S.r.l.' ORDER BY PROGRESSIVO")),
              (QStringList{QStringLiteral("Archivio|") + env.mainDatabase,
                           QStringLiteral("Directory bin|") + env.hostDir + QStringLiteral("/bin"),
                           QStringLiteral("Directory tabelle temporanee|") + env.hostDir + QStringLiteral("/tmp")}));
    // A second prepareDemo, with the default size, must leave an existing demo as it is: same file
    // time and still 12 employees.
    const QDateTime before = QFileInfo(env.mainDatabase).lastModified();
    demo::prepareDemo(dir.path(), {}, kOggi);
    EXPECT_EQ(QFileInfo(env.mainDatabase).lastModified(), before);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM ZEMDIP")), QStringList{QStringLiteral("12")});
}

// --- melvorn-host ---------------------------------------------------------------

// Runs melvorn-host without a display (and without QT_QPA_PLATFORM: the
// host chooses offscreen itself); returns its exit code and its stderr.
std::pair<int, QString> eseguiHost(const QStringList &argomenti)
{
    // Without DISPLAY or WAYLAND_DISPLAY the host has no display; removing QT_QPA_PLATFORM tests
    // that it picks offscreen itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(MELVORN_HOST), argomenti);
    // Waits at most two minutes. A timeout or crash gives -1 with a message in place of stderr.
    if (!host.waitForFinished(120000) || host.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("melvorn-host did not end normally")};
    return {host.exitCode(), QString::fromUtf8(host.readAllStandardError())};
}

TEST(MelvornHost, WithoutADisplaySavesAPngOfTheWindowAndExits)
{
    QTemporaryDir dir;
    const auto [codice, err] = eseguiHost({QStringLiteral("--demo"), dir.path()});
    EXPECT_EQ(codice, 0) << err.toStdString();
    // The host saves a screenshot under screenshots in the demo folder.
    const QImage png(dir.path() + QStringLiteral("/screenshots/ShowPresenzeControlFormX-1.png"));
    ASSERT_FALSE(png.isNull()) << err.toStdString();
    EXPECT_EQ(png.size(), QSize(1000, 640)); // the attendance window at its first opening
    // The host names the window by its title on stderr.
    EXPECT_TRUE(err.contains(QStringLiteral("\"Presenze - Utente: Demo - Ditta: Dell'Orto S.r.l.\" saved as ")))
        << err.toStdString();
}

TEST(MelvornHost, RefusesAnUnknownEntryPoint)
{
    QTemporaryDir dir;
    const auto [codice, err] = eseguiHost(
        {QStringLiteral("--demo"), dir.path(), QStringLiteral("--entry"), QStringLiteral("ShowNothingX")});
    // An unknown entry point ends with code 2.
    EXPECT_EQ(codice, 2) << err.toStdString();
    // The user database is not created, so the refusal comes before the demo is prepared.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/user/user.fdb")));
}

// SIGTERM ends the host as the user would by closing its window: the
// grid's layout and the window's position saved, every connection detached,
// status 0. (The database client's own handler would shut the connections
// down under the open window and leave the host running.)
TEST(MelvornHost, EndsOnSigtermSavingTheLayoutAndDetaching)
{
    QTemporaryDir dir;
    // Prepared in this process, so the databases exist before the host starts.
    const demo::DemoEnvironment env = demo::prepareDemo(dir.path());
    // The attendance grid's layout as the user has never stored one: the
    // window stores it as it closes.
    const QString griglia = QStringLiteral("FROM STOASP1 WHERE CODICEPROGETTO=534 AND CODICEUTENTE=%1"
                                           " AND ABS(CODICESITUAZIONE)=%2")
                                .arg(demo::kDemoUser)
                                .arg(attendance::TPresenzeControlForm::SituazioneGriglia);
    const QString layout = QStringLiteral("SELECT COUNT(*) ") + griglia;
    const QString position = QStringLiteral("SELECT COUNT(*) FROM STOPOS1 WHERE CODICEPROGETTO=534 AND CODICEUTENTE=%1")
                                 .arg(demo::kDemoUser);
    {
        db::Database main;
        main.attach(env.mainDatabase, test::kUser, test::kPassword);
        db::runStatements(main, {QStringLiteral("DELETE ") + griglia});
        ASSERT_EQ(rows(main, layout), QStringList{QStringLiteral("0")});
        ASSERT_EQ(rows(main, position), QStringList{QStringLiteral("0")});
    }

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Here offscreen is set explicitly.
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess host;
    host.setProcessEnvironment(ambiente);
    // With --wait the window stays open until the host is ended.
    host.start(QStringLiteral(MELVORN_HOST), {QStringLiteral("--demo"), dir.path(), QStringLiteral("--wait")});
    QString err;
    const QDeadlineTimer aperta(120000);
    // Reads stderr in steps of up to one second until the entry point reports " returned 0", the
    // host exits or two minutes pass.
    while (!err.contains(QStringLiteral(" returned 0")) && !aperta.hasExpired() && host.state() != QProcess::NotRunning) {
        host.waitForReadyRead(1000);
        err += QString::fromUtf8(host.readAllStandardError());
    }
    ASSERT_TRUE(err.contains(QStringLiteral(" returned 0"))) << err.toStdString();

    // Sends SIGTERM directly by process id.
    ASSERT_EQ(::kill(pid_t(host.processId()), SIGTERM), 0);
    const bool finito = host.waitForFinished(60000);
    err += QString::fromUtf8(host.readAllStandardError());
    // Kills a host still running after a minute, so the test leaves no process behind before the
    // assertion fails.
    if (!finito) {
        host.kill();
        host.waitForFinished(10000);
    }
    ASSERT_TRUE(finito) << "still running after SIGTERM: " << err.toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << err.toStdString();
    // No "Fallito" on stderr: nothing reported a failure while closing.
    EXPECT_FALSE(err.contains(QStringLiteral("Fallito"))) << err.toStdString();

    for (const QString &database : {env.mainDatabase, env.usersDatabase}) {
        db::Database db;
        db.attach(database, test::kUser, test::kPassword);
        // MON$SYSTEM_FLAG = 0 skips the server's own attachments and CURRENT_CONNECTION skips this
        // check's own, so any other row would be a connection the host left open.
        EXPECT_EQ(rows(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS"
                                          " WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0")),
                  QStringList{QStringLiteral("0")})
            << database.toStdString();
        if (database == env.mainDatabase) {
            // The deleted layout is written back with 57 rows, and one window position row is
            // stored.
            EXPECT_EQ(rows(db, layout), QStringList{QStringLiteral("57")});
            EXPECT_EQ(rows(db, position), QStringList{QStringLiteral("1")});
        }
    }
}

} // namespace
