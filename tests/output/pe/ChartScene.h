#pragma once

#include <QRectF>
#include <QString>

#include <vector>

class QChart;

namespace melvorn::test {

// A text that a chart's scene shows: a visible text item with a text, its
// lines joined by blanks and the blanks around it dropped, and its
// rectangle in scene coordinates.
struct DrawnText
{
    QString text;
    QRectF rect;
    bool legend = false; // an item of the chart's legend
};

// Every text the chart shows, titles, labels and legend alike.
std::vector<DrawnText> drawnTexts(const QChart &chart);

// The texts around a chart's plot area, told apart by where they stand:
// beside the label axis its labels (in axis order) and, outermost, its
// title; beside the value axis its ticks (lowest value first) and its title.
struct DrawnAxes
{
    QRectF plot;
    std::vector<DrawnText> labels;
    QString labelTitle;
    std::vector<DrawnText> ticks;
    QString valueTitle;
};
DrawnAxes drawnAxes(const QChart &chart, bool labelsVertical);

} // namespace melvorn::test
