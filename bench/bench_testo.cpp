// The text pages of a printed query answer: 100,000 records of 6 columns
// with a total, 50 rows a page with page numbers (about 2,300 pages), laid
// out and written to the page and line tables (BM_PagineTesto), beside a
// plain pxlib loop that creates the same two tables and appends the same
// records, made ready in memory (BM_PxlibTesto). Ours and the peer take
// turns; the ratio is a counter.
#include "dbutil/LocalTable.h"
#include "dbutil/MemTable.h"
#include "output/DescrizioneRisposta.h"
#include "output/GenTabStForm.h"
#include "output/TestoStampa.h"
#include "platform/FormatSettings.h"

#include "ATurno.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

extern "C" {
#include <paradox.h>
}

#include <memory>
#include <vector>

using namespace melvorn;

namespace {

constexpr int kRecord = 100'000;

// The answer table holds 100,000 records, and the layout turns each of them into page lines.
QTemporaryDir &cartella()
{
    // A function-local static gives every call one shared temporary directory, created on first
    // use and removed at exit. Both the generated output ("nostro") and the peer's tables ("peer")
    // live under it.
    static QTemporaryDir dir;
    return dir;
}

const db::MemTable &risposta()
{
    // The table is built once by an immediately invoked lambda. It must stay static because
    // descrizione stores its address in Sorgente.Tabella. Values are deterministic: record i = 4
    // gets ID 5, date 2024-01-05, NUMERO 4, IMPORTO 49.0, CAUSALE "CAUS4".
    static const db::MemTable t = [] {
        db::MemTable m;
        m.addField(QStringLiteral("ID"), db::FieldKind::Integer);
        m.addField(QStringLiteral("DATA"), db::FieldKind::Date);
        m.addField(QStringLiteral("NUMERO"), db::FieldKind::Integer);
        m.addField(QStringLiteral("IMPORTO"), db::FieldKind::Float);
        m.addField(QStringLiteral("CAUSALE"), db::FieldKind::String, 20);
        m.addField(QStringLiteral("DESCRIZIONE"), db::FieldKind::String, 60);
        for (int i = 0; i < kRecord; ++i) {
            // Each record is appended, filled by column position in the order the fields were
            // added, then posted.
            m.append();
            m.setValue(0, i + 1);
            m.setValue(1, QDate(2024, 1, 1).addDays(i % 366));
            m.setValue(2, i % 997);
            m.setValue(3, i * 12.25);
            m.setValue(4, QStringLiteral("CAUS%1").arg(i % 20));
            m.setValue(5, QStringLiteral("Movimento numero %1").arg(i));
            m.post();
        }
        return m;
    }();
    return t;
}

output::DescrizioneRisposta descrizione()
{
    // A fresh description is built on every call. It points at the shared answer table and writes
    // its output under the "nostro" subfolder.
    output::DescrizioneRisposta d;
    d.Sorgente.Tabella = &risposta();
    // One entry per column of risposta, in the same order. Width and code are copied unchanged
    // into each CampoRisposta.
    const struct
    {
        const char *nome;
        db::FieldKind tipo;
        int larghezza, codice;
    } campi[] = {{"ID", db::FieldKind::Integer, 11, 0},    {"DATA", db::FieldKind::Date, 10, 0},
                 {"NUMERO", db::FieldKind::Integer, 11, 10}, {"IMPORTO", db::FieldKind::Float, 14, 11},
                 {"CAUSALE", db::FieldKind::String, 20, 0},  {"DESCRIZIONE", db::FieldKind::String, 60, 0}};
    // The bound 6 must match the number of entries in campi. Posizione = i ties each entry to the
    // table column at the same index.
    for (int i = 0; i < 6; ++i) {
        output::CampoRisposta c;
        c.Nome = c.Etichetta = QString::fromLatin1(campi[i].nome);
        c.Tipo = campi[i].tipo;
        c.Larghezza = campi[i].larghezza;
        c.Codice = campi[i].codice;
        c.Posizione = i;
        d.Campi.push_back(c);
    }
    d.Ditta = QStringLiteral("ACME");
    // The trailing '/' makes this a directory prefix. BM_PagineTesto later reads the page and line
    // tables from nostro/STAMPE/TEXT/ beneath it.
    d.DirectoryLavoro = cartella().filePath(QStringLiteral("nostro")) + QLatin1Char('/');
    return d;
}

// This is the timed side: one full generation of the text pages from a new description. It returns
// the page count as a double, the same shape as Peer::operator().
double nostro()
{
    const auto pagine = output::GeneraPagineTesto(
        descrizione(), {QStringLiteral("Ditta: ACME Tabella: MOVIMENTI  Data: 01/02/2024"), QString(), true, false, 100});
    return pagine->Pagine();
}

// The records of a table as the file holds them.
std::vector<QByteArray> record(const QString &file)
{
    // Every record of the file is read as raw bytes of the file's record size.
    std::vector<QByteArray> out;
    pxdoc_t *doc = PX_new();
    PX_open_file(doc, QFile::encodeName(file).constData());
    QByteArray r(PX_get_recordsize(doc), '\0');
    for (int i = 0; i < PX_get_num_records(doc); ++i) {
        // r is reused for each record. PX_get_record writes through r.data(), which detaches r
        // from the copies already stored, so each stored element keeps its own bytes.
        PX_get_record(doc, i, r.data());
        out.push_back(r);
    }
    PX_close(doc);
    PX_delete(doc);
    return out;
}

// Holds the page and line records captured from our own output. It writes them back unchanged with
// pxlib alone, so its time covers only file creation and appends.
struct Peer
{
    std::vector<QByteArray> testate;
    std::vector<QByteArray> righe;

    // Each definition is a name with a pxlib type and byte size. The records in dati must already
    // match that layout: a RIGHET row is 2+8+2+136 = 148 bytes.
    void scrivi(const QString &file, const std::vector<std::pair<const char *, std::pair<char, int>>> &definizioni,
                const std::vector<QByteArray> &dati) const
    {
        pxdoc_t *doc = PX_new();
        const int n = int(definizioni.size());
        auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, n * int(sizeof(pxfield_t)), "fields"));
        for (int c = 0; c < n; ++c)
            fields[c] = {PX_strdup(doc, definizioni[c].first), definizioni[c].second.first,
                         definizioni[c].second.second, 0};
        // The file is created without a primary index, and the records are then appended in the
        // given order.
        PX_create_file(doc, fields, n, QFile::encodeName(file).constData(), pxfFileTypNonIndexDB);
        for (const QByteArray &r : dati)
            PX_put_record(doc, const_cast<char *>(r.constData()));
        PX_close(doc);
        PX_delete(doc);
    }

    double operator()() const
    {
        const QString base = cartella().filePath(QStringLiteral("peer/"));
        scrivi(base + QStringLiteral("TESTATT.DB"), {{"NumeroPagina", {pxfShort, 2}}}, testate);
        scrivi(base + QStringLiteral("RIGHET.DB"),
               {{"NumeroPagina", {pxfShort, 2}},
                {"NumeroRiga", {pxfNumber, 8}},
                {"TipoRiga", {pxfShort, 2}},
                {"Descrizione", {pxfAlpha, 136}}},
               righe);
        // Returns the number of page records, mirroring the page count nostro returns.
        return double(testate.size());
    }
};

void BM_PagineTesto(benchmark::State &state)
{
    // The system directory and the Italian format settings are set before the first generation, so
    // the warm-up and every timed run see the same environment.
    qputenv("MELVORN_SYSTEM_DIR", QFile::encodeName(cartella().filePath(QStringLiteral("windows"))));
    format::applyItalianSettings();
    // The peer folder must exist before PX_create_file writes into it.
    QDir(cartella().path()).mkpath(QStringLiteral("peer"));
    // This untimed run produces the files whose records seed the peer.
    nostro();
    const QString testo = cartella().filePath(QStringLiteral("nostro/STAMPE/TEXT/"));
    Peer peer{record(testo + QStringLiteral("TESTATT/TESTATT.DB")), record(testo + QStringLiteral("RIGHET/RIGHET.DB"))};
    bench::aTurno(state, nostro, peer);
    // The counter reports the number of line records the peer writes per run.
    state.counters["lines"] = double(peer.righe.size());
}

} // namespace

// Manual time is used because aTurno does the measuring. Three iterations are run, each
// alternating the two sides.
BENCHMARK(BM_PagineTesto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The platform is set before QApplication is constructed, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
