// Our second print engine, in one run:
// - the text pages of 100,000 records (6 columns, 50 rows a page with page
//   numbers: about 2,300 sheets), read from the page and line tables, laid
//   out and written to a PDF file (BM_EngineTextPdf), against a plain
//   QPdfWriter / QPainter loop drawing the same lines with the same font
//   (BM_PlainTextPdf; it gets the lines ready in memory); the engine's
//   reading and layout alone as a figure (BM_EngineTextLayout);
// - a chart of 50 labels by 3 series built from its table rows and drawn
//   to an image through the engine's sheet (BM_EngineChartImage), against
//   a plain Qt Charts program building the same bar chart and drawing it
//   to an image of the same size (BM_PlainChartImage).
#include "dbutil/LocalTable.h"
#include "output/pe/PeChart.h"
#include "output/pe/PeTextPages.h"
#include "platform/MessageRecorder.h"
#include "platform/stampa/RecordedPages.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QValueAxis>

#include "PlainFirebird.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace melvorn;

namespace {

// Records laid out as text: at 43 records a sheet (see sheets()), 100,000 records fill 2,325 full
// sheets plus one of 25, so 2,326 sheets in all.
constexpr int kRecords = 100'000;
// Lines on a full sheet, counting the five header lines and the two foot lines, so 43 are left for
// records; BM_PlainTextPdf also passes it to pe::textPoints for its point size.
constexpr int kRowsPerPage = 50;

// Function-local static, made on the first call, so the tables, engine.pdf and plain.pdf all live
// in one directory for the whole run; main checks isValid() before anything is written into it.
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The last argument of leftJustified/rightJustified truncates longer text, so every cell is
// exactly width characters: cell("12", 8, true) gives six blanks then "12", and a 50-character
// text in a 40-wide cell loses its last 10.
QString cell(const QString &text, int width, bool right = false)
{
    return right ? text.rightJustified(width, QLatin1Char(' '), true) : text.leftJustified(width, QLatin1Char(' '), true);
}

// The sheets as the text-page builder cuts them: five header lines on
// every page, the records, the rule and "Pagina N° n" at the foot.
const std::vector<QStringList> &sheets()
{
    static const std::vector<QStringList> s = [] {
        // Six cells of widths 8+40+10+16+10+44 = 128 characters plus seven bars gives lines of 135
        // characters, which fit the 136-character Descrizione field of RIGHET.DB.
        auto line = [](const QStringList &cells) { return QLatin1Char('|') + cells.join(QLatin1Char('|')) + QLatin1Char('|'); };
        const QString titles = line({cell(QStringLiteral("CODICE"), 8), cell(QStringLiteral("DESCRIZIONE"), 40),
                                     cell(QStringLiteral("QUANTITA"), 10), cell(QStringLiteral("IMPORTO"), 16),
                                     cell(QStringLiteral("DATA"), 10), cell(QStringLiteral("NOTE"), 44)});
        // The rule under the titles and above the foot is as long as the title line, 135 dashes.
        const QString rule(titles.size(), QLatin1Char('-'));
        const QStringList header{QStringLiteral("Ditta: ACME Tabella: ARTICOLI  Data: 01/02/2024"),
                                 QStringLiteral("Note di prova"), QString(), titles, rule};
        std::vector<QStringList> out;
        QStringList page;
        // Ends the sheet in progress; out.size() + 1 is the 1-based number of the page being
        // closed, because the push comes after the number is formatted.
        auto close = [&] {
            page << rule << QStringLiteral("Pagina N° %1").arg(out.size() + 1);
            out.push_back(page);
            page.clear();
        };
        for (int i = 1; i <= kRecords; ++i) {
            // A page is empty only at the start and right after close(), so every sheet begins
            // with the same five header lines.
            if (page.isEmpty())
                page = header;
            // Each record line is fully derived from i; for i = 5 the amount cell reads "60,05"
            // (5*12, then 5 % 100 padded to two digits), right-aligned in 16 characters.
            page << line({cell(QString::number(i), 8, true), cell(QStringLiteral("Articolo numero %1").arg(i), 40),
                          cell(QString::number(i % 997), 10, true),
                          cell(QStringLiteral("%1,%2").arg(i * 12).arg(i % 100, 2, 10, QLatin1Char('0')), 16, true),
                          cell(QStringLiteral("01/02/2024"), 10), cell(QStringLiteral("Nota %1").arg(i % 50), 44)});
            // Closing at 48 lines leaves room for the rule and the page number, so each full sheet
            // is exactly kRowsPerPage lines.
            if (page.size() == kRowsPerPage - 2)
                close();
        }
        // The leftover records get their own sheet: after record 100,000 the page holds 5 + 25
        // lines, which never reached 48.
        if (!page.isEmpty())
            close();
        return out;
    }();
    // Built once and then shared: writeTextTables and BM_PlainTextPdf both read this vector, so
    // both sides print identical lines.
    return s;
}

QString textFolder() { return tempDir().filePath(QStringLiteral("STAMPE/TEXT")); }

// Writes the two tables the engine reads: one TESTATT.DB row per sheet and one RIGHET.DB row per
// line, numbered by page and by line within the page.
void writeTextTables()
{
    // mkpath makes both STAMPE and TEXT, which the LocalTable files need to exist in.
    QDir().mkpath(textFolder());
    db::LocalTable testate(textFolder(), QStringLiteral("TESTATT.DB"));
    testate.createTable({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt}}, 1);
    testate.open();
    db::LocalTable righe(textFolder(), QStringLiteral("RIGHET.DB"));
    righe.createTable({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt},
                       {QStringLiteral("NumeroRiga"), db::FieldKind::Float},
                       {QStringLiteral("TipoRiga"), db::FieldKind::SmallInt},
                       {QStringLiteral("Descrizione"), db::FieldKind::String, 136}},
                      2);
    righe.open();
    int number = 0;
    for (const QStringList &sheet : sheets()) {
        // Page numbers start at 1, matching the "Pagina N°" foot that sheets() wrote on the same
        // sheet.
        testate.appendRow({++number});
        for (qsizetype i = 0; i < sheet.size(); ++i)
            righe.appendRow({number, double(i + 1), nullptr, sheet[i]});
    }
    // Both tables are closed before main runs any benchmark, so the reads in engineLayout() start
    // from files that are complete.
    testate.close();
    righe.close();
}

// Each call reads both tables and lays them out again, returning fresh pages, so every timed
// iteration pays for the reading as well as the layout.
std::shared_ptr<stampa::RecordedPages> engineLayout()
{
    return pe::layoutTextSheets(pe::readTextSheets(textFolder() + QStringLiteral("/TESTATT.DB"),
                                                   textFolder() + QStringLiteral("/RIGHET.DB")));
}

void BM_EngineTextLayout(benchmark::State &state)
{
    int pages = engineLayout()->pageCount(); // once before the clock: fonts and caches
    for (auto _ : state)
        pages = engineLayout()->pageCount();
    state.counters["pages"] = pages;
}

void BM_EngineTextPdf(benchmark::State &state)
{
    // Every run writes over the same file, so the KB counter reflects the last run.
    const QString pdf = tempDir().filePath(QStringLiteral("engine.pdf"));
    auto run = [&] {
        const auto pages = engineLayout();
        // The timed work here is reading, layout and writing together; BM_EngineTextLayout times
        // the first two alone.
        if (!pages->writePdf(pdf, QStringLiteral("STAMPA QUERY")))
            state.SkipWithError("the PDF was not written");
        return pages->pageCount();
    };
    // Untimed first run, as in BM_EngineTextLayout, so fonts and caches are warm when the clock
    // starts.
    int pages = run();
    for (auto _ : state)
        pages = run();
    state.counters["pages"] = pages;
    state.counters["KB"] = double(QFileInfo(pdf).size()) / 1024;
}

// The same lines at the same places, drawn by hand.
void BM_PlainTextPdf(benchmark::State &state)
{
    const QString pdf = tempDir().filePath(QStringLiteral("plain.pdf"));
    // Uses the engine's own point size for 50 lines a page, so both PDFs set the same font size.
    const double points = pe::textPoints(kRowsPerPage);
    auto run = [&] {
        // A new writer per run, so each iteration writes a complete file from the first page.
        QPdfWriter writer(pdf);
        writer.setTitle(QStringLiteral("STAMPA QUERY"));
        // A4 landscape with no margins; the 10 mm offsets below stand in for the margin, given in
        // device units.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        QPainter p(&writer);
        QFont font(QStringLiteral("Courier New"));
        font.setPointSizeF(points);
        p.setFont(font);
        // Device dots per millimetre: at a resolution of 1200 dpi, d is about 47.2, so the 10 mm
        // offset is about 472 dots.
        const double d = writer.resolution() / 25.4;
        const QFontMetricsF metrics(font, &writer);
        const double spacing = metrics.lineSpacing();
        bool first = true;
        for (const QStringList &sheet : sheets()) {
            // The painter already stands on the first page, so a new page is started only before
            // the second and later sheets.
            if (!first)
                writer.newPage();
            first = false;
            double y = 10 * d + metrics.ascent();
            for (const QString &line : sheet) {
                p.drawText(QPointF(10 * d, y), line);
                y += spacing;
            }
        }
        // Ending the painter finishes the PDF, so QFileInfo below reads the size of a complete
        // file.
        p.end();
    };
    run();
    for (auto _ : state)
        run();
    state.counters["pages"] = double(sheets().size());
    state.counters["KB"] = double(QFileInfo(pdf).size()) / 1024;
}

constexpr int kLabels = 50;
constexpr int kSeries = 3;
// The sheet's room (277 x 190 mm) at 4 dots a millimetre, and the chart at 96 dots an inch.
constexpr double kDotsPerMm = 4;
// The chart's area at 96 dots an inch: about 1046.9 by 718.1, which the plain chart is laid out in
// before being scaled onto the 4-dots-a-millimetre sheet.
const QSizeF kChartSize(277 * 96 / 25.4, 190 * 96 / 25.4);

// Deterministic values from 0.5 to 99.5: label 2, series 1 gives (74 + 11) % 100 + 0.5 = 85.5; the
// plain chart uses the same function, so both draw equal bars.
double value(int label, int series) { return (label * 37 + series * 11) % 100 + 0.5; }

// One row per bar, as label, series name and value, with the series as the outer loop: 3 × 50 =
// 150 rows; labels are zero-padded to two digits ("01. Etichetta").
std::vector<std::vector<db::Value>> chartRows()
{
    std::vector<std::vector<db::Value>> rows;
    for (int s = 0; s < kSeries; ++s)
        for (int i = 0; i < kLabels; ++i)
            rows.push_back({QStringLiteral("%1. Etichetta").arg(i + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("Serie %1").arg(s + 1), value(i, s)});
    return rows;
}

void BM_EngineChartImage(benchmark::State &state)
{
    const auto rows = chartRows();
    const pe::ChartTexts texts{QStringLiteral("Vendite"), QStringLiteral("Asse X: Mese"), QStringLiteral("Asse Y: Importo"),
                               QStringLiteral("Asse Z: Serie")};
    auto run = [&] {
        // Each run converts the rows, builds the sheet and renders page 0 at kDotsPerMm, so all
        // three steps are timed.
        return pe::chartSheet(pe::ChartKind::Bar, pe::chartData(rows), texts)->pageImage(0, kDotsPerMm);
    };
    QImage image = run();
    for (auto _ : state)
        image = run();
    // The width counter is there to compare with BM_PlainChartImage, whose image is 297 × 4 = 1188
    // wide.
    state.counters["width"] = image.width();
}

void BM_PlainChartImage(benchmark::State &state)
{
    auto run = [] {
        // The scene owns the chart after addItem, and the chart owns the series and axes added to
        // it, so all are freed when the scene goes out of scope at the end of the lambda.
        auto *chart = new QChart;
        // With animations on, a render right after setGeometry could catch bars that are still
        // growing.
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setTitle(QStringLiteral("Vendite"));
        auto *bars = new QBarSeries;
        for (int s = 0; s < kSeries; ++s) {
            auto *set = new QBarSet(QStringLiteral("Serie %1").arg(s + 1));
            for (int i = 0; i < kLabels; ++i)
                set->append(value(i, s));
            bars->append(set);
        }
        chart->addSeries(bars);
        auto *labels = new QBarCategoryAxis;
        for (int i = 0; i < kLabels; ++i)
            labels->append(QStringLiteral("%1. Etichetta").arg(i + 1, 2, 10, QLatin1Char('0')));
        labels->setTitleText(QStringLiteral("Asse X: Mese"));
        auto *values = new QValueAxis;
        values->setTitleText(QStringLiteral("Asse Y: Importo"));
        chart->addAxis(labels, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        bars->attachAxis(labels);
        bars->attachAxis(values);
        chart->legend()->setAlignment(Qt::AlignBottom);
        QGraphicsScene scene;
        scene.addItem(chart);
        chart->setGeometry(QRectF(QPointF(0, 0), kChartSize));
        // The whole A4 landscape sheet at 4 dots a millimetre: 1188 by 840, white as a printed
        // page.
        QImage image(int(297 * kDotsPerMm), int(210 * kDotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The chart is drawn into the 277 × 190 mm area 10 mm in from the edge (1108 × 760 dots),
        // stretched from its 96-dpi size by about 1.06 in each direction.
        scene.render(&p, QRectF(10 * kDotsPerMm, 10 * kDotsPerMm, 277 * kDotsPerMm, 190 * kDotsPerMm),
                     QRectF(QPointF(0, 0), kChartSize), Qt::IgnoreAspectRatio);
        p.end();
        return image;
    };
    QImage image = run();
    for (auto _ : state)
        image = run();
    state.counters["width"] = image.width();
}

} // namespace

// Fixed iteration counts: three for each text benchmark, since each pass handles some 2,300 pages,
// and twenty for each chart benchmark.
BENCHMARK(BM_EngineTextLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineTextPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainTextPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineChartImage)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainChartImage)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // Runs with no display by default; a platform the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without the temporary directory there is nowhere to write the tables, so the run stops with
    // 1.
    if (!tempDir().isValid())
        return 1;
    // The tables are written once, outside every timing; all three text benchmarks read or print
    // the same sheets.
    writeTextTables();
    // Opened after the tables are written and before any benchmark, so it records the messages
    // shown while the benchmarks run.
    messages::ScopedMessageRecorder recorder;
    if (const int failed = bench::runBenchmarks(argc, argv))
        return failed;
    for (const messages::RecordedMessage &m : recorder.messages())
        std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
    // Any recorded message, already printed above, makes the run fail with 1 even though every
    // benchmark finished.
    return recorder.messages().empty() ? 0 : 1;
}
