#pragma once

#include <QPageLayout>
#include <QSizeF>

class QPainter;
class QPrinter;
class QString;

namespace melvorn::stampa {

// Pages ready to be drawn, as the preview, the printers and the PDF files
// take them: the documents of our report library and the recorded pages of
// our print engines.
class PagineStampabili
{
public:
    virtual ~PagineStampabili() = default;

    virtual int pagine() const = 0;
    // Every page has this size; wider than high is a landscape sheet.
    virtual QSizeF dimensioneMm() const = 0;
    // Draws one page with the sheet's top-left corner at the painter's
    // origin; puntiPerMm is the device's resolution (printer: dpi / 25.4).
    virtual void disegnaPagina(QPainter &painter, int indice, double puntiPerMm) const = 0;

    // The sheet's size and orientation, without margins; A4 within a
    // millimetre is A4, so that printers and PDF readers know it by name.
    QPageLayout layoutPagina() const;
    // Gives the printer layoutPagina(), the whole sheet to draw on.
    void impostaPagina(QPrinter &printer) const;
    // Draws the pages on a painter already begun on the printer: one sheet
    // each, all of them or the printer's range. False when the printer
    // stopped with an error.
    bool disegna(QPrinter &printer, QPainter &painter) const;
    // impostaPagina, then every page through a painter of its own. False
    // when the printer could not be started or stopped with an error.
    bool stampa(QPrinter &printer) const;
    // Every page into a PDF file, written whole (file::FileIntero): a
    // failure leaves an earlier file as it was. Throws file::ErroreFile.
    void scriviPdf(const QString &file, const QString &titolo) const;
};

} // namespace melvorn::stampa
