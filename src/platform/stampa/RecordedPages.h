#pragma once

#include "platform/stampa/PagineStampabili.h"

#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QImage;
class QPainter;

// Printed pages recorded once as compact display lists and drawn as often as
// needed by one painting routine: on the preview, a printer, a PDF file or
// an image. A print engine records here; it never paints a device itself.
// Lengths are millimetres from the top-left corner of the sheet.
namespace melvorn::stampa {

// A font as pages keep it: the size is in points whatever the device.
struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    bool operator==(const FontSpec &) const = default;
};

// Measures of one font in millimetres, whatever the device that draws it.
class FontMeasure
{
public:
    explicit FontMeasure(const FontSpec &font);

    double width(const QString &text) const;
    double lineSpacing() const;

private:
    QFontMetricsF m_metrics;
};

// Something a page shows that is drawn by code of its own (a chart): it
// draws itself into a rectangle given in the device's units.
class PageDrawing
{
public:
    virtual ~PageDrawing() = default;
    virtual void draw(QPainter &painter, const QRectF &target) const = 0;
};

class RecordedPages final : public PagineStampabili
{
public:
    struct Item
    {
        enum class Kind : std::uint8_t { Text, Line, Fill, Drawing };
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // Text, Fill, Drawing: the rectangle; Line: from (x1,y1) to (x2,y2)
        QRgb color = 0xff000000;
        std::int32_t text = -1;              // Text: index into the texts; Drawing: into the drawings
        std::uint16_t font = 0;
        std::uint16_t flags = 0;             // Text: Qt::AlignmentFlag and Qt::TextFlag values
        Kind kind = Kind::Text;
    };

    // Every page has this size; wider than high is a landscape sheet.
    explicit RecordedPages(const QSizeF &pageMm = QSizeF(210, 297));

    QSizeF pageSizeMm() const { return m_pageMm; }
    bool isLandscape() const { return m_pageMm.width() > m_pageMm.height(); }

    // The index of the font, added when new.
    int fontIndex(const FontSpec &font);
    const FontSpec &font(int index) const { return m_fonts.at(std::size_t(index)); }

    // Starts a new empty page at the end; the calls below add to it.
    void newPage();
    int pageCount() const { return int(m_pages.size()); }

    // Text in the rectangle, aligned by flags; what passes the rectangle is
    // clipped. A single line unless flags ask for word wrap.
    void text(const QRectF &mm, const QString &text, int font, int flags, QRgb color = 0xff000000);
    // A hairline: the thinnest line the device draws.
    void line(const QPointF &from, const QPointF &to, QRgb color = 0xff000000);
    void fill(const QRectF &mm, QRgb color);
    // A drawing of its own in the rectangle; the pages share it with
    // their copies.
    void drawing(const QRectF &mm, std::shared_ptr<const PageDrawing> drawing);

    // Replaces a placeholder in every text recorded so far (values known
    // only at the end, such as the page count).
    void replaceInTexts(const QString &placeholder, const QString &value);

    const std::vector<Item> &items(int page) const { return m_pages.at(std::size_t(page)); }
    const QString &text(const Item &item) const { return m_texts.at(std::size_t(item.text)); }
    // The texts of a page in recording order, for readers and tests.
    QStringList texts(int page) const;

    // The painting routine: page `page` with the sheet's top-left corner at
    // the painter's origin; dotsPerMm is the device's resolution.
    void paint(QPainter &painter, int page, double dotsPerMm) const;

    int pagine() const override { return pageCount(); }
    QSizeF dimensioneMm() const override { return m_pageMm; }
    void disegnaPagina(QPainter &painter, int index, double dotsPerMm) const override
    {
        paint(painter, index, dotsPerMm);
    }
    // A PDF file of the pages: written beside and put in place at the end,
    // so that a failure leaves an earlier file whole. False with the reason,
    // in Italian.
    bool writePdf(const QString &file, const QString &title, QString *why = nullptr) const;
    // One page as an image (white sheet) at the given resolution.
    QImage pageImage(int page, double dotsPerMm) const;

private:
    QSizeF m_pageMm;
    std::vector<FontSpec> m_fonts;
    std::vector<QString> m_texts;
    std::vector<std::shared_ptr<const PageDrawing>> m_drawings;
    std::vector<std::vector<Item>> m_pages;
};

} // namespace melvorn::stampa
