// The grid's search dialog and title sorting over two tables of 10,000 and
// 1,000,000 rows, in one run on one database, each beside a plain fbclient
// peer that prepares, executes and fetches the same statement:
// - a starts-with search on an indexed text column (Upper off, no stored
//   sort key), to the first page, and apart the set-up of the dialog;
// - a contains search and a search on every field that match one row in
//   10,000, to the last row;
// - a title double click on a column with an ascending and a descending
//   index, to the first page, in both directions.
// The plain peers keep the rows they read, as a client showing them would.
#include "context/DataModuleMelvorn.h"
#include "dialogs/RadioGroup.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/AspettoGriglia.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "grid/RKVTGridForm.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "PlainFirebird.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace melvorn;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");

// Each benchmark argument maps to its own table, RICERCA_10000 or RICERCA_1000000.
QString tabella(std::int64_t righe) { return QStringLiteral("RICERCA_%1").arg(righe); }
// The layout key's second part: 1 for the smaller table and 2 for the million-row one, so each
// table keeps its own stored grid layout.
int situazione(std::int64_t righe) { return righe < 1'000'000 ? 1 : 2; }
// Every expected statement below is built on this one. For 10,000 rows it is SELECT * FROM
// RICERCA_10000.
QString sqlFinestra(std::int64_t righe) { return QStringLiteral("SELECT * FROM ") + tabella(righe); }

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    Firebird::IAttachment *plainAtt = nullptr;
    std::unique_ptr<TTabXForm> tabX;
    // Declared after tabX, so it is destroyed before the TTabXForm it was built on.
    std::unique_ptr<TDataModuleMelvorn> dataModule;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("ricerca.fdb"));
        {
            db::Database database;
            database.create(path, kUser, kPassword);
            // Parameter parsing is turned off for statements whose EXECUTE BLOCK uses :I.
            // commitRetaining after each statement makes the table and its rows visible to the
            // next one.
            db::Transaction tr(database);
            auto esegui = [&](const QString &sql) {
                db::Statement st(tr, sql);
                st.setParseParams(false);
                st.execute();
                tr.commitRetaining();
            };
            // Row 4321, for example, gets CODICE BB00004321, QUANTITA MOD(159877, 500) = 377 and
            // the word speciale, because MOD(4321, 10000) = 4321. The million-row table has 100
            // such rows.
            for (std::int64_t righe : {10'000, 1'000'000}) {
                const QString t = tabella(righe);
                esegui(QStringLiteral("CREATE TABLE %1 (ID Integer NOT NULL PRIMARY KEY, CODICE Varchar(20), "
                                      "DESCRIZIONE Varchar(60), QUANTITA Integer, GIORNO Date)").arg(t));
                // CODICE: "AA..." for the first 1,000 rows of either table; DESCRIZIONE
                // holds "speciale" in one row in 10,000.
                esegui(QStringLiteral(
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                    "INSERT INTO %2 VALUES (:I, IIF(:I < 1000, 'AA', 'BB') || LPAD(:I, 8, '0'), "
                    "'Lavorazione numero ' || :I || IIF(MOD(:I, 10000) = 4321, ' speciale', ''), MOD(:I * 37, 500), "
                    "DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01')); I = I + 1; END END").arg(righe).arg(t));
                // The table gets an ascending and a descending index on CODICE, one for each
                // direction of the title sort.
                esegui(QStringLiteral("CREATE INDEX %1_CODICE ON %1 (CODICE)").arg(t));
                esegui(QStringLiteral("CREATE DESCENDING INDEX %1_CODICE_DESC ON %1 (CODICE)").arg(t));
            }
            tr.commit();
            // Runs after the data is committed and creates the grid's settings tables, which the
            // SETGRID row below needs.
            TKVTGrid::CreaTabelle(database);
            // The search runs at every change of the text.
            db::Transaction impostazioni(database);
            // Committed in a transaction of its own before any grid window opens and reads the
            // settings.
            db::Statement riga(impostazioni, QStringLiteral("INSERT INTO SETGRID (CODICEPROGETTO, CODICEUTENTE, "
                                                            "ABILITATIMERRIC) VALUES (534, 1, 0)"));
            riga.execute();
            impostazioni.commit();
        }
        // Set before the users database and TTabXForm are built, so both find their files under
        // the fixture's folder.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(dir.path()));
        demo::createUsersDatabase(dir.filePath(QStringLiteral("user/user.fdb")), path,
                                  dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("tmp")));
        // The user is set before the data module is built on tabX.
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
        plainAtt = bench::attachPlain(path);
    }
    // Called once at exit on the raw attachment opened at the end of the constructor.
    ~Fixture() { bench::detachPlain(plainAtt); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A feature window with its grid on the table, set up as every window does it.
struct Finestra
{
    // Members are initialised in declaration order, so widget is already built when it becomes the
    // grid's parent. Qt then owns the grid and frees it with widget.
    explicit Finestra(std::int64_t righe)
        : tr(fixture().tabX->IBDatabase1, db::kConcurrencyNowait), query(fixture().tabX->IBDatabase1, tr),
          griglia(new TKVTGrid(&widget))
    {
        griglia->setObjectName(QStringLiteral("KVTGrid"));
        (new QVBoxLayout(&widget))->addWidget(griglia);
        widget.resize(1000, 700);
        // The layout is keyed by the table's situation, and the lambda gives the base statement
        // that the expected SQL strings extend.
        griglia->ImpostaGriglia(*fixture().tabX, situazione(righe), tabella(righe), query,
                                [righe] { return QStringList{sqlFinestra(righe)}; });
        widget.show();
        // The query is opened only after the grid is set up and shown.
        query.Open();
    }
    // Runs before the members are destroyed, so the query closes while its transaction still
    // exists.
    ~Finestra() { query.Close(); }

    // Runs `dentro` while the search dialog on the field is up.
    void conRicerca(const QString &campo, const std::function<void(TRKVTGridForm &)> &dentro)
    {
        // The search acts on the grid's current field, so row 0 of the field's column is selected
        // first.
        griglia->setCurrentIndex(griglia->model()->index(0, query.FieldIndex(campo)));
        // The zero-time timer can only fire once an event loop runs, which the dialog opened by
        // RicercaCampoCorrente provides. dentro therefore runs with the dialog up, and its close
        // lets the call below return. If griglia is destroyed first, Qt drops the timer.
        QTimer::singleShot(0, griglia, [this, dentro] {
            TRKVTGridForm *form = griglia->FormRicerca();
            dentro(*form);
            form->close();
        });
        griglia->RicercaCampoCorrente();
    }

    QWidget widget;
    db::Transaction tr;
    TIBQuery query;
    TKVTGrid *griglia;
};

// ---------------------------------------------------------------- plain peer

struct Riga
{
    std::int32_t id = 0;
    std::string codice, descrizione;
    std::int32_t quantita = 0;
    // The raw ISC_DATE value, which the plain client copies without converting.
    std::int32_t giorno = 0;
};

// Starts a nowait concurrency transaction on the raw attachment, as the grid's own Finestra does;
// chiudiPlain commits it.
Firebird::ITransaction *avviaPlain()
{
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    Firebird::ITransaction *tra = fixture().plainAtt->startTransaction(&st, sizeof tpb, tpb);
    st.dispose();
    return tra;
}

void chiudiPlain(Firebird::ITransaction *tra)
{
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    tra->commit(&st);
    st.dispose();
}

// Prepares, executes and fetches up to `massimo` rows.
std::vector<Riga> leggiPlain(Firebird::ITransaction *tra, const QString &sql, std::int64_t massimo)
{
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    std::vector<Riga> out;
    {
        // The statement is prepared on every call, so each plain iteration pays for a prepare, an
        // execute and the fetches.
        bench::Plain q(st, fixture().plainAtt, tra, sql.toUtf8().constData());
        q.open(tra);
        // Each row is fully decoded into a Riga and kept, as a client showing the rows would.
        while (std::int64_t(out.size()) < massimo && q.fetch()) {
            Riga r;
            r.id = q.get<std::int32_t>(0);
            r.codice = q.text(1);
            r.descrizione = q.text(2);
            r.quantita = q.get<std::int32_t>(3);
            r.giorno = q.get<std::int32_t>(4);
            out.push_back(std::move(r));
        }
        q.close();
    }
    st.dispose();
    return out;
}

void plain(benchmark::State &state, const QString &sql, std::int64_t massimo, size_t attese)
{
    // One transaction serves every iteration and is committed after the loop.
    Firebird::ITransaction *tra = avviaPlain();
    for (auto _ : state) {
        std::vector<Riga> righe = leggiPlain(tra, sql, massimo);
        benchmark::DoNotOptimize(righe.data());
        if (righe.size() != attese)
            state.SkipWithError("not the rows expected");
    }
    chiudiPlain(tra);
}

// For 10,000 rows the condition is WHERE(RICERCA_10000.CODICE LIKE 'AA%'). It matches the first
// 1,000 rows in either table, more than one page.
QString sqlIniziaCon(std::int64_t righe)
{
    return sqlFinestra(righe) + QStringLiteral("\nWHERE(%1.CODICE LIKE 'AA%')").arg(tabella(righe));
}
QString sqlContiene(std::int64_t righe)
{
    // LIKE is case-sensitive, so the lowercase word finds the one row in 10,000 written with it.
    return sqlFinestra(righe) + QStringLiteral("\nWHERE(%1.DESCRIZIONE LIKE '%speciale%')").arg(tabella(righe));
}
QString sqlGenerica(std::int64_t righe)
{
    // The lines are the base statement, then WHERE(, then one line per field: the first starts
    // with ( and the others with OR(, and a closing ) ends the list. The first field is added
    // while the list holds just two lines.
    QStringList sql{sqlFinestra(righe), QStringLiteral("WHERE(")};
    const char *campi[] = {"ID", "CODICE", "DESCRIZIONE", "QUANTITA", "GIORNO"};
    for (const char *c : campi)
        sql << (sql.size() == 2 ? QStringLiteral("(") : QStringLiteral("OR(")) + tabella(righe) + QLatin1Char('.')
                + QLatin1String(c) + QStringLiteral(" CONTAINING 'SPECIALE')");
    sql << QStringLiteral(")");
    return sql.join(QLatin1Char('\n'));
}
QString sqlOrdinato(std::int64_t righe, bool discendente)
{
    return sqlFinestra(righe) + QStringLiteral("\nORDER BY %1.CODICE").arg(tabella(righe))
        + (discendente ? QStringLiteral(" DESC") : QString());
}

// One matching row per 10,000 rows: 1 for the small table and 100 for the large one.
size_t trovate(std::int64_t righe) { return size_t(righe / 10'000); }

// ---------------------------------------------------------------- starts with

void BM_GridStartsWith(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    f.conRicerca(QStringLiteral("CODICE"), [&](TRKVTGridForm &form) {
        // This setting, together with Upper off, must produce exactly sqlIniziaCon's statement,
        // which the check compares in full.
        form.EditTipoRicerca->SetItemIndex(2);
        form.EditStringa->setText(QStringLiteral("AA"));
        // The same search again, by "+", each time.
        for (auto _ : state) {
            form.ButtonAggRete->click();
            // The first 1,000 rows match, so a correct search fills exactly one page.
            if (f.query.RecordCount() != TIBQuery::RighePerPagina || f.query.SQL.join(QLatin1Char('\n')) != sqlIniziaCon(righe))
                state.SkipWithError("not the first page of the search");
        }
    });
}

void BM_PlainStartsWith(benchmark::State &state)
{
    // The plain peer is capped at one page, to match the grid's first page.
    plain(state, sqlIniziaCon(state.range(0)), TIBQuery::RighePerPagina, TIBQuery::RighePerPagina);
}

// The grid's set-up of a search, once per dialog: F5 stores the layout,
// reads the dialog's place and options, builds and shows the dialog; its
// close stores the place and applies the layout again.
void BM_GridSearchSetup(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    // The search dialog opens on the current field, so CODICE is selected once before timing.
    f.griglia->setCurrentIndex(f.griglia->model()->index(0, f.query.FieldIndex(QStringLiteral("CODICE"))));
    for (auto _ : state) {
        // Each iteration opens the dialog and closes it from the timer without searching, so only
        // its setup and teardown are timed.
        QTimer::singleShot(0, f.griglia, [&f] { f.griglia->FormRicerca()->close(); });
        f.griglia->RicercaCampoCorrente();
    }
}

// ---------------------------------------------------------------- one row in 10,000

void BM_GridContains(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    f.conRicerca(QStringLiteral("DESCRIZIONE"), [&](TRKVTGridForm &form) {
        form.EditTipoRicerca->SetItemIndex(1);
        form.EditStringa->setText(QStringLiteral("speciale"));
        for (auto _ : state) {
            form.ButtonAggRete->click();
            // Both 1 and 100 matching rows fit in one page, so the answer must also be fully read.
            if (size_t(f.query.RecordCount()) != trovate(righe) || !f.query.TuttoLetto())
                state.SkipWithError("not the rows of the search");
        }
    });
}

void BM_PlainContains(benchmark::State &state)
{
    // The cap is the table's whole row count, so the peer reads to the last matching row.
    plain(state, sqlContiene(state.range(0)), state.range(0), trovate(state.range(0)));
}

void BM_GridGeneric(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    f.conRicerca(QStringLiteral("DESCRIZIONE"), [&](TRKVTGridForm &form) {
        // The search on every field uses ButtonEsegui rather than ButtonAggRete, and its statement
        // is checked against sqlGenerica in full.
        form.EditGenerica->click();
        form.EditStringa->setText(QStringLiteral("speciale"));
        for (auto _ : state) {
            form.ButtonEsegui->click();
            if (size_t(f.query.RecordCount()) != trovate(righe) || f.query.SQL.join(QLatin1Char('\n')) != sqlGenerica(righe))
                state.SkipWithError("not the rows of the search");
        }
    });
}

void BM_PlainGeneric(benchmark::State &state)
{
    plain(state, sqlGenerica(state.range(0)), state.range(0), trovate(state.range(0)));
}

// ---------------------------------------------------------------- title double click

// Each iteration sorts in the direction measured; the click to the other
// direction between them is not timed.
void BM_GridTitleClick(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    const bool discendente = state.range(1) != 0;
    Finestra f(righe);
    const int codice = f.query.FieldIndex(QStringLiteral("CODICE"));
    auto sql = [&] { return f.query.SQL.join(QLatin1Char('\n')); };
    for (auto _ : state) {
        state.PauseTiming();
        // Descending comes from ascending; ascending from anything else.
        if (discendente) {
            // The loop clicks until the ascending statement appears, however many states the title
            // cycles through.
            while (sql() != sqlOrdinato(righe, false))
                f.griglia->ClickTitolo(codice, false);
        } else if (sql() == sqlOrdinato(righe, false)) {
            f.griglia->ClickTitolo(codice, false);
        }
        state.ResumeTiming();
        // Only this one click is timed: it sorts the query, reopens it and reads the first page.
        f.griglia->ClickTitolo(codice, false);
        state.PauseTiming();
        if (sql() != sqlOrdinato(righe, discendente) || f.query.RecordCount() != TIBQuery::RighePerPagina)
            state.SkipWithError("not the first page in the order clicked");
        state.ResumeTiming();
    }
}

// The parts of a title double click: storing the new sort code of the
// layout, and reopening the query on the stored key.
void BM_TitleClickStore(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    db::Database &database = fixture().tabX->IBDatabase1;
    const grid::ChiaveAspetto chiave{kCodiceProgetto, situazione(righe), demo::kDemoUser};
    std::vector<grid::ColonnaAspetto> colonne;
    grid::StatoOrdinamento stato;
    stato.Modo = 1;
    stato.Campo = QStringLiteral("CODICE");
    stato.Origine = tabella(righe) + QStringLiteral(".CODICE");
    // The stored layout is read once. Absent values default to the field name as title, width 80,
    // colour 0 and visible, and CODICE's stored direction defaults to 2.
    for (const grid::RigaAspetto &r : grid::LeggiAspetto(database, QStringLiteral("STOASP1"), chiave)) {
        colonne.push_back({r.NomeCampo, r.Origine, r.NomeColonna.value_or(r.NomeCampo), int(r.Larghezza.value_or(80)),
                           std::uint32_t(r.ColoreColonna.value_or(0)), r.Visibile.value_or(1) != 0});
        if (r.NomeCampo == stato.Campo)
            stato.Direzione = r.Ordinamento.value_or(2);
    }
    for (auto _ : state) {
        // The direction alternates between 1 and 2, so every save writes a changed sort code. A
        // stored 2, for example, is saved as 1 first, then as 2 again.
        stato.Direzione = stato.Direzione == 1 ? 2 : 1;
        if (!grid::SalvaAspetto(database, QStringLiteral("STOASP1"), chiave, colonne, stato))
            state.SkipWithError("nothing stored");
    }
}

void BM_GridReopenSorted(benchmark::State &state)
{
    const std::int64_t righe = state.range(0);
    Finestra f(righe);
    const int codice = f.query.FieldIndex(QStringLiteral("CODICE"));
    // The query is sorted ascending once, off the clock, so each iteration reopens the same sorted
    // statement.
    while (f.query.SQL.join(QLatin1Char('\n')) != sqlOrdinato(righe, false))
        f.griglia->ClickTitolo(codice, false);
    for (auto _ : state) {
        f.query.Close();
        f.query.Open();
        if (f.query.RecordCount() != TIBQuery::RighePerPagina)
            state.SkipWithError("short page");
    }
}

void BM_PlainTitleOrder(benchmark::State &state)
{
    // The second argument chooses the direction, 0 for ascending and 1 for descending, as in
    // BM_GridTitleClick.
    plain(state, sqlOrdinato(state.range(0), state.range(1) != 0), TIBQuery::RighePerPagina, TIBQuery::RighePerPagina);
}

} // namespace

BENCHMARK(BM_GridStartsWith)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_PlainStartsWith)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_GridSearchSetup)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_GridContains)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainContains)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridGeneric)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainGeneric)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
// ArgsProduct runs each table in both directions: range(0) is the row count and range(1) the
// direction.
BENCHMARK(BM_GridTitleClick)->ArgsProduct({{10'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_TitleClickStore)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_GridReopenSorted)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_PlainTitleOrder)->ArgsProduct({{10'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMicrosecond)->Iterations(300);

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the run needs no display, unless a platform is already
    // set.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failure the grid would show must not wait for a user.
    messages::ScopedMessageRecorder recorder;
    // A failed benchmark run returns its own code before any recorded messages are printed.
    if (const int failed = bench::runBenchmarks(argc, argv))
        return failed;
    for (const messages::RecordedMessage &m : recorder.messages())
        std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
    // Any message the code tried to show fails the run even when every benchmark passed.
    return recorder.messages().empty() ? 0 : 1;
}
