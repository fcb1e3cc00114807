// The data grid over two tables of 10,000 and 1,000,000 rows in their
// default layout (primary-key order), in one run on one database:
// - the time to the first page shown (open with the set-up work, first page,
//   layout, repaint) and the heap in use after opening, for both sizes;
// - the model's fetch of the first page against plain fbclient doing the
//   prepare, execute and fetch of the same rows;
// - Ctrl+End to the last row against a plain fetch of all rows;
// - the set-up work alone (settings tables, grid settings, layout, key
//   look-up) and the probe of a stored sort key.
// The plain peers keep the rows they read, as a client showing them would.
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/AspettoGriglia.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "grid/KVTGridModel.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "platform/Win1252.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "PlainFirebird.h"
#include "WindowBench.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace melvorn;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");

// 10,000 gives RIGHE_10000, the table that size reads.
QString tabella(std::int64_t righe) { return QStringLiteral("RIGHE_%1").arg(righe); }
// The situation code keeps each table's grid settings apart: 1 for the smaller table, 2 for the
// million rows.
int situazione(std::int64_t righe) { return righe < 1'000'000 ? 1 : 2; }
// The window's statement, with no ORDER BY; the grid adds the order itself.
QStringList sqlFinestra(std::int64_t righe) { return {QStringLiteral("SELECT * FROM ") + tabella(righe)}; }
// The statement the grid runs in the default layout.
QString sqlOrdinato(std::int64_t righe)
{
    // For 10,000 rows this gives 'SELECT * FROM RIGHE_10000', a newline, then 'ORDER BY
    // RIGHE_10000.ID': two lines, the count BM_GridFirstPage checks in query.SQL.
    return sqlFinestra(righe).join(QLatin1Char('\n')) + QStringLiteral("\nORDER BY ") + tabella(righe)
        + QStringLiteral(".ID");
}

// mallinfo2 from glibc: uordblks is the bytes in use in the heap arenas and hblkhd the bytes in
// mmap'd blocks, so 3,145,728 bytes in all reads as 3.0.
double heapMB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Built once; creates the two tables, the grid's settings tables, a users database, the form and
// the data module, then one plain attachment held until exit.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *plainAtt = nullptr;
    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        {
            db::Database database;
            database.create(path, kUser, kPassword);
            db::Transaction tr(database);
            for (std::int64_t righe : {10'000, 1'000'000}) {
                db::Statement crea(tr, QStringLiteral(
                    "CREATE TABLE %1 (ID Integer NOT NULL PRIMARY KEY, DATA Date, SECONDI Integer, INIZIO Timestamp, "
                    "DESCRIZIONE Varchar(64), IMPORTO Double precision)").arg(tabella(righe)));
                crea.execute();
                // Commits the CREATE TABLE before the block inserts into the new table.
                tr.commitRetaining();
                db::Statement riempi(tr, QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                    "INSERT INTO %2 VALUES (:I, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), MOD(:I * 37, 28800), "
                    "DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 08:00:00'), 'Lavorazione numero ' || :I, :I * 0.25); "
                    "I = I + 1; END END").arg(righe).arg(tabella(righe)));
                riempi.setParseParams(false);
                riempi.execute();
                tr.commitRetaining();
            }
            tr.commit();
            // Runs after the data commit, while the database object is still attached in this
            // scope.
            TKVTGrid::CreaTabelle(database);
        }
        // Set before the users database and the form are built, so both see this directory.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(dir.path()));
        demo::createUsersDatabase(dir.filePath(QStringLiteral("user/user.fdb")), path,
                                  dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("tmp")));
        tabX = std::make_unique<TTabXForm>();
        // The user is set on the form before the data module is built from it.
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);

        plainAtt = bench::attachPlain(path);
    }
    ~Fixture() { bench::detachPlain(plainAtt); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A feature window with its grid, set up as every window does it.
struct Finestra
{
    // The grid is created with the widget as its Qt parent, so the widget deletes it.
    explicit Finestra(std::int64_t righe)
        : tr(fixture().tabX->IBDatabase1, db::kConcurrencyNowait), query(fixture().tabX->IBDatabase1, tr),
          griglia(new TKVTGrid(&widget))
    {
        griglia->setObjectName(QStringLiteral("KVTGrid"));
        (new QVBoxLayout(&widget))->addWidget(griglia);
        // A fixed size, so every repaint covers the same viewport area.
        widget.resize(1000, 700);
        // The lambda hands the grid the statement without ORDER BY, and the grid adds its default
        // order.
        griglia->ImpostaGriglia(*fixture().tabX, situazione(righe), tabella(righe), query,
                                [righe] { return sqlFinestra(righe); });
        widget.show();
    }
    // The query is closed before the members are destroyed.
    ~Finestra() { query.Close(); }

    // Declared first, so it is built before the grid created in the initializer list and destroyed
    // after the query and the transaction.
    QWidget widget;
    db::Transaction tr;
    TIBQuery query;
    TKVTGrid *griglia;
};

// ---------------------------------------------------------------- first page

void BM_GridFirstPage(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    f.query.Open(); // the first open stores the default layout; later ones change nothing
    f.query.Close();
    double heapPrima = 0, heapDopo = 0;
    for (auto _ : state) {
        // Heap readings and checks stay outside the timed part, which covers only the open and the
        // repaint.
        state.PauseTiming();
        heapPrima = heapMB();
        state.ResumeTiming();
        f.query.Open();
        f.griglia->viewport()->repaint();
        state.PauseTiming();
        heapDopo = heapMB();
        // A page of exactly RighePerPagina rows and two SQL lines show that the grid ran the
        // primary-key order of sqlOrdinato.
        if (f.query.RecordCount() != TIBQuery::RighePerPagina || f.query.SQL.size() != 2)
            state.SkipWithError("not the first page in key order");
        f.query.Close();
        state.ResumeTiming();
    }
    // Only the last iteration's difference is reported.
    state.counters["heap_open_MB"] = heapDopo - heapPrima;
}

// The rows a hand-written client keeps.
struct Riga
{
    std::int32_t id = 0;
    QDate data;
    std::int32_t secondi = 0;
    QDate inizioData;
    std::uint32_t inizioOra = 0; // the engine's ticks, as the layer keeps them
    QString descrizione;
    double importo = 0;
};

// Prepares, executes and fetches up to `massimo` rows of the ordered statement.
std::vector<Riga> leggiPlain(Firebird::ITransaction *tra, const QString &sql, std::int64_t massimo)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    // Dialect 3, with the output metadata fetched along with the prepare.
    Firebird::IStatement *stmt = f.plainAtt->prepare(&st, tra, 0, sql.toUtf8().constData(), 3,
                                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    // Six columns, in table order; offsets and null offsets are read once and used for every
    // fetched row.
    unsigned off[6], nul[6];
    for (unsigned i = 0; i < 6; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
    }
    // One message buffer is reused for every fetch; b points into it.
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    Firebird::IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    std::vector<Riga> out;
    const unsigned char *b = buf.data();
    // Each column's null indicator is a 16-bit value, and any nonzero value means NULL.
    auto nullo = [&](int i) {
        short n;
        std::memcpy(&n, b + nul[i], 2);
        return n != 0;
    };
    // ISC_DATE counts days from 1858-11-17, so adding 2400001 gives the Julian Day; a 0 maps to
    // 2400001, which is that same day.
    auto data = [](ISC_DATE d) { return QDate::fromJulianDay(d + 2400001); };
    // Stops at massimo rows or at the end of the cursor, whichever comes first.
    while (std::int64_t(out.size()) < massimo && rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
        Riga r;
        if (!nullo(0))
            std::memcpy(&r.id, b + off[0], 4);
        if (!nullo(1)) {
            ISC_DATE d;
            std::memcpy(&d, b + off[1], 4);
            r.data = data(d);
        }
        if (!nullo(2))
            std::memcpy(&r.secondi, b + off[2], 4);
        if (!nullo(3)) {
            ISC_TIMESTAMP t;
            std::memcpy(&t, b + off[3], 8);
            r.inizioData = data(t.timestamp_date);
            r.inizioOra = t.timestamp_time;
        }
        if (!nullo(4)) {
            unsigned short len;
            // A VARCHAR comes as a 2-byte length followed by the bytes; 'Lavorazione numero 5' has
            // length 20.
            std::memcpy(&len, b + off[4], 2);
            r.descrizione = win1252::decode(reinterpret_cast<const char *>(b + off[4] + 2), len);
        }
        if (!nullo(5))
            std::memcpy(&r.importo, b + off[5], 8);
        out.push_back(std::move(r));
    }
    // Released in reverse order: the cursor, then the metadata, then the statement, then the
    // status.
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    st.dispose();
    return out;
}

Firebird::ITransaction *avviaPlain()
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    // Concurrency and no-wait, the same mode as db::kConcurrencyNowait on the grid side.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
    st.dispose();
    return tra;
}

void chiudiPlain(Firebird::ITransaction *tra)
{
    Firebird::ThrowStatusWrapper st(fixture().master->getStatus());
    tra->commit(&st);
    st.dispose();
}

void BM_PlainFirstPage(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    // One transaction for every iteration; each iteration times a new prepare, execute and fetch.
    Firebird::ITransaction *tra = avviaPlain();
    for (auto _ : state) {
        std::vector<Riga> pagina = leggiPlain(tra, sqlOrdinato(righe), TIBQuery::RighePerPagina);
        benchmark::DoNotOptimize(pagina.data());
        if (pagina.size() != size_t(TIBQuery::RighePerPagina))
            state.SkipWithError("short page");
    }
    chiudiPlain(tra);
}

// The query and its model alone, on the statement the grid runs.
void BM_ModelFirstPage(benchmark::State &state)
{
    // Only the query and its model, with no widget layout or repaint; Open is the one timed step.
    const std::int64_t righe = state.range(0);
    db::Transaction tr(fixture().tabX->IBDatabase1, db::kConcurrencyNowait);
    TIBQuery query(fixture().tabX->IBDatabase1, tr);
    QWidget vista;
    TKVTGridModel modello(&vista);
    modello.SetQuery(&query);
    // Splitting on the newline gives the two-line SQL that the grid itself produces.
    query.SQL = sqlOrdinato(righe).split(QLatin1Char('\n'));
    for (auto _ : state) {
        query.Open();
        state.PauseTiming();
        if (modello.rowCount() != TIBQuery::RighePerPagina)
            state.SkipWithError("short page");
        query.Close();
        state.ResumeTiming();
    }
}

// ---------------------------------------------------------------- last row

void BM_GridCtrlEnd(benchmark::State &state)
{
    // The open and the focus are untimed; the timing covers the Ctrl+End key event and the repaint
    // that follows it.
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    double heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.query.Open();
        f.griglia->setFocus();
        state.ResumeTiming();
        QKeyEvent premuto(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(f.griglia, &premuto);
        f.griglia->viewport()->repaint();
        state.PauseTiming();
        heap = heapMB();
        // Row indexes start at 0, so the last row is righe - 1.
        if (f.griglia->currentIndex().row() != righe - 1)
            state.SkipWithError("not on the last row");
        f.query.Close();
        state.ResumeTiming();
    }
    // Total heap in use after the last iteration, not a difference like heap_open_MB.
    state.counters["heap_all_rows_MB"] = heap;
}

void BM_PlainFetchAll(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Firebird::ITransaction *tra = avviaPlain();
    for (auto _ : state) {
        // massimo equals the row count, so every row is read and kept in the vector.
        std::vector<Riga> tutte = leggiPlain(tra, sqlOrdinato(righe), righe);
        benchmark::DoNotOptimize(tutte.data());
        if (std::int64_t(tutte.size()) != righe)
            state.SkipWithError("rows missing");
    }
    chiudiPlain(tra);
}

// ---------------------------------------------------------------- set-up work

// What an opening does besides running the statement, in the default
// layout: settings tables, grid settings, stored sort, key look-up, layout.
void BM_SetupWork(benchmark::State &state)
{
    // Each iteration repeats every read an opening makes, CreaTabelle included.
    const std::int64_t righe = state.range(0);
    db::Database &database = fixture().tabX->IBDatabase1;
    db::Transaction tr(database, db::kConcurrencyNowait);
    // The same project, situation and user that the window's grid uses for its settings.
    const grid::ChiaveAspetto chiave{kCodiceProgetto, situazione(righe), demo::kDemoUser};
    const grid::CampiPersonalizzati nessuno;
    for (auto _ : state) {
        TKVTGrid::CreaTabelle(database);
        benchmark::DoNotOptimize(grid::LeggiImpostazioni(database, QStringLiteral("SETGRID"), chiave.Utente, chiave.Progetto));
        benchmark::DoNotOptimize(grid::LeggiMemPosDisabilitata(database, chiave.Utente));
        grid::StatoOrdinamento stato;
        grid::LeggiOrdinamento(database, QStringLiteral("STOASP1"), chiave, nessuno, stato);
        const QStringList ordine = grid::RigheOrderBy(stato, nessuno, tr, sqlFinestra(righe).join(QLatin1Char('\n')),
                                                      tabella(righe));
        // A single ORDER BY line is expected; any other count skips the benchmark.
        if (ordine.size() != 1)
            state.SkipWithError("no primary-key order");
        benchmark::DoNotOptimize(grid::LeggiAspetto(database, QStringLiteral("STOASP1"), chiave));
    }
    tr.commit();
}

// A stored single key: the statement is prepared and described, never run.
void BM_ProbeOfAStoredKey(benchmark::State &state)
{
    // A sort state filled in by hand on DESCRIZIONE, qualified with the table name, so
    // RigheOrderBy has to check the key against the statement.
    const std::int64_t righe = state.range(0);
    db::Transaction tr(fixture().tabX->IBDatabase1, db::kConcurrencyNowait);
    grid::StatoOrdinamento stato;
    stato.Modo = 1;
    stato.Campo = QStringLiteral("DESCRIZIONE");
    stato.Origine = tabella(righe) + QStringLiteral(".DESCRIZIONE");
    for (auto _ : state) {
        const QStringList ordine = grid::RigheOrderBy(stato, {}, tr, sqlFinestra(righe).join(QLatin1Char('\n')),
                                                      tabella(righe));
        if (ordine.size() != 1)
            state.SkipWithError("key not found");
    }
    tr.commit();
}

} // namespace

// Arg is the row count, which picks the table and the situation code.
BENCHMARK(BM_GridFirstPage)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PlainFirstPage)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_ModelFirstPage)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_SetupWork)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_ProbeOfAStoredKey)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_PlainFetchAll)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridCtrlEnd)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Startup and the benchmark run are left to bench::runWindowBenchmarks.
int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
