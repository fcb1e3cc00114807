#pragma once

#include "output/pe/PeReport.h"
#include "dbutil/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QChart;

namespace melvorn::stampa {
class RecordedPages;
}

// The chart layouts: table 0 (Descrizione1 the label, Descrizione2 the
// series, Valore the value) drawn with Qt Charts.
namespace melvorn::pe {

// Valore summed per label and series.
struct ChartData
{
    QStringList labels;                     // ascending, without regard to case first
    QStringList series;                     // in order of first appearance
    std::vector<std::vector<double>> values; // [series][label]; 0 where a pair has no row
};

// The texts of the layout's formulas: "Titolo" the chart's title,
// "DescrizioneX" the label axis's, "DescrizioneY" the value axis's,
// "DescrizioneZ" the legend's.
struct ChartTexts
{
    QString title;
    QString axisX;
    QString axisY;
    QString legend;
};

// Rows of (Descrizione1, Descrizione2, Valore); a NULL value counts 0.
ChartData chartData(const std::vector<std::vector<db::Value>> &rows);
// Reads the table whole. Throws PeError (PeTables.h).
ChartData readChartData(const QString &location);

// A new chart of the kind (3D layouts are drawn flat); the caller owns it.
// The legend's title is a text item of the legend named in legendTitle().
QChart *buildChart(ChartKind kind, const ChartData &data, const ChartTexts &texts);
// The legend's title as the chart shows it; empty when it has none.
QString legendTitle(const QChart &chart);
// The labels of the chart's label axis, every one in axis order; the axis
// draws those it has room for. Empty for pies.
QStringList chartLabels(const QChart &chart);
// The title the chart was given for its horizontal or vertical axis, before
// it was wrapped to the axis's length.
QString axisTitle(const QChart &chart, Qt::Orientation orientation);

// The chart on one A4 landscape sheet within 10 mm margins, for the
// printer and the PDF file.
std::shared_ptr<stampa::RecordedPages> chartSheet(ChartKind kind, const ChartData &data, const ChartTexts &texts);

} // namespace melvorn::pe
