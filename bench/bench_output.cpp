// The list print engine through TL6_, as the query window's advanced print
// loop drives it, in one run:
// - 10,000 rows of 6 columns to a PDF file (BM_TL6/2), against a plain
//   QPdfWriter / QPainter loop drawing the same texts in the same
//   rectangles, with the same fonts, lines and page breaks (the plain loop
//   gets its texts ready made: formatting them is the engine's work); the
//   same rows to the preview (BM_TL6/512) only record the pages;
// - reading and compiling an advanced project of 60 columns (the start of
//   a print), as a figure.
#include "output/L6_.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/MessageRecorder.h"
#include "platform/llengine/LlEngine.h"
#include "platform/stampa/RecordedPages.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "PlainFirebird.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace melvorn;

namespace {

const QString kSix = QStringLiteral(MELVORN_LL_DATA "/SeiColonne.lst");
const QString kSixty = QStringLiteral(MELVORN_LL_DATA "/SessantaColonne.lst");
constexpr int kRows = 10'000;

struct Row
{
    QString codice, descrizione, quantita, importo, data, note;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> r = [] {
        std::vector<Row> out;
        for (int i = 1; i <= kRows; ++i)
            out.push_back({QString::number(i), QStringLiteral("Articolo numero %1").arg(i), QString::number(i % 997),
                           format::floatToText(i * 12.345), QString::number(45000 + i % 365),
                           QStringLiteral("Nota %1").arg(i % 50)});
        return out;
    }();
    return r;
}

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}

qint64 fileSize(const QString &f) { return QFileInfo(f).size(); }

// range(0): the destination; the preview's pages are only recorded, so
// that run gives the engine's own work without the painting.
// One print of the rows through TL6_ to the destination; the page count,
// or -1 when the engine failed.
int printThroughTL6(int destination, const QString &pdf)
{
    output::TL6_ l6;
    l6.SetButtons3D(false);
    l6.SetButtonsWithBitmaps(true);
    l6.SetDialogBoxMode(9);
    l6.SetMultipleTableLines(true);
    auto defineVariables = [&] {
        l6.LlDefineVariableExt(QStringLiteral("NumeraPagine"), QStringLiteral("Si"), ll::LlTypeText);
        l6.LlDefineVariableExt(QStringLiteral("Titolo"), QStringLiteral("Ditta: ACME Tabella: ARTICOLI"),
                               ll::LlTypeText);
        l6.LlDefineVariableExt(QStringLiteral("Note"), QStringLiteral("Note di prova"), ll::LlTypeText);
    };
    defineVariables();
    ll::LlPrintSetOptionString(l6.hLlJob(), ll::LlPrnOptStrPdfFile, pdf);
    if (l6.LlPrintWithBoxStart(2, kSix, destination, ll::LlBoxNone, nullptr, QStringLiteral("Stampa")) != 0)
        return -1;
    l6.LlPrintSetOption(0, -32768);
    l6.LlPrint();
    for (const Row &r : rows()) {
        l6.LlDefineFieldExt(QStringLiteral("CODICE"), r.codice, ll::LlTypeNumeric);
        l6.LlDefineFieldExt(QStringLiteral("DESCRIZIONE"), r.descrizione, ll::LlTypeText);
        l6.LlDefineFieldExt(QStringLiteral("QUANTITA"), r.quantita, ll::LlTypeNumeric);
        l6.LlDefineFieldExt(QStringLiteral("IMPORTO"), r.importo, ll::LlTypeNumeric);
        l6.LlDefineFieldExt(QStringLiteral("DATA"), r.data, ll::LlTypeDateDayNumber);
        l6.LlDefineFieldExt(QStringLiteral("NOTE"), r.note, ll::LlTypeText);
        l6.LlDefineFieldExt(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), ll::LlTypeText);
        while (l6.LlPrintFields() == ll::LlWrnRepeatData) {
            defineVariables();
            l6.LlPrint();
        }
    }
    l6.LlPrintFieldsEnd();
    if (l6.LlPrintEnd(0) != 0)
        return -1;
    return ll::LlGetPrintedPages(l6.hLlJob())->pageCount();
}

// range(0): the destination; the preview's pages are only recorded, so
// that run gives the engine's own work without the painting.
void BM_TL6(benchmark::State &state)
{
    const int destination = int(state.range(0));
    const QString pdf = tempDir().filePath(QStringLiteral("engine.pdf"));
    int pages = printThroughTL6(destination, pdf); // once before the clock: fonts and caches
    for (auto _ : state)
        pages = printThroughTL6(destination, pdf);
    if (pages < 0)
        state.SkipWithError("the engine failed");
    state.counters["pages"] = pages;
    if (destination == ll::LlDestPdf)
        state.counters["KB"] = double(fileSize(pdf)) / 1024;
}

// The same page as the engine lays it out, drawn by hand.
void BM_PlainPdf(benchmark::State &state)
{
    const QString pdf = tempDir().filePath(QStringLiteral("plain.pdf"));
    // the texts as the engine prints them
    std::vector<std::array<QString, 6>> texts;
    for (const Row &r : rows())
        texts.push_back({r.codice, r.descrizione,
                         format::formatFloat(QStringLiteral("###,###,###,###"), r.quantita.toDouble()),
                         format::formatFloat(QStringLiteral("###,###,###,##0.00"), *format::parseFloat(r.importo)),
                         format::dateToText(QDate(1899, 12, 30).addDays(r.data.toInt())), r.note});
    const std::array<QString, 6> header{QStringLiteral("CODICE"), QStringLiteral("DESCRIZIONE"), QStringLiteral("QUANTITA"),
                                        QStringLiteral("IMPORTO"), QStringLiteral("DATA"), QStringLiteral("NOTE")};
    const double widths[6] = {20, 60, 20, 30, 22, 28};
    const bool right[6] = {true, false, true, true, false, false};
    const QRectF list(QPointF(11.6, 27.4), QPointF(193.6, 269.4));
    const double lineSpacing = stampa::FontMeasure(stampa::FontSpec{}).lineSpacing();
    const double lineSpacing12 = stampa::FontMeasure(stampa::FontSpec{QStringLiteral("Arial"), 12}).lineSpacing();
    const double rowHeight = 0.5 + lineSpacing + 0.5;
    int pages = 0;
    auto print = [&] {
        QPdfWriter writer(pdf);
        writer.setTitle(QStringLiteral("Stampa"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const double d = writer.resolution() / 25.4;
        QPainter p(&writer);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        QFont big(QStringLiteral("Arial"));
        big.setPointSizeF(12);
        p.setPen(QPen(Qt::black, 0));
        const int flags = Qt::AlignTop | Qt::TextSingleLine;
        auto mm = [d](double x, double y, double w, double h) { return QRectF(x * d, y * d, w * d, h * d); };
        auto line = [&](double y, const std::array<QString, 6> &cells) {
            double x = list.left();
            for (int c = 0; c < 6; ++c) {
                p.drawText(mm(x + 1, y + 0.5, widths[c] - 2, lineSpacing), flags | (right[c] ? Qt::AlignRight : Qt::AlignLeft),
                           cells[std::size_t(c)]);
                x += widths[c];
                p.drawLine(QPointF(x * d, y * d), QPointF(x * d, (y + rowHeight) * d));
            }
            p.drawLine(QPointF(list.left() * d, y * d), QPointF(list.left() * d, (y + rowHeight) * d));
            p.drawLine(QPointF(list.left() * d, y * d), QPointF(x * d, y * d));
            p.drawLine(QPointF(x * d, y * d), QPointF(x * d, (y + rowHeight) * d));
            p.drawLine(QPointF(list.left() * d, (y + rowHeight) * d), QPointF(x * d, (y + rowHeight) * d));
        };
        int page = 0;
        double y = 0;
        auto newPage = [&] {
            if (page > 0)
                writer.newPage();
            ++page;
            p.setFont(big);
            p.drawText(mm(161.6, 276.7, 26.9, lineSpacing12), flags, QStringLiteral("Pagina n° %1").arg(page, 2));
            p.drawText(mm(12.2, 7.9, 182.2, 5.5), flags, QStringLiteral("Ditta: ACME Tabella: ARTICOLI"));
            p.drawText(mm(12.2, 17.0, 182.2, lineSpacing12), flags, QStringLiteral("Note di prova"));
            p.setFont(font);
            line(list.top(), header);
            y = list.top() + rowHeight;
        };
        newPage();
        for (const auto &cells : texts) {
            if (y + rowHeight > list.bottom() + 0.001)
                newPage();
            line(y, cells);
            y += rowHeight;
        }
        p.end();
        pages = page;
    };
    print(); // once before the clock: fonts and caches
    for (auto _ : state)
        print();
    state.counters["pages"] = pages;
    state.counters["KB"] = double(fileSize(pdf)) / 1024;
}

void BM_ReadAndCompile60Columns(benchmark::State &state)
{
    for (auto _ : state) {
        const int job = ll::LlJobOpen(-1);
        if (ll::LlPrintWithBoxStart(job, 2, kSixty, ll::LlDestPreview, ll::LlBoxNone, nullptr, {}) != 0)
            state.SkipWithError("start failed");
        ll::LlJobClose(job);
    }
}

} // namespace

BENCHMARK(BM_TL6)->Arg(ll::LlDestPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TL6)->Arg(ll::LlDestPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadAndCompile60Columns)->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    format::applyItalianSettings();
    // A failure the engine would show must not wait for a user.
    messages::ScopedMessageRecorder recorder;
    if (const int failed = bench::runBenchmarks(argc, argv))
        return failed;
    for (const messages::RecordedMessage &m : recorder.messages())
        std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
    return recorder.messages().empty() ? 0 : 1;
}
