/*
 * Shows a TIBQuery in a QTableView through TKVTGridModel and keeps each user's layout and sort in
 * the settings tables. ImpostaGriglia binds the grid to a window: it creates missing tables, sets
 * project, user and situation, and installs the query's BeforeOpen and BeforeClose handlers, which
 * rebuild the statement and store the layout on close. During Open the query calls PrimaDiAprire,
 * which appends the stored ORDER BY, and DopoAperto, which applies the layout, places the cursor
 * and colours the titles. Further rows are read page by page as the cursor moves past those
 * already read.
 */
#include "grid/KVTGrid.h"

#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGridModel.h"
#include "grid/PKVTGridForm.h"
#include "grid/RKVTGridForm.h"
#include "platform/Messages.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <stdexcept>

namespace melvorn {

namespace {

// These names fill the grid's table-name members only when those are still empty when
// SetSorgenteDati runs.
const QString kTabellaAspetto = QStringLiteral("STOASP1");
const QString kTabellaPosizione = QStringLiteral("STOPOS1");
const QString kTabellaImpostazioni = QStringLiteral("SETGRID");

// Title colours of the second and of the later keys of a multi-key sort.
constexpr std::uint32_t kColoreSecondaChiave = 0x00B4B4F3;
constexpr std::uint32_t kColoreAltreChiavi = 0x0077A4FF;

// The record indicator keeps one fixed width. The view asks its header for
// a size hint at every new page only to clamp it to that width, and the
// plain header measures up to 200 row titles for it: more work than
// reading the page.
class IndicatoreRighe final : public QHeaderView
{
public:
    explicit IndicatoreRighe(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    // The width is the maximum width that setFixedWidth set in the grid's constructor, the height
    // one row.
    QSize sizeHint() const override { return {maximumWidth(), defaultSectionSize()}; }
};

struct TabellaGriglia
{
    QString nome;
    QStringList righe;
};

// Each entry pairs a table name with its CREATE statement split into lines; CreaTabelle runs the
// statement only for names missing from RDB$RELATIONS.
const std::array<TabellaGriglia, 4> &tabelleGriglia()
{
    static const std::array<TabellaGriglia, 4> tabelle{{
        {kTabellaAspetto,
         {QStringLiteral("CREATE TABLE STOASP1("), QStringLiteral("CODICEPROGETTO Smallint NOT NULL,"),
          QStringLiteral("CODICESITUAZIONE Smallint NOT NULL,"), QStringLiteral("CODICEUTENTE Smallint NOT NULL,"),
          QStringLiteral("NOMECAMPO Varchar(31) NOT NULL,"), QStringLiteral("LARGHEZZA Float,"),
          QStringLiteral("POSIZIONE Smallint,"), QStringLiteral("NOMECOLONNA Varchar(31),"),
          QStringLiteral("ORDINAMENTO Smallint,"), QStringLiteral("VISIBILE Smallint,"),
          QStringLiteral("COLORECOLONNA Integer,"), QStringLiteral("ORIGINE Varchar(64),"),
          QStringLiteral("CONSTRAINT STOASP1_CHIAVEPRIMARIA PRIMARY KEY "
                         "(CODICEPROGETTO,CODICESITUAZIONE,CODICEUTENTE,NOMECAMPO));")}},
        {kTabellaPosizione,
         {QStringLiteral("CREATE TABLE STOPOS1("), QStringLiteral("CODICEPROGETTO Smallint NOT NULL,"),
          QStringLiteral("CODICESITUAZIONE Smallint NOT NULL,"), QStringLiteral("CODICEUTENTE Smallint NOT NULL,"),
          QStringLiteral("POSX Smallint,"), QStringLiteral("POSY Smallint,"), QStringLiteral("DIMX Smallint,"),
          QStringLiteral("DIMY Smallint,"), QStringLiteral("INFO1 Float,"), QStringLiteral("INFO2 Float,"),
          QStringLiteral("INFO3 Smallint,"), QStringLiteral("INFO4 Smallint,"), QStringLiteral("INFO5 Varchar(10),"),
          QStringLiteral("INFO6 Varchar(10),"),
          QStringLiteral("CONSTRAINT STOPOS1_CHIAVEPRIMARIA PRIMARY KEY "
                         "(CODICEPROGETTO,CODICESITUAZIONE,CODICEUTENTE));")}},
        {kTabellaImpostazioni,
         {QStringLiteral("CREATE TABLE SETGRID("), QStringLiteral("CODICEPROGETTO Smallint NOT NULL,"),
          QStringLiteral("CODICEUTENTE Smallint NOT NULL,"), QStringLiteral("COLORERECORDSELEZ Integer,"),
          QStringLiteral("COLORECAMPIINDIC Integer,"), QStringLiteral("ABILITATIMERRIC Smallint,"),
          QStringLiteral("ABILITARICF5SEMPRE Smallint,"), QStringLiteral("COLORECAMPOORD Integer,"),
          QStringLiteral("CONSTRAINT SETGRID_CHIAVEPRIMARIA PRIMARY KEY (CODICEPROGETTO,CODICEUTENTE));")}},
        {QStringLiteral("TABX"),
         {QStringLiteral("CREATE TABLE TABX("), QStringLiteral("  CODICE Integer NOT NULL,"),
          QStringLiteral("  CODPROGETTO Smallint,"), QStringLiteral("  CODSITUAZIONE Smallint,"),
          QStringLiteral("  TIPO Varchar(10),"), QStringLiteral("  NOME Varchar(64),"),
          QStringLiteral("  NUMERO Integer,"), QStringLiteral("  TESTO Varchar(128),"),
          QStringLiteral("  DATA Date,"), QStringLiteral("  MEMO Blob sub_type 1,"),
          QStringLiteral("  LIVELLO1 Smallint,"), QStringLiteral("  LIVELLO2 Smallint,"),
          QStringLiteral("  UTENTE Smallint,"),
          QStringLiteral("CONSTRAINT TABX_CHIAVEPRIMARIA PRIMARY KEY (CODICE))")}},
    }};
    return tabelle;
}

// A name already set by the window before SetSorgenteDati is kept.
void predefinita(QString &nome, const QString &valore)
{
    if (nome.isEmpty())
        nome = valore;
}

// Engine errors give their message; any other exception falls back to what() in the local
// encoding.
QString testoErrore(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const db::DbError *>(&e))
        return db->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TKVTGrid::TKVTGrid(QWidget *parent) : QTableView(parent), m_Modello(new TKVTGridModel(this))
{
    m_Modello->SetColoreGriglia(Colore());
    // Before the model, so that the header hears of its changes in the
    // same turn as the view's own header would.
    setVerticalHeader(new IndicatoreRighe(this));
    setModel(m_Modello);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setWordWrap(false);
    QHeaderView *titoli = horizontalHeader();
    titoli->setSectionsMovable(true);
    titoli->setSectionsClickable(false);
    titoli->setHighlightSections(false);
    // The record indicator: one fixed row height, no measuring of rows.
    QHeaderView *indicatore = verticalHeader();
    indicatore->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 4 pixels tall, and the indicator is as wide as the font
    // height.
    indicatore->setDefaultSectionSize(fontMetrics().height() + 4);
    indicatore->setFixedWidth(fontMetrics().height());
    // Each model reset gives every column a fresh default width through StrutturaCambiata.
    connect(m_Modello, &QAbstractItemModel::modelReset, this, [this] { StrutturaCambiata(); });
    PreparaComandi();
}

TKVTGrid::~TKVTGrid()
{
    if (m_Query)
        m_Query->SetGriglia(nullptr);
}

void TKVTGrid::ImpostaGriglia(TTabXForm &TabX, int Situazione, const QString &Tabella, TIBQuery &Query,
                              std::function<QStringList()> CostruisciSQL)
{
    // The check comes before any member changes, so a refused call leaves the grid as it was.
    if (!CostruisciSQL)
        throw std::invalid_argument("TKVTGrid::ImpostaGriglia: the window's statement is missing");
    // Set before CreaTabelle, because DatabaseTabelle prefers this database to the query's.
    DatabaseImpostazioni = &TabX.IBDatabase1;
    CreaTabelle();
    CodiceProgetto = kCodiceProgetto;
    Utente = TabX.GetNumUser();
    SetSituazione(Situazione);
    TabellaPrincipale = Tabella;
    // The query may outlive the grid: the handlers then leave it alone.
    const QPointer<TKVTGrid> griglia(this);
    // During a search, reopenings keep the statement the search wrote. Otherwise the window's
    // statement is rebuilt and kept in SQLIniziale as the probe for sort keys; CaricaAspetto runs
    // with the query still closed, so it only appends the search condition.
    Query.BeforeOpen = [griglia, CostruisciSQL = std::move(CostruisciSQL)](TIBQuery &q) {
        if (!griglia || griglia->RicercaInCorso)
            return;
        q.SQL = CostruisciSQL();
        griglia->SQLIniziale = q.SQL;
        griglia->CaricaAspetto();
    };
    // A failure to store is shown, not thrown, so the close still goes ahead.
    Query.BeforeClose = [griglia](TIBQuery &q) {
        if (!griglia || griglia->RicercaInCorso || griglia->AzzeramentoInCorso || griglia->m_AspettoSalvato
            || !q.Active())
            return;
        try {
            griglia->SalvaAspetto();
        } catch (const db::DbError &e) {
            griglia->MostraErrore(QStringLiteral("Fallito salvataggio aspetto griglia:\r") + e.message());
        }
    };
    SetSorgenteDati(&Query);
    TabellaPiccola = true;
    DirectoryBin = TabX.GetV(QStringLiteral("BinDir"));
    Ditta = TabX.Ditta;
    RicercaAbilitata = true;
}

// m_Situazione turns negative in DopoAperto when memorising positions is disabled; the signed
// value keys the stored rows, while this reports the window's number.
int TKVTGrid::Situazione() const { return std::abs(m_Situazione); }

TIBQuery *TKVTGrid::SorgenteDati() const { return m_Query.data(); }

// A null argument keeps the current query, so calling again only refreshes the table names and the
// settings; a replaced query is unhooked from the grid first.
void TKVTGrid::SetSorgenteDati(TIBQuery *Query)
{
    if (!Query)
        Query = m_Query.data();
    if (m_Query && m_Query != Query)
        m_Query->SetGriglia(nullptr);
    m_Query = Query;
    if (Query)
        Query->SetGriglia(this);
    m_Modello->SetQuery(Query);
    predefinita(TabellaAspettoGriglia, kTabellaAspetto);
    predefinita(TabellaPosizioneFinestre, kTabellaPosizione);
    predefinita(TabellaAspettoGriglie, kTabellaImpostazioni);
    if (db::Database *d = DatabaseTabelle()) {
        m_Impostazioni = grid::LeggiImpostazioni(*d, TabellaAspettoGriglie, Utente, CodiceProgetto);
        // With no TABX row for the user, the previous value of m_MemPosDisabilitata stays.
        if (const std::optional<bool> disabilitata = grid::LeggiMemPosDisabilitata(*d, Utente))
            m_MemPosDisabilitata = *disabilitata;
    }
}

void TKVTGrid::CreaTabelle(db::Database &Database)
{
    // One transaction per table: another window or user creating the same
    // table at the same moment makes ours fail with "already exists", which
    // leaves the table there all the same.
    for (const TabellaGriglia &t : tabelleGriglia()) {
        db::Transaction tr(Database);
        db::TransactionGuard guard(tr);
        db::Statement esiste(tr, QStringList{QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS"),
                                             QStringLiteral("WHERE RDB$RELATION_NAME =") + db::TestoSQL(t.nome)});
        esiste.execute();
        // A fetched row means the table already exists, so it is skipped.
        const bool trovata = esiste.fetch();
        esiste.close();
        if (trovata)
            continue;
        try {
            db::Statement crea(tr, t.righe);
            crea.execute();
            guard.commit();
        } catch (const db::DbError &e) {
            // Only the "already exists" error is absorbed; any other failure stops the loop and
            // reaches the caller.
            if (!e.isAlreadyExists())
                throw;
        }
    }
}

void TKVTGrid::CreaTabelle()
{
    if (db::Database *d = DatabaseTabelle())
        CreaTabelle(*d);
}

db::Database *TKVTGrid::DatabaseTabelle() const
{
    // The settings database wins; otherwise the query's database; null when there is neither.
    if (DatabaseImpostazioni)
        return DatabaseImpostazioni;
    return m_Query ? &m_Query->Database() : nullptr;
}

grid::ChiaveAspetto TKVTGrid::Chiave() const { return {CodiceProgetto, m_Situazione, Utente}; }

grid::CampiPersonalizzati TKVTGrid::Personalizzati() const
{
    return {CampiPersonalizzati, CampiPersonalizzatiDecodifica};
}

int TKVTGrid::CampoDaNome(const QString &Nome) const { return m_Query ? m_Query->FieldIndex(Nome) : -1; }

// Needs a bound query and a valid field index.
QString TKVTGrid::EspressioneCampo(int Campo) const
{
    return Personalizzati().Espressione(m_Query->FieldName(Campo), m_Query->Field(Campo).origin());
}

void TKVTGrid::PrimaDiAprire()
{
    if (!m_Query)
        return;
    // While the search dialog is up nothing can change the stored keys.
    if (db::Database *d = DatabaseTabelle(); d && !m_FormRicerca)
        grid::LeggiOrdinamento(*d, TabellaAspettoGriglia, Chiave(), Personalizzati(), m_Ordinamento);

    // A statement the window did not rebuild still ends with the lines added
    // at the last opening: they are replaced, never added to.
    QStringList &sql = m_Query->SQL;
    // Example: the last opening added two ORDER BY lines and the window left SQL as it was, so SQL
    // equals m_SqlOrdinato and those two lines go; a rebuilt SQL differs and nothing is removed.
    if (!m_RigheOrdine.isEmpty() && sql == m_SqlOrdinato)
        sql.erase(sql.end() - m_RigheOrdine.size(), sql.end());
    m_RigheOrdine.clear();
    m_SqlOrdinato.clear();
    // While the search dialog is open the search writes the order itself.
    if (TipoTabella() != 0 || !OrderBy || m_FormRicerca)
        return;
    // The probe is the window's own statement when there is one, so only keys that statement
    // yields reach the ORDER BY.
    const QStringList &sonda = SQLIniziale.isEmpty() ? sql : SQLIniziale;
    m_RigheOrdine = grid::RigheOrderBy(m_Ordinamento, Personalizzati(), m_Query->Transaction(),
                                       sonda.join(QLatin1Char('\n')), TabellaPrincipale);
    if (m_RigheOrdine.isEmpty())
        return;
    sql += m_RigheOrdine;
    // The ordered text is kept to recognise an unrebuilt statement at the next opening.
    m_SqlOrdinato = sql;
}

void TKVTGrid::DopoAperto()
{
    CaricaAspetto();
    // The cursor goes to row 0 in the first visible column in visual order, then to the search
    // field, if any, on the same row.
    if (m_Modello->rowCount() > 0) {
        const QHeaderView *titoli = horizontalHeader();
        for (int i = 0; i < titoli->count(); ++i)
            if (!titoli->isSectionHidden(titoli->logicalIndex(i))) {
                setCurrentIndex(m_Modello->index(0, titoli->logicalIndex(i)));
                break;
            }
        const int cercato = m_CampoRicerca.isEmpty() ? -1 : CampoDaNome(m_CampoRicerca);
        if (cercato >= 0)
            setCurrentIndex(m_Modello->index(std::max(currentIndex().row(), 0), cercato));
    }
    ColoraTitoli();
    // The m_Situazione > 0 test makes the flip happen once; the layout is stored at once under the
    // negative key, which later reads and writes keep using.
    if (m_MemPosDisabilitata && m_Situazione > 0) {
        m_Situazione = -m_Situazione;
        SalvaAspetto();
    }
}

void TKVTGrid::StrutturaCambiata()
{
    const int campi = m_Modello->columnCount();
    // Hidden widths reset to -1, meaning none kept, for the new field count.
    m_LarghezzeNascoste.assign(size_t(campi), -1);
    // As wide as the field's display width in digits, or as its title.
    const int cifra = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titoli(horizontalHeader()->font());
    // Example: display width 10 with a 7-pixel digit gives 74; a title of 90 pixels gives 102, so
    // the column is 102 wide.
    for (int c = 0; c < campi; ++c)
        setColumnWidth(c, std::max(m_Query->Field(c).displayWidth() * cifra + 4,
                                   titoli.horizontalAdvance(m_Modello->Titolo(c)) + 12));
}

void TKVTGrid::ImpostaLarghezza(int Campo, int Larghezza)
{
    // A hidden column keeps the width aside and gets it back when ImpostaVisibile shows it again.
    if (isColumnHidden(Campo))
        m_LarghezzeNascoste[size_t(Campo)] = Larghezza;
    else
        setColumnWidth(Campo, Larghezza);
}

void TKVTGrid::ImpostaVisibile(int Campo, bool Visibile)
{
    // Nothing happens when the column is already in the wanted state; hiding saves the current
    // width first.
    if (Visibile != isColumnHidden(Campo))
        return;
    int &nascosta = m_LarghezzeNascoste[size_t(Campo)];
    if (Visibile) {
        setColumnHidden(Campo, false);
        if (nascosta >= 0)
            setColumnWidth(Campo, nascosta);
        nascosta = -1;
    } else {
        nascosta = columnWidth(Campo);
        setColumnHidden(Campo, true);
    }
}

int TKVTGrid::LarghezzaColonna(int Campo) const
{
    // A hidden column with no width kept aside falls back to the view's width.
    if (isColumnHidden(Campo) && m_LarghezzeNascoste[size_t(Campo)] >= 0)
        return m_LarghezzeNascoste[size_t(Campo)];
    return columnWidth(Campo);
}

void TKVTGrid::CaricaAspetto()
{
    if (!m_Query)
        return;
    if (!m_Query->Active()) {
        // On a closed query, during BeforeOpen, the only work is appending the search condition,
        // and only for table type 0.
        if (TipoTabella() == 0 && !m_CondizioneRicerca.isEmpty())
            m_Query->SQL << m_CondizioneRicerca;
        return;
    }
    db::Database *d = DatabaseTabelle();
    if (!d)
        return;
    // While the search dialog is up the stored layout cannot change: the
    // searches' reopenings apply the rows read at the first of them.
    if (m_FormRicerca && !m_AspettoInRicerca)
        m_AspettoInRicerca = grid::LeggiAspetto(*d, TabellaAspettoGriglia, Chiave());
    const std::vector<grid::RigaAspetto> righe =
        m_FormRicerca ? *m_AspettoInRicerca : grid::LeggiAspetto(*d, TabellaAspettoGriglia, Chiave());
    QHeaderView *titoli = horizontalHeader();
    // Rows come in ascending POSIZIONE: moving each field to its place in
    // turn gives the stored order, the fields without a row after them.
    for (const grid::RigaAspetto &r : righe) {
        const int campo = CampoDaNome(r.NomeCampo);
        // Rows with an unknown field or a position outside the header are skipped, leaving the
        // field where it is.
        if (campo < 0 || !r.Posizione || *r.Posizione < 0 || *r.Posizione >= titoli->count())
            continue;
        titoli->moveSection(titoli->visualIndex(campo), *r.Posizione);
    }
    // Each row's looks go to its own field, wherever the first pass left it.
    for (const grid::RigaAspetto &r : righe) {
        const int campo = CampoDaNome(r.NomeCampo);
        if (campo < 0)
            continue;
        // Widths outside 0..32767 are ignored, so the column keeps its current width.
        if (r.Larghezza && *r.Larghezza >= 0 && *r.Larghezza <= 32767)
            ImpostaLarghezza(campo, qRound(*r.Larghezza));
        if (r.NomeColonna)
            m_Modello->SetTitolo(campo, *r.NomeColonna);
        // A missing or zero stored colour means the grid's own colour.
        m_Modello->SetColore(campo, r.ColoreColonna && *r.ColoreColonna != 0 ? std::uint32_t(*r.ColoreColonna)
                                                                               : Colore());
        // A row without VISIBILE shows its field.
        ImpostaVisibile(campo, !r.Visibile || *r.Visibile != 0);
    }
}

void TKVTGrid::SalvaAspetto()
{
    if (!m_Query || !m_Query->Active())
        return;
    db::Database *d = DatabaseTabelle();
    if (!d)
        return;
    std::vector<grid::ColonnaAspetto> colonne;
    const QHeaderView *titoli = horizontalHeader();
    // Columns go in visual order, so each one's place in the vector is its position on screen.
    for (int i = 0; i < titoli->count(); ++i) {
        const int c = titoli->logicalIndex(i);
        colonne.push_back({m_Query->FieldName(c), EspressioneCampo(c), m_Modello->Titolo(c), LarghezzaColonna(c),
                           m_Modello->Colore(c), !isColumnHidden(c)});
    }
    grid::SalvaAspetto(*d, TabellaAspettoGriglia, Chiave(), colonne, m_Ordinamento);
}

void TKVTGrid::ColoraTitoli()
{
    // Every title colour is cleared first; the index colours come next and the sort colours last,
    // so a sort key's colour wins over an index colour.
    for (int c = 0; c < m_Modello->columnCount(); ++c)
        m_Modello->SetColoreTitolo(c, std::nullopt);
    // CampiIndicizzati is a semicolon-separated list; blank items are skipped and names trimmed.
    for (const QString &nome : CampiIndicizzati.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int c = CampoDaNome(nome.trimmed());
        if (c >= 0)
            m_Modello->SetColoreTitolo(c, ColoreCampiIndicizzati());
    }
    if (m_Ordinamento.Modo == 1) {
        const int c = m_Ordinamento.Campo.isEmpty() ? -1 : CampoDaNome(m_Ordinamento.Campo);
        if (c >= 0)
            m_Modello->SetColoreTitolo(c, ColoreCampoOrdinamento());
    } else if (m_Ordinamento.Modo == 2) {
        for (size_t k = 0; k < m_Ordinamento.Chiavi.size(); ++k) {
            const int c = CampoDaNome(m_Ordinamento.Chiavi[k].Campo);
            if (c >= 0)
                m_Modello->SetColoreTitolo(c, k == 0   ? ColoreCampoOrdinamento()
                                              : k == 1 ? kColoreSecondaChiave
                                                       : kColoreAltreChiavi);
        }
    }
}

QModelIndex TKVTGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Going to the last row reads the rest of the answer; stepping past the
    // rows read so far reads the next page.
    if (m_Query && !m_Query->TuttoLetto()) {
        try {
            // Example: a 400-pixel viewport with 20-pixel rows gives 20 rows; with 256 rows read,
            // moving down from row 235 or later reads the next page, since 235+20 ≥ 255.
            const int visibili = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
            if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier))
                m_Query->CaricaTutto();
            else if ((cursorAction == MoveDown || cursorAction == MovePageDown)
                     && currentIndex().row() + visibili >= m_Modello->rowCount() - 1)
                m_Query->CaricaRighe(TIBQuery::RighePerPagina);
        } catch (const db::DbError &e) {
            // A read failure is shown and the cursor still moves within the rows already held.
            MostraErrore(QStringLiteral("Fallita lettura dati griglia:\r") + e.message());
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TKVTGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_UltimoCampo = current.column();
    if (!m_Query)
        return;
    // The query's AfterScroll runs inside SetRecNo, so any exception a window handler throws is
    // caught here and shown.
    try {
        m_Query->SetRecNo(current.isValid() ? current.row() : -1);
    } catch (const std::exception &e) {
        MostraErrore(testoErrore(e));
    }
}

void TKVTGrid::MostraErrore(const QString &Testo) { messages::error(Testo, {}, this); }

namespace {

// A cell of a coloured row is drawn in its row's colour also when selected.
class DelegatoColoreRiga final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Dropping the selected state lets a coloured row keep its colour under the cursor.
        if (index.data(TKVTGridModel::RuoloColoreRiga).toBool())
            option->state &= ~QStyle::State_Selected;
    }
};

} // namespace

void TKVTGrid::SetColoreRiga(std::function<std::optional<std::uint32_t>(const TIBQuery &, int)> Colore)
{
    // The delegate is installed only once; later calls just replace the colour function.
    if (!dynamic_cast<DelegatoColoreRiga *>(itemDelegate()))
        setItemDelegate(new DelegatoColoreRiga(this));
    m_Modello->SetColoreRiga(std::move(Colore));
}

bool TKVTGrid::Locate(const QString &Campo, const db::Value &Valore)
{
    if (!m_Query || !m_Query->Locate(Campo, Valore))
        return false;
    // The query has already moved RecNo; the view follows in the current column, else in the first
    // visual one, and the resulting SetRecNo on the same row does nothing.
    const int colonna = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    setCurrentIndex(m_Modello->index(m_Query->RecNo(), colonna));
    return true;
}

} // namespace melvorn
