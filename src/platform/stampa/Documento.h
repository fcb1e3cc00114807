#pragma once

#include "platform/stampa/PagineStampabili.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QPrinter;

// Printed pages laid out once and drawn as often as needed: in the preview,
// on a printer, into a PDF file. A print engine records its pages here and
// hands the document to the preview; it never paints a device itself.
namespace melvorn::stampa {

// A font as pages keep it: the size is in points whatever the device.
struct Carattere
{
    QString famiglia = QString::fromLatin1("Arial");
    double punti = 10;
    bool grassetto = false;
    bool corsivo = false;
};

// The width a single line of text takes on the page, in millimetres.
double LarghezzaTestoMm(const QString &Testo, const Carattere &Carattere);

// One recorded page. Lengths are millimetres from the page's top-left corner.
class Pagina
{
public:
    // Text inside the rectangle, aligned and clipped to it; with aCapo it
    // breaks into lines at word boundaries.
    void testo(const QRectF &mm, const QString &testo, const Carattere &carattere,
               Qt::Alignment allineamento = Qt::AlignLeft | Qt::AlignVCenter, bool aCapo = false,
               const QColor &colore = Qt::black);
    // The image stretched over the rectangle (keeping its proportions is the caller's choice).
    void immagine(const QRectF &mm, const QImage &immagine);
    void linea(const QPointF &da, const QPointF &a, double spessoreMm = 0.2, const QColor &colore = Qt::black);
    // An invalid colour leaves the border or the inside undrawn.
    void rettangolo(const QRectF &mm, double spessoreMm = 0.2, const QColor &bordo = Qt::black,
                    const QColor &riempimento = QColor());

    // Draws the page with its top-left corner at the painter's origin;
    // puntiPerMm is the device's resolution (printer: dpi / 25.4).
    void disegna(QPainter &painter, double puntiPerMm) const;

    struct Elemento
    {
        enum class Tipo { Testo, Immagine, Linea, Rettangolo };
        Tipo tipo = Tipo::Testo;
        QRectF mm; // Linea: from topLeft to bottomRight
        QString testo;
        Carattere carattere;
        int allineamento = 0;
        bool aCapo = false;
        QImage immagine;
        double spessoreMm = 0;
        QColor colore;       // text, line and border
        QColor riempimento;
    };
    const std::vector<Elemento> &elementi() const { return m_elementi; }

private:
    std::vector<Elemento> m_elementi;
};

// Pages of one size, in order.
class Documento final : public PagineStampabili
{
public:
    // An A4 portrait page unless told otherwise.
    explicit Documento(const QSizeF &paginaMm = QSizeF(210, 297));

    QSizeF dimensionePagina() const { return m_paginaMm; }
    QSizeF dimensioneMm() const override { return m_paginaMm; }
    // Adds a blank page at the end and returns it.
    Pagina &nuovaPagina();
    int pagine() const override { return int(m_pagine.size()); }
    const Pagina &pagina(int indice) const { return m_pagine.at(size_t(indice)); }

    void disegnaPagina(QPainter &painter, int indice, double puntiPerMm) const override;

private:
    QSizeF m_paginaMm;
    std::vector<Pagina> m_pagine;
};

} // namespace melvorn::stampa
