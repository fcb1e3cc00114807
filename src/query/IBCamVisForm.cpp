/*
 * Chooses which fields of the query's tables stay visible, in two steps. TCampiVisibili is built
 * from the list rows and the main table. It holds the tables in Tabelle and, after MostraCampi,
 * their fields in Campi, and two TTabellaLavoro models read them through lambdas. The user ticks
 * tables, then "&Mostra campi" reads their fields in a read transaction, locks the table grid and
 * reveals the field grid with its buttons. "Aggiorna e chiudi" replaces the list rows with what
 * Visibili.Aggiorna returns. Both grids toggle a row on a double click or on F3.
 */
#include "query/IBCamVisForm.h"

#include "dbutil/DbRoutines.h"
#include "dialogs/DesktopCenter.h"
#include "platform/Colori.h"
#include "platform/Messages.h"
#include "query/CampiVisibili.h"
#include "query/CostruzioneDialoghi.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/Protetto.h"
#include "query/TabellaLavoro.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace melvorn::query {

namespace {

// Colours returned by the field grid's colour lambda: clLime marks fields in use and clRed marks
// headers.
constexpr std::uint32_t clLime = 0x0000FF00;
constexpr std::uint32_t clRed = 0x000000FF;

} // namespace

struct TIBCamVisForm::Dati
{
    TListaCampi &Lista;
    db::Database &Database;
    TCampiVisibili Visibili;

    TTabellaLavoro *TabCVTmp1 = nullptr;
    TTabellaLavoro *TabCVTmp2 = nullptr;
    QTableView *DBGridTabelle = nullptr;
    QTableView *DBGridCampi = nullptr;

    // Visibili is built from a snapshot of the list rows taken when the dialog is built.
    Dati(TListaCampi &l, db::Database &db, const QString &principale)
        : Lista(l), Database(db), Visibili(l.TutteLeRighe(), principale)
    {
    }

    // F3 or a double click: a table ticked or not; a field kept or left out
    // (fields in use and headers stay).
    void InvertiTabella(int riga)
    {
        // Rejects -1 from an empty current index and any row past the end.
        if (riga < 0 || riga >= int(Visibili.Tabelle.size()))
            return;
        int &s = Visibili.Tabelle[size_t(riga)].Selezione;
        s = s == 1 ? 0 : 1;
        TabCVTmp1->RigaCambiata(riga);
    }
    void InvertiCampo(int riga)
    {
        if (riga < 0 || riga >= int(Visibili.Campi.size()))
            return;
        int &s = Visibili.Campi[size_t(riga)].Selezione;
        // Rows with any other Selezione value are not changed, and they are not redrawn either.
        if (s == selezione::Escluso || s == selezione::Tenuto) {
            s = s == selezione::Tenuto ? selezione::Escluso : selezione::Tenuto;
            TabCVTmp2->RigaCambiata(riga);
        }
    }
};

TIBCamVisForm::TIBCamVisForm(QWidget *Owner, TListaCampi &Lista, db::Database &Database,
                             const QString &TabellaPrincipale, const QString &Ditta)
    : QDialog(Owner), d(std::make_unique<Dati>(Lista, Database, TabellaPrincipale))
{
    setObjectName(QStringLiteral("IBCamVisForm"));
    setWindowTitle(QStringLiteral("Elaborazione Campi Visibili - Ditta: ") + Ditta);

    // The lambda binds this, so every button made through it is parented to the dialog.
    auto pulsante = [this](const char *nome, const char *testo) { return Pulsante(this, nome, testo); };

    // Four columns: every column past 2, which means S, falls to the default branch and shows
    // Selezione. Ticked tables are coloured clBackground.
    d->TabCVTmp1 = new TTabellaLavoro(
        {QStringLiteral("NomeTabella"), QStringLiteral("PercorsoTabella"), QStringLiteral("L"), QStringLiteral("S")},
        [this] { return int(d->Visibili.Tabelle.size()); },
        [this](int r, int c) -> QVariant {
            const TabellaVisibile &t = d->Visibili.Tabelle[size_t(r)];
            switch (c) {
            case 0: return t.NomeTabella;
            case 1: return t.PercorsoTabella;
            case 2: return t.Lettera;
            default: return t.Selezione;
            }
        },
        [this](int r) {
            return d->Visibili.Tabelle[size_t(r)].Selezione == 1 ? std::optional<std::uint32_t>(colori::clBackground)
                                                                  : std::nullopt;
        },
        this);
    // Colour follows Selezione: Tenuto gets clBackground, InUso lime, Testata red, and every other
    // value none.
    d->TabCVTmp2 = new TTabellaLavoro(
        {QStringLiteral("NomeCampo"), QStringLiteral("S")}, [this] { return int(d->Visibili.Campi.size()); },
        [this](int r, int c) {
            const CampoVisibile &f = d->Visibili.Campi[size_t(r)];
            return c == 0 ? QVariant(f.NomeCampo) : QVariant(f.Selezione);
        },
        [this](int r) -> std::optional<std::uint32_t> {
            switch (d->Visibili.Campi[size_t(r)].Selezione) {
            case selezione::Tenuto: return colori::clBackground;
            case selezione::InUso: return clLime;
            case selezione::Testata: return clRed;
            default: return std::nullopt;
            }
        },
        this);

    auto *titolo = new QLabel(QStringLiteral("TABELLE QUERY:"), this);
    titolo->setObjectName(QStringLiteral("LabelTabelle"));
    d->DBGridTabelle = GrigliaLavoro(this, "DBGridTabelle", d->TabCVTmp1);
    // Column 1, PercorsoTabella, is kept in the model but never shown.
    d->DBGridTabelle->hideColumn(1);
    d->DBGridTabelle->installEventFilter(this);
    QPushButton *mostra = pulsante("ButtonMostraCampi", "&Mostra campi");
    QPushButton *chiudi = pulsante("ButtonChiudi", "Ch&iudi");
    d->DBGridCampi = GrigliaLavoro(this, "DBGridCampi", d->TabCVTmp2);
    d->DBGridCampi->installEventFilter(this);
    QPushButton *visibili = pulsante("ButtonRendiVisibili", "Rendi tutto vis.");
    QPushButton *invisibili = pulsante("ButtonRendiInvisibili", "Rendi tutto invis.");
    QPushButton *aggiorna = pulsante("ButtonAggiorna", "Aggiorna e chiudi");
    QPushButton *annulla = pulsante("ButtonAnnulla", "Annulla e chiudi");
    // The second-step widgets, kept together so they can be hidden now and shown all at once
    // later.
    const std::vector<QWidget *> campi = {d->DBGridCampi, visibili, invisibili, aggiorna, annulla};

    auto *sinistra = new QVBoxLayout;
    sinistra->addWidget(titolo);
    sinistra->addWidget(d->DBGridTabelle, 1);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(mostra);
    comandi->addWidget(chiudi);
    sinistra->addLayout(comandi);
    auto *destra = new QVBoxLayout;
    destra->addWidget(d->DBGridCampi, 1);
    auto *comandiCampi = new QHBoxLayout;
    for (QWidget *w : {visibili, invisibili, aggiorna, annulla})
        comandiCampi->addWidget(w);
    destra->addLayout(comandiCampi);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(sinistra);
    // The field side gets stretch 2, so it takes the extra width.
    layout->addLayout(destra, 2);
    for (QWidget *w : campi)
        w->hide();

    connect(d->DBGridTabelle, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { d->InvertiTabella(i.row()); });
    connect(d->DBGridCampi, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { d->InvertiCampo(i.row()); });
    connect(mostra, &QPushButton::clicked, this, [this, mostra, chiudi, campi] {
        // Fields can only be listed once at least one table is ticked.
        if (!d->Visibili.TabellaScelta()) {
            messages::warning(QStringLiteral("Selezionare almeno una tabella per proseguire"), {}, this);
            return;
        }
        // When Protetto returns false, the dialog stays in the first step with nothing changed.
        const bool letti = Protetto(this, [&] {
            const auto lettura = db::CreaTransazioneLettura(d->Database);
            // MostraCampi gets a reader that looks up a table's field names through this one
            // transaction.
            d->Visibili.MostraCampi([&](const QString &tabella) { return CampiTabella(*lettura, tabella); });
        });
        if (!letti)
            return;
        d->TabCVTmp2->Aggiorna();
        mostra->hide();
        chiudi->hide();
        for (QWidget *w : campi)
            w->show();
        // The table grid is disabled, so the ticks cannot change after their fields have been
        // read.
        d->DBGridTabelle->setEnabled(false);
        resize(640, 480);
        dialogs::CentraSulDesktop(this);
    });
    // visibili turns every Escluso into Tenuto, and invisibili does the reverse. InUso and Testata
    // rows are untouched by both. da and a are copied into the capture because structured bindings
    // cannot be captured.
    for (const auto &[p, da, a] : {std::tuple{visibili, selezione::Escluso, selezione::Tenuto},
                                   std::tuple{invisibili, selezione::Tenuto, selezione::Escluso}}) {
        connect(p, &QPushButton::clicked, this, [this, da = da, a = a] {
            for (CampoVisibile &f : d->Visibili.Campi)
                if (f.Selezione == da)
                    f.Selezione = a;
            d->TabCVTmp2->Aggiorna();
        });
    }
    // The whole list is replaced, with the Caricamento object alive during Sostituisci.
    connect(aggiorna, &QPushButton::clicked, this, [this] {
        TListaCampi::Caricamento caricamento(d->Lista);
        d->Lista.Sostituisci(d->Visibili.Aggiorna());
        accept();
    });
    // Both close buttons reject and leave the list as it was.
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog starts narrow, showing only the table grid and its two buttons.
    resize(250, 300);
    dialogs::CentraSulDesktop(this);
}

TIBCamVisForm::~TIBCamVisForm()
{
    // The grids and their models read the work tables: they go first.
    delete d->DBGridTabelle;
    delete d->DBGridCampi;
}

bool TIBCamVisForm::eventFilter(QObject *watched, QEvent *e)
{
    // F3 releases go to whichever grid received them. Any other event, or F3 on another widget,
    // goes to the base class.
    if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        if (watched == d->DBGridTabelle) {
            d->InvertiTabella(d->DBGridTabelle->currentIndex().row());
            return true;
        }
        if (watched == d->DBGridCampi) {
            d->InvertiCampo(d->DBGridCampi->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace melvorn::query
