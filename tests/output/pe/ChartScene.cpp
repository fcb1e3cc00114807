/*
 * Reads back the texts a QChart actually drew and sorts them by where they stand. drawnTexts walks
 * the chart's scene and keeps each shown text item that belongs to the chart, with its text
 * flattened to one line, its scene rectangle, and whether it sits in the legend. drawnAxes takes
 * the texts outside the legend and sorts them by their place around the plot area into axis labels
 * and value ticks. It then takes the outermost text on each side as that axis's title and orders
 * what is left along its axis. Positions are only meaningful once the chart has been laid out in a
 * scene.
 */
#include "ChartScene.h"

#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegend>

#include <algorithm>

namespace melvorn::test {

// A chart outside any scene yields an empty list. Otherwise the list follows the order of the
// scene's items() call.
std::vector<DrawnText> drawnTexts(const QChart &chart)
{
    std::vector<DrawnText> out;
    if (!chart.scene())
        return out;
    for (const QGraphicsItem *item : chart.scene()->items()) {
        // Hidden or fully transparent items are skipped, and so are items of anything else sharing
        // the scene that is not under the chart.
        if (!item->isVisible() || item->effectiveOpacity() <= 0 || !chart.isAncestorOf(item))
            continue;
        QString text;
        // Only the two Qt text item kinds are read. Bars, lines, markers and other shapes are
        // dropped here.
        if (const auto *t = dynamic_cast<const QGraphicsTextItem *>(item))
            text = t->toPlainText();
        else if (const auto *s = dynamic_cast<const QGraphicsSimpleTextItem *>(item))
            text = s->text();
        else
            continue;
        // Every kind of line break becomes a blank, so a title wrapped as "Asse X:" and "Mese"
        // compares as "Asse X: Mese".
        for (QChar breakChar : {QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar(u'\n')})
            text.replace(breakChar, QLatin1Char(' '));
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        // The rectangle is in scene coordinates, the same space the plot area is mapped into by
        // drawnAxes.
        out.push_back({text, item->sceneBoundingRect(), chart.legend()->isAncestorOf(item)});
    }
    return out;
}

DrawnAxes drawnAxes(const QChart &chart, bool labelsVertical)
{
    DrawnAxes out;
    // The plot area is given in the chart's own coordinates. It is mapped to the scene so it can
    // be compared with the texts' scene rectangles.
    out.plot = chart.mapRectToScene(chart.plotArea());
    const QRectF p = out.plot;
    for (const DrawnText &t : drawnTexts(chart)) {
        if (t.legend)
            continue;
        const QPointF c = t.rect.center();
        // The one-unit margin lets a text touching the plot's bottom edge still count as below it.
        const bool belowPlot = t.rect.top() >= p.bottom() - 1;
        const bool leftOfPlot = c.x() < p.left();
        // With horizontal labels, a text below the plot and centred within its width (±1) is a
        // label. A text left of the plot is a tick if its centre lies within the plot's height
        // widened by the text's own height, so the ticks at the top and bottom edges, centred on
        // those edges, still count.
        if (!labelsVertical) {
            if (belowPlot && c.x() >= p.left() - 1 && c.x() <= p.right() + 1)
                out.labels.push_back(t);
            else if (leftOfPlot && c.y() >= p.top() - t.rect.height() && c.y() <= p.bottom() + t.rect.height())
                out.ticks.push_back(t);
        } else {
            // With vertical labels, a text wholly left of the plot and centred within its height
            // is a label. A text below the plot is a tick if its centre lies between 3 units left
            // of the plot and the plot's right edge plus the text's width, so the last tick may
            // overhang the right edge.
            if (t.rect.right() <= p.left() + 1 && c.y() >= p.top() - 1 && c.y() <= p.bottom() + 1)
                out.labels.push_back(t);
            else if (belowPlot && c.x() >= p.left() - 3 && c.x() <= p.right() + t.rect.width())
                out.ticks.push_back(t);
        }
    }
    // Outermost on each side: the axis's title.
    auto bottomFirst = [](const DrawnText &a, const DrawnText &b) { return a.rect.bottom() > b.rect.bottom(); };
    // The comparators make std::min_element return the outermost text: the lowest one for a bottom
    // axis and the leftmost one for a left axis.
    auto leftFirst = [](const DrawnText &a, const DrawnText &b) { return a.rect.left() < b.rect.left(); };
    // An empty side gives an empty title. Otherwise the outermost text is removed from the side,
    // so it is not also counted as a label or tick.
    auto takeTitle = [](std::vector<DrawnText> &side, auto outermostFirst) {
        if (side.empty())
            return QString();
        auto it = std::min_element(side.begin(), side.end(), outermostFirst);
        const QString title = it->text;
        side.erase(it);
        return title;
    };
    // With vertical labels the label axis stands at the left, so its title is the leftmost text.
    // The value axis then stands below, so its title is the lowest. Horizontal labels swap the
    // two.
    out.labelTitle = labelsVertical ? takeTitle(out.labels, leftFirst) : takeTitle(out.labels, bottomFirst);
    out.valueTitle = labelsVertical ? takeTitle(out.ticks, bottomFirst) : takeTitle(out.ticks, leftFirst);
    // Along each axis from its start: left to right, bottom to top.
    auto byX = [](const DrawnText &a, const DrawnText &b) { return a.rect.center().x() < b.rect.center().x(); };
    // Scene y grows downwards, so sorting by descending centre y orders the texts from bottom to
    // top.
    auto byY = [](const DrawnText &a, const DrawnText &b) { return a.rect.center().y() > b.rect.center().y(); };
    if (labelsVertical) {
        std::sort(out.labels.begin(), out.labels.end(), byY);
        std::sort(out.ticks.begin(), out.ticks.end(), byX);
    } else {
        std::sort(out.labels.begin(), out.labels.end(), byX);
        std::sort(out.ticks.begin(), out.ticks.end(), byY);
    }
    return out;
}

} // namespace melvorn::test
