// Editing the query window's field list, in one run on one database of
// 2,000 user tables, with a field list of 1,200 rows (a main table and two
// joined tables of 400 columns each), each figure beside a plain fbclient
// peer; ours and the peer take turns in each iteration, and the ratio is a
// counter:
// - the type of every field of the list, as F6 and F10 look it up (each
//   table described afresh), beside a describe of the three tables (one
//   prepare each);
// - the filling of the table picker's list beside a read of the same names
//   from RDB$RELATIONS;
// - the trimming dialog's "&Mostra campi" on the three tables beside a read
//   of their rows of RDB$RELATION_FIELDS;
// and as figures of their own: each dialog's creation and show, and the
// trimming dialog's "Aggiorna e chiudi".
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Win1252.h"
#include "query/BloccaQForm.h"
#include "query/EditCondForm.h"
#include "query/ElabAvanForm.h"
#include "query/EliminaForm.h"
#include "query/FormuleForm.h"
#include "query/IBAggForm.h"
#include "query/IBCamVisForm.h"
#include "query/IBFQuerForm.h"
#include "query/IBLQueryForm.h"
#include "query/ListTabForm.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/RangeForm.h"
#include "query/UlmDataForm.h"
#include "query/UlmIn1Form.h"

#include "ATurno.h"
#include "PlainFirebird.h"
#include "WindowBench.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <functional>
#include <memory>
#include <vector>

using namespace melvorn;
using query::RigaCampo;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
constexpr int kColonne = 400;
constexpr int kTabelle = 2000;
const QStringList kTabelleQuery = {QStringLiteral("PRINCIPALE"), QStringLiteral("CLIENTI_LARGA"),
                                   QStringLiteral("AGENTI_LARGA")};

// Column i of the wide tables, of the kinds a business table mixes.
QString colonna(int i)
{
    static const char *tipi[] = {"Integer", "Varchar(30)", "Date", "Double precision", "Numeric(12,2)",
                                 "Smallint", "Timestamp", "Bigint"};
    return QStringLiteral("C%1 %2").arg(i, 3, 10, QLatin1Char('0')).arg(QString::fromLatin1(tipi[i % 8]));
}

// The list: the main table's 400 fields, then each joined table's header,
// link and 398 fields.
std::vector<RigaCampo> listaLarga()
{
    std::vector<RigaCampo> righe;
    int n = 0;
    for (int i = 1; i <= kColonne; ++i)
        righe.push_back({++n, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), i % 3 == 0 ? 1 : 0, {}});
    for (const auto &[tabella, alias] : {std::pair{kTabelleQuery[1], QStringLiteral("A")},
                                        std::pair{kTabelleQuery[2], QStringLiteral("B")}}) {
        righe.push_back({++n, tabella + QStringLiteral(" = ") + alias, 9, {}});
        righe.push_back({++n, alias + QStringLiteral(".C001"), 8, QStringLiteral("C001")});
        for (int i = 2; i < kColonne; ++i)
            righe.push_back(
                {++n, alias + QStringLiteral(".C%1").arg(i, 3, 10, QLatin1Char('0')), i % 5 == 0 ? 1 : 0, {}});
    }
    return righe;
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
        QStringList colonne;
        for (int i = 1; i <= kColonne; ++i)
            colonne << colonna(i);
        QStringList istruzioni;
        for (const QString &t : kTabelleQuery)
            istruzioni << QStringLiteral("CREATE TABLE %1 (%2)").arg(t, colonne.join(QStringLiteral(", ")));
        // The other user tables of a company's database.
        istruzioni << QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                     "EXECUTE STATEMENT 'CREATE TABLE ARCHIVIO_' || LPAD(I, 4, '0') || "
                                     "' (CODICE Integer, DESCRIZIONE Varchar(40))'; I = I + 1; END END")
                          .arg(kTabelle - kTabelleQuery.size());
        db::runStatements(database, istruzioni);
        plainAtt = bench::attachPlain(path);
    }
    ~Fixture() { bench::detachPlain(plainAtt); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The query window on the main table, holding the wide list.
struct Finestra
{
    Finestra() : tr(database, db::kConcurrencyNowait)
    {
        database.attach(fixture().path, kUser, kPassword);
        tr.start();
        form = query::TIBLQueryForm::CreaConParametri(nullptr, 0, database, tr, QStringLiteral("Bench"),
                                                      QStringLiteral("C:\\LAVORO\\"), QStringLiteral("C:\\BIN\\"),
                                                      query::ApriTabella(tr, kTabelleQuery[0]));
        Riempi();
        form->resize(1100, 700);
        form->show();
        QApplication::processEvents();
    }
    ~Finestra() { form.reset(); }

    void Riempi()
    {
        query::TListaCampi::Caricamento caricamento(form->TabIntTmp());
        form->TabIntTmp().Sostituisci(lista);
    }

    const std::vector<RigaCampo> lista = listaLarga();
    db::Database database;
    db::Transaction tr;
    std::unique_ptr<query::TIBLQueryForm> form;
};

// ---------------------------------------------------------------- plain peers

// A plain transaction on the peer's attachment; committed by the caller.
Firebird::ITransaction *avvia(Firebird::ThrowStatusWrapper &st)
{
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    return fixture().plainAtt->startTransaction(&st, sizeof tpb, tpb);
}

// The three tables described: one prepare each, every column's name and type read.
int descriviPlain()
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    Firebird::ITransaction *tra = avvia(st);
    int colonne = 0;
    for (const QString &t : kTabelleQuery) {
        const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\"").arg(t).toUtf8();
        Firebird::IStatement *stmt =
            f.plainAtt->prepare(&st, tra, 0, sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *out = stmt->getOutputMetadata(&st);
        const unsigned n = out->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(out->getField(&st, i));
            benchmark::DoNotOptimize(out->getType(&st, i));
            ++colonne;
        }
        out->release();
        stmt->free(&st);
    }
    tra->commit(&st);
    st.dispose();
    return colonne;
}

// The names a select gives, decoded, one parameter value per run.
QStringList nomiPlain(const char *sql, const QStringList &valori = {QString()})
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    Firebird::ITransaction *tra = avvia(st);
    QStringList nomi;
    {
        bench::Plain p(st, f.plainAtt, tra, sql);
        for (const QString &v : valori) {
            if (!v.isEmpty())
                p.setText(0, win1252::encode(v).toStdString());
            p.open(tra);
            while (p.fetch()) {
                const std::string t = p.text(0);
                nomi << win1252::decode(t.data(), qsizetype(t.size()));
            }
            p.close();
        }
    }
    tra->commit(&st);
    st.dispose();
    return nomi;
}

// ---------------------------------------------------------------- paired figures

void BM_TipiListaCampi(benchmark::State &state)
{
    Finestra f;
    query::TIBFQuerForm &motore = *f.form->Motore();
    const std::vector<RigaCampo> &righe = f.lista;
    bench::aTurno(
        state,
        [&] {
            motore.NuoveDescrizioni();
            int noti = 0;
            for (const RigaCampo &r : righe)
                noti += motore.DeterminaTipoCampo(r.Nome) != 0 ? 1 : 0;
            // The peer describes 1,200 columns; the list leaves out the two
            // C400 of the joined tables, and its two headers have no type.
            return noti + 2;
        },
        [] { return descriviPlain(); });
}

void BM_ListaTabelle(benchmark::State &state)
{
    Fixture &fx = fixture();
    db::Database database;
    database.attach(fx.path, kUser, kPassword);
    bench::aTurno(
        state,
        [&] {
            query::TListTabForm scelta(nullptr, database);
            return scelta.ListBoxTabelle->count();
        },
        [] {
            return int(nomiPlain("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                 "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1")
                           .size());
        });
}

// The trimming dialog on the wide list with its three tables ticked.
std::unique_ptr<query::TIBCamVisForm> apriRifilatura(Finestra &f)
{
    auto d = std::make_unique<query::TIBCamVisForm>(f.form.get(), f.form->TabIntTmp(), f.database, kTabelleQuery[0],
                                                    QStringLiteral("Bench"));
    d->show();
    auto *tabelle = d->findChild<QTableView *>(QStringLiteral("DBGridTabelle"));
    for (int r = 0; r < 3; ++r) {
        tabelle->setCurrentIndex(tabelle->model()->index(r, 0));
        QTest::keyClick(tabelle, Qt::Key_F3);
    }
    return d;
}

void BM_MostraCampi(benchmark::State &state)
{
    Finestra f;
    std::unique_ptr<query::TIBCamVisForm> d;
    bench::aTurno(
        state,
        [&] {
            d->findChild<QAbstractButton *>(QStringLiteral("ButtonMostraCampi"))->click();
            return d->findChild<QTableView *>(QStringLiteral("DBGridCampi"))->model()->rowCount() - 3;
        },
        [] {
            return int(nomiPlain("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                                 kTabelleQuery)
                           .size());
        },
        [&] {
            d.reset();
            d = apriRifilatura(f);
        });
}

// ---------------------------------------------------------------- figures of their own

void BM_AggiornaEChiudi(benchmark::State &state)
{
    Finestra f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Riempi();
        std::unique_ptr<query::TIBCamVisForm> d = apriRifilatura(f);
        d->findChild<QAbstractButton *>(QStringLiteral("ButtonMostraCampi"))->click();
        state.ResumeTiming();
        d->findChild<QAbstractButton *>(QStringLiteral("ButtonAggiorna"))->click();
        state.PauseTiming();
        if (f.form->TabIntTmp().Righe() != int(f.lista.size())) {
            state.SkipWithError("the list was not rebuilt whole");
            return;
        }
        d.reset();
        state.ResumeTiming();
    }
}

void BM_CreaEMostraDialogo(benchmark::State &state)
{
    Finestra f;
    query::TListaCampi &lista = f.form->TabIntTmp();
    bool bloccata = false;
    QString azione;
    const std::vector<std::pair<const char *, std::function<std::unique_ptr<QDialog>()>>> dialoghi = {
        {"TRangeForm", [&] { return std::make_unique<query::TRangeForm>(f.form.get(), QStringLiteral("Data")); }},
        {"TFormuleForm", [&] { return std::make_unique<query::TFormuleForm>(f.form.get(), lista, 0); }},
        {"TEliminaForm", [&] { return std::make_unique<query::TEliminaForm>(f.form.get(), lista); }},
        {"TElabAvanForm",
         [&] {
             return std::make_unique<query::TElabAvanForm>(f.form.get(), 0, false, false, false, azione,
                                                           QStringLiteral("Bench"));
         }},
        {"TEditCondForm", [&] { return std::make_unique<query::TEditCondForm>(f.form.get(), QStringLiteral("(A=1)")); }},
        {"TUlmIn1Form", [&] { return std::make_unique<query::TUlmIn1Form>(f.form.get()); }},
        {"TUlmDataForm", [&] { return std::make_unique<query::TUlmDataForm>(f.form.get()); }},
        {"TBloccaQForm",
         [&] { return std::make_unique<query::TBloccaQForm>(f.form.get(), bloccata, QStringLiteral("Bench"), lista); }},
        {"TIBAggForm",
         [&] { return std::make_unique<query::TIBAggForm>(f.form.get(), lista, f.database, QStringLiteral("Bench")); }},
        {"TListTabForm", [&] { return std::make_unique<query::TListTabForm>(f.form.get(), f.database); }},
        {"TIBCamVisForm",
         [&] {
             return std::make_unique<query::TIBCamVisForm>(f.form.get(), lista, f.database, kTabelleQuery[0],
                                                           QStringLiteral("Bench"));
         }},
    };
    const auto &[nome, crea] = dialoghi.at(size_t(state.range(0)));
    state.SetLabel(nome);
    for (auto _ : state) {
        std::unique_ptr<QDialog> d = crea();
        d->show();
        QApplication::processEvents();
        state.PauseTiming();
        d.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_TipiListaCampi)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();
BENCHMARK(BM_ListaTabelle)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();
BENCHMARK(BM_MostraCampi)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();
BENCHMARK(BM_AggiornaEChiudi)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CreaEMostraDialogo)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
