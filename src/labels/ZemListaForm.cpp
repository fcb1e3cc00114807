/*
 * Shows the rows of ZEMLISTA in a grid and prints a chosen ID range of them as thermal labels. The
 * constructor builds the widgets, a no-wait transaction and the query that the grid reads through
 * a fixed select. The first non-spontaneous show opens that query and restores the window
 * position. The print button runs Dati::stampa: the print component is prepared, the range dialog
 * repeats until the range holds rows, and stampaRighe prints them under an overlay. StampaInCorso,
 * set only while rows print, blocks a second run and closing; closing stores the position and
 * makes the next show reread the list.
 */
#include "labels/ZemListaForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"
#include "dialogs/FrameDialog.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "labels/LabelsError.h"
#include "labels/StampaComponent.h"
#include "labels/StampaTermica2024.h"
#include "labels/ZemListaStampaDlgForm.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <optional>

namespace melvorn::labels {

namespace {

// Situation number under which CaricaPosizione and SalvaPosizione keep this window's position.
constexpr int kSituazionePosizione = 3;

// A click on the label toggles the check box it belongs to.
class CommutaAlClic final : public QObject
{
public:
    // Parented to the label, the filter is destroyed with it and needs no owner of its own.
    CommutaAlClic(QLabel *Etichetta, QCheckBox *Casella) : QObject(Etichetta), m_casella(Casella)
    {
        Etichetta->installEventFilter(this);
    }

    // Only a left-button release is consumed and toggles the box; every other event reaches the
    // label unchanged.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease
            || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_casella->toggle();
        return true;
    }

private:
    QCheckBox *m_casella;
};

} // namespace

// State of one window: the widgets that the print steps read, the two flags, and the transaction
// and query behind the grid.
struct TZemListaForm::Dati
{
    explicit Dati(TZemListaForm &Finestra) : finestra(Finestra), tabX(Finestra.TabX()) {}

    void riapri();
    void stampa();
    // The rows of the run, under the overlay; the text of a failure.
    std::optional<QString> stampaRighe(TStampaComponent &Stampa);
    void aiuto();

    TZemListaForm &finestra;
    TTabXForm &tabX;
    // True only inside stampaRighe; stampa and closeEvent refuse to act while it is set.
    bool StampaInCorso = false;
    // Set by the first non-spontaneous show and cleared on close, so that each opening of the
    // window reads the list once.
    bool mostrata = false;

    QWidget *PanelClient = nullptr;
    QComboBox *ComboBoxStampante = nullptr;
    QLineEdit *EditReport = nullptr;
    QCheckBox *CheckBoxClipboard = nullptr;
    TKVTGrid *KVTGridZemLista = nullptr;

    // The query reads in IBTransaction: declared after it, so that it goes first.
    std::unique_ptr<db::Transaction> IBTransaction;
    std::unique_ptr<TIBQuery> IBQueryZemLista;
};

// The list from a fresh snapshot; a list that cannot be read stays empty and says why.
void TZemListaForm::Dati::riapri()
{
    // Closing the query and rolling back any active transaction lets start() begin a new one, so
    // the reopened query sees rows committed since the last read.
    IBQueryZemLista->Close();
    try {
        if (IBTransaction->isActive())
            IBTransaction->rollback();
        IBTransaction->start();
        IBQueryZemLista->Open();
    } catch (const db::DbError &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + MotivoErrore(e), {}, &finestra);
    }
}

void TZemListaForm::Dati::stampa()
{
    if (StampaInCorso)
        return;
    // The component gets the shared transaction, the printer name as typed, the BinDir parameter,
    // the template name and the clipboard choice; it lives only until stampa returns.
    TStampaComponent stampa(*IBTransaction, ComboBoxStampante->currentText(), tabX.GetV(QStringLiteral("BinDir")),
                            EditReport->text(), CheckBoxClipboard->isChecked());
    try {
        // A failure to prepare is shown as a warning that the operation is not allowed, and
        // nothing is printed.
        stampa.Prepara();
    } catch (const std::exception &e) {
        messages::warning(QStringLiteral("Operazione non consentita\r\n\r\n") + MotivoErrore(e), {}, &finestra);
        return;
    }
    const QString fallita = QStringLiteral("Operazione fallita\r\n\r\n");
    try {
        int primo = 0;
        int ultimo = 0;
        // The range found by the component prefills the dialog; a bound of 0 leaves its input
        // empty.
        stampa.LeggiRange(primo, ultimo);
        TZemListaStampaDlgForm dialogo(&finestra);
        dialogo.ImpostaRange(primo, ultimo);
        // Cancel ends the run; a range with no rows warns and reopens the same dialog, which keeps
        // the IDs last typed so the user can correct them.
        for (;;) {
            if (dialogo.exec() != QDialog::Accepted)
                return;
            stampa.Apri(dialogo.IdInizio(), dialogo.IdFine());
            if (!stampa.Fine())
                break;
            messages::warning(QStringLiteral("Nessun record trovato nel range specificato"), {}, &finestra);
        }
    } catch (const std::exception &e) {
        messages::error(fallita + MotivoErrore(e), {}, &finestra);
        return;
    }
    // Failures while printing rows arrive as text after stampaRighe has re-enabled the window, and
    // are reported under the same heading as earlier failures.
    if (const std::optional<QString> errore = stampaRighe(stampa))
        messages::error(fallita + *errore, {}, &finestra);
    else
        messages::information(QStringLiteral("Operazione completata"), {}, &finestra);
}

std::optional<QString> TZemListaForm::Dati::stampaRighe(TStampaComponent &Stampa)
{
    // The flag and the disabled panel keep the user from starting another run or editing while
    // rows print; both are restored even when a row fails.
    StampaInCorso = true;
    PanelClient->setEnabled(false);
    std::unique_ptr<dialogs::TFrameDialog> overlay(dialogs::MostraFrameDialog(&finestra, QStringLiteral("Stampa"), true));
    std::optional<QString> errore;
    try {
        // The position is incremented before each row prints: with 3 records the bar shows 1, 2,
        // 3, reaching its maximum on the last row.
        overlay->BarraProgresso->setRange(0, Stampa.NumeroRecord());
        overlay->BarraProgresso->setValue(0);
        int posizione = 0;
        while (!Stampa.Fine()) {
            overlay->AggiornaProgresso(++posizione);
            Stampa.StampaRecord();
            Stampa.Avanti();
        }
    } catch (const std::exception &e) {
        // Catching here rather than in stampa lets the restoring lines below always run.
        errore = MotivoErrore(e);
    }
    overlay.reset();
    PanelClient->setEnabled(true);
    StampaInCorso = false;
    return errore;
}

void TZemListaForm::Dati::aiuto()
{
    // Lists the variable names recognised in the template, as fixed text.
    messages::information(QStringLiteral("Variabili riconosciute:\r\n- <ID>\r\n- <DATO1>\r\n- <DATO2>\r\n- <DATO3>\r\n"
                                         "- <DATO4>\r\n- <DATO5>\r\n- <DATO6>"),
                          {}, &finestra);
}

TZemListaForm::TZemListaForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>(*this))
{
    setObjectName(QStringLiteral("ZemListaForm"));
    setWindowTitle(Didascalia(QStringLiteral("Zem Lista")));
    resize(1000, 600);

    // Every control sits in PanelClient, so disabling it during a run disables them all at once.
    d->PanelClient = new QWidget(this);
    d->PanelClient->setObjectName(QStringLiteral("PanelClient"));

    auto *panelTop = new QFrame(d->PanelClient);
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    panelTop->setFrameShape(QFrame::StyledPanel);
    auto pulsante = [panelTop](const char *nome, const QString &testo) {
        auto *b = new QPushButton(testo, panelTop);
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };
    auto *labelStampante = new QLabel(QStringLiteral("Stampante"), panelTop);
    d->ComboBoxStampante = new QComboBox(panelTop);
    d->ComboBoxStampante->setObjectName(QStringLiteral("ComboBoxStampante"));
    // Editable, so a printer missing from the list can still be typed; its current text is what
    // stampa passes on.
    d->ComboBoxStampante->setEditable(true);
    d->ComboBoxStampante->setMinimumWidth(220);
    labelStampante->setBuddy(d->ComboBoxStampante);
    QStringList stampanti;
    ElencaStampanti(stampanti);
    d->ComboBoxStampante->addItems(stampanti);
    auto *labelReport = new QLabel(QStringLiteral("Report"), panelTop);
    // Name of the template file, passed to the print component together with the BinDir folder.
    d->EditReport = new QLineEdit(QStringLiteral("ZemLista.txt"), panelTop);
    d->EditReport->setObjectName(QStringLiteral("EditReport"));
    labelReport->setBuddy(d->EditReport);
    auto *buttonHelp = pulsante("ButtonHelp", QStringLiteral("?"));
    // A width equal to the height makes the help button square.
    buttonHelp->setFixedWidth(buttonHelp->sizeHint().height());
    auto *buttonStampa = pulsante("ButtonStampa", QStringLiteral("Stampa etichette"));
    auto *buttonChiudi = pulsante("ButtonChiudi", QStringLiteral("Chiudi"));
    d->CheckBoxClipboard = new QCheckBox(QStringLiteral("Copia su clipboard"), panelTop);
    d->CheckBoxClipboard->setObjectName(QStringLiteral("CheckBoxClipboard"));
    auto *labelClipboard = new QLabel(QStringLiteral("ultima etichetta"), panelTop);
    labelClipboard->setObjectName(QStringLiteral("LabelClipboard"));
    labelClipboard->setIndent(d->CheckBoxClipboard->sizeHint().height());
    new CommutaAlClic(labelClipboard, d->CheckBoxClipboard);

    auto *layoutTop = new QGridLayout(panelTop);
    layoutTop->addWidget(labelStampante, 0, 0);
    layoutTop->addWidget(d->ComboBoxStampante, 1, 0);
    layoutTop->addWidget(labelReport, 0, 1);
    layoutTop->addWidget(d->EditReport, 1, 1);
    layoutTop->addWidget(buttonHelp, 1, 2);
    layoutTop->addWidget(buttonStampa, 1, 3);
    layoutTop->addWidget(buttonChiudi, 1, 4);
    layoutTop->addWidget(d->CheckBoxClipboard, 0, 5);
    layoutTop->addWidget(labelClipboard, 1, 5);
    // The empty last column takes the extra width, keeping the controls packed to the left.
    layoutTop->setColumnStretch(6, 1);

    // The transaction is started by riapri on the first show, not here; the query and grid are
    // only bound to it now.
    d->IBTransaction = std::make_unique<db::Transaction>(TabX().IBDatabase1, db::kConcurrencyNowait);
    d->IBQueryZemLista = std::make_unique<TIBQuery>(TabX().IBDatabase1, *d->IBTransaction);
    d->IBQueryZemLista->setObjectName(QStringLiteral("IBQueryZemLista"));
    d->KVTGridZemLista = new TKVTGrid(d->PanelClient);
    d->KVTGridZemLista->setObjectName(QStringLiteral("KVTGridZemLista"));

    auto *layoutClient = new QVBoxLayout(d->PanelClient);
    layoutClient->setContentsMargins(0, 0, 0, 0);
    layoutClient->addWidget(panelTop);
    layoutClient->addWidget(d->KVTGridZemLista, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->PanelClient);

    // The grid's stored layout is keyed by SituazioneGriglia; the lambda supplies the select that
    // the query runs.
    d->KVTGridZemLista->ImpostaGriglia(TabX(), SituazioneGriglia, QStringLiteral("ZEMLISTA"), *d->IBQueryZemLista,
                                       [] { return QStringList{QStringLiteral("SELECT * FROM ZEMLISTA")}; });

    connect(buttonHelp, &QPushButton::clicked, this, [this] { d->aiuto(); });
    connect(buttonStampa, &QPushButton::clicked, this, [this] { d->stampa(); });
    connect(buttonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

TZemListaForm::~TZemListaForm() = default;

void TZemListaForm::showEvent(QShowEvent *event)
{
    TFinestraFunzione::showEvent(event);
    // Spontaneous shows, which come from the window system, and any show after the first do
    // nothing, so the list is not reread.
    if (d->mostrata || event->spontaneous())
        return;
    d->mostrata = true;
    d->riapri();
    CaricaPosizione(kSituazionePosizione, kCodiceProgetto);
}

void TZemListaForm::closeEvent(QCloseEvent *event)
{
    // Closing during a run is refused; the window stays open until the rows finish.
    if (d->StampaInCorso) {
        event->ignore();
        messages::warning(QStringLiteral("Elaborazione in corso"), {}, this);
        return;
    }
    // Closing the query stores the grid's layout.
    d->IBQueryZemLista->Close();
    // The position is stored under the same situation from which showEvent loaded it.
    SalvaPosizione(kSituazionePosizione, kCodiceProgetto);
    d->mostrata = false; // shown again, it reads the list afresh
    TFinestraFunzione::closeEvent(event);
}

} // namespace melvorn::labels
