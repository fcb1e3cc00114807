// The stored-query archive in one run on one database:
// - going to a successive query on an answer of 100,000 orders (the level's
//   table made anew and filled, the lists stored, the next level run to its
//   first page) beside a plain fbclient peer doing the same DROP, CREATE
//   (committed), INSERT ... SELECT and SELECT, and isql-fb running the same
//   script (the engine's elapsed times summed);
// - storing a field list of 500 rows and reading it back, beside plain
//   prepared inserts and a select.
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "query/IBLQueryForm.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/RispostaQuery.h"
#include "query/StoricoQuery.h"

#include "PlainFirebird.h"
#include "WindowBench.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <string>
#include <vector>

using namespace melvorn;
using query::RigaCampo;

namespace {

// These credentials create the database in the fixture, open the engine's own attachments and are
// passed to every isql-fb run.
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
// The successive query's check, the plain peer's fetch loop and the script's SET ROWCOUNT all stop
// at this many rows, so every side is timed to one page.
constexpr int kPagina = 256; // TIBQuery::RighePerPagina
// Rows the fixture puts into ORDINI; each level built from the answer copies all of them, although
// only the first page is read back.
constexpr int kRighe = 100'000;
// Rows of the stored field list; both storage benchmarks stop with an error unless exactly this
// many rows come back.
constexpr int kCampi = 500;

// The answer the level is made from, and the statement the engine builds for it.
const char *const kSelect = "SELECT\nXX.CODICE,\nXX.CODCLI,\nXX.DATA,\nXX.IMPORTO,\nXX.STATO,\nXX.DESCRIZIONE\n"
                            "FROM \n\"ORDINI\" XX ";
// Column list for the plain and isql-fb copy tables, in the same order as the columns of kSelect,
// so the INSERT ... SELECT can pair them by position.
const char *const kColonne = "\"CODICE\" INTEGER, \"CODCLI\" INTEGER, \"DATA\" DATE, \"IMPORTO\" NUMERIC(18,2), "
                             "\"STATO\" VARCHAR(10), \"DESCRIZIONE\" VARCHAR(60)";

// Built once and shared by every benchmark in the run: the temporary folder holds the database,
// the isql-fb script and the query form's work files, and plainAtt is the raw attachment the plain
// peers use.
struct Fixture
{
    // QTemporaryDir removes the folder, and the database in it, when the static fixture is
    // destroyed at exit.
    QTemporaryDir dir;
    QString path;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    // Null after detach(). Nothing re-attaches it, so any benchmark that needs it must run before
    // BM_IsqlSuccessiva.
    Firebird::IAttachment *plainAtt = nullptr;

    // The 100,000 rows are written by one EXECUTE BLOCK, so they never cross the client one at a
    // time. After that, each of the two library creation scripts is joined with newlines and sent
    // as one statement, so the stored-query tables exist before any benchmark runs.
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        db::Database database;
        database.create(path, kUser, kPassword);
        // Row I = 1234 gets CODCLI MOD(8638, 10000) + 1 = 8639, IMPORTO 234 * 1.25 = 292.50 and
        // STATO 'CHIUSO', because MOD(1234, 3) = 1. One row in three gets 'APERTO'.
        db::runStatements(
            database,
            {QStringLiteral("CREATE TABLE ORDINI (CODICE Integer NOT NULL PRIMARY KEY, CODCLI Integer, DATA Date, "
                            "IMPORTO Numeric(12,2), STATO Varchar(10), DESCRIZIONE Varchar(60))"),
             QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO ORDINI VALUES (:I, MOD(:I * 7, 10000) + 1, "
                            "DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), MOD(:I, 1000) * 1.25, "
                            "DECODE(MOD(:I, 3), 0, 'APERTO', 1, 'CHIUSO', 'SOSPESO'), 'Ordine numero ' || :I); "
                            "I = I + 1; END END")
                 .arg(kRighe),
             query::CreazioneStoInt().join(QLatin1Char('\n')), query::CreazioneStoAsp().join(QLatin1Char('\n'))});
        // The raw attachment is opened only after the creation's statements have run on the
        // engine's own attachment.
        plainAtt = bench::attachPlain(path);
    }
    // Safe to reach after BM_IsqlSuccessiva has already let go, because detach() does nothing when
    // plainAtt is null.
    ~Fixture() { detach(); }

    // isql-fb opens the file in a process of its own: the engine here lets go first.
    void detach()
    {
        // The null check makes a second call harmless, both from the destructor and from a later
        // detach().
        if (plainAtt) {
            bench::detachPlain(plainAtt);
            plainAtt = nullptr;
        }
    }
};

// The first benchmark to call this pays for building the database; later calls reuse it for the
// rest of the run.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Triggers every action of the form's PopupMenu1 whose text is exactly nome, as a user picking it
// from the context menu would. Because the comparison is exact, a label with an accelerator mark
// would not match.
void voce(query::TIBLQueryForm &f, const char *nome)
{
    for (QAction *a : f.findChild<QMenu *>(QStringLiteral("PopupMenu1"))->actions())
        if (a->text() == QLatin1String(nome))
            a->trigger();
}

// ---------------------------------------------------------------- our side

void BM_PassaAQuerySuccessiva(benchmark::State &state)
{
    // An attachment and a nowait concurrency transaction of the benchmark's own, separate from the
    // fixture's raw attachment, which the form is built on.
    db::Database database;
    database.attach(fixture().path, kUser, kPassword);
    db::Transaction tr(database, db::kConcurrencyNowait);
    tr.start();
    // The query window is opened on ORDINI, with the fixture's folder as its work folder.
    auto form = query::TIBLQueryForm::CreaConParametri(nullptr, 0, database, tr, QStringLiteral("Bench"),
                                                       fixture().dir.path(), QStringLiteral("BIN"),
                                                       query::ApriTabella(tr, QStringLiteral("ORDINI")),
                                                       {true, 0, 5, QString()});
    // The window is shown and given one pass of the event loop before the clock starts, so its
    // first layout falls outside the timed iterations.
    form->show();
    QApplication::processEvents();
    for (auto _ : state) {
        // The timed part is the menu step to the next level plus the execution of that level's
        // query: building the level's table and reading it to the first page.
        voce(*form, "Successiva");
        if (form->Livello() != 1 || !form->EseguiQuery()) {
            state.SkipWithError("the successive query failed");
            return;
        }
        // The checks and the step back are kept off the clock.
        state.PauseTiming();
        const QStringList sql = form->TabRispTmp().SQL();
        // A first page holds kPagina rows, and the statement must read from the level's table,
        // which is named in full.
        if (form->TabRispTmp().RecordCount() != kPagina
            || !sql.contains(QStringLiteral("\"TMP_RSUCC0000_0000\" XX "))) {
            state.SkipWithError("not the first page of the level");
            return;
        }
        // Going back before every iteration means each one steps from the same level up to level 1
        // and rebuilds the same table.
        voce(*form, "Precedente");
        state.ResumeTiming();
    }
    // The form is released while the transaction and attachment it was built on still exist.
    form.reset();
}

void BM_StoricoSalvaERecupera(benchmark::State &state)
{
    db::Database database;
    database.attach(fixture().path, kUser, kPassword);
    // Row i is named CAMPOi, is shown when i is odd and has the condition (CAMPOi > i). For
    // example, row 7 is {7, "CAMPO7", 1, "(CAMPO7 > 7)"}.
    std::vector<RigaCampo> righe;
    for (int i = 1; i <= kCampi; ++i)
        righe.push_back({i, QStringLiteral("CAMPO%1").arg(i), i % 2, QStringLiteral("(CAMPO%1 > %1)").arg(i)});
    for (auto _ : state) {
        // Every iteration stores under the same keys 0 and 9. The read-back count check therefore
        // passes only if each save replaces the previous iteration's rows instead of adding to
        // them.
        query::SalvaQuerySuStorico(database, 0, 9, righe);
        if (query::RecuperaQuery(database, 0, 9).size() != size_t(kCampi)) {
            state.SkipWithError("not the stored rows");
            return;
        }
    }
}

// ---------------------------------------------------------------- plain peer

void eseguiPlain(Firebird::ThrowStatusWrapper &st, Firebird::IAttachment *att, const std::string &sql)
{
    // Each statement runs in its own default transaction and is committed at once, so the DROP and
    // CREATE are committed before the INSERT uses the table. Any error is thrown through the
    // ThrowStatusWrapper.
    Firebird::ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    att->execute(&st, tra, 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    tra->commit(&st);
}

void BM_PlainSuccessiva(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    const std::string tabella = "\"PLAIN_RSUCC\"";
    // The table is created once before the loop, so every iteration, the first included, can begin
    // by dropping it.
    eseguiPlain(st, f.plainAtt, "CREATE TABLE " + tabella + " (" + kColonne + ")");
    for (auto _ : state) {
        eseguiPlain(st, f.plainAtt, "DROP TABLE " + tabella);
        eseguiPlain(st, f.plainAtt, "CREATE TABLE " + tabella + " (" + kColonne + ")");
        // Copies all 100,000 ORDINI rows into the fresh table with the same select the engine
        // builds for the answer, as the library does for a new level.
        eseguiPlain(st, f.plainAtt,
                    "INSERT INTO " + tabella + " (\"CODICE\", \"CODCLI\", \"DATA\", \"IMPORTO\", \"STATO\", "
                    "\"DESCRIZIONE\") " + kSelect);
        // A nowait concurrency transaction, like the one the engine's form uses.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        int lette = 0;
        {
            // Only CODICE and STATO are read, from a select written in the same layout as the
            // engine's statements.
            bench::Plain p(st, f.plainAtt, tra,
                           ("SELECT\nXX.CODICE,\nXX.STATO\nFROM \n" + tabella + " XX ").c_str());
            p.open(tra);
            // The loop stops at one page without reading the cursor to its end; close() then drops
            // the rest.
            while (lette < kPagina && p.fetch()) {
                benchmark::DoNotOptimize(p.get<int>(0));
                benchmark::DoNotOptimize(p.text(1));
                ++lette;
            }
            p.close();
        }
        tra->commit(&st);
        if (lette != kPagina) {
            state.SkipWithError("short page");
            return;
        }
    }
    // The status wrapper outlives every statement of the loop, since each call reports through it.
    st.dispose();
}

// Deletes and then inserts the 500 rows in one transaction and commits. A second transaction reads
// them back ordered by NUMERO and is rolled back, since it only read.
void BM_PlainSalvaERecupera(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    for (auto _ : state) {
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, 0, nullptr);
        {
            // The keys 0 and 8.0 differ from the 0 and 9 that BM_StoricoSalvaERecupera uses, so
            // neither benchmark ever sees the other's rows.
            bench::Plain canc(st, f.plainAtt, tra, "DELETE FROM \"STOINT\" WHERE (Codice1=?) AND (Codice2=?)");
            canc.set<int>(0, 0);
            canc.set<float>(1, 8.0f);
            canc.execute(tra);
            // Prepared once per iteration and executed kCampi times, changing only its parameters.
            bench::Plain ins(st, f.plainAtt, tra,
                             "INSERT INTO \"STOINT\" (CODICE1,CODICE2,NUMERO,NOME,MOSTRA,CONDIZIONE) "
                             "VALUES (?,?,?,?,?,?)");
            for (int i = 1; i <= kCampi; ++i) {
                ins.set<int>(0, 0);
                ins.set<float>(1, 8.0f);
                ins.set<int>(2, i);
                ins.setText(3, "CAMPO" + std::to_string(i));
                ins.set<int>(4, i % 2);
                // Row 12, for example, gets NOME CAMPO12 and CONDIZIONE (CAMPO12 > 12), the same
                // values the library side stores.
                ins.setText(5, "(CAMPO" + std::to_string(i) + " > " + std::to_string(i) + ")");
                ins.execute(tra);
            }
        }
        tra->commit(&st);
        tra = f.plainAtt->startTransaction(&st, 0, nullptr);
        int lette = 0;
        {
            bench::Plain sel(st, f.plainAtt, tra,
                             "SELECT NUMERO, NOME, MOSTRA, CONDIZIONE FROM \"STOINT\" WHERE (Codice1=?) AND "
                             "(Codice2=?) ORDER BY NUMERO");
            sel.set<int>(0, 0);
            sel.set<float>(1, 8.0f);
            sel.open(tra);
            // No cap on the fetch: a count of exactly kCampi also shows that the delete removed
            // the previous iteration's rows.
            while (sel.fetch()) {
                benchmark::DoNotOptimize(sel.text(1));
                benchmark::DoNotOptimize(sel.text(3));
                ++lette;
            }
            sel.close();
        }
        tra->rollback(&st);
        if (lette != kCampi) {
            state.SkipWithError("not the stored rows");
            return;
        }
    }
    st.dispose();
}

// ---------------------------------------------------------------- isql-fb

void BM_IsqlSuccessiva(benchmark::State &state)
{
    Fixture &f = fixture();
    // The raw attachment is released so isql-fb can open the file in its own process, and it is
    // never attached again.
    f.detach();
    const QString script = f.dir.filePath(QStringLiteral("successiva.sql"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the script");
            return;
        }
        const QString t = QStringLiteral("\"ISQL_RSUCC\"");
        // COMMIT follows each DDL statement and the INSERT, just as the plain peer commits each
        // one. Newlines in kSelect become spaces, and SET ROWCOUNT limits the final select to one
        // page.
        file.write(QStringLiteral("SET STATS ON;\nSET ROWCOUNT 256;\nDROP TABLE %1;\nCOMMIT;\nCREATE TABLE %1 (%2);\n"
                                  "COMMIT;\nINSERT INTO %1 (\"CODICE\", \"CODCLI\", \"DATA\", \"IMPORTO\", \"STATO\", "
                                  "\"DESCRIZIONE\") %3;\nCOMMIT;\nSELECT XX.CODICE, XX.STATO FROM %1 XX;\n")
                       .arg(t, QString::fromLatin1(kColonne), QString::fromLatin1(kSelect).replace('\n', ' '))
                       .toUtf8());
    }
    // The first run makes the table the others drop.
    {
        // This untimed run's output and exit status are not read. It waits up to 600,000 ms, which
        // is ten minutes.
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser,
                                               QStringLiteral("-password"), kPassword, f.path, QStringLiteral("-i"),
                                               script});
        isql.waitForFinished(600'000);
    }
    double secondi = 0;
    for (auto _ : state) {
        QProcess isql;
        // Merged channels let error messages and statistics arrive in the same read, so a failure
        // can be printed in full.
        isql.setProcessChannelMode(QProcess::MergedChannels);
        // Only the timed runs name a connection character set; the untimed first run does not.
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser,
                                               QStringLiteral("-password"), kPassword, QStringLiteral("-ch"),
                                               QStringLiteral("WIN1252"), f.path, QStringLiteral("-i"), script});
        if (!isql.waitForFinished(600'000)) {
            state.SkipWithError("isql-fb did not finish");
            return;
        }
        const QString output = QString::fromLocal8Bit(isql.readAll());
        double somma = 0;
        int statement = 0;
        // SET STATS prints an Elapsed time figure for each statement, and these are added up. For
        // example, 0.001 + 0.002 + 0.450 + 0.003 gives 0.456 s.
        for (const auto &m :
             QRegularExpression(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)")).globalMatch(output)) {
            somma += m.captured(1).toDouble();
            ++statement;
        }
        // At least four statements must have reported figures, and the output must show APERTO.
        // One ORDINI row in three has that STATO, so the word shows that the select's rows reached
        // the output.
        if (statement < 4 || !output.contains(QLatin1String("APERTO"))) {
            std::fprintf(stderr, "%s\n", qPrintable(output.left(4000)));
            state.SkipWithError("isql-fb failed (output above)");
            return;
        }
        secondi += somma;
        // With UseManualTime, the recorded time is the engine's own summed figure, so the start-up
        // of the isql-fb process is left out.
        state.SetIterationTime(somma);
    }
    // The counter is the average per iteration in milliseconds: 5 iterations summing 2.5 s give
    // 500 ms.
    state.counters["isql_elapsed_ms"] = secondi * 1000.0 / double(state.iterations());
}

} // namespace

BENCHMARK(BM_PassaAQuerySuccessiva)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainSuccessiva)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StoricoSalvaERecupera)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_PlainSalvaERecupera)->Unit(benchmark::kMillisecond)->Iterations(50);
// Registered last, after every benchmark that uses the fixture's raw attachment, which this one
// detaches for good.
BENCHMARK(BM_IsqlSuccessiva)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
