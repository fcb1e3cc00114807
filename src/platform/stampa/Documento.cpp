/*
 * Records the elements of printed pages and replays them on any painter. Each Pagina method
 * appends one Elemento to the page's list in call order, with positions and lengths in
 * millimetres. disegna later scales the painter so that one unit is a hundredth of a millimetre
 * and draws the elements in that same order, so later ones cover earlier ones. Documento keeps the
 * pages of one size in a vector and draws one by index, the way the PagineStampabili printing and
 * PDF code asks for it.
 */
#include "platform/stampa/Documento.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <cmath>

namespace melvorn::stampa {

namespace {

// Pages are drawn in hundredths of a millimetre: fonts get their size in
// those units, so that text keeps its layout at every zoom and resolution.
constexpr double kUnita = 100;
// A point is 1/72 inch.
constexpr double kUnitaPerPunto = 25.4 / 72 * kUnita;

// Converts millimetres to the drawing unit: a 10 × 5 mm box at (2, 3) becomes 1000 × 500 units at
// (200, 300).
QRectF inUnita(const QRectF &mm)
{
    return QRectF(mm.x() * kUnita, mm.y() * kUnita, mm.width() * kUnita, mm.height() * kUnita);
}

QFont font(const Carattere &c)
{
    // A copy of its own: the font caches keep the name, also after a
    // library that drew the page has been unloaded.
    QFont f(QString(c.famiglia.constData(), c.famiglia.size()));
    // Example: 10 points × 35.28 units per point ≈ 352.8, rounded to 353 units, about 3.53 mm;
    // qMax keeps a zero, negative or tiny size at one unit.
    f.setPixelSize(qMax(1, int(std::lround(c.punti * kUnitaPerPunto))));
    f.setBold(c.grassetto);
    f.setItalic(c.corsivo);
    // Hinting would fit glyphs to the pixels of the recording scale.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPen penna(const QColor &colore, double spessoreMm)
{
    QPen p(colore);
    // A 0.2 mm line becomes 20 units wide; flat caps end a line exactly at its points, and mitre
    // joins keep rectangle corners sharp.
    p.setWidthF(spessoreMm * kUnita);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

} // namespace

double LarghezzaTestoMm(const QString &Testo, const Carattere &Carattere)
{
    // Measured with the same font that disegna draws with, so the width matches the drawn text; an
    // advance of 1500 units is 15 mm.
    return QFontMetricsF(font(Carattere)).horizontalAdvance(Testo) / kUnita;
}

void Pagina::testo(const QRectF &mm, const QString &testo, const Carattere &carattere, Qt::Alignment allineamento,
                   bool aCapo, const QColor &colore)
{
    Elemento e;
    e.tipo = Elemento::Tipo::Testo;
    e.mm = mm;
    e.testo = testo;
    e.carattere = carattere;
    e.allineamento = int(allineamento);
    e.aCapo = aCapo;
    e.colore = colore;
    m_elementi.push_back(std::move(e));
}

void Pagina::immagine(const QRectF &mm, const QImage &immagine)
{
    Elemento e;
    e.tipo = Elemento::Tipo::Immagine;
    e.mm = mm;
    e.immagine = immagine; // shared, not copied
    m_elementi.push_back(std::move(e));
}

void Pagina::linea(const QPointF &da, const QPointF &a, double spessoreMm, const QColor &colore)
{
    Elemento e;
    e.tipo = Elemento::Tipo::Linea;
    e.mm = QRectF(da, a);
    e.spessoreMm = spessoreMm;
    e.colore = colore;
    m_elementi.push_back(std::move(e));
}

void Pagina::rettangolo(const QRectF &mm, double spessoreMm, const QColor &bordo, const QColor &riempimento)
{
    Elemento e;
    e.tipo = Elemento::Tipo::Rettangolo;
    e.mm = mm;
    e.spessoreMm = spessoreMm;
    e.colore = bordo;
    e.riempimento = riempimento;
    m_elementi.push_back(std::move(e));
}

void Pagina::disegna(QPainter &painter, double puntiPerMm) const
{
    painter.save();
    // One unit becomes puntiPerMm / 100 device dots: at 600 dpi there are 23.62 dots per mm, so
    // 0.2362 dots per unit.
    painter.scale(puntiPerMm / kUnita, puntiPerMm / kUnita);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Elemento &e : m_elementi) {
        const QRectF r = inUnita(e.mm);
        switch (e.tipo) {
        case Elemento::Tipo::Testo: {
            // Saved and restored for each text so that its font, pen and clip to the rectangle do
            // not carry over into later elements.
            painter.save();
            painter.setFont(font(e.carattere));
            painter.setPen(e.colore);
            painter.setClipRect(r, Qt::IntersectClip);
            int flags = e.allineamento;
            // Without aCapo the text stays on one line, cut off at the rectangle's edges.
            if (e.aCapo)
                flags |= Qt::TextWordWrap;
            painter.drawText(r, flags, e.testo);
            painter.restore();
            break;
        }
        case Elemento::Tipo::Immagine:
            painter.drawImage(r, e.immagine);
            break;
        case Elemento::Tipo::Linea:
            painter.setPen(penna(e.colore, e.spessoreMm));
            // QRectF(da, a) keeps da as topLeft and a as bottomRight even when a lies left of or
            // above da, so the line runs from da to a.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case Elemento::Tipo::Rettangolo:
            // Pen and brush are set for every rectangle, since earlier lines or rectangles leave
            // theirs on the painter.
            painter.setPen(e.colore.isValid() ? penna(e.colore, e.spessoreMm) : QPen(Qt::NoPen));
            painter.setBrush(e.riempimento.isValid() ? QBrush(e.riempimento) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    painter.restore();
}

Documento::Documento(const QSizeF &paginaMm) : m_paginaMm(paginaMm) {}

Pagina &Documento::nuovaPagina()
{
    m_pagine.emplace_back();
    return m_pagine.back();
}

void Documento::disegnaPagina(QPainter &painter, int indice, double puntiPerMm) const
{
    // pagina uses vector::at, so an index outside 0 to pagine() - 1 throws std::out_of_range.
    pagina(indice).disegna(painter, puntiPerMm);
}

} // namespace melvorn::stampa
