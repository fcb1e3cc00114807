#include "platform/stampa/RecordedPages.h"

#include "platform/ErroreSistema.h"
#include "platform/ScritturaFile.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace melvorn::stampa {
namespace {

// Texts are measured in hundredths of a millimetre: fonts get a pixel size
// in those units, so that a text measures the same whatever the device.
constexpr double kUnitsPerMm = 100;
constexpr double kUnitsPerPoint = 25.4 / 72 * kUnitsPerMm;

// The font without its size. A copy of its own of the family's name: the
// font caches keep it, also after a library that drew the pages has been
// unloaded.
QFont withoutSize(const FontSpec &spec)
{
    QFont f(QString(spec.family.constData(), spec.family.size()));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeout);
    // Hinting would fit glyphs to pixels: the measures would change with the device.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont measuringFont(const FontSpec &spec)
{
    QFont f = withoutSize(spec);
    f.setPixelSize(qMax(1, int(std::lround(spec.points * kUnitsPerPoint))));
    return f;
}

// An item of the kind over the rectangle.
RecordedPages::Item boxItem(RecordedPages::Item::Kind kind, const QRectF &mm)
{
    RecordedPages::Item item;
    item.kind = kind;
    item.x1 = float(mm.left());
    item.y1 = float(mm.top());
    item.x2 = float(mm.right());
    item.y2 = float(mm.bottom());
    return item;
}

} // namespace

FontMeasure::FontMeasure(const FontSpec &font) : m_metrics(measuringFont(font)) {}

double FontMeasure::width(const QString &text) const { return m_metrics.horizontalAdvance(text) / kUnitsPerMm; }

double FontMeasure::lineSpacing() const { return m_metrics.lineSpacing() / kUnitsPerMm; }

RecordedPages::RecordedPages(const QSizeF &pageMm) : m_pageMm(pageMm) {}

int RecordedPages::fontIndex(const FontSpec &font)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return int(i);
    m_fonts.push_back(font);
    return int(m_fonts.size() - 1);
}

void RecordedPages::newPage() { m_pages.emplace_back(); }

void RecordedPages::text(const QRectF &mm, const QString &text, int font, int flags, QRgb color)
{
    Item item = boxItem(Item::Kind::Text, mm);
    item.color = color;
    item.font = std::uint16_t(font);
    item.flags = std::uint16_t(flags);
    item.text = std::int32_t(m_texts.size());
    m_texts.push_back(text);
    m_pages.back().push_back(item);
}

void RecordedPages::line(const QPointF &from, const QPointF &to, QRgb color)
{
    Item item;
    item.kind = Item::Kind::Line;
    item.x1 = float(from.x());
    item.y1 = float(from.y());
    item.x2 = float(to.x());
    item.y2 = float(to.y());
    item.color = color;
    m_pages.back().push_back(item);
}

void RecordedPages::fill(const QRectF &mm, QRgb color)
{
    Item item = boxItem(Item::Kind::Fill, mm);
    item.color = color;
    m_pages.back().push_back(item);
}

void RecordedPages::drawing(const QRectF &mm, std::shared_ptr<const PageDrawing> drawing)
{
    Item item = boxItem(Item::Kind::Drawing, mm);
    item.text = std::int32_t(m_drawings.size());
    m_drawings.push_back(std::move(drawing));
    m_pages.back().push_back(item);
}

void RecordedPages::replaceInTexts(const QString &placeholder, const QString &value)
{
    for (QString &t : m_texts)
        if (t.contains(placeholder))
            t.replace(placeholder, value);
}

QStringList RecordedPages::texts(int page) const
{
    QStringList out;
    for (const Item &item : items(page))
        if (item.kind == Item::Kind::Text)
            out << text(item);
    return out;
}

void RecordedPages::paint(QPainter &painter, int page, double dotsPerMm) const
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // In the device's own units (a scaled painter draws text much slower):
    // positions in dots, fonts in points as the device counts them.
    const double pointScale = dotsPerMm * 25.4 / painter.device()->logicalDpiY();

    std::vector<QFont> fonts(m_fonts.size());
    std::vector<bool> made(m_fonts.size(), false);
    int currentFont = -1;
    QRgb currentColor = 0;
    bool penSet = false;
    auto usePen = [&](QRgb color) {
        if (!penSet || color != currentColor) {
            QPen pen(QColor::fromRgba(color), 0); // cosmetic: a hairline on every device
            painter.setPen(pen);
            currentColor = color;
            penSet = true;
        }
    };

    const auto u = [dotsPerMm](float mm) { return double(mm) * dotsPerMm; };
    for (const Item &item : items(page)) {
        switch (item.kind) {
        case Item::Kind::Text: {
            if (item.font != currentFont) {
                if (!made[item.font]) {
                    QFont q = withoutSize(m_fonts[item.font]);
                    q.setPointSizeF(m_fonts[item.font].points * pointScale);
                    fonts[item.font] = q;
                    made[item.font] = true;
                }
                painter.setFont(fonts[item.font]);
                currentFont = item.font;
            }
            usePen(item.color);
            painter.drawText(QRectF(QPointF(u(item.x1), u(item.y1)), QPointF(u(item.x2), u(item.y2))), item.flags,
                             m_texts[std::size_t(item.text)]);
            break;
        }
        case Item::Kind::Line:
            usePen(item.color);
            painter.drawLine(QPointF(u(item.x1), u(item.y1)), QPointF(u(item.x2), u(item.y2)));
            break;
        case Item::Kind::Fill:
            painter.fillRect(QRectF(QPointF(u(item.x1), u(item.y1)), QPointF(u(item.x2), u(item.y2))),
                             QColor::fromRgba(item.color));
            break;
        case Item::Kind::Drawing:
            // The drawing may change the painter as it likes; restore gives back our font and pen.
            painter.save();
            m_drawings[std::size_t(item.text)]->draw(
                painter, QRectF(QPointF(u(item.x1), u(item.y1)), QPointF(u(item.x2), u(item.y2))));
            painter.restore();
            break;
        }
    }
    painter.restore();
}

bool RecordedPages::writePdf(const QString &file, const QString &title, QString *why) const
{
    try {
        scriviPdf(file, title);
        return true;
    } catch (const file::ErroreFile &e) {
        // The caller names the file; the system's cause is what it lacks.
        if (why)
            *why = e.codice() ? sistema::causa(e.codice()) : e.messaggio();
        return false;
    }
}

QImage RecordedPages::pageImage(int page, double dotsPerMm) const
{
    QImage image(int(std::lround(m_pageMm.width() * dotsPerMm)), int(std::lround(m_pageMm.height() * dotsPerMm)),
                 QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, page, dotsPerMm);
    painter.end();
    return image;
}

} // namespace melvorn::stampa
