/*
 * Shows the import templates in one grid and, under it, the worksheets and fields of the current
 * template in two more, with buttons to create, edit, duplicate, delete and (de)activate them.
 * Each grid reads through its own query and read transaction, while every command runs through
 * azione in the one write transaction that the three controllers also write in. A command commits
 * only after its dialog or question is accepted; otherwise it is rolled back. Moving in the
 * template grid sets the hidden EditId, whose change restarts a 500 ms single-shot timer that then
 * rereads both detail grids, filtered by the current template's ID. Edit dialogs call the chiusura
 * methods on closing (reread the stored record, check, save), and a false answer keeps the dialog
 * open.
 */
#include "xlstemplates/ZemXlsTemplateForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "platform/Colori.h"
#include "platform/Messages.h"
#include "xlstemplates/FieldController.h"
#include "xlstemplates/TemplateController.h"
#include "xlstemplates/WorkSheetsController.h"
#include "xlstemplates/XlsTemplateError.h"
#include "xlstemplates/ZemXlsFieldWriteForm.h"
#include "xlstemplates/ZemXlsTemplateWriteForm.h"
#include "xlstemplates/ZemXlsWorkSheetsWriteForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace melvorn::xlstemplates {

namespace {

// The window's stored position.
constexpr int kSituazionePosizione = 6;

// Passed to ImpostaGriglia, one for each of the three grids.
constexpr int kSituazioneTemplate = 7;
constexpr int kSituazioneWorksheets = 8;
constexpr int kSituazioneField = 9;

// The rows of the active templates.
constexpr std::uint32_t kGiallo = 0x0000FFFF;

// How long the detail grids wait for the template grid to settle.
constexpr int kAttesaDettagliMs = 500;

// Message prefixes: nonConsentita("x") gives "Operazione non consentita" and a line break before
// x, used for refused commands and failed checks, while fallita is used for failed saves.
QString nonConsentita(const QString &motivo) { return QStringLiteral("Operazione non consentita\r\n") + motivo; }
QString fallita(const QString &motivo) { return QStringLiteral("Operazione fallita\r\n") + motivo; }

// Holds the refresh switch of a controller off while it lives.
class SenzaAggiornamento
{
public:
    // The destructor sets Aggiornamento to true, not to the value found on entry; copying is
    // deleted so one object restores it exactly once.
    explicit SenzaAggiornamento(TGridController &c) : m_c(c) { m_c.Aggiornamento = false; }
    ~SenzaAggiornamento() { m_c.Aggiornamento = true; }
    SenzaAggiornamento(const SenzaAggiornamento &) = delete;
    SenzaAggiornamento &operator=(const SenzaAggiornamento &) = delete;

private:
    TGridController &m_c;
};

} // namespace

// The form's state behind d: widgets held as raw pointers and owned by their Qt parents, and the
// transactions, queries and controllers owned here.
struct TZemXlsTemplateForm::Dati
{
    explicit Dati(TZemXlsTemplateForm &Finestra) : finestra(Finestra), tabX(Finestra.TabX()) {}

    // How a command's failure is shown: as a refusal, or (the templates'
    // "Nuovo") as a plain error with the failure's text.
    enum class Fallimento { NonConsentita, Errore };

    void azione(const std::function<void(db::Transaction &)> &lavoro,
                Fallimento modo = Fallimento::NonConsentita);
    std::optional<QString> annullaScrittura();
    bool salva(const std::function<void()> &salvataggio);
    bool riapri(TGridController &c);
    void riapriDettagli();
    void idCambiato();

    template <class R, class Accesso>
    bool rileggi(TZemXlsWriteFormDi<R> &Dialogo, Accesso &A);
    bool chiusuraTemplate(TZemXlsTemplateData &Record);
    bool chiusuraWorkSheet(TZemXlsWorkSheetsData &Record);
    bool chiusuraField(TZemXlsFieldData &Record);
    TZemXlsTemplateData templateCorrente();

    void nuovoTemplate();
    void editaTemplate();
    void duplicaTemplate();
    void eliminaTemplate();
    void attivaTemplate();

    template <class Form, class Controller, class Chiusura>
    void nuovoDettaglio(Controller &c, Chiusura chiusura);
    template <class Form, class Controller, class Chiusura>
    void editaDettaglio(Controller &c, Chiusura chiusura);
    template <class Controller>
    void eliminaDettaglio(Controller &c, const QString &domanda);

    QStringList sqlTemplate() const { return {QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE")}; }
    // The detail grids' query, filtered by the template grid's ID current at each read; with
    // IDCorrente 12 and ZEMXLSFIELD it gives SELECT * FROM ZEMXLSFIELD WHERE IDTEMPLATE=12.
    QStringList sqlDettaglio(const QString &tabella) const
    {
        return {QStringLiteral("SELECT * FROM %1 WHERE IDTEMPLATE=%2").arg(tabella).arg(Template->IDCorrente())};
    }

    TZemXlsTemplateForm &finestra;
    TTabXForm &tabX;
    // Set by the first showEvent and cleared by closeEvent, so the grids are read once per
    // opening.
    bool mostrata = false;

    TKVTGrid *KVTGridTemplate = nullptr;
    TKVTGrid *KVTGridWorksheets = nullptr;
    TKVTGrid *KVTGridField = nullptr;
    QPushButton *ButtonAttivaTemplate = nullptr;
    QLineEdit *EditId = nullptr;
    // Single-shot, kAttesaDettagliMs long; delays rereading the detail grids after the template ID
    // changes.
    QTimer *Timer = nullptr;

    // Declared before what reads and writes in them, so that they go last.
    std::unique_ptr<db::Transaction> letturaTemplate;
    std::unique_ptr<db::Transaction> letturaWorksheets;
    std::unique_ptr<db::Transaction> letturaField;
    // The one write transaction shared by every command and by the three controllers.
    std::unique_ptr<db::Transaction> scrittura;
    std::unique_ptr<TIBQuery> IBQueryTemplate;
    std::unique_ptr<TIBQuery> IBQueryWorksheets;
    std::unique_ptr<TIBQuery> IBQueryField;
    // Built in the constructor, after the grids and the write transaction they take.
    std::unique_ptr<TTemplateController> Template;
    std::unique_ptr<TWorkSheetsController> WorkSheets;
    std::unique_ptr<TFieldController> Field;
};

// Every command: in the write transaction, started first and rolled back at
// the end unless the command committed it.
void TZemXlsTemplateForm::Dati::azione(const std::function<void(db::Transaction &)> &lavoro, Fallimento modo)
{
    std::optional<QString> errore;
    try {
        // An already active write transaction is used as it is, not started again.
        if (!scrittura->isActive())
            scrittura->start();
        // A lavoro that commits ends the transaction, so the rollback below is skipped; one that
        // returns early (dialog cancelled, question declined) or throws leaves it active, and it
        // is rolled back.
        lavoro(*scrittura);
    } catch (const std::exception &e) {
        errore = TestoErrore(e);
    }
    // A rollback failure is shown only when the command itself did not fail; otherwise only the
    // command's error is shown.
    if (const std::optional<QString> annullamento = annullaScrittura(); annullamento && !errore)
        errore = annullamento;
    if (!errore)
        return;
    // Only nuovoTemplate asks for Errore and shows the text as it is; every other command shows a
    // warning with the Operazione non consentita prefix.
    if (modo == Fallimento::Errore)
        messages::error(*errore, {}, &finestra);
    else
        messages::warning(nonConsentita(*errore), {}, &finestra);
}

// Rolls the write transaction back when it is active; the failure's text
// when even that fails (the connection is gone).
std::optional<QString> TZemXlsTemplateForm::Dati::annullaScrittura()
{
    // Nothing to undo after a commit or before any start.
    if (!scrittura->isActive())
        return std::nullopt;
    try {
        scrittura->rollback();
    } catch (const db::DbError &e) {
        return TestoErrore(e);
    }
    return std::nullopt;
}

// A save from a dialog; a failure is shown and keeps the dialog open. The
// command wrote nothing before the save, so the next attempt starts from
// what is stored by then. A text the database cannot hold is refused as a
// check is.
bool TZemXlsTemplateForm::Dati::salva(const std::function<void()> &salvataggio)
{
    try {
        // True lets the dialog close.
        salvataggio();
        return true;
    } catch (const std::exception &e) {
        QString testo = TestoErrore(e);
        // The write transaction is rolled back here while the dialog is still open, and any
        // failure of that rollback is appended on a new line.
        if (const std::optional<QString> annullamento = annullaScrittura())
            testo += QStringLiteral("\r\n") + *annullamento;
        // db::TestoNonMemorizzabile is told apart by its dynamic type and shown as a refusal; any
        // other failure is shown as Operazione fallita.
        if (dynamic_cast<const db::TestoNonMemorizzabile *>(&e))
            messages::warning(nonConsentita(testo), {}, &finestra);
        else
            messages::error(fallita(testo), {}, &finestra);
        return false;
    }
}

// A grid that cannot be read stays empty and says why.
bool TZemXlsTemplateForm::Dati::riapri(TGridController &c)
{
    // Returns false after showing the error; riapriDettagli ignores the result, so a failed
    // worksheets grid does not stop the fields grid.
    try {
        c.Riapri();
        return true;
    } catch (const std::exception &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + TestoErrore(e), {}, &finestra);
        return false;
    }
}

void TZemXlsTemplateForm::Dati::riapriDettagli()
{
    riapri(*WorkSheets);
    riapri(*Field);
}

// The data-aware edit on the template's ID follows the current row.
void TZemXlsTemplateForm::Dati::idCambiato()
{
    const TIBQuery &q = *IBQueryTemplate;
    // The text is empty when the query is closed, not on a row (RecNo below 0) or without an ID
    // column; going from an ID to empty also fires textChanged.
    const bool riga = q.Active() && q.RecNo() >= 0 && q.FieldIndex(QStringLiteral("ID")) >= 0;
    EditId->setText(riga ? db::displayText(q.FieldByName(QStringLiteral("ID"))) : QString());
}

// Before the checks and the save of an edited record: the columns the user
// changed go over the record as stored now (read in the write transaction),
// so that what another user saved meanwhile in the other columns is not
// written back over. A failed read shows as a failed save.
template <class R, class Accesso>
bool TZemXlsTemplateForm::Dati::rileggi(TZemXlsWriteFormDi<R> &Dialogo, Accesso &A)
{
    // Runs inside salva, so a failed read rolls back, shows as a failed save and keeps the dialog
    // open.
    return salva([&] {
        R memorizzato;
        // When CaricaPerID finds no record with that ID, no overlay is done.
        if (A.CaricaPerID(Dialogo.Record().ID, memorizzato))
            Dialogo.SovrapponiA(memorizzato);
    });
}

bool TZemXlsTemplateForm::Dati::chiusuraTemplate(TZemXlsTemplateData &Record)
{
    try {
        // The file conflict check runs only for a record whose ID is not 0; its failure is a
        // refusal and keeps the dialog open with nothing saved.
        if (Record.ID != 0)
            Template->VerificaConflittoFile(Record);
    } catch (const std::exception &e) {
        messages::warning(nonConsentita(TestoErrore(e)), {}, &finestra);
        return false;
    }
    return salva([&] { Template->Salva(Record); });
}

bool TZemXlsTemplateForm::Dati::chiusuraWorkSheet(TZemXlsWorkSheetsData &Record)
{
    try {
        // A failed name check keeps the dialog open and nothing is saved.
        WorkSheets->VerificaNome(Record);
    } catch (const std::exception &e) {
        messages::warning(nonConsentita(TestoErrore(e)), {}, &finestra);
        return false;
    }
    return salva([&] { WorkSheets->Salva(Record); });
}

bool TZemXlsTemplateForm::Dati::chiusuraField(TZemXlsFieldData &Record)
{
    // Fields get no check before the save.
    return salva([&] { Field->Salva(Record); });
}

// A detail command needs the current template; when it cannot be read the
// template grid is read again on its current row.
TZemXlsTemplateData TZemXlsTemplateForm::Dati::templateCorrente()
{
    TZemXlsTemplateData t;
    try {
        Template->CaricaCorrente(t);
    } catch (const std::exception &) {
        // The template grid is repositioned on its own current ID before the exception goes on to
        // azione, which shows it and rolls back.
        Template->Riposiziona(Template->IDCorrente());
        throw;
    }
    return t;
}

void TZemXlsTemplateForm::Dati::nuovoTemplate()
{
    // The only command whose failure is shown as a plain error rather than a refusal.
    azione(
        [this](db::Transaction &tr) {
            TZemXlsTemplateWriteForm dialogo(&finestra);
            dialogo.Imposta(finestra.DataModule());
            // NuovoRecord takes the next ID from the counter, so the ID is known before the save
            // and used to reposition afterwards.
            dialogo.ImpostaRecord(Template->NuovoRecord());
            dialogo.OnCloseQuery = [this](TZemXlsTemplateData &r) { return chiusuraTemplate(r); };
            // Cancelled: nothing is committed and azione rolls back.
            if (dialogo.exec() != QDialog::Accepted)
                return;
            // Reached only after the dialog was accepted, that is after OnCloseQuery saved.
            tr.commit();
            Template->Riposiziona(dialogo.Record().ID);
        },
        Fallimento::Errore);
}

void TZemXlsTemplateForm::Dati::editaTemplate()
{
    azione([this](db::Transaction &tr) {
        TZemXlsTemplateData corrente;
        // The dialog starts from the current row as read in the write transaction.
        Template->CaricaCorrente(corrente);
        TZemXlsTemplateWriteForm dialogo(&finestra);
        dialogo.Imposta(finestra.DataModule());
        dialogo.ImpostaRecord(corrente);
        dialogo.OnCloseQuery = [this, &dialogo](TZemXlsTemplateData &r) {
            // The && stops at a failed reread, so a record that could not be refreshed is neither
            // checked nor saved.
            return rileggi(dialogo, Template->AccessoDati()) && chiusuraTemplate(r);
        };
        if (dialogo.exec() != QDialog::Accepted)
            return;
        tr.commit();
        // Riposiziona runs with Template's Aggiornamento off; the switch is back on when this
        // block ends.
        SenzaAggiornamento spento(*Template);
        Template->Riposiziona(dialogo.Record().ID);
    });
}

void TZemXlsTemplateForm::Dati::duplicaTemplate()
{
    azione([this](db::Transaction &tr) {
        TZemXlsTemplateData corrente;
        Template->CaricaCorrente(corrente);
        // Asked only after the current template was read; declining returns and azione rolls back.
        if (!messages::confirm(QStringLiteral("Duplicare il template corrente?\r\n"
                                              "(Verranno duplicati anche i field collegati, ma non i WorkSheets)"),
                               {}, &finestra))
            return;
        // Duplica returns the copy's ID, on which the grid is placed after the commit.
        const std::int32_t copia = Template->Duplica();
        tr.commit();
        Template->Riposiziona(copia);
    });
}

void TZemXlsTemplateForm::Dati::eliminaTemplate()
{
    azione([this](db::Transaction &tr) {
        // Checked before asking, so a template that may not be deleted is refused without a
        // question.
        Template->VerificaEliminazione();
        if (!messages::confirm(QStringLiteral("Eliminare il template corrente?"), {}, &finestra))
            return;
        Template->Elimina();
        tr.commit();
        Template->Aggiorna(1);
    });
}

void TZemXlsTemplateForm::Dati::attivaTemplate()
{
    azione([this](db::Transaction &tr) {
        // Returns whether the current template is active, which picks the question (true asks to
        // deactivate); a throw ends the command as a refusal.
        const bool attivo = Template->VerificaAttivazione();
        if (!messages::confirm(attivo ? QStringLiteral("Disattivare il template corrente?")
                                      : QStringLiteral("Attivare il template corrente?"),
                               {}, &finestra))
            return;
        Template->InvertiAttivo();
        tr.commit();
        Template->Aggiorna(0);
    });
}

template <class Form, class Controller, class Chiusura>
void TZemXlsTemplateForm::Dati::nuovoDettaglio(Controller &c, Chiusura chiusura)
{
    azione([&](db::Transaction &tr) {
        // The detail is created under the current template: its ID goes into NuovoRecord, and an
        // unreadable template stops the command before any dialog opens.
        const TZemXlsTemplateData t = templateCorrente();
        Form dialogo(&finestra);
        dialogo.Imposta(finestra.DataModule());
        dialogo.ImpostaRecord(c.NuovoRecord(t.ID));
        // For worksheets this checks the name and then saves; for fields it only saves.
        dialogo.OnCloseQuery = chiusura;
        if (dialogo.exec() != QDialog::Accepted)
            return;
        tr.commit();
        c.Riposiziona(dialogo.Record().ID);
    });
}

template <class Form, class Controller, class Chiusura>
void TZemXlsTemplateForm::Dati::editaDettaglio(Controller &c, Chiusura chiusura)
{
    azione([&](db::Transaction &tr) {
        // Called only for its check: a template that cannot be read ends the command with the
        // template grid repositioned.
        templateCorrente();
        // The detail's record type, taken from what c.NuovoRecord returns.
        decltype(c.NuovoRecord(0)) corrente;
        c.CaricaCorrente(corrente);
        Form dialogo(&finestra);
        dialogo.Imposta(finestra.DataModule());
        dialogo.ImpostaRecord(corrente);
        // As in editaTemplate, the stored record is reread before chiusura checks and saves.
        dialogo.OnCloseQuery = [&](auto &r) { return rileggi(dialogo, c.AccessoDati()) && chiusura(r); };
        if (dialogo.exec() != QDialog::Accepted)
            return;
        tr.commit();
        c.Riposiziona(dialogo.Record().ID);
    });
}

template <class Controller>
void TZemXlsTemplateForm::Dati::eliminaDettaglio(Controller &c, const QString &domanda)
{
    azione([&](db::Transaction &tr) {
        // Same template check first; then VerificaEliminazione can refuse before the question is
        // asked.
        templateCorrente();
        c.VerificaEliminazione();
        if (!messages::confirm(domanda, {}, &finestra))
            return;
        c.Elimina();
        tr.commit();
        c.Aggiorna(1);
    });
}

TZemXlsTemplateForm::TZemXlsTemplateForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>(*this))
{
    setObjectName(QStringLiteral("ZemXlsTemplateForm"));
    setWindowTitle(Didascalia(QStringLiteral("Zem XLS Template")));
    resize(1100, 720);

    // Four separate transactions on one database: one for each grid's query, and scrittura for the
    // commands.
    db::Database &database = TabX().IBDatabase1;
    d->letturaTemplate = db::CreaTransazioneLettura(database);
    d->letturaWorksheets = db::CreaTransazioneLettura(database);
    d->letturaField = db::CreaTransazioneLettura(database);
    d->scrittura = db::CreaTransazioneLettura(database);
    d->IBQueryTemplate = std::make_unique<TIBQuery>(database, *d->letturaTemplate);
    d->IBQueryTemplate->setObjectName(QStringLiteral("IBQueryTemplate"));
    d->IBQueryWorksheets = std::make_unique<TIBQuery>(database, *d->letturaWorksheets);
    d->IBQueryWorksheets->setObjectName(QStringLiteral("IBQueryWorksheets"));
    d->IBQueryField = std::make_unique<TIBQuery>(database, *d->letturaField);
    d->IBQueryField->setObjectName(QStringLiteral("IBQueryField"));

    // autoDefault is off, so Enter does not press these buttons.
    auto pulsante = [](QWidget *padre, const char *nome, const QString &testo) {
        auto *b = new QPushButton(testo, padre);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        return b;
    };
    auto titolo = [](QWidget *padre, const char *nome, const QString &testo) {
        auto *l = new QLabel(testo, padre);
        l->setObjectName(QString::fromLatin1(nome));
        QFont grassetto = l->font();
        grassetto.setBold(true);
        l->setFont(grassetto);
        return l;
    };
    // One panel: its title and buttons over its grid.
    auto pannello = [&](QWidget *padre, const char *nome, const char *nomeTitolo, const QString &testo,
                        const char *nomeGriglia, const QList<QPushButton *> &pulsanti, TKVTGrid *&griglia) {
        auto *p = new QWidget(padre);
        p->setObjectName(QString::fromLatin1(nome));
        griglia = new TKVTGrid(p);
        griglia->setObjectName(QString::fromLatin1(nomeGriglia));
        auto *barra = new QHBoxLayout;
        barra->addWidget(titolo(p, nomeTitolo, testo));
        barra->addSpacing(16);
        // The buttons, created with the window as parent, are moved into the panel's bar in the
        // given order.
        for (QPushButton *b : pulsanti) {
            b->setParent(p);
            barra->addWidget(b);
        }
        barra->addStretch();
        auto *layout = new QVBoxLayout(p);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addLayout(barra);
        layout->addWidget(griglia, 1);
        return p;
    };

    auto *nuovoTemplate = pulsante(this, "ButtonNuovoTemplate", QStringLiteral("Nuovo"));
    auto *editaTemplate = pulsante(this, "ButtonEditaTemplate", QStringLiteral("Edita"));
    auto *duplicaTemplate = pulsante(this, "ButtonDuplicaTemplate", QStringLiteral("Duplica"));
    auto *eliminaTemplate = pulsante(this, "ButtonEliminaTemplate", QStringLiteral("Elimina"));
    d->ButtonAttivaTemplate = pulsante(this, "ButtonAttivaTemplate", QStringLiteral("Attiva"));
    auto *chiudi = pulsante(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    auto *nuovoWorksheet = pulsante(this, "ButtonNuovoWorksheet", QStringLiteral("Nuovo"));
    auto *editaWorksheet = pulsante(this, "ButtonEditaWorksheet", QStringLiteral("Edita"));
    auto *eliminaWorksheet = pulsante(this, "ButtonEliminaWorksheet", QStringLiteral("Elimina"));
    auto *nuovoField = pulsante(this, "ButtonNuovoField", QStringLiteral("Nuovo"));
    auto *editaField = pulsante(this, "ButtonEditaField", QStringLiteral("Edita"));
    auto *eliminaField = pulsante(this, "ButtonEliminaField", QStringLiteral("Elimina"));

    auto *verticale = new QSplitter(Qt::Vertical, this);
    verticale->setObjectName(QStringLiteral("SplitterVerticale"));
    // Template panel on top, worksheets and fields side by side under it, the two halves
    // stretching equally.
    QWidget *panelTemplate = pannello(verticale, "PanelTemplate", "LabelTemplate", QStringLiteral("Template"),
                                      "KVTGridTemplate",
                                      {nuovoTemplate, editaTemplate, duplicaTemplate, eliminaTemplate,
                                       d->ButtonAttivaTemplate, chiudi},
                                      d->KVTGridTemplate);
    // Carries the current template's ID; its change drives the detail grids.
    d->EditId = new QLineEdit(panelTemplate);
    d->EditId->setObjectName(QStringLiteral("EditId"));
    d->EditId->setReadOnly(true);
    // Never visible; it only relays the ID change through textChanged.
    d->EditId->hide();
    auto *orizzontale = new QSplitter(Qt::Horizontal, verticale);
    orizzontale->setObjectName(QStringLiteral("SplitterOrizzontale"));
    pannello(orizzontale, "PanelWorksheets", "LabelWorksheets", QStringLiteral("WorkSheets"), "KVTGridWorksheets",
             {nuovoWorksheet, editaWorksheet, eliminaWorksheet}, d->KVTGridWorksheets);
    pannello(orizzontale, "PanelField", "LabelField", QStringLiteral("Field"), "KVTGridField",
             {nuovoField, editaField, eliminaField}, d->KVTGridField);
    verticale->addWidget(panelTemplate);
    verticale->addWidget(orizzontale);
    verticale->setStretchFactor(0, 1);
    verticale->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(verticale);

    d->Timer = new QTimer(this);
    d->Timer->setObjectName(QStringLiteral("Timer"));
    d->Timer->setInterval(kAttesaDettagliMs);
    d->Timer->setSingleShot(true);

    // Each grid gets its SQL as a callback, so a reread detail grid uses the template ID current
    // at that moment.
    d->KVTGridTemplate->ImpostaGriglia(TabX(), kSituazioneTemplate, QStringLiteral("ZEMXLSTEMPLATE"),
                                       *d->IBQueryTemplate, [this] { return d->sqlTemplate(); });
    d->KVTGridWorksheets->ImpostaGriglia(TabX(), kSituazioneWorksheets, QStringLiteral("ZEMXLSWORKSHEETS"),
                                         *d->IBQueryWorksheets,
                                         [this] { return d->sqlDettaglio(QStringLiteral("ZEMXLSWORKSHEETS")); });
    d->KVTGridField->ImpostaGriglia(TabX(), kSituazioneField, QStringLiteral("ZEMXLSFIELD"), *d->IBQueryField,
                                    [this] { return d->sqlDettaglio(QStringLiteral("ZEMXLSFIELD")); });
    // Rows with ATTIVO 1 get kGiallo and the rest the window colour; with no ATTIVO column every
    // row gets the window colour.
    d->KVTGridTemplate->SetColoreRiga([](const TIBQuery &q, int riga) -> std::optional<std::uint32_t> {
        const int attivo = q.FieldIndex(QStringLiteral("ATTIVO"));
        return attivo >= 0 && q.Valore(riga, attivo).toInt64() == 1 ? kGiallo : colori::clWindow;
    });

    // Built after the grids are set up; all three write in scrittura, and the two detail
    // controllers also receive Template.
    d->Template = std::make_unique<TTemplateController>(*d->KVTGridTemplate, *d->scrittura);
    d->WorkSheets = std::make_unique<TWorkSheetsController>(*d->KVTGridWorksheets, *d->scrittura, *d->Template);
    d->Field = std::make_unique<TFieldController>(*d->KVTGridField, *d->scrittura, *d->Template);
    d->Template->Collega(*d->WorkSheets, *d->Field);

    // After open, scroll and close of the template query the hidden EditId is updated; after a
    // close it becomes empty.
    for (TIBQuery::Gestore *g : {&d->IBQueryTemplate->AfterOpen, &d->IBQueryTemplate->AfterScroll,
                                 &d->IBQueryTemplate->AfterClose})
        *g = [this](TIBQuery &) { d->idCambiato(); };
    connect(d->EditId, &QLineEdit::textChanged, this, [this] {
        // QTimer::start restarts a running timer, so while rows change less than 500 ms apart the
        // details are reread only once the current row stays put.
        d->Timer->start();
        // The button's text follows whether the new current template is active.
        d->ButtonAttivaTemplate->setText(d->Template->AttivoCorrente() ? QStringLiteral("Disattiva")
                                                                       : QStringLiteral("Attiva"));
    });
    connect(d->Timer, &QTimer::timeout, this, [this] {
        d->Timer->stop();
        // When Aggiornamento is off at the timeout, the details are not reread for that change.
        if (d->Template->Aggiornamento)
            d->riapriDettagli();
    });

    connect(nuovoTemplate, &QPushButton::clicked, this, [this] { d->nuovoTemplate(); });
    connect(editaTemplate, &QPushButton::clicked, this, [this] { d->editaTemplate(); });
    connect(duplicaTemplate, &QPushButton::clicked, this, [this] { d->duplicaTemplate(); });
    connect(eliminaTemplate, &QPushButton::clicked, this, [this] { d->eliminaTemplate(); });
    connect(d->ButtonAttivaTemplate, &QPushButton::clicked, this, [this] { d->attivaTemplate(); });
    // Closing goes through closeEvent.
    connect(chiudi, &QPushButton::clicked, this, &QWidget::close);
    connect(nuovoWorksheet, &QPushButton::clicked, this, [this] {
        d->nuovoDettaglio<TZemXlsWorkSheetsWriteForm>(
            *d->WorkSheets, [this](TZemXlsWorkSheetsData &r) { return d->chiusuraWorkSheet(r); });
    });
    connect(editaWorksheet, &QPushButton::clicked, this, [this] {
        d->editaDettaglio<TZemXlsWorkSheetsWriteForm>(
            *d->WorkSheets, [this](TZemXlsWorkSheetsData &r) { return d->chiusuraWorkSheet(r); });
    });
    connect(eliminaWorksheet, &QPushButton::clicked, this,
            [this] { d->eliminaDettaglio(*d->WorkSheets, QStringLiteral("Eliminare il WorkSheet corrente?")); });
    connect(nuovoField, &QPushButton::clicked, this, [this] {
        d->nuovoDettaglio<TZemXlsFieldWriteForm>(*d->Field,
                                                 [this](TZemXlsFieldData &r) { return d->chiusuraField(r); });
    });
    connect(editaField, &QPushButton::clicked, this, [this] {
        d->editaDettaglio<TZemXlsFieldWriteForm>(*d->Field,
                                                 [this](TZemXlsFieldData &r) { return d->chiusuraField(r); });
    });
    connect(eliminaField, &QPushButton::clicked, this,
            [this] { d->eliminaDettaglio(*d->Field, QStringLiteral("Eliminare il Field corrente?")); });
}

// Defined here, where Dati is a complete type, as std::unique_ptr needs in order to delete it.
TZemXlsTemplateForm::~TZemXlsTemplateForm() = default;

void TZemXlsTemplateForm::showEvent(QShowEvent *event)
{
    TFinestraFunzione::showEvent(event);
    // Spontaneous shows, such as restoring from minimized, and repeated shows while open do
    // nothing.
    if (d->mostrata || event->spontaneous())
        return;
    d->mostrata = true;
    // Templates first, so the details are read for the current template's ID.
    d->riapri(*d->Template);
    d->riapriDettagli();
    CaricaPosizione(kSituazionePosizione, kCodiceProgetto);
}

void TZemXlsTemplateForm::closeEvent(QCloseEvent *event)
{
    // Closing the queries stores the grids' layouts.
    d->IBQueryTemplate->Close();
    d->IBQueryWorksheets->Close();
    d->IBQueryField->Close();
    // Stopped so that a pending timeout does not reread the details of a closed window.
    d->Timer->stop();
    SalvaPosizione(kSituazionePosizione, kCodiceProgetto);
    d->mostrata = false; // shown again, it reads the grids afresh
    TFinestraFunzione::closeEvent(event);
}

} // namespace melvorn::xlstemplates
