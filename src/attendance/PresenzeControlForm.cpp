/*
 * Shows the ZEMDIP_PRESENZE rows of one payroll year and month in a grid, for every employee or
 * for the one picked in ComboDipendente. The grid's SQL comes from Dati::sqlPresenze and is built
 * from the combos' current values. Every refresh goes through Dati::aggiorna: a change in any of
 * the three combos, a pick in the employee search, and an accepted import or export dialog. The
 * first non-spontaneous show restores the window's position, selects the previous month and
 * refreshes once. An accepted close closes the query and saves the position.
 */
#include "attendance/PresenzeControlForm.h"

#include "attendance/ComboPeriodo.h"
#include "attendance/PresenzeExportForm.h"
#include "attendance/PresenzeImportForm.h"
#include "attendance/ZemDipData.h"
#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "grid/KVTRicerca.h"
#include "grid/Ricerche.h"
#include "platform/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace melvorn::attendance {

namespace {

// Hours of a day and of a month's justification.
const char *const kCampiOre[] = {"ORE_TEORICHE", "ORE_LAVORATE", "ORE_GIUST_1", "ORE_GIUST_2", "ORE_GIUST_3",
                                 "ORE_GIUST_4", "ORE_GIUST_5", "ORE_GIUST_6", "TOT_ORE_GIUST_MENSILE"};

// Puts an empty line between the heading and the reason. The export dialog's helper of the same
// name uses a single line break.
QString fallita(const QString &motivo) { return QStringLiteral("Operazione fallita\r\n\r\n") + motivo; }

} // namespace

struct TPresenzeControlForm::Dati
{
    // Returns the statement one line per item. A filter is added only while its combo has a
    // selection, so with month index -1 the rows of the chosen year in every month are listed.
    QStringList sqlPresenze() const;
    TAnnoMese periodo() const { return PeriodoSelezionato(*comboAnno, *comboMese); }
    // Closes and reopens the query; a failure is shown over the window.
    void aggiorna(QWidget *finestra);

    TZemDipDataList dipendenti; // item i + 1 of ComboDipendente is dipendenti[i]
    QComboBox *comboAnno = nullptr;
    QComboBox *comboMese = nullptr;
    QComboBox *comboDipendente = nullptr;
    // The grid reads in a transaction of its own, ended at every refresh so
    // that a refresh shows what an import has committed meanwhile.
    std::unique_ptr<db::Transaction> transazione;
    TIBQuery *IBQuery = nullptr;
    TKVTGrid *KVTGrid = nullptr;
    bool aperta = false; // shown and not yet closed
};

QStringList TPresenzeControlForm::Dati::sqlPresenze() const
{
    // "ID IS NOT NULL" gives the optional filters below a first condition to join with AND, so
    // each filter can add "AND" without checking whether it comes first.
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                    QStringLiteral("  ZEMDIP_PRESENZE"), QStringLiteral("WHERE"), QStringLiteral("  ID IS NOT NULL")};
    const TAnnoMese p = periodo();
    if (comboAnno->currentIndex() >= 0)
        sql << QStringLiteral("  AND") << QStringLiteral("  PERIODO_PAGHE_ANNO=%1").arg(p.Anno());
    if (comboMese->currentIndex() >= 0)
        sql << QStringLiteral("  AND") << QStringLiteral("  PERIODO_PAGHE_MESE=%1").arg(p.Mese());
    // Index 0 is the empty "every employee" item, so no filter is added for it. Index 3, for
    // example, takes the number of dipendenti[2].
    if (const int i = comboDipendente->currentIndex(); i > 0)
        sql << QStringLiteral("  AND") << QStringLiteral("  MATRICOLA_DIPE=%1").arg(dipendenti[i - 1].Matricola);
    return sql;
}

void TPresenzeControlForm::Dati::aggiorna(QWidget *finestra)
{
    // The query is closed before the commit. If the commit or the Open throws, the query stays
    // closed and the grid is left empty under the error message.
    IBQuery->Close();
    try {
        // Before the first Open the transaction may not have started yet, so it is committed only
        // while it is active.
        if (transazione->isActive())
            transazione->commit();
        IBQuery->Open();
    } catch (const db::DbError &e) {
        messages::error(fallita(e.message()), {}, finestra);
    }
}

TPresenzeControlForm::TPresenzeControlForm(TDataModuleMelvorn &DataModule, QWidget *parent)
    : TFinestraFunzione(DataModule, parent), d(std::make_unique<Dati>())
{
    setObjectName(QStringLiteral("PresenzeControlForm"));
    setWindowTitle(Didascalia(QStringLiteral("Presenze")));
    resize(1000, 640);

    // Each button is created as a child of the window and given an object name.
    auto pulsante = [this](const char *nome, const char *testo) {
        auto *p = new QPushButton(QString::fromUtf8(testo), this);
        p->setObjectName(QString::fromLatin1(nome));
        return p;
    };
    QPushButton *dipendente = pulsante("ButtonDipendente", "Dipendente");
    // A caption for the year and month beside it, with no command of its own.
    QPushButton *periodo = pulsante("ButtonPeriodo", "Periodo");
    // The caption button is left out of the tab order.
    periodo->setFocusPolicy(Qt::NoFocus);
    d->comboAnno = new QComboBox(this);
    d->comboAnno->setObjectName(QStringLiteral("ComboAnno"));
    d->comboMese = new QComboBox(this);
    d->comboMese->setObjectName(QStringLiteral("ComboMese"));
    d->comboDipendente = new QComboBox(this);
    d->comboDipendente->setObjectName(QStringLiteral("ComboDipendente"));
    d->comboDipendente->setMinimumWidth(240);
    // Only the items are filled here; the period is selected in showEvent.
    RiempiComboAnno(*d->comboAnno);
    RiempiComboMese(*d->comboMese);
    QPushButton *importa = pulsante("ButtonImport", "Import rilevazioni");
    QPushButton *esporta = pulsante("ButtonExport", "Export rilevazioni");
    QPushButton *chiudi = pulsante("ButtonChiudi", "Chiudi");

    auto *pannello = new QWidget(this);
    pannello->setObjectName(QStringLiteral("PanelTop"));
    auto *comandi = new QHBoxLayout(pannello);
    comandi->setContentsMargins(0, 0, 0, 0);
    comandi->addWidget(dipendente);
    comandi->addWidget(d->comboDipendente);
    comandi->addSpacing(12);
    comandi->addWidget(periodo);
    comandi->addWidget(d->comboAnno);
    comandi->addWidget(d->comboMese);
    comandi->addStretch();
    comandi->addWidget(importa);
    comandi->addWidget(esporta);
    comandi->addWidget(chiudi);

    // The window's own read transaction on IBDatabase1. The query is bound to it, which is why the
    // destructor deletes the query before d goes.
    d->transazione = db::CreaTransazioneLettura(TabX().IBDatabase1);
    d->IBQuery = new TIBQuery(TabX().IBDatabase1, *d->transazione, this);
    d->IBQuery->setObjectName(QStringLiteral("IBQuery"));
    d->KVTGrid = new TKVTGrid(this);
    d->KVTGrid->setObjectName(QStringLiteral("KVTGrid"));
    // The grid gets a callback rather than fixed SQL, so the statement can be rebuilt from
    // whatever the combos hold when it is asked for.
    d->KVTGrid->ImpostaGriglia(TabX(), SituazioneGriglia, QStringLiteral("ZEMDIP_PRESENZE"), *d->IBQuery,
                               [this] { return d->sqlPresenze(); });
    // Each hours field listed in kCampiOre gets the same numeric display format.
    for (const char *campo : kCampiOre)
        d->IBQuery->SetDisplayFormat(QString::fromLatin1(campo), QStringLiteral(",0.00"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pannello);
    layout->addWidget(d->KVTGrid, 1);

    // The empty first item stands for every employee and keeps the dipendenti[i] ↔ item i + 1
    // rule. If loading fails, the error is shown and the window still opens with whatever
    // employees were loaded, possibly none.
    d->comboDipendente->addItem(QString());
    try {
        TZemDipDataAccess(TabX().IBTransaction1).CaricaTutti(d->dipendenti);
    } catch (const TDipendentiNonLeggibili &e) {
        messages::error(fallita(e.message()), {}, this);
    } catch (const db::DbError &e) {
        messages::error(fallita(e.message()), {}, this);
    }
    for (const TZemDipData &dip : d->dipendenti)
        d->comboDipendente->addItem(dip.NomeCompleto(), dip.Id);

    auto aggiorna = [this] { d->aggiorna(this); };
    // Any index change in the three combos refreshes the grid. Code that sets an index itself
    // blocks these signals and refreshes once on its own.
    for (QComboBox *combo : {d->comboAnno, d->comboMese, d->comboDipendente})
        connect(combo, &QComboBox::currentIndexChanged, this, aggiorna);

    connect(dipendente, &QPushButton::clicked, this, [this, aggiorna] {
        grid::TKVTRicerca ricerca;
        ricerca.NomeTabella = QStringLiteral("ZEMDIP");
        ricerca.CodiceProgetto = kCodiceProgetto;
        ricerca.SituazioneForm = 15;
        ricerca.SituazioneKVTGrid = 16;
        ricerca.CampiRic.AggiungiCampo(QStringLiteral("COGNOME"), QStringLiteral("Cognome"));
        ricerca.CampiRic.AggiungiCampo(QStringLiteral("NOME"), QStringLiteral("Nome"));
        // The search returns the chosen row's ID as text in scelto.
        ricerca.CampiRitorno << QStringLiteral("ID");
        QString scelto;
        if (!grid::AvviaRicerca(ricerca, TabX().GetNumUser(), scelto))
            return;
        // Nothing chosen gives 0, which no employee has.
        const int voce = d->comboDipendente->findData(scelto.trimmed().toInt());
        // A result of -1 (no item with that Id) and 0 (the empty item) both leave the selection
        // and the grid as they were.
        if (voce <= 0)
            return;
        {
            // The signal is blocked and aggiorna is called explicitly, so the grid is refreshed
            // exactly once. This holds even when the chosen employee was already selected and no
            // signal would have been sent.
            const QSignalBlocker blocco(d->comboDipendente);
            d->comboDipendente->setCurrentIndex(voce);
        }
        aggiorna();
    });
    connect(importa, &QPushButton::clicked, this, [this, aggiorna] {
        // The dialog starts from the window's period. The grid is refreshed only when the dialog
        // is accepted.
        TPresenzeImportForm import(TabX(), d->periodo(), this);
        if (import.exec() == QDialog::Accepted)
            aggiorna();
    });
    connect(esporta, &QPushButton::clicked, this, [this, aggiorna] {
        TPresenzeExportForm esportazione(TabX(), d->periodo(), this);
        if (esportazione.exec() == QDialog::Accepted)
            aggiorna();
    });
    connect(chiudi, &QPushButton::clicked, this, &QWidget::close);
}

// The query reads in the window's transaction and over the call context's
// connection: it goes before either.
TPresenzeControlForm::~TPresenzeControlForm()
{
    delete d->IBQuery;
}

void TPresenzeControlForm::showEvent(QShowEvent *event)
{
    TFinestraFunzione::showEvent(event);
    // Only the first non-spontaneous show after opening, or after an accepted close, does the
    // setup. A restore from minimised, which is spontaneous, is skipped, and so is any later show
    // while aperta is still set.
    if (d->aperta || event->spontaneous())
        return;
    d->aperta = true;
    CaricaPosizione(SituazionePosizione, kCodiceProgetto);
    {
        // Blocking both combos keeps the period selection from sending two refreshes; the single
        // aggiorna below replaces them.
        const QSignalBlocker anno(d->comboAnno);
        const QSignalBlocker mese(d->comboMese);
        SelezionaPeriodo(*d->comboAnno, *d->comboMese, MesePrecedente(QDate::currentDate()));
    }
    d->aggiorna(this);
}

void TPresenzeControlForm::closeEvent(QCloseEvent *event)
{
    TFinestraFunzione::closeEvent(event);
    // Nothing is done if the base class refused the close or if the window never went through
    // showEvent. Clearing aperta makes the next show redo the setup.
    if (!event->isAccepted() || !d->aperta)
        return;
    d->aperta = false;
    // Only the query is closed here. The transaction is committed at the next refresh.
    d->IBQuery->Close();
    SalvaPosizione(SituazionePosizione, kCodiceProgetto);
}

} // namespace melvorn::attendance
