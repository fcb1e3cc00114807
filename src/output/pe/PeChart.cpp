#include "output/pe/PeChart.h"

#include "output/pe/PeTables.h"
#include "platform/stampa/RecordedPages.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPercentBarSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace melvorn::pe {
namespace {

const QString kLegendTitle = QStringLiteral("TitoloLegenda");

// Labels ascending without regard to case; labels that differ only in case
// stay apart, in code order.
struct LabelOrder
{
    bool operator()(const QString &a, const QString &b) const
    {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    }
};

QString text(const db::Value &v) { return v.isNull() ? QString() : db::displayText(v); }

bool horizontal(ChartKind kind)
{
    switch (kind) {
    case ChartKind::HorizontalBar:
    case ChartKind::HorizontalStacked:
    case ChartKind::HorizontalPercent:
    case ChartKind::HorizontalLine:
    case ChartKind::HorizontalArea: return true;
    default: return false;
    }
}

// The label axis and the value axis, on the sides the orientation gives.
void addAxes(QChart &chart, const ChartData &data, const ChartTexts &texts, bool labelsVertical,
             const QList<QAbstractSeries *> &series)
{
    auto *labels = new QBarCategoryAxis;
    labels->append(data.labels);
    labels->setTitleText(texts.axisX);
    auto *values = new QValueAxis;
    values->setTitleText(texts.axisY);
    chart.addAxis(labels, labelsVertical ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(values, labelsVertical ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries *s : series) {
        s->attachAxis(labels);
        s->attachAxis(values);
    }
    if (!labelsVertical && !data.labels.isEmpty()) {
        // Labels wider than their room stand upright rather than shrink to "...".
        QObject::connect(&chart, &QChart::plotAreaChanged, labels, [labels](const QRectF &plot) {
            const QFontMetricsF metrics(labels->labelsFont());
            qreal widest = 0;
            for (const QString &label : labels->categories())
                widest = std::max(widest, metrics.horizontalAdvance(label));
            const int angle = widest > plot.width() / labels->count() ? -90 : 0;
            if (labels->labelsAngle() != angle)
                labels->setLabelsAngle(angle);
        });
    }
}

void addBars(QChart &chart, ChartKind kind, const ChartData &data, const ChartTexts &texts)
{
    QAbstractBarSeries *bars = nullptr;
    switch (kind) {
    case ChartKind::HorizontalBar: bars = new QHorizontalBarSeries; break;
    case ChartKind::Stacked: bars = new QStackedBarSeries; break;
    case ChartKind::HorizontalStacked: bars = new QHorizontalStackedBarSeries; break;
    case ChartKind::Percent: bars = new QPercentBarSeries; break;
    case ChartKind::HorizontalPercent: bars = new QHorizontalPercentBarSeries; break;
    default: bars = new QBarSeries; break;
    }
    for (std::size_t s = 0; s < std::size_t(data.series.size()); ++s) {
        auto *set = new QBarSet(data.series[qsizetype(s)]);
        QList<qreal> values(data.values[s].begin(), data.values[s].end());
        set->append(values);
        bars->append(set);
    }
    chart.addSeries(bars);
    addAxes(chart, data, texts, horizontal(kind), {bars});
}

// A point of label `index` at `value`, on the orientation's axes.
QPointF point(bool labelsVertical, int index, double value)
{
    return labelsVertical ? QPointF(value, index) : QPointF(index, value);
}

void addLines(QChart &chart, ChartKind kind, const ChartData &data, const ChartTexts &texts)
{
    const bool labelsVertical = horizontal(kind);
    QList<QAbstractSeries *> all;
    for (std::size_t s = 0; s < std::size_t(data.series.size()); ++s) {
        auto *line = new QLineSeries;
        line->setName(data.series[qsizetype(s)]);
        for (std::size_t i = 0; i < data.values[s].size(); ++i)
            line->append(point(labelsVertical, int(i), data.values[s][i]));
        chart.addSeries(line);
        all << line;
    }
    addAxes(chart, data, texts, labelsVertical, all);
}

// Stacked areas: each series from the sum of those before it to that sum
// with its own values added.
void addAreas(QChart &chart, ChartKind kind, const ChartData &data, const ChartTexts &texts)
{
    const bool labelsVertical = horizontal(kind);
    std::vector<double> base(data.labels.size(), 0.0);
    QList<QAbstractSeries *> all;
    for (std::size_t s = 0; s < std::size_t(data.series.size()); ++s) {
        auto *lower = new QLineSeries;
        auto *upper = new QLineSeries;
        for (std::size_t i = 0; i < base.size(); ++i) {
            lower->append(point(labelsVertical, int(i), base[i]));
            base[i] += data.values[s][i];
            upper->append(point(labelsVertical, int(i), base[i]));
        }
        auto *area = new QAreaSeries(upper, lower);
        area->setName(data.series[qsizetype(s)]);
        chart.addSeries(area);
        // The area starts as a child of its upper line; once the chart owns
        // it, it owns its two lines.
        upper->setParent(area);
        lower->setParent(area);
        all << area;
    }
    addAxes(chart, data, texts, labelsVertical, all);
}

void addPie(QChart &chart, const ChartData &data)
{
    auto *pie = new QPieSeries;
    for (qsizetype i = 0; i < data.labels.size(); ++i) {
        double total = 0;
        for (const auto &values : data.values)
            total += values[std::size_t(i)];
        pie->append(data.labels[i], total);
    }
    chart.addSeries(pie);
    // The labels beside their slices: a legend of many labels has no room for their names.
    pie->setLabelsVisible(true);
}

// A pie per label, a slice per series, in a grid over the plot area; every
// pie gives series k the colour it has in the first, and the legend lists
// the series once.
void addPies(QChart &chart, const ChartData &data, bool proportional)
{
    const qsizetype n = data.labels.size();
    if (n == 0)
        return;
    std::vector<QPieSeries *> pies;
    std::vector<double> totals;
    std::vector<QGraphicsSimpleTextItem *> captions;
    for (qsizetype i = 0; i < n; ++i) {
        auto *pie = new QPieSeries;
        pie->setName(data.labels[i]);
        double total = 0;
        for (std::size_t s = 0; s < std::size_t(data.series.size()); ++s) {
            pie->append(data.series[qsizetype(s)], data.values[s][std::size_t(i)]);
            total += data.values[s][std::size_t(i)];
        }
        chart.addSeries(pie);
        if (!pies.empty()) {
            for (qsizetype k = 0; k < pie->count(); ++k)
                pie->slices()[k]->setColor(pies.front()->slices()[k]->color());
            for (QLegendMarker *marker : chart.legend()->markers(pie))
                marker->setVisible(false);
        }
        pies.push_back(pie);
        totals.push_back(std::abs(total));
        auto *caption = new QGraphicsSimpleTextItem(data.labels[i], &chart);
        caption->setFont(chart.legend()->font());
        captions.push_back(caption);
    }
    const double largest = *std::max_element(totals.begin(), totals.end());

    // Places the pies and their captions for the plot area's shape.
    auto place = [pies, totals, captions, largest, proportional](const QRectF &plot) {
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const int count = int(pies.size());
        int columns = 1;
        while (columns < count && double(columns) * columns * plot.height() < count * plot.width())
            ++columns;
        const int rows = (count + columns - 1) / columns;
        const double cellWidth = plot.width() / columns;
        const double cellHeight = plot.height() / rows;
        const double captionHeight = captions.front()->boundingRect().height();
        const double diameter = std::max(0.0, std::min(cellWidth, cellHeight - captionHeight) * 0.85);
        const double shorter = std::min(plot.width(), plot.height());
        for (int i = 0; i < count; ++i) {
            const double factor = proportional ? (largest > 0 ? std::sqrt(totals[std::size_t(i)] / largest) : 0) : 1;
            const double x = (i % columns + 0.5) * cellWidth;
            const double y = (i / columns) * cellHeight + (cellHeight - captionHeight) / 2;
            pies[std::size_t(i)]->setHorizontalPosition(x / plot.width());
            pies[std::size_t(i)]->setVerticalPosition(y / plot.height());
            pies[std::size_t(i)]->setPieSize(diameter * factor / shorter);
            QGraphicsSimpleTextItem *caption = captions[std::size_t(i)];
            caption->setPos(plot.left() + x - caption->boundingRect().width() / 2,
                            plot.top() + y + diameter / 2);
        }
    };
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, place);
}

// The legend's title above its markers: room is made at the top of the
// legend's layout, and the title is centred in it.
void setLegendTitle(QChart &chart, const QString &title)
{
    if (title.trimmed().isEmpty())
        return;
    QLegend *legend = chart.legend();
    auto *item = new QGraphicsSimpleTextItem(title, legend);
    item->setData(0, kLegendTitle);
    QFont font = legend->font();
    font.setBold(true);
    item->setFont(font);
    legend->layout()->setContentsMargins(0, item->boundingRect().height() + 2, 0, 0);
    auto centre = [legend, item] {
        item->setPos(std::max(0.0, (legend->size().width() - item->boundingRect().width()) / 2), 0);
    };
    QObject::connect(legend, &QGraphicsWidget::geometryChanged, legend, centre);
    centre();
}

// The chart in a scene of its own, at the size of the sheet's room at
// 96 dots an inch, drawn into the page's rectangle.
class ChartDrawing final : public stampa::PageDrawing
{
public:
    ChartDrawing(QChart *chart, const QSizeF &mm)
        : m_size(mm.width() * 96 / 25.4, mm.height() * 96 / 25.4)
    {
        m_scene.addItem(chart);
        chart->setGeometry(QRectF(QPointF(0, 0), m_size));
    }

    void draw(QPainter &painter, const QRectF &target) const override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        m_scene.render(&painter, target, QRectF(QPointF(0, 0), m_size), Qt::IgnoreAspectRatio);
    }

private:
    QSizeF m_size;
    mutable QGraphicsScene m_scene;
};

} // namespace

ChartData chartData(const std::vector<std::vector<db::Value>> &rows)
{
    std::map<QString, std::size_t, LabelOrder> labelIndex;
    for (const auto &row : rows)
        labelIndex.emplace(text(row[0]), 0);
    ChartData data;
    for (auto &[label, index] : labelIndex) {
        index = std::size_t(data.labels.size());
        data.labels << label;
    }
    QHash<QString, std::size_t> seriesIndex;
    for (const auto &row : rows) {
        const QString name = text(row[1]);
        auto found = seriesIndex.find(name);
        if (found == seriesIndex.end()) {
            found = seriesIndex.insert(name, data.series.size());
            data.series << name;
            data.values.emplace_back(std::size_t(data.labels.size()), 0.0);
        }
        data.values[*found][labelIndex.at(text(row[0]))] += row[2].isNull() ? 0.0 : row[2].toDouble();
    }
    return data;
}

ChartData readChartData(const QString &location)
{
    return chartData(
        readTable(location, {QStringLiteral("Descrizione1"), QStringLiteral("Descrizione2"), QStringLiteral("Valore")}));
}

QChart *buildChart(ChartKind kind, const ChartData &data, const ChartTexts &texts)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    chart->setTitle(texts.title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    switch (kind) {
    case ChartKind::Bar:
    case ChartKind::HorizontalBar:
    case ChartKind::Stacked:
    case ChartKind::HorizontalStacked:
    case ChartKind::Percent:
    case ChartKind::HorizontalPercent: addBars(*chart, kind, data, texts); break;
    case ChartKind::Line:
    case ChartKind::HorizontalLine: addLines(*chart, kind, data, texts); break;
    case ChartKind::Area:
    case ChartKind::HorizontalArea: addAreas(*chart, kind, data, texts); break;
    case ChartKind::Pie: addPie(*chart, data); break;
    case ChartKind::PiesFixed: addPies(*chart, data, false); break;
    case ChartKind::PiesProportional: addPies(*chart, data, true); break;
    }
    setLegendTitle(*chart, texts.legend);
    return chart;
}

QString legendTitle(const QChart &chart)
{
    for (QGraphicsItem *item : chart.legend()->childItems())
        if (item->data(0) == kLegendTitle)
            return static_cast<QGraphicsSimpleTextItem *>(item)->text();
    return {};
}

std::shared_ptr<stampa::RecordedPages> chartSheet(ChartKind kind, const ChartData &data, const ChartTexts &texts)
{
    constexpr double margin = 10;
    const QSizeF sheet(297, 210);
    auto pages = std::make_shared<stampa::RecordedPages>(sheet);
    pages->newPage();
    const QRectF room(margin, margin, sheet.width() - 2 * margin, sheet.height() - 2 * margin);
    pages->drawing(room, std::make_shared<ChartDrawing>(buildChart(kind, data, texts), room.size()));
    return pages;
}

} // namespace melvorn::pe
