/*
 * Builds the modal import dialog as a two-page stack: an input page with year and month combos and
 * an employee checklist, and a log page with a Chiudi button. The constructor reads the employees
 * once into Dati::dipendenti and adds one checklist row per entry, so row i and entry i are the
 * same person. Pressing Ok opens a transaction, runs the component's checks, asks for
 * confirmation, then runs the import, commits and fills the log. While the busy overlay exists,
 * reject and closeEvent keep the dialog open.
 */
#include "attendance/PresenzeImportForm.h"

#include "attendance/AttendanceError.h"
#include "attendance/ComboPeriodo.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/ProgressoFrameDialog.h"
#include "attendance/ZemDipData.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dialogs/FrameDialog.h"
#include "platform/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace melvorn::attendance {

struct TPresenzeImportForm::Dati
{
    explicit Dati(TTabXForm &TabX) : tabX(TabX) {}

    TTabXForm &tabX;
    TZemDipDataList dipendenti; // in the order of the checklist
    QStackedWidget *notebook = nullptr;
    QWidget *paginaInput = nullptr;
    QWidget *paginaLog = nullptr;
    QComboBox *comboAnno = nullptr;
    QComboBox *comboMese = nullptr;
    QListWidget *checkList = nullptr;
    QListWidget *listLog = nullptr;
    std::unique_ptr<dialogs::TFrameDialog> overlay;

    // Ticks or unticks each row from the predicate applied to the employee at the same index; it
    // relies on checkList and dipendenti having the same count and order, which the constructor
    // sets up.
    void spunta(const std::function<bool(const TZemDipData &)> &scelto)
    {
        for (int i = 0; i < checkList->count(); ++i)
            checkList->item(i)->setCheckState(scelto(dipendenti[i]) ? Qt::Checked : Qt::Unchecked);
    }
    // Collects the ticked rows' employees in checklist order, which is the order the import then
    // runs them in.
    TZemDipDataList spuntati() const
    {
        TZemDipDataList scelti;
        for (int i = 0; i < checkList->count(); ++i)
            if (checkList->item(i)->checkState() == Qt::Checked)
                scelti.Add(dipendenti[i]);
        return scelti;
    }
    // Resetting the pointer deletes any overlay already shown; while one exists the dialog cannot
    // be closed (see reject and closeEvent).
    void mostraOverlay(QWidget *sopra, const QString &testo, bool progresso)
    {
        overlay.reset(dialogs::MostraFrameDialog(sopra, testo, progresso));
    }
};

TPresenzeImportForm::TPresenzeImportForm(TTabXForm &TabX, const TAnnoMese &Periodo, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Dati>(TabX))
{
    setObjectName(QStringLiteral("PresenzeImportForm"));
    setWindowTitle(QStringLiteral("Import rilevazioni"));
    resize(560, 520);

    // Buttons are made without autoDefault, so a focused button does not become the default one
    // that Enter presses.
    auto pulsante = [this](const char *nome, const char *testo) {
        auto *p = new QPushButton(QString::fromUtf8(testo), this);
        p->setObjectName(QString::fromLatin1(nome));
        p->setAutoDefault(false);
        return p;
    };

    d->notebook = new QStackedWidget(this);
    d->notebook->setObjectName(QStringLiteral("Notebook"));

    d->paginaInput = new QWidget;
    d->paginaInput->setObjectName(QStringLiteral("PaginaInput"));
    d->comboAnno = new QComboBox(d->paginaInput);
    d->comboAnno->setObjectName(QStringLiteral("ComboAnno"));
    d->comboMese = new QComboBox(d->paginaInput);
    d->comboMese->setObjectName(QStringLiteral("ComboMese"));
    RiempiComboAnno(*d->comboAnno);
    RiempiComboMese(*d->comboMese);
    SelezionaPeriodo(*d->comboAnno, *d->comboMese, Periodo);
    d->checkList = new QListWidget(d->paginaInput);
    d->checkList->setObjectName(QStringLiteral("CheckListDipendenti"));
    QPushButton *tutti = pulsante("ButtonTutti", "Tutti");
    QPushButton *nessuno = pulsante("ButtonNessuno", "Nessuno");
    QPushButton *soloAttivi = pulsante("ButtonSoloAttivi", "Solo attivi");
    QPushButton *ok = pulsante("ButtonOk", "Ok");
    QPushButton *annulla = pulsante("ButtonCancel", "Cancel");

    auto *periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Anno"), d->paginaInput));
    periodo->addWidget(d->comboAnno);
    periodo->addWidget(new QLabel(QStringLiteral("Mese"), d->paginaInput));
    periodo->addWidget(d->comboMese);
    periodo->addStretch();
    auto *scelte = new QHBoxLayout;
    scelte->addWidget(tutti);
    scelte->addWidget(nessuno);
    scelte->addWidget(soloAttivi);
    scelte->addStretch();
    auto *conferma = new QHBoxLayout;
    conferma->addStretch();
    conferma->addWidget(ok);
    conferma->addWidget(annulla);
    auto *input = new QVBoxLayout(d->paginaInput);
    input->addLayout(periodo);
    input->addWidget(new QLabel(QStringLiteral("Dipendenti"), d->paginaInput));
    input->addWidget(d->checkList, 1);
    input->addLayout(scelte);
    input->addLayout(conferma);
    d->notebook->addWidget(d->paginaInput);

    d->paginaLog = new QWidget;
    d->paginaLog->setObjectName(QStringLiteral("PaginaLog"));
    d->listLog = new QListWidget(d->paginaLog);
    d->listLog->setObjectName(QStringLiteral("ListLog"));
    QPushButton *chiudi = pulsante("ButtonChiudi", "Chiudi");
    auto *chiusura = new QHBoxLayout;
    chiusura->addStretch();
    chiusura->addWidget(chiudi);
    auto *log = new QVBoxLayout(d->paginaLog);
    log->addWidget(d->listLog, 1);
    log->addLayout(chiusura);
    d->notebook->addWidget(d->paginaLog);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(d->notebook);

    // A list that could not be read whole is not offered: no import runs on it.
    std::optional<QString> errore;
    // Both a partial read and a database error are caught so the dialog still opens; the message
    // is shown and Ok is disabled.
    try {
        TZemDipDataAccess(TabX.IBTransaction1).CaricaTutti(d->dipendenti);
    } catch (const TDipendentiNonLeggibili &e) {
        errore = e.message();
    } catch (const db::DbError &e) {
        errore = e.message();
    }
    if (errore) {
        ok->setEnabled(false);
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + *errore, {}, this);
    }
    // Rows are added in dipendenti order and start unticked; the flag makes the check box
    // clickable.
    for (const TZemDipData &dipendente : d->dipendenti) {
        auto *voce = new QListWidgetItem(dipendente.NomeCompleto(), d->checkList);
        voce->setFlags(voce->flags() | Qt::ItemIsUserCheckable);
        voce->setCheckState(Qt::Unchecked);
    }

    connect(tutti, &QPushButton::clicked, this, [this] { d->spunta([](const TZemDipData &) { return true; }); });
    connect(nessuno, &QPushButton::clicked, this, [this] { d->spunta([](const TZemDipData &) { return false; }); });
    // Solo attivi ticks exactly the employees not marked Sospeso and unticks the rest.
    connect(soloAttivi, &QPushButton::clicked, this,
            [this] { d->spunta([](const TZemDipData &dipendente) { return !dipendente.Sospeso(); }); });
    connect(d->checkList, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem *voce) {
        voce->setCheckState(voce->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(annulla, &QPushButton::clicked, this, &TPresenzeImportForm::reject);
    // The log page, where Chiudi sits, stays shown only after a committed run: a failure or a
    // declined confirmation leaves the input page, so Accepted means an import was committed.
    connect(chiudi, &QPushButton::clicked, this, &TPresenzeImportForm::accept);

    // The run's transaction rolls back when it goes, unless committed.
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            // The overlay without a bar covers the input page during the checks, and its presence
            // blocks closing.
            d->mostraOverlay(d->paginaInput, QStringLiteral("Inizializzazione"), false);
            const TZemDipDataList scelti = d->spuntati();
            // The component needs this kind of transaction; as a local unique_ptr it goes on every
            // exit from the handler, whether by return or by exception.
            const std::unique_ptr<db::Transaction> tr = db::CreaTransazioneLettura(d->tabX.IBDatabase1);
            tr->start();
            TPresenzeImportComponent import(*tr);
            import.CaricaImpostazioni(d->tabX);
            import.SetPeriodo(PeriodoSelezionato(*d->comboAnno, *d->comboMese));
            import.OnLog = [this](const TZemDipData &dipendente, const QString &messaggio, const QDate &data) {
                d->listLog->addItem(TPresenzeImportComponent::TestoLog(dipendente, messaggio, data));
            };
            import.VerificaPeriodo();
            // The period is checked before the selection, and an empty selection is refused before
            // Verifica takes any lock.
            if (scelti.IsEmpty())
                throw AttendanceError(QStringLiteral("Nessun dipendente specificato"));
            import.SetDipendenti(scelti);
            import.Verifica();
            // The overlay goes before the question box so the user can answer it; the locks are
            // still held while waiting.
            d->overlay.reset();

            // DatiEsistenti picks the stronger warning, since existing records of the month will
            // be overwritten.
            const bool avvia = import.DatiEsistenti()
                ? messages::confirmWarning(QStringLiteral("Rilevati dati già consolidati\r\nAvviare comunque l'import?"
                                                          "\r\n(I dati già presenti verranno sovrascritti)"),
                                           {}, this)
                : messages::confirm(QStringLiteral("Avviare l'import?"), {}, this);
            // Declining returns: tr and import go out of scope, rolling back and dropping the
            // locks without writing anything.
            if (!avvia)
                return;

            // The log shows the last run only.
            d->listLog->clear();
            d->notebook->setCurrentWidget(d->paginaLog);
            d->mostraOverlay(d->paginaLog, QStringLiteral("Elaborazione"), true);
            // The adapter steps the overlay's bar; it lives on the stack for the whole of Esegui,
            // and the overlay is reset only after the commit.
            TProgressoFrameDialog progresso(*d->overlay);
            import.SetProgressBar(&progresso);
            import.Esegui();
            // Commit comes only after Esegui returns; if it throws, the handler leaves through a
            // catch and tr rolls back.
            tr->commit();
            d->overlay.reset();
            d->listLog->addItem(QStringLiteral("Operazione completata"));
            // More than one line means the run logged something besides the completion line, so
            // the window is maximized to show it.
            if (d->listLog->count() > 1)
                showMaximized();
            if (!import.TurniRilevati())
                d->listLog->addItem(QStringLiteral("Nessun turno rilevato"));
        } catch (const AttendanceError &e) {
            d->overlay.reset();
            d->notebook->setCurrentWidget(d->paginaInput);
            messages::warning(QStringLiteral("Operazione non consentita\r\n") + e.message(), {}, this);
        } catch (const db::DbError &e) {
            d->overlay.reset();
            d->notebook->setCurrentWidget(d->paginaInput);
            messages::warning(QStringLiteral("Operazione non consentita\r\n") + e.message(), {}, this);
        }
    });
}

TPresenzeImportForm::~TPresenzeImportForm() = default;

// Ignored while the overlay exists, so Esc or Cancel cannot close the dialog during a run.
void TPresenzeImportForm::reject()
{
    if (!d->overlay)
        QDialog::reject();
}

// The window's close button is refused in the same case.
void TPresenzeImportForm::closeEvent(QCloseEvent *event)
{
    if (d->overlay)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace melvorn::attendance
