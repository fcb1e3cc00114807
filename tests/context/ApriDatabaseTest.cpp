/*
 * Tests how ApriDatabase finds, attaches or creates the main database from a folder and an
 * optional dati.ini, together with its helpers. ConnettiDatabase builds the connection name and
 * decides on creation, and ConvertiPercorsoRete turns a shared network folder into a server:drive
 * path. Most cases use RecordingConnector, which records every attach and create and answers by
 * name. Each route is therefore checked by its exact sequence of calls, the messages shown and
 * whether the server-and-drive dialog opened. The last group runs the real engine: creation
 * settings, a file held by another process, and a private server where a wrong password must
 * create nothing.
 */
#include "ContextFixture.h"

#include "context/ApriDatabase.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/PrivateServer.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace melvorn;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

// Ok lets the attach succeed, Mancante throws an error flagged as a missing file, and Rifiutato
// throws an unflagged error.
enum class Esito { Ok, Mancante, Rifiutato };

// Records every attach and create; answers attaches by name (a missing
// file unless told otherwise).
class RecordingConnector final : public DatabaseConnector
{
public:
    // Keyed by the full connection name, such as "fbsrv:ditta1"; a name with no entry is treated
    // as missing.
    std::map<QString, Esito> esiti;
    bool creazioneRiesce = true;
    QStringList chiamate;

    // The call is recorded before it is answered, so failed attempts also appear in chiamate.
    void attach(db::Database &, const QString &Nome, const QString &User, const QString &Password) override
    {
        chiamate << QStringLiteral("attach %1 %2/%3").arg(Nome, User, Password);
        const auto it = esiti.find(Nome);
        const Esito esito = it == esiti.end() ? Esito::Mancante : it->second;
        if (esito == Esito::Mancante) {
            db::DbError e(QStringLiteral("attach"), QStringLiteral("file %1 non trovato").arg(Nome));
            // This flag is what separates a missing file from a refusal, and only a missing file
            // may lead to a create call.
            e.setFileMissing(true);
            throw e;
        }
        if (esito == Esito::Rifiutato)
            throw db::DbError(QStringLiteral("attach"), QStringLiteral("%1 rifiutato").arg(Nome));
    }
    // Records the create and fails only when creazioneRiesce is false.
    void create(db::Database &, const QString &Nome, const QString &, const QString &) override
    {
        chiamate << QStringLiteral("create ") + Nome;
        if (!creazioneRiesce)
            throw db::DbError(QStringLiteral("create database"), QStringLiteral("creazione impossibile"));
    }
};

const RecordedMessage kCreato{Kind::Information, QStringLiteral("Informazione"),
                              QStringLiteral("Effettuata creazione data base")};
const RecordedMessage kNonTrovato{Kind::Information, QStringLiteral("Informazione"), QStringLiteral("Non trovato dati.ini")};
RecordedMessage errore(const QString &testo) { return {Kind::Error, QStringLiteral("Errore"), testo}; }

// Nessuno means the dialog must not open; Annulla presses Cancel; ServerEDisco enters server fbsrv
// and drive E and presses OK.
enum class Dialogo { Nessuno, Annulla, ServerEDisco };

// One road through dati.ini. "<dir>" stands for the local folder.
struct Strada
{
    const char *nome;
    const char *datiIni;  // nullptr: no file
    const char *cartella; // nullptr: the local folder
    // Names may contain <dir>, which is replaced with the real folder before the connector sees
    // them.
    std::map<QString, Esito> esiti;
    Dialogo dialogo;
    // The attach and create lines expected, in order.
    QStringList chiamate;
    bool risultato;
    // The messages expected, in the order shown.
    std::vector<RecordedMessage> messaggi;
};

// Makes gtest print only the case name instead of the whole struct.
void PrintTo(const Strada &s, std::ostream *os) { *os << s.nome; }

class StradeDatiIni : public test::HostFolderTest, public ::testing::WithParamInterface<Strada>
{
};

TEST_P(StradeDatiIni, FollowsTheRoutesInOrder)
{
    const Strada &s = GetParam();
    // dir ends with a slash, so "<dir>archivio.fdb" forms a full path by plain replacement.
    const QString dir = hostDir() + QStringLiteral("/dati/");
    QDir().mkpath(dir);
    auto sostituisci = [&](QString t) { return t.replace(QStringLiteral("<dir>"), dir); };
    if (s.datiIni) {
        QFile ini(dir + QStringLiteral("dati.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(s.datiIni);
    }
    RecordingConnector connettore;
    for (const auto &[nome, esito] : s.esiti)
        connettore.esiti[sostituisci(nome)] = esito;

    QString etichetta;
    // The driver is set up before ApriDatabase, because the modal dialog blocks the call and only
    // the driver's timer can answer it.
    test::DialogDriver driver([&](TUlmIn2Form &d) {
        etichetta = d.Label1->text();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Non trovato dati.ini"));
        EXPECT_EQ(d.size(), QSize(329, 148));
        EXPECT_EQ(d.focusWidget(), d.Edit1); // the focus it takes once active
        if (s.dialogo == Dialogo::ServerEDisco) {
            d.Edit1->setText(QStringLiteral("fbsrv"));
            d.Edit2->setText(QStringLiteral("E"));
            d.OKBtn->click();
        } else {
            d.CancelBtn->click();
        }
    });

    db::Database db;
    const QString cartella = s.cartella ? QString::fromUtf8(s.cartella) : dir;
    // With empty name, user and password, the expected calls show the defaults: archivio.fdb in
    // the folder and the SYSDBA user.
    EXPECT_EQ(ApriDatabase(db, cartella, {}, {}, {}, nullptr, &connettore), s.risultato);

    QStringList attese;
    for (const QString &c : s.chiamate)
        attese << sostituisci(c);
    EXPECT_EQ(connettore.chiamate, attese);
    std::vector<RecordedMessage> messaggi = s.messaggi;
    for (auto &m : messaggi)
        m.text = sostituisci(m.text);
    EXPECT_EQ(messages(), messaggi);
    EXPECT_EQ(driver.opened(), s.dialogo != Dialogo::Nessuno);
    if (s.dialogo != Dialogo::Nessuno) {
        EXPECT_EQ(etichetta, QStringLiteral("Inserire il nome del computer e la lettera della sua\n"
                                            "unità disco dove risulta ospitato (o sarà ospitato) il database"));
    }
    // Answers from the dialog must be saved to dati.ini as a CRLF-separated [CONFIG] section.
    if (s.dialogo == Dialogo::ServerEDisco) {
        QFile ini(dir + QStringLiteral("dati.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), QByteArray("[CONFIG]\r\nNome Server=fbsrv\r\nLettera Disco Server=E\r\n"));
    }
}

// The user and password every expected attach ends with when no credentials are given.
const QString kSys = QStringLiteral(" SYSDBA/quartzfen");

// A missing local file is created only when there is no dati.ini; a missing alias or network share
// is never created. A folder shared by letter becomes server:drive, while one shared by name stops
// with a warning. A refused local attach opens the dialog unless dati.ini already names the
// server; a path without a drive letter keeps its own form after "fbsrv:".
INSTANTIATE_TEST_SUITE_P(
    Casi, StradeDatiIni,
    ::testing::Values(
        Strada{"SenzaDatiIniIlFileMancanteVieneCreato", nullptr, nullptr, {}, Dialogo::Nessuno,
               {"attach <dir>archivio.fdb" + kSys, "create <dir>archivio.fdb"}, true, {kCreato}},
        Strada{"ServerEAlias", "[CONFIG]\r\nNome Server=fbsrv\r\nAlias=ditta1\r\n", nullptr,
               {{"fbsrv:ditta1", Esito::Ok}}, Dialogo::Nessuno, {"attach fbsrv:ditta1" + kSys}, true, {}},
        Strada{"AliasMancanteNonSiCreaEPoiLaCartella", "[CONFIG]\r\nNome Server=fbsrv\r\nAlias=ditta1\r\n", nullptr,
               {{"<dir>archivio.fdb", Esito::Ok}}, Dialogo::Nessuno,
               {"attach fbsrv:ditta1" + kSys, "attach <dir>archivio.fdb" + kSys}, true, {}},
        Strada{"CartellaCondivisaDelServer", "[CONFIG]\r\nNome Server=fbsrv\r\nPercorsoDatabase=archivi\\ditta1\r\n",
               nullptr, {{"\\\\fbsrv\\archivi\\ditta1\\archivio.fdb", Esito::Ok}}, Dialogo::Nessuno,
               {"attach \\\\fbsrv\\archivi\\ditta1\\archivio.fdb" + kSys}, true, {}},
        Strada{"CartellaCondivisaMaiCreata", "[CONFIG]\r\nNome Server=fbsrv\r\nPercorsoDatabase=archivi\\ditta1\\\r\n",
               nullptr, {}, Dialogo::Nessuno, {"attach \\\\fbsrv\\archivi\\ditta1\\archivio.fdb" + kSys}, false,
               {errore("Impossibile aprire il database:\r\nfile \\\\fbsrv\\archivi\\ditta1\\archivio.fdb non trovato")}},
        Strada{"DiscoDiReteCondivisoConLaLettera", nullptr, "\\\\srv\\D\\dati\\",
               {{"srv:D:\\dati\\archivio.fdb", Esito::Ok}}, Dialogo::Nessuno,
               {"attach srv:D:\\dati\\archivio.fdb" + kSys}, true, {}},
        Strada{"DiscoDiReteCondivisoConUnNome", nullptr, "\\\\srv\\archivi\\dati\\", {}, Dialogo::Nessuno, {}, false,
               {{Kind::Warning, QStringLiteral("Attenzione"),
                 QStringLiteral("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - archivi "
                                "- e non con la lettera che lo identifica. Si consiglia di correggere la condivisione "
                                "oppure di correggere manualmente la sezione Percorso Nel Server nel file Dati.ini "
                                "accanto al database")}}},
        Strada{"ServerELetteraChiestiAllUtente", nullptr, nullptr,
               {{"<dir>archivio.fdb", Esito::Rifiutato}, {"fbsrv:<dir>archivio.fdb", Esito::Ok}}, Dialogo::ServerEDisco,
               {"attach <dir>archivio.fdb" + kSys, "attach fbsrv:<dir>archivio.fdb" + kSys}, true, {kNonTrovato}},
        Strada{"DialogoAnnullato", nullptr, nullptr, {{"<dir>archivio.fdb", Esito::Rifiutato}}, Dialogo::Annulla,
               {"attach <dir>archivio.fdb" + kSys}, false,
               {kNonTrovato, errore("Apertura / creazione del database non riuscita!"),
                errore("Impossibile aprire il database:\r\n<dir>archivio.fdb rifiutato")}},
        Strada{"ServerDelDatiIniSenzaDialogo", "[CONFIG]\r\nNome Server=fbsrv\r\nLettera Disco Server=E\r\n", nullptr,
               {{"<dir>archivio.fdb", Esito::Rifiutato}, {"fbsrv:<dir>archivio.fdb", Esito::Ok}}, Dialogo::Nessuno,
               {"attach <dir>archivio.fdb" + kSys, "attach fbsrv:<dir>archivio.fdb" + kSys}, true, {}}),
    [](const ::testing::TestParamInfo<Strada> &info) { return std::string(info.param.nome); });

// --- ConnettiDatabase ---------------------------------------------------------

struct Nome
{
    // atteso is the whole expected call line, name and credentials included.
    const char *path, *server, *drive, *user, *password;
    QString atteso;
};

TEST(ConnettiDatabase, DatabaseNameUserAndPassword)
{
    // The drive replaces the path's letter only when a server is given; without a server, the path
    // is attached as it is.
    const Nome casi[] = {
        {"C:\\dati\\archivio.fdb", "srv", "D", "", "", "attach srv:D:\\dati\\archivio.fdb SYSDBA/quartzfen"},
        {"C:\\dati\\archivio.fdb", "srv", "", "", "", "attach srv:C:\\dati\\archivio.fdb SYSDBA/quartzfen"},
        {"C:\\dati\\archivio.fdb", "", "D", "", "", "attach C:\\dati\\archivio.fdb SYSDBA/quartzfen"},
        // Only a path of the form X:... has a drive letter to replace.
        {"/dati/archivio.fdb", "srv", "D", "", "", "attach srv:/dati/archivio.fdb SYSDBA/quartzfen"},
        {"dati\\archivio.fdb", "srv", "D", "ANNA", "segreta", "attach srv:dati\\archivio.fdb ANNA/segreta"},
    };
    for (const Nome &c : casi) {
        RecordingConnector connettore;
        // The connection name is the second blank-separated word of atteso, so only the expected
        // name attaches successfully.
        connettore.esiti[c.atteso.section(QLatin1Char(' '), 1, 1)] = Esito::Ok;
        db::Database db;
        EXPECT_TRUE(ConnettiDatabase(db, QString::fromUtf8(c.path), QString::fromUtf8(c.server),
                                     QString::fromUtf8(c.drive), QString::fromUtf8(c.user),
                                     QString::fromUtf8(c.password), Creazione::SeMancante, &connettore));
        EXPECT_EQ(connettore.chiamate, QStringList{c.atteso});
    }
}

// Creation follows only a file-missing error under SeMancante, and never for a network share path;
// a refusal, Mai or a share all set rifiutato. A failed creation still counts as a create call,
// returns false and shows no message.
TEST(ConnettiDatabase, CreatesOnlyWhenTheEngineSaysTheFileIsMissing)
{
    struct Caso
    {
        const char *nome;
        Esito esito;
        Creazione creazione;
        bool creazioneRiesce;
        bool creato, risultato, rifiutato;
    } casi[] = {
        {"/d/a.fdb", Esito::Mancante, Creazione::SeMancante, true, true, true, false},
        {"/d/a.fdb", Esito::Rifiutato, Creazione::SeMancante, true, false, false, true},
        {"/d/a.fdb", Esito::Mancante, Creazione::Mai, true, false, false, true},
        {"\\\\srv\\d\\a.fdb", Esito::Mancante, Creazione::SeMancante, true, false, false, true},
        {"/d/a.fdb", Esito::Mancante, Creazione::SeMancante, false, true, false, false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(testing::Message() << c.nome << " esito " << int(c.esito));
        messages::ScopedMessageRecorder recorder;
        RecordingConnector connettore;
        connettore.esiti[QString::fromUtf8(c.nome)] = c.esito;
        connettore.creazioneRiesce = c.creazioneRiesce;
        db::Database db;
        EsitoConnessione esito;
        EXPECT_EQ(ConnettiDatabase(db, QString::fromUtf8(c.nome), {}, {}, {}, {}, c.creazione, &connettore, &esito),
                  c.risultato);
        EXPECT_EQ(connettore.chiamate.size() == 2, c.creato);
        EXPECT_EQ(esito.rifiutato, c.rifiutato);
        // Only a successful creation shows a message.
        EXPECT_EQ(recorder.messages().size(), c.risultato && c.creato ? 1u : 0u); // only "Effettuata creazione"
    }
}

// --- ConvertiPercorsoRete -------------------------------------------------------

TEST(ConvertiPercorsoRete, SharesByLetterAndByName)
{
    // A share named by drive letter maps straight to server:letter:path; a share named by name
    // needs percorsoNelServer. Without it, the function returns true to stop, leaves the path
    // empty and shows one warning; conNome reports the named share in both cases.
    struct Caso
    {
        const char *cartella, *percorsoNelServer, *atteso;
        bool conNome, stop;
    } casi[] = {
        {"\\\\srv\\D\\dati\\", "", "srv:D:\\dati\\", false, false},
        {"\\\\srv\\D\\", "", "srv:D:\\", false, false},
        {"\\\\srv\\archivi\\dati\\", "E:\\archivi\\dati\\", "srv:E:\\archivi\\dati\\", true, false},
        {"\\\\srv\\archivi\\dati\\", "", "", true, true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.cartella);
        messages::ScopedMessageRecorder recorder;
        QString percorso;
        bool conNome = false;
        EXPECT_EQ(ConvertiPercorsoRete(QString::fromUtf8(c.cartella), QString::fromUtf8(c.percorsoNelServer), percorso,
                                       conNome),
                  c.stop);
        EXPECT_EQ(percorso, QString::fromUtf8(c.atteso));
        EXPECT_EQ(conNome, c.conNome);
        EXPECT_EQ(recorder.messages().size(), c.stop ? 1u : 0u);
    }
}

// --- The engine itself ---------------------------------------------------------

QString valore(db::Database &db, const QString &sql)
{
    // First column of the first row as text, or empty when there is no row.
    db::Transaction tr(db);
    db::Statement st(tr, sql);
    st.execute();
    return st.fetch() ? st.field(0).asString() : QString();
}

using ApriDatabaseEngine = test::HostFolderTest;

// With the real engine, a missing file in the folder is created with these settings and the
// creation message is shown.
TEST_F(ApriDatabaseEngine, MissingLocalFileIsCreatedWithPageSize4096AndDialect3)
{
    db::Database db;
    ASSERT_TRUE(ApriDatabase(db, hostDir() + QLatin1Char('/'), QStringLiteral("nuovo.fdb"), {}, {}));
    EXPECT_TRUE(db.isConnected());
    EXPECT_EQ(db.name(), hostDir() + QStringLiteral("/nuovo.fdb"));
    EXPECT_EQ(valore(db, QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")), QStringLiteral("4096"));
    EXPECT_EQ(valore(db, QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")), QStringLiteral("3"));
    EXPECT_EQ(messages(), std::vector<RecordedMessage>{kCreato});
}

// An isql process keeps the file attached, so this process's attach is refused rather than
// reported missing, and the existing database must not be created again or replaced.
TEST_F(ApriDatabaseEngine, FileHeldByAnotherProcessIsNeitherCreatedNorReplaced)
{
    const QString path = hostDir() + QStringLiteral("/archivio.fdb");
    {
        db::Database db;
        db.create(path, test::kUser, test::kPassword);
        db::Transaction tr(db);
        db::Statement(tr, QStringLiteral("CREATE TABLE PROVA (A INTEGER)")).execute();
        tr.commit();
    }
    QProcess holder;
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), test::kUser, path});
    ASSERT_TRUE(holder.waitForStarted());
    // Waiting for the query's output ensures isql has the file open before ApriDatabase runs.
    holder.write("SELECT 'ready' FROM RDB$DATABASE;\n");
    ASSERT_TRUE(holder.waitForReadyRead(20000));

    // The refusal opens the server-and-drive dialog, which is cancelled.
    test::DialogDriver cancel([](TUlmIn2Form &d) { d.CancelBtn->click(); });
    db::Database db;
    EXPECT_FALSE(ApriDatabase(db, hostDir() + QLatin1Char('/'), {}, {}, {}));
    // Closing isql's input ends it and releases the file, so the attach below can check that table
    // PROVA survived.
    holder.closeWriteChannel();
    holder.waitForFinished();

    const auto shown = messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], kNonTrovato);
    EXPECT_TRUE(shown[2].text.startsWith(QStringLiteral("Impossibile aprire il database:\r\n"))) << shown[2];
    db.attach(path, test::kUser, test::kPassword);
    EXPECT_EQ(valore(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PROVA'")),
              QStringLiteral("1"));
}

// Through a server the engine checks the password before it looks for the
// file: a wrong password never leads to a creation.
TEST_F(ApriDatabaseEngine, WrongPasswordThroughAServerCreatesNothing)
{
    test::PrivateServer server;
    QString why;
    // The test is skipped when the private server cannot start.
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString path = server.dataDir() + QStringLiteral("/nuovo.fdb");

    db::Database db;
    EsitoConnessione esito;
    // Through the server, the wrong password is refused before the file is looked for, so nothing
    // is created and no message appears.
    EXPECT_FALSE(ConnettiDatabase(db, path, QStringLiteral("localhost/%1").arg(server.port()), {}, test::kUser,
                                  QStringLiteral("sbagliata"), Creazione::SeMancante, nullptr, &esito));
    EXPECT_TRUE(esito.rifiutato);
    EXPECT_FALSE(esito.creato);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(messages().empty());

    // The same call with the right password finds the file missing and creates it.
    EXPECT_TRUE(ConnettiDatabase(db, path, QStringLiteral("localhost/%1").arg(server.port()), {}, test::kUser,
                                 test::PrivateServer::kPassword, Creazione::SeMancante, nullptr, &esito));
    EXPECT_TRUE(esito.creato);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(messages(), std::vector<RecordedMessage>{kCreato});
}

} // namespace
