/*
 * A modal dialog that takes a month, a company code and a folder, and writes that month's payroll
 * file. The code list comes from the non-suspended employees, and the remembered code and folder
 * come from TABX. Ok runs the export in a read transaction of its own in three steps: Verifica
 * under an overlay, a confirmation (an overwrite warning if the file exists), then Esegui under an
 * overlay with progress. After a successful write the code and folder are stored and the dialog is
 * accepted. While an overlay exists, Cancel, Escape and the title-bar close are ignored.
 */
#include "attendance/PresenzeExportForm.h"

#include "attendance/AttendanceError.h"
#include "attendance/ComboPeriodo.h"
#include "attendance/PresenzeExportComponent.h"
#include "attendance/ProgressoFrameDialog.h"
#include "attendance/ZemDipData.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dialogs/FrameDialog.h"
#include "dialogs/SelectDirectoryForm.h"
#include "platform/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace melvorn::attendance {

namespace {

// Heading and reason on consecutive lines, with no empty line between them.
QString nonConsentita(const QString &motivo) { return QStringLiteral("Operazione non consentita\r\n") + motivo; }
QString fallita(const QString &motivo) { return QStringLiteral("Operazione fallita\r\n") + motivo; }

} // namespace

struct TPresenzeExportForm::Dati
{
    explicit Dati(TTabXForm &TabX) : tabX(TabX) {}

    // Stores one setting; a failure is told, since the next export would
    // otherwise start from an older value without a word.
    // Campo: the input as the window names it.
    void ricorda(const char *chiave, const QString &valore, const QString &campo, QWidget *finestra);

    TTabXForm &tabX;
    QComboBox *comboAnno = nullptr;
    QComboBox *comboMese = nullptr;
    QComboBox *comboCodiceDitta = nullptr;
    QLineEdit *editDirectory = nullptr;
    // Not null only while a step runs under the overlay; reject and closeEvent test it.
    std::unique_ptr<dialogs::TFrameDialog> overlay;
};

void TPresenzeExportForm::Dati::ricorda(const char *chiave, const QString &valore, const QString &campo,
                                        QWidget *finestra)
{
    const QString nome = QString::fromLatin1(chiave);
    // A false result means the value was not stored; ErroreTabX supplies the reason for the
    // warning.
    if (tabX.SettaValoreTabX(nome, valore, false, campo))
        return;
    messages::warning(QStringLiteral("L'export è stato eseguito, ma l'impostazione \"%1\" (%2) non è stata "
                                     "memorizzata per il prossimo export:\r\n%3")
                          .arg(nome, valore, tabX.ErroreTabX()),
                      {}, finestra);
}

TPresenzeExportForm::TPresenzeExportForm(TTabXForm &TabX, const TAnnoMese &Periodo, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Dati>(TabX))
{
    setObjectName(QStringLiteral("PresenzeExportForm"));
    setWindowTitle(QStringLiteral("Export rilevazioni"));
    resize(520, 200);

    auto pulsante = [this](const char *nome, const char *testo) {
        auto *p = new QPushButton(QString::fromUtf8(testo), this);
        p->setObjectName(QString::fromLatin1(nome));
        // With no auto-default buttons, pressing Enter in the inputs clicks no button.
        p->setAutoDefault(false);
        return p;
    };

    d->comboAnno = new QComboBox(this);
    d->comboAnno->setObjectName(QStringLiteral("ComboAnno"));
    d->comboMese = new QComboBox(this);
    d->comboMese->setObjectName(QStringLiteral("ComboMese"));
    RiempiComboAnno(*d->comboAnno);
    RiempiComboMese(*d->comboMese);
    SelezionaPeriodo(*d->comboAnno, *d->comboMese, Periodo);
    // Editable: a remembered code shows even when no active employee has it.
    d->comboCodiceDitta = new QComboBox(this);
    d->comboCodiceDitta->setObjectName(QStringLiteral("ComboCodiceDitta"));
    d->comboCodiceDitta->setEditable(true);
    // Typing a code that is not in the list does not add it to the list.
    d->comboCodiceDitta->setInsertPolicy(QComboBox::NoInsert);
    d->editDirectory = new QLineEdit(this);
    d->editDirectory->setObjectName(QStringLiteral("EditDirectory"));
    QPushButton *sfoglia = pulsante("ButtonDirectory", "...");
    QPushButton *ok = pulsante("ButtonOk", "Ok");
    QPushButton *annulla = pulsante("ButtonCancel", "Cancel");

    auto *cartella = new QHBoxLayout;
    cartella->addWidget(d->editDirectory, 1);
    cartella->addWidget(sfoglia);
    auto *campi = new QFormLayout;
    campi->addRow(QStringLiteral("Anno"), d->comboAnno);
    campi->addRow(QStringLiteral("Mese"), d->comboMese);
    campi->addRow(QStringLiteral("Codice ditta"), d->comboCodiceDitta);
    campi->addRow(QStringLiteral("Directory"), cartella);
    auto *conferma = new QHBoxLayout;
    conferma->addStretch();
    conferma->addWidget(ok);
    conferma->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addStretch();
    layout->addLayout(conferma);

    try {
        TZemDipDataList dipendenti;
        TZemDipDataAccess(TabX.IBTransaction1).CaricaTutti(dipendenti);
        d->comboCodiceDitta->addItems(TPresenzeExportComponent::CodiciDitta(dipendenti));
        // With no current item, setCurrentText shows only the remembered code. An empty remembered
        // value leaves the field empty instead of showing the first code in the list.
        d->comboCodiceDitta->setCurrentIndex(-1);
        // These two lines are inside the same try as the employee load. If loading fails, the
        // remembered code and folder are not shown either.
        d->comboCodiceDitta->setCurrentText(TabX.ValoreTabX(QString::fromLatin1(ChiaveCodiceDitta)));
        d->editDirectory->setText(TabX.ValoreTabX(QString::fromLatin1(ChiaveDirectory)));
    } catch (const TDipendentiNonLeggibili &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + e.message(), {}, this);
    } catch (const db::DbError &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + e.message(), {}, this);
    }

    connect(sfoglia, &QPushButton::clicked, this, [this] {
        QString scelta = d->editDirectory->text();
        // Text that is not an existing folder starts the browsing from the process's current
        // directory.
        if (!QFileInfo(scelta).isDir())
            scelta = QDir::currentPath();
        if (dialogs::SelezionaDirectory(scelta))
            d->editDirectory->setText(scelta);
    });
    connect(annulla, &QPushButton::clicked, this, &TPresenzeExportForm::reject);

    // The transaction only reads; it rolls back when it goes.
    connect(ok, &QPushButton::clicked, this, [this] {
        // Both outlive the first try so that the confirmation and Esegui use the same transaction
        // and row count. tr is declared first so that esporta, which holds a reference to it, is
        // destroyed before it.
        std::unique_ptr<db::Transaction> tr;
        std::unique_ptr<TPresenzeExportComponent> esporta;
        try {
            d->overlay.reset(dialogs::MostraFrameDialog(this, QStringLiteral("Inizializzazione"), false));
            tr = db::CreaTransazioneLettura(d->tabX.IBDatabase1);
            tr->start();
            esporta = std::make_unique<TPresenzeExportComponent>(*tr);
            esporta->SetPeriodo(PeriodoSelezionato(*d->comboAnno, *d->comboMese));
            esporta->SetCodiceDitta(d->comboCodiceDitta->currentText());
            esporta->SetDirectory(d->editDirectory->text());
            esporta->Verifica();
        } catch (const AttendanceError &e) {
            d->overlay.reset();
            messages::warning(nonConsentita(e.message()), {}, this);
            return;
        } catch (const db::DbError &e) {
            d->overlay.reset();
            messages::error(fallita(e.message()), {}, this);
            return;
        }
        // The overlay goes before the question, so Cancel and close work again while the user
        // decides.
        d->overlay.reset();

        const QString file = esporta->NomeFile();
        const bool avvia = QFileInfo::exists(file)
            ? messages::confirmWarning(QStringLiteral("Il file %1 esiste già\r\nAvviare l'export comunque?\r\n"
                                                      "(Il file esistente verrà sovrascritto)")
                                           .arg(file),
                                       {}, this)
            : messages::confirm(QStringLiteral("Avviare l'export del file %1?").arg(file), {}, this);
        if (!avvia)
            return;

        // The message is shown only after the overlay is reset, so the dialog can be cancelled or
        // closed from the error onward.
        std::optional<QString> errore;
        try {
            d->overlay.reset(dialogs::MostraFrameDialog(this, QStringLiteral("Elaborazione"), true));
            TProgressoFrameDialog progresso(*d->overlay);
            esporta->SetProgressBar(&progresso);
            esporta->Esegui();
            esporta->SetProgressBar(nullptr);
        } catch (const AttendanceError &e) {
            errore = e.message();
        } catch (const db::DbError &e) {
            errore = e.message();
        }
        d->overlay.reset();
        if (errore) {
            messages::error(fallita(*errore), {}, this);
            return;
        }
        // The settings are stored only after a successful write. A failure to store them gives a
        // warning, and the dialog is still accepted.
        d->ricorda(ChiaveCodiceDitta, esporta->CodiceDitta(), QStringLiteral("Codice ditta"), this);
        d->ricorda(ChiaveDirectory, esporta->Directory(), QStringLiteral("Directory"), this);
        messages::information(QStringLiteral("Operazione completata"), {}, this);
        accept();
    });
}

TPresenzeExportForm::~TPresenzeExportForm() = default;

void TPresenzeExportForm::reject()
{
    // Cancel and Escape do nothing while an overlay is shown.
    if (!d->overlay)
        QDialog::reject();
}

void TPresenzeExportForm::closeEvent(QCloseEvent *event)
{
    // The title-bar close is ignored under the same condition as reject.
    if (d->overlay)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace melvorn::attendance
