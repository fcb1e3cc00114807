/*
 * Turns a pages table and a lines table into text sheets and lays them out as recorded pages in
 * Courier New. readTextSheets groups the line texts by page number and emits one sheet per page
 * row. textPoints picks a font size for a line count: it estimates from the measures at the
 * largest size, then steps down by tenths until fits accepts the size. layoutTextSheets asks
 * textPoints once per distinct line count and writes each line one spacing below the one before.
 */
#include "output/pe/PeTextPages.h"

#include "output/pe/PeTables.h"
#include "platform/stampa/RecordedPages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace melvorn::pe {
namespace {

stampa::FontSpec courier(double points)
{
    stampa::FontSpec font;
    font.family = QStringLiteral("Courier New");
    font.points = points;
    return font;
}

// True when a line of TextColumns characters and `lines` line spacings both fit inside the sheet
// less a margin on every side, a room of 277 by 190 mm.
bool fits(double points, int lines)
{
    const stampa::FontMeasure measure(courier(points));
    const QSizeF room(TextSheetMm.width() - 2 * TextMarginMm, TextSheetMm.height() - 2 * TextMarginMm);
    return measure.width(QString(TextColumns, QLatin1Char('M'))) <= room.width()
           && lines * measure.lineSpacing() <= room.height();
}

} // namespace

std::vector<QStringList> readTextSheets(const QString &pagesLocation, const QString &linesLocation)
{
    const auto pages = readTable(pagesLocation, {QStringLiteral("NumeroPagina")});
    const auto lines = readTable(linesLocation,
                                 {QStringLiteral("NumeroPagina"), QStringLiteral("NumeroRiga"), QStringLiteral("Descrizione")});

    // The lines of each page number in NumeroRiga order (equal numbers in table order).
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // A null page number counts as page 0; NumeroRiga is compared as a double.
    std::stable_sort(order.begin(), order.end(), [&lines](std::size_t a, std::size_t b) {
        const std::int64_t pa = lines[a][0].isNull() ? 0 : lines[a][0].toInt64();
        const std::int64_t pb = lines[b][0].isNull() ? 0 : lines[b][0].toInt64();
        if (pa != pb)
            return pa < pb;
        return lines[a][1].toDouble() < lines[b][1].toDouble();
    });
    // Lines with the same page number join one list, already in sorted order.
    std::map<std::int64_t, QStringList> byPage;
    for (std::size_t i : order) {
        const std::int64_t page = lines[i][0].isNull() ? 0 : lines[i][0].toInt64();
        byPage[page].append(lines[i][2].isNull() ? QString() : lines[i][2].toString());
    }

    std::vector<std::int64_t> pageNumbers;
    pageNumbers.reserve(pages.size());
    // A null page number on a page row also counts as page 0, so it matches lines with a null page
    // number; two page rows with the same number each get a copy of that page's lines.
    for (const auto &row : pages)
        pageNumbers.push_back(row[0].isNull() ? 0 : row[0].toInt64());
    std::stable_sort(pageNumbers.begin(), pageNumbers.end());
    std::vector<QStringList> sheets;
    sheets.reserve(pageNumbers.size());
    for (std::int64_t page : pageNumbers) {
        const auto found = byPage.find(page);
        // A page row with no lines still gives a sheet, an empty one.
        sheets.push_back(found == byPage.end() ? QStringList() : found->second);
    }
    return sheets;
}

double textPoints(int lines)
{
    // Courier's measures grow with its size: start from the estimate at
    // the largest size and step down a tenth at a time.
    const stampa::FontMeasure largest(courier(TextMaxPoints));
    const double room = TextSheetMm.width() - 2 * TextMarginMm;
    const double height = TextSheetMm.height() - 2 * TextMarginMm;
    // Scales the largest size by the ratio of room to measure, e.g. if 137 characters at 9 pt
    // measure 300 mm, 9 × 277 / 300 gives 8.31.
    double estimate = TextMaxPoints * room / largest.width(QString(TextColumns, QLatin1Char('M')));
    if (lines > 0)
        estimate = std::min(estimate, TextMaxPoints * height / (lines * largest.lineSpacing()));
    // The small epsilon keeps floor from losing a tenth to rounding, e.g. 8.3 × 10 landing just
    // below 83; the cap keeps the start at 90 tenths at most.
    int tenths = int(std::floor(std::min(estimate, TextMaxPoints) * 10 + 1e-9));
    const int lowest = int(TextMinPoints * 10);
    // With zero lines only the width limits the size; if nothing fits, the loop stops at
    // TextMinPoints and that size is returned anyway.
    while (tenths > lowest && !fits(tenths / 10.0, lines))
        --tenths;
    return std::max(tenths, lowest) / 10.0;
}

std::shared_ptr<stampa::RecordedPages> layoutTextSheets(const std::vector<QStringList> &sheets)
{
    auto pages = std::make_shared<stampa::RecordedPages>(TextSheetMm);
    struct Size
    {
        int font = 0;
        double spacing = 0;
    };
    // Caching by line count runs textPoints, which measures the font repeatedly, once per distinct
    // count, and registers each font with the pages once.
    std::map<int, Size> sizes; // by line count: the sheets of a print mostly have one
    const double width = TextSheetMm.width() - 2 * TextMarginMm;
    for (const QStringList &sheet : sheets) {
        auto found = sizes.find(int(sheet.size()));
        if (found == sizes.end()) {
            const stampa::FontSpec font = courier(textPoints(int(sheet.size())));
            found = sizes.emplace(int(sheet.size()), Size{pages->fontIndex(font), stampa::FontMeasure(font).lineSpacing()})
                        .first;
        }
        const Size size = found->second;
        pages->newPage();
        // Lines start at the top margin and each one moves down by the spacing measured for the
        // chosen font.
        double y = TextMarginMm;
        for (const QString &line : sheet) {
            // The line fits by the size chosen: no clipping to pay for.
            pages->text(QRectF(TextMarginMm, y, width, size.spacing), line, size.font,
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip);
            y += size.spacing;
        }
    }
    return pages;
}

} // namespace melvorn::pe
