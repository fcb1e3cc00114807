// The query window on orders of 10,000 and 1,000,000 rows LEFT-joined to
// 10,000 customers, in one run on one database, each figure beside a plain
// fbclient peer running the same statement:
// - "&Esegui Query" to the first page in the answer's model (contains-match
//   on the customer's name), with the heap in use after it for both sizes;
//   the switch to the answer view and its paint as figures of their own;
// - a count per customer and year, to its last group, taking turns with the
//   plain peer in each iteration;
// - a union of two queries, to its first page;
// - last, isql-fb running the first statement under SET ROWCOUNT.
// The plain peers keep the values they read, as a client showing them would.
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Win1252.h"
#include "query/CostruttoreSql.h"
#include "query/IBFQuerForm.h"
#include "query/IBLQueryForm.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/RispostaQuery.h"

#include "PlainFirebird.h"
#include "WindowBench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <variant>
#include <vector>

using namespace melvorn;
using query::RigaCampo;

namespace {

// Credentials used to create the database and, through Finestra, to attach to it.
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
constexpr int kPagina = 256; // TIBQuery::RighePerPagina

// ordini(10'000) gives "ORDINI_10000", one table per size.
QString ordini(std::int64_t righe) { return QStringLiteral("ORDINI_%1").arg(righe); }

// glibc heap in use: uordblks counts allocated bytes in the arena and hblkhd counts bytes in
// mmap'd blocks, so large blocks are counted too.
double heapMB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The field lists and the statements the engine builds from them.
std::vector<RigaCampo> listaCercaCliente()
{
    // Each list is loaded into the window, and the benchmarks compare the statement the engine
    // builds from it, character for character including newlines, with the matching sql* string; a
    // change to one needs the same change to the other.
    return {{1, "CODICE", 1, ""},       {2, "CODCLI", 0, ""},    {3, "DATA", 1, ""},
            {4, "IMPORTO", 1, ""},      {5, "STATO", 0, ""},     {6, "DESCRIZIONE", 0, ""},
            {7, "CLIENTI = A", 9, ""},  {8, "A.CODICE", 8, "CODCLI"}, {9, "A.RAGSOC", 1, "rossi"}};
}
QString sqlCercaCliente(std::int64_t righe)
{
    // arg() replaces only the lowest-numbered %n marker, so "%rossi%" with no digit is left as it
    // stands and only %1 becomes the table name.
    return QStringLiteral("SELECT\nXX.CODICE,\nXX.DATA,\nXX.IMPORTO,\nA.RAGSOC\nFROM \n\"%1\" XX \n"
                          "LEFT JOIN \"CLIENTI\"  A\nON ((A.CODICE=XX.CODCLI))\nWHERE \n"
                          "((UPPER (CAST(A.RAGSOC AS CHARACTER(256)) ) LIKE UPPER('%rossi%')))")
        .arg(ordini(righe));
}

std::vector<RigaCampo> listaConteggio()
{
    return {{1, "CODICE", 0, "(CALC (COUNT(CODICE)) AS TOT)"},
            {2, "CODCLI", 1, ""},
            {3, "DATA", 0, "(EXTRACT (YEAR from DATA)) AS ANNO"},
            {4, "IMPORTO", 0, ""},
            {5, "STATO", 0, ""},
            {6, "DESCRIZIONE", 0, ""}};
}
// Both this text and the count run by the window go through the same check in
// BM_ConteggioFinoAllUltimoGruppo before anything is timed.
QString sqlConteggio(std::int64_t righe)
{
    return QStringLiteral("SELECT\n (COUNT(CODICE)) AS TOT,\nXX.CODCLI,\n(EXTRACT (YEAR FROM DATA)) AS ANNO\nFROM \n"
                          "\"%1\" XX \nGROUP BY\nXX.CODCLI,\n(EXTRACT (YEAR FROM DATA))")
        .arg(ordini(righe));
}

std::vector<RigaCampo> listaUnione(std::int64_t righe)
{
    return {{1, "CODICE", 6, ""},
            {2, "DATA", 6, ""},
            {3, "STATO", 0, "(STATO = 'APERTO')"},
            {4, "QUERY BLOCCATA", 7, ""},
            {5, ordini(righe), 9, "UNION"},
            {6, "CODICE", 1, ""},
            {7, "DATA", 1, ""},
            {8, "STATO", 0, "(STATO = 'SOSPESO')"},
            {9, "QUERY BLOCCATA", 7, "UNION"}};
}
QString sqlUnione(std::int64_t righe)
{
    // One SELECT per state; %1 is the table and %2 the STATO value, as 'APERTO' for the first
    // half.
    const QString segmento = QStringLiteral("SELECT\nXX.CODICE,\nXX.DATA\nFROM \n\"%1\" XX \nWHERE \n((XX.STATO = '%2'))");
    return segmento.arg(ordini(righe), QStringLiteral("APERTO")) + QStringLiteral("\nUNION\n")
        + segmento.arg(ordini(righe), QStringLiteral("SOSPESO"));
}

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *plainAtt = nullptr;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        db::Database database;
        database.create(path, kUser, kPassword);
        db::Transaction tr(database);
        // Commits after each statement, so a table made by one statement can be filled by the
        // next.
        auto esegui = [&](const QString &sql) {
            db::Statement st(tr, sql);
            st.setParseParams(false);
            st.execute();
            tr.commitRetaining();
        };
        esegui(QStringLiteral("CREATE TABLE CLIENTI (CODICE Integer NOT NULL PRIMARY KEY, RAGSOC Varchar(60), "
                              "CITTA Varchar(30))"));
        // One customer in ten is a Rossi.
        esegui(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10000) DO BEGIN "
                              "INSERT INTO CLIENTI VALUES (:I, 'Cliente ' || :I || IIF(MOD(:I, 10) = 0, ' Rossi', ' Bianchi'), "
                              "'Citta ' || MOD(:I, 100)); I = I + 1; END END"));
        // Both sizes live in the one database, next to the same customers.
        for (std::int64_t righe : {10'000, 1'000'000}) {
            esegui(QStringLiteral("CREATE TABLE %1 (CODICE Integer NOT NULL PRIMARY KEY, CODCLI Integer, DATA Date, "
                                  "IMPORTO Numeric(12,2), STATO Varchar(10), DESCRIZIONE Varchar(60))")
                       .arg(ordini(righe)));
            esegui(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                  "INSERT INTO %2 VALUES (:I, MOD(:I * 7, 10000) + 1, "
                                  "DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), MOD(:I, 1000) * 1.25, "
                                  "DECODE(MOD(:I, 3), 0, 'APERTO', 1, 'CHIUSO', 'SOSPESO'), 'Ordine numero ' || :I); "
                                  "I = I + 1; END END")
                       .arg(righe)
                       .arg(ordini(righe)));
        }
        // The final commit makes all the data visible to the plain attachment opened next.
        tr.commit();
        plainAtt = bench::attachPlain(path);
    }
    ~Fixture() { detach(); }

    // isql-fb opens the file in a process of its own: the engine here lets go first.
    void detach()
    {
        if (plainAtt) {
            bench::detachPlain(plainAtt);
            plainAtt = nullptr;
        }
    }
};

// Built on first use, by the first Finestra or plain read, and kept to the end of the run.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The query window on an orders table, as the opening routine builds it,
// with a field list of its own.
struct Finestra
{
    // database is declared before tr, so it exists when tr is built from it; the attach and start
    // happen in the body, before the form is made.
    Finestra(std::int64_t righe, const std::vector<RigaCampo> &campi) : tr(database, db::kConcurrencyNowait)
    {
        database.attach(fixture().path, kUser, kPassword);
        tr.start();
        form = query::TIBLQueryForm::CreaConParametri(nullptr, 0, database, tr, QStringLiteral("Bench"),
                                                      QStringLiteral("C:\\LAVORO\\"), QStringLiteral("C:\\BIN\\"),
                                                      query::ApriTabella(tr, ordini(righe)));
        query::TListaCampi &lista = form->TabIntTmp();
        // Held while the list is emptied and refilled with the benchmark's own fields.
        query::TListaCampi::Caricamento caricamento(lista);
        lista.Svuota();
        for (const RigaCampo &r : campi)
            lista.Appendi(r);
        form->resize(1100, 700);
        form->show();
        // Painting needs the window exposed.
        QApplication::processEvents();
    }
    // The form is freed first, while the transaction and database it was built on still exist.
    ~Finestra() { form.reset(); }

    // The answer grid is found by object name; a renamed grid makes this return null.
    QTableView *risposta() const { return form->findChild<QTableView *>(QStringLiteral("DBGrid2")); }

    db::Database database;
    db::Transaction tr;
    std::unique_ptr<query::TIBLQueryForm> form;
};

// ---------------------------------------------------------------- our side

void BM_EseguiQueryPrimaPagina(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    // Taken before the window exists, so the counter covers the window and its answer together.
    const double base = heapMB();
    Finestra f(righe, listaCercaCliente());
    f.form->EseguiQuery(); // one run before the clock
    double heap = 0;
    for (auto _ : state) {
        // A failed query ends the benchmark at once, marked as an error.
        if (!f.form->EseguiQuery()) {
            state.SkipWithError("the query failed");
            return;
        }
        state.PauseTiming();
        // Untimed check: exactly one page of kPagina rows, and the statement expected from the
        // field list.
        if (f.risposta()->model()->rowCount() != kPagina
            || f.form->TabRispTmp().SQL().join(QLatin1Char('\n')) != sqlCercaCliente(righe)) {
            state.SkipWithError("not the first page of the expected statement");
            return;
        }
        // The switch, layout and paint happen here only for the heap figure; BM_PassaARisposta and
        // BM_DisegnaRisposta time them.
        f.form->SettaFormRisposta();
        f.form->layout()->activate();
        f.risposta()->viewport()->repaint();
        // Measured while the answer is on screen, before returning to the query view.
        heap = heapMB() - base;
        // Back on the query view, so each iteration starts from the same state.
        f.form->ButtonRitornaQueryClick();
        state.ResumeTiming();
    }
    // The figure from the last iteration.
    state.counters["heap_after_answer_MB"] = heap;
}

void BM_PassaARisposta(benchmark::State &state)
{
    Finestra f(state.range(0), listaCercaCliente());
    f.form->EseguiQuery();
    for (auto _ : state) {
        // Timed: the switch to the answer view and its layout; the way back is not.
        f.form->SettaFormRisposta();
        f.form->layout()->activate();
        state.PauseTiming();
        f.form->ButtonRitornaQueryClick();
        state.ResumeTiming();
    }
}

void BM_DisegnaRisposta(benchmark::State &state)
{
    Finestra f(state.range(0), listaCercaCliente());
    f.form->EseguiQuery();
    f.form->SettaFormRisposta();
    f.form->layout()->activate();
    // Painting needs a grid that has a size and a window that is exposed; otherwise the repaints
    // would measure nothing.
    if (f.risposta()->viewport()->height() < 200 || !f.form->windowHandle()->isExposed())
        state.SkipWithError("the answer grid is not on screen");
    for (auto _ : state)
        f.risposta()->viewport()->repaint();
}

void BM_UnionePrimaPagina(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe, listaUnione(righe));
    // The window's side-by-side flag: the list holds a second query. One
    // run before the clock.
    f.form->Motore()->EseguiInterrogazione(0, f.form->TabIntTmp(), ordini(righe), f.form->TabRispTmp(), true);
    for (auto _ : state) {
        // The last argument is the side-by-side flag; a false return ends the benchmark as an
        // error.
        if (!f.form->Motore()->EseguiInterrogazione(0, f.form->TabIntTmp(), ordini(righe), f.form->TabRispTmp(), true)) {
            state.SkipWithError("the union failed");
            return;
        }
        state.PauseTiming();
        // Untimed check: one full page and the union statement expected for this table.
        if (f.risposta()->model()->rowCount() != kPagina
            || f.form->TabRispTmp().SQL().join(QLatin1Char('\n')) != sqlUnione(righe)) {
            state.SkipWithError("not the first page of the expected union");
            return;
        }
        state.ResumeTiming();
    }
}

// ---------------------------------------------------------------- plain peer

using Cella = std::variant<std::monostate, std::int64_t, double, QDate, QString>;

// Prepares, executes and fetches up to `massimo` rows, decoding every cell.
std::vector<std::vector<Cella>> leggiPlain(const QString &sql, std::int64_t massimo)
{
    // Each call opens its own transaction and prepares the statement again, so these are part of
    // the time too.
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
    std::vector<std::vector<Cella>> out;
    {
        bench::Plain p(st, f.plainAtt, tra, sql.toUtf8().constData());
        const size_t colonne = p.outOff.size();
        std::vector<unsigned> tipi, scale;
        for (unsigned i = 0; i < colonne; ++i) {
            // Clearing the lowest bit drops Firebird's nullable flag, so the switch below sees the
            // bare type.
            tipi.push_back(p.out->getType(&st, i) & ~1u);
            // Firebird scales are zero or negative; negated they give the decimal digits: IMPORTO,
            // Numeric(12,2), gives 2, so a stored 125 reads as 1.25.
            scale.push_back(unsigned(-p.out->getScale(&st, i)));
        }
        p.open(tra);
        // Stops at massimo rows or at the end of the cursor, whichever comes first.
        while (std::int64_t(out.size()) < massimo && p.fetch()) {
            std::vector<Cella> riga(colonne);
            for (size_t c = 0; c < colonne; ++c) {
                // A NULL cell stays as std::monostate.
                if (p.isNull(int(c)))
                    continue;
                switch (tipi[c]) {
                case SQL_LONG: {
                    const auto v = p.get<std::int32_t>(int(c));
                    riga[c] = scale[c] ? Cella(double(v) / std::pow(10.0, scale[c])) : Cella(std::int64_t(v));
                    break;
                }
                case SQL_INT64: {
                    const auto v = p.get<std::int64_t>(int(c));
                    riga[c] = scale[c] ? Cella(double(v) / std::pow(10.0, scale[c])) : Cella(v);
                    break;
                }
                case SQL_SHORT: riga[c] = std::int64_t(p.get<std::int16_t>(int(c))); break;
                // Firebird's day count plus 2400001 gives the Julian day QDate::fromJulianDay
                // takes.
                case SQL_TYPE_DATE: riga[c] = QDate::fromJulianDay(p.get<ISC_DATE>(int(c)) + 2400001); break;
                case SQL_VARYING: {
                    const std::string t = p.text(int(c));
                    // VARCHAR bytes are decoded as Windows-1252 into a QString, as a client
                    // showing them would.
                    riga[c] = win1252::decode(t.data(), int(t.size()));
                    break;
                }
                // Types not handled above leave their cell empty.
                default: break;
                }
            }
            out.push_back(std::move(riga));
        }
        p.close();
    }
    // The transaction only reads, so the commit changes nothing; it is closed in every call.
    tra->commit(&st);
    st.dispose();
    return out;
}

void BM_PlainPrimaPagina(benchmark::State &state)
{
    const QString sql = sqlCercaCliente(state.range(0));
    leggiPlain(sql, kPagina); // one run before the clock
    for (auto _ : state) {
        auto pagina = leggiPlain(sql, kPagina);
        // DoNotOptimize keeps the page, so building it cannot be optimized away.
        benchmark::DoNotOptimize(pagina.data());
        if (pagina.size() != size_t(kPagina))
            state.SkipWithError("short page");
    }
}

// The count to its last group and the plain fetch of all groups take turns
// in each iteration, each going first every other time: a run of a million
// rows leaves the engine's and the system's caches warmer for whoever
// follows. The benchmark's time is ours; the peer's is a counter.
void BM_ConteggioFinoAllUltimoGruppo(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe, listaConteggio());
    const QString sql = sqlConteggio(righe);
    // Our side: runs the query, loads every group into the answer and returns the row count, or -1
    // on failure.
    auto nostro = [&] {
        if (!f.form->EseguiQuery())
            return -1;
        f.form->TabRispTmp().CaricaTutto();
        return f.risposta()->model()->rowCount();
    };
    // The plain side fetches with no row limit, so it reaches the last group too.
    auto plain = [&] { return int(leggiPlain(sql, std::numeric_limits<std::int64_t>::max()).size()); };
    const int gruppi = nostro();
    // Untimed check that both sides see the same number of groups and that the window ran the
    // expected statement.
    if (gruppi != plain() || f.form->TabRispTmp().SQL().join(QLatin1Char('\n')) != sql) {
        state.SkipWithError("not the groups of the expected statement");
        return;
    }
    double msNostro = 0, msPlain = 0;
    std::int64_t giri = 0;
    for (auto _ : state) {
        double nostroMs = 0;
        for (int turno = 0; turno < 2; ++turno) {
            QElapsedTimer t;
            t.start();
            // On even rounds ours runs first and on odd rounds the plain peer does: round 0 is
            // ours then plain, round 1 plain then ours.
            if ((turno == 0) == (giri % 2 == 0)) {
                benchmark::DoNotOptimize(nostro());
                nostroMs = double(t.nsecsElapsed()) / 1e6;
            } else {
                benchmark::DoNotOptimize(plain());
                msPlain += double(t.nsecsElapsed()) / 1e6;
            }
        }
        msNostro += nostroMs;
        ++giri;
        // With UseManualTime only our time, in seconds, is reported as the iteration's time.
        state.SetIterationTime(nostroMs / 1000.0);
    }
    state.counters["groups"] = gruppi;
    // Average plain time per iteration; ratio is ours over plain, so 30 ms against 20 ms gives
    // 1.5.
    state.counters["plain_ms"] = msPlain / double(giri);
    state.counters["ratio"] = msNostro / msPlain;
}

void BM_PlainUnionePrimaPagina(benchmark::State &state)
{
    const QString sql = sqlUnione(state.range(0));
    leggiPlain(sql, kPagina); // one run before the clock
    for (auto _ : state) {
        auto pagina = leggiPlain(sql, kPagina);
        benchmark::DoNotOptimize(pagina.data());
        if (pagina.size() != size_t(kPagina))
            state.SkipWithError("short page");
    }
}

// ---------------------------------------------------------------- isql-fb

void BM_IsqlRowcount(benchmark::State &state)
{
    Fixture &f = fixture();
    // Drops the plain attachment for good: this benchmark must stay registered after every one
    // that calls leggiPlain.
    f.detach();
    const QString script = f.dir.filePath(QStringLiteral("rowcount.sql"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the script");
            return;
        }
        // ROWCOUNT 256 matches kPagina, and STATS ON makes isql print statistics after the
        // statement.
        file.write("SET ROWCOUNT 256;\nSET STATS ON;\n");
        file.write(sqlCercaCliente(state.range(0)).toUtf8());
        file.write(";\n");
    }
    double motore = 0;
    for (auto _ : state) {
        // An empty result ends the benchmark here.
        const auto secondi = bench::isqlElapsed(state, f.path, script, QStringLiteral("Rossi"));
        if (!secondi)
            return;
        motore += *secondi;
    }
    // Mean engine time per iteration in milliseconds: a total of 0.012 s over 20 iterations gives
    // 0.6.
    state.counters["isql_elapsed_ms"] = motore * 1000.0 / double(state.iterations());
}

} // namespace

// Each size runs as its own case of 300 iterations, after one untimed run inside the benchmark.
BENCHMARK(BM_EseguiQueryPrimaPagina)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_PlainPrimaPagina)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_PassaARisposta)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_DisegnaRisposta)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
// Manual time, so only our side of each iteration's pair counts; the million-row case runs fewer
// iterations.
BENCHMARK(BM_ConteggioFinoAllUltimoGruppo)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();
BENCHMARK(BM_ConteggioFinoAllUltimoGruppo)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();
BENCHMARK(BM_UnionePrimaPagina)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_UnionePrimaPagina)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainUnionePrimaPagina)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_PlainUnionePrimaPagina)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
// Real time, because isql does its work in another process, outside this process's CPU time.
BENCHMARK(BM_IsqlRowcount)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
