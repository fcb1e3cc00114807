/*
 * Shows recorded pages in a modal dialog built on QPrintPreviewWidget, with a toolbar for page
 * moves, zoom, printing, PDF export and closing. The preview renders to its own high-resolution
 * printer, which the pages set up before the widget is built. Each paintRequested signal hands a
 * painter on that printer to RecordedPages::paintOn. The caller's placement overrides size,
 * position and zoom only after the layout is built, and the zoom is applied after the first
 * updatePreview. Printing and PDF export run their own dialogs and report a failure through
 * messages::error.
 */
#include "platform/pages/PagePreview.h"

#include "platform/Messages.h"
#include "platform/pages/RecordedPages.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace melvorn::pages {

// Private state behind the d pointer; the pages are held by reference, so the RecordedPages object
// must outlive the dialog.
struct PagePreview::Data
{
    Data(const RecordedPages &p, const QString &t) : pages(p), title(t) {}

    const RecordedPages &pages;
    QString title;
    // The printer the preview renders to, distinct from the one printPages creates for real
    // output.
    QPrinter printer{QPrinter::HighResolution};
    QPrintPreviewWidget *view = nullptr;
    QLabel *pageLabel = nullptr;
};

PagePreview::PagePreview(const RecordedPages &pages, const QString &title, const PreviewPlacement &placement,
                         QWidget *parent)
    : QDialog(parent), d(std::make_unique<Data>(pages, title))
{
    setObjectName(QStringLiteral("AnteprimaForm"));
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    resize(900, 760);

    d->printer.setDocName(title);
    // The pages set up the printer before the preview widget is built on it, so the widget starts
    // from their page settings.
    pages.setUpPrinter(d->printer);
    d->view = new QPrintPreviewWidget(&d->printer, this);
    d->view->setObjectName(QStringLiteral("Anteprima"));
    d->view->setViewMode(QPrintPreviewWidget::SinglePageView);
    // Whenever the widget regenerates the preview it asks for the pages again; the painter opened
    // here on the widget's printer is passed to the pages to draw.
    connect(d->view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        QPainter painter(printer);
        d->pages.paintOn(*printer, painter);
    });

    // Makes a text-only tool button parented to the dialog and named with the given Latin-1 object
    // name.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    QToolButton *first = button("ButtonPrimaPagina", QStringLiteral("|<"));
    QToolButton *previous = button("ButtonPaginaPrecedente", QStringLiteral("<"));
    QToolButton *next = button("ButtonPaginaSuccessiva", QStringLiteral(">"));
    QToolButton *last = button("ButtonUltimaPagina", QStringLiteral(">|"));
    d->pageLabel = new QLabel(this);
    d->pageLabel->setObjectName(QStringLiteral("LabelPagina"));
    QToolButton *zoomOut = button("ButtonZoomMeno", QStringLiteral("-"));
    QToolButton *zoomIn = button("ButtonZoomPiu", QStringLiteral("+"));
    QToolButton *fitWidth = button("ButtonAdattaLarghezza", QStringLiteral("Larghezza pagina"));
    QToolButton *fitPage = button("ButtonPaginaIntera", QStringLiteral("Pagina intera"));
    QToolButton *print = button("ButtonStampa", QStringLiteral("Stampa"));
    QToolButton *pdf = button("ButtonPdf", QStringLiteral("PDF"));
    QToolButton *close = button("ButtonChiudi", QStringLiteral("Chiudi"));

    // Navigation buttons with the page label between them, then zoom and fit, sit on the left; the
    // stretch pushes print, PDF and close to the right edge.
    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(previous),
                       static_cast<QWidget *>(d->pageLabel), static_cast<QWidget *>(next),
                       static_cast<QWidget *>(last), static_cast<QWidget *>(zoomOut), static_cast<QWidget *>(zoomIn),
                       static_cast<QWidget *>(fitWidth), static_cast<QWidget *>(fitPage)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(d->view, 1);

    // Writes the label as current page of page count, for example "Pagina 3 di 10"; it runs on
    // every previewChanged and once at the end of the constructor.
    auto showPage = [this] {
        d->pageLabel->setText(QStringLiteral("Pagina %1 di %2").arg(d->view->currentPage()).arg(d->view->pageCount()));
    };
    connect(d->view, &QPrintPreviewWidget::previewChanged, this, showPage);
    connect(first, &QToolButton::clicked, this, [this] { d->view->setCurrentPage(1); });
    connect(previous, &QToolButton::clicked, this, [this] { d->view->setCurrentPage(d->view->currentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { d->view->setCurrentPage(d->view->currentPage() + 1); });
    connect(last, &QToolButton::clicked, this, [this] { d->view->setCurrentPage(d->view->pageCount()); });
    // The zoom and fit connections use the view as context object, so Qt drops them once the view
    // is destroyed.
    connect(zoomOut, &QToolButton::clicked, d->view, [this] { d->view->zoomOut(); });
    connect(zoomIn, &QToolButton::clicked, d->view, [this] { d->view->zoomIn(); });
    connect(fitWidth, &QToolButton::clicked, d->view, &QPrintPreviewWidget::fitToWidth);
    connect(fitPage, &QToolButton::clicked, d->view, &QPrintPreviewWidget::fitInView);
    connect(print, &QToolButton::clicked, this, &PagePreview::printPages);
    connect(pdf, &QToolButton::clicked, this, &PagePreview::savePdf);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    // A size is applied only when both width and height are positive, and a position only when
    // both left and top are zero or more; otherwise the 900 by 760 size and the window system's
    // position remain.
    if (placement.width > 0 && placement.height > 0)
        resize(placement.width, placement.height);
    if (placement.left >= 0 && placement.top >= 0)
        move(placement.left, placement.top);
    // The preview is generated before the zoom is set; a zoomPercent of 150 gives factor 1.5, and
    // zero or less falls back to fitting the page width.
    d->view->updatePreview();
    if (placement.zoomPercent > 0)
        d->view->setZoomFactor(placement.zoomPercent / 100.0);
    else
        d->view->fitToWidth();
    showPage();
}

PagePreview::~PagePreview() = default;

const RecordedPages &PagePreview::pages() const { return d->pages; }

int PagePreview::currentPage() const { return d->view->currentPage(); }

void PagePreview::printPages()
{
    // A fresh printer receives the print dialog's choices, so the preview's printer keeps the
    // setup it was built with.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(d->title);
    d->pages.setUpPrinter(printer);
    QPrintDialog dialog(&printer, this);
    // Limits the dialog's page range to 1 through the page count; cancelling returns without
    // printing.
    dialog.setMinMax(1, d->pages.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A false result from print is reported with the name of the printer chosen in the dialog.
    if (!d->pages.print(printer))
        messages::error(QStringLiteral("Stampa non riuscita sulla stampante %1").arg(printer.printerName()), {}, this);
}

void PagePreview::savePdf()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Salva come PDF"), QString(),
                                                      QStringLiteral("File PDF (*.pdf)"));
    // An empty name means the save dialog was cancelled, and nothing is written.
    if (file.isEmpty())
        return;
    QString why;
    // When writePdf returns false, the text it leaves in why is shown on a new line after the file
    // name.
    if (!d->pages.writePdf(file, d->title, &why))
        messages::error(QStringLiteral("Impossibile scrivere il file %1:\r\n%2").arg(file, why), {}, this);
}

} // namespace melvorn::pages
