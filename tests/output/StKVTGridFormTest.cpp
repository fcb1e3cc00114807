// The grid print's options dialog, offscreen over a real database with the
// recording report library.
#include "OutputFixture.h"

#include "dialogs/RadioGroup.h"
#include "output/StKVTGridForm.h"
#include "support/TestiTagliati.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace melvorn::test {
namespace {

using dialogs::TRadioGroup;
using messages::Kind;
using messages::RecordedMessage;
using output::TKVTGridStampa;
using output::TStKVTGridForm;

// Finds a child widget by object name; a missing one records a failure naming it, and the pointer
// is returned either way.
template <typename W>
W *trova(const QWidget &form, const char *nome)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

class StKVTGridFormTest : public OutputTest
{
protected:
    // Each test starts with a stored layout of one column, CODICE, 100 wide and titled Codice.
    StKVTGridFormTest() { memorizza({{QStringLiteral("CODICE"), 100, QStringLiteral("Codice"), 0}}); }
};

// Every text whole, with the application's font and with a grid's larger
// one; the dialog grows past 800 x 400 only for the larger.
TEST_F(StKVTGridFormTest, NoTextIsCut)
{
    // 0 keeps the application's font; 13 sets a larger point size on the dialog before it is
    // shown.
    for (const int punti : {0, 13}) {
        SCOPED_TRACE(punti);
        auto j = job();
        TStKVTGridForm form(nullptr, *j);
        if (punti > 0) {
            QFont carattere = form.font();
            carattere.setPointSize(punti);
            form.setFont(carattere);
        }
        form.show();
        // Lets the shown dialog finish its layout before the texts are measured.
        QApplication::processEvents();
        // testiTagliati lists the texts that the widgets cannot show whole; none is expected at
        // either font size.
        EXPECT_EQ(testiTagliati(form), QStringList{});
        // Only with the application's font is the dialog expected to stay at its fixed 800 x 400.
        if (punti == 0) {
            EXPECT_EQ(form.size(), QSize(800, 400));
        }
    }
}

TEST_F(StKVTGridFormTest, TheDialogOpensWithItsOwnChoices)
{
    // The job's fields are not read back.
    auto j = job();
    // These job values differ from the dialog's defaults, so the expectations below prove the
    // controls ignore them.
    j->Intestazione1 = QStringLiteral("vecchia");
    j->AllineamentoIntestazione = 1;
    j->Orientamento = QStringLiteral("ORIZZONTALE");
    j->DimensioneFont = 6;
    j->NumeraPagine = true;
    j->TroncaTesti = true;
    TStKVTGridForm form(nullptr, *j);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Stampa ARTICOLI"));
    // Minimum and maximum equal the size, so the dialog cannot be resized.
    EXPECT_EQ(form.size(), QSize(800, 400));
    EXPECT_EQ(form.minimumSize(), QSize(800, 400));
    EXPECT_EQ(form.maximumSize(), QSize(800, 400));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred on the primary screen's free area: its centre minus half of 800 x 400.
    EXPECT_EQ(form.pos(), area.center() - QPoint(400, 200));

    EXPECT_EQ(trova<QGroupBox>(form, "GroupIntestazione")->title(), QStringLiteral("Intestazione"));
    EXPECT_EQ(trova<QLabel>(form, "Label1")->text(), QStringLiteral("Riga 1:"));
    EXPECT_EQ(trova<QLabel>(form, "Label2")->text(), QStringLiteral("Riga 2:"));
    EXPECT_EQ(trova<QLineEdit>(form, "EditIntestazione1")->text(), QString());
    EXPECT_EQ(trova<QLineEdit>(form, "EditIntestazione2")->text(), QString());
    // For each radio group: title, item texts, index of the checked item and column count; index 2
    // of the font sizes is "Media (Arial 10)".
    const struct
    {
        const char *nome;
        QString titolo;
        QStringList voci;
        int scelta;
        int colonne;
    } gruppi[] = {
        {"RadioAllineaIntestazione", "Allineamento", {"A sinistra", "Centrale"}, 0, 1},
        {"RadioOrientamentoPagina", "Orientamento pagina", {"Verticale", "Orizzontale"}, 0, 2},
        {"RadioDimensioneFont", "Dimensione font dati",
         {"Mini (Arial 6)", "Piccola (Arial 8)", "Media (Arial 10)", "Grande (Arial 12)"}, 2, 1},
    };
    for (const auto &g : gruppi) {
        const TRadioGroup *r = trova<TRadioGroup>(form, g.nome);
        EXPECT_EQ(r->title(), g.titolo) << g.nome;
        EXPECT_EQ(r->Items(), g.voci) << g.nome;
        EXPECT_EQ(r->ItemIndex(), g.scelta) << g.nome;
        EXPECT_EQ(r->Columns(), g.colonne) << g.nome;
    }
    EXPECT_EQ(trova<QGroupBox>(form, "GroupOpzioni")->title(), QStringLiteral("Opzioni stampa"));
    const struct
    {
        const char *nome;
        QString testo;
        bool spunta;
    } caselle[] = {
        {"CheckNumeraPagine", "Esponi numerazione pagine", false},
        {"CheckTroncaTesti", "Tronca testi che eccedono i bordi in griglia", false},
        {"CheckForzaUltimaColonna", "Forza esposizione ultima colonna", true},
    };
    for (const auto &c : caselle) {
        const QCheckBox *b = trova<QCheckBox>(form, c.nome);
        EXPECT_EQ(b->text(), c.testo);
        EXPECT_EQ(b->isChecked(), c.spunta) << c.nome;
    }
    EXPECT_EQ(trova<QLabel>(form, "Label3")->text(),
              QStringLiteral("(verrà utilizzato tutto lo spazio disponibile in stampa, troncando l'ultima colonna)"));
    const QPushButton *anteprima = trova<QPushButton>(form, "ButtonAnteprima");
    EXPECT_EQ(anteprima->text(), QStringLiteral("Anteprima"));
    EXPECT_TRUE(anteprima->isDefault());
    EXPECT_EQ(trova<QPushButton>(form, "ButtonChiudi")->text(), QStringLiteral("Chiudi"));
    const QMenu *menu = trova<QMenu>(form, "PopupMenu1");
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->objectName(), QStringLiteral("Aprieditazionereportassistenzatecnica1"));
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Apri editazione report (assistenza tecnica)"));
    // With this policy Qt emits customContextMenuRequested instead of showing a menu by itself;
    // PopupMenu1 is the menu checked above.
    EXPECT_EQ(form.contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(StKVTGridFormTest, AcquisisciOpzioniCopiesTheControlsIntoTheJob)
{
    // Each row sets the controls and gives the job values expected: orientation index 0 gives
    // VERTICALE and 1 gives ORIZZONTALE, font index 0 to 3 gives 6, 8, 10, 12, and the alignment
    // index is copied as is.
    const struct
    {
        int allineamento, orientamento, dimensione;
        bool numera, tronca, forza;
        quint8 allineamentoAtteso;
        QString orientamentoAtteso;
        qint32 dimensioneAttesa;
    } casi[] = {
        {0, 0, 0, false, false, false, 0, "VERTICALE", 6},
        {1, 1, 1, true, false, true, 1, "ORIZZONTALE", 8},
        {0, 1, 2, false, true, false, 0, "ORIZZONTALE", 10},
        {1, 0, 3, true, true, true, 1, "VERTICALE", 12},
        // No choice leaves the orientation and the size as they were.
        {0, -1, -1, false, false, true, 0, "ORIZZONTALE", 7},
    };
    for (const auto &c : casi) {
        auto j = job();
        // Values different from every mapped choice, so the row with index -1 shows that the job
        // keeps them.
        j->Orientamento = QStringLiteral("ORIZZONTALE");
        j->DimensioneFont = 7;
        TStKVTGridForm form(nullptr, *j);
        // The euro sign shows that non-Latin-1 text reaches the job unchanged.
        trova<QLineEdit>(form, "EditIntestazione1")->setText(QStringLiteral("Listino €"));
        trova<QLineEdit>(form, "EditIntestazione2")->setText(QStringLiteral("Anno"));
        trova<TRadioGroup>(form, "RadioAllineaIntestazione")->SetItemIndex(c.allineamento);
        trova<TRadioGroup>(form, "RadioOrientamentoPagina")->SetItemIndex(c.orientamento);
        trova<TRadioGroup>(form, "RadioDimensioneFont")->SetItemIndex(c.dimensione);
        trova<QCheckBox>(form, "CheckNumeraPagine")->setChecked(c.numera);
        trova<QCheckBox>(form, "CheckTroncaTesti")->setChecked(c.tronca);
        trova<QCheckBox>(form, "CheckForzaUltimaColonna")->setChecked(c.forza);
        // The form was built over *j, so this writes straight into the job read below.
        form.AcquisisciOpzioni();
        EXPECT_EQ(j->Intestazione1, QStringLiteral("Listino €"));
        EXPECT_EQ(j->Intestazione2, QStringLiteral("Anno"));
        EXPECT_EQ(j->AllineamentoIntestazione, c.allineamentoAtteso);
        EXPECT_EQ(j->Orientamento, c.orientamentoAtteso);
        EXPECT_EQ(j->DimensioneFont, c.dimensioneAttesa);
        EXPECT_EQ(j->NumeraPagine, c.numera);
        EXPECT_EQ(j->TroncaTesti, c.tronca);
        EXPECT_EQ(j->ForzaUltimaColonna, c.forza);
    }
}

TEST_F(StKVTGridFormTest, PreviewsKeepTheDialogOpenAndItsPopupOpensTheDesigner)
{
    // The recording report library is installed into host.path(); torb reads back the requests and
    // layouts it received.
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    auto j = job();
    TStKVTGridForm form(nullptr, *j);
    form.show();
    trova<QPushButton>(form, "ButtonAnteprima")->click();
    EXPECT_TRUE(form.isVisible());
    // The user turns the page and looks again, then opens the designer.
    for (QRadioButton *b : trova<TRadioGroup>(form, "RadioOrientamentoPagina")->findChildren<QRadioButton *>())
        if (b->text() == QLatin1String("Orizzontale"))
            b->click();
    trova<QPushButton>(form, "ButtonAnteprima")->click();
    // The designer entry of the popup, triggered while the dialog stays open.
    trova<QMenu>(form, "PopupMenu1")->actions()[0]->trigger();
    EXPECT_TRUE(form.isVisible());

    // One request per run: the SQL, the report file, the title and a flag tag set to 1 that picks
    // a preview or the designer.
    const QString richiesta = QStringLiteral("user=1 zero=0\n<KVTForm><SQLStampa>SELECT * FROM ARTICOLI\r\n"
                                             "</SQLStampa><NomeReport>%1</NomeReport><TitoloStampa>Stampa ARTICOLI"
                                             "</TitoloStampa><%2>1</%2></KVTForm>\n");
    // The report file path is the fixture's report folder plus the job's NomeFile.
    const QString file = report() + QLatin1Char('/') + j->NomeFile;
    EXPECT_EQ(torb.calls(), richiesta.arg(file, QStringLiteral("AnteprimaDiretta"))
                                + richiesta.arg(file, QStringLiteral("AnteprimaDiretta"))
                                + richiesta.arg(file, QStringLiteral("EditaReportDiretto")));
    ASSERT_TRUE(torb.layout(1) && torb.layout(2));
    // Layout 1 comes from the first preview with Verticale, layout 2 from the second after
    // Orizzontale was clicked.
    EXPECT_TRUE(torb.layout(1)->contains(" Orientation=1\r\n"));
    EXPECT_TRUE(torb.layout(2)->contains(" Orientation=2\r\n"));
    // The dialog's initial choice forces the last column to the page edge.
    EXPECT_TRUE(torb.layout(2)->contains("\t\t Width=282000\r\n"));
    // The report folder is empty after the runs, so no layout file is left behind.
    EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});

    trova<QPushButton>(form, "ButtonChiudi")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(StKVTGridFormTest, AFailedRunIsShownAndTheDialogStays)
{
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    auto j = job();
    // A folder that does not exist, so the report folder beneath it cannot be written.
    j->Cartella = host.path() + QStringLiteral("/Programmi");
    TStKVTGridForm form(nullptr, *j);
    form.show();
    trova<QPushButton>(form, "ButtonAnteprima")->click();
    // Exactly one error message, titled "Errore", naming the report folder and the reason.
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"),
                                             QStringLiteral("Impossibile scrivere nella cartella \"%1/Programmi/report\": "
                                                            "cartella o file inesistente")
                                                 .arg(host.path())}}));
    EXPECT_TRUE(form.isVisible());
    // The failure comes before any request reaches the report library.
    EXPECT_EQ(torb.calls(), QString());
}

} // namespace
} // namespace melvorn::test
