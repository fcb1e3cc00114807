#include "output/pe/PeChart.h"

#include "output/pe/PeChartScale.h"
#include "output/pe/PeTables.h"
#include "platform/stampa/RecordedPages.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalPercentBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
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

// Room a text needs on an axis beyond its glyphs: the axis's padding on
// both sides and a gap to its neighbour.
constexpr double kTextRoom = 8;
// The most intervals a value axis is divided into.
constexpr int kMostIntervals = 6;
// The most lines an axis title is wrapped into; the axis shortens the last.
constexpr int kMostTitleLines = 3;
// The most of a pie chart's width that its legend takes.
constexpr double kLegendShare = 0.75;
// The smallest pie worth its caption, in pixels.
constexpr double kSmallestPie = 16;

const QLocale &italiano()
{
    static const QLocale locale(QLocale::Italian, QLocale::Italy);
    return locale;
}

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

bool percent(ChartKind kind) { return kind == ChartKind::Percent || kind == ChartKind::HorizontalPercent; }

// The lowest and highest value drawn: each value, or the ends of the stacks
// (bars stack their negative values apart, areas add them up in order).
std::pair<double, double> plottedRange(ChartKind kind, const ChartData &data)
{
    const bool bars = kind == ChartKind::Stacked || kind == ChartKind::HorizontalStacked;
    const bool areas = kind == ChartKind::Area || kind == ChartKind::HorizontalArea;
    double lowest = 0;
    double highest = 0;
    for (std::size_t i = 0; i < std::size_t(data.labels.size()); ++i) {
        double below = 0;
        double above = 0;
        for (const auto &values : data.values) {
            const double v = values[i];
            if (bars) {
                (v < 0 ? below : above) += v;
                continue;
            }
            if (areas)
                above = below = above + v;
            else
                above = below = v;
            lowest = std::min(lowest, below);
            highest = std::max(highest, above);
        }
        lowest = std::min(lowest, below);
        highest = std::max(highest, above);
    }
    return {lowest, highest};
}

// The text in lines no wider than `width`, broken at a blank where there is
// one, as the rich text of an axis title; what passes the last line is left
// on it for the axis to shorten.
QString wrappedTitle(const QString &text, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    auto fits = [&](const QString &t) { return metrics.horizontalAdvance(t) <= width; };
    QStringList lines;
    QString rest = text;
    while (lines.size() < kMostTitleLines - 1 && !fits(rest)) {
        qsizetype lo = 1;
        qsizetype hi = rest.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fits(rest.left(mid)))
                lo = mid;
            else
                hi = mid - 1;
        }
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), lo);
        if (blank > 0) {
            lines << rest.left(blank);
            rest = rest.mid(blank + 1);
        } else {
            lines << rest.left(lo);
            rest = rest.mid(lo);
        }
    }
    lines << rest;
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

// Keeps a chart's axes legible at whatever size it is drawn, on the screen
// and on the sheet alike: each label drawn whole, as many as the axis has
// room for (upright when that shows more of them), the value axis in steps
// of 1, 2 or 5 x 10^k up to the first tick above the highest value, and the
// titles wrapped to their axis.
class AxisRules final : public QObject
{
public:
    AxisRules(QChart &chart, QCategoryAxis &labels, QValueAxis &values, bool labelsVertical, const ChartData &data,
              std::pair<double, double> range, bool percent, const ChartTexts &texts)
        : QObject(&chart), m_chart(chart), m_labels(labels), m_values(values), m_labelsVertical(labelsVertical),
          m_names(data.labels), m_range(range), m_percent(percent), m_labelTitle(texts.axisX),
          m_valueTitle(texts.axisY)
    {
        m_labels.setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        m_labels.setStartValue(-0.5);
        m_labels.setRange(-0.5, double(std::max<qsizetype>(1, m_names.size())) - 0.5);
        m_labels.setGridLineVisible(false);
        // Labels are spread here so that each one has its room; Qt's own
        // measure of that room is rougher and would shorten some of them.
        m_labels.setTruncateLabels(false);
        m_values.setTruncateLabels(false);
        m_labels.setTitleText(m_labelTitle.toHtmlEscaped());
        m_values.setTitleText(m_valueTitle.toHtmlEscaped());
        const ValueScale scale =
            m_percent ? percentScale(kMostIntervals) : valueScale(m_range.first, m_range.second, kMostIntervals);
        applyScale(scale, QStringLiteral("%.%1f").arg(scale.decimals));
        connect(&chart, &QChart::plotAreaChanged, this, &AxisRules::fit);
    }

    const QStringList &names() const { return m_names; }
    QString title(Qt::Orientation orientation) const
    {
        return (orientation == Qt::Vertical) == m_labelsVertical ? m_labelTitle : m_valueTitle;
    }

private:
    void fit(const QRectF &plot)
    {
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        // Each pass may change the room of the next; a layout that keeps
        // changing at one size is left as it stands.
        if (m_chart.size() != m_size) {
            m_size = m_chart.size();
            m_rounds = 0;
        }
        if (++m_rounds > 8)
            return;
        const double labelLength = m_labelsVertical ? plot.height() : plot.width();
        const double valueLength = m_labelsVertical ? plot.width() : plot.height();
        fitLabels(labelLength);
        fitValues(valueLength);
        fitTitle(m_labels, m_labelTitle, labelLength);
        fitTitle(m_values, m_valueTitle, valueLength);
    }

    void fitLabels(double length)
    {
        const int count = int(m_names.size());
        const QFontMetricsF metrics(m_labels.labelsFont());
        double widest = 0;
        for (const QString &name : m_names)
            widest = std::max(widest, metrics.horizontalAdvance(name));
        const double lineRoom = metrics.height() + kTextRoom;
        std::vector<int> shown;
        int angle = 0;
        if (m_labelsVertical) {
            shown = spreadLabels(count, length, lineRoom);
        } else {
            shown = spreadLabels(count, length, widest + kTextRoom);
            // Upright labels show more of them, while they leave the plot most of the height.
            if (int(shown.size()) < count && widest > metrics.height() && widest <= m_chart.size().height() / 4) {
                shown = spreadLabels(count, length, lineRoom);
                angle = -90;
            }
        }
        // A column of labels narrower than "..." would cost the axis's title its room.
        QString prefix;
        if (m_labelsVertical) {
            double widestShown = 0;
            for (int i : shown)
                widestShown = std::max(widestShown, metrics.horizontalAdvance(m_names[i]));
            prefix = padding(metrics, widestShown);
        }
        if (shown == m_shown && angle == m_labels.labelsAngle() && prefix == m_labelPrefix)
            return;
        m_shown = shown;
        m_labelPrefix = prefix;
        for (const QString &label : m_labels.categoriesLabels())
            m_labels.remove(label);
        for (int i : shown)
            if (!m_names[i].isEmpty()) // an empty label has nothing to show, nor a place on the axis
                m_labels.append(prefix + m_names[i].toHtmlEscaped(), i);
        m_labels.setLabelsAngle(angle);
    }

    void fitValues(double length)
    {
        const QFontMetricsF metrics(m_values.labelsFont());
        ValueScale scale;
        double widest = 0;
        for (int most = kMostIntervals; most >= 1; --most) {
            scale = m_percent ? percentScale(most) : valueScale(m_range.first, m_range.second, most);
            widest = 0;
            for (int i = 0; i <= scale.intervals(); ++i)
                widest = std::max(widest, metrics.horizontalAdvance(italiano().toString(scale.tick(i), 'f', scale.decimals)));
            const double extent = m_labelsVertical ? widest : metrics.height();
            if (length / scale.intervals() >= extent + kTextRoom)
                break;
        }
        const QString format = (m_labelsVertical ? QString() : padding(metrics, widest)) +
                               QStringLiteral("%.%1f").arg(scale.decimals);
        if (scale != m_scale || format != m_values.labelFormat())
            applyScale(scale, format);
    }

    void applyScale(const ValueScale &scale, const QString &format)
    {
        m_scale = scale;
        m_values.setRange(scale.min, scale.max);
        m_values.setTickCount(scale.intervals() + 1);
        m_values.setLabelFormat(format);
    }

    // Non-breaking blanks (as the rich text that labels are) that widen a
    // column of labels `widest` wide to the width of "...": the room the
    // axis keeps for its labels before it gives the rest to its title.
    static QString padding(const QFontMetricsF &metrics, double widest)
    {
        const double missing = metrics.horizontalAdvance(QStringLiteral("...")) + 1 - widest;
        const double blank = metrics.horizontalAdvance(QChar(QChar::Nbsp));
        if (missing <= 0 || blank <= 0)
            return {};
        return QStringLiteral("&nbsp;").repeated(qsizetype(std::ceil(missing / blank)));
    }

    static void fitTitle(QAbstractAxis &axis, const QString &text, double length)
    {
        const QString wrapped = wrappedTitle(text, axis.titleFont(), length - kTextRoom);
        if (axis.titleText() != wrapped)
            axis.setTitleText(wrapped);
    }

    QChart &m_chart;
    QCategoryAxis &m_labels;
    QValueAxis &m_values;
    bool m_labelsVertical;
    QStringList m_names;
    std::pair<double, double> m_range;
    bool m_percent;
    QString m_labelTitle;
    QString m_valueTitle;
    std::vector<int> m_shown;
    QString m_labelPrefix;
    ValueScale m_scale;
    QSizeF m_size;
    int m_rounds = 0;
};

const AxisRules *rulesOf(const QChart &chart)
{
    for (const QObject *child : chart.children())
        if (const auto *rules = dynamic_cast<const AxisRules *>(child))
            return rules;
    return nullptr;
}

// The label axis and the value axis, on the sides the orientation gives.
void addAxes(QChart &chart, ChartKind kind, const ChartData &data, const ChartTexts &texts,
             const QList<QAbstractSeries *> &series)
{
    const bool labelsVertical = horizontal(kind);
    auto *labels = new QCategoryAxis;
    auto *values = new QValueAxis;
    chart.addAxis(labels, labelsVertical ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(values, labelsVertical ? Qt::AlignBottom : Qt::AlignLeft);
    for (QAbstractSeries *s : series) {
        s->attachAxis(labels);
        s->attachAxis(values);
    }
    new AxisRules(chart, *labels, *values, labelsVertical, data, plottedRange(kind, data), percent(kind), texts);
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
    addAxes(chart, kind, data, texts, {bars});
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
    addAxes(chart, kind, data, texts, all);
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
    addAxes(chart, kind, data, texts, all);
}

// A bold text of the legend's font, marked as the legend's title.
QGraphicsSimpleTextItem *legendTitleItem(const QString &title, const QFont &legendFont, QGraphicsItem *parent)
{
    auto *item = new QGraphicsSimpleTextItem(title, parent);
    item->setData(0, kLegendTitle);
    QFont font = legendFont;
    font.setBold(true);
    item->setFont(font);
    return item;
}

// The legend of a pie: each label whole beside a square of its slice's
// colour, in as many columns as the height asks for, at the right of the
// pie. Qt's legend lays its markers in one line, which leaves no room for
// the names of many slices. When even the columns that fit leave labels
// out, the last place says how many.
class PieLegend final : public QObject
{
public:
    PieLegend(QChart &chart, QPieSeries &pie, const QString &title) : QObject(&chart), m_pie(pie)
    {
        const QFont font = chart.legend()->font();
        if (!title.trimmed().isEmpty())
            m_title = legendTitleItem(title, font, &chart);
        for (QPieSlice *slice : pie.slices()) {
            auto *marker = new QGraphicsRectItem(&chart);
            marker->setBrush(slice->color());
            marker->setPen(Qt::NoPen);
            auto *text = new QGraphicsSimpleTextItem(slice->label(), &chart);
            text->setFont(font);
            m_entries.push_back({marker, text});
        }
        m_more = new QGraphicsSimpleTextItem(&chart);
        m_more->setFont(font);
        connect(&chart, &QChart::plotAreaChanged, this, &PieLegend::place);
    }

private:
    struct Entry
    {
        QGraphicsRectItem *marker;
        QGraphicsSimpleTextItem *text;
    };

    void place(const QRectF &plot)
    {
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const QFontMetricsF metrics(m_more->font());
        const double line = metrics.height() + 1;
        const double mark = std::round(metrics.height() * 0.7);
        const double titleHeight = m_title ? m_title->boundingRect().height() + 4 : 0;
        const int count = int(m_entries.size());
        const int rows = std::max(0, int((plot.height() - titleHeight) / line));
        auto entryWidth = [&](const QGraphicsSimpleTextItem *t) { return mark + 4 + t->boundingRect().width() + kTextRoom; };

        // The most columns the labels need, then fewer while they are wider than the legend's share.
        int shown = 0;
        std::vector<double> columns;
        for (int c = rows > 0 ? std::max(1, (count + rows - 1) / rows) : 0; c >= 1; --c) {
            shown = c * rows >= count ? count : c * rows - 1;
            if (shown < count)
                m_more->setText(QStringLiteral("\u2026 e altre %1 voci").arg(italiano().toString(count - shown)));
            columns.assign(std::size_t(c), 0.0);
            for (int k = 0; k < shown; ++k)
                columns[std::size_t(k / rows)] = std::max(columns[std::size_t(k / rows)], entryWidth(m_entries[std::size_t(k)].text));
            if (shown < count)
                columns[std::size_t(shown / rows)] = std::max(columns[std::size_t(shown / rows)], m_more->boundingRect().width() + kTextRoom);
            double total = 0;
            for (double w : columns)
                total += w;
            if (total <= plot.width() * kLegendShare)
                break;
            shown = 0;
            columns.clear();
        }

        double width = 0;
        for (double w : columns)
            width += w;
        if (m_title)
            width = std::max(width, m_title->boundingRect().width() + kTextRoom);
        const int places = shown < count && !columns.empty() ? shown + 1 : shown;
        const double height = titleHeight + std::min(rows, places) * line;
        const double left = plot.right() - width;
        const double top = plot.top() + std::max(0.0, (plot.height() - height) / 2);
        if (m_title) {
            m_title->setVisible(!columns.empty());
            m_title->setPos(left, top);
        }
        std::vector<double> columnLeft(columns.size(), left);
        for (std::size_t c = 1; c < columns.size(); ++c)
            columnLeft[c] = columnLeft[c - 1] + columns[c - 1];
        auto at = [&](int k) {
            return QPointF(columnLeft[std::size_t(k / rows)], top + titleHeight + (k % rows) * line);
        };
        for (int k = 0; k < count; ++k) {
            const Entry &e = m_entries[std::size_t(k)];
            e.marker->setVisible(k < shown);
            e.text->setVisible(k < shown);
            if (k >= shown)
                continue;
            const QPointF p = at(k);
            e.marker->setRect(p.x(), p.y() + (line - mark) / 2, mark, mark);
            e.text->setPos(p.x() + mark + 4, p.y() + (line - e.text->boundingRect().height()) / 2);
        }
        m_more->setVisible(places > shown);
        if (places > shown)
            m_more->setPos(at(shown) + QPointF(0, (line - m_more->boundingRect().height()) / 2));

        // The pie in the room left of the legend.
        const QRectF room(plot.left(), plot.top(), std::max(0.0, plot.width() - width - kTextRoom), plot.height());
        const double shorter = std::min(plot.width(), plot.height());
        m_pie.setHorizontalPosition((room.center().x() - plot.left()) / plot.width());
        m_pie.setVerticalPosition(0.5);
        m_pie.setPieSize(std::min(room.width(), room.height()) * 0.9 / shorter);
    }

    QPieSeries &m_pie;
    QGraphicsSimpleTextItem *m_title = nullptr;
    std::vector<Entry> m_entries;
    QGraphicsSimpleTextItem *m_more = nullptr;
};

// A slice per label, each of a colour of its own: hues spread round the
// wheel, neighbours apart, so that the legend tells the slices apart.
void addPie(QChart &chart, const ChartData &data, const QString &legendTitle)
{
    auto *pie = new QPieSeries;
    const qsizetype n = data.labels.size();
    for (qsizetype i = 0; i < n; ++i) {
        double total = 0;
        for (const auto &values : data.values)
            total += values[std::size_t(i)];
        QPieSlice *slice = pie->append(data.labels[i], total);
        slice->setColor(QColor::fromHsvF(float(std::fmod(double(i) * 0.618034, 1.0)), 0.65f, i % 2 ? 0.75f : 0.95f));
    }
    chart.addSeries(pie);
    // Among many thin slices the theme's white borders would whiten the pie.
    if (n > 100)
        for (QPieSlice *slice : pie->slices())
            slice->setBorderColor(slice->color());
    chart.legend()->setVisible(false);
    new PieLegend(chart, *pie, legendTitle);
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

    double widest = 0;
    for (const QGraphicsSimpleTextItem *caption : captions)
        widest = std::max(widest, caption->boundingRect().width());

    // Places the pies in the grid that gives them the largest size with
    // their captions whole and apart, or without captions when no grid has
    // room for them.
    auto place = [pies, totals, captions, largest, proportional, widest](const QRectF &plot) {
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const int count = int(pies.size());
        const double captionHeight = captions.front()->boundingRect().height();
        int columns = 1;
        bool captioned = false;
        double diameter = -1;
        for (int c = 1; c <= count; ++c) {
            const int r = (count + c - 1) / c;
            const double cellWidth = plot.width() / c;
            const double cellHeight = plot.height() / r;
            const bool fits = widest + kTextRoom <= cellWidth && cellHeight - captionHeight >= kSmallestPie;
            const double d = std::max(0.0, std::min(cellWidth, cellHeight - (fits ? captionHeight : 0)) * 0.85);
            if ((fits && !captioned) || (fits == captioned && d > diameter)) {
                columns = c;
                captioned = fits;
                diameter = d;
            }
        }
        const int rows = (count + columns - 1) / columns;
        const double cellWidth = plot.width() / columns;
        const double cellHeight = plot.height() / rows;
        const double below = captioned ? captionHeight : 0;
        const double shorter = std::min(plot.width(), plot.height());
        for (int i = 0; i < count; ++i) {
            const double factor = proportional ? (largest > 0 ? std::sqrt(totals[std::size_t(i)] / largest) : 0) : 1;
            const double x = (i % columns + 0.5) * cellWidth;
            const double y = (i / columns) * cellHeight + (cellHeight - below) / 2;
            pies[std::size_t(i)]->setHorizontalPosition(x / plot.width());
            pies[std::size_t(i)]->setVerticalPosition(y / plot.height());
            pies[std::size_t(i)]->setPieSize(diameter * factor / shorter);
            QGraphicsSimpleTextItem *caption = captions[std::size_t(i)];
            caption->setVisible(captioned);
            caption->setPos(plot.left() + x - caption->boundingRect().width() / 2, plot.top() + y + diameter / 2);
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
    QGraphicsSimpleTextItem *item = legendTitleItem(title, legend->font(), legend);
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
        // Laid out now, with the passes the chart's own rules ask for, so
        // that the sheet shows what the window would at this size.
        for (int pass = 0; pass < 8 && chart->layout() && !chart->layout()->isActivated(); ++pass)
            chart->layout()->activate();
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
    case ChartKind::Pie: addPie(*chart, data, texts.legend); return chart;
    case ChartKind::PiesFixed: addPies(*chart, data, false); break;
    case ChartKind::PiesProportional: addPies(*chart, data, true); break;
    }
    setLegendTitle(*chart, texts.legend);
    return chart;
}

QString legendTitle(const QChart &chart)
{
    QList<QGraphicsItem *> items = chart.childItems();
    while (!items.isEmpty()) {
        QGraphicsItem *item = items.takeFirst();
        if (item->data(0) == kLegendTitle)
            return static_cast<QGraphicsSimpleTextItem *>(item)->text();
        items << item->childItems();
    }
    return {};
}

QStringList chartLabels(const QChart &chart)
{
    const AxisRules *rules = rulesOf(chart);
    return rules ? rules->names() : QStringList();
}

QString axisTitle(const QChart &chart, Qt::Orientation orientation)
{
    const AxisRules *rules = rulesOf(chart);
    return rules ? rules->title(orientation) : QString();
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
