/*
 * Builds the options dialog of a grid print and passes its choices to a TKVTGridStampa job. The
 * constructor creates the controls and keeps the ones read back later in Controlli. It wires the
 * preview button and the popup's designer item to Esegui, which copies the choices into the job
 * with AcquisisciOpzioni and then starts the preview or the designer. Dimensiona fixes the
 * dialog's size from its layout and runs again whenever the font changes.
 */
#include "output/StKVTGridForm.h"

#include "context/MostraEccezione.h"
#include "dialogs/DesktopCenter.h"
#include "dialogs/RadioGroup.h"
#include "output/KVTGridStampa.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <array>

namespace melvorn::output {

using dialogs::TRadioGroup;

// These are pointers to the controls AcquisisciOpzioni reads; the widgets belong to their Qt
// parents, and this struct only refers to them.
struct TStKVTGridForm::Controlli
{
    QLineEdit *EditIntestazione1;
    QLineEdit *EditIntestazione2;
    TRadioGroup *RadioAllineaIntestazione;
    TRadioGroup *RadioOrientamentoPagina;
    QCheckBox *CheckNumeraPagine;
    QCheckBox *CheckTroncaTesti;
    QCheckBox *CheckForzaUltimaColonna;
    TRadioGroup *RadioDimensioneFont;
};

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W>
W *nominato(W *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Creates a radio group with its items and the index selected at start.
TRadioGroup *gruppo(QWidget *parent, const char *nome, const QString &titolo, const QStringList &voci, int scelta)
{
    auto *g = nominato(new TRadioGroup(titolo, parent), nome);
    g->SetItems(voci);
    g->SetItemIndex(scelta);
    return g;
}

// Point sizes by index of RadioDimensioneFont, in the order of its four items; the start index 2
// gives 10.
constexpr std::array<qint32, 4> kDimensioni{6, 8, 10, 12};

} // namespace

TStKVTGridForm::TStKVTGridForm(QWidget *Owner, TKVTGridStampa &Stampa)
    : QDialog(Owner), c(std::make_unique<Controlli>()), m_Stampa(Stampa)
{
    setObjectName(QStringLiteral("StKVTGridForm"));
    // Titolo is read from the job here, so it must be set before the dialog is built.
    setWindowTitle(QStringLiteral("Stampa ") + m_Stampa.Titolo);

    auto *GroupIntestazione = nominato(new QGroupBox(QStringLiteral("Intestazione"), this), "GroupIntestazione");
    auto *Label1 = nominato(new QLabel(QStringLiteral("Riga 1:"), GroupIntestazione), "Label1");
    c->EditIntestazione1 = nominato(new QLineEdit(GroupIntestazione), "EditIntestazione1");
    Label1->setBuddy(c->EditIntestazione1);
    auto *Label2 = nominato(new QLabel(QStringLiteral("Riga 2:"), GroupIntestazione), "Label2");
    c->EditIntestazione2 = nominato(new QLineEdit(GroupIntestazione), "EditIntestazione2");
    Label2->setBuddy(c->EditIntestazione2);
    c->RadioAllineaIntestazione = gruppo(GroupIntestazione, "RadioAllineaIntestazione", QStringLiteral("Allineamento"),
                                         {QStringLiteral("A sinistra"), QStringLiteral("Centrale")}, 0);
    auto *righe = new QGridLayout;
    righe->addWidget(Label1, 0, 0);
    righe->addWidget(c->EditIntestazione1, 0, 1);
    righe->addWidget(Label2, 1, 0);
    righe->addWidget(c->EditIntestazione2, 1, 1);
    auto *intestazione = new QHBoxLayout(GroupIntestazione);
    // Stretch 1 gives the extra width to the edit lines and leaves the alignment group at its own
    // size.
    intestazione->addLayout(righe, 1);
    intestazione->addWidget(c->RadioAllineaIntestazione);

    auto *GroupOpzioni = nominato(new QGroupBox(QStringLiteral("Opzioni stampa"), this), "GroupOpzioni");
    c->RadioOrientamentoPagina = gruppo(GroupOpzioni, "RadioOrientamentoPagina", QStringLiteral("Orientamento pagina"),
                                        {QStringLiteral("Verticale"), QStringLiteral("Orizzontale")}, 0);
    c->RadioOrientamentoPagina->SetColumns(2);
    c->CheckNumeraPagine =
        nominato(new QCheckBox(QStringLiteral("Esponi numerazione pagine"), GroupOpzioni), "CheckNumeraPagine");
    c->CheckTroncaTesti = nominato(new QCheckBox(QStringLiteral("Tronca testi che eccedono i bordi in griglia"),
                                                 GroupOpzioni),
                                   "CheckTroncaTesti");
    c->CheckForzaUltimaColonna = nominato(new QCheckBox(QStringLiteral("Forza esposizione ultima colonna"), GroupOpzioni),
                                          "CheckForzaUltimaColonna");
    // This is the only check box checked at start; the others begin cleared.
    c->CheckForzaUltimaColonna->setChecked(true);
    auto *Label3 = nominato(new QLabel(QStringLiteral("(verrà utilizzato tutto lo spazio disponibile in stampa, "
                                                      "troncando l'ultima colonna)"),
                                       GroupOpzioni),
                            "Label3");
    c->RadioDimensioneFont = gruppo(GroupOpzioni, "RadioDimensioneFont", QStringLiteral("Dimensione font dati"),
                                    {QStringLiteral("Mini (Arial 6)"), QStringLiteral("Piccola (Arial 8)"),
                                     QStringLiteral("Media (Arial 10)"), QStringLiteral("Grande (Arial 12)")},
                                    2);
    // The note goes under its check box, in line with the box's text: beside
    // it there is no room for the whole sentence.
    QStyleOptionButton opzione;
    // The box's style tells where its text begins. That left edge becomes the note's indent, so
    // the note lines up under the text and not under the indicator.
    opzione.initFrom(c->CheckForzaUltimaColonna);
    const int rientro = c->CheckForzaUltimaColonna->style()
                            ->subElementRect(QStyle::SE_CheckBoxContents, &opzione, c->CheckForzaUltimaColonna)
                            .left();
    auto *nota = new QHBoxLayout;
    nota->setContentsMargins(rientro, 0, 0, 0);
    nota->addWidget(Label3);
    auto *scelte = new QVBoxLayout;
    scelte->addWidget(c->RadioOrientamentoPagina);
    scelte->addWidget(c->CheckNumeraPagine);
    scelte->addWidget(c->CheckTroncaTesti);
    scelte->addWidget(c->CheckForzaUltimaColonna);
    scelte->addLayout(nota);
    scelte->addStretch(1);
    auto *opzioni = new QHBoxLayout(GroupOpzioni);
    opzioni->addLayout(scelte, 1);
    opzioni->addWidget(c->RadioDimensioneFont);

    auto *ButtonAnteprima = nominato(new QPushButton(QStringLiteral("Anteprima"), this), "ButtonAnteprima");
    // As the default button it is run by Enter in an edit line; Chiudi never takes the default,
    // even when it has focus.
    ButtonAnteprima->setDefault(true);
    auto *ButtonChiudi = nominato(new QPushButton(QStringLiteral("Chiudi"), this), "ButtonChiudi");
    ButtonChiudi->setAutoDefault(false);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ButtonAnteprima);
    pulsanti->addWidget(ButtonChiudi);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupIntestazione);
    layout->addWidget(GroupOpzioni, 1);
    layout->addLayout(pulsanti);

    auto *PopupMenu1 = nominato(new QMenu(this), "PopupMenu1");
    QAction *edita = PopupMenu1->addAction(QStringLiteral("Apri editazione report (assistenza tecnica)"));
    edita->setObjectName(QStringLiteral("Aprieditazionereportassistenzatecnica1"));
    // Right-clicking the dialog opens the menu at the cursor. The request gives a point in the
    // dialog's coordinates, and mapToGlobal turns it into screen ones. The menu is the
    // connection's context, so the connection ends with it.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, PopupMenu1,
            [this, PopupMenu1](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    // The preview leaves the dialog open, so further previews can be run with changed options.
    connect(ButtonAnteprima, &QPushButton::clicked, this, [this] { Esegui(false); });
    connect(edita, &QAction::triggered, this, [this] { Esegui(true); });
    // Closing goes through reject; no button accepts the dialog.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);

    // Sizing comes last, once every layout is in place.
    Dimensiona();
}

void TStKVTGridForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // A font set after construction, as StampaGriglia does with the grid's font, arrives here and
    // resizes the dialog for the new text.
    if (e->type() == QEvent::FontChange)
        Dimensiona();
}

void TStKVTGridForm::Dimensiona()
{
    // Fixed border, client area 800 x 400; larger only when the grid's font
    // would cut a text. Every layout is measured anew: the nested ones keep
    // the sizes of the old font otherwise.
    for (QLayout *l : findChildren<QLayout *>())
        l->invalidate();
    // The client area is at least 800 x 400 and grows to the layout's hint: a hint of 760 x 450
    // gives 800 x 450. The size is fixed, so the user cannot resize the dialog.
    setFixedSize(QSize(800, 400).expandedTo(layout()->sizeHint()));
    // The dialog is centred again, since its size may have changed.
    dialogs::CentraSulDesktop(this);
}

TStKVTGridForm::~TStKVTGridForm() = default;

void TStKVTGridForm::AcquisisciOpzioni()
{
    m_Stampa.Intestazione1 = c->EditIntestazione1->text();
    m_Stampa.Intestazione2 = c->EditIntestazione2->text();
    m_Stampa.AllineamentoIntestazione = quint8(c->RadioAllineaIntestazione->ItemIndex());
    // With no item selected (index -1), the job's Orientamento keeps its previous value.
    switch (c->RadioOrientamentoPagina->ItemIndex()) {
    case 0: m_Stampa.Orientamento = QStringLiteral("VERTICALE"); break;
    case 1: m_Stampa.Orientamento = QStringLiteral("ORIZZONTALE"); break;
    default: break;
    }
    m_Stampa.NumeraPagine = c->CheckNumeraPagine->isChecked();
    m_Stampa.TroncaTesti = c->CheckTroncaTesti->isChecked();
    m_Stampa.ForzaUltimaColonna = c->CheckForzaUltimaColonna->isChecked();
    const int dimensione = c->RadioDimensioneFont->ItemIndex();
    // An index outside the four sizes leaves DimensioneFont unchanged.
    if (dimensione >= 0 && dimensione < int(kDimensioni.size()))
        m_Stampa.DimensioneFont = kDimensioni[size_t(dimensione)];
}

void TStKVTGridForm::Esegui(bool Designer)
{
    // Any exception, whether from reading the options or from the job, is shown to the user, and
    // the dialog stays open.
    try {
        AcquisisciOpzioni();
        if (Designer)
            m_Stampa.EditaReport();
        else
            m_Stampa.Anteprima();
    } catch (...) {
        MostraEccezioneCorrente({});
    }
}

} // namespace melvorn::output
