/*
 * Builds the Qt dialogs around report printing. A non-modal box shows throttled progress text and
 * a percentage. A modal dialog chooses preview, printer or PDF file, with copies and a file
 * picker; it refuses OK until the chosen destination has what it needs. Two helpers open a
 * recorded-pages preview at a saved size, position and zoom, and a project text editor; both block
 * until the user closes them.
 */
#include "platform/llengine/LlDialogs.h"

#include "platform/Messages.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/EditorTestoForm.h"
#include "platform/stampa/RecordedPages.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>


namespace melvorn::ll {

ProgressBox::ProgressBox(QWidget *parent, const QString &title) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(title);
    setModal(false);
    // Fixed at 400 by 110 pixels; the label takes the spare height and wraps long text.
    setFixedSize(400, 110);
    LabelTesto = new QLabel(this);
    LabelTesto->setObjectName(QStringLiteral("LabelTesto"));
    LabelTesto->setAlignment(Qt::AlignCenter);
    LabelTesto->setWordWrap(true);
    BarraProgresso = new QProgressBar(this);
    BarraProgresso->setObjectName(QStringLiteral("BarraProgresso"));
    BarraProgresso->setRange(0, 100);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelTesto, 1);
    layout->addWidget(BarraProgresso);
}

void ProgressBox::setText(const QString &text, int percent)
{
    const int value = qBound(0, percent, 100);
    // Repaints at most once per RepaintIntervalMs. The first call and any call at 100% always
    // paint. A skipped call discards its text and percentage, so the box may briefly show an
    // earlier step.
    const bool due = !m_lastRepaint.isValid() || m_lastRepaint.elapsed() >= RepaintIntervalMs || value >= 100;
    if (!due)
        return;
    LabelTesto->setText(text);
    BarraProgresso->setValue(value);
    repaint();
    // Lets the box paint during a long job without handling clicks or keys, so the user cannot
    // start anything while the work runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The timer restarts after the events are processed, so the interval counts from the end of
    // the last repaint.
    m_lastRepaint.start();
}

PrintOptionsDialog::PrintOptionsDialog(QWidget *parent, const QString &title, const Choice &choice,
                                       const QStringList &printers)
    : QDialog(parent), m_copiesHidden(choice.copiesHidden)
{
    setObjectName(QStringLiteral("PrintOptionsDialog"));
    setWindowTitle(title);
    setModal(true);

    ComboDestinazione = new QComboBox(this);
    ComboDestinazione->setObjectName(QStringLiteral("ComboDestinazione"));
    ComboDestinazione->addItem(QStringLiteral("Anteprima"), LlDestPreview);
    ComboDestinazione->addItem(QStringLiteral("Stampante"), LlDestPrinter);
    ComboDestinazione->addItem(QStringLiteral("File PDF"), LlDestPdf);
    // An unknown destination makes findData return -1, and qMax falls back to the first entry,
    // Anteprima.
    ComboDestinazione->setCurrentIndex(qMax(0, ComboDestinazione->findData(choice.destination)));

    ComboStampante = new QComboBox(this);
    ComboStampante->setObjectName(QStringLiteral("ComboStampante"));
    ComboStampante->addItems(printers);
    if (!choice.printer.isEmpty())
        ComboStampante->setCurrentIndex(qMax(0, printers.indexOf(choice.printer)));

    SpinCopie = new QSpinBox(this);
    SpinCopie->setObjectName(QStringLiteral("SpinCopie"));
    // The copy count is kept between 1 and 999; a saved count of zero or less starts at 1.
    SpinCopie->setRange(1, 999);
    SpinCopie->setValue(qMax(1, choice.copies));

    EditFilePdf = new QLineEdit(choice.pdfFile, this);
    EditFilePdf->setObjectName(QStringLiteral("EditFilePdf"));
    auto *sfoglia = new QPushButton(QStringLiteral("Sfoglia"), this);
    sfoglia->setObjectName(QStringLiteral("ButtonSfoglia"));
    auto *pdfRow = new QHBoxLayout;
    pdfRow->addWidget(EditFilePdf, 1);
    pdfRow->addWidget(sfoglia);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Destinazione:"), ComboDestinazione);
    form->addRow(QStringLiteral("Stampante:"), ComboStampante);
    m_labelCopies = new QLabel(QStringLiteral("Copie:"), this);
    form->addRow(m_labelCopies, SpinCopie);
    form->addRow(QStringLiteral("File PDF:"), pdfRow);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The picker starts from the typed path and changes the field only when a file was chosen, not
    // on cancel.
    connect(sfoglia, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("File PDF"), EditFilePdf->text(),
                                                          QStringLiteral("File PDF (*.pdf)"));
        if (!file.isEmpty())
            EditFilePdf->setText(file);
    });
    // Keeps enabled and visible controls in step with the destination; the constructor also calls
    // it once for the initial state.
    connect(ComboDestinazione, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    updateControls();
}

void PrintOptionsDialog::updateControls()
{
    const int destination = ComboDestinazione->currentData().toInt();
    // The printer and the copy count apply only to a printer destination, and the PDF path only to
    // a PDF one. Copies stay hidden, with their label, whenever the caller's choice said so.
    ComboStampante->setEnabled(destination == LlDestPrinter);
    EditFilePdf->setEnabled(destination == LlDestPdf);
    SpinCopie->setVisible(!m_copiesHidden);
    m_labelCopies->setVisible(!m_copiesHidden);
    SpinCopie->setEnabled(destination == LlDestPrinter);
}

PrintOptionsDialog::Choice PrintOptionsDialog::choice() const
{
    Choice c;
    c.destination = ComboDestinazione->currentData().toInt();
    c.printer = ComboStampante->currentText();
    c.copies = SpinCopie->value();
    c.copiesHidden = m_copiesHidden;
    // Surrounding blanks are dropped, so a path of spaces counts as empty in accept.
    c.pdfFile = EditFilePdf->text().trimmed();
    return c;
}

// Keeps the dialog open with a warning when a printer is chosen but none exists, or when a PDF is
// chosen with no path. A preview is always accepted.
void PrintOptionsDialog::accept()
{
    const Choice c = choice();
    if (c.destination == LlDestPrinter && c.printer.isEmpty()) {
        messages::warning(QStringLiteral("Nessuna stampante disponibile."), {}, this);
        return;
    }
    if (c.destination == LlDestPdf && c.pdfFile.isEmpty()) {
        messages::warning(QStringLiteral("Indicare il file PDF da scrivere."), {}, this);
        return;
    }
    QDialog::accept();
}

void showPreview(std::shared_ptr<const stampa::RecordedPages> shown, const QString &caption,
                 const PreviewPlacement &placement, QWidget *window)
{
    // The shared_ptr keeps the recorded pages alive for the whole modal preview, which works on a
    // reference to them.
    stampa::TAnteprimaForm preview(*shown, caption, false, window);
    // A zero or negative size, or a negative position, keeps the form's default. A zoom of 150
    // gives a factor of 1.5, applied only when the form holds a QPrintPreviewWidget.
    if (placement.width > 0 && placement.height > 0)
        preview.resize(placement.width, placement.height);
    if (placement.left >= 0 && placement.top >= 0)
        preview.move(placement.left, placement.top);
    if (placement.zoomPercent > 0)
        if (auto *view = preview.findChild<QPrintPreviewWidget *>())
            view->setZoomFactor(placement.zoomPercent / 100.0);
    preview.exec();
}

void showDesigner(QWidget *window, const QString &title, const QString &file, const QString &text, bool isNew,
                  const QStringList &names)
{
    // Passes LlCheckProjectText to the editor and shows `names` in it before it runs modally.
    stampa::TEditorTestoForm designer(file, title, text, isNew, &LlCheckProjectText, window);
    designer.MostraNomi(names);
    designer.exec();
}

} // namespace melvorn::ll
