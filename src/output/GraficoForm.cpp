/*
 * Runs the chart dialog over a query answer. The constructor places every widget at fixed
 * coordinates and fills the x combo, and all further state lives in the private Dati, which signal
 * lambdas reach. Choosing x rebuilds the y combo, and choosing x or y drops any extra series. The
 * extra-series button swaps to a selection layout: Principali are hidden, the list grows and
 * OK/Cancel appear; OKClick or Cancel swap back. Visualizza fills the work table through
 * PreparaTabella and RiempiTabellaGrafico, then opens a pe print job on the chosen layout, and
 * done removes the table if it was filled.
 */
#include "output/GraficoForm.h"

#include "dbutil/DbError.h"
#include "dbutil/FileRoutines.h"
#include "dbutil/LocalTable.h"
#include "dbutil/WorkTables.h"
#include "dialogs/RadioGroup.h"
#include "output/TabellaGrafico.h"
#include "output/pe/PeEngine.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <vector>

namespace melvorn::output {

using dialogs::TRadioGroup;

namespace {

// Sets the object name and geometry and returns the same pointer, so a widget can be created,
// named and placed in one expression and still be stored.
template <typename W>
W *nominato(W *w, const char *nome, int x, int y, int larghezza, int altezza)
{
    w->setObjectName(QString::fromLatin1(nome));
    w->setGeometry(x, y, larghezza, altezza);
    return w;
}

// Buttons are always 25 high. Auto-default is switched off so that a focused button does not take
// over Enter; only ButtonVisualizza, made default below, answers it.
QPushButton *pulsante(QWidget *parent, const char *nome, const char *testo, int x, int y, int larghezza)
{
    auto *p = nominato(new QPushButton(QString::fromUtf8(testo), parent), nome, x, y, larghezza, 25);
    p->setAutoDefault(false);
    return p;
}

// A text as one quoted text of a formula: apostrophes doubled.
QString Quotato(const QString &Testo)
{
    // Example: l'asse becomes 'l''asse', one quoted text the formula can hold.
    QString t = Testo;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// An empty text gives a single quoted blank instead of the bare prefix. Example: prefix "Asse X: "
// and text Mese give 'Asse X: Mese'.
QString FormulaAsse(const QString &Prefisso, const QString &Testo)
{
    return Testo.isEmpty() ? QStringLiteral("' '") : Quotato(Prefisso + Testo);
}

// The answer's field an item of a combo or of the list stands for.
int CampoDi(const QComboBox *c) { return c->currentIndex() < 0 ? -1 : c->currentData().toInt(); }

} // namespace

// Private state of the dialog. Widgets are owned by the dialog through Qt parenting, and these
// pointers only reach them.
struct TGraficoForm::Dati
{
    explicit Dati(DescrizioneRisposta r) : Risposta(std::move(r)) {}

    // The answer being charted. Its Campi are indexed by the item data of the combos and the list,
    // and its DirectoryLavoro and DirectoryBin locate the work table and the layouts.
    DescrizioneRisposta Risposta;
    QComboBox *ComboCampoX = nullptr;
    QComboBox *ComboCampoY = nullptr;
    QLineEdit *EditTitolo = nullptr;
    QLineEdit *EditAsseX = nullptr;
    QLineEdit *EditAsseY = nullptr;
    QLineEdit *EditAsseZ = nullptr;
    TRadioGroup *RadioTipoXY = nullptr;
    TRadioGroup *RadioTipoXYZ = nullptr;
    TRadioGroup *RadioOrientamento = nullptr;
    TRadioGroup *RadioOrdinamento = nullptr;
    // The extra series; in the selection layout, the fields to choose from.
    QListWidget *ListBoxCampi = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    // Hidden while the extra series are chosen.
    std::vector<QWidget *> Principali;

    // Indices into Risposta.Campi of the extra series. Only OKClick sets them, and any change of x
    // or y clears them.
    std::vector<int> CampiAggiunti;
    // The work table. PreparaTabella repoints it at each Visualizza, and done closes and deletes
    // it.
    db::LocalTable Tabella;
    bool Usata = false; // the work table was filled

    void CampoXCambiato();
    void CampoYCambiato();
    void EliminaAggiunti();
    void MostraAggiunti();
    void LayoutPrincipale();
    void CampiAggiuntiClick(QWidget *Form);
    void OKClick();
    void VisualizzaClick(QWidget *Form);
    void PreparaTabella(const QString &Cartella);
};

TGraficoForm::TGraficoForm(QWidget *Owner, DescrizioneRisposta Risposta)
    : QDialog(Owner), d(std::make_unique<Dati>(std::move(Risposta)))
{
    setObjectName(QStringLiteral("GraficoForm"));
    setWindowTitle(QStringLiteral("Elaborazione grafici"));

    nominato(new QLabel(QStringLiteral("Campo descrizione asse x:"), this), "LabelCampoX", 8, 6, 250, 17);
    d->ComboCampoX = nominato(new QComboBox(this), "ComboCampoX", 8, 24, 250, 24);
    nominato(new QLabel(QStringLiteral("Campo valori asse y:"), this), "LabelCampoY", 8, 50, 250, 17);
    d->ComboCampoY = nominato(new QComboBox(this), "ComboCampoY", 8, 67, 250, 24);
    for (QComboBox *c : {d->ComboCampoX, d->ComboCampoY})
        c->setMaxVisibleItems(20);

    auto *ButtonCampiAggiunti = pulsante(this, "ButtonCampiAggiunti", "&Campi valori aggiunti", 280, 18, 225);
    d->ListBoxCampi = nominato(new QListWidget(this), "ListBoxCampi", 280, 48, 225, 65);
    d->ButtonOK = pulsante(this, "ButtonOK", "OK", 241, 235, 75);
    d->ButtonCancel = pulsante(this, "ButtonCancel", "Cancel", 241, 266, 75);
    // OK and Cancel belong only to the selection layout, so they start hidden and are kept out of
    // Principali.
    d->ButtonOK->hide();
    d->ButtonCancel->hide();
    // Principali collects what the selection layout hides. The combos and ListBoxCampi are not in
    // it, so they stay visible in both layouts.
    d->Principali.push_back(ButtonCampiAggiunti);

    const struct
    {
        const char *pulsante;
        const char *testo;
        const char *edit;
        QLineEdit **campo;
    } testi[] = {
        {"ButtonTitolo", "&Titolo grafico", "EditTitolo", &d->EditTitolo},
        {"ButtonAsseX", "Descrizione asse &x", "EditAsseX", &d->EditAsseX},
        {"ButtonAsseY", "Descrizione asse &y", "EditAsseY", &d->EditAsseY},
        {"ButtonAsseZ", "Descrizione asse &z", "EditAsseZ", &d->EditAsseZ},
    };
    // Four text rows start at y 124 and step by 30, giving 124, 154, 184 and 214, above the radio
    // groups at 250.
    int y = 124;
    for (const auto &t : testi) {
        QPushButton *b = pulsante(this, t.pulsante, t.testo, 8, y, 150);
        QLineEdit *e = nominato(new QLineEdit(this), t.edit, 164, y, 388, 25);
        *t.campo = e;
        // Each button only moves focus to its edit, so its & mnemonic works as an Alt shortcut
        // into the field.
        connect(b, &QPushButton::clicked, e, [e] { e->setFocus(Qt::OtherFocusReason); });
        d->Principali.insert(d->Principali.end(), {b, e});
        y += 30;
    }

    // Every group made here joins Principali, so it hides with the rest during the selection of
    // extra series.
    const auto gruppo = [this](const char *nome, const char *titolo, const QStringList &voci, int x, int y, int larghezza,
                               int altezza) {
        auto *g = nominato(new TRadioGroup(QString::fromUtf8(titolo), this), nome, x, y, larghezza, altezza);
        g->SetItems(voci);
        d->Principali.push_back(g);
        return g;
    };
    d->RadioTipoXY = gruppo("RadioTipoXY", "Tipo grafico (valori x/y)",
                            {QStringLiteral("Normale"), QStringLiteral("Normale 3D"), QStringLiteral("A linee"),
                             QStringLiteral("A barre"), QStringLiteral("A torta")},
                            8, 250, 150, 160);
    d->RadioTipoXYZ =
        gruppo("RadioTipoXYZ", "Tipo grafico (valori x/y/z)",
               {QStringLiteral("Normale"), QStringLiteral("Normale 3D"), QStringLiteral("In pila"),
                QStringLiteral("In pila 3D"), QStringLiteral("Percentuali"), QStringLiteral("Percentuali 3D"),
                QStringLiteral("A linee"), QStringLiteral("Area"), QStringLiteral("A barre 3D"),
                QStringLiteral("A torta con torte a dim. fissa"), QStringLiteral("A torta con torte a dim. proporz.")},
               164, 250, 250, 300);
    // Which type group is enabled is what VisualizzaClick later reads as an xyz chart. With no
    // extra series, only the x/y kinds are offered.
    d->RadioTipoXYZ->setEnabled(false);
    d->RadioOrientamento = gruppo("RadioOrientamento", "Orientamento",
                                  {QStringLiteral("Orizzontale"), QStringLiteral("Verticale")}, 420, 250, 132, 75);
    d->RadioOrientamento->SetItemIndex(0);
    d->RadioOrdinamento = gruppo("RadioOrdinamento", "Ordinamento", {QStringLiteral("Ordina"), QStringLiteral("Originale")},
                                 420, 331, 132, 75);
    d->RadioOrdinamento->SetItemIndex(0);

    auto *ButtonVisualizza = pulsante(this, "ButtonVisualizza", "&Visualizza", 8, 420, 150);
    // The only default button, so Enter in the main layout shows the chart.
    ButtonVisualizza->setDefault(true);
    auto *ButtonChiudi = pulsante(this, "ButtonChiudi", "Ch&iudi", 8, 452, 150);
    d->Principali.insert(d->Principali.end(), {ButtonVisualizza, ButtonChiudi});

    // activated fires only on a user choice, not on setCurrentIndex or clear, so the handlers that
    // reset the combos never call themselves again.
    connect(d->ComboCampoX, &QComboBox::activated, this, [this] { d->CampoXCambiato(); });
    connect(d->ComboCampoY, &QComboBox::activated, this, [this] { d->CampoYCambiato(); });
    connect(ButtonCampiAggiunti, &QPushButton::clicked, this, [this] { d->CampiAggiuntiClick(this); });
    connect(d->ButtonOK, &QPushButton::clicked, this, [this] { d->OKClick(); });
    // Cancel rebuilds the list from the last confirmed CampiAggiunti, so an unconfirmed selection
    // is dropped.
    connect(d->ButtonCancel, &QPushButton::clicked, this, [this] {
        d->MostraAggiunti();
        d->LayoutPrincipale();
    });
    connect(ButtonVisualizza, &QPushButton::clicked, this, [this] { d->VisualizzaClick(this); });
    // reject goes through the done override, so closing also removes the work table.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);

    // Only fields that CampoDescrizioneGrafico accepts are offered for x. The item data keeps the
    // field's index in Campi, because a combo position differs from it once a field is skipped.
    for (int campo = 0; campo < int(d->Risposta.Campi.size()); ++campo)
        if (CampoDescrizioneGrafico(d->Risposta.Campi[std::size_t(campo)].Tipo))
            d->ComboCampoX->addItem(d->Risposta.Campi[std::size_t(campo)].Nome, campo);
    // No initial choice, so extra series and Visualizza refuse until the user picks x and y.
    d->ComboCampoX->setCurrentIndex(-1);

    setFixedSize(560, 560);
    // The print engine is opened when the dialog is built, before any Visualizza.
    pe::PEOpenEngine();
}

TGraficoForm::~TGraficoForm() = default;

// Runs for OK, reject and window close alike. Usata is reset before deleting, so a later done does
// not try again, and a failure only warns, so the dialog still closes.
void TGraficoForm::done(int r)
{
    if (d->Usata) {
        d->Usata = false;
        try {
            dbutil::ChiudiEliminaTabella(d->Tabella, NomeTabellaGrafico);
        } catch (const db::LocalTableError &e) {
            messages::warning(e.message(), {}, this);
        }
    }
    QDialog::done(r);
}

// Dropping the extra series also returns the dialog to the x/y chart kinds.
void TGraficoForm::Dati::EliminaAggiunti()
{
    CampiAggiunti.clear();
    ListBoxCampi->clear();
    RadioTipoXY->setEnabled(true);
    RadioTipoXYZ->setEnabled(false);
}

// The y choices are the value fields other than x. Example: with 0 Mese as a description field and
// 1 Qta and 2 Prezzo as value fields, choosing Mese offers Qta and Prezzo. Y is left unchosen, so
// EditAsseY gets the empty text of index -1.
void TGraficoForm::Dati::CampoXCambiato()
{
    const int x = CampoDi(ComboCampoX);
    ComboCampoY->clear();
    for (int campo = 0; campo < int(Risposta.Campi.size()); ++campo)
        if (campo != x && CampoValoreGrafico(Risposta.Campi[std::size_t(campo)].Tipo))
            ComboCampoY->addItem(Risposta.Campi[std::size_t(campo)].Nome, campo);
    ComboCampoY->setCurrentIndex(-1);
    EditAsseX->setText(ComboCampoX->currentText());
    EditAsseY->setText(ComboCampoY->currentText());
    EliminaAggiunti();
}

// The y axis title follows the new field. The extra series are dropped, because the candidates
// exclude y.
void TGraficoForm::Dati::CampoYCambiato()
{
    EditAsseY->setText(ComboCampoY->currentText());
    EliminaAggiunti();
}

// Shows the confirmed series by name. at() throws for an index outside Campi.
void TGraficoForm::Dati::MostraAggiunti()
{
    ListBoxCampi->clear();
    for (const int campo : CampiAggiunti)
        ListBoxCampi->addItem(Risposta.Campi.at(std::size_t(campo)).Nome);
}

// Returns to the main layout, where the list only displays the confirmed series at its small
// position and cannot be selected.
void TGraficoForm::Dati::LayoutPrincipale()
{
    ButtonOK->hide();
    ButtonCancel->hide();
    ListBoxCampi->setSelectionMode(QAbstractItemView::NoSelection);
    ListBoxCampi->setGeometry(280, 48, 225, 65);
    for (QWidget *w : Principali)
        w->show();
    ComboCampoY->setEnabled(true);
}

// Needs x and y first, because the candidates come from the y combo. The y combo already excludes
// x, and the current y is skipped, so the list never offers x or y. Each item keeps its field
// index in UserRole. The list is rebuilt unselected, so OK replaces the earlier set rather than
// extending it. ComboCampoY is disabled so y cannot change under the selection.
void TGraficoForm::Dati::CampiAggiuntiClick(QWidget *Form)
{
    if (ComboCampoX->currentText().isEmpty() || ComboCampoY->currentText().isEmpty()) {
        messages::warning(QStringLiteral("Impostare prima i Campi relativi alle coordinate X e Y"), {}, Form);
        return;
    }
    for (QWidget *w : Principali)
        w->hide();
    ComboCampoY->setEnabled(false);
    ListBoxCampi->clear();
    const int y = CampoDi(ComboCampoY);
    for (int i = 0; i < ComboCampoY->count(); ++i) {
        const int campo = ComboCampoY->itemData(i).toInt();
        if (campo == y)
            continue;
        auto *voce = new QListWidgetItem(ComboCampoY->itemText(i), ListBoxCampi);
        voce->setData(Qt::UserRole, campo);
    }
    ListBoxCampi->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBoxCampi->setGeometry(8, 91, 225, 200);
    ButtonOK->show();
    ButtonCancel->show();
    ListBoxCampi->setFocus(Qt::OtherFocusReason);
}

// Collects the selected items in list order. Example: selecting the 2nd and 4th items stores their
// UserRole field indices in that order.
void TGraficoForm::Dati::OKClick()
{
    CampiAggiunti.clear();
    for (int i = 0; i < ListBoxCampi->count(); ++i)
        if (ListBoxCampi->item(i)->isSelected())
            CampiAggiunti.push_back(ListBoxCampi->item(i)->data(Qt::UserRole).toInt());
    MostraAggiunti();
    LayoutPrincipale();
    const bool aggiunti = !CampiAggiunti.empty();
    RadioTipoXY->setEnabled(!aggiunti);
    // With extra series only the x/y/z kinds apply, and the group being disabled loses its choice.
    // A chart kind therefore has to be chosen again after switching.
    RadioTipoXYZ->setEnabled(aggiunti);
    (aggiunti ? RadioTipoXY : RadioTipoXYZ)->SetItemIndex(-1);
}

// Points the table at GRAFTMP.DB in the folder (or the first numbered name
// free when another program holds it) and leaves it empty and held
// exclusively, with the chart's fields.
void TGraficoForm::Dati::PreparaTabella(const QString &Cartella)
{
    // Closed before repointing, so the table is never left open under its earlier folder or name.
    Tabella.close();
    Tabella.setDatabaseName(Cartella);
    Tabella.setTableName(NomeTabellaGrafico);
    if (dbutil::StatoTabella(Tabella) != dbutil::StatoEsisteLibera) {
        dbutil::CreaDirectory(Cartella);
        Tabella.createTableExclusive(CampiTabellaGrafico());
    } else if (Tabella.fields() != CampiTabellaGrafico()) {
        // A table of another shape left under our name: rebuilt, never filled askew.
        Tabella.createTableExclusive(CampiTabellaGrafico());
    }
    // Set only once the table is ready. If creation throws, done has nothing to delete.
    Usata = true;
}

void TGraficoForm::Dati::VisualizzaClick(QWidget *Form)
{
    if (ComboCampoX->currentText().isEmpty() || ComboCampoY->currentText().isEmpty()) {
        messages::warning(QStringLiteral("Dati non sufficienti per la creazione del grafico!\rVerificare e correggere"),
                          {}, Form);
        return;
    }
    // The enabled group decides the family, so its index counts within that group's own items.
    const bool xyz = RadioTipoXYZ->isEnabled();
    const int tipo = (xyz ? RadioTipoXYZ : RadioTipoXY)->ItemIndex();
    if (tipo < 0) {
        messages::warning(QStringLiteral("Selezionare il tipo grafico da visualizzare!"), {}, Form);
        return;
    }

    // The table's folder under the answer's working directory; it is also given to the print job
    // as the table location.
    const QString cartella = paths::joinPath(Risposta.DirectoryLavoro, CartellaTabellaGrafico);
    bool riuscito = false;
    QString motivo;
    try {
        // The wait cursor is restored by the guard's destructor, which runs during unwinding
        // before any catch below. The error messages therefore appear with the normal cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Cursore
        {
            ~Cursore() { QApplication::restoreOverrideCursor(); }
        } cursore;
        PreparaTabella(cartella);
        // "Originale", index 1, asks for the answer's own row order; index 0, "Ordina", passes
        // false.
        RiempiTabellaGrafico(Tabella, Risposta, CampoDi(ComboCampoX), CampoDi(ComboCampoY), CampiAggiunti,
                             RadioOrdinamento->ItemIndex() == 1);
        Tabella.close();
        riuscito = true;
    } catch (const db::LocalTableError &e) {
        motivo = e.message();
    } catch (const dbutil::FileError &e) {
        motivo = e.message();
    } catch (const db::DbError &e) {
        // A DbError without its own message falls back to the standard what() text.
        motivo = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
    } catch (const std::exception &e) {
        motivo = QString::fromLocal8Bit(e.what());
    }
    if (!riuscito) {
        // The rows written so far go; the earlier table stays.
        Tabella.discardAndClose();
        messages::error(QStringLiteral("Impossibile preparare i dati del grafico:\r\n") + motivo, {}, Form);
        return;
    }

    const QString file = LayoutGrafico(xyz, tipo, RadioOrientamento->ItemIndex() == 1);
    // Layouts are read from the report subfolder of DirectoryBin.
    const std::int16_t job = pe::PEOpenPrintJob(paths::joinPath(Risposta.DirectoryBin, QStringLiteral("report\\") + file));
    if (job == 0)
        messages::warning(QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato"), {}, Form);
    // The table actually filled: another program may hold GRAFTMP.DB.
    pe::PETableLocation posizione;
    pe::PEImpostaPercorso(posizione, paths::joinPath(cartella, Tabella.tableName()));
    pe::PESetNthTableLocation(job, 0, posizione);
    // An empty title becomes 'Senza titolo ', and any other title is quoted by Quotato.
    pe::PESetFormula(job, QStringLiteral("Titolo"),
                     EditTitolo->text().isEmpty() ? QStringLiteral("'Senza titolo '") : Quotato(EditTitolo->text()));
    pe::PESetFormula(job, QStringLiteral("DescrizioneX"), FormulaAsse(QStringLiteral("Asse X: "), EditAsseX->text()));
    pe::PESetFormula(job, QStringLiteral("DescrizioneY"), FormulaAsse(QStringLiteral("Asse Y: "), EditAsseY->text()));
    pe::PESetFormula(job, QStringLiteral("DescrizioneZ"), FormulaAsse(QStringLiteral("Asse Z: "), EditAsseZ->text()));
    // The preview window is placed inside this dialog at fixed position and size.
    pe::PEOutputToWindow(job, QStringLiteral("STAMPA GRAFICO"), 80, 100, 550, 350, 0, Form);
    // The job is started and then closed at once.
    pe::PEStartPrintJob(job, false);
    pe::PEClosePrintJob(job);
}

} // namespace melvorn::output
