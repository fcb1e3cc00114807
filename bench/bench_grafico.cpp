// The chart's work table: an answer of 20,000 rows (a text label, an
// amount, two counts) copied into GRAFTMP.DB with two extra series, 60,000
// rows, timed in turns with a plain pxlib loop creating the same table and
// appending the same rows, encoded field by field with the library's own
// helpers (the plain_ms and ratio counters).
// The chart drawn from such a table is measured in bench_pe.
#include "ATurno.h"

#include "dbutil/LocalTable.h"
#include "output/DescrizioneRisposta.h"
#include "output/TabellaGrafico.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace melvorn;

namespace {

// With the label and three series, the work table gets 3 × 20,000 = 60,000 rows.
constexpr int kRighe = 20'000;

using Righe = std::vector<std::vector<db::Value>>;

// Built once, on the first call; row i has label 'Cliente (i % 500)', amount Decimal{i * 137 %
// 100000, 2}, orders i % 37, and returns i % 101 or null when i % 11 == 0. Row 12, for example,
// gives Cliente 12, Decimal{1644, 2}, 12 and 12, and row 11 has null returns.
const Righe &answer()
{
    static const Righe righe = [] {
        Righe r;
        r.reserve(kRighe);
        for (int i = 0; i < kRighe; ++i)
            r.push_back({QStringLiteral("Cliente %1").arg(i % 500), db::Decimal{std::int64_t(i) * 137 % 100'000, 2},
                         std::int64_t(i % 37), i % 11 == 0 ? db::Value() : db::Value(std::int64_t(i % 101))});
        return r;
    }();
    return righe;
}

// Both closures read answer(), so the chart table and the plain loop encode the same values.
output::DescrizioneRisposta description()
{
    output::DescrizioneRisposta d;
    d.Campi = {{QStringLiteral("CLIENTE"), {}, db::FieldKind::String},
               {QStringLiteral("IMPORTO"), {}, db::FieldKind::Bcd},
               {QStringLiteral("ORDINI"), {}, db::FieldKind::LargeInt},
               {QStringLiteral("RESI"), {}, db::FieldKind::LargeInt}};
    d.LeggiTutto = [] { return int(answer().size()); };
    d.Valore = [](int r, int c) { return answer()[std::size_t(r)][std::size_t(c)]; };
    return d;
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Returns the row count as a double, the form bench::aTurno takes from each side.
double ours(const output::DescrizioneRisposta &d)
{
    db::LocalTable t(tempDir().path(), QStringLiteral("GRAFTMP.DB"));
    t.createTable(output::CampiTabellaGrafico());
    t.openExclusive();
    // Column 0 is the label, column 1 the first series, and columns 2 and 3 the two extra series.
    output::RiempiTabellaGrafico(t, d, 0, 1, {2, 3}, false);
    const int righe = t.rowCount();
    t.close();
    return righe;
}

// Builds the same three-field layout by hand: two 20-byte alpha fields and one 8-byte number, 48
// bytes per record.
double plain()
{
    const QByteArray percorso = QFile::encodeName(tempDir().filePath(QStringLiteral("PLAIN.DB")));
    pxdoc_t *doc = PX_new();
    // The field array is allocated through the document's own allocator, as pxlib expects for what
    // it releases.
    auto *campi = static_cast<pxfield_t *>(doc->malloc(doc, 3 * sizeof(pxfield_t), "campi"));
    campi[0] = {PX_strdup(doc, "Descrizione1"), pxfAlpha, 20, 0};
    campi[1] = {PX_strdup(doc, "Descrizione2"), pxfAlpha, 20, 0};
    campi[2] = {PX_strdup(doc, "Valore"), pxfNumber, 8, 0};
    PX_create_file(doc, campi, 3, percorso.constData(), pxfFileTypNonIndexDB);
    const Righe &righe = answer();
    // Labels are converted to Latin-1 once, outside the series loop, and not once for each of the
    // three series.
    std::vector<QByteArray> etichette;
    etichette.reserve(righe.size());
    for (const auto &r : righe)
        etichette.push_back(r[0].toString().toLatin1());
    const std::pair<int, QByteArray> serie[] = {{1, "IMPORTO"}, {2, "ORDINI"}, {3, "RESI"}};
    char record[48];
    int scritte = 0;
    for (const auto &[campo, nome] : serie) {
        for (std::size_t i = 0; i < righe.size(); ++i) {
            // Zeroing the record first pads short texts with zeros and makes each record start
            // from the same bytes.
            std::memset(record, 0, sizeof record);
            PX_put_data_alpha(doc, record, 20, const_cast<char *>(etichette[i].constData()));
            PX_put_data_alpha(doc, record + 20, 20, const_cast<char *>(nome.constData()));
            const db::Value &v = righe[i][std::size_t(campo)];
            // A null becomes 0.0, so the RESI rows with i % 11 == 0 are written as zero.
            PX_put_data_double(doc, record + 40, 8, v.isNull() ? 0.0 : v.toDouble());
            PX_put_record(doc, record);
            ++scritte;
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return scritte;
}

void BM_RiempiTabellaGrafico(benchmark::State &state)
{
    const output::DescrizioneRisposta d = description();
    // bench::aTurno runs the two sides in turns; ours is passed as a lambda so the description is
    // built only once.
    bench::aTurno(state, [&] { return ours(d); }, plain);
}

} // namespace

// Manual time, because bench::aTurno sets the time of each iteration itself.
BENCHMARK(BM_RiempiTabellaGrafico)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

int main(int argc, char **argv)
{
    // A Qt application object exists for the whole run before any benchmark is set up.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
