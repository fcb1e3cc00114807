/*
 * Shows the consolidated scan times and the open pieces of work in two grids. Both grids read
 * through one shared transaction, and the window also runs the consolidation of closed chains. The
 * first non-spontaneous show selects the first page, starts a fresh snapshot, opens both queries
 * and restores the window position. Query callbacks keep the record count and the current
 * interval's length in the status bar. Consolidation uses a transaction of its own, is guarded
 * against re-entry and against closing, and reopens both lists when it succeeds.
 */
#include "scan/MelvornTimeForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dialogs/FrameDialog.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "scan/MelvornControlData.h"
#include "scan/MelvornLogData.h"
#include "scan/MelvornTimeConsolida.h"
#include "scan/ScanError.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cstdint>
#include <optional>

namespace melvorn::scan {

namespace {

// The window's stored position.
constexpr int kSituazionePosizione = 1;

// The "\r\n\r\n" leaves a blank line between the heading and the reason.
QString nonConsentita(const QString &motivo) { return QStringLiteral("Operazione non consentita\r\n\r\n") + motivo; }
QString fallita(const QString &motivo) { return QStringLiteral("Operazione fallita\r\n\r\n") + motivo; }

// ScanError's message comes first. Next comes a DbError message if it is not empty. Otherwise
// what() is read as UTF-8.
QString motivo(const std::exception &e)
{
    if (const auto *s = dynamic_cast<const ScanError *>(&e))
        return s->message();
    if (const auto *d = dynamic_cast<const db::DbError *>(&e); d && !d->message().isEmpty())
        return d->message();
    return QString::fromUtf8(e.what());
}

// "1 Giorno, 2 Ore, 1 Minuto, 5 Secondi"; "-" when no part is above 0.
QString TestoDurata(std::int64_t secondi)
{
    struct Parte
    {
        std::int64_t valore;
        const char *singolare;
        const char *plurale;
    };
    // With 90065 seconds: 90065/86400 = 1 day; 90065%86400 = 3665, /3600 = 1 hour; 90065%3600 =
    // 65, /60 = 1 minute; 65%60 = 5 seconds. The result is "1 Giorno, 1 Ora, 1 Minuto, 5 Secondi".
    const std::array<Parte, 4> parti{{
        {secondi / 86400, "%1 Giorno", "%1 Giorni"},
        {secondi % 86400 / 3600, "%1 Ora", "%1 Ore"},
        {secondi % 3600 / 60, "%1 Minuto", "%1 Minuti"},
        {secondi % 60, "%1 Secondo", "%1 Secondi"},
    }};
    QStringList testi;
    // Parts at zero are left out, so 3605 gives "1 Ora, 5 Secondi". A negative input leaves no
    // part above 0 and gives "-".
    for (const Parte &p : parti)
        if (p.valore > 0)
            testi << QString::fromLatin1(p.valore == 1 ? p.singolare : p.plurale).arg(p.valore);
    return testi.isEmpty() ? QStringLiteral("-") : testi.join(QStringLiteral(", "));
}

// The consolidation's view of the overlay's bar.
class BarraOverlay final : public IProgresso
{
public:
    explicit BarraOverlay(dialogs::TFrameDialog &Overlay) : m_overlay(Overlay) {}

    // The position restarts at Minimo, so each new range counts from its own start.
    void Imposta(int Minimo, int Massimo, int Passo) override
    {
        m_overlay.BarraProgresso->setRange(Minimo, Massimo);
        m_overlay.BarraProgresso->setValue(Minimo);
        m_posizione = Minimo;
        m_passo = Passo;
    }
    // After Imposta(0, 100, 5), three calls to Avanza move the bar to 15.
    void Avanza() override
    {
        m_posizione += m_passo;
        m_overlay.AggiornaProgresso(m_posizione);
    }

private:
    dialogs::TFrameDialog &m_overlay;
    int m_posizione = 0;
    int m_passo = 1;
};

} // namespace

// Holds the window's widgets, its queries and transaction, and the flags that order showing,
// closing and consolidating.
struct TMelvornTimeForm::Dati
{
    explicit Dati(TMelvornTimeForm &Finestra) : finestra(Finestra), tabX(Finestra.TabX()) {}

    // The busy overlay over the window for one step; the panel under it
    // takes no input meanwhile.
    class Occupato
    {
    public:
        Occupato(Dati &d, const QString &Testo, bool ConProgresso) : m_d(d)
        {
            // The panel is disabled before the overlay appears. The destructor re-enables it on
            // every exit from the scope, including an exception.
            m_d.PanelClient->setEnabled(false);
            m_overlay = dialogs::MostraFrameDialog(&m_d.finestra, Testo, ConProgresso);
        }
        ~Occupato()
        {
            delete m_overlay;
            m_d.PanelClient->setEnabled(true);
        }
        Occupato(const Occupato &) = delete;
        Occupato &operator=(const Occupato &) = delete;
        dialogs::TFrameDialog &overlay() const { return *m_overlay; }

    private:
        Dati &m_d;
        dialogs::TFrameDialog *m_overlay;
    };

    QStringList sqlTempiConsolidati() const { return {QStringLiteral("SELECT * FROM MELVORNTIME")}; }
    QStringList sqlLavorazioniAperte() const;

    void mostraTempiConsolidati();
    void mostraLavorazioniAperte();
    void riapri();
    void contaTempiConsolidati();
    void aggiornaTempoCorrente();
    void consolida();

    TMelvornTimeForm &finestra;
    TTabXForm &tabX;
    // Set once in the constructor, and true only when both ORDC and CLIENTI exist. It decides
    // whether the open-work list joins in the customer name.
    bool ClientiDisponibili = false;
    // Lets consolida return at once if it is already running, and lets closeEvent refuse to close
    // meanwhile.
    bool consolidamentoInCorso = false;
    // False until the first show, and set back to false by closeEvent so that the next show reads
    // again.
    bool mostrata = false;

    QWidget *PanelClient = nullptr;
    QToolButton *ButtonTempiConsolidati = nullptr;
    QToolButton *ButtonLavAperte = nullptr;
    QToolButton *ButtonConsolida = nullptr;
    QToolButton *ButtonChiudi = nullptr;
    QLabel *LabelPagina = nullptr;
    QStackedWidget *Pagine = nullptr;
    QWidget *PanelTempiConsolidati = nullptr;
    QWidget *PanelLavorazioniAperte = nullptr;
    TKVTGrid *KVTGridTempiConsolidati = nullptr;
    TKVTGrid *KVTGridLavorazioniAperte = nullptr;
    QLineEdit *EditId = nullptr;
    QStatusBar *StatusBar = nullptr;
    // [0] shows the record count of the consolidated list, and [1] the current row's interval
    // length.
    std::array<QLabel *, 2> PannelliStato{};

    // The queries read in IBTransaction: declared after it, so that they go first.
    std::unique_ptr<db::Transaction> IBTransaction;
    std::unique_ptr<TIBQuery> IBQueryTempiConsolidati;
    std::unique_ptr<TIBQuery> IBQueryLavAperte;
};

// With ClientiDisponibili, left joins through MELVORNCONTROL and ORDC to CLIENTI add RAGSOC. A row
// with no matching order still appears, with RAGSOC NULL. An order matches only when the row's
// chain class is NomeClassInCatena(2), its control uses the customer-order rule, and DATOINPUT
// equals SERDOC.
QStringList TMelvornTimeForm::Dati::sqlLavorazioniAperte() const
{
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  MELVORNLOG.*")};
    if (ClientiDisponibili)
        sql << QStringLiteral("  ,CLIENTI.RAGSOC");
    sql << QStringLiteral("FROM") << QStringLiteral("  MELVORNLOG");
    if (ClientiDisponibili)
        sql << QStringLiteral("  LEFT JOIN MELVORNCONTROL ON")
            << QStringLiteral("  MELVORNLOG.CODICESITUAZIONE=MELVORNCONTROL.CODICESITUAZIONE") << QStringLiteral("  AND")
            << QStringLiteral("  MELVORNLOG.CONTROLLOCODICE=MELVORNCONTROL.CONTROLLOCODICE")
            << QStringLiteral("  LEFT JOIN ORDC ON")
            << QStringLiteral("  MELVORNLOG.CLASS_IN_CATENA='") + TMelvornLogData::NomeClassInCatena(2)
                   + QStringLiteral("'")
            << QStringLiteral("  AND")
            << QStringLiteral("  MELVORNCONTROL.REGOLAZEMDATA=")
                   + QString::number(TMelvornControlData::ValoreDaRegola(TMelvornControlData::RegolaOrdineCliente))
            << QStringLiteral("  AND") << QStringLiteral("  MELVORNLOG.DATOINPUT=ORDC.SERDOC")
            << QStringLiteral("  LEFT JOIN CLIENTI ON") << QStringLiteral("  ORDC.CODICECLIENTE=CLIENTI.CODICE");
    // In both forms only confirmed rows not yet linked to another chain are listed.
    sql << QStringLiteral("WHERE")
        << QStringLiteral("  MELVORNLOG.STATUS='") + TMelvornLogData::NomeStatus(TMelvornLogData::StatusConfermato)
               + QStringLiteral("'")
        << QStringLiteral("  AND") << QStringLiteral("  MELVORNLOG.ID_CATENA_COLL IS NULL");
    return sql;
}

void TMelvornTimeForm::Dati::mostraTempiConsolidati()
{
    Pagine->setCurrentWidget(PanelTempiConsolidati);
    // The status panels describe only the consolidated list, so the bar is shown only on that
    // page.
    StatusBar->show();
    LabelPagina->setText(ButtonTempiConsolidati->text());
}

void TMelvornTimeForm::Dati::mostraLavorazioniAperte()
{
    Pagine->setCurrentWidget(PanelLavorazioniAperte);
    StatusBar->hide();
    LabelPagina->setText(ButtonLavAperte->text());
}

// Both lists again from a fresh snapshot. A list that cannot be read stays
// empty and says why; the other one still opens.
void TMelvornTimeForm::Dati::riapri()
{
    // Both queries read in IBTransaction, so they are closed before it is rolled back.
    IBQueryTempiConsolidati->Close();
    IBQueryLavAperte->Close();
    try {
        // Rollback and a new start give a fresh snapshot. If either fails, both lists stay closed
        // and only the message shows.
        if (IBTransaction->isActive())
            IBTransaction->rollback();
        IBTransaction->start();
    } catch (const db::DbError &e) {
        messages::error(fallita(motivo(e)), {}, &finestra);
        return;
    }
    // Each query opens in its own try, so a failing list does not keep the other one closed.
    for (TIBQuery *q : {IBQueryTempiConsolidati.get(), IBQueryLavAperte.get()}) {
        try {
            q->Open();
        } catch (const db::DbError &e) {
            messages::error(fallita(motivo(e)), {}, &finestra);
        }
    }
}

void TMelvornTimeForm::Dati::contaTempiConsolidati()
{
    QString testo = QStringLiteral("Totale record: ");
    try {
        // Counts with the grid query's own SQL in the same transaction. On failure the panel shows
        // "Totale record: " with no number.
        const std::int64_t n = db::ContaRecordQuery(IBQueryTempiConsolidati->SQL, *IBTransaction);
        testo += format::formatFloat(QStringLiteral("###,###,##0"), double(n));
    } catch (const db::DbError &e) {
        messages::error(fallita(motivo(e)), {}, &finestra);
    }
    PannelliStato[0]->setText(testo);
}

void TMelvornTimeForm::Dati::aggiornaTempoCorrente()
{
    const TIBQuery &q = *IBQueryTempiConsolidati;
    // With the query closed or no current row, the ID is emptied and 0 seconds shows as "-".
    const bool riga = q.Active() && q.RecNo() >= 0;
    EditId->setText(riga ? db::displayText(q.FieldByName(QStringLiteral("ID"))) : QString());
    const std::int64_t secondi = riga ? q.FieldByName(QStringLiteral("SECONDI")).toInt64() : 0;
    PannelliStato[1]->setText(QStringLiteral("Tempo corrente: %1").arg(TestoDurata(secondi)));
}

void TMelvornTimeForm::Dati::consolida()
{
    if (consolidamentoInCorso)
        return;
    consolidamentoInCorso = true;
    // Fine resets the flag on every way out of consolida, including an exception.
    struct Fine
    {
        bool &flag;
        ~Fine() { flag = false; }
    } fine{consolidamentoInCorso};

    // The run's own transaction, rolled back unless committed; the
    // component goes before it. Each step's overlay is gone before its
    // message shows.
    std::unique_ptr<db::Transaction> tr;
    // Declared after tr so that scope exit destroys the component before its transaction. libera
    // keeps that same order for the early returns.
    std::unique_ptr<TMelvornTimeConsolida> consolidamento;
    auto libera = [&] {
        consolidamento.reset();
        tr.reset();
    };
    std::optional<QString> errore;
    int catene = 0;
    {
        // In its own block, so the overlay is deleted before any message below appears.
        Occupato occupato(*this, QStringLiteral("Verifica dati"), false);
        try {
            tr = db::CreaTransazioneLettura(tabX.IBDatabase1);
            tr->start();
            consolidamento = std::make_unique<TMelvornTimeConsolida>(*tr);
            // Verifica's count of closed, unconsolidated chains decides what follows. Any
            // exception here, including a failure to start the transaction, ends as a "not
            // allowed" warning.
            catene = consolidamento->Verifica();
        } catch (const std::exception &e) {
            errore = motivo(e);
        }
    }
    if (errore) {
        libera();
        messages::warning(nonConsentita(*errore), {}, &finestra);
        return;
    }
    if (catene == 0) {
        libera();
        messages::information(QStringLiteral("Nessun nuovo dato da consolidare"), {}, &finestra);
        return;
    }
    if (!messages::confirm(QStringLiteral("Catene chiuse non consolidate: %1\r\nAvviare il consolidamento?").arg(catene),
                           {}, &finestra)) {
        libera();
        return;
    }
    {
        Occupato occupato(*this, QStringLiteral("Consolidamento"), true);
        BarraOverlay barra(occupato.overlay());
        // barra lives only in this block, and the component's pointer to it is cleared before the
        // block ends.
        consolidamento->SetProgressBar(&barra);
        try {
            consolidamento->Consolida();
            // Commit only after Consolida succeeds. Otherwise the run's work is not committed.
            tr->commit();
        } catch (const std::exception &e) {
            errore = motivo(e);
        }
        consolidamento->SetProgressBar(nullptr);
    }
    if (errore) {
        libera();
        messages::error(fallita(*errore), {}, &finestra);
        return;
    }
    // Read before libera destroys the component.
    const int creati = consolidamento->RecordCreati();
    libera();
    // Reopening with a fresh snapshot makes the new rows and the now-linked open work visible.
    riapri();
    messages::information(QStringLiteral("Consolidamento effettuato.\r\nCreati %1 record").arg(creati), {}, &finestra);
}

TMelvornTimeForm::TMelvornTimeForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>(*this))
{
    setObjectName(QStringLiteral("MelvornTimeForm"));
    setWindowTitle(Didascalia(QStringLiteral("Tempi rilevazioni")));
    resize(1000, 600);

    auto pulsante = [this](const char *nome, const QString &testo) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(testo);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        return b;
    };

    d->PanelClient = new QWidget(this);
    d->PanelClient->setObjectName(QStringLiteral("PanelClient"));

    auto *panelTop = new QFrame(d->PanelClient);
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    panelTop->setFrameShape(QFrame::StyledPanel);
    d->ButtonTempiConsolidati = pulsante("ButtonTempiConsolidati", QStringLiteral("Tempi Consolidati"));
    d->ButtonLavAperte = pulsante("ButtonLavAperte", QStringLiteral("Lavorazioni aperte"));
    d->ButtonConsolida = pulsante("ButtonConsolida", QStringLiteral("Aggiorna consolidamenti"));
    d->ButtonChiudi = pulsante("ButtonChiudi", QStringLiteral("Chiudi"));
    d->LabelPagina = new QLabel(QStringLiteral("Tempi consolidati"), panelTop);
    d->LabelPagina->setObjectName(QStringLiteral("LabelPagina"));
    QFont grassetto = d->LabelPagina->font();
    grassetto.setBold(true);
    grassetto.setPointSizeF(grassetto.pointSizeF() * 1.25);
    d->LabelPagina->setFont(grassetto);
    auto *layoutTop = new QHBoxLayout(panelTop);
    for (QToolButton *b : {d->ButtonTempiConsolidati, d->ButtonLavAperte, d->ButtonConsolida, d->ButtonChiudi})
        layoutTop->addWidget(b);
    layoutTop->addSpacing(24);
    layoutTop->addWidget(d->LabelPagina);
    layoutTop->addStretch();

    // Checked once at construction, so a table created later is not seen until the window is
    // rebuilt.
    d->ClientiDisponibili = db::TabellaEsistente(TabX().IBDatabase1, QStringLiteral("ORDC"))
        && db::TabellaEsistente(TabX().IBDatabase1, QStringLiteral("CLIENTI"));
    d->IBTransaction = std::make_unique<db::Transaction>(TabX().IBDatabase1, db::kConcurrencyNowait);
    // Both queries share IBTransaction, which riapri restarts for a fresh snapshot.
    d->IBQueryTempiConsolidati = std::make_unique<TIBQuery>(TabX().IBDatabase1, *d->IBTransaction);
    d->IBQueryTempiConsolidati->setObjectName(QStringLiteral("IBQueryTempiConsolidati"));
    d->IBQueryLavAperte = std::make_unique<TIBQuery>(TabX().IBDatabase1, *d->IBTransaction);
    d->IBQueryLavAperte->setObjectName(QStringLiteral("IBQueryLavAperte"));

    d->Pagine = new QStackedWidget(d->PanelClient);
    d->Pagine->setObjectName(QStringLiteral("Pagine"));

    // Created without a parent; addWidget below hands it to the stacked widget.
    d->PanelTempiConsolidati = new QWidget;
    d->PanelTempiConsolidati->setObjectName(QStringLiteral("PanelTempiConsolidati"));
    d->KVTGridTempiConsolidati = new TKVTGrid(d->PanelTempiConsolidati);
    d->KVTGridTempiConsolidati->setObjectName(QStringLiteral("KVTGridTempiConsolidati"));
    // Carries the current row's ID; the window reads the row from the query.
    d->EditId = new QLineEdit(d->PanelTempiConsolidati);
    d->EditId->setObjectName(QStringLiteral("EditId"));
    d->EditId->setReadOnly(true);
    // Kept hidden: it only carries the current row's ID.
    d->EditId->hide();
    (new QVBoxLayout(d->PanelTempiConsolidati))->addWidget(d->KVTGridTempiConsolidati);
    d->Pagine->addWidget(d->PanelTempiConsolidati);

    d->PanelLavorazioniAperte = new QWidget;
    d->PanelLavorazioniAperte->setObjectName(QStringLiteral("PanelLavorazioniAperte"));
    d->KVTGridLavorazioniAperte = new TKVTGrid(d->PanelLavorazioniAperte);
    d->KVTGridLavorazioniAperte->setObjectName(QStringLiteral("KVTGridLavorazioniAperte"));
    (new QVBoxLayout(d->PanelLavorazioniAperte))->addWidget(d->KVTGridLavorazioniAperte);
    d->Pagine->addWidget(d->PanelLavorazioniAperte);

    auto *layoutClient = new QVBoxLayout(d->PanelClient);
    layoutClient->setContentsMargins(0, 0, 0, 0);
    layoutClient->addWidget(panelTop);
    layoutClient->addWidget(d->Pagine, 1);

    d->StatusBar = new QStatusBar(this);
    d->StatusBar->setObjectName(QStringLiteral("StatusBar"));
    d->StatusBar->setSizeGripEnabled(false);
    for (size_t i = 0; i < d->PannelliStato.size(); ++i) {
        d->PannelliStato[i] = new QLabel(d->StatusBar);
        d->PannelliStato[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        d->PannelliStato[i]->setMinimumWidth(260);
        // The stretch is i, so panel 1 takes the spare width and panel 0 keeps its size.
        d->StatusBar->addWidget(d->PannelliStato[i], int(i));
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->PanelClient, 1);
    layout->addWidget(d->StatusBar);

    // Each grid gets its stored-layout situation, its table, its query, and a function that gives
    // the SQL text when asked.
    d->KVTGridTempiConsolidati->ImpostaGriglia(TabX(), SituazioneTempiConsolidati, QStringLiteral("MELVORNTIME"),
                                               *d->IBQueryTempiConsolidati, [this] { return d->sqlTempiConsolidati(); });
    d->KVTGridLavorazioniAperte->ImpostaGriglia(TabX(), SituazioneLavorazioniAperte, QStringLiteral("MELVORNLOG"),
                                                *d->IBQueryLavAperte, [this] { return d->sqlLavorazioniAperte(); });
    // Opening refreshes both the count and the current interval. Scrolling and closing refresh
    // only the interval, which follows the current row.
    d->IBQueryTempiConsolidati->AfterOpen = [this](TIBQuery &) {
        d->contaTempiConsolidati();
        d->aggiornaTempoCorrente();
    };
    d->IBQueryTempiConsolidati->AfterScroll = [this](TIBQuery &) { d->aggiornaTempoCorrente(); };
    d->IBQueryTempiConsolidati->AfterClose = [this](TIBQuery &) { d->aggiornaTempoCorrente(); };

    connect(d->ButtonTempiConsolidati, &QToolButton::clicked, this, [this] { d->mostraTempiConsolidati(); });
    connect(d->ButtonLavAperte, &QToolButton::clicked, this, [this] { d->mostraLavorazioniAperte(); });
    connect(d->ButtonConsolida, &QToolButton::clicked, this, [this] { d->consolida(); });
    // Closing goes through closeEvent, so the guard during consolidation applies.
    connect(d->ButtonChiudi, &QToolButton::clicked, this, &QWidget::close);
}

TMelvornTimeForm::~TMelvornTimeForm() = default;

void TMelvornTimeForm::showEvent(QShowEvent *event)
{
    TFinestraFunzione::showEvent(event);
    // Spontaneous show events from the window system, and any show after the first, do not reload.
    // Only the first show after construction or a close reads the lists.
    if (d->mostrata || event->spontaneous())
        return;
    d->mostrata = true;
    // click() emits clicked, which runs mostraTempiConsolidati and so selects the first page and
    // its label.
    d->ButtonTempiConsolidati->click();
    d->riapri();
    CaricaPosizione(kSituazionePosizione, kCodiceProgetto);
}

void TMelvornTimeForm::closeEvent(QCloseEvent *event)
{
    // The event is ignored and the window stays open until the run ends.
    if (d->consolidamentoInCorso) {
        event->ignore();
        messages::warning(QStringLiteral("Elaborazione in corso"), {}, this);
        return;
    }
    // Closing the queries stores the grids' layouts.
    d->IBQueryTempiConsolidati->Close();
    d->IBQueryLavAperte->Close();
    SalvaPosizione(kSituazionePosizione, kCodiceProgetto);
    d->mostrata = false; // shown again, it reads both lists afresh
    TFinestraFunzione::closeEvent(event);
}

} // namespace melvorn::scan
