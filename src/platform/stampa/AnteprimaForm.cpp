/*
 * Shows printable pages in a preview dialog and offers printing and PDF saving, both also
 * available as free functions that the dialog's buttons call. The preview draws on its own
 * high-resolution printer, set up by PagineStampabili::impostaPagina, and each paintRequested
 * signal hands a painter to disegna. Page moves are clamped to the pages that exist and refresh
 * the page label themselves. StampaConDialogo either prints straight to the default printer or
 * goes through the print dialog, while SalvaPdfConDialogo proposes a file named from the title in
 * the user's documents folder.
 */
#include "platform/stampa/AnteprimaForm.h"

#include "platform/Messages.h"
#include "platform/ScritturaFile.h"
#include "platform/stampa/PagineStampabili.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>


namespace melvorn::stampa {

// State behind the d pointer; documento is a reference, so the pages must outlive the form, and
// nascondiOpzioni is passed on to every print started from the Stampa button.
struct TAnteprimaForm::Dati
{
    Dati(const PagineStampabili &Documento, const QString &Titolo, bool Nascondi)
        : documento(Documento), titolo(Titolo), nascondiOpzioni(Nascondi)
    {
    }

    const PagineStampabili &documento;
    QString titolo;
    bool nascondiOpzioni;
    // The printer the preview renders to; each print and PDF export works on its own objects
    // instead.
    QPrinter printer{QPrinter::HighResolution};
    QPrintPreviewWidget *anteprima = nullptr;
    QLabel *labelPagina = nullptr;
};

TAnteprimaForm::TAnteprimaForm(const PagineStampabili &Documento, const QString &Titolo, bool NascondiOpzioniStampa,
                               QWidget *parent)
    : QDialog(parent), d(std::make_unique<Dati>(Documento, Titolo, NascondiOpzioniStampa))
{
    setObjectName(QStringLiteral("AnteprimaForm"));
    setWindowTitle(Titolo);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 760);

    d->printer.setDocName(Titolo);
    // The document sets up the printer before the preview widget is built on it, so the widget
    // starts from the document's page settings.
    Documento.impostaPagina(d->printer);
    d->anteprima = new QPrintPreviewWidget(&d->printer, this);
    d->anteprima->setObjectName(QStringLiteral("Anteprima"));
    d->anteprima->setViewMode(QPrintPreviewWidget::SinglePageView);
    // Fitting to width is requested before the preview is first generated at the end of the
    // constructor.
    d->anteprima->fitToWidth();
    // Each regeneration of the preview opens a painter on the widget's printer and lets the
    // document draw its pages with it.
    connect(d->anteprima, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        QPainter painter(printer);
        d->documento.disegna(*printer, painter);
    });

    // Makes a text-only tool button parented to the form and named with the given Latin-1 object
    // name.
    auto pulsante = [this](const char *nome, const QString &testo) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(testo);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    QToolButton *prima = pulsante("ButtonPrimaPagina", QStringLiteral("|<"));
    QToolButton *precedente = pulsante("ButtonPaginaPrecedente", QStringLiteral("<"));
    QToolButton *successiva = pulsante("ButtonPaginaSuccessiva", QStringLiteral(">"));
    QToolButton *ultima = pulsante("ButtonUltimaPagina", QStringLiteral(">|"));
    d->labelPagina = new QLabel(this);
    d->labelPagina->setObjectName(QStringLiteral("LabelPagina"));
    QToolButton *zoomMeno = pulsante("ButtonZoomMeno", QStringLiteral("-"));
    QToolButton *zoomPiu = pulsante("ButtonZoomPiu", QStringLiteral("+"));
    QToolButton *larghezza = pulsante("ButtonAdattaLarghezza", QStringLiteral("Larghezza pagina"));
    QToolButton *intera = pulsante("ButtonPaginaIntera", QStringLiteral("Pagina intera"));
    QToolButton *stampa = pulsante("ButtonStampa", QStringLiteral("Stampa"));
    QToolButton *pdf = pulsante("ButtonPdf", QStringLiteral("Salva PDF"));
    QToolButton *chiudi = pulsante("ButtonChiudi", QStringLiteral("Chiudi"));

    // One row in three groups: page moves with the label between them, a 16-pixel gap, then zoom
    // and fit; the stretch pushes Stampa, Salva PDF and Chiudi to the right.
    auto *barra = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(prima), static_cast<QWidget *>(precedente),
                       static_cast<QWidget *>(d->labelPagina), static_cast<QWidget *>(successiva),
                       static_cast<QWidget *>(ultima)})
        barra->addWidget(w);
    barra->addSpacing(16);
    for (QToolButton *b : {zoomMeno, zoomPiu, larghezza, intera})
        barra->addWidget(b);
    barra->addStretch();
    for (QToolButton *b : {stampa, pdf, chiudi})
        barra->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addWidget(d->anteprima, 1);

    // Writes the label as current page of page count, for example "Pagina 3 di 10".
    auto aggiornaPagina = [this] {
        d->labelPagina->setText(
            QStringLiteral("Pagina %1 di %2").arg(d->anteprima->currentPage()).arg(d->anteprima->pageCount()));
    };
    connect(d->anteprima, &QPrintPreviewWidget::previewChanged, this, aggiornaPagina);
    // Clamps the target to the existing pages, so at page 1 the previous button gives qBound(1, 0,
    // n) = 1 and stays put; the label is then refreshed straight away.
    auto vaiA = [this, aggiornaPagina](int pagina) {
        d->anteprima->setCurrentPage(qBound(1, pagina, d->anteprima->pageCount()));
        aggiornaPagina();
    };
    connect(prima, &QToolButton::clicked, this, [vaiA] { vaiA(1); });
    connect(precedente, &QToolButton::clicked, this, [this, vaiA] { vaiA(d->anteprima->currentPage() - 1); });
    connect(successiva, &QToolButton::clicked, this, [this, vaiA] { vaiA(d->anteprima->currentPage() + 1); });
    connect(ultima, &QToolButton::clicked, this, [this, vaiA] { vaiA(d->anteprima->pageCount()); });
    connect(zoomMeno, &QToolButton::clicked, this, [this] { d->anteprima->zoomOut(); });
    connect(zoomPiu, &QToolButton::clicked, this, [this] { d->anteprima->zoomIn(); });
    connect(larghezza, &QToolButton::clicked, this, [this] { d->anteprima->fitToWidth(); });
    connect(intera, &QToolButton::clicked, this, [this] { d->anteprima->fitInView(); });
    connect(stampa, &QToolButton::clicked, this, &TAnteprimaForm::Stampa);
    connect(pdf, &QToolButton::clicked, this, &TAnteprimaForm::SalvaPdf);
    connect(chiudi, &QToolButton::clicked, this, &TAnteprimaForm::accept);

    // Generates the preview once and fills the label for the first page.
    d->anteprima->updatePreview();
    aggiornaPagina();
}

TAnteprimaForm::~TAnteprimaForm() = default;

// Both buttons delegate to the free functions, with the form as parent of their dialogs and
// messages.
void TAnteprimaForm::Stampa() { StampaConDialogo(d->documento, d->titolo, d->nascondiOpzioni, this); }

void TAnteprimaForm::SalvaPdf() { SalvaPdfConDialogo(d->documento, d->titolo, this); }

void StampaConDialogo(const PagineStampabili &Documento, const QString &Titolo, bool NascondiOpzioniStampa,
                      QWidget *parent)
{
    // A fresh high-resolution printer per print, named after the title and set up by the document.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Titolo);
    Documento.impostaPagina(printer);
    // With options hidden no dialog opens: the system default printer is used with one copy, and
    // without a default printer a warning is shown and nothing prints.
    if (NascondiOpzioniStampa) {
        const QPrinterInfo predefinita = QPrinterInfo::defaultPrinter();
        if (predefinita.isNull()) {
            messages::warning(QStringLiteral("Nessuna stampante predefinita: impossibile stampare"), {}, parent);
            return;
        }
        printer.setPrinterName(predefinita.printerName());
        printer.setCopyCount(1);
    } else {
        QPrintDialog dialogo(&printer, parent);
        dialogo.setObjectName(QStringLiteral("PrintDialog"));
        // Limits the dialog's page range to 1 through the document's page count; cancelling
        // returns without printing.
        dialogo.setMinMax(1, Documento.pagine());
        if (dialogo.exec() != QDialog::Accepted)
            return;
    }
    // A false result from stampa is reported with the name of the printer used.
    if (!Documento.stampa(printer))
        messages::error(QStringLiteral("Stampa non riuscita sulla stampante %1").arg(printer.printerName()), {},
                        parent);
}

void SalvaPdfConDialogo(const PagineStampabili &Documento, const QString &Titolo, QWidget *parent)
{
    // Backslash, slash, colon, asterisk, question mark, double quote, angle brackets and bar each
    // become an underscore in the suggested name, so a title "Ordini 3/4" gives "Ordini 3_4"; a
    // title that is blank after trimming gives "Stampa".
    static const QRegularExpression nonAmmessi(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString nome = Titolo.trimmed();
    nome.replace(nonAmmessi, QStringLiteral("_"));
    if (nome.isEmpty())
        nome = QStringLiteral("Stampa");
    // The suggested path is the documents folder joined with the name and ".pdf"; setDefaultSuffix
    // adds "pdf" when the user types a name without a suffix.
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialogo(parent, QStringLiteral("Salva in PDF"), QDir(documenti).filePath(nome + QStringLiteral(".pdf")),
                        QStringLiteral("File PDF (*.pdf)"));
    dialogo.setObjectName(QStringLiteral("SalvaPdf"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setDefaultSuffix(QStringLiteral("pdf"));
    // Cancelling, or accepting with no file selected, returns without writing.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    const QString file = dialogo.selectedFiles().constFirst();
    // Only file::ErroreFile is caught here, and its message is shown; any other exception passes
    // to the caller.
    try {
        Documento.scriviPdf(file, Titolo);
    } catch (const file::ErroreFile &e) {
        messages::error(e.messaggio(), {}, parent);
    }
}

} // namespace melvorn::stampa
