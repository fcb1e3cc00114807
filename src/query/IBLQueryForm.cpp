/*
 * The query window has two faces: a field list (TListaCampi in DBGrid1, with Panel4's commands)
 * where the user ticks fields and types conditions, and an answer view (DBGrid2 over
 * TRispostaQuery, with Panel2 and Panel1) that can switch to a one-record view built in TabRecTmp.
 * CreaConParametri sets the parameters, calls CostruisciFinestra, and fills the list through the
 * engine m_motore (a TIBFQuerForm), so it must run before the window is used. Which panel is
 * hidden decides which buttons SettaggioControlli enables and which F-keys TastoLista or
 * TastoRisposta handle. Every run goes through EseguiQuery, which posts the cell edit and restarts
 * the transaction before the engine fills the answer. In archive mode the list and the column
 * layout are stored and recovered by a pair of codes, and successive queries form a chain of
 * levels in m_livelli and LivelloSuccessiva, guarded by a per-user lock that done and the
 * destructor release. Most commands run inside Protetto.
 */
#include "query/IBLQueryForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/SemaforiSituazioni.h"
#include "dbutil/TextRoutines.h"
#include "dbutil/Transaction.h"
#include "dialogs/DesktopCenter.h"
#include "dialogs/EditData.h"
#include "dialogs/MostraMemoForm.h"
#include "dialogs/QRaggruppamentiForm.h"
#include "output/pe/PeEngine.h"
#include "platform/Colori.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "output/GraficoForm.h"
#include "platform/Messages.h"
#include "query/ApriQuery.h"
#include "query/BloccaQForm.h"
#include "query/CalcSommaForm.h"
#include "query/CodiciRaggruppa.h"
#include "query/EditCondForm.h"
#include "query/ElabAvanForm.h"
#include "query/EliminaForm.h"
#include "query/FormuleForm.h"
#include "query/IBAggForm.h"
#include "query/IBCamVisForm.h"
#include "query/IBFQuerForm.h"
#include "query/ListaCampi.h"
#include "query/ModificaLista.h"
#include "query/OrdETotForm.h"
#include "query/Protetto.h"
#include "query/RaggMesiForm.h"
#include "query/RangeForm.h"
#include "query/RispostaModel.h"
#include "query/RispostaQuery.h"
#include "query/SommaForm.h"
#include "query/StoricoQuery.h"
#include "query/UlmDataForm.h"
#include "query/UlmIn1Form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace melvorn::query {

namespace {

// The colour of a field-list row by its kind; none: the default drawing.
std::optional<std::uint32_t> ColoreRiga(int m)
{
    // Kinds not listed fall to the default and return nullopt, so the delegate leaves those rows
    // to the style's own painting.
    switch (m) {
    // A system colour rather than a fixed value: paint hands it to colori::toQColor together with
    // the widget's palette.
    case mostra::Mostrato: return colori::clBackground;
    case mostra::Affiancato: return 0x00FFFF00u; // clAqua
    case mostra::MostratoAltro: return 0x00808080u; // clGray
    case mostra::TestataLeft:
    case mostra::TestataRight: return 0x000000FFu; // clRed
    case mostra::Collegamento: return 0x0000FFFFu; // clYellow
    case mostra::Blocco:
    case mostra::Successiva: return 0x00FF00FFu; // clFuchsia
    default: return std::nullopt;
    }
}

// Paints each row of the field list in its kind's colour, text in black two
// pixels in; conditions are typed into a line of at most 1024 characters.
class DelegatoListaCampi final : public QStyledItemDelegate
{
public:
    // Tasti: where the keys released in the cell editor go first.
    DelegatoListaCampi(QObject *Tasti, QObject *parent) : QStyledItemDelegate(parent), m_tasti(Tasti) {}

    // The colour comes from the row's ColMostra cell whatever column is being drawn, so every cell
    // of a row gets the same background.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto colore = ColoreRiga(index.siblingAtColumn(TListaCampi::ColMostra).data().toInt());
        if (!colore) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The view's own palette when there is a widget, so the system colour follows it;
        // otherwise the option's palette.
        const QPalette &palette = option.widget ? option.widget->palette() : option.palette;
        // Saved and restored around the drawing so the pen, font and brush set here do not carry
        // over to the next cell.
        painter->save();
        painter->fillRect(option.rect, colori::toQColor(*colore, palette));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        // Text inset two pixels on the left, top and right, none at the bottom.
        const QRect testo = option.rect.adjusted(2, 2, -2, 0);
        painter->drawText(testo, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, testo.width()));
        // The style's focus frame is not drawn on this path, so a one-pixel rectangle inside the
        // cell marks the focused cell.
        if (option.state & QStyle::State_HasFocus)
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    // The editor comes from the base delegate; only its key handling and, for a line edit, its
    // length are changed.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line-edit editors get the limit; other editor kinds keep their defaults.
        if (auto *riga = qobject_cast<QLineEdit *>(editor))
            riga->setMaxLength(TListaCampi::LunghezzaCondizione);
        // Every editor gets the window as event filter, so TIBLQueryForm::eventFilter sees the
        // F-keys released inside a cell being edited.
        editor->installEventFilter(m_tasti);
        return editor;
    }

private:
    QObject *m_tasti;
};

// A field-list grid that can post the edit in progress.
class GrigliaCampi final : public QTableView
{
public:
    using QTableView::QTableView;

    // Used by PostaModifica before any command reads the list, so a condition still being typed is
    // part of what the command sees.
    void Posta()
    {
        // With no editor open there is nothing to post.
        if (state() != EditingState)
            return;
        // The focus widget counts only if it is a descendant of the grid and not the grid itself,
        // that is, the open cell editor.
        if (QWidget *editor = focusWidget(); editor && editor != this && isAncestorOf(editor)) {
            // commitData writes the editor's text to the model first; closing alone would drop
            // what was typed. NoHint leaves the current cell where it is.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// The width of a given number of '0' characters in the widget's font plus six pixels, never less
// than one character: with a 7-pixel '0', 21 characters give 153 pixels, and 0 or a negative count
// gives 13.
int LarghezzaPixel(const QWidget *w, int caratteri)
{
    return std::max(1, caratteri) * w->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 6;
}

// The one-record view as the answer grid shows it: the rows of TabRecTmp
// (NomeCampo, Dato), titles cut to the fields' widths.
class ModelloRecord final : public QAbstractTableModel
{
public:
    // Both the table and the width are held by reference, so they must outlive the model; a change
    // to the form's LarghezzaDato shows at the next Larghezza call with no notice to the model.
    ModelloRecord(const db::MemTable &Tabella, const int &LarghezzaDato, QObject *parent)
        : QAbstractTableModel(parent), m_tabella(Tabella), m_larghezzaDato(LarghezzaDato)
    {
    }

    // The table is refilled outside the model, so a full reset is the only way views learn the new
    // row count and contents.
    void Aggiorna()
    {
        beginResetModel();
        endResetModel();
    }
    // Column 0 takes the declared size of the table's first field (40 for NomeCampo as defined in
    // CreaConParametri); every other column takes the live LarghezzaDato.
    int Larghezza(int campo) const { return campo == 0 ? m_tabella.fieldDef(0).size : m_larghezzaDato; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_tabella.rowCount(); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_tabella.fieldCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Display text only: other roles and rows past the table's end give an empty value.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        return db::displayText(m_tabella.value(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Vertical headers and columns beyond the table give nothing; the grid hides its vertical
        // header anyway.
        if (orientation != Qt::Horizontal || section >= columnCount())
            return {};
        const QString nome = m_tabella.fieldDef(section).name;
        if (role == Qt::ToolTipRole)
            return nome;
        if (role != Qt::DisplayRole)
            return {};
        // A title longer than the column's width in characters is cut: with LarghezzaDato 3 the
        // title "Dato" shows as "Dat", while the tooltip still carries the whole name.
        return nome.size() > Larghezza(section) ? nome.left(Larghezza(section)) : nome;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Cells can be selected but never edited.
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    const db::MemTable &m_tabella;
    const int &m_larghezzaDato;
};

// Memo lines of the one-record view: pieces of at most this many characters.
constexpr int kLarghezzaDato = 100;

} // namespace

// Only the database and transaction are kept here; parameters, widgets and models come from
// CreaConParametri and CostruisciFinestra.
TIBLQueryForm::TIBLQueryForm(QWidget *AOwner, db::Database &Database, db::Transaction &Transazione)
    : QDialog(AOwner), m_database(Database), m_tr(Transazione)
{
}

TIBLQueryForm::~TIBLQueryForm()
{
    // The grids go first, their models read the list and the answer; the
    // answer's cursor goes before the transaction it reads in.
    delete Panel5;
    m_motore.reset();
    delete m_risposta;
    // Released with its log stamped; a failing stamp must not stop the window going.
    try {
        LiberaSemaforo();
    } catch (const db::DbError &e) {
        qWarning("melvorn: release of the successive-query lock not logged: %s", e.what());
    }
}

std::unique_ptr<TIBLQueryForm> TIBLQueryForm::CreaConParametri(QWidget *AOwner, qint32 NumeroUtente,
                                                               db::Database &Database, db::Transaction &Transazione,
                                                               const QString &Ditta, const QString &DirectoryLavoro,
                                                               const QString &DirectoryBin,
                                                               const TabellaQuery &Tabella,
                                                               const ArchivioQuery &Archivio)
{
    // The window is built bare, then every parameter is set before CostruisciFinestra so the title
    // and later lookups by m_ditta see them.
    std::unique_ptr<TIBLQueryForm> f(new TIBLQueryForm(AOwner, Database, Transazione));
    f->m_directoryBin = DirectoryBin;
    f->m_directoryLavoro = DirectoryLavoro;
    f->m_tabella = Tabella;
    f->m_nomeTabella = Tabella.Nome;
    f->m_utente = NumeroUtente;
    f->m_ditta = Ditta;
    f->Archivio = Archivio;
    f->setWindowTitle(QStringLiteral("Query - Ditta: ") + Ditta);
    // Creates m_lista, m_risposta and the grids, which the steps below use.
    f->CostruisciFinestra();
    // The text pages' print engine.
    pe::PEOpenEngine();

    {
        // The loading guard is held from the table definitions to the sort and ends at the closing
        // brace, before the grid's current cell is set.
        TListaCampi::Caricamento caricamento(*f->m_lista);
        // The one-record view's table: NomeCampo of 40 characters, which sets ModelloRecord's
        // first column width, and Dato of 100, matching kLarghezzaDato.
        f->TabRecTmp.addField(QStringLiteral("NomeCampo"), db::FieldKind::String, 40);
        f->TabRecTmp.addField(QStringLiteral("Dato"), db::FieldKind::String, 100);
        // The layout table that SalvaAspetto fills and RipristinaAspetto reads: per answer field
        // its number, name, width, visibility, screen place and sort/totals code.
        f->TabAspRTmp.addField(QStringLiteral("NCampo"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("NomeCampo"), db::FieldKind::String, 40);
        f->TabAspRTmp.addField(QStringLiteral("Dim"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("Vis"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("Pos"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("Raggruppa"), db::FieldKind::SmallInt);
        // The engine shares the window's list and transaction and has the window as parent widget;
        // it must exist before RiempiTabIntTmp fills the list from the table.
        f->m_motore = std::make_unique<TIBFQuerForm>(f.get(), NumeroUtente, Transazione, *f->m_lista, Tabella.Nome,
                                                     f->LivelloSuccessiva, Ditta, DirectoryLavoro, DirectoryBin);
        f->m_motore->RiempiTabIntTmp(*f->m_lista, Tabella);
        // Rows ordered by their number after filling.
        f->m_lista->OrdinaPerNumero();
    }
    // The cursor starts on the first row's condition cell, ready for typing.
    f->DBGrid1->setCurrentIndex(f->m_lista->index(0, TListaCampi::ColCondizione));

    // The answer's key labels only show once an answer is on screen (SettaFormRisposta).
    for (QLabel *tasto : f->m_tastiRisposta)
        tasto->hide();
    // FontQuery keeps the window's starting font; Descrizione passes it to the print and chart
    // code.
    f->FontQuery = f->font();

    // User 0 gets no context object, so CaricaParametro falls back to the shared ini file.
    if (NumeroUtente != 0) {
        f->m_contesto = std::make_unique<TTabXForm>();
        TTabXForm &c = *f->m_contesto;
        c.SetUserPerNum(NumeroUtente);
        const QString utente = QString::number(NumeroUtente);
        // Two entries, Archivio and TempDir, go to Inserisci under VQL, with values read from the
        // context's own parameters and the user's number as the last argument.
        c.Inserisci(QStringLiteral("VQL"), QStringLiteral("Archivio"), {}, c.CaricaParametro(QStringLiteral("Archivio")),
                    {}, {}, {}, {}, utente);
        c.Inserisci(QStringLiteral("VQL"), QStringLiteral("TempDir"), {},
                    c.CaricaParametro(QStringLiteral("Directory tabelle temporanee")), {}, {}, {}, {}, utente);
    }
    return f;
}

void TIBLQueryForm::CostruisciFinestra()
{
    setObjectName(QStringLiteral("IBLQueryForm"));
    resize(960, 640);

    m_lista = new TListaCampi(this);
    m_risposta = new TRispostaQuery(m_database, m_tr, this);

    // Every button starts disabled, and SettaggioControlli at the end enables the set for the
    // visible panel; autoDefault off keeps a focused button from becoming the dialog's default for
    // Enter.
    auto pulsante = [this](QWidget *pannello, const char *nome, const char *testo) {
        auto *p = new QPushButton(QString::fromUtf8(testo), pannello);
        p->setObjectName(QString::fromLatin1(nome));
        p->setAutoDefault(false);
        p->setEnabled(false);
        return p;
    };
    auto etichetta = [](QWidget *pannello, const char *nome, const char *testo) {
        auto *l = new QLabel(QString::fromUtf8(testo), pannello);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };

    // Panel4: the field-list commands and the keys' help.
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *comandi = new QVBoxLayout(Panel4);
    QPushButton *esegui = pulsante(Panel4, "ButtonEseguiInterrogazione", "&Esegui Query");
    comandi->addWidget(esegui);
    // The list commands: Execute first, then the table commands below, then Close; all of them are
    // enabled only while Panel4 shows.
    m_comandiLista = {esegui};
    const struct
    {
        const char *nome, *testo;
        Comando comando;
    } comandiLista[] = {
        {"ButtonSelezionaTutto", "&Seleziona Tutto", &TIBLQueryForm::ButtonSelezionaTuttoClick},
        {"ButtonDeselezionaTutto", "&Deselez. Tutto", &TIBLQueryForm::ButtonDeselezionaTuttoClick},
        {"ButtonAggiungiT", "&Aggiungi tabella", &TIBLQueryForm::ButtonAggiungiTClick},
        {"ButtonEliminaT", "E&limina tabella ", &TIBLQueryForm::ButtonEliminaTClick},
        {"ButtonElabAvanzate", "Elab. a&vanzate", &TIBLQueryForm::ButtonElabAvanzateClick},
        {"ButtonCount", "COUNT", &TIBLQueryForm::ButtonCountClick},
        {"ButtonSum", "SUM", &TIBLQueryForm::ButtonSumClick},
    };
    for (const auto &c : comandiLista) {
        QPushButton *p = pulsante(Panel4, c.nome, c.testo);
        comandi->addWidget(p);
        // The member pointer is captured by value so each button calls its own command; Protetto
        // turns a failure into a message instead of an escaping exception.
        connect(p, &QPushButton::clicked, this,
                [this, comando = c.comando] { Protetto(this, [&] { (this->*comando)(); }); });
        m_comandiLista.push_back(p);
    }
    QPushButton *chiudi = pulsante(Panel4, "ButtonChiudi", "&Chiudi");
    comandi->addWidget(chiudi);
    m_comandiLista.push_back(chiudi);
    comandi->addSpacing(8);
    // Help labels for the list's keys and operators; F11 and F12 are placed here too.
    static const std::pair<const char *, const char *> aiuti[] = {
        {"LabelF3", "F3 Selez/Deselez"},   {"LabelF4", "F4 ins.parentesi"},  {"LabelF5", "F5 ins.nome campo"},
        {"LabelF6", "F6 ins. range"},      {"LabelF7", "F7 ins. formule"},   {"LabelF8", "F8 Estr.Anni/Mesi"},
        {"LabelF9", "F9 Editor condiz."},  {"LabelF10", "F10 Ins. valore"},  {"LabelOperatori", "OPERATORI:"},
        {"LabelLike", "like, IS NULL"},    {"LabelConfronti", "<, >, =, <>"}, {"LabelLogici", "AND, OR, NOT"},
        {"LabelAritmetici", "+,-,*,/"},    {"LabelFormatoDate", "FORMATO DATE:"},
        {"LabelDate", "'gg/mm/aaaa'"},     {"LabelF11", "F11 Prec."},        {"LabelF12", "F12 Succ."},
    };
    for (const auto &[nome, testo] : aiuti)
        comandi->addWidget(etichetta(Panel4, nome, testo));
    // F11 and F12 stay hidden until RecuperaInterrogazionedaStorico shows them by MarcaF11 and
    // MarcaF12.
    Panel4->findChild<QLabel *>(QStringLiteral("LabelF11"))->hide();
    Panel4->findChild<QLabel *>(QStringLiteral("LabelF12"))->hide();
    comandi->addStretch(1);

    // Panel2: the answer's commands.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *barra = new QHBoxLayout(Panel2);
    barra->setContentsMargins(4, 4, 4, 4);
    // Glyph buttons for font and one-record view, disabled like the push buttons until
    // SettaggioControlli runs.
    const auto glifo = [this](const char *nome, const char *testo, const char *suggerimento) {
        auto *b = new QToolButton(Panel2);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(QString::fromUtf8(testo));
        b->setToolTip(QString::fromUtf8(suggerimento));
        b->setEnabled(false);
        return b;
    };
    QPushButton *numero = pulsante(Panel2, "ButtonNumeroRecord", "N.Rec.");
    QPushButton *somma = pulsante(Panel2, "ButtonSomma", "So&mma");
    QPushButton *ordTot = pulsante(Panel2, "ButtonOrdTot", "&Ord./Tot.");
    QPushButton *grafico = pulsante(Panel2, "ButtonGrafico", "&Grafico");
    QPushButton *stampa = pulsante(Panel2, "ButtonStampa", "&Stampa");
    QPushButton *esporta = pulsante(Panel2, "ButtonEsporta", "&Esporta");
    QToolButton *carattere = glifo("ButtonFont", "Aa", "Carattere");
    QToolButton *cappotta = glifo("ButtonCappotta", "\u25A4", "Vista record singolo");
    QPushButton *ritorna = pulsante(Panel2, "ButtonRitornaQuery", "&Ritorna a Query");
    QPushButton *chiudiRisposta = pulsante(Panel2, "ButtonChiudiRisposta", "&Chiudi");
    // A second Close, shown only in the one-record view (MostraVistaRecord) at the bar's far
    // right.
    auto *chiudi2 = pulsante(Panel2, "ButtonChiudi2", "&Chiudi");
    ButtonChiudi2 = chiudi2;
    for (QWidget *w : std::initializer_list<QWidget *>{numero, somma, ordTot, grafico, stampa, esporta, carattere,
                                                       cappotta, ritorna, chiudiRisposta})
        barra->addWidget(w);
    barra->addStretch(1);
    barra->addWidget(chiudi2);
    chiudi2->hide();
    // m_comandiRisposta holds every answer button, enabled while Panel2 shows; m_comandiElenco is
    // the subset hidden and disabled in the one-record view.
    m_comandiRisposta = {numero, somma, ordTot, stampa, carattere, cappotta, ritorna, chiudiRisposta, chiudi2};
    m_comandiElenco = {somma, ordTot, esporta, grafico, ritorna};
    m_comandiRisposta.push_back(grafico);
    m_comandiRisposta.push_back(esporta);
    const struct
    {
        QAbstractButton *pulsante;
        Comando comando;
    } comandiRisposta[] = {
        {numero, &TIBLQueryForm::ButtonNumeroRecordClick}, {somma, &TIBLQueryForm::ButtonSommaClick},
        {ordTot, &TIBLQueryForm::ButtonOrdTotClick},       {carattere, &TIBLQueryForm::ButtonFontClick},
        {cappotta, &TIBLQueryForm::ButtonCappottaClick},   {stampa, &TIBLQueryForm::ButtonStampaClick},
        {grafico, &TIBLQueryForm::ButtonGraficoClick},     {esporta, &TIBLQueryForm::ButtonEsportaClick},
    };
    // Return, Close and the second Close are not in this table: they are connected directly near
    // the end.
    for (const auto &c : comandiRisposta)
        connect(c.pulsante, &QAbstractButton::clicked, this,
                [this, comando = c.comando] { Protetto(this, [&] { (this->*comando)(); }); });
    // The answer bar starts hidden: the window opens on the field list.
    Panel2->hide();

    // Panel1: the answer's keys.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *tasti = new QHBoxLayout(Panel1);
    tasti->setContentsMargins(4, 2, 4, 2);
    for (const auto &[nome, testo] : {std::pair{"LabelEliminaCampo", "F3: elimina campo"},
                                      std::pair{"LabelAspettoBase", "F4: aspetto base"},
                                      std::pair{"LabelRaggruppaCifre", "F5: raggruppa cifre"}}) {
        m_tastiRisposta.push_back(etichetta(Panel1, nome, testo));
        tasti->addWidget(m_tastiRisposta.back());
    }
    tasti->addStretch(1);
    Panel1->hide();

    // Panel5: the field list and the answer.
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    // Panel5's resizes reach eventFilter, which recomputes the condition and data widths.
    Panel5->installEventFilter(this);
    auto *griglie = new QVBoxLayout(Panel5);
    griglie->setContentsMargins(0, 0, 0, 0);

    auto *griglia1 = new GrigliaCampi(Panel5);
    DBGrid1 = griglia1;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_lista);
    // The delegate gets the window as the filter for its cell editors' keys.
    DBGrid1->setItemDelegate(new DelegatoListaCampi(this, DBGrid1));
    // The row number stays in the model for ordering and storage, not on screen.
    DBGrid1->hideColumn(TListaCampi::ColNumero);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts on typing or the platform edit key; double-click is kept for ticking the row
    // below.
    DBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // Name column 21 characters wide, Mostra column one; the condition column is set by
    // Panel5Resize.
    DBGrid1->setColumnWidth(TListaCampi::ColNome, LarghezzaPixel(DBGrid1, 21));
    DBGrid1->setColumnWidth(TListaCampi::ColMostra, LarghezzaPixel(DBGrid1, 1));
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    griglie->addWidget(DBGrid1);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { SelezionaRigaInt(); });

    DBGrid2 = new QTableView(Panel5);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // The answer model asks the engine for each column's grouping type and gets 0 while there is
    // no engine: it is created after this function and reset in done.
    m_modelloRisposta = new TRispostaModel(*m_risposta, DBGrid2);
    m_modelloRisposta->SetTipoRaggruppamento(
        [this](int campo) { return m_motore ? m_motore->TipoRaggruppamento(campo) : 0; });
    // The one-record model is built now but only set on DBGrid2 by MostraVistaRecord; it reads
    // TabRecTmp and LarghezzaDato by reference.
    m_modelloRecord = new ModelloRecord(TabRecTmp, LarghezzaDato, DBGrid2);
    DBGrid2->setModel(m_modelloRisposta);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // DBGrid2's key presses go to eventFilter for the answer's F-keys.
    DBGrid2->installEventFilter(this);
    DBGrid2->hide();
    griglie->addWidget(DBGrid2);
    // Column widths are recomputed whenever the answer's structure changes.
    connect(m_risposta, &TRispostaQuery::StrutturaCambiata, this, [this] { LarghezzeColonne(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const struct
    {
        const char *testo;
        Qt::Key tasto;
        Comando comando;
    } vociLista[] = {
        {"Precedente", Qt::Key_F11, &TIBLQueryForm::PopupPrecedenteClick},
        {"Successiva", Qt::Key_F12, &TIBLQueryForm::PopupSuccessivaClick},
        {"Copia Sql nel clipboard", Qt::Key_unknown, &TIBLQueryForm::CopiaSqlClipboard},
        {"Inserisci somma con raggruppamento corrente", Qt::Key_unknown, &TIBLQueryForm::InserisciSommaRaggruppata},
    };
    // Items with a key show it beside the text; Copy SQL and grouped sum have none.
    for (const auto &v : vociLista) {
        QAction *a = PopupMenu1->addAction(QString::fromUtf8(v.testo));
        // Shown beside the item; released, the key clicks it (TastoLista).
        if (v.tasto != Qt::Key_unknown)
            a->setShortcut(QKeySequence(v.tasto));
        // The items act only while the field list shows.
        connect(a, &QAction::triggered, this, [this, comando = v.comando] {
            // The field list's commands: the answer view has its own.
            if (!Panel4->isHidden())
                Protetto(this, [&] { (this->*comando)(); });
        });
    }
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // No menu in the answer view: SettaFormRisposta clears PopupListaAttivo and
        // ButtonRitornaQueryClick sets it again.
        if (PopupListaAttivo)
            PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p));
    });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // Each item's data holds the answer field's index, set when SettaFormRisposta builds the menu.
    connect(PopupMenu2, &QMenu::triggered, this,
            [this](QAction *voce) { Protetto(this, [&] { MostraCampoMemo(voce->data().toInt()); }); });
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // An answer with no memo or blob field gives an empty menu, and then none pops up.
        if (!PopupMenu2->isEmpty())
            PopupMenu2->popup(DBGrid2->viewport()->mapToGlobal(p));
    });

    auto *centro = new QHBoxLayout;
    centro->addWidget(Panel5, 1);
    centro->addWidget(Panel4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Answer bar on top, grids with the list commands in the middle, the answer's key labels at
    // the bottom.
    layout->addWidget(Panel2);
    layout->addLayout(centro, 1);
    layout->addWidget(Panel1);

    connect(esegui, &QPushButton::clicked, this, &TIBLQueryForm::ButtonEseguiInterrogazioneClick);
    connect(chiudi, &QPushButton::clicked, this, &TIBLQueryForm::ButtonChiudiClick);
    connect(ritorna, &QPushButton::clicked, this, &TIBLQueryForm::ButtonRitornaQueryClick);
    connect(chiudiRisposta, &QPushButton::clicked, this, &TIBLQueryForm::ButtonChiudiClick);
    connect(chiudi2, &QPushButton::clicked, this, &TIBLQueryForm::ButtonChiudiClick);
    // A column moved on screen: the print project no longer matches.
    connect(DBGrid2->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { FileLSTValido = false; });

    // Panel4 is not hidden and Panel2 is, so the list commands start enabled and the answer's
    // disabled.
    SettaggioControlli();
    dialogs::CentraSulDesktop(this);
}

// With a user context the value comes from it, Default not used; otherwise from the shared ini
// file, section named by the company code.
QString TIBLQueryForm::CaricaParametro(const QString &Nome, const QString &Default)
{
    if (m_contesto)
        return m_contesto->CaricaParametro(Nome);
    return IniFile(PercorsoIniCondiviso()).readString(m_ditta, Nome, Default);
}

// The cast holds because DBGrid1 is always the GrigliaCampi built in CostruisciFinestra.
void TIBLQueryForm::PostaModifica() { static_cast<GrigliaCampi *>(DBGrid1)->Posta(); }

void TIBLQueryForm::SettaggioControlli()
{
    // isHidden rather than isVisible, so the state is right even before the window is first shown.
    const bool lista = !Panel4->isHidden();
    const bool risposta = !Panel2->isHidden();
    for (QAbstractButton *b : m_comandiLista)
        b->setEnabled(lista);
    for (QAbstractButton *b : m_comandiRisposta)
        b->setEnabled(risposta);
    // In the one-record view the list subset is switched off again after the general enabling.
    if (m_vistaRecord)
        for (QAbstractButton *b : m_comandiElenco)
            b->setEnabled(false);
}

void TIBLQueryForm::FormActivate()
{
    // While EsportazioneInCorso is set, activation leaves the buttons as they are.
    if (!EsportazioneInCorso)
        SettaggioControlli();
}

bool TIBLQueryForm::EseguiQuery()
{
    // No engine, as after done, means no run.
    if (!m_motore)
        return false;
    // A condition still being typed must be in the list the engine reads.
    PostaModifica();
    // A real run, unlike CopiaSqlClipboard, which sets build-only.
    m_motore->SoloCostruzione = false;
    // Linked queries are checked against the archive name first; a failed check stops before the
    // transaction is touched.
    if (!m_motore->TestQueryCollegate(*m_lista, Archivio.Nome))
        return false;
    // A fresh snapshot: the answer shows what is committed now.
    m_risposta->Close();
    if (m_tr.isActive())
        m_tr.commit();
    m_tr.start();
    // A copy so Archivio keeps its own codes; in archive mode the copy gets the current level's
    // codes, which at level 0 equal the archive's.
    ArchivioQuery livello = Archivio;
    if (Archivio.Attivo) {
        livello.Codice1 = CodiceLivello1();
        livello.Codice2 = CodiceLivello2();
    }
    return m_motore->EseguiInterrogazione(LivelloSuccessiva, *m_lista, m_nomeTabella, *m_risposta, Affiancata, livello);
}

void TIBLQueryForm::ButtonEseguiInterrogazioneClick()
{
    Protetto(this, [this] {
        if (!EseguiQuery())
            return;
        SettaFormRisposta();
        // An answer from the button opens in the grid, not in the one-record view.
        MostraRecordSubito = false;
        // When the engine supplied a stored layout it is copied into TabAspRTmp and applied;
        // otherwise the answer keeps its default layout.
        if (!m_motore->AspettoStorico.empty()) {
            TabAspRTmp.emptyTable();
            for (const RigaAspetto &r : m_motore->AspettoStorico) {
                TabAspRTmp.append();
                TabAspRTmp.setValue(QStringLiteral("NCampo"), r.NCampo);
                TabAspRTmp.setValue(QStringLiteral("NomeCampo"), r.NomeCampo);
                TabAspRTmp.setValue(QStringLiteral("Dim"), r.Dim);
                TabAspRTmp.setValue(QStringLiteral("Vis"), r.Vis);
                TabAspRTmp.setValue(QStringLiteral("Pos"), r.Pos);
                TabAspRTmp.setValue(QStringLiteral("Raggruppa"), r.Raggruppa);
                TabAspRTmp.post();
            }
            RipristinaAspetto();
        }
    });
}

void TIBLQueryForm::SettaFormRisposta()
{
    // The panels are swapped before SettaggioControlli, which reads their hidden state.
    Panel4->hide();
    Panel1->show();
    Panel2->show();
    SettaggioControlli();
    for (QLabel *tasto : m_tastiRisposta)
        tasto->show();

    DBGrid1->hide();
    PopupListaAttivo = false;
    DBGrid2->show();

    // A new answer makes the print project stale; the layout type starts at 0, the advanced kind.
    FileLSTValido = false;
    TipoFileLST = 0;

    // FontDialogo is reset for each answer and becomes ButtonFont's starting font; the grid uses
    // it only when the window itself is in BorlandTE.
    FontDialogo = QFont(QStringLiteral("BorlandTE"), 9, QFont::Bold);
    DBGrid2->setFont(font().family() == QLatin1String("BorlandTE") ? FontDialogo : font());

    // Rebuilt for each answer: one item per memo or blob field, its data the field index.
    PopupMenu2->clear();
    for (int campo = 0; campo < m_risposta->FieldCount(); ++campo) {
        const db::FieldKind kind = m_risposta->FieldKind(campo);
        if (kind != db::FieldKind::Memo && kind != db::FieldKind::Blob)
            continue;
        QAction *voce = PopupMenu2->addAction(QStringLiteral("Mostra campo ") + m_risposta->FieldName(campo));
        voce->setData(campo);
    }
}

void TIBLQueryForm::ButtonRitornaQueryClick()
{
    // In archive mode the user may store the layout before leaving the answer.
    if (Archivio.Attivo)
        Protetto(this, [this] { ChiediAspetto(); });
    for (QLabel *tasto : m_tastiRisposta)
        tasto->hide();
    Panel1->hide();
    Panel2->hide();
    Panel4->show();
    SettaggioControlli();
    DBGrid1->show();
    PopupListaAttivo = true;
    // The list grid is visible again, so the condition width follows its current size.
    Panel5Resize();
    DBGrid2->hide();
}

void TIBLQueryForm::ButtonChiudiClick()
{
    PostaModifica();
    // Updates are off through the whole close path and restored at the end, also when the window
    // does not close.
    DBGrid1->setUpdatesEnabled(false);
    {
        TListaCampi::Caricamento caricamento(*m_lista);
        // Outside the archive at level 0 the window closes at once, with the list still in its
        // loading guard.
        if (!Archivio.Attivo && LivelloSuccessiva == 0)
            close();
    }
    // In archive mode Close steps back one level when there is one; at level 0 the window closes
    // only if ChiusuraStorico returns true, that is, when no save failed.
    if (Archivio.Attivo) {
        bool chiudi = false;
        Protetto(this, [&] {
            if (LivelloSuccessiva > 0)
                PassaAQueryPrecedente();
            else
                chiudi = ChiusuraStorico();
        });
        if (chiudi)
            close();
    }
    DBGrid1->setUpdatesEnabled(true);
}

void TIBLQueryForm::Panel5Resize()
{
    // Panel5's filter is installed before the grids exist, so an early resize must do nothing.
    if (!DBGrid1 || !DBGrid2)
        return;
    // Characters that fit after fixed room for the other columns, at 8 pixels each: a grid 870
    // pixels wide gives (870 - 230) / 8 + 1 = 81; a very narrow grid gives a negative count, which
    // LarghezzaPixel raises to one character.
    LarghezzaCondizione = (DBGrid1->width() - 230) / 8 + 1;
    // The same for the one-record data column, read by ModelloRecord through its reference: 1070
    // pixels give (1070 - 270) / 8 + 1 = 101.
    LarghezzaDato = (DBGrid2->width() - 270) / 8 + 1;
    DBGrid1->setColumnWidth(TListaCampi::ColCondizione, LarghezzaPixel(DBGrid1, LarghezzaCondizione));
}

void TIBLQueryForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The archive is checked once, at the first show; the flag is set before the call, so a
    // failing check is not tried again.
    if (Archivio.Attivo && !m_storicoControllato) {
        m_storicoControllato = true;
        Protetto(this, [this] { CheckArchiviStorico(); });
    }
}

bool TIBLQueryForm::event(QEvent *e)
{
    // Activation refreshes the buttons before the base handles the event.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

bool TIBLQueryForm::eventFilter(QObject *watched, QEvent *e)
{
    // Panel5 is watched only for resizes; its events still go on to the base.
    if (watched == Panel5 && e->type() == QEvent::Resize)
        Panel5Resize();
    // Answer grid: key presses may be F-keys of the answer; everything else goes on.
    if (watched == DBGrid2) {
        if (e->type() == QEvent::KeyPress && TastoRisposta(static_cast<QKeyEvent *>(e)))
            return true;
        return QDialog::eventFilter(watched, e);
    }
    // The cell editor keeps the keys it is released on: the window sees them first.
    if (watched != Panel5 && e->type() == QEvent::KeyRelease && TastoLista(static_cast<QKeyEvent *>(e)))
        return true;
    return QDialog::eventFilter(watched, e);
}

void TIBLQueryForm::keyPressEvent(QKeyEvent *e)
{
    // Esc is no way out of the query window: only "&Chiudi" and the title bar.
    if (e->key() == Qt::Key_Escape) {
        // Accepted and dropped, so QDialog does not reject the window.
        e->accept();
        return;
    }
    // Answer keys act on press; list keys act on release (keyReleaseEvent).
    if (TastoRisposta(e))
        return;
    QDialog::keyPressEvent(e);
}

void TIBLQueryForm::keyReleaseEvent(QKeyEvent *e)
{
    if (!TastoLista(e))
        QDialog::keyReleaseEvent(e);
}

bool TIBLQueryForm::TastoLista(QKeyEvent *e)
{
    // The keys of the field list; the answer's are its own.
    if (e->isAutoRepeat() || Panel4->isHidden() || !m_motore)
        return false;
    Comando comando = nullptr;
    switch (e->key()) {
    case Qt::Key_F3: comando = &TIBLQueryForm::SelezionaRigaInt; break;
    case Qt::Key_F4: comando = &TIBLQueryForm::MettiParentesi; break;
    case Qt::Key_F5: comando = &TIBLQueryForm::InserisciNomeCampo; break;
    case Qt::Key_F6: comando = &TIBLQueryForm::InserisciRange; break;
    case Qt::Key_F7: comando = &TIBLQueryForm::InserisciFormule; break;
    case Qt::Key_F8: comando = &TIBLQueryForm::RaggruppaMesi; break;
    case Qt::Key_F9: comando = &TIBLQueryForm::EditorCondizione; break;
    case Qt::Key_F10: comando = &TIBLQueryForm::InserisciValore; break;
    case Qt::Key_F11: comando = &TIBLQueryForm::PopupPrecedenteClick; break;
    case Qt::Key_F12: comando = &TIBLQueryForm::PopupSuccessivaClick; break;
    default: return false;
    }
    // In the archive the two keys act only where their label shows.
    if (Archivio.Attivo && ((e->key() == Qt::Key_F11 && !MarcaF11) || (e->key() == Qt::Key_F12 && !MarcaF12)))
        return false;
    // Accepted, and true tells the filter to stop the event, so the cell editor does not see the
    // key.
    e->accept();
    Protetto(this, [&] { (this->*comando)(); });
    return true;
}

int TIBLQueryForm::RigaDiCampoCorrente()
{
    // Posted first so the row's condition read by the caller includes what is being typed.
    PostaModifica();
    const int riga = DBGrid1->currentIndex().row();
    // -1 for no current row, a row past the list's end, or a row whose Mostra kind RigaDiCampo
    // does not accept.
    if (riga < 0 || riga >= m_lista->Righe() || !RigaDiCampo(m_lista->Riga(riga).Mostra))
        return -1;
    return riga;
}

int TIBLQueryForm::TipoCampo(const QString &Nome)
{
    // The engine's descriptions are refreshed before every type lookup.
    m_motore->NuoveDescrizioni();
    return m_motore->DeterminaTipoCampo(Nome);
}

bool TIBLQueryForm::Sbloccata()
{
    // Warns when the query is locked; callers stop on false.
    if (Bloccata)
        messages::warning(MessaggioQueryBloccata, {}, this);
    return !Bloccata;
}

void TIBLQueryForm::SelezionaRigaInt()
{
    const int riga = RigaDiCampoCorrente();
    // A locked query ignores the key silently, without Sbloccata's warning.
    if (riga < 0 || Bloccata)
        return;
    // The row's Mostra kind is replaced by its inverse from MostraInvertito.
    m_lista->ScriviMostra(riga, MostraInvertito(m_lista->Riga(riga).Mostra));
}

void TIBLQueryForm::MettiParentesi()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    // ConParentesi sets the flag when the user should go on typing inside; then the condition cell
    // becomes current and its editor opens.
    bool apriEditor = false;
    m_lista->ScriviCondizione(riga, ConParentesi(m_lista->Riga(riga).Condizione, apriEditor));
    if (apriEditor) {
        const QModelIndex cella = m_lista->index(riga, TListaCampi::ColCondizione);
        DBGrid1->setCurrentIndex(cella);
        DBGrid1->edit(cella);
    }
}

void TIBLQueryForm::InserisciNomeCampo()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    const RigaCampo r = m_lista->Riga(riga);
    // The name is appended to the end of the condition: "> 5 AND " with field PREZZO becomes "> 5
    // AND PREZZO".
    m_lista->ScriviCondizione(riga, r.Condizione + r.Nome);
}

void TIBLQueryForm::InserisciRange()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    const QString nome = m_lista->Riga(riga).Nome;
    const int tipo = TipoCampo(nome);
    // Date fields get the date form, others the value form.
    TRangeForm range(this, TipoConDate(tipo) ? QStringLiteral("Data") : QStringLiteral("Valore"));
    range.exec();
    // Any result but 1 leaves the condition as it was.
    if (range.Risultato != 1)
        return;
    // Both date boxes and both value boxes are passed; nullopt from CondizioneRange leaves the
    // condition unchanged.
    const std::optional<QString> condizione = CondizioneRange(
        nome, tipo, {range.EditData1->text(), range.EditData2->text(), range.Edit1->text(), range.Edit2->text()});
    if (condizione)
        m_lista->ScriviCondizione(riga, *condizione);
}

void TIBLQueryForm::InserisciFormule()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0 || Bloccata)
        return;
    TFormuleForm formule(this, *m_lista, riga);
    formule.exec();
    // Only result 1 writes the condition built from the formula and the answer field's name.
    if (formule.Risultato == 1)
        m_lista->ScriviCondizione(riga, CondizioneFormula(formule.EditFormula->text(),
                                                           formule.EditNomeCampoRisposta->text()));
}

void TIBLQueryForm::EditorCondizione()
{
    PostaModifica();
    // Unlike the keys above, any row can be opened, not only field rows.
    const int riga = DBGrid1->currentIndex().row();
    if (riga < 0 || riga >= m_lista->Righe() || Bloccata)
        return;
    TEditCondForm editor(this, m_lista->Riga(riga).Condizione);
    editor.exec();
    // Headers, links and the lock row keep their condition.
    if (editor.Risultato == 1)
        m_lista->ScriviCondizione(riga, SenzaACapo(editor.Memo1->toPlainText()));
}

void TIBLQueryForm::InserisciValore()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    const QString nome = m_lista->Riga(riga).Nome;
    const int tipo = TipoCampo(nome);
    QString valore;
    // Date fields take a date from the date form, others one value; cancelling either leaves the
    // condition unchanged.
    if (TipoConDate(tipo)) {
        TUlmDataForm data(this);
        data.exec();
        if (data.Risultato != 1)
            return;
        valore = data.EditData1->text();
    } else {
        TUlmIn1Form in(this);
        in.exec();
        if (in.Risultato != 1)
            return;
        valore = in.Edit1->text();
    }
    m_lista->ScriviCondizione(riga, CondizioneValore(nome, tipo, valore));
}

void TIBLQueryForm::ButtonSelezionaTuttoClick()
{
    PostaModifica();
    if (!Sbloccata())
        return;
    // Updates off while every row is changed, one repaint at the end.
    DBGrid1->setUpdatesEnabled(false);
    CambiaMostraTutti(*m_lista, mostra::Nascosto, mostra::Mostrato);
    DBGrid1->setUpdatesEnabled(true);
}

void TIBLQueryForm::ButtonDeselezionaTuttoClick()
{
    PostaModifica();
    if (!Sbloccata())
        return;
    DBGrid1->setUpdatesEnabled(false);
    CambiaMostraTutti(*m_lista, mostra::Mostrato, mostra::Nascosto);
    DBGrid1->setUpdatesEnabled(true);
}

// COUNT, with TOT proposed as the result's name.
void TIBLQueryForm::ButtonCountClick() { Conteggio(QStringLiteral("COUNT"), QStringLiteral("TOT")); }

// SUM, with VALORE proposed as the result's name.
void TIBLQueryForm::ButtonSumClick() { Conteggio(QStringLiteral("SUM"), QStringLiteral("VALORE")); }

void TIBLQueryForm::Conteggio(const QString &Funzione, const QString &Nome)
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    // The form shows the current row's field and the proposed name, which the user may change.
    dialogs::TQRaggruppamentiForm conteggi(this);
    const QString campo = m_lista->Riga(riga).Nome;
    conteggi.EditCampoFuoco->setText(campo);
    conteggi.EditNomeConteggi->setText(Nome);
    if (conteggi.exec() != QDialog::Accepted)
        return;
    // The condition uses the name as edited in the form.
    m_lista->ScriviCondizione(riga, CondizioneConteggio(Funzione, campo, conteggi.EditNomeConteggi->text()));
    // The optional deselect runs after the condition is written and checks the lock again.
    if (conteggi.CheckBoxDeseleziona->isChecked())
        ButtonDeselezionaTuttoClick();
}

void TIBLQueryForm::ButtonAggiungiTClick()
{
    PostaModifica();
    if (!Sbloccata())
        return;
    // The form works on the list directly; nothing is read back from it here.
    TIBAggForm aggiungi(this, *m_lista, m_database, m_ditta);
    aggiungi.exec();
}

void TIBLQueryForm::ButtonEliminaTClick()
{
    PostaModifica();
    if (!Sbloccata())
        return;
    QString testata;
    {
        TEliminaForm elimina(this, *m_lista);
        elimina.exec();
        if (elimina.Risultato != 1)
            return;
        testata = elimina.EditNomeTabella->currentText();
    }
    // No table chosen: nothing to remove.
    if (testata.isEmpty())
        return;
    // A table still linked to one in the query cannot go.
    if (TabellaCollegata(m_lista->TutteLeRighe(), testata)) {
        messages::warning(QStringLiteral("Cancellazione Impossibile: la tabella da eliminare\rha un collegamento con "
                                         "una tabella presente nella query!"),
                          {}, this);
        return;
    }
    if (!messages::confirmOkCancel(QStringLiteral("Elimino la tabella e gli elementi ad essa collegata?"), {}, this))
        return;
    // The loading guard is held while the table's rows leave the list.
    TListaCampi::Caricamento caricamento(*m_lista);
    EliminaTabella(*m_lista, testata);
}

void TIBLQueryForm::ButtonElabAvanzateClick()
{
    PostaModifica();
    QString azione;
    {
        // The form writes the chosen action into azione; it is run after the form is destroyed.
        TElabAvanForm avanzate(this, LivelloSuccessiva, Successiva, Affiancata, Bloccata, azione, m_ditta);
        avanzate.exec();
    }
    AzioneAvanzata(azione);
}

void TIBLQueryForm::AzioneAvanzata(const QString &Azione)
{
    // Action names not listed here do nothing.
    if (Azione == QLatin1String("CampiVisibili"))
        CampiVisibili();
    else if (Azione == QLatin1String("BloccaQuery"))
        BloccaQuery();
    else if (Azione == QLatin1String("QueryAffiancata"))
        AggiungiUnioneQuery();
    else if (Azione == QLatin1String("TogliQueryAffiancata")) {
        if (messages::confirmOkCancel(QStringLiteral("Elimino l'ultima query affiancata?"), {}, this))
            EliminaUltimaQueryAffiancata();
    } else if (Azione == QLatin1String("PassaPrecedente") || Azione == QLatin1String("PassaSuccessiva")
               || Azione == QLatin1String("EliminaSuccessiva")) {
        AzioneArchivio(Azione);
    }
}

void TIBLQueryForm::AzioneArchivio(const QString &Azione)
{
    // Successive queries live in the stored-query archive only.
    if (!Archivio.Attivo) {
        messages::warning(QStringLiteral("Operazione possibile solo in modalità Archivio Storico"), {}, this);
        return;
    }
    // PassaAQuerySuccessiva is not wrapped: it wraps its own risky part and frees the lock on
    // failure.
    if (Azione == QLatin1String("PassaPrecedente"))
        Protetto(this, [this] { PassaAQueryPrecedente(); });
    else if (Azione == QLatin1String("PassaSuccessiva"))
        PassaAQuerySuccessiva();
    else
        Protetto(this, [this] { EliminaUltimaQuerySuccessiva(); });
}

void TIBLQueryForm::AggiungiUnioneQuery()
{
    // The cursor is put back after the list reloads.
    const QModelIndex posizione = DBGrid1->currentIndex();
    bool aggiunta = false;
    {
        TListaCampi::Caricamento caricamento(*m_lista);
        aggiunta = query::AggiungiUnioneQuery(*m_lista, m_nomeTabella);
    }
    // On failure Affiancata keeps its previous value.
    if (!aggiunta) {
        messages::warning(QStringLiteral("Selezionare almeno un campo da visualizzare!"), {}, this);
        return;
    }
    DBGrid1->setCurrentIndex(posizione);
    Affiancata = true;
}

void TIBLQueryForm::EliminaUltimaQueryAffiancata()
{
    TListaCampi::Caricamento caricamento(*m_lista);
    // Affiancata takes what the call returns, so removing one side-by-side query may leave it
    // true.
    Affiancata = query::EliminaUltimaQueryAffiancata(*m_lista);
}

void TIBLQueryForm::RaggruppaMesi()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0 || Bloccata)
        return;
    const QStringList date = CampiData(*m_motore, m_lista->TutteLeRighe());
    // The condition cell becomes current before the form opens.
    DBGrid1->setCurrentIndex(m_lista->index(riga, TListaCampi::ColCondizione));
    TRaggMesiForm mesi(this, date);
    mesi.exec();
    if (mesi.Risultato == 1)
        m_lista->ScriviCondizione(riga, mesi.Testo);
}

void TIBLQueryForm::InserisciSommaRaggruppata()
{
    PostaModifica();
    QString campo, titolo;
    {
        TCalcSommaForm somma(this, m_nomeTabella, m_tr);
        somma.exec();
        if (somma.Risultato != 1)
            return;
        campo = somma.ComboCampo->currentText();
        titolo = somma.EditSomma->text();
    }
    // The first row whose name equals the chosen field gets "(Calc (Sum(FIELD)) as TITLE)": field
    // IMPORTO with title TOT gives "(Calc (Sum(IMPORTO)) as TOT)". No matching row: nothing
    // changes.
    for (int i = 0; i < m_lista->Righe(); ++i) {
        if (m_lista->Riga(i).Nome == campo) {
            m_lista->ScriviCondizione(i, QStringLiteral("(Calc (Sum(") + campo + QStringLiteral(")) as ") + titolo
                                             + QLatin1Char(')'));
            return;
        }
    }
}

void TIBLQueryForm::CopiaSqlClipboard()
{
    if (!m_motore)
        return;
    PostaModifica();
    // Build-only: the engine writes the statement through its ScriviMemo override into
    // MemoPerClipboard instead of running it.
    m_motore->SoloCostruzione = true;
    if (!m_motore->TestQueryCollegate(*m_lista, Archivio.Nome))
        return;
    if (!m_motore->EseguiInterrogazione(LivelloSuccessiva, *m_lista, m_nomeTabella, *m_risposta, Affiancata, Archivio))
        return;
    // The support form is shown; its OK copies the memo and returns 1, and only then is the copy
    // reported.
    if (m_motore->exec() == 1)
        messages::information(QStringLiteral("Script SQL copiato!"), {}, this);
}

void TIBLQueryForm::PopupPrecedenteClick()
{
    // Without the archive there is no previous query: the window closes.
    if (!Archivio.Attivo)
        ButtonChiudiClick();
    else
        Protetto(this, [this] { PassaAQueryPrecedente(); });
}

void TIBLQueryForm::PopupSuccessivaClick()
{
    // Without the archive there is no successive query: the query runs.
    if (!Archivio.Attivo)
        ButtonEseguiInterrogazioneClick();
    else
        PassaAQuerySuccessiva();
}

// ---------------------------------------------------------------- the stored-query archive

namespace {

const QString DomandaStorico = QStringLiteral("Aggiornare lo storico interrogazioni?");
const QString DomandaAspetto = QStringLiteral("Aggiornare lo storico aspetto?");

} // namespace

// Level 0 uses the archive's first code; deeper levels use CodiceLivelli.
qint32 TIBLQueryForm::CodiceLivello1() const { return LivelloSuccessiva == 0 ? Archivio.Codice1 : CodiceLivelli; }

// Level 0 uses the archive's second code; deeper levels use the last entry of m_livelli, which
// must then be non-empty; PassaAQuerySuccessiva and TornaAlLivelloPrecedente push and pop it in
// step with LivelloSuccessiva.
double TIBLQueryForm::CodiceLivello2() const { return LivelloSuccessiva == 0 ? Archivio.Codice2 : m_livelli.back(); }

void TIBLQueryForm::CheckArchiviStorico()
{
    CreaTabelleStorico(m_database);
    RecuperaInterrogazionedaStorico(Archivio.Codice1, Archivio.Codice2);
    // The stored sort and totals codes, by column.
    m_motore->Raggruppa.assign(256, 0);
    for (const RigaAspetto &r : RecuperaAspetto(m_database, Archivio.Codice1, Archivio.Codice2))
        if (r.NCampo >= 1 && r.NCampo <= 256)
            m_motore->Raggruppa[size_t(r.NCampo - 1)] = r.Raggruppa;
}

void TIBLQueryForm::RecuperaInterrogazionedaStorico(qint32 Codice1, double Codice2)
{
    const std::vector<RigaCampo> righe = RecuperaQuery(m_database, Codice1, Codice2);
    // Nothing stored: the list and the flags stay as they were.
    if (righe.empty())
        return;
    {
        TListaCampi::Caricamento caricamento(*m_lista);
        m_lista->Sostituisci(righe);
    }
    const auto blocco = std::find_if(righe.begin(), righe.end(),
                                     [](const RigaCampo &r) { return r.Mostra == mostra::Blocco; });
    // Locked when any row is a Blocco row.
    Bloccata = blocco != righe.end();
    // Side by side when, after the first Blocco row, some row is not a Successiva row.
    Affiancata = Bloccata && std::any_of(blocco + 1, righe.end(), [](const RigaCampo &r) {
                     return r.Mostra != mostra::Successiva;
                 });
    Successiva = std::any_of(righe.begin(), righe.end(), [](const RigaCampo &r) { return r.Mostra == mostra::Successiva; });
    // The first row named NomeQueryPrecedente marks a level reached from a previous one, as
    // PassaAQuerySuccessiva builds it; any row named NomeQuerySuccessiva marks a next level.
    MarcaF11 = righe.front().Nome == NomeQueryPrecedente;
    MarcaF12 = std::any_of(righe.begin(), righe.end(), [](const RigaCampo &r) { return r.Nome == NomeQuerySuccessiva; });
    Panel4->findChild<QLabel *>(QStringLiteral("LabelF11"))->setVisible(MarcaF11);
    Panel4->findChild<QLabel *>(QStringLiteral("LabelF12"))->setVisible(MarcaF12);
    // After a reload the cursor goes back to the first row's condition.
    DBGrid1->setCurrentIndex(m_lista->index(0, TListaCampi::ColCondizione));
}

bool TIBLQueryForm::SalvaInterrogazioneSuStorico(qint32 Codice1, double Codice2)
{
    try {
        query::SalvaQuerySuStorico(m_database, Codice1, Codice2, m_lista->TutteLeRighe());
    } catch (const ErroreStorico &e) {
        // The store's error is shown and false keeps callers from going on.
        messages::error(e.Messaggio(), {}, this);
        return false;
    }
    return true;
}

std::vector<RigaAspetto> TIBLQueryForm::AspettoCorrente()
{
    std::vector<RigaAspetto> righe;
    // Empty when no answer is open or the one-record view shows.
    if (!m_risposta->Active() || m_vistaRecord)
        return righe;
    // TabAspRTmp is refreshed from the grid before its rows are read.
    SalvaAspetto();
    for (int r = 0; r < TabAspRTmp.rowCount(); ++r) {
        auto intero = [&](const char *campo) { return int(TabAspRTmp.value(r, QLatin1String(campo)).toInt64()); };
        // Names are cut to 27 characters.
        righe.push_back({intero("NCampo"), TabAspRTmp.value(r, QStringLiteral("NomeCampo")).toString().left(27),
                         intero("Dim"), intero("Vis"), intero("Pos"), intero("Raggruppa")});
    }
    return righe;
}

void TIBLQueryForm::SalvaAspettoSuStorico(qint32 Codice1, double Codice2)
{
    query::SalvaAspettoSuStorico(m_database, Codice1, Codice2, AspettoCorrente());
}

bool TIBLQueryForm::ControllaInterrogazioneSalvata(qint32 Codice1, double Codice2)
{
    // Compares every stored row with the current list; a difference in any row counts as changed.
    return RecuperaQuery(m_database, Codice1, Codice2) == m_lista->TutteLeRighe();
}

bool TIBLQueryForm::ControllaAspettoSalvato(qint32 Codice1, double Codice2)
{
    return RecuperaAspetto(m_database, Codice1, Codice2) == AspettoCorrente();
}

void TIBLQueryForm::ChiediAspetto()
{
    // The chain's levels keep no layout, nor does code 1000.
    if (CodiceLivello1() == CodiceSenzaAspetto || !m_risposta->Active() || m_vistaRecord)
        return;
    // An unchanged layout asks nothing; the question comes only when the stored one differs.
    if (!ControllaAspettoSalvato(CodiceLivello1(), CodiceLivello2()) && messages::confirm(DomandaAspetto, {}, this))
        SalvaAspettoSuStorico(CodiceLivello1(), CodiceLivello2());
}

bool TIBLQueryForm::ChiusuraStorico()
{
    const qint32 c1 = Archivio.Codice1;
    const double c2 = Archivio.Codice2;
    // An unchanged list skips to the layout question.
    if (!ControllaInterrogazioneSalvata(c1, c2)) {
        // The list links to a next level: the user may validate the successive queries, or else
        // save without validating; declining both leaves the store unchanged.
        if (NumeroRigaSuccessiva(m_lista->TutteLeRighe(), NomeQuerySuccessiva) != 0) {
            if (messages::confirm(QStringLiteral("La query è stata modificata; Effettuo il controllo di validazione "
                                                 "delle query successive ?"),
                                  {}, this)) {
                try {
                    m_motore->ValidazioneNuovaRisposta(m_database, c1, c2, 0);
                } catch (const ErroreStorico &e) {
                    messages::error(e.Messaggio(), {}, this);
                    // A failed validation or save returns false and the window stays open.
                    return false;
                }
            } else if (messages::confirm(QStringLiteral("La query è stata modificata; Effettuo il salvataggio senza "
                                                        "il controllo validazione delle query successive ?"),
                                         {}, this)) {
                if (!SalvaInterrogazioneSuStorico(c1, c2))
                    return false;
            }
        } else if (messages::confirm(DomandaStorico, {}, this)) {
            if (!SalvaInterrogazioneSuStorico(c1, c2))
                return false;
        }
    }
    ChiediAspetto();
    // Declining every question still returns true, and the window closes without saving.
    return true;
}

bool TIBLQueryForm::OccupaSemaforo()
{
    try {
        // The lock object and its tables are made once, at the first use.
        if (!m_semaforo) {
            m_semaforo = std::make_unique<db::TSemaforiSituazioni>(m_database, quint16(m_utente));
            m_semaforo->CreaTabelle();
        }
        // Already held counts as success; otherwise the user's name is taken: user 7 gives
        // "QUERY_SUCC_0007".
        if (m_semaforo->Occupato()
            || m_semaforo->Occupa(QStringLiteral("QUERY_SUCC_")
                                      + dbutil::RiempiASinistra(QString::number(m_utente), 4, QLatin1Char('0')),
                                  QStringLiteral("Query successive")))
            return true;
    } catch (const db::DbError &e) {
        messages::error(e.message(), {}, this);
        return false;
    }
    messages::warning(
        QStringLiteral("ATTENZIONE: SI STA PROVANDO AD OPERARE CON LE QUERY SUCCESSIVE CON LO STESSO UTENTE SUGLI "
                       "STESSI ARCHIVI.\rQUESTA OPERATIVITA' NON E' AMMESSA E PROVOCA UN BLOCCO DI TUTTE LE SESSIONI "
                       "COINVOLTE.\rSI PREGA DI CHIUDERE TUTTE LE ISTANZE DEL GESTIONALE APERTE CON L'UTENTE CORRENTE "
                       "E POI DOPO AVERLE RIAPERTE DI OPERARE CON UNA SOLA DI ESSE CON LE QUERY SUCCESSIVE."),
        {}, this);
    // The name is held by another session of the same user: a warning and false.
    return false;
}

void TIBLQueryForm::LiberaSemaforo()
{
    // Released only when held, so repeated calls are harmless.
    if (m_semaforo && m_semaforo->Occupato())
        m_semaforo->Libera();
}

void TIBLQueryForm::PassaAQuerySuccessiva()
{
    PostaModifica();
    // Without the lock nothing moves.
    if (!OccupaSemaforo())
        return;
    bool fatto = false;
    Protetto(this, [&] {
        std::vector<RigaCampo> righe = m_lista->TutteLeRighe();
        try {
            // Lengths checked before running, so a list that cannot be stored stops before the
            // query runs.
            ControllaLunghezze(righe);
        } catch (const ErroreStorico &e) {
            messages::error(e.Messaggio(), {}, this);
            return;
        }
        // The current level runs first; its answer is the source of the next level.
        if (!EseguiQuery())
            return;
        m_motore->CreaRispostaSuccessiva(*m_risposta, LivelloSuccessiva);
        // The answer is closed once the successive answer has been created from it.
        m_risposta->Close();
        // Non-zero: the list already links to a next level, and its code is reused.
        double prossimo = NumeroRigaSuccessiva(righe, NomeQuerySuccessiva);
        if (prossimo == 0) {
            // The new level's list: the answer's columns after its way back.
            m_tr.commit();
            // A fresh transaction before the new answer table is opened.
            m_tr.start();
            const TabellaQuery risposta = ApriTabella(m_tr, NomeRispostaSuccessiva(m_utente, LivelloSuccessiva));
            // The new list: row 1 links back, carrying the current level's code in its condition;
            // then one shown row per answer column, numbered on: columns A and B give rows 1
            // (link), 2 (A), 3 (B).
            std::vector<RigaCampo> nuove{
                {1, NomeQueryPrecedente, mostra::Successiva, QString::number(CodiceLivello2())}};
            for (const db::ColumnInfo &c : risposta.Campi)
                nuove.push_back({int(nuove.size()) + 1, c.name, mostra::Mostrato, QString()});
            // The new level's code, written into the link row added to the current list.
            prossimo = SalvaNuovoLivello(m_database, nuove);
            righe.push_back({m_lista->ProssimoNumero(), NomeQuerySuccessiva, mostra::Successiva,
                             QString::number(prossimo)});
        }
        // The current list, link row included, is stored under the current level's codes before
        // the level changes.
        query::SalvaQuerySuStorico(m_database, CodiceLivello1(), CodiceLivello2(), righe);
        m_livelli.push_back(prossimo);
        ++LivelloSuccessiva;
        m_motore->ImpostaLivello(LivelloSuccessiva);
        // After the push CodiceLivello1 and CodiceLivello2 give CodiceLivelli and prossimo, the
        // level just entered.
        RecuperaInterrogazionedaStorico(CodiceLivelli, prossimo);
        fatto = true;
    });
    // A failure with no chain open frees the lock; deeper in the chain the lock stays held.
    if (!fatto && LivelloSuccessiva == 0)
        LiberaSemaforo();
    // After moving, the list of the new level is shown, not the old answer.
    if (fatto && !Panel2->isHidden())
        ButtonRitornaQueryClick();
}

bool TIBLQueryForm::PassaAQueryPrecedente()
{
    PostaModifica();
    // At level 0 there is nowhere to go back to: success with no change.
    if (LivelloSuccessiva == 0)
        return true;
    // A changed list may be saved; a failed save stops the move, declining goes back without
    // saving.
    if (!ControllaInterrogazioneSalvata(CodiceLivello1(), CodiceLivello2()) && messages::confirm(DomandaStorico, {}, this)
        && !SalvaInterrogazioneSuStorico(CodiceLivello1(), CodiceLivello2()))
        return false;
    TornaAlLivelloPrecedente();
    return true;
}

void TIBLQueryForm::TornaAlLivelloPrecedente()
{
    // The answer is closed before the level codes change.
    m_risposta->Close();
    m_livelli.pop_back();
    --LivelloSuccessiva;
    // Back at the top of the chain the lock is freed.
    if (LivelloSuccessiva == 0)
        LiberaSemaforo();
    m_motore->ImpostaLivello(LivelloSuccessiva);
    // The codes are taken after the pop, so the previous level's list is loaded.
    RecuperaInterrogazionedaStorico(CodiceLivello1(), CodiceLivello2());
    if (!Panel2->isHidden())
        ButtonRitornaQueryClick();
}

void TIBLQueryForm::EliminaUltimaQuerySuccessiva()
{
    PostaModifica();
    // Only the last level can go: there must be one, and its list must not link further.
    if (LivelloSuccessiva == 0 || NumeroRigaSuccessiva(m_lista->TutteLeRighe(), NomeQuerySuccessiva) != 0) {
        messages::warning(QStringLiteral("Attenzione: Si può eliminare soltanto l'ultima query successiva!"), {}, this);
        return;
    }
    const bool primo = LivelloSuccessiva == 1;
    // The level is deleted with its parent's codes: at level 1 the archive's, deeper CodiceLivelli
    // and the level before it; with m_livelli {12, 15} at level 2, level 15 is deleted under
    // (CodiceLivelli, 12).
    EliminaLivello(m_database, m_livelli.back(), primo ? Archivio.Codice1 : CodiceLivelli,
                   primo ? Archivio.Codice2 : m_livelli[m_livelli.size() - 2]);
    TornaAlLivelloPrecedente();
}

// ---------------------------------------------------------------- the answer view

bool TIBLQueryForm::TastoRisposta(QKeyEvent *e)
{
    // The answer's keys act only while its bar shows and an engine exists.
    if (Panel2->isHidden() || !m_motore)
        return false;
    Comando comando = nullptr;
    switch (e->key()) {
    case Qt::Key_F3: comando = &TIBLQueryForm::NascondiCampo; break;
    case Qt::Key_F4: comando = &TIBLQueryForm::AspettoBase; break;
    case Qt::Key_F5: comando = &TIBLQueryForm::CambiaRaggruppamento; break;
    case Qt::Key_F7: comando = &TIBLQueryForm::ButtonCappottaClick; break;
    default: return false;
    }
    // Accepted even when repeated, so repeats are not passed on, but the command runs only on the
    // first press.
    e->accept();
    if (!e->isAutoRepeat())
        Protetto(this, [&] { (this->*comando)(); });
    return true;
}

int TIBLQueryForm::CampoCorrente() const
{
    const int campo = DBGrid2->currentIndex().column();
    // -1 for no current column or one past the answer's fields.
    return campo >= 0 && campo < m_risposta->FieldCount() ? campo : -1;
}

void TIBLQueryForm::NascondiCampo()
{
    if (m_vistaRecord)
        return;
    int visibili = 0;
    // Hidden columns are counted so the last visible one cannot be hidden.
    for (int c = 0; c < m_modelloRisposta->columnCount(); ++c)
        visibili += DBGrid2->isColumnHidden(c) ? 0 : 1;
    const int campo = CampoCorrente();
    // The last visible column stays.
    if (visibili <= 1 || campo < 0)
        return;
    DBGrid2->setColumnHidden(campo, true);
    FileLSTValido = false;
}

void TIBLQueryForm::AspettoBase()
{
    if (m_vistaRecord)
        return;
    FileLSTValido = false;
    // Closing and reopening the answer brings it back to its base form.
    m_risposta->Close();
    m_risposta->Open();
}

void TIBLQueryForm::CambiaRaggruppamento()
{
    if (m_vistaRecord)
        return;
    const int campo = CampoCorrente();
    if (campo < 0)
        return;
    // The type cycles 0, 1, 2, 0 and is written as a digit: 2 becomes (2 + 1) % 3 = 0, written
    // '0'.
    const int tipo = (m_motore->TipoRaggruppamento(campo) + 1) % 3;
    m_motore->AggTipoRaggruppamento(campo, QChar(u'0' + tipo));
    FileLSTValido = false;
    // The model reads the type through its callback, so a repaint is enough to show it.
    DBGrid2->viewport()->update();
}

void TIBLQueryForm::ButtonNumeroRecordClick()
{
    // All rows are fetched first so the count covers the whole answer, shown with thousands
    // separators.
    m_risposta->CaricaTutto();
    messages::information(QStringLiteral("Numero record presenti: ")
                              + format::formatFloat(QStringLiteral(",0"), m_risposta->RecordCount()),
                          {}, this);
}

void TIBLQueryForm::ButtonSommaClick()
{
    TSommaForm somma(this, m_ditta, m_directoryBin, m_directoryLavoro, *m_risposta);
    somma.setFont(font());
    somma.exec();
}

void TIBLQueryForm::LarghezzeColonne()
{
    // As wide as the display width in digits, or as the title.
    const int cifra = DBGrid2->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics titoli(DBGrid2->horizontalHeader()->font());
    QAbstractItemModel *modello = DBGrid2->model();
    for (int c = 0; c < modello->columnCount(); ++c) {
        // The width comes from whichever model the grid shows.
        const int larghezza = m_vistaRecord ? static_cast<ModelloRecord *>(m_modelloRecord)->Larghezza(c)
                                            : m_modelloRisposta->Larghezza(c);
        DBGrid2->setColumnWidth(c, std::max(larghezza * cifra + 4,
                                            titoli.horizontalAdvance(modello->headerData(c, Qt::Horizontal).toString()) + 12));
    }
}

output::DescrizioneRisposta TIBLQueryForm::Descrizione() const
{
    output::DescrizioneRisposta d;
    d.Sorgente.Sql = m_risposta->SQL();
    // The description points at the answer's transaction and model; they must outlive its use.
    d.Sorgente.Transazione = &m_risposta->Transaction();
    d.Righe = m_modelloRisposta;
    const QHeaderView *intestazione = DBGrid2->horizontalHeader();
    for (int campo = 0; campo < m_risposta->FieldCount(); ++campo) {
        output::CampoRisposta c;
        c.Nome = m_risposta->FieldName(campo);
        c.Etichetta = m_modelloRisposta->Etichetta(campo);
        c.Tipo = m_risposta->FieldKind(campo);
        c.Larghezza = m_modelloRisposta->Larghezza(campo);
        // The one-record view's grid shows other columns; its table lists the shown fields.
        if (!m_vistaRecord) {
            c.Visibile = !DBGrid2->isColumnHidden(campo);
            c.Posizione = intestazione->visualIndex(campo);
        } else {
            c.Posizione = campo;
        }
        // The sort/totals code when the engine has one for the field, else 0.
        c.Codice = m_motore && size_t(campo) < m_motore->Raggruppa.size() ? m_motore->Raggruppa[size_t(campo)] : 0;
        c.Decimali = m_risposta->Decimali(campo);
        d.Campi.push_back(std::move(c));
    }
    d.RecordSingolo = m_vistaRecord;
    d.TabellaRecord = &TabRecTmp;
    d.LunghezzaMassimaDato = m_lunghezzaDato;
    d.FontQuery = FontQuery;
    d.Ditta = m_ditta;
    d.NomeTabella = m_nomeTabella;
    d.DirectoryLavoro = m_directoryLavoro;
    d.DirectoryBin = m_directoryBin;
    // In the one-record view the record table's two columns are described too, with the same
    // titles and widths as on screen.
    if (m_vistaRecord) {
        const auto *record = static_cast<const ModelloRecord *>(m_modelloRecord);
        for (int campo = 0; campo < TabRecTmp.fieldCount(); ++campo) {
            output::CampoRisposta c;
            c.Nome = TabRecTmp.fieldDef(campo).name;
            c.Etichetta = record->headerData(campo, Qt::Horizontal, Qt::DisplayRole).toString();
            c.Tipo = TabRecTmp.fieldDef(campo).kind;
            c.Larghezza = record->Larghezza(campo);
            c.Posizione = campo;
            d.CampiRecord.push_back(std::move(c));
        }
    }
    // Reading everything fetches all rows and returns the count; both lambdas hold the answer's
    // pointer, so they are valid only while the answer exists.
    d.LeggiTutto = [r = m_risposta] {
        r->CaricaTutto();
        return r->RecordCount();
    };
    d.Valore = [r = m_risposta](int Riga, int Campo) { return r->Valore(Riga, Campo); };
    return d;
}

void TIBLQueryForm::CreaFileLSTStandard(const QString &NomeFile)
{
    // The standard project is type 1; writing it makes the project current until a change clears
    // FileLSTValido.
    output::ScriviFileLst(NomeFile, output::TestoLstStandard(FontStampa));
    FileLSTValido = true;
    TipoFileLST = 1;
}

void TIBLQueryForm::CreaFileLSTAvanzato(const QString &NomeFile, output::OrientamentoPagina Orientamento)
{
    output::OpzioniLstAvanzato opzioni;
    opzioni.Orientamento = Orientamento;
    opzioni.NumeraPagine = NumeraPagineLST;
    opzioni.MemoEstesi = MemoEstesiLST;
    opzioni.Font = FontStampa;
    // The advanced project is built from the current description and is type 0.
    output::ScriviFileLst(NomeFile, output::TestoLstAvanzato(Descrizione(), opzioni));
    FileLSTValido = true;
    TipoFileLST = 0;
}

QString TIBLQueryForm::FormattazioneCampoReportLSTAvanzato(int Campo, const QString &Tipo) const
{
    const output::DescrizioneRisposta d = Descrizione();
    // The one-record view formats from the record table's columns, otherwise from the answer's; an
    // index outside them gives an empty string.
    const std::vector<output::CampoRisposta> &campi = d.RecordSingolo ? d.CampiRecord : d.Campi;
    if (Campo < 0 || size_t(Campo) >= campi.size())
        return {};
    return output::FormattazioneCampoLst(campi[size_t(Campo)], Tipo);
}

// A change to the extended-memo option makes the print project stale.
void TIBLQueryForm::EditMemoEstesiClick() { FileLSTValido = false; }

void TIBLQueryForm::CambiamentoOpzioni() { FileLSTValido = false; }

void TIBLQueryForm::ButtonFontStampaClick(QFontDialog &FontDialog1)
{
    // Cancelling keeps the print font and the project.
    if (FontDialog1.exec() != QDialog::Accepted)
        return;
    FontStampa.Font = FontDialog1.selectedFont();
    FileLSTValido = false;
}

void TIBLQueryForm::ButtonGraficoClick()
{
    output::TGraficoForm grafico(this, Descrizione());
    grafico.setFont(font());
    grafico.exec();
}

void TIBLQueryForm::SalvaAspetto()
{
    // One row per answer field: NCampo numbered from 1, the model's width, Vis 1 when shown and 0
    // when hidden, the screen place, and the sort/totals code or 0.
    TabAspRTmp.emptyTable();
    QHeaderView *intestazione = DBGrid2->horizontalHeader();
    for (int campo = 0; campo < m_risposta->FieldCount(); ++campo) {
        TabAspRTmp.append();
        TabAspRTmp.setValue(QStringLiteral("NCampo"), campo + 1);
        TabAspRTmp.setValue(QStringLiteral("NomeCampo"), m_risposta->FieldName(campo));
        TabAspRTmp.setValue(QStringLiteral("Dim"), m_modelloRisposta->Larghezza(campo));
        TabAspRTmp.setValue(QStringLiteral("Vis"), DBGrid2->isColumnHidden(campo) ? 0 : 1);
        TabAspRTmp.setValue(QStringLiteral("Pos"), intestazione->visualIndex(campo));
        TabAspRTmp.setValue(QStringLiteral("Raggruppa"),
                            size_t(campo) < m_motore->Raggruppa.size() ? m_motore->Raggruppa[size_t(campo)] : 0);
        TabAspRTmp.post();
    }
}

void TIBLQueryForm::RipristinaAspetto()
{
    // Rows beyond the answer's field count are not read.
    const int campi = std::min(TabAspRTmp.rowCount(), m_risposta->FieldCount());
    QHeaderView *intestazione = DBGrid2->horizontalHeader();
    std::vector<std::pair<int, int>> posti; // (place on screen, column)
    for (int r = 0; r < campi; ++r) {
        const int campo = int(TabAspRTmp.value(r, QStringLiteral("NCampo")).toInt64()) - 1;
        // Rows naming a field outside the answer are skipped.
        if (campo < 0 || campo >= m_risposta->FieldCount())
            continue;
        const QString nome = TabAspRTmp.value(r, QStringLiteral("NomeCampo")).toString();
        const int dim = int(TabAspRTmp.value(r, QStringLiteral("Dim")).toInt64());
        // A title longer than its width is cut: IMPORTO_TOTALE with width 7 shows as IMPORTO.
        if (nome.size() > dim)
            m_modelloRisposta->SetEtichetta(campo, nome.left(dim));
        m_modelloRisposta->SetLarghezza(campo, dim);
        // Only Vis exactly 1 keeps a column shown.
        DBGrid2->setColumnHidden(campo, TabAspRTmp.value(r, QStringLiteral("Vis")).toInt64() != 1);
        posti.emplace_back(int(TabAspRTmp.value(r, QStringLiteral("Pos")).toInt64()), campo);
    }
    LarghezzeColonne();
    // Moves run in ascending order of target place, each target clamped to the header: place 9
    // with five columns goes to place 4.
    std::sort(posti.begin(), posti.end());
    for (const auto &[posto, campo] : posti)
        intestazione->moveSection(intestazione->visualIndex(campo), std::clamp(posto, 0, intestazione->count() - 1));
}

void TIBLQueryForm::ButtonOrdTotClick()
{
    if (m_vistaRecord)
        return;
    FileLSTValido = false;
    // The layout is saved before the form because the answer may be reopened; it is applied again
    // at the end, also when the form is cancelled.
    SalvaAspetto();
    int risultato = 2;
    {
        TOrdETotForm ordTot(this, *m_risposta, m_motore->Raggruppa);
        ordTot.setFont(font());
        ordTot.exec();
        risultato = ordTot.Risultato;
    }
    if (risultato == 1) {
        DBGrid2->setUpdatesEnabled(false);
        // A key the database cannot use leaves the answer closed, with its error.
        Protetto(this, [this] {
            const QStringList ordinamento = RigheOrderBy(m_motore->Raggruppa);
            // The answer is rebuilt only if there is a new ordering or one added earlier must come
            // out; the flag records whether ORDER BY lines are now in the statement.
            if (!ordinamento.isEmpty() || m_motore->OrderByAggiunto) {
                m_risposta->Close();
                if (m_motore->OrderByAggiunto)
                    TogliOrderBy(m_risposta->SQL());
                m_risposta->SQL() << ordinamento;
                m_motore->OrderByAggiunto = !ordinamento.isEmpty();
            }
            m_risposta->Open();
        });
        DBGrid2->setUpdatesEnabled(true);
    }
    RipristinaAspetto();
    DBGrid2->viewport()->update();
}

void TIBLQueryForm::ButtonFontClick()
{
    // The dialog starts from the current answer font.
    QFontDialog dialogo(FontDialogo, this);
    dialogo.setObjectName(QStringLiteral("FontDialog1"));
    if (dialogo.exec() != QDialog::Accepted)
        return;
    FontDialogo = dialogo.selectedFont();
    DBGrid2->setFont(FontDialogo);
    // The header gets the font too, so titles match the cells.
    DBGrid2->horizontalHeader()->setFont(FontDialogo);
    FileLSTValido = false;
}

void TIBLQueryForm::ButtonCappottaClick()
{
    FileLSTValido = false;
    if (m_vistaRecord)
        NascondiVistaRecord();
    else
        MostraVistaRecord();
}

void TIBLQueryForm::MostraVistaRecord()
{
    TabRecTmp.emptyTable();
    m_lunghezzaDato = 0;
    // No current row means the first; an empty answer shows the names with empty data.
    const int riga = std::max(0, DBGrid2->currentIndex().row());
    const bool conRiga = riga < m_risposta->RecordCount();
    auto aggiungi = [this](const QString &nome, const QString &dato) {
        TabRecTmp.append();
        TabRecTmp.setValue(0, nome);
        TabRecTmp.setValue(1, dato);
        TabRecTmp.post();
        // m_lunghezzaDato tracks the longest data piece, which Descrizione passes on.
        m_lunghezzaDato = std::max(m_lunghezzaDato, int(dato.size()));
    };
    // Visible columns in the order the user sees them.
    QHeaderView *intestazione = DBGrid2->horizontalHeader();
    for (int posto = 0; posto < intestazione->count(); ++posto) {
        const int campo = intestazione->logicalIndex(posto);
        if (campo < 0 || campo >= m_risposta->FieldCount() || DBGrid2->isColumnHidden(campo))
            continue;
        const QString nome = m_risposta->FieldName(campo);
        const db::FieldKind kind = m_risposta->FieldKind(campo);
        if (!conRiga) {
            aggiungi(nome, QString());
        } else if (kind == db::FieldKind::Memo || kind == db::FieldKind::Blob) {
            const QString testo = m_risposta->TestoCampo(riga, campo);
            QString pezzo;
            int inizio = dbutil::SpezzaRiga(testo, pezzo, 0, kLarghezzaDato);
            aggiungi(nome, pezzo);
            while (inizio < testo.size()) {
                inizio += dbutil::SpezzaRiga(testo, pezzo, inizio, kLarghezzaDato);
                aggiungi(nome, pezzo);
            }
        } else {
            // Other fields show their cell text with the column's grouping, cut to kLarghezzaDato
            // characters, with line breaks turned into spaces.
            aggiungi(nome, dbutil::ACapoInSpazi(
                               TestoCella(*m_risposta, riga, campo, m_motore->TipoRaggruppamento(campo)).left(kLarghezzaDato)));
        }
    }
    TabRecTmp.first();
    // The header's order, widths and hidden columns are kept before the model change, for
    // NascondiVistaRecord to restore.
    m_intestazioneRisposta = intestazione->saveState();
    m_vistaRecord = true;
    static_cast<ModelloRecord *>(m_modelloRecord)->Aggiorna();
    DBGrid2->setModel(m_modelloRecord);
    // The data width is recomputed for the new model before the columns are sized.
    Panel5Resize();
    LarghezzeColonne();
    DBGrid2->setCurrentIndex(m_modelloRecord->index(0, 0));
    for (QAbstractButton *b : m_comandiElenco) {
        b->hide();
        b->setEnabled(false);
    }
    for (QLabel *tasto : m_tastiRisposta)
        tasto->hide();
    ButtonChiudi2->show();
}

void TIBLQueryForm::NascondiVistaRecord()
{
    m_vistaRecord = false;
    // Setting the model resets the header, so its saved state is restored afterwards.
    DBGrid2->setModel(m_modelloRisposta);
    DBGrid2->horizontalHeader()->restoreState(m_intestazioneRisposta);
    for (QAbstractButton *b : m_comandiElenco)
        b->show();
    // m_vistaRecord is already false, so the list subset is enabled again.
    SettaggioControlli();
    ButtonChiudi2->hide();
    for (QLabel *tasto : m_tastiRisposta)
        tasto->show();
}

void TIBLQueryForm::MostraCampoMemo(int Campo)
{
    // Not available in the one-record view or for a field outside the answer.
    if (m_vistaRecord || Campo < 0 || Campo >= m_risposta->FieldCount())
        return;
    const int riga = DBGrid2->currentIndex().row();
    dialogs::TMostraMemoForm memo(this);
    memo.setWindowIcon(windowIcon());
    memo.setWindowTitle(QStringLiteral("Campo ") + m_risposta->FieldName(Campo));
    // No valid current row shows an empty memo.
    memo.Memo->setPlainText(riga >= 0 && riga < m_risposta->RecordCount() ? m_risposta->TestoCampo(riga, Campo) : QString());
    memo.exec();
}

void TIBLQueryForm::CampiVisibili()
{
    {
        // The loading guard stays held until the form is closed and gone.
        TListaCampi::Caricamento caricamento(*m_lista);
        TIBCamVisForm visibili(this, *m_lista, m_database, m_nomeTabella, m_ditta);
        // A cancelled form leaves the cursor where it was.
        if (visibili.exec() != QDialog::Accepted)
            return;
    }
    DBGrid1->setCurrentIndex(m_lista->index(0, TListaCampi::ColCondizione));
}

void TIBLQueryForm::BloccaQuery()
{
    DBGrid1->setUpdatesEnabled(false);
    {
        TListaCampi::Caricamento caricamento(*m_lista);
        TBloccaQForm blocco(this, Bloccata, m_ditta, *m_lista);
        blocco.exec();
    }
    DBGrid1->setUpdatesEnabled(true);
    // After the lock form the cursor goes to the list's last row.
    DBGrid1->setCurrentIndex(m_lista->index(m_lista->Righe() - 1, TListaCampi::ColCondizione));
}

void TIBLQueryForm::done(int r)
{
    try {
        // The lock is freed whatever way the window ends, with a failure only logged.
        LiberaSemaforo();
    } catch (const db::DbError &e) {
        qWarning("melvorn: release of the successive-query lock not logged: %s", e.what());
    }
    // The lock object, engine and context go before the base ends the dialog; afterwards the keys,
    // queries and the grouping callback find no engine.
    m_semaforo.reset();
    m_motore.reset();
    m_contesto.reset();
    QDialog::done(r);
}

} // namespace melvorn::query
