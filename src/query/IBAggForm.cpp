/*
 * Joins another table to the query in two stages. The dialog opens small, with only the table
 * picker. Once a table chosen in TListTabForm turns out not to be in the query yet, its fields are
 * read in a read transaction, the join group appears and the dialog grows. Dati holds two work
 * vectors. TabQuTmp1 holds pairs that link list fields to fields of the new table, and TabQuTmp2
 * holds the new table's fields with a show flag. TTabellaLavoro models read both vectors through
 * lambdas and must be told of every change by Aggiorna or RigaCambiata. "&Riporta" validates, then
 * appends the rows made by RigheTabellaAggiunta to the list and accepts.
 */
#include "query/IBAggForm.h"

#include "dbutil/DbRoutines.h"
#include "dialogs/DesktopCenter.h"
#include "dialogs/RadioGroup.h"
#include "platform/Colori.h"
#include "platform/Messages.h"
#include "query/CostruzioneDialoghi.h"
#include "query/ListTabForm.h"
#include "query/ListaCampi.h"
#include "query/ModificaLista.h"
#include "query/MotoreQuery.h"
#include "query/Protetto.h"
#include "query/TabellaLavoro.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace melvorn::query {

namespace {

// The small height fits the picker row alone; the large one fits the join group as well. The width
// stays 640 in both.
constexpr int kAltezzaPiccola = 120;
constexpr int kAltezzaGrande = 535;

// A field of the joined table in TabQuTmp2: Mostra 1 when it is to be shown.
struct CampoDaRiportare
{
    QString NomeCampo;
    int Mostra = 0;
};

} // namespace

// Dati keeps references to the list and the database, so both must outlive the dialog.
struct TIBAggForm::Dati
{
    TListaCampi &Lista;
    db::Database &Database;

    // TabQuTmp1 is kept free of duplicate pairs because the add button toggles. TabQuTmp2 holds
    // every field of the chosen table, in the order CampiTabella returned them.
    std::vector<CoppiaCollegamento> TabQuTmp1;
    std::vector<CampoDaRiportare> TabQuTmp2;

    QLineEdit *EditNomeTabella = nullptr;
    QLineEdit *EditPercorsoTabella = nullptr;
    QGroupBox *GroupBoxJoin = nullptr;
    dialogs::TRadioGroup *ModalitaJoin = nullptr;
    QComboBox *ComboCampiPrincipale = nullptr;
    QComboBox *ComboCampiCollegata = nullptr;
    TTabellaLavoro *Collegamenti = nullptr;
    TTabellaLavoro *Campi = nullptr;
    QTableView *DBGridCollegamenti = nullptr;
    QTableView *DBGridCampi = nullptr;

    Dati(TListaCampi &l, db::Database &db) : Lista(l), Database(db) {}

    // F3 or a double click: the field is shown, or no longer.
    void InvertiCampo(int riga)
    {
        // Guards against row -1, which comes from an empty current index, and against rows past
        // the end, for example F3 with nothing selected.
        if (riga < 0 || riga >= int(TabQuTmp2.size()))
            return;
        CampoDaRiportare &f = TabQuTmp2[size_t(riga)];
        f.Mostra = f.Mostra == 1 ? 0 : 1;
        // Only this row is refreshed, which is enough to redraw its M value and its colour.
        Campi->RigaCambiata(riga);
    }
};

TIBAggForm::TIBAggForm(QWidget *Owner, TListaCampi &Lista, db::Database &Database, const QString &Ditta)
    : QDialog(Owner), d(std::make_unique<Dati>(Lista, Database))
{
    setObjectName(QStringLiteral("IBAggForm"));
    setWindowTitle(QStringLiteral("Aggiungi tabella - Ditta: ") + Ditta);

    auto pulsante = Pulsante;

    // The small form: the table to add.
    QPushButton *tabella = pulsante(this, "ButtonTabella", "Tabella da aggiungere");
    d->EditNomeTabella = new QLineEdit(this);
    d->EditNomeTabella->setObjectName(QStringLiteral("EditNomeTabella"));
    d->EditNomeTabella->setReadOnly(true);
    d->EditPercorsoTabella = new QLineEdit(this);
    d->EditPercorsoTabella->setObjectName(QStringLiteral("EditPercorsoTabella"));
    d->EditPercorsoTabella->hide(); // database tables have no folder
    QPushButton *chiudi = pulsante(this, "ButtonChiudi", "Ch&iudi");
    auto *testa = new QHBoxLayout;
    testa->addWidget(tabella);
    testa->addWidget(d->EditNomeTabella, 1);
    testa->addWidget(d->EditPercorsoTabella);
    testa->addWidget(chiudi);

    // The join, shown once a table is chosen.
    d->GroupBoxJoin = new QGroupBox(QStringLiteral("Impostazione Join"), this);
    d->GroupBoxJoin->setObjectName(QStringLiteral("GroupBoxJoin"));
    QWidget *join = d->GroupBoxJoin;
    d->ModalitaJoin = new dialogs::TRadioGroup(QStringLiteral("Modalità Join"), join);
    d->ModalitaJoin->setObjectName(QStringLiteral("RadioGroupJoin"));
    // The item index is used as the join mode: Riporta casts ItemIndex straight to ModalitaJoin,
    // so reordering these texts changes the join that is produced.
    d->ModalitaJoin->SetItems({QStringLiteral("Left"), QStringLiteral("Right (con buchi)"),
                               QStringLiteral("Left (con condizioni prima)")});
    d->ModalitaJoin->SetItemIndex(0);
    auto *nota = new QLabel(QStringLiteral("Nota: nel terzo caso le condizioni prima possono filtrare vari record in "
                                           "tabella2, aumentando il numero buchi finale sui campi provenienti da "
                                           "tabella2"),
                            join);
    nota->setObjectName(QStringLiteral("LabelNota"));
    nota->setWordWrap(true);

    d->ComboCampiPrincipale = new QComboBox(join);
    d->ComboCampiPrincipale->setObjectName(QStringLiteral("ComboCampiPrincipale"));
    d->ComboCampiCollegata = new QComboBox(join);
    d->ComboCampiCollegata->setObjectName(QStringLiteral("ComboCampiCollegata"));
    QPushButton *aggiungi = pulsante(join, "ButtonAggiungiCollegamento", "Aggiungi alla tabella");
    QPushButton *azzera = pulsante(join, "ButtonAzzeraCollegamenti", "Azzera collegamenti");
    // Row count comes from TabQuTmp1. Column 0 is the main field and column 1 the linked one, with
    // no row colouring.
    d->Collegamenti = new TTabellaLavoro(
        {QStringLiteral("NomeCampo1"), QStringLiteral("NomeCampo2")}, [this] { return int(d->TabQuTmp1.size()); },
        [this](int r, int c) {
            const CoppiaCollegamento &p = d->TabQuTmp1[size_t(r)];
            return QVariant(c == 0 ? p.CampoPrincipale : p.CampoCollegato);
        },
        {}, this);
    d->DBGridCollegamenti = GrigliaLavoro(join, "DBGridCollegamenti", d->Collegamenti);
    // Column M shows the flag. Rows with Mostra 1 are coloured clBackground, and all others keep
    // the default.
    d->Campi = new TTabellaLavoro(
        {QStringLiteral("NomeCampo"), QStringLiteral("M")}, [this] { return int(d->TabQuTmp2.size()); },
        [this](int r, int c) {
            const CampoDaRiportare &f = d->TabQuTmp2[size_t(r)];
            return c == 0 ? QVariant(f.NomeCampo) : QVariant(f.Mostra);
        },
        [this](int r) {
            return d->TabQuTmp2[size_t(r)].Mostra == 1 ? std::optional<std::uint32_t>(colori::clBackground)
                                                       : std::nullopt;
        },
        this);
    d->DBGridCampi = GrigliaLavoro(join, "DBGridCampi", d->Campi);
    // This lets eventFilter catch F3 on the fields grid.
    d->DBGridCampi->installEventFilter(this);
    QPushButton *tutti = pulsante(join, "ButtonSelezionaTutto", "&Seleziona Tutto");
    QPushButton *nessuno = pulsante(join, "ButtonDeselezionaTutto", "&Deseleziona Tutto");
    QPushButton *riporta = pulsante(join, "ButtonRiporta", "&Riporta");
    QPushButton *annulla = pulsante(join, "ButtonAnnulla", "&Annulla");

    auto *griglia = new QGridLayout(join);
    griglia->addWidget(d->ModalitaJoin, 0, 0);
    griglia->addWidget(nota, 0, 1, 1, 2);
    griglia->addWidget(new QLabel(QStringLiteral("Campi tabella principale"), join), 1, 0);
    griglia->addWidget(new QLabel(QStringLiteral("Campi tabella collegata"), join), 1, 1);
    griglia->addWidget(d->ComboCampiPrincipale, 2, 0);
    griglia->addWidget(d->ComboCampiCollegata, 2, 1);
    auto *comandiCollegamenti = new QVBoxLayout;
    comandiCollegamenti->addWidget(aggiungi);
    comandiCollegamenti->addWidget(azzera);
    comandiCollegamenti->addStretch(1);
    griglia->addLayout(comandiCollegamenti, 2, 2, 2, 1);
    griglia->addWidget(d->DBGridCollegamenti, 3, 0, 1, 2);
    griglia->addWidget(new QLabel(QStringLiteral("Campi da riportare:"), join), 4, 0);
    griglia->addWidget(d->DBGridCampi, 5, 0, 1, 2);
    auto *comandiCampi = new QVBoxLayout;
    comandiCampi->addWidget(tutti);
    comandiCampi->addWidget(nessuno);
    comandiCampi->addStretch(1);
    comandiCampi->addWidget(riporta);
    comandiCampi->addWidget(annulla);
    griglia->addLayout(comandiCampi, 5, 2);
    griglia->setRowStretch(3, 1);
    griglia->setRowStretch(5, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(testa);
    layout->addWidget(d->GroupBoxJoin, 1);
    // The join group stays hidden until a table has been picked.
    d->GroupBoxJoin->hide();

    // Only Nascosto and Mostrato rows can serve as the main side of a link. Index -1 starts the
    // combo blank, so each link needs an explicit pick.
    QStringList principali;
    for (int i = 0; i < Lista.Righe(); ++i) {
        const RigaCampo r = Lista.Riga(i);
        if (r.Mostra == mostra::Nascosto || r.Mostra == mostra::Mostrato)
            principali << r.Nome;
    }
    d->ComboCampiPrincipale->addItems(principali);
    d->ComboCampiPrincipale->setCurrentIndex(-1);

    // The dialog is recentred after every size change, so it stays centred when it grows or
    // shrinks.
    auto dimensiona = [this](int altezza) {
        resize(640, altezza);
        dialogs::CentraSulDesktop(this);
    };

    connect(tabella, &QPushButton::clicked, this, [this, dimensiona] {
        // The whole pick runs inside Protetto. Each return below ends only this lambda and leaves
        // the dialog as it was.
        Protetto(this, [&] {
            QString nome;
            {
                TListTabForm scelta(this, d->Database);
                scelta.exec();
                if (scelta.Risultato != 1)
                    return;
                nome = scelta.NomeTabella();
            }
            // An empty name and the literal "*.db" are ignored without any message.
            if (nome.isEmpty() || nome == QLatin1String("*.db"))
                return;
            // A table that is already in the query gets a warning, and both name fields are
            // blanked.
            if (TabellaGiaPresente(d->Lista.TutteLeRighe(), nome, d->EditPercorsoTabella->text())) {
                messages::warning(QStringLiteral("Tabella gia presente nella Query!"), {}, this);
                d->EditNomeTabella->clear();
                d->EditPercorsoTabella->clear();
                return;
            }
            // The transaction lives until the end of the lambda, which covers the field read.
            const auto lettura = db::CreaTransazioneLettura(d->Database);
            const QStringList campi = CampiTabella(*lettura, nome);
            d->EditNomeTabella->setText(nome);
            d->ComboCampiCollegata->clear();
            d->ComboCampiCollegata->addItems(campi);
            d->ComboCampiCollegata->setCurrentIndex(-1);
            // A new table resets both work vectors. All its fields start unshown, and old links
            // are dropped because they named the previous table's fields.
            d->TabQuTmp2.clear();
            for (const QString &campo : campi)
                d->TabQuTmp2.push_back({campo, 0});
            d->Campi->Aggiorna();
            d->TabQuTmp1.clear();
            d->Collegamenti->Aggiorna();
            d->GroupBoxJoin->show();
            dimensiona(kAltezzaGrande);
        });
    });
    // Pressing again with a pair that is already listed removes it. Adding (CODICE, CODICE) twice
    // leaves no link.
    connect(aggiungi, &QPushButton::clicked, this, [this] {
        const CoppiaCollegamento coppia{d->ComboCampiPrincipale->currentText(), d->ComboCampiCollegata->currentText()};
        // Both combos must have text, and they start at -1, so nothing is added until both sides
        // are chosen.
        if (coppia.CampoPrincipale.isEmpty() || coppia.CampoCollegato.isEmpty())
            return;
        const auto esistente = std::find(d->TabQuTmp1.begin(), d->TabQuTmp1.end(), coppia);
        if (esistente != d->TabQuTmp1.end())
            d->TabQuTmp1.erase(esistente);
        else
            d->TabQuTmp1.push_back(coppia);
        d->Collegamenti->Aggiorna();
    });
    connect(azzera, &QPushButton::clicked, this, [this] {
        // No confirmation is asked when there is nothing to clear, and Cancel keeps the links.
        if (d->TabQuTmp1.empty() || !messages::confirmOkCancel(QStringLiteral("Azzero i collegamenti presenti?"), {}, this))
            return;
        d->TabQuTmp1.clear();
        d->Collegamenti->Aggiorna();
    });
    connect(d->DBGridCampi, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { d->InvertiCampo(i.row()); });
    // One handler per button: 1 marks every field shown, 0 none. valore is copied into the capture
    // because a structured binding cannot be captured by a lambda before C++20.
    for (const auto &[p, valore] : {std::pair{tutti, 1}, std::pair{nessuno, 0}}) {
        connect(p, &QPushButton::clicked, this, [this, valore = valore] {
            for (CampoDaRiportare &f : d->TabQuTmp2)
                f.Mostra = valore;
            d->Campi->Aggiorna();
        });
    }
    connect(riporta, &QPushButton::clicked, this, [this] {
        QString errore;
        QStringList scelti;
        for (const CampoDaRiportare &f : d->TabQuTmp2)
            if (f.Mostra == 1)
                scelti << f.NomeCampo;
        // Checks run in order, and only the first failure is reported: first the table, then a
        // link, then at least one field.
        if (d->EditNomeTabella->text().isEmpty())
            errore = QStringLiteral("Si prega di scegliere una tabella da collegare!!");
        else if (d->TabQuTmp1.empty())
            errore = QStringLiteral("Si prega di creare almeno un collegamento!!");
        else if (scelti.isEmpty())
            errore = QStringLiteral("Si prega di scegliere almeno un campo da visualizzare!!");
        if (!errore.isEmpty()) {
            messages::warning(errore, {}, this);
            return;
        }
        // The rows and ProssimoNumero are read before anything is appended, so the number and
        // alias come only from the existing rows.
        const std::vector<RigaCampo> righe = d->Lista.TutteLeRighe();
        const auto modalita = static_cast<ModalitaJoin>(d->ModalitaJoin->ItemIndex());
        // The Caricamento object lives until the end of the lambda, so it spans every Appendi
        // call.
        TListaCampi::Caricamento caricamento(d->Lista);
        for (const RigaCampo &r : RigheTabellaAggiunta(d->Lista.ProssimoNumero(), d->EditNomeTabella->text(),
                                                       ProssimoAlias(righe), modalita, d->TabQuTmp1, scelti))
            d->Lista.Appendi(r);
        accept();
    });
    // Annulla goes back to the small stage, but TabQuTmp1, TabQuTmp2 and the table name keep their
    // values.
    connect(annulla, &QPushButton::clicked, this, [this, dimensiona] {
        d->ComboCampiCollegata->clear();
        d->GroupBoxJoin->hide();
        dimensiona(kAltezzaPiccola);
    });
    // Ch&iudi rejects and leaves the list untouched.
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    dimensiona(kAltezzaPiccola);
}

TIBAggForm::~TIBAggForm()
{
    // The grids and their models read the work tables: they go first.
    delete d->DBGridCollegamenti;
    delete d->DBGridCampi;
}

bool TIBAggForm::eventFilter(QObject *watched, QEvent *e)
{
    // Only an F3 release on the fields grid is handled. Every other event goes to the base class.
    if (watched == d->DBGridCampi && e->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        d->InvertiCampo(d->DBGridCampi->currentIndex().row());
        // Returning true consumes the key, so the grid never sees that F3.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace melvorn::query
