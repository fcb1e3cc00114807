// The grid's commands: the search dialog and its searches, title sorting,
// the popup menu with its keys, and the layout dialogs.
#include "grid/KVTGrid.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "dialogs/DesktopCenter.h"
#include "dialogs/EditData.h"
#include "dialogs/RadioGroup.h"
#include "grid/AcqAspettoDaKVTGridForm.h"
#include "grid/AvKVTGrForm.h"
#include "grid/ComandiGriglia.h"
#include "grid/IBQuery.h"
#include "grid/KVTGridModel.h"
#include "grid/PKVTGridForm.h"
#include "grid/RKVTGridForm.h"
#include "platform/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace melvorn {

namespace {

const QString kNonIndicizzato = QStringLiteral(
    "Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato di una tabella di grandi dimensioni");

QString testo(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::DbError *>(&e))
        return d->message();
    return QString::fromLocal8Bit(e.what());
}

// Sets a flag for the life of a scope, and lowers it whatever ends it.
class Alzato
{
public:
    // The flag is held by reference, so it must outlive the Alzato. A flag that was already raised
    // before is still lowered when the scope ends.
    explicit Alzato(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Alzato() { m_flag = false; }
    Alzato(const Alzato &) = delete;
    Alzato &operator=(const Alzato &) = delete;

private:
    bool &m_flag;
};

// A double click on a title sorts on its column; on a border between two
// titles the header keeps it (it fits the column to its contents).
class FiltroTitoli final : public QObject
{
public:
    FiltroTitoli(TKVTGrid *griglia, QHeaderView *titoli) : QObject(griglia), m_griglia(griglia), m_titoli(titoli) {}

    // Returning true consumes the double click, so the header does not also handle it. Every other
    // event, and every button other than the left one, passes on unchanged.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int x = mouse->position().toPoint().x();
        const int campo = m_titoli->logicalIndexAt(x);
        if (campo < 0)
            return false;
        // A point counts as a border when it lies within the style's grip margin of the section's
        // right edge, or of its left edge unless the section is first on screen. With a section
        // starting at 100, 80 wide, and a margin of 4, x from 176 to 179 and from 100 to 103 are
        // borders, while x = 140 sorts.
        const int inizio = m_titoli->sectionViewportPosition(campo);
        const int margine = m_titoli->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, m_titoli);
        const bool bordo = x >= inizio + m_titoli->sectionSize(campo) - margine
            || (m_titoli->visualIndex(campo) > 0 && x < inizio + margine);
        if (bordo)
            return false;
        // Holding Ctrl during the double click asks for a sort on several columns.
        m_griglia->ClickTitolo(campo, mouse->modifiers().testFlag(Qt::ControlModifier));
        return true;
    }

private:
    TKVTGrid *m_griglia;
    QHeaderView *m_titoli;
};

// Runs a command of a higher layer when src/entry gave one; its failure is
// shown and the grid goes on.
template <typename Comando, typename Richiesta>
void esegui(const Comando &comando, const Richiesta &r, QWidget *griglia)
{
    // An empty command, one the higher layer never set, does nothing and shows nothing.
    if (!comando)
        return;
    try {
        // Any std::exception the command throws is shown with the grid as parent, instead of
        // leaving the menu or key handler.
        comando(r);
    } catch (const std::exception &e) {
        messages::error(testo(e), {}, griglia);
    }
}

} // namespace

// ---------------------------------------------------------------- set-up

void TKVTGrid::PreparaComandi()
{
    // The grid has one single-shot timer of 1000 ms. Each restart by TestoCambiato moves the
    // search to 1000 ms after the latest change.
    m_Timer = new QTimer(this);
    m_Timer->setSingleShot(true);
    m_Timer->setInterval(1000);
    connect(m_Timer, &QTimer::timeout, this, [this] { EseguiRicerca(); });

    // The filter sits on the header's viewport, where the mouse events arrive. It is parented to
    // the grid, so it goes with the grid.
    horizontalHeader()->viewport()->installEventFilter(new FiltroTitoli(this, horizontalHeader()));

    m_Menu = new QMenu(this);
    m_Menu->setObjectName(QStringLiteral("PopupMenu"));
    // The keys are the grid's own (keyPressEvent); the menu only shows them.
    const std::array<QString, 7> voci{
        QStringLiteral("Ricerca su campo Corrente\tF5"), QStringLiteral("Annulla ricerca\tF6"),
        QStringLiteral("Ricerca su chiave \tF7"),         QStringLiteral("Query\tF8"),
        QStringLiteral("Dimezza larghezza colonna\tF9"),  QStringLiteral("Personalizza Griglia"),
        QStringLiteral("Stampa")};
    // Comando(i) turns the position in voci into the command, so voci must stay in the order of
    // the Comando enum.
    for (size_t i = 0; i < voci.size(); ++i) {
        QAction *a = m_Menu->addAction(voci[i]);
        m_Azioni[i] = a;
        const auto c = Comando(i);
        connect(a, &QAction::triggered, this, [this, c] { EseguiComando(c); });
    }
    // F7's item is never shown or enabled, so EseguiComando returns before reaching its empty
    // case.
    Azione(Comando::RicercaSuChiave)->setVisible(false);
    Azione(Comando::RicercaSuChiave)->setEnabled(false);
    connect(m_Menu, &QMenu::aboutToShow, this, &TKVTGrid::PopupAperto);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup opens at the mouse position whatever caused the request. aboutToShow runs
    // PopupAperto first.
    connect(this, &QWidget::customContextMenuRequested, this, [this] { m_Menu->popup(QCursor::pos()); });
}

bool TKVTGrid::event(QEvent *event)
{
    // The popup's keys are the grid's while it has the focus, before any
    // shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *tasto = static_cast<QKeyEvent *>(event);
        // Only unmodified F5 to F9 are claimed. Accepting the override makes Qt deliver the key to
        // keyPressEvent instead of firing a window shortcut with the same key.
        if (tasto->modifiers() == Qt::NoModifier && tasto->key() >= Qt::Key_F5 && tasto->key() <= Qt::Key_F9) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void TKVTGrid::keyPressEvent(QKeyEvent *event)
{
    // Keys with a modifier, and all other keys, get QTableView's own handling.
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F5: EseguiComando(Comando::RicercaCampoCorrente); return;
        case Qt::Key_F6: EseguiComando(Comando::AnnullaRicerca); return;
        case Qt::Key_F7: EseguiComando(Comando::RicercaSuChiave); return;
        case Qt::Key_F8: EseguiComando(Comando::Query); return;
        case Qt::Key_F9: EseguiComando(Comando::DimezzaLarghezza); return;
        default: break;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TKVTGrid::SalvaAspettoOMostra()
{
    // Only db::DbError is caught here; any other exception leaves the calling command. A false
    // result makes StampaGriglia and ClickTitolo stop, while the search commands go on regardless.
    try {
        SalvaAspetto();
        return true;
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallito salvataggio aspetto griglia:\r") + e.message());
        return false;
    }
}

void TKVTGrid::CaricaAspettoOMostra()
{
    // Every std::exception is caught, so a failed reload is shown and never escapes the command.
    try {
        CaricaAspetto();
    } catch (const std::exception &e) {
        MostraErrore(testo(e));
    }
}

// ---------------------------------------------------------------- popup

void TKVTGrid::PopupAperto()
{
    // The items that need data follow the query's state. "Annulla ricerca" is never disabled here,
    // and "Ricerca su campo Corrente" follows RicercaAbilitata alone because RicercaCampoCorrente
    // checks the query itself.
    const bool aperta = m_Query && m_Query->Active();
    for (Comando c : {Comando::RicercaSuChiave, Comando::Query, Comando::DimezzaLarghezza,
                      Comando::PersonalizzaGriglia, Comando::Stampa})
        Azione(c)->setEnabled(aperta);
    Azione(Comando::RicercaCampoCorrente)->setEnabled(RicercaAbilitata);
    // The query window needs a table name, from TabellaPrincipale or else from SQLIniziale.
    // Printing needs TabellaPrincipale itself.
    if (TabellaPrincipale.isEmpty() && NomeTabellaDaSQL().isEmpty())
        Azione(Comando::Query)->setEnabled(false);
    if (TabellaPrincipale.isEmpty())
        Azione(Comando::Stampa)->setEnabled(false);
}

void TKVTGrid::EseguiComando(Comando c)
{
    // Keys run PopupAperto too, so F5 to F9 obey the same enabling rules as the menu. A hidden or
    // disabled item does nothing.
    PopupAperto();
    const QAction *a = Azione(c);
    if (!a->isVisible() || !a->isEnabled())
        return;
    switch (c) {
    case Comando::RicercaCampoCorrente: RicercaCampoCorrente(); break;
    case Comando::AnnullaRicerca: AnnullaRicerca(); break;
    // Never reached while the F7 item stays hidden.
    case Comando::RicercaSuChiave: break;
    case Comando::Query: ApriStrumentoQuery(); break;
    case Comando::DimezzaLarghezza: DimezzaLarghezza(); break;
    case Comando::PersonalizzaGriglia: PersonalizzaGriglia(); break;
    case Comando::Stampa: StampaGriglia(); break;
    }
}

int TKVTGrid::CampoCorrente() const
{
    // Choice order: the current cell's column, then the last current column if it is still in
    // range and shown (a grid with no rows has no current index), then the leftmost shown column
    // on screen. The result is -1 with no query, no fields, or every column hidden.
    if (!m_Query || m_Query->FieldCount() == 0)
        return -1;
    if (currentIndex().isValid())
        return currentIndex().column();
    if (m_UltimoCampo >= 0 && m_UltimoCampo < m_Query->FieldCount() && !isColumnHidden(m_UltimoCampo))
        return m_UltimoCampo;
    const QHeaderView *titoli = horizontalHeader();
    for (int i = 0; i < titoli->count(); ++i)
        if (!titoli->isSectionHidden(titoli->logicalIndex(i)))
            return titoli->logicalIndex(i);
    return -1;
}

QString TKVTGrid::NomeTabellaDaSQL() const
{
    // The statement as one text, each line ended by CR LF.
    QString sql;
    for (const QString &riga : SQLIniziale)
        sql += riga + QStringLiteral("\r\n");
    // The search for FROM is case-sensitive and takes its first occurrence; the quote search
    // starts one character past its F. Example: {"SELECT *", "FROM \"CLIENTI\" C"} joins to
    // "SELECT *\r\nFROM \"CLIENTI\" C\r\n". FROM sits at 10, the following text opens a quote at
    // 4, and the name ends at the next quote, giving CLIENTI.
    const qsizetype from = sql.indexOf(QLatin1String("FROM"));
    if (from < 0)
        return {};
    const QString dopo = sql.mid(from + 1);
    const qsizetype apre = dopo.indexOf(QLatin1Char('"'));
    if (apre < 0)
        return {};
    const QString nome = dopo.mid(apre + 1);
    const qsizetype chiude = nome.indexOf(QLatin1Char('"'));
    // An opening quote with no closing one gives an empty name.
    return chiude < 0 ? QString() : nome.left(chiude);
}

void TKVTGrid::ApriStrumentoQuery()
{
    if (!m_Query)
        return;
    grid::RichiestaQuery r;
    // The request carries the query's database and transaction parameters, so the query window
    // works on the same data. EseguiSubito false leaves its statement unrun.
    r.Tabella = TabellaPrincipale.isEmpty() ? NomeTabellaDaSQL() : TabellaPrincipale;
    r.Database = &m_Query->Database();
    r.ParametriTransazione = m_Query->Transaction().params();
    r.DirectoryBin = DirectoryBin;
    r.DirectoryLavoro = DirectoryLavoro;
    r.Ditta = Ditta;
    r.EseguiSubito = false;
    r.FileIni = FileIni;
    r.Utente = Utente;
    esegui(grid::ComandoQueryImpostato(), r, this);
}

void TKVTGrid::DimezzaLarghezza()
{
    const int c = CampoCorrente();
    // Integer division, so a width of 75 becomes 37. With no current column nothing changes.
    if (c >= 0)
        setColumnWidth(c, columnWidth(c) / 2);
}

void TKVTGrid::StampaGriglia()
{
    if (!m_Query)
        return;
    // The print job reads the layout as stored.
    if (!SalvaAspettoOMostra())
        return;
    grid::RichiestaStampa r;
    r.CodiceProgetto = CodiceProgetto;
    // This is the signed number, the one the layout rows were just stored under.
    r.Situazione = SituazioneMemorizzata();
    r.Utente = Utente;
    r.TabellaPrincipale = TabellaPrincipale;
    // The statement as it stands now, including any search condition.
    r.SQL = m_Query->SQL;
    r.DirectoryBin = DirectoryBin;
    r.DatabaseTabelle = DatabaseTabelle();
    r.Font = font();
    r.Griglia = this;
    esegui(grid::ComandoStampaImpostato(), r, this);
}

// ---------------------------------------------------------------- search

TRKVTGridForm *TKVTGrid::FormRicerca() const { return m_FormRicerca.data(); }

bool TKVTGrid::Permessa(int Campo)
{
    // Either switch allows every column. Otherwise the field name must match one of
    // CampiIndicizzati after trimming, regardless of case: "CODICE; Nome" allows NOME. A refusal
    // is warned about here, so callers just stop; m_Query must be set.
    if (TabellaPiccola || RicercaF5Sempre())
        return true;
    const QString nome = m_Query->FieldName(Campo);
    for (const QString &indicizzato : CampiIndicizzati.split(QLatin1Char(';')))
        if (indicizzato.trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    messages::warning(kNonIndicizzato, {}, this);
    return false;
}

void TKVTGrid::RicercaCampoCorrente()
{
    // Only one dialog at a time: m_FormRicerca is set while a dialog is open and cleared when its
    // form is deleted.
    if (!m_Query || !m_Query->Active() || m_FormRicerca)
        return;
    const int campo = CampoCorrente();
    if (campo < 0)
        return;
    // OnInizioRicerca fires while RicercaInCorso still has its old value, and a refusal below
    // restores that value.
    const bool inCorso = RicercaInCorso;
    emit OnInizioRicerca();
    RicercaInCorso = true;
    if (!Permessa(campo)) {
        RicercaInCorso = inCorso;
        return;
    }
    // Whatever ends the dialog, the search is over once it is gone.
    Alzato ricerca(RicercaInCorso);
    // A failure to store the layout is shown, and the search goes on.
    SalvaAspettoOMostra();

    // The name is kept in upper case. The condition is built on the expression, so a custom or
    // decoded field is searched on its SQL rather than its name.
    m_CampoRicerca = m_Query->FieldName(campo).toUpper();
    m_EspressioneRicerca = EspressioneCampo(campo);
    const db::FieldKind kind = m_Query->Field(campo).kind();
    m_TipoRicerca = grid::TipoCampoRicercaDi(kind);
    m_DataOra = kind == db::FieldKind::DateTime;

    auto form = std::make_unique<TRKVTGridForm>(this);
    // A layout read during an earlier dialog is dropped, so it is read afresh while this one is
    // up.
    m_AspettoInRicerca.reset();
    // This must be set before loading the stored position, which reaches the form through this
    // pointer.
    m_FormRicerca = form.get();
    form->EditGenerica->setEnabled(true);
    // A failed read is shown, and the dialog is then centred on the desktop instead.
    const bool posizionata = [&] {
        try {
            return CaricaPosizioneRicerca();
        } catch (const db::DbError &e) {
            MostraErrore(QStringLiteral("Fallita lettura posizione ricerca:\r") + e.message());
            return false;
        }
    }();
    switch (m_TipoRicerca) {
    case grid::TipoCampoRicerca::Numero: {
        // Numbers offer two search types. The index, possibly just read from the stored position,
        // is kept when it is 0 or 1 and otherwise reset to 0.
        const int scelto = form->EditTipoRicerca->ItemIndex();
        form->EditTipoRicerca->SetItems({QStringLiteral(">="), QStringLiteral("LIKE %%")});
        form->EditTipoRicerca->SetColumns(2);
        form->EditTipoRicerca->SetItemIndex(scelto >= 0 && scelto < 2 ? scelto : 0);
        break;
    }
    case grid::TipoCampoRicerca::Data: form->MostraDate(); break;
    case grid::TipoCampoRicerca::Blob: form->EditUpper->setEnabled(false); break;
    case grid::TipoCampoRicerca::Testo: break;
    }
    form->setFont(font());
    form->setWindowTitle(QStringLiteral("Ricerca su ") + m_Modello->Titolo(campo));
    m_Didascalia = form->windowTitle();
    // All these controls call back into the grid, whose handlers read the form through
    // m_FormRicerca.
    connect(form->EditStringa, &QLineEdit::textChanged, this, [this] { TestoCambiato(); });
    connect(form->ButtonAggRete, &QPushButton::clicked, this, [this] { TestoCambiato(); });
    connect(form->ButtonEsegui, &QPushButton::clicked, this, [this] { RicercaGenerica(); });
    connect(form->EditGenerica, &QCheckBox::toggled, this, [this] { CambiaModoGenerica(); });
    connect(form.get(), &TRKVTGridForm::Invio, this, &TKVTGrid::TastoInvio);
    connect(form.get(), &TRKVTGridForm::Esc, this, &TKVTGrid::TastoEsc);
    form->adjustSize();
    if (!posizionata)
        dialogs::CentraSulDesktop(form.get());

    // Modal. TastoInvio and TastoEsc end it with Accepted or ChiusaConEsc; the title bar gives
    // neither Esc code.
    const int esito = form->exec();
    // A search still waiting on the timer has no dialog to read any more.
    m_Timer->stop();
    try {
        // This runs before the form is deleted, while SalvaPosizioneRicerca can still read the
        // dialog's place and options.
        SalvaPosizioneRicerca();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallito salvataggio posizione ricerca:\r") + e.message());
    }
    // Deleting the form clears m_FormRicerca, so handlers that still fire find no dialog and
    // return.
    form.reset();
    m_AspettoInRicerca.reset();
    // Only Esc drops the search; Enter and the title bar keep the filtered list.
    if (esito == TRKVTGridForm::ChiusaConEsc)
        RiapriSenzaRicerca();
    emit OnFineRicerca();
    // m_CondizioneRicerca is kept here, so a later title sort reapplies the last condition.
    m_CampoRicerca.clear();
    // Reapplies the stored layout after the dialog's reopenings of the query.
    CaricaAspettoOMostra();
}

bool TKVTGrid::CaricaPosizioneRicerca()
{
    TRKVTGridForm *form = m_FormRicerca.data();
    db::Database *d = DatabaseTabelle();
    // With no form or no settings database, the caller centres the dialog.
    if (!form || !d)
        return false;
    const std::optional<grid::PosizioneRicerca> p =
        grid::LeggiPosizioneRicerca(*d, TabellaPosizioneFinestre, Chiave());
    if (!p)
        return false;
    form->move(p->X, p->Y);
    // Besides the place, the stored options come back: search type, upper-case switch and ordering
    // choice.
    form->EditTipoRicerca->SetItemIndex(p->TipoRicerca);
    form->EditUpper->setChecked(p->Upper);
    form->EditOrdinamento->SetItemIndex(p->Ordine);
    return true;
}

void TKVTGrid::SalvaPosizioneRicerca()
{
    TRKVTGridForm *form = m_FormRicerca.data();
    db::Database *d = DatabaseTabelle();
    if (!form || !d)
        return;
    grid::PosizioneRicerca p;
    p.X = form->x();
    p.Y = form->y();
    // An index of -1 (nothing chosen) is stored as 0, and the same holds for the ordering below.
    p.TipoRicerca = std::max(0, form->EditTipoRicerca->ItemIndex());
    p.Upper = form->EditUpper->isChecked();
    p.Ordine = std::max(0, form->EditOrdinamento->ItemIndex());
    grid::SalvaPosizioneRicerca(*d, TabellaPosizioneFinestre, Chiave(), p);
}

void TKVTGrid::TastoInvio()
{
    TRKVTGridForm *form = m_FormRicerca.data();
    if (!form)
        return;
    // A statement the engine refused keeps the dialog open.
    if (!EseguiRicerca())
        return;
    // Accepted is not ChiusaConEsc, so RicercaCampoCorrente keeps what this search found.
    form->done(QDialog::Accepted);
    emit OnFineRicerca();
    RicercaInCorso = false;
}

void TKVTGrid::TastoEsc()
{
    if (TRKVTGridForm *form = m_FormRicerca.data())
        form->done(TRKVTGridForm::ChiusaConEsc);
}

void TKVTGrid::TestoCambiato()
{
    TRKVTGridForm *form = m_FormRicerca.data();
    // In Generica mode typing only prepares the text; the search runs from Esegui.
    if (!form || form->Generica())
        return;
    if (!TimerRicerca()) {
        EseguiRicerca();
        return;
    }
    // Stop followed by start restarts the full wait. Typing "abc" quickly gives one search, 1000
    // ms after the "c".
    m_Timer->stop();
    m_Timer->start();
}

grid::ParametriRicerca TKVTGrid::Parametri() const
{
    // Precondition: the dialog is open. Every caller checks m_FormRicerca first, since the form is
    // read without a check.
    const TRKVTGridForm *form = m_FormRicerca.data();
    grid::ParametriRicerca p;
    p.Espressione = m_EspressioneRicerca;
    p.Tipo = m_TipoRicerca;
    p.DataOra = m_DataOra;
    p.Testo = form->EditStringa->text();
    p.Data1 = form->EditData1->text();
    p.Data2 = form->EditData2->text();
    p.Upper = form->EditUpper->isChecked();
    p.TipoRicerca = std::max(0, form->EditTipoRicerca->ItemIndex());
    return p;
}

bool TKVTGrid::EseguiRicerca()
{
    // A pending timer tick is dropped, because this run covers it.
    m_Timer->stop();
    TRKVTGridForm *form = m_FormRicerca.data();
    // Having nothing to run counts as success, so TastoInvio still closes the dialog.
    if (!form || !m_Query || form->Generica())
        return true;
    try {
        const grid::ParametriRicerca p = Parametri();
        // Congiunzione gives the word that joins the condition to SQLIniziale. An empty condition
        // reopens SQLIniziale alone, with no ORDER BY line.
        const std::optional<QString> condizione = grid::RigaCondizione(grid::Congiunzione(SQLIniziale), p);
        // A date or a number that cannot be searched runs nothing.
        if (!condizione)
            return true;
        if (m_TipoRicerca == grid::TipoCampoRicerca::Data)
            form->EditTipoRicerca->SetItemIndex(0);
        QStringList sql = SQLIniziale;
        if (!condizione->isEmpty()) {
            sql << *condizione;
            // Ordering choice 1 or 2 sorts on the searched field. Any other choice keeps the
            // grid's sort keys, except with several keys (Modo 2) while OrderBy is off.
            const int ordine = form->EditOrdinamento->ItemIndex();
            if (ordine == 1 || ordine == 2)
                sql << grid::RigheOrdineRicerca(ordine, p);
            else if (m_Ordinamento.Modo != 2 || OrderBy)
                // The stored keys the statement has; never the primary key.
                sql << grid::RigheOrderBy(m_Ordinamento, Personalizzati(), m_Query->Transaction(),
                                          SQLIniziale.join(QLatin1Char('\n')), QString());
        }
        m_Query->Close();
        m_Query->SQL = sql;
        // The condition is recorded before Open so a later title sort reuses it. If Open throws a
        // db::DbError, RiapriDopoErrore clears it again.
        m_CondizioneRicerca = *condizione;
        m_Query->Open();
    } catch (const db::DbError &e) {
        // An engine refusal brings the full list back and shows the message. Other failures are
        // only shown, and the query stays as the throw left it.
        RiapriDopoErrore(e.message());
        return false;
    } catch (const std::exception &e) {
        MostraErrore(testo(e));
        return false;
    }
    return true;
}

bool TKVTGrid::RicercaGenerica()
{
    TRKVTGridForm *form = m_FormRicerca.data();
    if (!form || !m_Query)
        return true;
    emit OnInizioRicerca();
    // RicercaGenerica runs only while the dialog is up, so the Alzato in RicercaCampoCorrente
    // lowers this flag when the dialog ends.
    RicercaInCorso = true;
    SalvaAspettoOMostra();
    // Every field, in the columns' order on screen (hidden ones too).
    std::vector<grid::CampoGenerico> campi;
    const QHeaderView *titoli = horizontalHeader();
    for (int i = 0; i < titoli->count(); ++i) {
        const db::ColumnInfo &c = m_Query->Field(titoli->logicalIndex(i));
        const db::FieldKind kind = c.kind();
        // Each field gives its origin and whether it holds text (string, memo or blob);
        // RigheRicercaGenerica builds the search lines from these.
        campi.push_back({c.origin(), kind == db::FieldKind::String || kind == db::FieldKind::Memo
                                         || kind == db::FieldKind::Blob});
    }
    try {
        m_Query->Close();
        m_Query->SQL = SQLIniziale + grid::RigheRicercaGenerica(SQLIniziale, campi, form->EditStringa->text());
        // A generic search keeps no condition, so a later title sort reopens the full list.
        m_CondizioneRicerca.clear();
        m_Query->Open();
    } catch (const db::DbError &e) {
        RiapriDopoErrore(e.message());
        return false;
    }
    return true;
}

void TKVTGrid::CambiaModoGenerica()
{
    TRKVTGridForm *form = m_FormRicerca.data();
    if (!form)
        return;
    m_Timer->stop();
    const bool generica = form->Generica();
    // Entering Generica saves the column caption and shows the text edit, even on a date column.
    // Leaving restores the caption and, for dates, the date edit.
    if (generica) {
        form->EditStringa->show();
        form->EditData1->hide();
        m_Didascalia = form->windowTitle();
        form->setWindowTitle(QStringLiteral("Ricerca su TUTTI i campi"));
    } else {
        form->setWindowTitle(m_Didascalia);
        // A date column gets its date edit back.
        if (form->Date()) {
            form->EditStringa->hide();
            form->EditData1->show();
        }
    }
    // In Generica mode only the text and Esegui stay usable. The upper-case switch stays off for
    // blob fields in either mode.
    form->EditTipoRicerca->setEnabled(!generica);
    form->EditUpper->setEnabled(!generica && m_TipoRicerca != grid::TipoCampoRicerca::Blob);
    form->ButtonAggRete->setEnabled(!generica);
    form->EditOrdinamento->setEnabled(!generica);
    form->ButtonEsegui->setEnabled(generica);
}

void TKVTGrid::RiapriDopoErrore(const QString &Testo)
{
    // The refused condition is not kept: the full list comes back.
    m_CondizioneRicerca.clear();
    try {
        m_Query->Close();
        m_Query->SQL = SQLIniziale;
        m_Query->Open();
    } catch (const db::DbError &e) {
        // If the reopening fails too, both messages appear, the search failure first.
        MostraErrore(QStringLiteral("Fallita ricerca:\r") + Testo);
        MostraErrore(QStringLiteral("Fallita lettura dati griglia:\r") + e.message());
        return;
    }
    // The message comes after the reopening, so the full list is already back behind it.
    MostraErrore(QStringLiteral("Fallita ricerca:\r") + Testo);
}

void TKVTGrid::RiapriSenzaRicerca()
{
    // Used by Esc and F6. Clearing the condition stops title sorts from reapplying it, and a
    // failed reopen is shown rather than thrown.
    m_CondizioneRicerca.clear();
    try {
        m_Query->Close();
        m_Query->SQL = SQLIniziale;
        m_Query->Open();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallita lettura dati griglia:\r") + e.message());
    }
}

void TKVTGrid::AnnullaRicerca()
{
    // With no statement to return to, nothing happens and no signal fires.
    if (!m_Query || SQLIniziale.isEmpty())
        return;
    emit OnInizioRicerca();
    {
        // RicercaInCorso stays raised during the store and the reopen, so the close does not store
        // the layout again. It is still raised when OnFineRicerca fires.
        Alzato ricerca(RicercaInCorso);
        SalvaAspettoOMostra();
        RiapriSenzaRicerca();
        emit OnFineRicerca();
    }
}

// ---------------------------------------------------------------- sorting

void TKVTGrid::ScambiaOrdinamento()
{
    // Modo 1 keeps one key in Campo, Origine, Posizione and Direzione; Modo 2 keeps the list
    // Chiavi. The caller sets Modo to the new mode first, then this moves the keys across.
    // Posizione -1 with an empty Campo marks no key.
    grid::StatoOrdinamento &s = m_Ordinamento;
    if (s.Modo == 2) {
        // The single key becomes key 0; with none, the list stays empty.
        s.Chiavi.clear();
        if (!s.Campo.isEmpty())
            s.Chiavi.push_back({s.Campo, s.Origine, s.Posizione, s.Direzione});
        s.Campo.clear();
        s.Origine.clear();
        s.Posizione = -1;
        s.Direzione = 1;
    } else if (s.Modo == 1) {
        // Going back to one key keeps only the first of the list and drops the rest.
        if (!s.Chiavi.empty()) {
            const grid::ChiaveOrdinamento k = s.Chiavi.front();
            s.Campo = k.Campo;
            s.Origine = k.Espressione;
            s.Posizione = k.Posizione;
            s.Direzione = k.Direzione;
        } else {
            s.Campo.clear();
            s.Origine.clear();
            s.Posizione = -1;
            s.Direzione = 1;
        }
        s.Chiavi.clear();
    }
}

void TKVTGrid::ClickTitolo(int Colonna, bool Ctrl)
{
    if (!m_Query || !m_Query->Active() || Colonna < 0 || Colonna >= m_Query->FieldCount())
        return;
    grid::StatoOrdinamento &s = m_Ordinamento;
    // Example: with a single key on NOME, a Ctrl double click on CITTA gives Chiavi [NOME, CITTA].
    // A plain double click on CODICE then makes NOME the single key again before CODICE replaces
    // it.
    if (Ctrl && s.Modo == 1) {
        s.Modo = 2;
        ScambiaOrdinamento();
    } else if (!Ctrl && s.Modo == 2) {
        s.Modo = 1;
        ScambiaOrdinamento();
    }
    const QString nome = m_Query->FieldName(Colonna).toUpper();
    const QString espressione = EspressioneCampo(Colonna);
    const int posizione = horizontalHeader()->visualIndex(Colonna);
    if (s.Modo == 2) {
        auto k = std::find_if(s.Chiavi.begin(), s.Chiavi.end(),
                              [&](const grid::ChiaveOrdinamento &c) { return c.Campo.toUpper() == nome; });
        // A key already in the list flips its direction (1 and 2) and takes the column's current
        // expression and place. A new key is appended with direction 1.
        if (k != s.Chiavi.end())
            *k = {nome, espressione, posizione, k->Direzione == 1 ? 2 : 1};
        else
            s.Chiavi.push_back({nome, espressione, posizione, 1});
    } else {
        // Clicking the same column again flips direction 1 to 2, and any other case gives 1: NOME
        // 1, then NOME 2, then NOME 1 again.
        s.Direzione = s.Campo.toUpper() == nome && s.Direzione == 1 ? 2 : 1;
        s.Campo = nome;
        s.Origine = espressione;
        s.Posizione = posizione;
    }
    // The sort state has already changed when Permessa refuses or the store fails. In that case
    // the query is left as it was.
    if (!Permessa(Colonna) || !SalvaAspettoOMostra())
        return;
    try {
        {
            // Just stored: closing need not compare the layout again.
            Alzato salvato(m_AspettoSalvato);
            m_Query->Close();
        }
        // The query reopens on the same statement plus the last search condition; no ORDER BY line
        // is added here.
        m_Query->SQL = SQLIniziale;
        if (!m_CondizioneRicerca.isEmpty())
            m_Query->SQL << m_CondizioneRicerca;
        m_Query->Open();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallita lettura dati griglia:\r") + e.message());
        return;
    }
    if (m_Modello->rowCount() > 0)
        setCurrentIndex(m_Modello->index(std::max(currentIndex().row(), 0), Colonna));
    // The titles are recoloured so the new sort keys show.
    ColoraTitoli();
}

// ---------------------------------------------------------------- layout dialogs

void TKVTGrid::PersonalizzaGriglia()
{
    db::Database *d = DatabaseTabelle();
    if (!m_Query || !d)
        return;
    // The layout is stored first, so the dialog edits the rows as the grid shows them.
    SalvaAspettoOMostra();
    std::unique_ptr<TPKVTGridForm> form;
    try {
        form = std::make_unique<TPKVTGridForm>(this, TabellaAspettoGriglia, CodiceProgetto, Utente,
                                               SituazioneMemorizzata(), *d);
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Operazione fallita\r\n\r\n") + e.message());
        return;
    }
    QFont carattere = font();
    // The dialog's font is capped at 10 points; a smaller grid font passes unchanged.
    if (carattere.pointSizeF() > 10)
        carattere.setPointSize(10);
    form->setFont(carattere);
    form->setWindowTitle(QStringLiteral("Personalizzazione Griglia"));
    // Both buttons act while the dialog stays open, and each ends by reloading it through
    // m_FormPersonalizza.
    connect(form->ButtonAspettoBase, &QPushButton::clicked, this, [this] { AzzeraAspetto(); });
    connect(form->ButtonAcqAspettoDa, &QPushButton::clicked, this, [this] { AcquisisciAspettoDa(); });
    m_FormPersonalizza = form.get();
    form->exec();
    form.reset();
    // The dialog's edits reach the grid only after it closes.
    CaricaAspettoOMostra();
}

void TKVTGrid::RiapriDatiAspetto()
{
    // A new layout decides its sort mode again, as at the first open.
    m_Ordinamento = grid::StatoOrdinamento{};
    // This also drops the search condition. Unlike the other reopenings, its failures are thrown
    // to the caller.
    m_CondizioneRicerca.clear();
    m_Query->Close();
    m_Query->SQL = SQLIniziale;
    m_Query->Open();
}

void TKVTGrid::AzzeraAspetto()
{
    db::Database *d = DatabaseTabelle();
    if (!m_Query || !d)
        return;
    TAvKVTGrForm avviso(this);
    avviso.exec();
    // Any answer other than 1 leaves everything as it was.
    if (avviso.Risultato != 1)
        return;
    // The flag stays raised for the rest of the method, so the closes inside do not store the
    // current layout over the deletion.
    Alzato azzeramento(AzzeramentoInCorso);
    if (m_FormPersonalizza)
        m_FormPersonalizza->AnnullaModifiche();
    try {
        db::Transaction tr(*d, db::kConcurrencyNowait);
        db::TransactionGuard guardia(tr);
        // Both deletes share one transaction and commit together: the layout rows under Chiave(),
        // and the search dialog's place and options for this situation, user and project.
        db::Statement aspetto(tr, QStringList{QStringLiteral("DELETE FROM \"%1\"").arg(TabellaAspettoGriglia)}
                                      + Chiave().Righe());
        aspetto.execute();
        db::Statement posizione(tr, QStringList{QStringLiteral("DELETE FROM ") + TabellaPosizioneFinestre,
                                                QStringLiteral("WHERE"),
                                                QStringLiteral("  CODICESITUAZIONE=%1").arg(SituazioneMemorizzata()),
                                                QStringLiteral("  AND"), QStringLiteral("  CODICEUTENTE=%1").arg(Utente),
                                                QStringLiteral("  AND"),
                                                QStringLiteral("  CODICEPROGETTO=%1").arg(CodiceProgetto)});
        posizione.execute();
        guardia.commit();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallito azzeramento aspetto griglia:\r") + e.message());
        // On failure the dialog is still refreshed from what the database now holds.
        RicaricaPersonalizza();
        return;
    }
    try {
        RiapriDatiAspetto();
        // Stores the layout the grid shows after reopening on the emptied rows.
        SalvaAspetto();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Operazione fallita\r\n\r\n") + e.message());
    }
    RicaricaPersonalizza();
}

void TKVTGrid::RicaricaPersonalizza()
{
    if (!m_FormPersonalizza)
        return;
    try {
        m_FormPersonalizza->CaricaGriglia();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Operazione fallita\r\n\r\n") + e.message());
    }
}

void TKVTGrid::AcquisisciAspettoDa()
{
    db::Database *d = DatabaseTabelle();
    if (!m_Query || !d)
        return;
    QStringList utenti;
    try {
        db::Transaction tr(*d, db::kConcurrencyNowait);
        // Lists, as text, the other users with a layout of this grid (same project and signed
        // situation). The read-only transaction is rolled back.
        db::Statement st(tr, QStringList{QStringLiteral("SELECT DISTINCT"), QStringLiteral("  CODICEUTENTE"),
                                         QStringLiteral("FROM"), QStringLiteral("  ") + TabellaAspettoGriglia,
                                         QStringLiteral("WHERE"), QStringLiteral("  CODICEPROGETTO=%1").arg(CodiceProgetto),
                                         QStringLiteral("  AND"),
                                         QStringLiteral("  CODICESITUAZIONE=%1").arg(SituazioneMemorizzata()),
                                         QStringLiteral("  AND"), QStringLiteral("  CODICEUTENTE<>%1").arg(Utente),
                                         QStringLiteral("ORDER BY"), QStringLiteral("CODICEUTENTE")});
        st.execute();
        while (st.fetch())
            utenti << st.field(0).asString();
        st.close();
        tr.rollback();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Operazione fallita\r\n\r\n") + e.message());
        return;
    }
    TAcqAspettoDaKVTGridForm scelta(this);
    scelta.setFont(font());
    scelta.ComboUtente->addItems(utenti);
    // The copy runs on "Conferma": a user without a layout of this grid is
    // told, and the dialog stays open with the number typed.
    std::optional<EsitoCopia> esito;
    // Returning false keeps the dialog open; true lets it close.
    scelta.Conferma = [&](int Da) {
        // Copying the own layout onto itself would only delete it.
        if (Da == Utente)
            return true;
        {
            // The flag is raised during the copy, so any close inside does not store the old
            // layout over it.
            Alzato azzeramento(AzzeramentoInCorso);
            esito = CopiaAspetto(*d, Da);
        }
        if (*esito != EsitoCopia::NessunAspetto)
            return true;
        messages::warning(QStringLiteral("L'utente %1 non ha un aspetto di questa griglia da acquisire").arg(Da), {},
                          &scelta);
        return false;
    };
    // A cancel, one's own number, or a user without a layout ends here. A failed copy still
    // refreshes the dialog below.
    if (scelta.exec() != QDialog::Accepted || !esito || *esito == EsitoCopia::NessunAspetto)
        return;
    if (*esito == EsitoCopia::Copiata) {
        Alzato azzeramento(AzzeramentoInCorso);
        try {
            // Only a successful copy reopens the grid on the copied layout, with the sort state
            // reset.
            RiapriDatiAspetto();
        } catch (const db::DbError &e) {
            MostraErrore(QStringLiteral("Operazione fallita\r\n\r\n") + e.message());
        }
    }
    RicaricaPersonalizza();
}

TKVTGrid::EsitoCopia TKVTGrid::CopiaAspetto(db::Database &Database, int Da)
{
    const QString tabella = TabellaAspettoGriglia;
    const QString progetto = QString::number(CodiceProgetto);
    const QString situazione = QString::number(SituazioneMemorizzata());
    const QString utente = QString::number(Utente);
    // Selects the source rows: same project and signed situation, with the chosen user bound as
    // :UTENTESCELTO. The count and the copy both use it.
    const QStringList righeDi = {QStringLiteral("FROM"), QStringLiteral("  ") + tabella, QStringLiteral("WHERE"),
                                 QStringLiteral("  CODICEPROGETTO=") + progetto, QStringLiteral("  AND"),
                                 QStringLiteral("  CODICESITUAZIONE=") + situazione, QStringLiteral("  AND"),
                                 QStringLiteral("  CODICEUTENTE=:UTENTESCELTO")};
    // Count, delete and copy in one snapshot: the copy brings the rows
    // counted, and a failure of either step leaves the own layout.
    db::Transaction tr(Database, db::kConcurrencyNowait);
    db::TransactionGuard guardia(tr);
    try {
        db::Statement conta(tr, QStringList{QStringLiteral("SELECT COUNT(*)")} + righeDi);
        conta.param(QStringLiteral("UTENTESCELTO")) = Da;
        conta.execute();
        conta.fetch();
        // A user with no rows returns before anything is deleted.
        if (conta.field(0).asInt64() == 0)
            return EsitoCopia::NessunAspetto;
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallito copia aspetto griglia:\r") + e.message());
        return EsitoCopia::Fallita;
    }
    // The dialog's edits of the rows about to go would hold them locked.
    if (m_FormPersonalizza)
        m_FormPersonalizza->AnnullaModifiche();
    try {
        // Only this user's rows of this grid are deleted; the user number is written into the
        // statement text.
        db::Statement cancella(tr, QStringList{QStringLiteral("DELETE FROM ") + tabella, QStringLiteral("WHERE"),
                                               QStringLiteral("  CODICEPROGETTO=") + progetto, QStringLiteral("  AND"),
                                               QStringLiteral("  CODICESITUAZIONE=") + situazione,
                                               QStringLiteral("  AND"), QStringLiteral("  CODICEUTENTE=") + utente});
        cancella.execute();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallito azzeramento aspetto griglia:\r") + e.message());
        return EsitoCopia::Fallita;
    }
    try {
        // Copies every stored column of the chosen user's rows, writing the own user number as
        // CODICEUTENTE. The commit covers both the delete and the insert.
        db::Statement copia(tr, QStringList{
            QStringLiteral("INSERT INTO ") + tabella + QStringLiteral("("), QStringLiteral("CODICEPROGETTO,"),
            QStringLiteral("CODICESITUAZIONE,"), QStringLiteral("CODICEUTENTE,"), QStringLiteral("NOMECAMPO,"),
            QStringLiteral("LARGHEZZA,"), QStringLiteral("POSIZIONE,"), QStringLiteral("NOMECOLONNA,"),
            QStringLiteral("ORDINAMENTO,"), QStringLiteral("VISIBILE,"), QStringLiteral("COLORECOLONNA,"),
            QStringLiteral("ORIGINE"), QStringLiteral(")"), QStringLiteral("SELECT"),
            QStringLiteral("  CODICEPROGETTO,"), QStringLiteral("  CODICESITUAZIONE,"),
            QStringLiteral("  ") + utente + QStringLiteral(" AS CODICEUTENTE,"), QStringLiteral("  NOMECAMPO,"),
            QStringLiteral("  LARGHEZZA,"), QStringLiteral("  POSIZIONE,"), QStringLiteral("  NOMECOLONNA,"),
            QStringLiteral("  ORDINAMENTO,"), QStringLiteral("  VISIBILE,"), QStringLiteral("  COLORECOLONNA,"),
            QStringLiteral("  ORIGINE")} + righeDi);
        copia.param(QStringLiteral("UTENTESCELTO")) = Da;
        copia.execute();
        guardia.commit();
    } catch (const db::DbError &e) {
        MostraErrore(QStringLiteral("Fallito copia aspetto griglia:\r") + e.message());
        return EsitoCopia::Fallita;
    }
    return EsitoCopia::Copiata;
}

} // namespace melvorn
