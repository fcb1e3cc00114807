// The query window's answer over 100,000 rows of six columns, in one run on
// one database, each figure beside a peer; ours and the peer take turns in
// each iteration, and the ratio is a counter:
// - a running sum (SOMMAPROG) from the run to the local table shown, beside
//   a plain fbclient loop that fetches the same ordered rows and adds; the
//   local table's write as a figure of its own (ours by whole blocks, and
//   once the library's own row-by-row appends); isql-fb running the same
//   select with SUM(...) OVER (ORDER BY ...) as a second peer;
// - "&Calcola somma" on a fresh answer beside the plain fetch-and-add loop
//   of the same statement, isql-fb's SELECT SUM as the floor;
// - F8's collection of the date fields beside a plain describe of the list's
//   tables (one prepare each);
// - "&Ord./Tot." from "&Aggiorna" to the first page beside the plain
//   client's prepare, execute and first-page fetch of the same ORDER BY.
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/LocalTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "query/IBFQuerForm.h"
#include "query/IBLQueryForm.h"
#include "query/ListaCampi.h"
#include "query/ModificaLista.h"
#include "query/MotoreQuery.h"
#include "query/OrdETotForm.h"
#include "query/RispostaQuery.h"
#include "query/SommaForm.h"

#include "ATurno.h"
#include "PlainFirebird.h"
#include "WindowBench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace melvorn;
using query::RigaCampo;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
constexpr int kRighe = 100'000;
constexpr int kPagina = 256; // TIBQuery::RighePerPagina
const QString kTabella = QStringLiteral("MOVIMENTI");

// The running sum over a unique key: rows of one DATA and NUMERO differ in ID.
std::vector<RigaCampo> listaSommaProg()
{
    return {{1, "ID", 1, ""},
            {2, "DATA", 1, ""},
            {3, "NUMERO", 1, ""},
            {4, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, DATA, NUMERO, ID)) AS PROG)"},
            {5, "CAUSALE", 1, ""},
            {6, "DESCRIZIONE", 1, ""}};
}
std::vector<RigaCampo> listaSemplice()
{
    std::vector<RigaCampo> l = listaSommaProg();
    l[3].Condizione.clear();
    return l;
}
const QString kSqlSemplice = QStringLiteral("SELECT\nXX.ID,\nXX.DATA,\nXX.NUMERO,\nXX.IMPORTO,\nXX.CAUSALE,\n"
                                            "XX.DESCRIZIONE\nFROM \n\"MOVIMENTI\" XX ");
const QString kSqlOrdinato = kSqlSemplice + QStringLiteral("\nORDER BY\nDATA,NUMERO,ID");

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
        QStringList clienti;
        for (int i = 1; i <= 40; ++i)
            clienti << QStringLiteral("C%1 %2").arg(i).arg(i % 4 == 0 ? QStringLiteral("Date") : QStringLiteral("Varchar(20)"));
        db::runStatements(
            database,
            {QStringLiteral("CREATE TABLE MOVIMENTI (ID Integer NOT NULL PRIMARY KEY, DATA Date, NUMERO Integer, "
                            "IMPORTO Numeric(12,2), CAUSALE Varchar(20), DESCRIZIONE Varchar(60), CODCLI Integer)"),
             QStringLiteral("CREATE TABLE CLIENTI (CODICE Integer, %1)").arg(clienti.join(QStringLiteral(", "))),
             // Rows out of their DATA, NUMERO order; one amount in twenty NULL.
             QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO MOVIMENTI VALUES (:I, DATEADD(MOD(:I * 7919, 3650) DAY TO DATE '2015-01-01'), "
                            "MOD(:I * 13, 50), IIF(MOD(:I, 20) = 0, NULL, MOD(:I * 37, 100000) / 100.00 - 200), "
                            "'CAUSALE ' || MOD(:I, 30), 'Movimento numero ' || :I, MOD(:I, 1000)); "
                            "I = I + 1; END END")
                 .arg(kRighe)});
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
    void attach()
    {
        if (!plainAtt)
            plainAtt = bench::attachPlain(path);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The query window on the table, as the opening routine builds it, with a
// field list of its own and a work folder of its own.
struct Finestra
{
    explicit Finestra(const std::vector<RigaCampo> &campi) : tr(database, db::kConcurrencyNowait)
    {
        database.attach(fixture().path, kUser, kPassword);
        tr.start();
        form = query::TIBLQueryForm::CreaConParametri(nullptr, 0, database, tr, QStringLiteral("Bench"), lavoro.path(),
                                                      QStringLiteral("C:\\BIN\\"), query::ApriTabella(tr, kTabella));
        query::TListaCampi &lista = form->TabIntTmp();
        query::TListaCampi::Caricamento caricamento(lista);
        lista.Sostituisci(campi);
        form->resize(1100, 700);
        form->show();
        QApplication::processEvents();
    }
    ~Finestra() { form.reset(); }

    QTableView *risposta() const { return form->findChild<QTableView *>(QStringLiteral("DBGrid2")); }

    QTemporaryDir lavoro;
    db::Database database;
    db::Transaction tr;
    std::unique_ptr<query::TIBLQueryForm> form;
};

// ---------------------------------------------------------------- plain peers

Firebird::ITransaction *avvia(Firebird::ThrowStatusWrapper &st)
{
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    return fixture().plainAtt->startTransaction(&st, sizeof tpb, tpb);
}

// Fetches up to `massimo` rows of the statement, decoding every cell as a
// client keeping them would, and adds the amounts (NULL adds 0); returns
// the sum (or, with contaRighe, the rows read).
double leggiESommaPlain(const QString &sql, std::int64_t massimo, bool contaRighe = false)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    Firebird::ITransaction *tra = avvia(st);
    std::int64_t centesimi = 0;
    std::int64_t righe = 0;
    {
        bench::Plain p(st, f.plainAtt, tra, sql.toUtf8().constData());
        p.open(tra);
        while (righe < massimo && p.fetch()) {
            benchmark::DoNotOptimize(p.get<std::int32_t>(0));
            benchmark::DoNotOptimize(p.get<ISC_DATE>(1));
            benchmark::DoNotOptimize(p.get<std::int32_t>(2));
            if (!p.isNull(3))
                centesimi += p.get<std::int64_t>(3);
            benchmark::DoNotOptimize(p.text(4));
            benchmark::DoNotOptimize(p.text(5));
            ++righe;
        }
        p.close();
    }
    tra->commit(&st);
    st.dispose();
    return contaRighe ? double(righe) : double(centesimi) / 100.0;
}

// ---------------------------------------------------------------- paired figures

void BM_SommaProg(benchmark::State &state)
{
    Finestra f(listaSommaProg());
    query::TRispostaQuery &r = f.form->TabRispTmp();
    bench::aTurno(
        state,
        [&] {
            if (!f.form->EseguiQuery() || r.RecordCount() != kRighe)
                return -1.0;
            f.form->SettaFormRisposta();
            f.risposta()->viewport()->repaint();
            const double ultima = r.Valore(kRighe - 1, 6).toDouble();
            f.form->ButtonRitornaQueryClick();
            return ultima;
        },
        [] { return leggiESommaPlain(kSqlOrdinato, kRighe); });
}

// The local table of the running sums written alone: its 100,000 rows of
// seven columns, by whole blocks.
std::vector<db::LocalField> campiLocali()
{
    return {{"ID", db::FieldKind::Integer, 0},   {"DATA", db::FieldKind::Date, 0},
            {"NUMERO", db::FieldKind::Integer, 0}, {"IMPORTO", db::FieldKind::Bcd, 2},
            {"CAUSALE", db::FieldKind::String, 20}, {"DESCRIZIONE", db::FieldKind::String, 60},
            {"PROG", db::FieldKind::Float, 0}};
}
std::vector<db::Value> rigaLocale(int i)
{
    return {i, QDate(2015, 1, 1).addDays(i % 3650), i % 50, db::Decimal{i * 37 % 100000 - 20000, 2},
            QStringLiteral("CAUSALE %1").arg(i % 30), QStringLiteral("Movimento numero %1").arg(i), i * 1.5};
}

void BM_ScritturaTabellaLocale(benchmark::State &state)
{
    QTemporaryDir dir;
    std::vector<std::vector<db::Value>> righe;
    for (int i = 0; i < kRighe; ++i)
        righe.push_back(rigaLocale(i));
    for (auto _ : state) {
        db::LocalTable t(dir.path(), QStringLiteral("SUMPROG.DB"));
        t.createTable(campiLocali());
        t.openExclusive();
        for (const auto &riga : righe)
            t.appendRow(riga);
        t.close();
        state.PauseTiming();
        if (t.rowCount() != kRighe)
            state.SkipWithError("rows missing");
        t.deleteTable();
        state.ResumeTiming();
    }
}

// The same rows through the library's own appends, one record at a time.
void BM_ScritturaTabellaLocaleLibreria(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray percorso = QFile::encodeName(dir.filePath(QStringLiteral("SUMPROG.DB")));
    const std::vector<db::LocalField> campi = campiLocali();
    // The records as our writer encodes them: one table written once.
    std::vector<QByteArray> record;
    {
        db::LocalTable t(dir.path(), QStringLiteral("MODELLO.DB"));
        t.createTable(campi);
        t.openExclusive();
        for (int i = 0; i < kRighe; ++i)
            t.appendRow(rigaLocale(i));
        t.close();
        pxdoc_t *doc = PX_new();
        PX_open_file(doc, QFile::encodeName(dir.filePath(QStringLiteral("MODELLO.DB"))).constData());
        QByteArray r(PX_get_recordsize(doc), '\0');
        for (int i = 0; i < kRighe; ++i) {
            PX_get_record(doc, i, r.data());
            record.push_back(r);
        }
        PX_close(doc);
        PX_delete(doc);
    }
    for (auto _ : state) {
        pxdoc_t *doc = PX_new();
        auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, 7 * sizeof(pxfield_t), "fields"));
        const struct
        {
            const char *nome;
            char tipo;
            int lunghezza, decimali;
        } definizioni[] = {{"ID", pxfLong, 4, 0},         {"DATA", pxfDate, 4, 0},         {"NUMERO", pxfLong, 4, 0},
                           {"IMPORTO", pxfBCD, 17, 2},    {"CAUSALE", pxfAlpha, 20, 0},    {"DESCRIZIONE", pxfAlpha, 60, 0},
                           {"PROG", pxfNumber, 8, 0}};
        for (int c = 0; c < 7; ++c)
            fields[c] = {PX_strdup(doc, definizioni[c].nome), definizioni[c].tipo, definizioni[c].lunghezza,
                         definizioni[c].decimali};
        PX_create_file(doc, fields, 7, percorso.constData(), pxfFileTypNonIndexDB);
        for (QByteArray &r : record)
            PX_put_record(doc, r.data());
        PX_close(doc);
        PX_delete(doc);
    }
}

void BM_CalcolaSomma(benchmark::State &state)
{
    Finestra f(listaSemplice());
    query::TRispostaQuery &r = f.form->TabRispTmp();
    std::unique_ptr<query::TSommaForm> somma;
    bench::aTurno(
        state,
        [&] { return somma->Somma(); },
        [] { return leggiESommaPlain(kSqlSemplice, kRighe); },
        [&] {
            // A fresh answer with its first page, as the user sees it before the sum.
            somma.reset();
            f.form->EseguiQuery();
            if (r.RecordCount() != kPagina)
                std::fprintf(stderr, "not a fresh answer\n");
            somma = std::make_unique<query::TSommaForm>(nullptr, QStringLiteral("Bench"), QString(), QString(), r);
            somma->EditCampi->setCurrentIndex(somma->EditCampi->findText(QStringLiteral("IMPORTO")));
        });
}

// A list on the movements joined to the customers of 40 columns.
std::vector<RigaCampo> listaConCliente()
{
    std::vector<RigaCampo> l = listaSemplice();
    int n = int(l.size());
    l.push_back({++n, "CODCLI", 0, ""});
    l.push_back({++n, "CLIENTI = A", 9, ""});
    l.push_back({++n, "A.CODICE", 8, "CODCLI"});
    for (int i = 1; i <= 40; ++i)
        l.push_back({++n, QStringLiteral("A.C%1").arg(i), i % 2, {}});
    return l;
}

// The two tables described: one prepare each, every column's name and type read.
double descriviPlain()
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    Firebird::ITransaction *tra = avvia(st);
    int date = 0;
    for (const char *t : {"MOVIMENTI", "CLIENTI"}) {
        const QByteArray sql = QByteArray("SELECT * FROM \"") + t + "\"";
        Firebird::IStatement *stmt =
            f.plainAtt->prepare(&st, tra, 0, sql.constData(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *out = stmt->getOutputMetadata(&st);
        const unsigned n = out->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(out->getField(&st, i));
            date += (out->getType(&st, i) & ~1u) == SQL_TYPE_DATE ? 1 : 0;
        }
        out->release();
        stmt->free(&st);
    }
    tra->commit(&st);
    st.dispose();
    return date;
}

void BM_CampiDataF8(benchmark::State &state)
{
    Finestra f(listaConCliente());
    query::TIBFQuerForm &motore = *f.form->Motore();
    const std::vector<RigaCampo> righe = f.form->TabIntTmp().TutteLeRighe();
    bench::aTurno(
        state, [&] { return double(query::CampiData(motore, righe).size()); }, [] { return descriviPlain(); });
}

// "&Ord./Tot.": in the dialog, the key set off the clock; from "&Aggiorna"
// to the answer's first page on the clock. Two keys in turn, so that every
// press sorts anew.
void BM_OrdTot(benchmark::State &state)
{
    Finestra f(listaSemplice());
    f.form->EseguiQuery();
    f.form->SettaFormRisposta();
    auto *pulsante = f.form->findChild<QAbstractButton *>(QStringLiteral("ButtonOrdTot"));
    std::int64_t giro = 0;
    const QStringList chiavi[] = {{"DATA", "NUMERO", "ID"}, {"IMPORTO", "ID"}};
    const auto sqlChiave = [&](std::int64_t g) {
        return g % 2 == 0 ? kSqlSemplice + QStringLiteral("\nORDER BY\n2, \n3, \n1")
                          : kSqlSemplice + QStringLiteral("\nORDER BY\n4, \n1");
    };
    bench::aTurno(
        state,
        [&] {
            QElapsedTimer t;
            QTimer::singleShot(0, [&] {
                auto *d = qobject_cast<query::TOrdETotForm *>(QApplication::activeModalWidget());
                if (!d)
                    return;
                while (d->ListBox2->count() > 0)
                    d->ListBox1->addItem(d->ListBox2->takeItem(0));
                for (const QString &campo : chiavi[giro % 2])
                    d->ListBox2->addItem(d->ListBox1->takeItem(d->ListBox1->row(d->ListBox1->findItems(campo, Qt::MatchExactly).first())));
                t.start();
                d->ButtonAggiorna->click();
            });
            pulsante->click();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (f.risposta()->model()->rowCount() != kPagina
                || f.form->TabRispTmp().SQL().join(QLatin1Char('\n')) != sqlChiave(giro))
                return -1.0;
            ++giro;
            return ms > 0 ? double(kPagina) : -1.0;
        },
        [&] { return leggiESommaPlain(sqlChiave(giro), kPagina, true); });
}

// ---------------------------------------------------------------- isql-fb

void isql(benchmark::State &state, const QString &nome, const QString &sql, const QString &atteso)
{
    Fixture &f = fixture();
    f.detach();
    const QString script = f.dir.filePath(nome);
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the script");
            return;
        }
        file.write("SET STATS ON;\n");
        file.write(sql.toUtf8());
        file.write(";\n");
    }
    double motore = 0;
    for (auto _ : state) {
        const auto secondi = bench::isqlElapsed(state, f.path, script, atteso);
        if (!secondi)
            return;
        motore += *secondi;
    }
    state.counters["isql_elapsed_ms"] = motore * 1000.0 / double(state.iterations());
    f.attach();
}

void BM_IsqlSommaOver(benchmark::State &state)
{
    isql(state, QStringLiteral("over.sql"),
         QStringLiteral("SELECT ID, DATA, NUMERO, IMPORTO, CAUSALE, DESCRIZIONE, "
                        "SUM(COALESCE(IMPORTO, 0)) OVER (ORDER BY DATA, NUMERO, ID) AS PROG FROM MOVIMENTI "
                        "ORDER BY DATA, NUMERO, ID"),
         QStringLiteral("PROG"));
}

void BM_IsqlSelectSum(benchmark::State &state)
{
    isql(state, QStringLiteral("sum.sql"), QStringLiteral("SELECT SUM(IMPORTO) AS TOTALE FROM MOVIMENTI"),
         QStringLiteral("TOTALE"));
}

} // namespace

BENCHMARK(BM_SommaProg)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_ScritturaTabellaLocale)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScritturaTabellaLocaleLibreria)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_IsqlSommaOver)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CalcolaSomma)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_IsqlSelectSum)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CampiDataF8)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();
BENCHMARK(BM_OrdTot)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
