// The template window over 1,000 and 10,000 templates of 10 worksheets and
// 20 fields each, in one run:
// - the detail refresh: the timer's tick, up to both detail grids showing
//   the first page of the new template's rows;
// - the two detail queries' first page (close, new read transaction, open)
//   against plain fbclient running the same two selects in a fresh
//   transaction, keeping the rows it reads;
// - the grids' set-up work per reopen (settings tables, stored sort, key
//   look-up, layout) as its own figure;
// - "Duplica" of a template with 1,000 fields against a plain fbclient loop
//   doing the same reads, one GEN_ID per new row and the inserts with
//   prepared statements in one transaction; the floor: isql-fb running one
//   INSERT ... SELECT of the fields. Every run is rolled back.
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/AspettoGriglia.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "grid/KVTGridModel.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "platform/Win1252.h"
#include "schema/ExternalTables.h"
#include "xlstemplates/FieldController.h"
#include "xlstemplates/TemplateController.h"
#include "xlstemplates/WorkSheetsController.h"
#include "xlstemplates/ZemXlsTemplateForm.h"

#include "PlainFirebird.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace melvorn;
using Firebird::ITransaction;
using Firebird::ThrowStatusWrapper;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
// Each ordinary template gets 10 worksheets and 20 fields. The detail checks compare the grids'
// row counts against these values.
constexpr int kWorksheets = 10;
constexpr int kField = 20;
// This is the field count of the extra template. The Duplica benchmarks copy its fields and check
// the copy against this number.
constexpr int kFieldGrande = 1000;

// Templates 1..N with their worksheets and fields; the template N+1 has
// 1,000 fields and no worksheets.
const char *const kRiempi =
    "EXECUTE BLOCK AS\n"
    "DECLARE I INTEGER = 1; DECLARE K INTEGER; DECLARE W INTEGER = 0; DECLARE F INTEGER = 0;\n"
    "BEGIN\n"
    "  WHILE (I <= %1 + 1) DO BEGIN\n"
    "    INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, DATAORACREAZIONE, PERCORSOENOMEFILE, TIPO, ATTIVO,\n"
    "      NOMETABELLAFB, TABELLACONIDCHIAVEPRIMARIA, NOMECAMPOIDCHIAVEPRIMARIA, NOMEGENERATOREAPPOGGIO,\n"
    "      RIGAINIZIODATI, COLONNACONTROLLOFINEDATI, CAMPOCONNOMEFILE, CAMPOCONNOMESHEET)\n"
    "      VALUES (:I, 'Template ' || :I, DATEADD(:I MINUTE TO TIMESTAMP '2024-01-01 08:00'),\n"
    "      '/srv/import/file' || MOD(:I, 500) || '.xlsx', 'X', MOD(:I, 2), 'TABELLA' || MOD(:I, 50), 1, 'ID',\n"
    "      'ID_TABELLA_COUNTER', 2, 'A', 'FILE_ORIGINE', 'FOGLIO_ORIGINE');\n"
    "    K = 1;\n"
    "    WHILE (K <= IIF(I <= %1, %2, 0)) DO BEGIN\n"
    "      W = W + 1;\n"
    "      INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (:W, :I, 'Foglio' || :K);\n"
    "      K = K + 1;\n"
    "    END\n"
    "    K = 1;\n"
    "    WHILE (K <= IIF(I <= %1, %3, %4)) DO BEGIN\n"
    "      F = F + 1;\n"
    "      INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CELLAVERIFICA,\n"
    "        VALOREVERIFICA, TIPOCAMPO, CONTROLLODUPLICAZ)\n"
    "        VALUES (:F, :I, 'C' || MOD(:K, 100), 'CAMPO_' || :K, IIF(:K = 1, 'A1', NULL),\n"
    "        IIF(:K = 1, 'INTESTAZIONE', NULL), 'STRINGA', IIF(:K = 1, 1, 0));\n"
    "      K = K + 1;\n"
    "    END\n"
    "    I = I + 1;\n"
    "  END\n"
    "END";

// One size: its main database, a users database naming it, the call
// context and the data module the window is built on.
struct Archivio
{
    // Owns the temporary directory. The database files and the users database last exactly as long
    // as the Archivio.
    QTemporaryDir dir;
    QString path;
    int templates = 0;
    std::unique_ptr<TTabXForm> tabX;
    // The data module is built on a reference to *tabX, so it must go first. The member order
    // already destroys it before tabX, and detach resets it first too.
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    // A raw fbclient attachment used by the plain peers, and released in detach.
    Firebird::IAttachment *plainAtt = nullptr;

    explicit Archivio(int n) : templates(n)
    {
        // Setup order: create the database and schema, fill it in one committed transaction, and
        // set the generators. The grid settings tables are then created, and the Database object
        // closes at the end of the block, before the users database and data module attach.
        path = dir.filePath(QStringLiteral("archivio.fdb"));
        {
            db::Database database;
            database.create(path, kUser, kPassword);
            db::runStatements(database, schema::externalTablesStatements());
            db::Transaction tr(database);
            db::Statement riempi(
                tr, QString::fromLatin1(kRiempi).arg(n).arg(kWorksheets).arg(kField).arg(kFieldGrande));
            // The block uses :I, :K, :W and :F as its own variables, so parameter parsing is
            // switched off for this statement.
            riempi.setParseParams(false);
            riempi.execute();
            tr.commit();
            // Each generator is set to the highest ID the block inserted, so the next GEN_ID
            // yields a fresh one. For N = 1,000 the values are 1,001, 10,000 and 21,000.
            db::runStatements(database,
                              {QStringLiteral("SET GENERATOR IDZEMXLSTEMPLATECOUNTER TO %1").arg(n + 1),
                               QStringLiteral("SET GENERATOR IDZEMXLSWORKSHEETSCOUNTER TO %1").arg(n * kWorksheets),
                               QStringLiteral("SET GENERATOR IDZEMXLSFIELDCOUNTER TO %1").arg(n * kField + kFieldGrande)});
            TKVTGrid::CreaTabelle(database);
        }
        // The host directory is set before the users database and the data module are created,
        // since both are built after this line.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(dir.path()));
        demo::createUsersDatabase(dir.filePath(QStringLiteral("user/user.fdb")), path,
                                  dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("tmp")));
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
        plainAtt = bench::attachPlain(path);
    }
    ~Archivio() { detach(); }

    // The ID of the template with 1,000 fields and no worksheets, which is N+1.
    int grande() const { return templates + 1; }

    // isql-fb opens the file in a process of its own: the engine here lets go first.
    void detach()
    {
        // The attachment is nulled and both pointers reset, so a second call, as from the
        // destructor after an explicit detach, does nothing more.
        if (plainAtt)
            bench::detachPlain(plainAtt);
        plainAtt = nullptr;
        dataModule.reset();
        tabX.reset();
    }

    // A rolled-back run leaves its rows as garbage; a full read in a new
    // transaction collects it, so that every run starts from the same table.
    void raccogli()
    {
        // Uses the data module's database, so it works only before detach.
        db::Transaction tr(tabX->IBDatabase1);
        // Counting both tables reads every row of each.
        for (const char *sql : {"SELECT COUNT(*) FROM ZEMXLSFIELD", "SELECT COUNT(*) FROM ZEMXLSTEMPLATE"}) {
            db::Statement st(tr, QString::fromLatin1(sql));
            st.execute();
            st.fetch();
        }
        tr.commit();
    }
};

std::map<int, std::unique_ptr<Archivio>> &archivi()
{
    // Holds one archive per template count. Archives are built lazily and kept across benchmarks
    // until main detaches and clears them.
    static std::map<int, std::unique_ptr<Archivio>> a;
    return a;
}

Archivio &archivio(int n)
{
    // operator[] inserts an empty pointer on the first look-up of a size. The first benchmark
    // asking for that size builds it, and later ones reuse its database and state.
    std::unique_ptr<Archivio> &a = archivi()[n];
    if (!a)
        a = std::make_unique<Archivio>(n);
    return *a;
}

// The statements the detail grids run in the default layout.
QString sqlDettaglio(const char *tabella, int idTemplate)
{
    // For ("ZEMXLSFIELD", 42) this gives "SELECT * FROM ZEMXLSFIELD WHERE IDTEMPLATE=42" and
    // "ORDER BY ZEMXLSFIELD.ID", joined by '\n'. That newline is where callers split it into, or
    // compare it with, the grids' two SQL lines.
    return QStringLiteral("SELECT * FROM %1 WHERE IDTEMPLATE=%2\nORDER BY %1.ID").arg(QLatin1String(tabella)).arg(idTemplate);
}

// A template to show at iteration i, spread over the table.
int templateDi(std::int64_t i, int templates) { return int((i * 7919) % templates) + 1; }

// ---------------------------------------------------------------- detail refresh

// The window; each iteration makes another template current and then lets
// the timer fire.
void BM_DetailRefreshTick(benchmark::State &state)
{
    Archivio &a = archivio(int(state.range(0)));
    xlstemplates::TZemXlsTemplateForm finestra(*a.dataModule);
    finestra.show();
    // The grids and the timer are found by object name, so these names must match the form's.
    auto *griglia = finestra.findChild<TKVTGrid *>(QStringLiteral("KVTGridTemplate"));
    auto *worksheets = finestra.findChild<TKVTGrid *>(QStringLiteral("KVTGridWorksheets"));
    auto *field = finestra.findChild<TKVTGrid *>(QStringLiteral("KVTGridField"));
    auto *timer = finestra.findChild<QTimer *>(QStringLiteral("Timer"));
    // All template rows are loaded so that row id-1 exists for every id. Row id-1 is taken to hold
    // template id, which holds while the grid lists templates 1..N in ID order.
    griglia->SorgenteDati()->CaricaTutto();
    // Emitting timeout directly skips the timer interval, so only the tick's own work is timed.
    auto scatta = [&] { QMetaObject::invokeMethod(timer, "timeout"); };
    scatta(); // the first reopening stores the default layouts
    std::int64_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The stride 7919 spreads the picks. For N = 1,000, iterations 0, 1 and 2 give templates
        // 1, 920 and 839.
        const int id = templateDi(i++, a.templates);
        // Moving the current row happens while timing is paused; only the tick is measured.
        griglia->setCurrentIndex(griglia->model()->index(id - 1, 0));
        state.ResumeTiming();
        scatta();
        state.PauseTiming();
        // The check requires both grids to show full counts and the worksheet grid's SQL to name
        // the new template. A tick that leaves the previous template's rows is reported as an
        // error.
        if (worksheets->model()->rowCount() != kWorksheets || field->model()->rowCount() != kField
            || worksheets->SorgenteDati()->SQL.join(QLatin1Char('\n')) != sqlDettaglio("ZEMXLSWORKSHEETS", id))
            state.SkipWithError("not the new template's rows");
        state.ResumeTiming();
    }
    finestra.close();
}

// The two queries alone, each reopened in a new read transaction as the
// window reopens them, with their models.
void BM_DetailQueries(benchmark::State &state)
{
    Archivio &a = archivio(int(state.range(0)));
    db::Database &database = a.tabX->IBDatabase1;
    // Each detail query gets its own read transaction.
    const auto trW = db::CreaTransazioneLettura(database);
    const auto trF = db::CreaTransazioneLettura(database);
    TIBQuery qW(database, *trW);
    TIBQuery qF(database, *trF);
    // vista only serves as the parent of the two models. Each model is bound to its query, so Open
    // fills it.
    QWidget vista;
    TKVTGridModel mW(&vista);
    TKVTGridModel mF(&vista);
    mW.SetQuery(&qW);
    mF.SetQuery(&qF);
    std::int64_t i = 0;
    for (auto _ : state) {
        const int id = templateDi(i++, a.templates);
        for (auto [q, tabella] : {std::pair{&qW, "ZEMXLSWORKSHEETS"}, std::pair{&qF, "ZEMXLSFIELD"}}) {
            q->Close();
            db::Transaction &tr = q->Transaction();
            // An active transaction is rolled back and a new one started, so every reopen reads in
            // a fresh transaction.
            if (tr.isActive())
                tr.rollback();
            tr.start();
            // Split at the newline into the same two SQL lines the grid holds.
            q->SQL = sqlDettaglio(tabella, id).split(QLatin1Char('\n'));
            q->Open();
        }
        state.PauseTiming();
        // The row-count check runs with timing paused.
        if (mW.rowCount() != kWorksheets || mF.rowCount() != kField)
            state.SkipWithError("short page");
        state.ResumeTiming();
    }
}

struct Worksheet
{
    std::int32_t id = 0, idTemplate = 0;
    QString nome;
};

struct Field
{
    std::int32_t id = 0, idTemplate = 0;
    QString colonna, campo, cella, valore, tipo;
    std::int16_t duplicaz = 0;
};

// The column's text bytes are decoded from Windows-1252 into a QString, the same conversion cost
// for every text column kept.
QString testoPlain(const bench::Plain &p, int c)
{
    const std::string s = p.text(c);
    return win1252::decode(s.data(), int(s.size()));
}

void BM_PlainDetailQueries(benchmark::State &state)
{
    Archivio &a = archivio(int(state.range(0)));
    ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    // Version 3 parameters: a concurrency transaction that does not wait on locks. Each iteration
    // starts one and commits it after both selects.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    std::int64_t i = 0;
    for (auto _ : state) {
        const int id = templateDi(i++, a.templates);
        ITransaction *tra = a.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        std::vector<Worksheet> fogli;
        std::vector<Field> campi;
        {
            // The std::string stays alive while the statement built from its c_str() is in use.
            const std::string sqlW = sqlDettaglio("ZEMXLSWORKSHEETS", id).toStdString();
            bench::Plain w(st, a.plainAtt, tra, sqlW.c_str());
            w.open(tra);
            // At most one page of RighePerPagina rows is read, matching the layer's first page.
            // The check below then requires exactly 10 worksheets and 20 fields.
            while (int(fogli.size()) < TIBQuery::RighePerPagina && w.fetch())
                fogli.push_back({w.get<std::int32_t>(0), w.get<std::int32_t>(1), testoPlain(w, 2)});
            w.close();
            const std::string sqlF = sqlDettaglio("ZEMXLSFIELD", id).toStdString();
            bench::Plain f(st, a.plainAtt, tra, sqlF.c_str());
            f.open(tra);
            while (int(campi.size()) < TIBQuery::RighePerPagina && f.fetch())
                campi.push_back({f.get<std::int32_t>(0), f.get<std::int32_t>(1), testoPlain(f, 2), testoPlain(f, 3),
                                 testoPlain(f, 4), testoPlain(f, 5), testoPlain(f, 6), f.get<std::int16_t>(7)});
            f.close();
        }
        tra->commit(&st);
        // Keeps the collected rows from being optimised away.
        benchmark::DoNotOptimize(fogli.data());
        benchmark::DoNotOptimize(campi.data());
        if (fogli.size() != size_t(kWorksheets) || campi.size() != size_t(kField))
            state.SkipWithError("short page");
    }
    // Releases the status object behind the wrapper once all iterations are done.
    st.dispose();
}

// What a reopening of the two detail grids does besides running their
// statements: the layout compared before closing, the stored sort, the
// primary-key look-up for the order, the layout applied after opening.
void BM_DetailSetupWork(benchmark::State &state)
{
    Archivio &a = archivio(int(state.range(0)));
    db::Database &database = a.tabX->IBDatabase1;
    const grid::CampiPersonalizzati nessuno;
    struct Griglia
    {
        int situazione;
        const char *tabella;
        std::vector<grid::ColonnaAspetto> colonne;
    };
    // One entry per detail grid, with its settings key and table. The columns are filled from the
    // stored layout just below.
    std::vector<Griglia> griglie{{8, "ZEMXLSWORKSHEETS", {}}, {9, "ZEMXLSFIELD", {}}};
    // The stored layout is read once, before timing. Its rows become the column list each
    // iteration compares against.
    for (Griglia &g : griglie)
        for (const grid::RigaAspetto &r : grid::LeggiAspetto(database, QStringLiteral("STOASP1"),
                                                             {kCodiceProgetto, g.situazione, demo::kDemoUser}))
            g.colonne.push_back({r.NomeCampo, r.Origine, r.NomeColonna.value_or(QString()),
                                 int(r.Larghezza.value_or(0)), 0, true});
    // Holds when BM_DetailRefreshTick ran first in this process for this size, as the registration
    // order below gives.
    if (griglie[0].colonne.empty())
        state.SkipWithError("no stored layout: run the tick first");
    // The key look-up runs in the query's own transaction, started already.
    const auto tr = db::CreaTransazioneLettura(database);
    // Started once and kept for all iterations, then rolled back after the loop.
    tr->start();
    std::int64_t i = 0;
    for (auto _ : state) {
        const int id = templateDi(i++, a.templates);
        for (const Griglia &g : griglie) {
            const grid::ChiaveAspetto chiave{kCodiceProgetto, g.situazione, demo::kDemoUser};
            grid::StatoOrdinamento stato;
            // With the stored columns unchanged, a true result is read as a write, which would
            // make the figure include it.
            if (grid::SalvaAspetto(database, QStringLiteral("STOASP1"), chiave, g.colonne, stato))
                state.SkipWithError("the layout was written");
            grid::LeggiOrdinamento(database, QStringLiteral("STOASP1"), chiave, nessuno, stato);
            // Keeps only the first line, the SELECT without its ORDER BY, e.g. "SELECT * FROM
            // ZEMXLSFIELD WHERE IDTEMPLATE=920".
            const QString sql = sqlDettaglio(g.tabella, id).section(QLatin1Char('\n'), 0, 0);
            // Exactly one ORDER BY line, from the primary key, is expected when no sort is stored.
            if (grid::RigheOrderBy(stato, nessuno, *tr, sql, QString::fromLatin1(g.tabella)).size() != 1)
                state.SkipWithError("no primary-key order");
            // The layout read after opening is repeated here and kept from being optimised away.
            benchmark::DoNotOptimize(grid::LeggiAspetto(database, QStringLiteral("STOASP1"), chiave));
        }
    }
    tr->rollback();
}

// The fixed cost under both: a read transaction started and ended (the
// engine writes its header page for each), as a window's query does it and
// as the plain peer does it.
void BM_ReadTransactionLayer(benchmark::State &state)
{
    // Uses the 1,000-template archive, building it if no earlier benchmark did.
    const auto tr = db::CreaTransazioneLettura(archivio(1'000).tabX->IBDatabase1);
    for (auto _ : state) {
        tr->start();
        tr->rollback();
    }
}

void BM_ReadTransactionPlain(benchmark::State &state)
{
    Archivio &a = archivio(1'000);
    ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    for (auto _ : state)
        a.plainAtt->startTransaction(&st, sizeof tpb, tpb)->commit(&st);
    st.dispose();
}

// ---------------------------------------------------------------- Duplica

// The window's controllers on a template grid whose current row is the
// template with 1,000 fields.
void BM_DuplicaLayer(benchmark::State &state)
{
    // Wires the window's three controllers onto bare grids, without the window itself. The grids
    // are parented to finestra, which deletes them.
    Archivio &a = archivio(1'000);
    db::Database &database = a.tabX->IBDatabase1;
    const auto lettura = db::CreaTransazioneLettura(database);
    // The write transaction comes from the same read helper. Each iteration starts it and rolls it
    // back.
    const auto scrittura = db::CreaTransazioneLettura(database);
    QWidget finestra;
    auto *gT = new TKVTGrid(&finestra);
    auto *gW = new TKVTGrid(&finestra);
    auto *gF = new TKVTGrid(&finestra);
    TIBQuery qT(database, *lettura), qW(database, *lettura), qF(database, *lettura);
    gT->SetSorgenteDati(&qT);
    gW->SetSorgenteDati(&qW);
    gF->SetSorgenteDati(&qF);
    xlstemplates::TTemplateController templates(*gT, *scrittura);
    xlstemplates::TWorkSheetsController worksheets(*gW, *scrittura, templates);
    xlstemplates::TFieldController field(*gF, *scrittura, templates);
    // Collega is called after all three controllers exist, linking the detail controllers to the
    // template one.
    templates.Collega(worksheets, field);
    // The template query selects only the big template, so after Riapri it is the current row.
    qT.SQL = QStringList{QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE WHERE ID=%1").arg(a.grande())};
    templates.Riapri();
    if (templates.IDCorrente() != a.grande())
        state.SkipWithError("the template is missing");
    for (auto _ : state) {
        scrittura->start();
        // Duplica returns the new template's ID, which the check below counts fields for.
        const std::int32_t copia = templates.Duplica();
        state.PauseTiming();
        if (field.AccessoDati().ContaPerTemplate(copia) != kFieldGrande)
            state.SkipWithError("fields missing");
        // The rollback and the garbage collection run untimed, so every iteration duplicates into
        // the same table.
        scrittura->rollback();
        a.raccogli();
        state.ResumeTiming();
    }
    qT.Close();
    // Items are fields copied, so the rate reads as fields per second.
    state.SetItemsProcessed(state.iterations() * kFieldGrande);
}

void BM_DuplicaPlain(benchmark::State &state)
{
    Archivio &a = archivio(1'000);
    ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    ITransaction *tra = a.plainAtt->startTransaction(&st, sizeof tpb, tpb);
    {
        using bench::Plain;
        // All six statements are prepared in a throwaway transaction, which is rolled back right
        // after. Each iteration then runs them in a transaction of its own.
        Plain leggiT(st, a.plainAtt, tra, "SELECT * FROM ZEMXLSTEMPLATE WHERE ID=?");
        Plain leggiF(st, a.plainAtt, tra, "SELECT * FROM ZEMXLSFIELD WHERE IDTEMPLATE=?");
        Plain genT(st, a.plainAtt, tra, "SELECT GEN_ID(IDZEMXLSTEMPLATECOUNTER,1) FROM RDB$DATABASE");
        Plain genF(st, a.plainAtt, tra, "SELECT GEN_ID(IDZEMXLSFIELDCOUNTER,1) FROM RDB$DATABASE");
        Plain scriviT(st, a.plainAtt, tra,
                      "INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, DATAORACREAZIONE, PERCORSOENOMEFILE, TIPO, ATTIVO,"
                      " NOMETABELLAFB, TABELLACONIDCHIAVEPRIMARIA, NOMECAMPOIDCHIAVEPRIMARIA, NOMEGENERATOREAPPOGGIO,"
                      " RIGAINIZIODATI, COLONNACONTROLLOFINEDATI, CAMPOCONNOMEFILE, CAMPOCONNOMESHEET)"
                      " VALUES (?, ?, CURRENT_TIMESTAMP, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Plain scriviF(st, a.plainAtt, tra,
                      "INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CELLAVERIFICA,"
                      " VALOREVERIFICA, TIPOCAMPO, CONTROLLODUPLICAZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        tra->rollback(&st);
        tra = nullptr;
        // Opens the generator select in the current transaction and returns the new value as 32
        // bits. That is one round trip per ID.
        auto genera = [&](Plain &g) {
            g.open(tra);
            g.fetch();
            const std::int64_t v = g.get<std::int64_t>(0);
            g.close();
            return std::int32_t(v);
        };
        for (auto _ : state) {
            tra = a.plainAtt->startTransaction(&st, sizeof tpb, tpb);
            leggiT.set(0, std::int32_t(a.grande()));
            leggiT.open(tra);
            if (!leggiT.fetch())
                state.SkipWithError("the template is missing");
            std::vector<std::string> testi;
            // Columns of the SELECT * row map to INSERT parameters one place lower from column 3
            // on, since creation time comes from CURRENT_TIMESTAMP. Column 1 goes to parameter 1,
            // column 10 to parameter 9.
            for (int c : {1, 3, 4, 6, 8, 9, 11, 12, 13})
                testi.push_back(leggiT.text(c));
            const std::int16_t attivo = leggiT.get<std::int16_t>(5), conId = leggiT.get<std::int16_t>(7);
            const std::int32_t riga = leggiT.get<std::int32_t>(10);
            leggiT.close();
            struct Riga
            {
                std::string colonna, campo, cella, valore, tipo;
                std::int16_t duplicaz;
            };
            std::vector<Riga> righe;
            leggiF.set(0, std::int32_t(a.grande()));
            leggiF.open(tra);
            // All 1,000 fields are read into memory before any insert, so the reads and writes do
            // not interleave on the same table.
            while (leggiF.fetch())
                righe.push_back({leggiF.text(2), leggiF.text(3), leggiF.text(4), leggiF.text(5), leggiF.text(6),
                                 leggiF.get<std::int16_t>(7)});
            leggiF.close();

            const std::int32_t copia = genera(genT);
            scriviT.set(0, copia);
            scriviT.setText(1, testi[0]);
            scriviT.setText(2, testi[1]);
            scriviT.setText(3, testi[2]);
            scriviT.set(4, attivo);
            scriviT.setText(5, testi[3]);
            scriviT.set(6, conId);
            scriviT.setText(7, testi[4]);
            scriviT.setText(8, testi[5]);
            scriviT.set(9, riga);
            scriviT.setText(10, testi[6]);
            scriviT.setText(11, testi[7]);
            scriviT.setText(12, testi[8]);
            scriviT.execute(tra);
            for (const Riga &r : righe) {
                // Each copied field takes its own GEN_ID and points at the new template.
                scriviF.set(0, genera(genF));
                scriviF.set(1, copia);
                scriviF.setText(2, r.colonna);
                scriviF.setText(3, r.campo);
                scriviF.setText(4, r.cella);
                scriviF.setText(5, r.valore);
                scriviF.setText(6, r.tipo);
                scriviF.set(7, r.duplicaz);
                scriviF.execute(tra);
            }
            state.PauseTiming();
            if (righe.size() != size_t(kFieldGrande))
                state.SkipWithError("fields missing");
            // Rollback and collection run untimed, as in BM_DuplicaLayer.
            tra->rollback(&st);
            tra = nullptr;
            a.raccogli();
            state.ResumeTiming();
        }
    }
    st.dispose();
    state.SetItemsProcessed(state.iterations() * kFieldGrande);
}

void BM_DuplicaIsql(benchmark::State &state)
{
    Archivio &a = archivio(1'000);
    // Garbage from the earlier Duplica runs is collected, then the archive is detached. This
    // leaves archive 1,000 unusable for later benchmarks, which is why this one is registered
    // last.
    a.raccogli();
    a.detach();
    const QString script = a.dir.filePath(QStringLiteral("floor.sql"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the script");
            return;
        }
        // Copies the big template's fields into template N+2, taking one GEN_ID per row, with
        // statistics on only around the insert. The script then counts the copy and rolls back, so
        // the file is left unchanged.
        file.write(QStringLiteral(
                       "SET STATS ON;\n"
                       "INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CELLAVERIFICA,"
                       " VALOREVERIFICA, TIPOCAMPO, CONTROLLODUPLICAZ)"
                       " SELECT GEN_ID(IDZEMXLSFIELDCOUNTER, 1), %1, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO,"
                       " CELLAVERIFICA, VALOREVERIFICA, TIPOCAMPO, CONTROLLODUPLICAZ FROM ZEMXLSFIELD"
                       " WHERE IDTEMPLATE = %2;\n"
                       "SET STATS OFF;\nSELECT COUNT(*) AS COPIATI FROM ZEMXLSFIELD WHERE IDTEMPLATE = %1;\nROLLBACK;\n")
                       .arg(a.grande() + 1)
                       .arg(a.grande())
                       .toLatin1());
    }
    // Sums the engine's own elapsed time as parsed from the statistics, beside the process's real
    // time.
    double secondiMotore = 0;
    for (auto _ : state) {
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser,
                                               QStringLiteral("-password"), kPassword, QStringLiteral("-ch"),
                                               QStringLiteral("WIN1252"), a.path, QStringLiteral("-i"), script});
        // The wait is capped at 600,000 ms, ten minutes.
        if (!isql.waitForFinished(600'000)) {
            state.SkipWithError("isql-fb did not finish");
            return;
        }
        const QString uscita = QString::fromLocal8Bit(isql.readAll());
        // Captures the number after "Elapsed time =", e.g. 0.123 from "Elapsed time = 0.123".
        const auto trascorso = QRegularExpression(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)")).match(uscita);
        // The printed count must contain 1000 and the statistics must be present. Otherwise the
        // first 4,000 characters of output are shown.
        if (!uscita.contains(QString::number(kFieldGrande)) || !trascorso.hasMatch()) {
            std::fprintf(stderr, "%s\n", qPrintable(uscita.left(4000)));
            state.SkipWithError("isql-fb failed (output above)");
            return;
        }
        secondiMotore += trascorso.captured(1).toDouble();
    }
    // Reports the engine time averaged over the iterations.
    state.counters["insert_select_s"] = secondiMotore / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFieldGrande);
}

} // namespace

// Registration order matters: the tick stores the layouts that the setup-work benchmark needs, and
// the isql floor detaches archive 1,000, so it comes last.
BENCHMARK(BM_DetailRefreshTick)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_DetailQueries)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_PlainDetailQueries)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_DetailSetupWork)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_ReadTransactionLayer)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_ReadTransactionPlain)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_DuplicaPlain)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DuplicaLayer)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DuplicaIsql)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    // A platform already set in the environment is kept; otherwise offscreen is used.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failure the window would show must not wait for a user.
    messages::ScopedMessageRecorder recorder;
    // The result is kept and returned only after the archives are released.
    const int fallito = bench::runBenchmarks(argc, argv);
    try {
        // Releasing the attachments can throw an fbclient exception. Its status is formatted to
        // stderr and the program exits with 1.
        for (auto &[n, a] : archivi())
            a->detach();
        // Clearing destroys each archive and with it its temporary directory.
        archivi().clear();
    } catch (const Firebird::FbException &e) {
        char testo[1024];
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(testo, sizeof testo, e.getStatus());
        std::fprintf(stderr, "fbclient: %s\n", testo);
        return 1;
    }
    if (fallito)
        return fallito;
    for (const messages::RecordedMessage &m : recorder.messages())
        std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
    // Any message the window showed makes the run fail, after every message is printed.
    return recorder.messages().empty() ? 0 : 1;
}
