#include "platform/stampa/PagineStampabili.h"

#include "platform/ScritturaFile.h"
#include "platform/Spooler.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace melvorn::stampa {

QPageLayout PagineStampabili::layoutPagina() const
{
    // A landscape sheet is a portrait size turned: printers know the sizes upright.
    const QSizeF mm = dimensioneMm();
    const bool orizzontale = mm.width() > mm.height();
    const QSizeF verticale = orizzontale ? mm.transposed() : mm;
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const bool eA4 = std::abs(verticale.width() - a4.width()) <= 1 && std::abs(verticale.height() - a4.height()) <= 1;
    return QPageLayout(eA4 ? QPageSize(QPageSize::A4) : QPageSize(verticale, QPageSize::Millimeter),
                       orizzontale ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

void PagineStampabili::impostaPagina(QPrinter &printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(layoutPagina());
}

bool PagineStampabili::disegna(QPrinter &printer, QPainter &painter) const
{
    const double puntiPerMm = printer.resolution() / 25.4;
    // The pages the print dialog chose; 0 means from the first, to the last.
    const int primo = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int ultimo = printer.toPage() > 0 ? qMin(printer.toPage(), pagine()) - 1 : pagine() - 1;
    for (int i = primo; i <= ultimo; ++i) {
        if (i > primo && !printer.newPage())
            return false;
        disegnaPagina(painter, i, puntiPerMm);
    }
    return printer.printerState() != QPrinter::Error;
}

bool PagineStampabili::stampa(QPrinter &printer) const
{
    impostaPagina(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool fatto = disegna(printer, painter);
    painter.end();
    if (!fatto || printer.printerState() == QPrinter::Error)
        return false;
    // A print server's queue: the driver hands the job over at the end and
    // keeps quiet when the server refuses it (a queue that refuses jobs, a
    // server stopped); the outcome is the last request's.
    const bool suCoda = printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    return !suCoda || spooler::UltimaRichiestaRiuscita();
}

void PagineStampabili::scriviPdf(const QString &file, const QString &titolo) const
{
    file::FileIntero pdf(file);
    {
        QPdfWriter writer(&pdf.dispositivo());
        writer.setTitle(titolo);
        writer.setCreator(QStringLiteral("melvorn"));
        writer.setPageLayout(layoutPagina());
        QPainter painter;
        if (!painter.begin(&writer))
            throw file::ErroreFile(
                QStringLiteral("Impossibile scrivere il file \"%1\": documento PDF non iniziato").arg(file), 0);
        const double puntiPerMm = writer.resolution() / 25.4;
        for (int i = 0; i < pagine(); ++i) {
            if (i > 0)
                writer.newPage();
            disegnaPagina(painter, i, puntiPerMm);
        }
        painter.end();
    }
    pdf.conferma();
}

} // namespace melvorn::stampa
