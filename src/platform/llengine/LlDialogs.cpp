#include "platform/llengine/LlDialogs.h"

#include "platform/Messages.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"
#include "platform/pages/PagePreview.h"
#include "platform/pages/RecordedPages.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>


namespace melvorn::ll {

ProgressBox::ProgressBox(QWidget *parent, const QString &title) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(title);
    setModal(false);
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
    const bool due = !m_lastRepaint.isValid() || m_lastRepaint.elapsed() >= RepaintIntervalMs || value >= 100;
    if (!due)
        return;
    LabelTesto->setText(text);
    BarraProgresso->setValue(value);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    ComboDestinazione->setCurrentIndex(qMax(0, ComboDestinazione->findData(choice.destination)));

    ComboStampante = new QComboBox(this);
    ComboStampante->setObjectName(QStringLiteral("ComboStampante"));
    ComboStampante->addItems(printers);
    if (!choice.printer.isEmpty())
        ComboStampante->setCurrentIndex(qMax(0, printers.indexOf(choice.printer)));

    SpinCopie = new QSpinBox(this);
    SpinCopie->setObjectName(QStringLiteral("SpinCopie"));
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
    connect(sfoglia, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("File PDF"), EditFilePdf->text(),
                                                          QStringLiteral("File PDF (*.pdf)"));
        if (!file.isEmpty())
            EditFilePdf->setText(file);
    });
    connect(ComboDestinazione, &QComboBox::currentIndexChanged, this, [this] { updateControls(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    updateControls();
}

void PrintOptionsDialog::updateControls()
{
    const int destination = ComboDestinazione->currentData().toInt();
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
    c.pdfFile = EditFilePdf->text().trimmed();
    return c;
}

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

ProjectDesigner::ProjectDesigner(QWidget *parent, const QString &title, const QString &file, const QString &text,
                                 const QStringList &names, Check check)
    : QDialog(parent), m_file(file), m_check(std::move(check))
{
    setObjectName(QStringLiteral("ProjectDesigner"));
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 700);

    EditTesto = new QPlainTextEdit(this);
    EditTesto->setObjectName(QStringLiteral("EditTesto"));
    EditTesto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EditTesto->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditTesto->setPlainText(text);
    EditTesto->document()->setModified(false);

    auto *nomi = new QListWidget(this);
    nomi->setObjectName(QStringLiteral("ListaNomi"));
    nomi->addItems(names);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(EditTesto);
    splitter->addWidget(nomi);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    auto *fileLabel = new QLabel(file, this);
    fileLabel->setObjectName(QStringLiteral("LabelFile"));
    auto *salva = new QPushButton(QStringLiteral("Salva"), this);
    salva->setObjectName(QStringLiteral("ButtonSalva"));
    auto *chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    chiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    connect(salva, &QPushButton::clicked, this, [this] { save(); });
    connect(chiudi, &QPushButton::clicked, this, &ProjectDesigner::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(fileLabel, 1);
    bottom->addWidget(salva);
    bottom->addWidget(chiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
}

QString ProjectDesigner::text() const
{
    // Block by block: the plain-text form would turn non-breaking spaces into blanks.
    QStringList lines;
    for (QTextBlock b = EditTesto->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QStringLiteral("\r\n"));
}

bool ProjectDesigner::save()
{
    const QString t = text();
    if (const std::optional<QString> why = m_check(t)) {
        messages::warning(QStringLiteral("Il progetto non può essere salvato:\r\n%1").arg(*why), {}, this);
        return false;
    }
    QSaveFile out(m_file);
    const QByteArray bytes = win1252::encode(t);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        messages::error(QStringLiteral("Impossibile scrivere il file %1:\r\n%2").arg(m_file, out.errorString()), {},
                        this);
        return false;
    }
    EditTesto->document()->setModified(false);
    return true;
}

void ProjectDesigner::reject()
{
    if (EditTesto->document()->isModified() &&
        !messages::confirm(QStringLiteral("Le modifiche non salvate andranno perse. Chiudere?"), {}, this))
        return;
    QDialog::reject();
}

void showPreview(std::shared_ptr<const pages::RecordedPages> shown, const pages::PreviewPlacement &placement,
                 QWidget *window)
{
    pages::PagePreview preview(*shown, QStringLiteral("Anteprima di stampa"), placement, window);
    preview.exec();
}

void showDesigner(QWidget *window, const QString &title, const QString &file, const QString &text,
                  const QStringList &names)
{
    ProjectDesigner designer(window, title, file, text, names, &LlCheckProjectText);
    designer.exec();
}

} // namespace melvorn::ll
