/*
 * Edits a layout's text in a dialog and saves it only when it passes two checks. The constructor
 * builds a fixed-width, unwrapped editor, a list of names hidden until MostraNomi fills it, a
 * cursor position label and the Salva and Chiudi buttons; without a check the text is read-only
 * and Salva is hidden. Salva rebuilds the text from the editor's blocks, rejects characters
 * Windows-1252 cannot hold and then anything the caller's check refuses, converts line ends to CR
 * LF and writes the file whole. The document's modified flag links Salva and reject: a successful
 * save clears it, and reject asks before closing only while it is set.
 */
#include "platform/stampa/EditorTestoForm.h"

#include "platform/Messages.h"
#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace melvorn::stampa {

namespace {

// The first character the file's code page cannot hold, with its line (from 1).
std::optional<QString> nonScrivibile(const QString &testo)
{
    int riga = 1;
    for (const QChar c : testo) {
        if (c == QLatin1Char('\n'))
            ++riga;
        else if (!win1252::canEncode(c))
            return QStringLiteral("Riga %1: il carattere \"%2\" non si può scrivere nel file").arg(riga).arg(c);
    }
    return std::nullopt;
}

} // namespace

struct TEditorTestoForm::Dati
{
    QString file;
    VerificaTesto verifica;
    QPlainTextEdit *testo = nullptr;
    QListWidget *nomi = nullptr;
    QLabel *posizione = nullptr;
};

TEditorTestoForm::TEditorTestoForm(const QString &File, const QString &Titolo, const QString &Testo, bool Nuovo,
                                   VerificaTesto Verifica, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Dati>())
{
    d->file = File;
    d->verifica = std::move(Verifica);
    setObjectName(QStringLiteral("EditorTestoForm"));
    setWindowTitle(Titolo + QStringLiteral(" - ") + QDir::toNativeSeparators(File));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(760, 620);

    d->testo = new QPlainTextEdit(this);
    d->testo->setObjectName(QStringLiteral("Testo"));
    d->testo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    d->testo->setLineWrapMode(QPlainTextEdit::NoWrap);
    d->testo->setPlainText(Testo);
    d->testo->setReadOnly(!d->verifica);
    // A new file starts as modified, so closing asks even before any edit; a read-only editor
    // cannot be edited, so closing it never asks.
    d->testo->document()->setModified(Nuovo && d->verifica);

    d->nomi = new QListWidget(this);
    d->nomi->setObjectName(QStringLiteral("ListaNomi"));
    d->nomi->hide();

    d->posizione = new QLabel(this);
    d->posizione->setObjectName(QStringLiteral("LabelPosizione"));
    auto *salva = new QPushButton(QStringLiteral("Salva"), this);
    salva->setObjectName(QStringLiteral("ButtonSalva"));
    salva->setVisible(bool(d->verifica));
    // With autoDefault off, neither button becomes the dialog's default when focused, so Enter is
    // not turned into a button press.
    salva->setAutoDefault(false);
    auto *chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    chiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    chiudi->setAutoDefault(false);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addWidget(d->posizione);
    pulsanti->addStretch();
    pulsanti->addWidget(salva);
    pulsanti->addWidget(chiudi);
    auto *layout = new QVBoxLayout(this);
    auto *centro = new QHBoxLayout;
    // The text takes four parts of the width to the list's one.
    centro->addWidget(d->testo, 4);
    centro->addWidget(d->nomi, 1);
    layout->addLayout(centro, 1);
    layout->addLayout(pulsanti);

    // Line and column are shown from 1, taken from the block number and the position inside the
    // block; the call after the connections fills the label before the cursor first moves.
    auto aggiorna = [this] {
        const QTextCursor c = d->testo->textCursor();
        d->posizione->setText(
            QStringLiteral("Riga %1, colonna %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
    };
    connect(d->testo, &QPlainTextEdit::cursorPositionChanged, this, aggiorna);
    connect(salva, &QPushButton::clicked, this, &TEditorTestoForm::Salva);
    // Chiudi goes through reject, so it asks about unsaved changes just as Escape and the frame's
    // close button do.
    connect(chiudi, &QPushButton::clicked, this, &TEditorTestoForm::reject);
    aggiorna();
}

TEditorTestoForm::~TEditorTestoForm() = default;

void TEditorTestoForm::MostraNomi(const QStringList &Nomi)
{
    d->nomi->clear();
    d->nomi->addItems(Nomi);
    // The list is shown only when there are names to show.
    d->nomi->setVisible(!Nomi.isEmpty());
}

bool TEditorTestoForm::Salva()
{
    if (!d->verifica)
        return false;
    // Block by block: the plain-text form would turn non-breaking spaces into blanks.
    QStringList blocchi;
    for (QTextBlock b = d->testo->document()->begin(); b.isValid(); b = b.next())
        blocchi << b.text();
    // Joining with '\n' leaves no line end after the last block; the CR LF conversion below adds
    // one.
    const QString testo = blocchi.join(QLatin1Char('\n'));
    std::optional<QString> motivo = nonScrivibile(testo);
    // The caller's check runs only on text that Windows-1252 can hold, and only its first reason
    // is shown.
    if (!motivo)
        motivo = d->verifica(testo);
    if (motivo) {
        messages::warning(QStringLiteral("Il layout non è stato salvato:\r\n") + *motivo, {}, this);
        return false;
    }
    QString righe = testo;
    righe.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Example: "a\nb" becomes "a\r\nb\r\n"; an empty text stays empty and is written as an empty
    // file.
    if (!righe.isEmpty() && !righe.endsWith(QLatin1String("\r\n")))
        righe += QStringLiteral("\r\n");
    // Creates any missing parent folders for a file that is not there yet; a failure here shows up
    // as an error from the write.
    QDir().mkpath(QFileInfo(d->file).absolutePath());
    try {
        file::scriviIntero(d->file, win1252::encode(righe));
    } catch (const file::ErroreFile &e) {
        messages::error(e.messaggio(), {}, this);
        // The document stays modified after a failed write, so closing still asks.
        return false;
    }
    d->testo->document()->setModified(false);
    return true;
}

bool TEditorTestoForm::puoChiudere()
{
    // Short-circuits: the confirmation appears only when there are unsaved changes.
    return !d->testo->document()->isModified()
        || messages::confirmWarning(
               QStringLiteral("Le modifiche al layout non sono state salvate.\r\nChiudere senza salvare?"), {}, this);
}

void TEditorTestoForm::reject()
{
    if (puoChiudere())
        QDialog::reject();
}

} // namespace melvorn::stampa
