#include "query/IBLQueryForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"
#include "dialogs/DesktopCenter.h"
#include "dialogs/EditData.h"
#include "dialogs/QRaggruppamentiForm.h"
#include "platform/Colori.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "query/ApriQuery.h"
#include "query/BloccaQForm.h"
#include "query/EditCondForm.h"
#include "query/ElabAvanForm.h"
#include "query/EliminaForm.h"
#include "query/FormuleForm.h"
#include "query/IBAggForm.h"
#include "query/IBCamVisForm.h"
#include "query/IBFQuerForm.h"
#include "query/ListaCampi.h"
#include "query/ModificaLista.h"
#include "query/Protetto.h"
#include "query/RangeForm.h"
#include "query/RispostaModel.h"
#include "query/RispostaQuery.h"
#include "query/UlmDataForm.h"
#include "query/UlmIn1Form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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
    switch (m) {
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

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto colore = ColoreRiga(index.siblingAtColumn(TListaCampi::ColMostra).data().toInt());
        if (!colore) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QPalette &palette = option.widget ? option.widget->palette() : option.palette;
        painter->save();
        painter->fillRect(option.rect, colori::toQColor(*colore, palette));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        const QRect testo = option.rect.adjusted(2, 2, -2, 0);
        painter->drawText(testo, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, testo.width()));
        if (option.state & QStyle::State_HasFocus)
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *riga = qobject_cast<QLineEdit *>(editor))
            riga->setMaxLength(TListaCampi::LunghezzaCondizione);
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

    void Posta()
    {
        if (state() != EditingState)
            return;
        if (QWidget *editor = focusWidget(); editor && editor != this && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

int LarghezzaPixel(const QWidget *w, int caratteri)
{
    return std::max(1, caratteri) * w->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 6;
}

} // namespace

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
}

std::unique_ptr<TIBLQueryForm> TIBLQueryForm::CreaConParametri(QWidget *AOwner, qint32 NumeroUtente,
                                                               db::Database &Database, db::Transaction &Transazione,
                                                               const QString &Ditta, const QString &DirectoryLavoro,
                                                               const QString &DirectoryBin,
                                                               const TabellaQuery &Tabella,
                                                               const ArchivioQuery &Archivio)
{
    std::unique_ptr<TIBLQueryForm> f(new TIBLQueryForm(AOwner, Database, Transazione));
    f->m_directoryBin = DirectoryBin;
    f->m_directoryLavoro = DirectoryLavoro;
    f->m_tabella = Tabella;
    f->m_nomeTabella = Tabella.Nome;
    f->m_utente = NumeroUtente;
    f->m_ditta = Ditta;
    f->Archivio = Archivio;
    f->setWindowTitle(QStringLiteral("Query - Ditta: ") + Ditta);
    f->CostruisciFinestra();

    {
        TListaCampi::Caricamento caricamento(*f->m_lista);
        f->TabRecTmp.addField(QStringLiteral("NomeCampo"), db::FieldKind::String, 40);
        f->TabRecTmp.addField(QStringLiteral("Dato"), db::FieldKind::String, 100);
        f->TabAspRTmp.addField(QStringLiteral("NCampo"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("NomeCampo"), db::FieldKind::String, 40);
        f->TabAspRTmp.addField(QStringLiteral("Dim"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("Vis"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("Pos"), db::FieldKind::SmallInt);
        f->TabAspRTmp.addField(QStringLiteral("Raggruppa"), db::FieldKind::SmallInt);
        f->m_motore = std::make_unique<TIBFQuerForm>(f.get(), NumeroUtente, Transazione, *f->m_lista, Tabella.Nome,
                                                     f->LivelloSuccessiva, Ditta, DirectoryLavoro, DirectoryBin);
        f->m_motore->RiempiTabIntTmp(*f->m_lista, Tabella);
        f->m_lista->OrdinaPerNumero();
    }
    f->DBGrid1->setCurrentIndex(f->m_lista->index(0, TListaCampi::ColCondizione));

    for (QLabel *tasto : f->m_tastiRisposta)
        tasto->hide();
    f->FontQuery = f->font();

    if (NumeroUtente != 0) {
        f->m_contesto = std::make_unique<TTabXForm>();
        TTabXForm &c = *f->m_contesto;
        c.SetUserPerNum(NumeroUtente);
        const QString utente = QString::number(NumeroUtente);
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
        connect(p, &QPushButton::clicked, this,
                [this, comando = c.comando] { Protetto(this, [&] { (this->*comando)(); }); });
        m_comandiLista.push_back(p);
    }
    QPushButton *chiudi = pulsante(Panel4, "ButtonChiudi", "&Chiudi");
    comandi->addWidget(chiudi);
    m_comandiLista.push_back(chiudi);
    comandi->addSpacing(8);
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
    Panel4->findChild<QLabel *>(QStringLiteral("LabelF11"))->hide();
    Panel4->findChild<QLabel *>(QStringLiteral("LabelF12"))->hide();
    comandi->addStretch(1);

    // Panel2: the answer's commands.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *barra = new QHBoxLayout(Panel2);
    barra->setContentsMargins(4, 4, 4, 4);
    for (const auto &[nome, testo] : {std::pair{"ButtonGrafico", "&Grafico"}, std::pair{"ButtonStampa", "&Stampa"},
                                      std::pair{"ButtonEsporta", "&Esporta"}})
        barra->addWidget(pulsante(Panel2, nome, testo));
    auto *font = new QToolButton(Panel2);
    font->setObjectName(QStringLiteral("ButtonFont"));
    font->setText(QStringLiteral("Aa"));
    font->setToolTip(QStringLiteral("Carattere"));
    font->setEnabled(false);
    barra->addWidget(font);
    QPushButton *ritorna = pulsante(Panel2, "ButtonRitornaQuery", "&Ritorna a Query");
    barra->addWidget(ritorna);
    barra->addStretch(1);
    QPushButton *chiudiRisposta = pulsante(Panel2, "ButtonChiudiRisposta", "&Chiudi");
    barra->addWidget(chiudiRisposta);
    m_comandiRisposta = {ritorna, chiudiRisposta};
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
    Panel5->installEventFilter(this);
    auto *griglie = new QVBoxLayout(Panel5);
    griglie->setContentsMargins(0, 0, 0, 0);

    auto *griglia1 = new GrigliaCampi(Panel5);
    DBGrid1 = griglia1;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_lista);
    DBGrid1->setItemDelegate(new DelegatoListaCampi(this, DBGrid1));
    DBGrid1->hideColumn(TListaCampi::ColNumero);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    DBGrid1->setColumnWidth(TListaCampi::ColNome, LarghezzaPixel(DBGrid1, 21));
    DBGrid1->setColumnWidth(TListaCampi::ColMostra, LarghezzaPixel(DBGrid1, 1));
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    griglie->addWidget(DBGrid1);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { SelezionaRigaInt(); });

    DBGrid2 = new QTableView(Panel5);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    m_modelloRisposta = new TRispostaModel(*m_risposta, DBGrid2);
    DBGrid2->setModel(m_modelloRisposta);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->horizontalHeader()->setSectionsMovable(true);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->hide();
    griglie->addWidget(DBGrid2);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("Precedente"))->setShortcut(QKeySequence(Qt::Key_F11));
    PopupMenu1->addAction(QStringLiteral("Successiva"))->setShortcut(QKeySequence(Qt::Key_F12));
    PopupMenu1->addAction(QStringLiteral("Copia Sql nel clipboard"));
    PopupMenu1->addAction(QStringLiteral("Inserisci somma con raggruppamento corrente"));
    for (QAction *a : PopupMenu1->actions())
        a->setEnabled(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (PopupListaAttivo)
            PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p));
    });
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (!PopupMenu2->isEmpty())
            PopupMenu2->popup(DBGrid2->viewport()->mapToGlobal(p));
    });

    auto *centro = new QHBoxLayout;
    centro->addWidget(Panel5, 1);
    centro->addWidget(Panel4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    layout->addLayout(centro, 1);
    layout->addWidget(Panel1);

    connect(esegui, &QPushButton::clicked, this, &TIBLQueryForm::ButtonEseguiInterrogazioneClick);
    connect(chiudi, &QPushButton::clicked, this, &TIBLQueryForm::ButtonChiudiClick);
    connect(ritorna, &QPushButton::clicked, this, &TIBLQueryForm::ButtonRitornaQueryClick);
    connect(chiudiRisposta, &QPushButton::clicked, this, &TIBLQueryForm::ButtonChiudiClick);

    SettaggioControlli();
    dialogs::CentraSulDesktop(this);
}

QString TIBLQueryForm::CaricaParametro(const QString &Nome, const QString &Default)
{
    if (m_contesto)
        return m_contesto->CaricaParametro(Nome);
    return IniFile(PercorsoIniCondiviso()).readString(m_ditta, Nome, Default);
}

void TIBLQueryForm::PostaModifica() { static_cast<GrigliaCampi *>(DBGrid1)->Posta(); }

void TIBLQueryForm::SettaggioControlli()
{
    const bool lista = !Panel4->isHidden();
    const bool risposta = !Panel2->isHidden();
    for (QAbstractButton *b : m_comandiLista)
        b->setEnabled(lista);
    for (QAbstractButton *b : m_comandiRisposta)
        b->setEnabled(risposta);
}

void TIBLQueryForm::FormActivate()
{
    if (!EsportazioneInCorso)
        SettaggioControlli();
}

bool TIBLQueryForm::EseguiQuery()
{
    if (!m_motore)
        return false;
    PostaModifica();
    m_motore->SoloCostruzione = false;
    if (!m_motore->TestQueryCollegate(*m_lista, Archivio.Nome))
        return false;
    // A fresh snapshot: the answer shows what is committed now.
    m_risposta->Close();
    if (m_tr.isActive())
        m_tr.commit();
    m_tr.start();
    return m_motore->EseguiInterrogazione(LivelloSuccessiva, *m_lista, m_nomeTabella, *m_risposta, Affiancata, Archivio);
}

void TIBLQueryForm::ButtonEseguiInterrogazioneClick()
{
    Protetto(this, [this] {
        if (!EseguiQuery())
            return;
        SettaFormRisposta();
        MostraRecordSubito = false;
    });
}

void TIBLQueryForm::SettaFormRisposta()
{
    Panel4->hide();
    Panel1->show();
    Panel2->show();
    SettaggioControlli();
    for (QLabel *tasto : m_tastiRisposta)
        tasto->show();

    DBGrid1->hide();
    PopupListaAttivo = false;
    DBGrid2->show();

    FileLSTValido = false;
    TipoFileLST = 0;

    FontDialogo = QFont(QStringLiteral("BorlandTE"), 9, QFont::Bold);
    DBGrid2->setFont(font().family() == QLatin1String("BorlandTE") ? FontDialogo : font());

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
    for (QLabel *tasto : m_tastiRisposta)
        tasto->hide();
    Panel1->hide();
    Panel2->hide();
    Panel4->show();
    SettaggioControlli();
    DBGrid1->show();
    PopupListaAttivo = true;
    Panel5Resize();
    DBGrid2->hide();
}

void TIBLQueryForm::ButtonChiudiClick()
{
    PostaModifica();
    DBGrid1->setUpdatesEnabled(false);
    {
        TListaCampi::Caricamento caricamento(*m_lista);
        if (!Archivio.Attivo && LivelloSuccessiva == 0)
            close();
    }
    DBGrid1->setUpdatesEnabled(true);
}

void TIBLQueryForm::Panel5Resize()
{
    if (!DBGrid1 || !DBGrid2)
        return;
    LarghezzaCondizione = (DBGrid1->width() - 230) / 8 + 1;
    LarghezzaDato = (DBGrid2->width() - 270) / 8 + 1;
    DBGrid1->setColumnWidth(TListaCampi::ColCondizione, LarghezzaPixel(DBGrid1, LarghezzaCondizione));
}

bool TIBLQueryForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

bool TIBLQueryForm::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Panel5 && e->type() == QEvent::Resize)
        Panel5Resize();
    // The cell editor keeps the keys it is released on: the window sees them first.
    if (watched != Panel5 && e->type() == QEvent::KeyRelease && TastoLista(static_cast<QKeyEvent *>(e)))
        return true;
    return QDialog::eventFilter(watched, e);
}

void TIBLQueryForm::keyPressEvent(QKeyEvent *e)
{
    // Esc is no way out of the query window: only "&Chiudi" and the title bar.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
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
    case Qt::Key_F9: comando = &TIBLQueryForm::EditorCondizione; break;
    case Qt::Key_F10: comando = &TIBLQueryForm::InserisciValore; break;
    default: return false;
    }
    e->accept();
    Protetto(this, [&] { (this->*comando)(); });
    return true;
}

int TIBLQueryForm::RigaDiCampoCorrente()
{
    PostaModifica();
    const int riga = DBGrid1->currentIndex().row();
    if (riga < 0 || riga >= m_lista->Righe() || !RigaDiCampo(m_lista->Riga(riga).Mostra))
        return -1;
    return riga;
}

int TIBLQueryForm::TipoCampo(const QString &Nome)
{
    m_motore->NuoveDescrizioni();
    return m_motore->DeterminaTipoCampo(Nome);
}

bool TIBLQueryForm::Sbloccata()
{
    if (Bloccata)
        messages::warning(MessaggioQueryBloccata, {}, this);
    return !Bloccata;
}

void TIBLQueryForm::SelezionaRigaInt()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0 || Bloccata)
        return;
    m_lista->ScriviMostra(riga, MostraInvertito(m_lista->Riga(riga).Mostra));
}

void TIBLQueryForm::MettiParentesi()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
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
    m_lista->ScriviCondizione(riga, r.Condizione + r.Nome);
}

void TIBLQueryForm::InserisciRange()
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    const QString nome = m_lista->Riga(riga).Nome;
    const int tipo = TipoCampo(nome);
    TRangeForm range(this, TipoConDate(tipo) ? QStringLiteral("Data") : QStringLiteral("Valore"));
    range.exec();
    if (range.Risultato != 1)
        return;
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
    if (formule.Risultato == 1)
        m_lista->ScriviCondizione(riga, CondizioneFormula(formule.EditFormula->text(),
                                                           formule.EditNomeCampoRisposta->text()));
}

void TIBLQueryForm::EditorCondizione()
{
    PostaModifica();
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

void TIBLQueryForm::ButtonCountClick() { Conteggio(QStringLiteral("COUNT"), QStringLiteral("TOT")); }

void TIBLQueryForm::ButtonSumClick() { Conteggio(QStringLiteral("SUM"), QStringLiteral("VALORE")); }

void TIBLQueryForm::Conteggio(const QString &Funzione, const QString &Nome)
{
    const int riga = RigaDiCampoCorrente();
    if (riga < 0)
        return;
    dialogs::TQRaggruppamentiForm conteggi(this);
    const QString campo = m_lista->Riga(riga).Nome;
    conteggi.EditCampoFuoco->setText(campo);
    conteggi.EditNomeConteggi->setText(Nome);
    if (conteggi.exec() != QDialog::Accepted)
        return;
    m_lista->ScriviCondizione(riga, CondizioneConteggio(Funzione, campo, conteggi.EditNomeConteggi->text()));
    if (conteggi.CheckBoxDeseleziona->isChecked())
        ButtonDeselezionaTuttoClick();
}

void TIBLQueryForm::ButtonAggiungiTClick()
{
    PostaModifica();
    if (!Sbloccata())
        return;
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
    if (TabellaCollegata(m_lista->TutteLeRighe(), testata)) {
        messages::warning(QStringLiteral("Cancellazione Impossibile: la tabella da eliminare\rha un collegamento con "
                                         "una tabella presente nella query!"),
                          {}, this);
        return;
    }
    if (!messages::confirmOkCancel(QStringLiteral("Elimino la tabella e gli elementi ad essa collegata?"), {}, this))
        return;
    TListaCampi::Caricamento caricamento(*m_lista);
    EliminaTabella(*m_lista, testata);
}

void TIBLQueryForm::ButtonElabAvanzateClick()
{
    PostaModifica();
    QString azione;
    {
        TElabAvanForm avanzate(this, LivelloSuccessiva, Successiva, Affiancata, Bloccata, azione, m_ditta);
        avanzate.exec();
    }
    AzioneAvanzata(azione);
}

void TIBLQueryForm::AzioneAvanzata(const QString &Azione)
{
    if (Azione == QLatin1String("CampiVisibili"))
        CampiVisibili();
    else if (Azione == QLatin1String("BloccaQuery"))
        BloccaQuery();
}

void TIBLQueryForm::CampiVisibili()
{
    {
        TListaCampi::Caricamento caricamento(*m_lista);
        TIBCamVisForm visibili(this, *m_lista, m_database, m_nomeTabella, m_ditta);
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
    DBGrid1->setCurrentIndex(m_lista->index(m_lista->Righe() - 1, TListaCampi::ColCondizione));
}

void TIBLQueryForm::done(int r)
{
    m_motore.reset();
    m_contesto.reset();
    QDialog::done(r);
}

} // namespace melvorn::query
