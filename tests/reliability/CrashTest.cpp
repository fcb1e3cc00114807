// A run of the main road killed (SIGKILL) in the middle, in a process of
// its own on the embedded engine: at fixed points, at each page write the
// engine makes, and at moments spread over the run from a seed that the log
// names (MELVORN_CRASH_SEED repeats them). After every kill the database
// holds the data as before the run or as after it, never a mix, and the
// next run completes it. MELVORN_CRASH_KEEP=<folder> keeps the database of
// a failed case there.

#include "PeerProcess.h"
#include "ReadBack.h"

#include "attendance/AnnoMese.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/ZemDipData.h"
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/LocalTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "query/StoricoQuery.h"
#include "schema/ExternalTables.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <random>

namespace melvorn::test {
namespace {

// The seed of the random moments: MELVORN_CRASH_SEED, or a new one.
unsigned crashSeed()
{
    bool ok = false;
    const unsigned fixed = qEnvironmentVariable("MELVORN_CRASH_SEED").toUInt(&ok);
    return ok ? fixed : std::random_device{}();
}

// What a suite of killed runs knows: a prepared database ("modello") that
// every case copies to `percorso` before its run, and what the database
// holds before and after a whole run.
struct Scena
{
    // A folder of its own; the prepared database and the case's in it.
    void inCartella(const QString &percorsoDelCaso)
    {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/melvorn-crash-XXXXXX"));
        modello = dir->filePath(QStringLiteral("modello.fdb"));
        percorso = dir->filePath(percorsoDelCaso);
        QDir().mkpath(QFileInfo(percorso).path());
    }

    // The folder and an empty prepared database, once for the suite: false
    // when an earlier test of the suite made them.
    bool nuovaConDatabase(const QString &percorsoDelCaso)
    {
        if (dir)
            return false;
        inCartella(percorsoDelCaso);
        db::Database db;
        db.create(modello, kUser, kPassword);
        return true;
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString modello;
    QString percorso;
    QStringList prima;
    QStringList dopo;
    // A state between the two that a kill may leave by design (none when empty).
    QStringList traIDue;
    int scritture = 0; // page writes of a whole run
};

// A suite of runs killed in the middle. The derived suite prepares its
// scene and says how a user starts the run and what it reads back.
class KilledRun : public ::testing::Test
{
protected:
    virtual Scena &scena() const = 0;
    // A user ready to start the run on the scene's database.
    virtual std::unique_ptr<PeerProcess> utente() const = 0;
    virtual QStringList comando() const = 0;
    // The first field of the answer that ends a whole run.
    virtual QString fine() const = 0;
    // The data the run writes, as rows to compare.
    virtual QString stato() const = 0;

    void TearDown() override
    {
        const QString keep = qEnvironmentVariable("MELVORN_CRASH_KEEP");
        if (HasFailure() && !keep.isEmpty())
            QFile::copy(scena().percorso, keep + QLatin1Char('/') + QFileInfo(scena().percorso).fileName());
    }

    // The database as it is before any run.
    void ripristina() const
    {
        QFile::remove(scena().percorso);
        ASSERT_TRUE(QFile::copy(scena().modello, scena().percorso));
        QFile::setPermissions(scena().percorso, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Before or after, never a mix; then the next run completes it.
    void primaODopoPoiCompleta(bool *dopo = nullptr) const
    {
        const QStringList ora = rowsOf(scena().percorso, stato());
        const bool eDopo = ora == scena().dopo;
        if (dopo)
            *dopo = eDopo;
        ASSERT_TRUE(eDopo || ora == scena().prima || (!scena().traIDue.isEmpty() && ora == scena().traIDue))
            << "a mix: " << ora.size() << " rows; " << scena().prima.size() << " before, " << scena().dopo.size()
            << " after";

        const auto prossima = [this] {
            const auto next = utente();
            next->send(comando());
            const QStringList risposte = next->until(fine());
            EXPECT_TRUE(risposte.last().startsWith(fine()))
                << "the next run: " << risposte.join(QStringLiteral(" / ")).toStdString();
            EXPECT_TRUE(next->finish());
            return risposte;
        };
        if (const QStringList risposte = prossima();
            rowsOf(scena().percorso, stato()) != scena().dopo && risposte == fallitaAmmessa()) {
            // Told to the user, and with nothing written: the run after it completes.
            EXPECT_EQ(rowsOf(scena().percorso, stato()), scena().prima);
            prossima();
        }
        EXPECT_TRUE(rowsOf(scena().percorso, stato()) == scena().dopo) << "the next run did not complete it";
    }

    // The answers of a next run that may fail once, where a kill leaves
    // the engine something that only a failed run clears (none by default).
    virtual QStringList fallitaAmmessa() const { return {}; }

    // Killed where the run stops, just after the given answers.
    void uccisoA(const QString &fermata, const QStringList &attese) const
    {
        SCOPED_TRACE(fermata.toStdString());
        ripristina();
        const auto run = utente();
        run->send(comando() + QStringList{fermata});
        for (const QString &attesa : attese)
            ASSERT_EQ(run->next().value(0), attesa);
        ASSERT_EQ(run->next(), (QStringList{QStringLiteral("fermo"), fermata}));
        run->kill();
        bool dopo = true;
        primaODopoPoiCompleta(&dopo);
        EXPECT_FALSE(dopo);
    }

    // Killed as soon as the commit has returned: all of it stays.
    void uccisoDopoIlCommit() const
    {
        ripristina();
        const auto run = utente();
        run->send(comando());
        ASSERT_TRUE(run->until(fine()).last().startsWith(fine()));
        run->kill();
        bool dopo = false;
        primaODopoPoiCompleta(&dopo);
        EXPECT_TRUE(dopo);
    }

    // Killed at page writes Primo, Primo + Passo, ... up to Ultimo (by default
    // the whole run's last); the n-th is not made.
    void uccisoAlleScritture(int primo, int passo, int ultimo = 0) const
    {
        ASSERT_GT(scena().scritture, 10);
        for (int n = primo; n <= (ultimo > 0 ? std::min(ultimo, scena().scritture) : scena().scritture); n += passo) {
            SCOPED_TRACE(testing::Message() << "killed at page write " << n << " of " << scena().scritture);
            ripristina();
            const auto run = utente();
            ASSERT_EQ(run->ask({QStringLiteral("muori-alla-scrittura"), QString::number(n)}),
                      QStringList{QStringLiteral("armato")});
            run->send(comando());
            run->until(fine());
            run->kill();
            primaODopoPoiCompleta();
            if (HasFailure())
                return;
        }
    }

    // Killed at moments drawn from the seed over the time a whole run takes.
    void uccisoAMomentiACaso(int volte) const
    {
        ripristina();
        qint64 durata = 0;
        {
            const auto run = utente();
            QElapsedTimer timer;
            timer.start();
            run->send(comando());
            ASSERT_TRUE(run->until(fine()).last().startsWith(fine()));
            durata = timer.nsecsElapsed() / 1000;
        }
        const unsigned seed = crashSeed();
        RecordProperty("MELVORN_CRASH_SEED", std::to_string(seed));
        std::cout << "MELVORN_CRASH_SEED=" << seed << " (a whole run: " << durata << " us)" << std::endl;
        std::mt19937 caso(seed);
        // A little past the end too: a kill after the commit leaves it whole.
        std::uniform_int_distribution<qint64> momento(0, durata + durata / 4);
        int prima = 0, dopo = 0;
        for (int k = 0; k < volte; ++k) {
            const qint64 us = momento(caso);
            SCOPED_TRACE(testing::Message() << "MELVORN_CRASH_SEED=" << seed << ", kill " << k << " at " << us << " us");
            ripristina();
            const auto run = utente();
            run->send(comando());
            QThread::usleep(quint64(us));
            run->kill();
            bool eDopo = false;
            primaODopoPoiCompleta(&eDopo);
            if (HasFailure())
                return;
            ++(eDopo ? dopo : prima);
        }
        std::cout << "killed before the commit " << prima << " times, after it " << dopo << " times" << std::endl;
    }

    // A user attached to the database; siAlleDomande: one who agrees to every question.
    static std::unique_ptr<PeerProcess> attaccato(const QString &percorso, bool siAlleDomande = false)
    {
        auto peer = std::make_unique<PeerProcess>();
        EXPECT_EQ(peer->ask({QStringLiteral("attach"), percorso}), QStringList{QStringLiteral("connesso")});
        if (siAlleDomande)
            EXPECT_EQ(peer->ask({QStringLiteral("rispondi"), QStringLiteral("si")}),
                      (QStringList{QStringLiteral("risponde"), QStringLiteral("si")}));
        return peer;
    }

    // Runs the run whole on the scene's database and counts its page writes.
    static void misura(Scena &s, const std::function<std::unique_ptr<PeerProcess>()> &utente,
                       const QStringList &comando, const QString &fine)
    {
        QFile::remove(s.percorso);
        QFile::copy(s.modello, s.percorso);
        const auto run = utente();
        const int prima = run->ask({QStringLiteral("scritture")}).value(1).toInt();
        run->send(comando);
        run->until(fine);
        s.scritture = run->ask({QStringLiteral("scritture")}).value(1).toInt() - prima;
        run->finish();
    }
};

// A suite of killed runs with its scene, prepared once for all its tests.
template <class Suite>
class KilledRunOf : public KilledRun
{
protected:
    static Scena &s_scena()
    {
        static Scena s;
        return s;
    }
    Scena &scena() const override { return s_scena(); }
};

// Killed-at-write cases are shared out over shards that run side by side.
constexpr int kShards = 8;

// ------------------------------------------------------------ consolidation

// Work pieces with order numbers whose customers the consolidation looks
// up, on a database that has never been consolidated: the first run also
// makes the lock tables.
constexpr int kPezzi = 400;

class ConsolidationKilled : public KilledRunOf<ConsolidationKilled>
{
protected:
    static void SetUpTestSuite()
    {
        Scena &s = s_scena();
        if (!s.nuovaConDatabase(QStringLiteral("archivio.fdb")))
            return;
        execOn(s.modello, schema::externalTablesStatements());
        riempi(s.modello);
        s.prima = rowsOf(s.modello, kTempi);
        auto utente = [&s] { return attaccato(s.percorso); };
        misura(s, utente, {QStringLiteral("consolida")}, QStringLiteral("consolidato"));
        s.dopo = rowsOf(s.percorso, kTempi);
    }

    static void riempi(const QString &path)
    {
        db::Database db;
        db.attach(path, kUser, kPassword);
        db::Transaction tr(db);
        db::TransactionGuard guard(tr);
        db::Statement(tr, QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA)"
                                         " VALUES (1, 'LAV', 1)")).execute();
        db::Statement cliente(tr, QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES (:C, :R)"));
        db::Statement ordine(tr, QStringLiteral("INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES (:S, :C)"));
        for (int c = 1; c <= 20; ++c) {
            cliente.param(QStringLiteral("C")) = QStringLiteral("C%1").arg(c);
            cliente.param(QStringLiteral("R")) = QStringLiteral("Cliente numero %1 S.r.l.").arg(c);
            cliente.execute();
            ordine.param(QStringLiteral("S")) = QStringLiteral("OC/%1").arg(c);
            ordine.param(QStringLiteral("C")) = QStringLiteral("C%1").arg(c);
            ordine.execute();
        }
        db::Statement evento(tr, QStringLiteral(
            "INSERT INTO MELVORNLOG (ID, DATAORA, USER_AUTENTICAZ, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,"
            " TIPO_CATENA, ID_CATENA_COLL, FLAG1, CODICESITUAZIONE, CONTROLLOCODICE) VALUES (:ID, :DATAORA, 7,"
            " :DATO, 'CONFERMATO', :POS, :CATENA, :TIPO, :COLL, 0, 1, 'LAV')"));
        int id = 0;
        auto aggiungi = [&](const QDateTime &quando, const QString &dato, int pos, int catena, const char *tipo,
                            int coll) {
            evento.param(QStringLiteral("ID")) = ++id;
            evento.param(QStringLiteral("DATAORA")) = quando;
            evento.param(QStringLiteral("DATO")) = dato;
            evento.param(QStringLiteral("POS")) = QStringLiteral("DATO%1").arg(pos);
            evento.param(QStringLiteral("CATENA")) = catena;
            evento.param(QStringLiteral("TIPO")) = QString::fromLatin1(tipo);
            evento.param(QStringLiteral("COLL")) = coll;
            evento.execute();
        };
        for (int p = 0; p < kPezzi; ++p) {
            const int apertura = 2 * p + 1, chiusura = 2 * p + 2;
            const QDateTime inizio(QDate(2024, 3, 1).addDays(p % 20), QTime(7, 0).addSecs(60 * (p % 300)));
            const QString operatore = QStringLiteral("operatore%1").arg(p % 9);
            const QString numero = QStringLiteral("OC/%1").arg(1 + p % 20);
            aggiungi(inizio, operatore, 1, apertura, "APERTURA", chiusura);
            aggiungi(inizio.addSecs(5), numero, 2, apertura, "APERTURA", chiusura);
            aggiungi(inizio.addSecs(3600 + p), operatore, 1, chiusura, "CHIUSURA", apertura);
            aggiungi(inizio.addSecs(3605 + p), numero, 2, chiusura, "CHIUSURA", apertura);
        }
        guard.commit();
    }

    // Every column but the ID (a generator's values are not taken back by
    // a rollback), in the order of the closing chains.
    static inline const QString kTempi = QStringLiteral(
        "SELECT ID_CATENA_APERTURA, ID_CATENA_CHIUSURA, DATA, SECONDI, DATAORA_INIZIO, DATAORA_FINE, USER_AUTENTICAZ,"
        " FLAG1, DATO1, DATO2, DATO3, DATO4, RAGSOC FROM MELVORNTIME ORDER BY ID_CATENA_CHIUSURA");

    std::unique_ptr<PeerProcess> utente() const override { return attaccato(scena().percorso); }
    QStringList comando() const override { return {QStringLiteral("consolida")}; }
    QString fine() const override { return QStringLiteral("consolidato"); }
    QString stato() const override { return kTempi; }
};

TEST_F(ConsolidationKilled, AtFixedPointsLeavesItAsBefore)
{
    ASSERT_EQ(scena().dopo.size(), kPezzi);
    const QStringList verificato{QStringLiteral("verificato")};
    uccisoA(QStringLiteral("verifica"), verificato);                                // the lock taken, nothing written
    uccisoA(QStringLiteral("passo:2"), verificato);                                 // after the first insert
    uccisoA(QStringLiteral("passo:%1").arg(kPezzi / 2 + 1), verificato);            // between two chains
    uccisoA(QStringLiteral("commit"), verificato);                                  // just before the commit
    uccisoDopoIlCommit();
}

TEST_F(ConsolidationKilled, AtMomentsSpreadOverTheRunLeavesItBeforeOrAfter) { uccisoAMomentiACaso(12); }

class ConsolidationKilledAtWrite : public ConsolidationKilled, public ::testing::WithParamInterface<int>
{
};

TEST_P(ConsolidationKilledAtWrite, LeavesItBeforeOrAfter) { uccisoAlleScritture(GetParam() + 1, kShards); }

INSTANTIATE_TEST_SUITE_P(Shard, ConsolidationKilledAtWrite, ::testing::Range(0, kShards));

// ------------------------------------------------------------ the month's import

// The demo company's April, imported once already; since then some
// readings were withdrawn, so that the import gives other records.
class ImportKilled : public KilledRunOf<ImportKilled>
{
protected:
    static QString &s_host()
    {
        static QString h;
        return h;
    }

    static void SetUpTestSuite()
    {
        Scena &s = s_scena();
        if (s.dir)
            return;
        s.inCartella(QStringLiteral("dati/archivio.fdb"));
        s_host() = s.dir->filePath(QStringLiteral("host"));
        demo::DemoSize size;
        size.employees = 6;
        demo::createMainDatabase(s.modello, size, QDate(2024, 5, 15));
        demo::createUsersDatabase(s_host() + QStringLiteral("/user/user.fdb"), s.percorso,
                                  s_host() + QStringLiteral("/bin"), s_host() + QStringLiteral("/tmp"));
        importaAprile(s.modello);
        execOn(s.modello, {QStringLiteral("DELETE FROM MELVORNLOG WHERE EXTRACT(DAY FROM DATAORA) IN (3, 10, 17, 24)")});
        s.prima = rowsOf(s.modello, kPresenze);
        misura(s, &nuovoUtente, kAprile, QStringLiteral("importato"));
        s.dopo = rowsOf(s.percorso, kPresenze);
    }

    static void importaAprile(const QString &path)
    {
        db::Database db;
        db.attach(path, kUser, kPassword);
        const auto tr = db::CreaTransazioneLettura(db);
        tr->start();
        attendance::TZemDipDataList dipendenti;
        attendance::TZemDipDataAccess(*tr).CaricaTutti(dipendenti);
        attendance::TPresenzeImportComponent import(*tr);
        import.SetParamsTurni({15, 7});
        import.SetGiustificativi({QStringLiteral("STR"), QStringLiteral("FEG"), QStringLiteral("FNG"),
                                  QStringLiteral("RIT"), QStringLiteral("ASS")});
        import.SetPeriodo(attendance::TAnnoMese(2024, 4));
        import.SetDipendenti(dipendenti);
        import.Verifica();
        import.Esegui();
        tr->commit();
    }

    static std::unique_ptr<PeerProcess> nuovoUtente()
    {
        auto peer = std::make_unique<PeerProcess>(s_host());
        EXPECT_EQ(peer->ask({QStringLiteral("apri"), QStringLiteral("1")}), QStringList{QStringLiteral("connesso")});
        return peer;
    }

    static inline const QStringList kAprile{QStringLiteral("importa"), QStringLiteral("2024"), QStringLiteral("4")};
    // Every column but the ID, in a fixed order.
    static inline const QString kPresenze = QStringLiteral(
        "SELECT CODICE_DITTA, INAIL_DIPE, QUALIFICA_DIPE, QUALIFICA2_DIPE, MATRICOLA_DIPE, CODICE_FISCALE_DIP,"
        " TIPO_RECORD, PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE, DATA_GIORNO, ORARIO_ENTRATA_1, ORARIO_USCITA_1,"
        " ORARIO_ENTRATA_2, ORARIO_USCITA_2, ORARIO_ENTRATA_3, ORARIO_USCITA_3, ORARIO_ENTRATA_4, ORARIO_USCITA_4,"
        " ORE_TEORICHE, ORE_LAVORATE, COD_GIUST_1, ORE_GIUST_1, COD_GIUST_2, ORE_GIUST_2, COD_GIUST_3, ORE_GIUST_3,"
        " COD_GIUST_4, ORE_GIUST_4, COD_GIUST_5, ORE_GIUST_5, COD_GIUST_6, ORE_GIUST_6, TIPO_GIORNO, PROGRESSIVO,"
        " COD_GIUST_MENSILE, TOT_ORE_GIUST_MENSILE, DESCR_GIUSTIFICATIVO FROM ZEMDIP_PRESENZE"
        " ORDER BY MATRICOLA_DIPE, TIPO_RECORD, DATA_GIORNO, PROGRESSIVO");

    std::unique_ptr<PeerProcess> utente() const override { return nuovoUtente(); }
    QStringList comando() const override { return kAprile; }
    QString fine() const override { return QStringLiteral("importato"); }
    QString stato() const override { return kPresenze; }
};

TEST_F(ImportKilled, AtFixedPointsLeavesTheMonthAsBefore)
{
    ASSERT_NE(scena().prima, scena().dopo);
    ASSERT_GT(scena().prima.size(), 6 * 30);
    const QStringList verificato{QStringLiteral("verificato")};
    uccisoA(QStringLiteral("verifica"), verificato);      // the employees held, nothing written
    uccisoA(QStringLiteral("inserito:1"), verificato);    // after the first insert
    uccisoA(QStringLiteral("passo:31"), verificato);      // between two employees (April has 30 days)
    uccisoA(QStringLiteral("commit"), verificato);        // just before the commit
    uccisoDopoIlCommit();
}

TEST_F(ImportKilled, AtMomentsSpreadOverTheRunLeavesTheMonthBeforeOrAfter) { uccisoAMomentiACaso(12); }

class ImportKilledAtWrite : public ImportKilled, public ::testing::WithParamInterface<int>
{
};

TEST_P(ImportKilledAtWrite, LeavesTheMonthBeforeOrAfter) { uccisoAlleScritture(GetParam() + 1, kShards); }

INSTANTIATE_TEST_SUITE_P(Shard, ImportKilledAtWrite, ::testing::Range(0, kShards));

// ------------------------------------------------------------ files

// A run that writes files over earlier ones: report projects, QR images,
// spreadsheets and a local work table. Killed just before each write and rename of a file it makes
// and at moments drawn from the seed, every name holds the earlier file or
// the whole new one, and the next run writes them whole and leaves nothing
// of the killed one beside them.
struct CasoFile
{
    const char *nome;
    // The command that writes the files into a folder, with a text that
    // tells the earlier run from the new one.
    std::function<QStringList(const QString &cartella, const QString &testo)> comando;
    bool zip = false; // a spreadsheet: its date and time differ from run to run
    bool tabella = false; // a local table (with its memo file), told by its rows
};

void PrintTo(const CasoFile &c, std::ostream *os) { *os << c.nome; }

const CasoFile kCasiFile[] = {
    {"ReportProject",
     [](const QString &d, const QString &t) {
         return QStringList{QStringLiteral("lst"), d + QStringLiteral("/Report/Query.lst"), QStringLiteral("20000"), t};
     }},
    {"QrImages",
     [](const QString &d, const QString &t) {
         return QStringList{QStringLiteral("qr"), d, QStringLiteral("4"), t};
     }},
    {"Spreadsheet",
     [](const QString &d, const QString &t) {
         // The earlier one much smaller: a file's date and time change its size by a few bytes.
         return QStringList{QStringLiteral("foglio"), d + QStringLiteral("/Risposta.xlsx"),
                            t == QLatin1String("vecchio") ? QStringLiteral("50") : QStringLiteral("3000"), t};
     },
     true},
    {"WorkTable",
     [](const QString &d, const QString &t) {
         return QStringList{QStringLiteral("tabella"), d, QStringLiteral("300"), t};
     },
     false, true},
};

class FilesKilled : public ::testing::TestWithParam<CasoFile>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        scrivi(cartella(QStringLiteral("vecchi")), QStringLiteral("vecchio"));
        scrivi(cartella(QStringLiteral("nuovi")), QStringLiteral("nuovo e diverso"));
        vecchi = contenuto(cartella(QStringLiteral("vecchi")));
        nuovi = contenuto(cartella(QStringLiteral("nuovi")));
        ASSERT_FALSE(vecchi.isEmpty());
        ASSERT_EQ(vecchi.keys(), nuovi.keys());
        for (const QString &nome : vecchi.keys())
            ASSERT_NE(vecchi[nome], nuovi[nome]) << nome.toStdString();
    }

    QString cartella(const QString &nome) const { return dir.filePath(nome); }
    QString lavoro() const { return cartella(QStringLiteral("lavoro")); }

    // A whole run, in a process of its own.
    void scrivi(const QString &dove, const QString &testo) const
    {
        QDir().mkpath(dove + QStringLiteral("/Report"));
        PeerProcess run;
        EXPECT_EQ(run.ask(GetParam().comando(dove, testo)), QStringList{QStringLiteral("fatto")});
        EXPECT_TRUE(run.finish());
    }

    // Each file the runs make, by name: its bytes, or for a spreadsheet its
    // size and its closing record (which a cut file lacks).
    QMap<QString, QByteArray> contenuto(const QString &dove) const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(dove, {QStringLiteral("*.lst"), QStringLiteral("*.jpg"), QStringLiteral("*.xlsx"), QStringLiteral("*.DB")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString nome = QDir(dove).relativeFilePath(path);
            if (nome.startsWith(QLatin1Char('.')) || nome.contains(QLatin1String("/.")))
                continue; // the folder a spreadsheet is made in before it takes its name
            if (GetParam().tabella) {
                out[nome] = righeTabella(path);
                continue;
            }
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            out[nome] = GetParam().zip ? firmaZip(bytes) : bytes;
        }
        return out;
    }

    // A local table as a reader finds it, memos included; or why it cannot be read.
    static QByteArray righeTabella(const QString &path)
    {
        try {
            db::LocalTable t(QFileInfo(path).path(), QFileInfo(path).fileName());
            t.open();
            QByteArray testo;
            for (const auto &riga : t.rows()) {
                for (const db::Value &v : riga)
                    testo += v.toString().toUtf8() + '|';
                testo += '\n';
            }
            return testo;
        } catch (const db::LocalTableError &e) {
            return "illeggibile: " + QByteArray(e.what());
        }
    }

    // A whole zip (its closing record where the central directory says it
    // ends), told by its size; a cut one is "tagliato".
    static QByteArray firmaZip(const QByteArray &b)
    {
        if (b.size() < 22 || !b.right(22).startsWith("PK\x05\x06"))
            return "tagliato";
        const auto le32 = [&](qsizetype at) {
            return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
                | quint32(quint8(b[at + 3])) << 24;
        };
        const qsizetype fine = b.size() - 22;
        if (qsizetype(le32(fine + 12)) + qsizetype(le32(fine + 16)) != fine)
            return "tagliato";
        // The earlier one is near 5 kB, the new one near 38 kB.
        return b.size() < 20000 ? "intero, il piccolo" : "intero, il grande";
    }

    // The earlier files, as before a run.
    void ripristina() const
    {
        QDir(lavoro()).removeRecursively();
        QDirIterator it(cartella(QStringLiteral("vecchi")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString nome = QDir(cartella(QStringLiteral("vecchi"))).relativeFilePath(it.next());
            QDir().mkpath(QFileInfo(lavoro() + QLatin1Char('/') + nome).path());
            ASSERT_TRUE(QFile::copy(cartella(QStringLiteral("vecchi/")) + nome, lavoro() + QLatin1Char('/') + nome));
        }
    }

    // Each name earlier or new, never cut; then the next run writes them whole.
    void vecchiONuoviPoiCompleta(int *nuoviTrovati = nullptr) const
    {
        const QMap<QString, QByteArray> ora = contenuto(lavoro());
        EXPECT_EQ(ora.keys(), vecchi.keys());
        for (const QString &nome : ora.keys()) {
            const bool nuovo = ora[nome] == nuovi[nome];
            EXPECT_TRUE(nuovo || ora[nome] == vecchi[nome]) << nome.toStdString() << " is cut";
            if (nuovo && nuoviTrovati)
                ++*nuoviTrovati;
        }
        scrivi(lavoro(), QStringLiteral("nuovo e diverso"));
        EXPECT_EQ(contenuto(lavoro()), nuovi) << "the next run did not write them whole";
        // What the killed run made beside the files (the file it was writing,
        // a working folder) goes with the next run.
        QDirIterator resti(lavoro(), {QStringLiteral(".melvorn-*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        EXPECT_FALSE(resti.hasNext()) << resti.next().toStdString() << " is left from the killed run";
        // A table's files written beside it by the killed run go with the next one.
        if (GetParam().tabella)
            EXPECT_EQ(QDir(lavoro()).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{QStringLiteral("LAVORO.DB"), QStringLiteral("LAVORO.MB")}));
    }

    QTemporaryDir dir;
    QMap<QString, QByteArray> vecchi, nuovi;
};

TEST_P(FilesKilled, BeforeEachWriteAndRenameLeavesTheEarlierFileOrTheNewOne)
{
    ripristina();
    int eventi = 0;
    {
        PeerProcess run;
        const int prima = run.ask({QStringLiteral("eventi-file")}).value(1).toInt();
        ASSERT_EQ(run.ask(GetParam().comando(lavoro(), QStringLiteral("nuovo e diverso"))),
                  QStringList{QStringLiteral("fatto")});
        eventi = run.ask({QStringLiteral("eventi-file")}).value(1).toInt() - prima;
        EXPECT_TRUE(run.finish());
    }
    ASSERT_GT(eventi, 0);
    // At most about 40 runs a case: every event, or events spread evenly,
    // and each of the last ones, where files take their names.
    const int passo = std::max(1, eventi / 40);
    std::vector<int> momenti;
    for (int n = 1; n <= eventi; n += passo)
        momenti.push_back(n);
    for (int n = std::max(1, eventi - 7); n <= eventi; ++n)
        if (momenti.back() < n)
            momenti.push_back(n);
    for (const int n : momenti) {
        SCOPED_TRACE(testing::Message() << "killed at file event " << n << " of " << eventi);
        ripristina();
        {
            PeerProcess run;
            ASSERT_EQ(run.ask({QStringLiteral("muori-al-file"), QString::number(n)}),
                      QStringList{QStringLiteral("armato")});
            run.send(GetParam().comando(lavoro(), QStringLiteral("nuovo e diverso")));
            EXPECT_EQ(run.next().value(0), QStringLiteral("<no answer>"));
            run.kill();
        }
        vecchiONuoviPoiCompleta();
        if (HasFailure())
            return;
    }
}

TEST_P(FilesKilled, AtMomentsSpreadOverTheRunLeavesTheEarlierFileOrTheNewOne)
{
    ripristina();
    qint64 durata = 0;
    {
        PeerProcess run;
        run.ask({QStringLiteral("eventi-file")}); // started and ready
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(run.ask(GetParam().comando(lavoro(), QStringLiteral("nuovo e diverso"))),
                  QStringList{QStringLiteral("fatto")});
        durata = timer.nsecsElapsed() / 1000;
        EXPECT_TRUE(run.finish());
    }
    const unsigned seed = crashSeed();
    RecordProperty("MELVORN_CRASH_SEED", std::to_string(seed));
    std::cout << "MELVORN_CRASH_SEED=" << seed << " (a whole run: " << durata << " us)" << std::endl;
    std::mt19937 caso(seed);
    std::uniform_int_distribution<qint64> momento(0, durata + durata / 4);
    int nuoviTrovati = 0;
    for (int k = 0; k < 12; ++k) {
        const qint64 us = momento(caso);
        SCOPED_TRACE(testing::Message() << "MELVORN_CRASH_SEED=" << seed << ", kill " << k << " at " << us << " us");
        ripristina();
        {
            PeerProcess run;
            run.ask({QStringLiteral("eventi-file")});
            run.send(GetParam().comando(lavoro(), QStringLiteral("nuovo e diverso")));
            QThread::usleep(quint64(us));
            run.kill();
        }
        vecchiONuoviPoiCompleta(&nuoviTrovati);
        if (HasFailure())
            return;
    }
    std::cout << "files found new after a kill: " << nuoviTrovati << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Files, FilesKilled, ::testing::ValuesIn(kCasiFile),
                         [](const testing::TestParamInfo<CasoFile> &i) { return std::string(i.param.nome); });
// ------------------------------------------------------------ the stored-query archive

// A stored field list replaced by a longer one: the earlier rows or the
// new ones, never a list cut in the middle or lost.
class StoredQueryKilled : public KilledRunOf<StoredQueryKilled>
{
protected:
    static void SetUpTestSuite()
    {
        Scena &s = s_scena();
        if (!s.nuovaConDatabase(QStringLiteral("archivio.fdb")))
            return;
        execOn(s.modello, {query::CreazioneStoInt().join(QLatin1Char('\n'))});
        {
            db::Database db;
            db.attach(s.modello, kUser, kPassword);
            std::vector<query::RigaCampo> prima;
            for (int i = 1; i <= 1500; ++i)
                prima.push_back({i, QStringLiteral("VECCHIO%1").arg(i), 0, QStringLiteral("vecchia %1").arg(i)});
            query::SalvaQuerySuStorico(db, 0, 5, prima);
        }
        s.prima = rowsOf(s.modello, kLista);
        auto utente = [&s] { return attaccato(s.percorso); };
        misura(s, utente, kSalva, QStringLiteral("salvato"));
        s.dopo = rowsOf(s.percorso, kLista);
    }

    static inline const QStringList kSalva{QStringLiteral("storico-salva"), QStringLiteral("5"), QStringLiteral("2000")};
    static inline const QString kLista =
        QStringLiteral("SELECT CODICE1, CODICE2, NUMERO, NOME, MOSTRA, CONDIZIONE FROM STOINT ORDER BY 1, 2, 3");

    std::unique_ptr<PeerProcess> utente() const override { return attaccato(scena().percorso); }
    QStringList comando() const override { return kSalva; }
    QString fine() const override { return QStringLiteral("salvato"); }
    QString stato() const override { return kLista; }
};

TEST_F(StoredQueryKilled, AtMomentsSpreadOverTheSaveLeavesTheEarlierOrTheNewList)
{
    ASSERT_EQ(scena().prima.size(), 1500);
    ASSERT_EQ(scena().dopo.size(), 2000);
    uccisoDopoIlCommit();
    uccisoAMomentiACaso(12);
}

class StoredQueryKilledAtWrite : public StoredQueryKilled, public ::testing::WithParamInterface<int>
{
};

TEST_P(StoredQueryKilledAtWrite, LeavesTheEarlierOrTheNewList) { uccisoAlleScritture(GetParam() + 1, kShards); }

INSTANTIATE_TEST_SUITE_P(Shard, StoredQueryKilledAtWrite, ::testing::Range(0, kShards));

// ------------------------------------------------------------ the answer copied into a new table

// The export's copy of an answer into a new table of the database: the
// table is made in a transaction of its own (the engine takes no rows into
// a table until the one that made it has committed), then its rows all in
// one. A kill leaves no table, the empty table or the whole copy, never a
// part of the rows; the next copy of a "TMP" name, once the user agrees,
// replaces what is there (or, after a kill inside the making of the table,
// fails once with the export's message and leaves no table).
class ExportCopyKilled : public KilledRunOf<ExportCopyKilled>
{
protected:
    static void SetUpTestSuite()
    {
        Scena &s = s_scena();
        if (!s.nuovaConDatabase(QStringLiteral("archivio.fdb")))
            return;
        execOn(s.modello, {QStringLiteral("CREATE TABLE ARTICOLI (ID INTEGER NOT NULL, NOME VARCHAR(40), NOTE BLOB SUB_TYPE TEXT)"),
                           QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 20000) DO BEGIN "
                                          "INSERT INTO ARTICOLI VALUES (:I, 'articolo ' || :I, "
                                          "IIF(MOD(:I, 50) = 0, LPAD('', 3000, 'n'), 'nota')); I = I + 1; END END")});
        s.prima = rowsOf(s.modello, kCopia);
        s.traIDue = QStringList{QStringLiteral("tabella")};
        auto utente = [&s] { return attaccato(s.percorso, true); };
        misura(s, utente, kComando, QStringLiteral("copiato"));
        s.dopo = rowsOf(s.percorso, kCopia);
    }

    static inline const QStringList kComando{QStringLiteral("copia"), QStringLiteral("TMPCOPIA"),
                                             QStringLiteral("SELECT ID, NOME, NOTE FROM ARTICOLI ORDER BY ID")};
    // "tabella" when the copy's table is there, then its rows, told by a
    // digest of each thousand (the whole copy is 20,000 rows).
    static inline const QString kCopia = QStringLiteral(
        "EXECUTE BLOCK RETURNS (RIGA VARCHAR(200)) AS DECLARE N INTEGER; DECLARE L BIGINT; BEGIN "
        "IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMPCOPIA')) THEN BEGIN "
        "RIGA = 'tabella'; SUSPEND; "
        "FOR EXECUTE STATEMENT 'SELECT ID / 1000, COUNT(*), SUM(CHAR_LENGTH(NOME) + CHAR_LENGTH(NOTE) + ID) "
        "FROM TMPCOPIA GROUP BY 1 ORDER BY 1' INTO RIGA, N, L DO BEGIN RIGA = RIGA || ':' || N || ':' || L; "
        "SUSPEND; END END END");

    std::unique_ptr<PeerProcess> utente() const override { return attaccato(scena().percorso, true); }
    QStringList comando() const override { return kComando; }
    QString fine() const override { return QStringLiteral("copiato"); }
    QString stato() const override { return kCopia; }
    // A kill inside the commit of CREATE TABLE leaves the engine the new
    // table's pages under a relation id it hands out again: the next table
    // of that id takes no rows. That copy fails with the export's message
    // and drops the table; the one after it gets another id.
    QStringList fallitaAmmessa() const override
    {
        return {QStringLiteral("messaggio\tErrore\tE' avvenuto un errore durante l'esportazione"),
                QStringLiteral("copiato\tno")};
    }
};

TEST_F(ExportCopyKilled, AtPageWritesAndMomentsLeavesNoRowsOrAllOfThem)
{
    ASSERT_TRUE(scena().prima.isEmpty());
    ASSERT_EQ(scena().dopo.size(), 22);
    ASSERT_TRUE(scena().dopo.value(1).startsWith(QStringLiteral("0:999:"))) << scena().dopo.join(QLatin1Char(' ')).toStdString();
    uccisoDopoIlCommit();
    // Every other page write while the table is made and committed (the
    // engine's leftover above comes from writes near the 30th), then writes
    // spread evenly over the rows.
    uccisoAlleScritture(1, 2, 40);
    uccisoAlleScritture(41, std::max(1, scena().scritture / 20));
    uccisoAMomentiACaso(12);
}

} // namespace
} // namespace melvorn::test
