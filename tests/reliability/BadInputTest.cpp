// Bad input on the main road, case by case: what the user sees (every box
// and dialog, its text compared whole) and that nothing is created or lost.
//
// The opening of a window goes through libmelvorn.so loaded by file name,
// as the host does; the data of the scan events, the employees and the
// attendance go through the real classes, since their windows are the
// callers of those.

#include "ReadBack.h"
#include "entry/EntryHelpers.h"

#include "attendance/AnnoMese.h"
#include "attendance/AttendanceError.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/TRORAPROFileWriter.h"
#include "attendance/ZemDipData.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "entry/EntryPoints.h"
#include "host/DemoData.h"
#include "platform/Win1252.h"
#include "scan/MelvornTimeConsolida.h"
#include "scan/ScanError.h"
#include "support/TempDatabase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>


#include <functional>
#include <optional>
#include <ostream>

namespace melvorn::test {
namespace {

// ------------------------------------------------------------ helpers

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every file under a folder: its path, and for a file that is not a
// database its size and digest (an attachment rewrites a database's header,
// so databases are compared by their rows).
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(root).relativeFilePath(path);
        if (!path.endsWith(QLatin1String(".fdb"))) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                line += QStringLiteral(" %1 %2").arg(f.size()).arg(QString::fromLatin1(
                    QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()));
        }
        out << line;
    }
    out.sort();
    return out;
}

// Every row of every table of a database, table by table.
QStringList contentOf(const QString &path)
{
    QStringList out;
    for (const QString &table : rowsOf(path, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                                                            " WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1")))
        for (const QString &row : rowsOf(path, QStringLiteral("SELECT * FROM ") + table))
            out << table + QLatin1Char(':') + row;
    return out;
}

// ------------------------------------------------------------ opening a window

struct Shown
{
    QString kind; // "box" or "dialog"
    QString title;
    QString text;
    bool operator==(const Shown &) const = default;
};

void PrintTo(const Shown &s, std::ostream *os)
{
    QString text = s.text;
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '[' << s.kind.toStdString() << ' ' << s.title.toStdString() << "] " << text.toStdString();
}

Shown box(const char *title, const QString &text) { return {QStringLiteral("box"), QString::fromUtf8(title), text}; }
const Shown kChiediServer{QStringLiteral("dialog"), QStringLiteral("Non trovato dati.ini"), QString()};
const Shown kNonTrovatoDatiIni = box("Informazione", QStringLiteral("Non trovato dati.ini"));
const Shown kNonRiuscita = box("Errore", QStringLiteral("Apertura / creazione del database non riuscita!"));
const Shown kErroreApertura = box("Errore", QStringLiteral("Errore apertura archivio"));
const Shown kArchivioNonTrovato =
    box("Attenzione", QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere"));

// The demo company at a host folder of its own, with the initial settings
// window to open (a real window that reads the settings as it shows).
class Workstation
{
public:
    explicit Workstation(const QString &host) : env(smallDemo(host))
    {
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(env.hostDir));
    }
    ~Workstation() { qunsetenv("MELVORN_HOST_DIR"); }

    QString dati() const { return QFileInfo(env.mainDatabase).path(); }

    // The main database moves to another folder, and "Archivio" with it.
    void sposta(const QString &cartella)
    {
        QDir().mkpath(cartella);
        const QString nuovo = cartella + QStringLiteral("/archivio.fdb");
        ASSERT_TRUE(QFile::rename(env.mainDatabase, nuovo));
        env.mainDatabase = nuovo;
        parametro(QStringLiteral("Archivio"), nuovo);
    }

    // The demo user's name and company, as the host stores them ("?" where
    // its code page has no character).
    void utente(const QString &nome, const QString &ditta) const
    {
        db::Database db;
        db.attach(env.usersDatabase, kUser, kPassword);
        db::Transaction tr(db);
        db::Statement u(tr, QStringLiteral("UPDATE UTENTI SET NOMEUTENTE=:N, DITTA=:D"));
        u.param(QStringLiteral("N")) = win1252::encode(nome);
        u.param(QStringLiteral("D")) = win1252::encode(ditta);
        u.execute();
        db::Statement p(tr, QStringLiteral("UPDATE TABQUORVEL SET INTESTAZIONE=:D"));
        p.param(QStringLiteral("D")) = win1252::encode(ditta);
        p.execute();
        tr.commit();
    }
    void parametro(const QString &nome, const QString &valore) const
    {
        db::Database db;
        db.attach(env.usersDatabase, kUser, kPassword);
        db::Transaction tr(db);
        db::Statement st(tr, QStringLiteral("UPDATE TABQUORVEL SET VALORE=:V WHERE PARAMETRO=:P"));
        st.param(QStringLiteral("V")) = win1252::encode(valore);
        st.param(QStringLiteral("P")) = nome;
        st.execute();
        tr.commit();
    }

    // Opens the window as the host does; what was shown, and the caption of
    // the window left open (empty when none), which `guarda` sees before it
    // closes.
    std::vector<Shown> apri(QString *finestra, const char *entry = "ShowInizializzazioniFormX",
                            const std::function<void(QWidget &)> &guarda = {})
    {
        std::vector<Shown> shown;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&shown] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *b = qobject_cast<QMessageBox *>(modal)) {
                shown.push_back({QStringLiteral("box"), b->windowTitle(), b->text()});
                b->accept();
            } else if (modal) {
                shown.push_back({QStringLiteral("dialog"), modal->windowTitle(), QString()});
                if (auto *cancel = modal->findChild<QPushButton *>(QStringLiteral("CancelBtn")))
                    cancel->click();
                else
                    modal->close();
            }
        });
        watcher.start(5);
        const auto call = exportNamed(entry);
        EXPECT_NE(call, nullptr);
        if (call) {
            EXPECT_EQ(call(demo::kDemoUser, 0), 0);
        }
        finestra->clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QDialog *>(w)) {
                *finestra = w->windowTitle();
                if (guarda)
                    guarda(*w);
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

    demo::DemoEnvironment env;
};

const QString kTitolo = QStringLiteral("Inizializzazioni - Utente: Demo - Ditta: Dell'Orto S.r.l.");

struct CasoApertura
{
    const char *nome;
    // Spoils the workstation; may return a folder whose files must stay as
    // they are besides the host folder, and a database whose rows must.
    std::function<void(Workstation &)> prepara;
    // What the user sees; "<dati>" stands for the main database's folder.
    std::function<std::vector<Shown>(const Workstation &)> atteso;
    QString finestra; // the caption of the window that opens, or empty
    // Something held open during the call (another process), if any.
    std::function<std::unique_ptr<QProcess>(const Workstation &)> tieni = {};
};

void PrintTo(const CasoApertura &c, std::ostream *os) { *os << c.nome; }

class OpeningWithBadInput : public ::testing::TestWithParam<CasoApertura>
{
protected:
    QTemporaryDir host{QDir::tempPath() + QStringLiteral("/melvorn-bad-XXXXXX")};
};

TEST_P(OpeningWithBadInput, ShowsWhatItShouldAndCreatesOrLosesNothing)
{
    const CasoApertura &caso = GetParam();
    Workstation ws(host.path());
    caso.prepara(ws);
    const QStringList file = filesUnder(host.path());
    const QStringList archivio = QFileInfo(ws.env.mainDatabase).isFile() ? contentOf(ws.env.mainDatabase) : QStringList();
    const QStringList utenti = contentOf(ws.env.usersDatabase);

    std::unique_ptr<QProcess> altro;
    if (caso.tieni)
        altro = caso.tieni(ws);
    QString finestra;
    const std::vector<Shown> visto = ws.apri(&finestra);
    if (altro) {
        altro->closeWriteChannel();
        altro->waitForFinished(30000);
    }

    std::vector<Shown> atteso = caso.atteso(ws);
    for (Shown &s : atteso)
        s.text.replace(QStringLiteral("<dati>"), ws.dati());
    EXPECT_EQ(visto, atteso);
    EXPECT_EQ(finestra, caso.finestra);
    EXPECT_EQ(filesUnder(host.path()), file);
    if (!archivio.isEmpty()) {
        EXPECT_EQ(contentOf(ws.env.mainDatabase), archivio);
    }
    EXPECT_EQ(contentOf(ws.env.usersDatabase), utenti);
}

std::vector<Shown> nessuno(const Workstation &) { return {}; }

// The engine's reason after the routes of dati.ini are exhausted.
std::function<std::vector<Shown>(const Workstation &)> rifiutato(const QString &motivo)
{
    return [motivo](const Workstation &) {
        return std::vector<Shown>{kNonTrovatoDatiIni, kChiediServer, kNonRiuscita,
                                  box("Errore", QStringLiteral("Impossibile aprire il database:\n") + motivo),
                                  kErroreApertura};
    };
}

// The server's shared folder of dati.ini, tried and not found.
std::vector<Shown> cartellaDelServer(const Workstation &)
{
    return {box("Errore", QStringLiteral("Impossibile aprire il database:\nI/O error during \"open\" operation for file "
                                         "\"\\\\fbsrv\\archivi\\ditta1\\archivio.fdb\"\n-Error while trying to open "
                                         "file\n-No such file or directory")),
            kErroreApertura};
}

const QString kDatiIniServer = QStringLiteral("[CONFIG]\r\nNome Server=fbsrv\r\nPercorsoDatabase=archivi\\ditta1\r\n");

const CasoApertura kCasiApertura[] = {
    {"DatiIniMissing", [](Workstation &) {}, nessuno, kTitolo},
    {"DatiIniEmpty", [](Workstation &ws) { writeFile(ws.dati() + QStringLiteral("/dati.ini"), {}); }, nessuno, kTitolo},
    {"DatiIniBinary",
     [](Workstation &ws) {
         QByteArray junk;
         for (int i = 0; i < 2048; ++i)
             junk += char((i * 7919 + i / 3) & 0xFF);
         junk.insert(100, "\r[CONFIG]\0Nome Server=\xff\xfe\r\n\0Alias=\x81\x8d");
         writeFile(ws.dati() + QStringLiteral("/dati.ini"), junk);
     },
     nessuno, kTitolo},
    {"DatiIniWithoutKeys",
     [](Workstation &ws) { writeFile(ws.dati() + QStringLiteral("/dati.ini"), "[CONFIG]\r\n"); }, nessuno, kTitolo},
    {"DatiIniServerWithoutAlias",
     [](Workstation &ws) { writeFile(ws.dati() + QStringLiteral("/dati.ini"), "[CONFIG]\r\nNome Server=fbsrv\r\n"); },
     nessuno, kTitolo},
    {"DatiIniAliasWithoutServer",
     [](Workstation &ws) { writeFile(ws.dati() + QStringLiteral("/dati.ini"), "[CONFIG]\r\nAlias=ditta1\r\n"); },
     nessuno, kTitolo},
    // Only the server's shared folder is tried, and it names no server.
    {"DatiIniSharedFolderWithoutServer",
     [](Workstation &ws) {
         writeFile(ws.dati() + QStringLiteral("/dati.ini"), "[CONFIG]\r\nPercorsoDatabase=archivi\\ditta1\r\n");
     },
     [](const Workstation &) {
         return std::vector<Shown>{
             box("Errore", QStringLiteral("Impossibile aprire il database:\nI/O error during \"open\" operation for file "
                                          "\"\\\\\\archivi\\ditta1\\archivio.fdb\"\n-Error while trying to open "
                                          "file\n-No such file or directory")),
             kErroreApertura};
     },
     QString()},
    // dati.ini as Windows reads it: one pair of quotes around a value goes,
    // and a file in UTF-16 or UTF-8 with a byte-order mark is read (only the
    // server's shared folder is tried here, so the path shows what was read).
    {"DatiIniQuotedValues",
     [](Workstation &ws) {
         writeFile(ws.dati() + QStringLiteral("/dati.ini"),
                   "[CONFIG]\r\nNome Server=\"fbsrv\"\r\nPercorsoDatabase=\"archivi\\ditta1\"\r\n");
     },
     cartellaDelServer, QString()},
    {"DatiIniUtf16LeWithBom",
     [](Workstation &ws) { writeFile(ws.dati() + QStringLiteral("/dati.ini"), "\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE)(kDatiIniServer)); },
     cartellaDelServer, QString()},
    {"DatiIniUtf16BeWithBom",
     [](Workstation &ws) { writeFile(ws.dati() + QStringLiteral("/dati.ini"), "\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE)(kDatiIniServer)); },
     cartellaDelServer, QString()},
    {"DatiIniUtf8WithBomAndQuotes",
     [](Workstation &ws) {
         writeFile(ws.dati() + QStringLiteral("/dati.ini"),
                   "\xEF\xBB\xBF[CONFIG]\r\nNome Server = \"fbsrv\"\r\nPercorsoDatabase=archivi\\ditta1\r\n");
     },
     cartellaDelServer, QString()},
    {"MainDatabasePathIsAFolder",
     [](Workstation &ws) { ws.parametro(QStringLiteral("Archivio"), ws.env.hostDir + QStringLiteral("/bin")); },
     [](const Workstation &) { return std::vector<Shown>{kArchivioNonTrovato}; }, QString()},
    {"MainDatabaseFileIsAFolder",
     [](Workstation &ws) {
         QDir().mkpath(ws.env.hostDir + QStringLiteral("/vuota/archivio.fdb"));
         ws.parametro(QStringLiteral("Archivio"), ws.env.hostDir + QStringLiteral("/vuota/archivio.fdb"));
     },
     [](const Workstation &) { return std::vector<Shown>{kArchivioNonTrovato}; }, QString()},
    {"MainDatabaseMissing",
     [](Workstation &ws) { ws.parametro(QStringLiteral("Archivio"), ws.dati() + QStringLiteral("/altro.fdb")); },
     [](const Workstation &) { return std::vector<Shown>{kArchivioNonTrovato}; }, QString()},
    {"MainDatabaseIsNoFirebirdDatabase",
     [](Workstation &ws) {
         writeFile(ws.dati() + QStringLiteral("/testo.fdb"), QByteArray(8192, 'x'));
         ws.parametro(QStringLiteral("Archivio"), ws.dati() + QStringLiteral("/testo.fdb"));
     },
     rifiutato(QStringLiteral("file <dati>/testo.fdb is not a valid database")), QString()},
    {"MainDatabaseIsEmpty",
     [](Workstation &ws) {
         writeFile(ws.dati() + QStringLiteral("/vuoto.fdb"), {});
         ws.parametro(QStringLiteral("Archivio"), ws.dati() + QStringLiteral("/vuoto.fdb"));
     },
     rifiutato(QStringLiteral("I/O error during \"read\" operation for file \"<dati>/vuoto.fdb\"\n"
                              "-File size is less than expected")),
     QString()},
    {"MainDatabaseHeldByAnotherProcess", [](Workstation &) {},
     rifiutato(QStringLiteral("I/O error during \"lock\" operation for file \"<dati>/archivio.fdb\"\n"
                              "-Database already opened with engine instance, incompatible with current")),
     QString(),
     [](const Workstation &ws) {
         auto isql = std::make_unique<QProcess>();
         isql->start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser, ws.env.mainDatabase});
         EXPECT_TRUE(isql->waitForStarted());
         isql->write("SELECT 'ready' FROM RDB$DATABASE;\n");
         QByteArray answer;
         while (!answer.contains("ready") && isql->waitForReadyRead(20000))
             answer += isql->readAll();
         EXPECT_TRUE(answer.contains("ready"));
         return isql;
     }},
    {"ApostrophesInUserCompanyAndPaths",
     [](Workstation &ws) {
         ws.sposta(ws.env.hostDir + QStringLiteral("/l'archivio dell'anno"));
         ws.utente(QStringLiteral("D'Amico"), QStringLiteral("L'Orto dell'Anna S.r.l."));
     },
     nessuno, QStringLiteral("Inizializzazioni - Utente: D'Amico - Ditta: L'Orto dell'Anna S.r.l.")},
    // Longer than Windows ever allowed; as long as a stored path can be.
    {"VeryLongMainDatabasePath",
     [](Workstation &ws) {
         QString cartella = ws.env.hostDir;
         for (char c : {'a', 'b', 'c', 'd'})
             cartella += QLatin1Char('/') + QString(110, QLatin1Char(c));
         ws.sposta(cartella);
         ASSERT_GT(ws.env.mainDatabase.size(), 460);
     },
     nessuno, kTitolo},
    // The host could store "?" only: the path it names is not there.
    {"MainDatabaseUnderAFolderOutsideWindows1252",
     [](Workstation &ws) { ws.sposta(ws.env.hostDir + QStringLiteral("/Łódź 東京")); },
     [](const Workstation &) { return std::vector<Shown>{kArchivioNonTrovato}; }, QString()},
    {"CompanyAndUserOutsideWindows1252",
     [](Workstation &ws) { ws.utente(QStringLiteral("Łukasz"), QStringLiteral("Società Łódź 東京")); },
     nessuno, QStringLiteral("Inizializzazioni - Utente: ?ukasz - Ditta: Società ?ód? ??")},
};

// The host folder itself may lie anywhere: deep down, under a name outside
// Windows-1252.
struct CasoCartella
{
    const char *nome;
    QString cartella; // below a temporary folder
};

void PrintTo(const CasoCartella &c, std::ostream *os) { *os << c.nome; }

class HostFolder : public ::testing::TestWithParam<CasoCartella>
{
};

TEST_P(HostFolder, OpensTheWindowAndCreatesNothing)
{
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/melvorn-bad-XXXXXX"));
    const QString host = base.path() + GetParam().cartella;
    QDir().mkpath(host);
    Workstation ws(host);
    // A main database beside the host's folder: a path the host can store.
    ws.sposta(base.path() + QStringLiteral("/dati"));
    const QStringList file = filesUnder(base.path());
    QString finestra;
    EXPECT_EQ(ws.apri(&finestra), std::vector<Shown>{});
    EXPECT_EQ(finestra, kTitolo);
    EXPECT_EQ(filesUnder(base.path()), file);
}

INSTANTIATE_TEST_SUITE_P(Casi, HostFolder,
                         ::testing::Values(CasoCartella{"VeryLong", QLatin1Char('/') + QString(200, QLatin1Char('h'))
                                                                        + QLatin1Char('/') + QString(200, QLatin1Char('k'))},
                                           CasoCartella{"OutsideWindows1252", QStringLiteral("/Łódź 東京 ☃")}),
                         [](const auto &info) { return std::string(info.param.nome); });

INSTANTIATE_TEST_SUITE_P(Casi, OpeningWithBadInput, ::testing::ValuesIn(kCasiApertura),
                         [](const auto &info) { return std::string(info.param.nome); });

// ------------------------------------------------------------ a stored layout

// A layout row stored by an older program with its origin quoted in lower
// case ("melvorntime"."id") and the sort on it: the origin still finds the
// column, and the grid sorts by the column as the engine names it, instead
// of failing at every opening with "Column unknown".
TEST(StoredLayout, AnOriginSpeltOtherwiseStillSortsTheGrid)
{
    QTemporaryDir host(QDir::tempPath() + QStringLiteral("/melvorn-bad-XXXXXX"));
    Workstation ws(host.path());
    QString finestra;
    ASSERT_EQ(ws.apri(&finestra, "ShowMelvornTimeFormX"), std::vector<Shown>{});
    execOn(ws.env.mainDatabase, {QStringLiteral("UPDATE STOASP1 SET ORIGINE = '\"melvorntime\".\"id\"', ORDINAMENTO = 2"
                                                " WHERE CODICEPROGETTO = 534 AND ORIGINE = 'MELVORNTIME.ID'")});
    ASSERT_EQ(rowsOf(ws.env.mainDatabase, QStringLiteral("SELECT COUNT(*) FROM STOASP1 WHERE ORDINAMENTO = 2")),
              QStringList{QStringLiteral("1")});

    QStringList ids;
    const std::vector<Shown> visto = ws.apri(&finestra, "ShowMelvornTimeFormX", [&ids](QWidget &w) {
        auto *griglia = w.findChild<QAbstractItemView *>(QStringLiteral("KVTGridTempiConsolidati"));
        ASSERT_NE(griglia, nullptr);
        const QAbstractItemModel *m = griglia->model();
        int id = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String("ID"))
                id = c;
        ASSERT_GE(id, 0);
        for (int r = 0; r < std::min(m->rowCount(), 3); ++r)
            ids << m->index(r, id).data().toString();
    });
    EXPECT_EQ(visto, std::vector<Shown>{});
    EXPECT_EQ(finestra, QStringLiteral("Tempi rilevazioni - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    const QStringList ultimi = rowsOf(ws.env.mainDatabase, QStringLiteral("SELECT FIRST 3 ID FROM MELVORNTIME ORDER BY ID DESC"));
    ASSERT_EQ(ultimi.size(), 3);
    EXPECT_EQ(ids, ultimi);
}

// ------------------------------------------------------------ the data the main road reads

// One employee, Rossi Mario, and one piece of work of his on Wednesday
// 10 April 2024 from 08:00 to 12:00: an opening chain (1) and a closing
// chain (2) of one event each, linked both ways.
class WorkData : public DatabaseTest
{
protected:
    void SetUp() override
    {
        tmp.applyExternalTables();
        tmp.exec({
            QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('STR', 'Straordinario')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('FEG', 'Festività goduta')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('FNG', 'Festività non goduta')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('RIT', 'Ritardo')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('ASS', 'Assenza')"),
            QStringLiteral("INSERT INTO ZEMDIP VALUES (1, 42, 'mrossi', 'Rossi', 'Mario', 'RSSMRA80A01H501U', '0001234',"
                           " '1', 'O', 'A', 'attivo', '08:00', '12:00', '13:00', '17:00', '07:30', '12:30', '12:45',"
                           " '18:00', '08:00', '12:00', '14:00', '16:00')"),
            QStringLiteral("INSERT INTO MELVORNLOG VALUES (1, '2024-04-10 08:00:00', 'CERT', 7, 'mrossi', 'CONFERMATO',"
                           " 'ok', 'DATO1', 1, 'APERTURA', 2, 'nota', 1, 1, 'LAV')"),
            QStringLiteral("INSERT INTO MELVORNLOG VALUES (2, '2024-04-10 12:00:00', 'CERT', 7, 'mrossi', 'CONFERMATO',"
                           " 'ok', 'DATO1', 2, 'CHIUSURA', 1, 'nota', 1, 1, 'LAV')"),
        });
    }

    // The consolidation as the scan-times window runs it: the scan times it
    // made, one line each, or the message that stopped it.
    QString consolida()
    {
        {
            db::Transaction tr(db(), db::kConcurrencyNowait);
            db::TransactionGuard guard(tr);
            scan::TMelvornTimeConsolida run(tr);
            try {
                run.Verifica();
                run.Consolida();
                guard.commit();
            } catch (const scan::ScanError &e) {
                return e.message();
            } catch (const db::DbError &e) {
                return e.message();
            }
        }
        return rowsOf(tmp.path(), QStringLiteral("SELECT DATA, SECONDI, DATAORA_INIZIO, DATAORA_FINE, USER_AUTENTICAZ,"
                                                 " FLAG1, DATO1, ID_CATENA_APERTURA, ID_CATENA_CHIUSURA FROM MELVORNTIME"))
            .join(QStringLiteral(" / "));
    }

    // April's import of the employees as the import window runs it: the
    // log, then 10 April's record, or the message that stopped it.
    QStringList importa()
    {
        QStringList out;
        {
            const auto tr = db::CreaTransazioneLettura(db());
            tr->start();
            attendance::TZemDipDataList dipendenti;
            try {
                attendance::TZemDipDataAccess(*tr).CaricaTutti(dipendenti);
            } catch (const attendance::AttendanceError &e) {
                return {e.message()};
            }
            attendance::TPresenzeImportComponent import(*tr);
            import.SetParamsTurni({15, 7});
            import.SetGiustificativi({QStringLiteral("STR"), QStringLiteral("FEG"), QStringLiteral("FNG"),
                                      QStringLiteral("RIT"), QStringLiteral("ASS")});
            import.SetPeriodo(attendance::TAnnoMese(2024, 4));
            import.SetDipendenti(dipendenti);
            import.OnLog = [&out](const attendance::TZemDipData &d, const QString &testo, const QDate &data) {
                out << attendance::TPresenzeImportComponent::TestoLog(d, testo, data);
            };
            try {
                import.Verifica();
                import.Esegui();
                tr->commit();
            } catch (const attendance::AttendanceError &e) {
                return {e.message()};
            } catch (const db::DbError &e) {
                return {e.message()};
            }
        }
        out << rowsOf(tmp.path(), QStringLiteral(
            "SELECT ORARIO_ENTRATA_1, ORARIO_USCITA_1, ORE_TEORICHE, ORE_LAVORATE, COD_GIUST_1, ORE_GIUST_1"
            " FROM ZEMDIP_PRESENZE WHERE DATA_GIORNO='2024-04-10'"));
        return out;
    }

    // The month's payroll file of company 0001234: its first record, or the
    // message that stopped it.
    QString esporta()
    {
        QTemporaryDir cartella;
        const QString file = cartella.filePath(QStringLiteral("ORARIO.TXT"));
        const auto tr = db::CreaTransazioneLettura(db());
        tr->start();
        std::optional<QString> errore;
        try {
            attendance::TTRORAPROFileWriter::Esporta(*tr, QStringLiteral("0001234"), attendance::TAnnoMese(2024, 4), file);
        } catch (const attendance::AttendanceError &e) {
            errore = e.message();
        } catch (const db::DbError &e) {
            errore = e.message();
        }
        if (errore) {
            EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            return *errore;
        }
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString primo = QString::fromLatin1(f.readLine());
        return primo.isEmpty() ? QStringLiteral("nessun record") : primo.left(attendance::TTRORAPROFileWriter::LunghezzaTestata + 8);
    }
};

const QString kGiornoIntero = QStringLiteral("08:00|12:00|8|4|ASS|4");
const QString kGiornoSenzaLetture = QStringLiteral("NULL|NULL|8|NULL|ASS|8");
const QString kTempoIntero = QStringLiteral(
    "2024-04-10|14400|2024-04-10 08:00:00.000|2024-04-10 12:00:00.000|7|1|mrossi|1|2");

struct CasoScansione
{
    const char *colonna;
    QString consolidamento; // scan times made, or the message
    QStringList import;     // log lines, then 10 April's record, or the message
};

void PrintTo(const CasoScansione &c, std::ostream *os) { *os << c.colonna; }

class NullInScanEvents : public WorkData, public ::testing::WithParamInterface<CasoScansione>
{
};

// A column NULL in both events: the consolidation and the import say what
// they do, and nothing of the scan events changes.
TEST_P(NullInScanEvents, ConsolidationAndImport)
{
    const CasoScansione &caso = GetParam();
    tmp.exec(QStringLiteral("UPDATE MELVORNLOG SET %1 = NULL").arg(QLatin1String(caso.colonna)));
    const QStringList eventi = rowsOf(tmp.path(), QStringLiteral("SELECT * FROM MELVORNLOG ORDER BY ID"));
    EXPECT_EQ(consolida(), caso.consolidamento);
    EXPECT_EQ(importa(), caso.import);
    EXPECT_EQ(rowsOf(tmp.path(), QStringLiteral("SELECT * FROM MELVORNLOG ORDER BY ID")), eventi);
}

const CasoScansione kCasiScansione[] = {
    {"DATAORA", QString(), {kGiornoSenzaLetture}},
    {"CERTIFICATO", kTempoIntero, {kGiornoIntero}},
    {"USER_AUTENTICAZ", QString(kTempoIntero).replace(QStringLiteral(".000|7|"), QStringLiteral(".000|0|")), {kGiornoIntero}},
    {"DATOINPUT", QString(kTempoIntero).replace(QStringLiteral("|mrossi|"), QStringLiteral("|NULL|")), {kGiornoSenzaLetture}},
    {"STATUS", kTempoIntero, {kGiornoSenzaLetture}},
    {"MESSAGGIO", kTempoIntero, {kGiornoIntero}},
    {"CLASS_IN_CATENA", kTempoIntero, {kGiornoSenzaLetture}},
    {"ID_CATENA", QString(), {kGiornoSenzaLetture}},
    {"TIPO_CATENA", QString(), {kGiornoSenzaLetture}},
    {"ID_CATENA_COLL", QStringLiteral("Catena chiusura Id 2 non ha una catena di apertura collegata"),
     {QStringLiteral("10/04/2024 Rossi Mario - Individuata una rilevazione non valida - Range orario incompleto "
                     "(fine non valorizzata)"),
      kGiornoSenzaLetture}},
    {"NOTE", kTempoIntero, {kGiornoIntero}},
    {"FLAG1", QString(kTempoIntero).replace(QStringLiteral("|7|1|"), QStringLiteral("|7|NULL|")), {kGiornoIntero}},
    {"CODICESITUAZIONE", kTempoIntero, {kGiornoIntero}},
    {"CONTROLLOCODICE", kTempoIntero, {kGiornoIntero}},
};

INSTANTIATE_TEST_SUITE_P(Colonne, NullInScanEvents, ::testing::ValuesIn(kCasiScansione),
                         [](const auto &info) { return std::string(info.param.colonna); });

struct CasoDipendente
{
    const char *colonna;
    QString nome;       // the employee as the lists show him
    QStringList import; // log lines, then 10 April's record, or the message
    QString file;       // the header and date of the payroll file's first record, or the message
};

void PrintTo(const CasoDipendente &c, std::ostream *os) { *os << c.colonna; }

class NullInEmployees : public WorkData, public ::testing::WithParamInterface<CasoDipendente>
{
};

TEST_P(NullInEmployees, ListImportAndPayrollFile)
{
    const CasoDipendente &caso = GetParam();
    tmp.exec(QStringLiteral("UPDATE ZEMDIP SET %1 = NULL").arg(QLatin1String(caso.colonna)));
    const QStringList dipendenti = rowsOf(tmp.path(), QStringLiteral("SELECT * FROM ZEMDIP"));
    {
        db::Transaction tr(db());
        attendance::TZemDipDataList lista;
        attendance::TZemDipDataAccess(tr).CaricaTutti(lista);
        ASSERT_EQ(lista.Count(), 1);
        EXPECT_EQ(lista[0].NomeCompleto(), caso.nome);
    }
    EXPECT_EQ(importa(), caso.import);
    EXPECT_EQ(esporta(), caso.file);
    EXPECT_EQ(rowsOf(tmp.path(), QStringLiteral("SELECT * FROM ZEMDIP")), dipendenti);
}

const QString kRossi = QStringLiteral("Rossi Mario");
const QString kNessuno = QStringLiteral("nessun record");
const QString kPrimoRecord = QStringLiteral("00012341OA00042RSSMRA80A01H501U120240420240401");
QStringList rifiutatoPerché(const QString &motivo) { return {QStringLiteral("Dipendente Rossi Mario - ") + motivo}; }

const CasoDipendente kCasiDipendente[] = {
    {"MATRICOLA", kRossi, rifiutatoPerché(QStringLiteral("N° Matricola non valorizzato")), kNessuno},
    {"NOMEUTENTE", kRossi, rifiutatoPerché(QStringLiteral("NomeUtente non valorizzato")), kNessuno},
    {"COGNOME", QStringLiteral("Mario"), {kGiornoIntero}, kPrimoRecord},
    {"NOME", QStringLiteral("Rossi"), {kGiornoIntero}, kPrimoRecord},
    {"CODICE_FISCALE", kRossi, {kGiornoIntero}, QStringLiteral("00012341OA00042                120240420240401")},
    {"CODICE_DITTA", kRossi, rifiutatoPerché(QStringLiteral("Codice ditta non valorizzato")), kNessuno},
    {"INAIL_DIP", kRossi, {kGiornoIntero}, QStringLiteral("0001234 OA00042RSSMRA80A01H501U120240420240401")},
    {"QUALIFICA", kRossi, {kGiornoIntero}, QStringLiteral("00012341 A00042RSSMRA80A01H501U120240420240401")},
    {"QUALIFICA2", kRossi, {kGiornoIntero}, QStringLiteral("00012341O 00042RSSMRA80A01H501U120240420240401")},
    {"STATUS", kRossi, {kGiornoIntero}, kPrimoRecord},
    {"INISTD1", kRossi, rifiutatoPerché(QStringLiteral("Orario Std.1 - Range orario incompleto (inizio non valorizzato)")), kNessuno},
    {"FINSTD1", kRossi, rifiutatoPerché(QStringLiteral("Orario Std.1 - Range orario incompleto (fine non valorizzata)")), kNessuno},
    {"INISTD2", kRossi, rifiutatoPerché(QStringLiteral("Orario Std.2 - Range orario incompleto (inizio non valorizzato)")), kNessuno},
    {"FINSTD2", kRossi, rifiutatoPerché(QStringLiteral("Orario Std.2 - Range orario incompleto (fine non valorizzata)")), kNessuno},
    {"INIECC1", kRossi, {kGiornoIntero}, kPrimoRecord},
    {"FINECC1", kRossi, {kGiornoIntero}, kPrimoRecord},
    {"INIECC2", kRossi, {kGiornoIntero}, kPrimoRecord},
    {"FINECC2", kRossi, {kGiornoIntero}, kPrimoRecord},
    {"INIFEECC1", kRossi, rifiutatoPerché(QStringLiteral("Orario Fe.Ecc.1 - Range orario incompleto (inizio non valorizzato)")), kNessuno},
    {"FINFEECC1", kRossi, rifiutatoPerché(QStringLiteral("Orario Fe.Ecc.1 - Range orario incompleto (fine non valorizzata)")), kNessuno},
    {"INIFEECC2", kRossi, rifiutatoPerché(QStringLiteral("Orario Fe.Ecc.2 - Range orario incompleto (inizio non valorizzato)")), kNessuno},
    {"FINFEECC2", kRossi, rifiutatoPerché(QStringLiteral("Orario Fe.Ecc.2 - Range orario incompleto (fine non valorizzata)")), kNessuno},
};

INSTANTIATE_TEST_SUITE_P(Colonne, NullInEmployees, ::testing::ValuesIn(kCasiDipendente),
                         [](const auto &info) { return std::string(info.param.colonna); });

// Contract times stored other than as "hh:nn" stop the import with the
// employee, the turn and the text as stored.
struct CasoOrario
{
    const char *nome;
    const char *colonna;
    QString testo;
    QString messaggio; // after "Dipendente Rossi Mario - "
};

void PrintTo(const CasoOrario &c, std::ostream *os) { *os << c.nome; }

class ContractTimes : public WorkData, public ::testing::WithParamInterface<CasoOrario>
{
};

TEST_P(ContractTimes, StopTheImportBeforeAnythingIsWritten)
{
    const CasoOrario &caso = GetParam();
    db::Transaction tr(db());
    db::Statement st(tr, QStringLiteral("UPDATE ZEMDIP SET %1 = :T").arg(QLatin1String(caso.colonna)));
    st.param(QStringLiteral("T")) = win1252::encode(caso.testo); // as the suite stores it
    st.execute();
    tr.commit();
    tmp.exec(QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD,"
                            " PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE) VALUES (99, '0001234', 42, '2', 2024, 4)"));
    EXPECT_EQ(importa(), QStringList{QStringLiteral("Dipendente Rossi Mario - ") + caso.messaggio});
    EXPECT_EQ(rowsOf(tmp.path(), QStringLiteral("SELECT ID FROM ZEMDIP_PRESENZE")), QStringList{QStringLiteral("99")});
}

const CasoOrario kCasiOrario[] = {
    {"OneDigitHour", "INISTD1", QStringLiteral("8:00"), QStringLiteral("Orario Std.1 - Ora di inizio non valida (8:00)")},
    {"Dot", "FINSTD1", QStringLiteral("12.00"), QStringLiteral("Orario Std.1 - Ora di fine non valida (12.00)")},
    {"NoSeparator", "INISTD2", QStringLiteral("1300"), QStringLiteral("Orario Std.2 - Ora di inizio non valida (1300)")},
    {"Hour24", "FINSTD2", QStringLiteral("24:00"), QStringLiteral("Orario Std.2 - Ora di fine non valida (24:00)")},
    {"Minute60", "INIECC1", QStringLiteral("07:60"), QStringLiteral("Orario Ecc.1 - Ora di inizio non valida (07:60)")},
    {"Letters", "FINECC2", QStringLiteral("ab:cd"), QStringLiteral("Orario Ecc.2 - Ora di fine non valida (ab:cd)")},
    {"Negative", "INIFEECC1", QStringLiteral("-1:00"), QStringLiteral("Orario Fe.Ecc.1 - Ora di inizio non valida (-1:00)")},
    {"Short", "FINFEECC2", QStringLiteral("16:0"), QStringLiteral("Orario Fe.Ecc.2 - Ora di fine non valida (16:0)")},
    {"Blanks", "INISTD1", QStringLiteral("     "), QStringLiteral("Orario Std.1 - Range orario incompleto (inizio non valorizzato)")},
    // Digits outside Windows-1252 reach the database as "?".
    {"FullWidthDigits", "INISTD1", QStringLiteral("０８:００"), QStringLiteral("Orario Std.1 - Ora di inizio non valida (?" "?:?" "?)")},
};

INSTANTIATE_TEST_SUITE_P(Casi, ContractTimes, ::testing::ValuesIn(kCasiOrario),
                         [](const auto &info) { return std::string(info.param.nome); });

// ------------------------------------------------------------ rows the engine cannot hand over

// A text column made UTF8 and given "Ł" in some rows: the WIN1252
// connection cannot carry those rows. No run goes on with what it read
// before them as if it were all; each says which row it could not read.
struct CasoIlleggibile
{
    const char *nome;
    QStringList prepara;        // statements run on the work data
    QStringList dopoImport;     // statements run between the import and the export
    QString consolidamento;     // scan times made, or the message
    QStringList import;         // log lines, then 10 April's record, or the message
    QString file;               // the payroll file's first record, or the message
};

void PrintTo(const CasoIlleggibile &c, std::ostream *os) { *os << c.nome; }

class UnreadableRows : public WorkData, public ::testing::WithParamInterface<CasoIlleggibile>
{
};

TEST_P(UnreadableRows, StopTheRunThatReadsThemAndNameThem)
{
    const CasoIlleggibile &caso = GetParam();
    tmp.exec(caso.prepara);
    EXPECT_EQ(consolida(), caso.consolidamento);
    EXPECT_EQ(importa(), caso.import);
    if (!caso.dopoImport.isEmpty())
        tmp.exec(caso.dopoImport);
    EXPECT_EQ(esporta(), caso.file);
}

const QString kIntraslitterabile = QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                                  "-Cannot transliterate character between character sets");

QStringList inUtf8(const char *tabella, const char *colonna, int lunghezza)
{
    return {QStringLiteral("ALTER TABLE %1 DROP %2").arg(QLatin1String(tabella), QLatin1String(colonna)),
            QStringLiteral("ALTER TABLE %1 ADD %2 VARCHAR(%3) CHARACTER SET UTF8")
                .arg(QLatin1String(tabella), QLatin1String(colonna))
                .arg(lunghezza)};
}

const CasoIlleggibile kCasiIlleggibili[] = {
    // Bianchi reads, Rossi after him does not: the list is not offered.
    {"EmployeeList",
     inUtf8("ZEMDIP", "CODICE_FISCALE", 16)
         + QStringList{QStringLiteral("INSERT INTO ZEMDIP (ID, MATRICOLA, NOMEUTENTE, COGNOME, NOME, CODICE_DITTA)"
                                      " VALUES (2, 43, 'abianchi', 'Bianchi', 'Anna', '0001234')"),
                       QStringLiteral("UPDATE ZEMDIP SET CODICE_FISCALE = _UTF8 x'C581' WHERE ID = 1")},
     {},
     kTempoIntero,
     {kIntraslitterabile + QStringLiteral("\r\nDipendente Rossi Mario (matricola 42, ID 1) non leggibile: campo CODICE_FISCALE")},
     kNessuno},
    {"ClosingEvent",
     inUtf8("MELVORNLOG", "NOTE", 64) + QStringList{QStringLiteral("UPDATE MELVORNLOG SET NOTE = _UTF8 x'C581' WHERE ID = 2")},
     {},
     QStringLiteral("Catena chiusura Id 2 non leggibile\r\n") + kIntraslitterabile,
     {QStringLiteral("Dipendente Rossi Mario - rilevazioni del 10/04/2024 non leggibili\r\n") + kIntraslitterabile},
     kNessuno},
    {"OpeningEvent",
     inUtf8("MELVORNLOG", "NOTE", 64) + QStringList{QStringLiteral("UPDATE MELVORNLOG SET NOTE = _UTF8 x'C581' WHERE ID = 1")},
     {},
     QStringLiteral("Catena apertura Id 1 non leggibile\r\n") + kIntraslitterabile,
     {QStringLiteral("Dipendente Rossi Mario - rilevazioni del 10/04/2024 non leggibili\r\n") + kIntraslitterabile},
     kNessuno},
    {"JustificationCode",
     inUtf8("ZEMDIP_GIUST", "DESCRIZIONE", 60)
         + QStringList{QStringLiteral("UPDATE ZEMDIP_GIUST SET DESCRIZIONE = _UTF8 x'C581' WHERE CODICE = 'ASS'")},
     {},
     kTempoIntero,
     {QStringLiteral("Giustificativo assenza \"ASS\" non leggibile\r\n") + kIntraslitterabile},
     kNessuno},
    // The month is imported; then one of its records becomes unreadable.
    {"AttendanceRecord",
     inUtf8("ZEMDIP_PRESENZE", "CODICE_FISCALE_DIP", 16),
     {QStringLiteral("UPDATE ZEMDIP_PRESENZE SET CODICE_FISCALE_DIP = _UTF8 x'C581' WHERE DATA_GIORNO = '2024-04-10'")},
     kTempoIntero,
     {kGiornoIntero},
     kIntraslitterabile},
};

INSTANTIATE_TEST_SUITE_P(Casi, UnreadableRows, ::testing::ValuesIn(kCasiIlleggibili),
                         [](const auto &info) { return std::string(info.param.nome); });

// ------------------------------------------------------------ the payroll folder

// Payroll folders are often shared: what another user or a killed export
// left there is never written through, and the file being written has a
// name that no payroll pickup takes for the payroll file.
struct CasoCartellaPaghe
{
    const char *nome;
    std::function<void(const QDir &)> prepara; // "mio.txt" holds "mio" beforehand
    QStringList dopo;                          // the folder afterwards, hidden files too
};

void PrintTo(const CasoCartellaPaghe &c, std::ostream *os) { *os << c.nome; }

class PayrollFolder : public WorkData, public ::testing::WithParamInterface<CasoCartellaPaghe>
{
};

const QString kFilePaghe = QStringLiteral("ORARIO_0001234_042024.TXT");
// What a killed export of ours leaves: a hidden file under a name of its own.
const QString kFilePagheParziale = QStringLiteral(".melvorn-k1lled0export");

TEST_P(PayrollFolder, TheFileIsWrittenBesideAndTakesTheNameItself)
{
    ASSERT_EQ(importa(), QStringList{kGiornoIntero});
    QTemporaryDir temporanea;
    const QDir cartella(temporanea.path());
    writeFile(cartella.filePath(QStringLiteral("mio.txt")), "mio");
    GetParam().prepara(cartella);
    auto elenco = [&cartella] {
        QStringList file = cartella.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        file.sort();
        return file;
    };

    const QStringList prima = elenco();
    QStringList durante;
    const auto tr = db::CreaTransazioneLettura(db());
    tr->start();
    attendance::TTRORAPROFileWriter::Esporta(*tr, QStringLiteral("0001234"), attendance::TAnnoMese(2024, 4),
                                             cartella.filePath(kFilePaghe), [&] {
                                                 if (durante.isEmpty())
                                                     durante = elenco();
                                             });
    // The unfinished file has no name a pickup takes: none, or a hidden one of ours.
    const auto visibili = [](QStringList nomi) {
        nomi.removeIf([](const QString &n) { return n.startsWith(QLatin1String(".melvorn-")); });
        return nomi;
    };
    EXPECT_EQ(visibili(durante), visibili(prima));
    EXPECT_EQ(elenco(), GetParam().dopo);
    const QFileInfo scritto(cartella.filePath(kFilePaghe));
    EXPECT_TRUE(scritto.isFile() && !scritto.isSymLink());
    QFile f(scritto.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith(kPrimoRecord.toLatin1()));
    QFile mio(cartella.filePath(QStringLiteral("mio.txt")));
    ASSERT_TRUE(mio.open(QIODevice::ReadOnly));
    EXPECT_EQ(mio.readAll(), QByteArray("mio"));
}

INSTANTIATE_TEST_SUITE_P(
    Casi, PayrollFolder,
    ::testing::Values(
        CasoCartellaPaghe{"NothingThere", [](const QDir &) {},
                          {kFilePaghe, QStringLiteral("mio.txt")}},
        // Anyone may put a link there to a file of the exporting user.
        CasoCartellaPaghe{"LinkToAnotherFileOfTheUser",
                          [](const QDir &c) { ASSERT_TRUE(QFile::link(c.filePath(QStringLiteral("mio.txt")), c.filePath(kFilePaghe))); },
                          {kFilePaghe, QStringLiteral("mio.txt")}},
        CasoCartellaPaghe{"LinkToNowhere",
                          [](const QDir &c) { ASSERT_TRUE(QFile::link(c.filePath(QStringLiteral("manca/x")), c.filePath(kFilePaghe))); },
                          {kFilePaghe, QStringLiteral("mio.txt")}},
        // A killed export left its unfinished file with some whole records.
        CasoCartellaPaghe{"UnfinishedFileOfAKilledExport",
                          [](const QDir &c) { writeFile(c.filePath(kFilePagheParziale), kPrimoRecord.toLatin1() + "\r\n0001"); },
                          {kFilePaghe, QStringLiteral("mio.txt")}},
        // A link under a name like ours is no run's: it stays, and so does what it points to.
        CasoCartellaPaghe{"ALinkUnderANameLikeOurs",
                          [](const QDir &c) {
                              ASSERT_TRUE(QFile::link(c.filePath(QStringLiteral("mio.txt")), c.filePath(kFilePagheParziale)));
                          },
                          {kFilePagheParziale, kFilePaghe, QStringLiteral("mio.txt")}}),
    [](const auto &info) { return std::string(info.param.nome); });

// ------------------------------------------------------------ texts the payroll file cannot carry

// A control character or a byte Windows-1252 leaves undefined in a written
// text stops the export, naming the employee and the field, as a line break
// does. The bytes come as stored in a column without a character set.
struct CasoCarattere
{
    const char *nome;
    const char *byte; // hex
};

void PrintTo(const CasoCarattere &c, std::ostream *os) { *os << c.nome; }

class ControlCharacters : public WorkData, public ::testing::WithParamInterface<CasoCarattere>
{
};

TEST_P(ControlCharacters, StopThePayrollFileNamingEmployeeAndField)
{
    ASSERT_EQ(importa(), QStringList{kGiornoIntero});
    tmp.exec(QStringList{QStringLiteral("ALTER TABLE ZEMDIP_PRESENZE DROP CAMPO_SPECIALE"),
                         QStringLiteral("ALTER TABLE ZEMDIP_PRESENZE ADD CAMPO_SPECIALE VARCHAR(15) CHARACTER SET NONE")});
    // "MA", the byte, "RK".
    tmp.exec(QStringLiteral("UPDATE ZEMDIP_PRESENZE SET CAMPO_SPECIALE = x'4D41") + QLatin1String(GetParam().byte)
             + QStringLiteral("524B' WHERE DATA_GIORNO = '2024-04-10'"));
    EXPECT_EQ(esporta(), QStringLiteral("Dipendente Rossi Mario (matricola 42) - Campo CAMPO_SPECIALE: il valore contiene "
                                        "il carattere non stampabile 0x%1")
                             .arg(QLatin1String(GetParam().byte)));
}

INSTANTIATE_TEST_SUITE_P(Casi, ControlCharacters,
                         ::testing::Values(CasoCarattere{"Nul", "00"}, CasoCarattere{"EndOfFile", "1A"},
                                           CasoCarattere{"Tab", "09"}, CasoCarattere{"Undefined81", "81"},
                                           CasoCarattere{"Undefined9D", "9D"}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace melvorn::test
