#pragma once

class QPainter;
class QPrinter;

namespace melvorn::stampa {

// Pages ready to be drawn, as the preview, the printers and the PDF files
// take them: the documents of our report library and the recorded pages of
// our print engines.
class PagineStampabili
{
public:
    virtual ~PagineStampabili() = default;

    virtual int pagine() const = 0;
    // Gives the printer the pages' size and orientation, without margins.
    virtual void impostaPagina(QPrinter &printer) const = 0;
    // Draws the pages on a painter already begun on the printer: one sheet
    // each, all of them or the printer's range. False when the printer
    // stopped with an error.
    virtual bool disegna(QPrinter &printer, QPainter &painter) const = 0;
    // impostaPagina, then every page through a painter of its own. False
    // when the printer could not be started or stopped with an error.
    bool stampa(QPrinter &printer) const;
};

} // namespace melvorn::stampa
