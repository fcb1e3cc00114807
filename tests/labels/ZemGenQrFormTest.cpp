// The QR-code window driven as a user would: its settings, "Genera" and
// "Genera e stampa" with a recording stand-in of the report library.

#include "LetturaQr.h"
#include "QrFixture.h"

#include "dialogs/FrameDialog.h"
#include "dialogs/SelectDirectoryForm.h"
#include "labels/ZemGenQrForm.h"
#include "labels/ZemGenQrStampa.h"
#include "support/TorbStandIn.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using labels::TZemGenQrForm;
using messages::Kind;
using messages::RecordedMessage;

// Builds the message a confirmation question is expected to record, with its fixed title;
// domandaAvviso is the yes/no warning form, which Genera asks instead once files already present
// would be overwritten.
RecordedMessage domanda(const QString &t) { return {Kind::Confirmation, QStringLiteral("Conferma"), t}; }
RecordedMessage domandaAvviso(const QString &t) { return {Kind::WarningYesNo, QStringLiteral("Attenzione"), t}; }

class ZemGenQrFormTest : public QrTest
{
protected:
    void SetUp() override
    {
        QrTest::SetUp();
        ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
        torb = std::make_unique<TorbRegistra>(host.path());
    }
    void TearDown() override
    {
        finestra.reset();
        torb.reset();
        QrTest::TearDown();
    }

    TZemGenQrForm &apri()
    {
        // Each call builds a new window and destroys the previous one, so the settings are read
        // afresh from the database; tests call it again to see what a close stored.
        finestra = std::make_unique<TZemGenQrForm>(*dataModule);
        finestra->show();
        return *finestra;
    }
    template <class W>
    W *widget(const char *nome) const
    {
        // Looks the child up by its object name; a missing one fails the test with that name and
        // returns null.
        W *w = finestra->findChild<W *>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QSpinBox *spin(const char *nome) const { return widget<QSpinBox>(nome); }
    QLineEdit *edit(const char *nome) const { return widget<QLineEdit>(nome); }
    // click() runs the handler before it returns, so any question, run or modal chooser the button
    // opens has already finished when premi returns.
    void premi(const char *nome) const { widget<QPushButton>(nome)->click(); }

    // The inputs as a user fills them.
    void imposta(int inizio, int fine, int cifre, const QString &prefisso, const QString &cartellaImmagini, int scala)
    {
        spin("SpinEditNumeroInizio")->setValue(inizio);
        spin("SpinEditNumeroFine")->setValue(fine);
        spin("SpinEditFormattazione")->setValue(cifre);
        edit("EditPrefisso")->setText(prefisso);
        edit("EditCartella")->setText(cartellaImmagini);
        spin("SpinEditScala")->setValue(scala);
    }
    QStringList valori() const
    {
        // Reads the inputs as shown, in imposta's order, followed by the size label, so a single
        // list compares everything the window displays.
        return {spin("SpinEditNumeroInizio")->text(), spin("SpinEditNumeroFine")->text(),
                spin("SpinEditFormattazione")->text(), edit("EditPrefisso")->text(), edit("EditCartella")->text(),
                spin("SpinEditScala")->text(), widget<QLabel>("LabelDimensione")->text()};
    }

    std::unique_ptr<TorbRegistra> torb;
    std::unique_ptr<TZemGenQrForm> finestra;
};

// The settings keys in imposta's order; TextsThatAreNotNumbersGiveTheDefaults also uses each key's
// index plus one as its row's CODICE.
const char *const kChiavi[] = {"ZemGenQr_NumeroInizio", "ZemGenQr_NumeroFine", "ZemGenQr_Formattazione",
                               "ZemGenQr_Prefisso",     "ZemGenQr_Cartella",   "ZemGenQr_Scala"};

// ---------------------------------------------------------------- settings

TEST_F(ZemGenQrFormTest, OpensWithDefaultsAndShowsTheSizeOfTheScale)
{
    apri();
    EXPECT_EQ(finestra->windowTitle(), QStringLiteral("Generazione Qr Codes - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    EXPECT_EQ(valori(), (QStringList{"1", "1", "0", "", "", "10", "(290 x 290 pixels)"}));
    // The label shows 29 modules times the scale: 10 gives 290 and 3 gives 87, and 2000000000
    // gives 58000000000, a product past 32 bits that is still shown whole.
    spin("SpinEditScala")->setValue(3);
    EXPECT_EQ(widget<QLabel>("LabelDimensione")->text(), QStringLiteral("(87 x 87 pixels)"));
    spin("SpinEditScala")->setValue(2000000000);
    EXPECT_EQ(widget<QLabel>("LabelDimensione")->text(), QStringLiteral("(58000000000 x 58000000000 pixels)"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ZemGenQrFormTest, SettingsAreSavedOnCloseAndReadBack)
{
    apri();
    // A negative start, the largest 32-bit end and a prefix holding an apostrophe and a euro sign
    // check that each value round-trips through the settings table.
    imposta(-4, 2147483647, 3, QStringLiteral("L'€"), cartella.path(), 7);
    finestra->close();
    EXPECT_FALSE(finestra->isVisible());
    QStringList salvate;
    for (const char *chiave : kChiavi)
        salvate << tabx(QString::fromLatin1(chiave));
    // The apostrophe is stored as the settings writer stores it.
    EXPECT_EQ(salvate, (QStringList{"-4", "2147483647", "3", QStringLiteral("L´€"), cartella.path(), "7"}));

    apri();
    // On reopening, the stored values are read back, and scale 7 gives 7 × 29 = 203 in the label.
    EXPECT_EQ(valori(), (QStringList{"-4", "2147483647", "3", QStringLiteral("L´€"), cartella.path(), "7",
                                     "(203 x 203 pixels)"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ZemGenQrFormTest, TextsThatAreNotNumbersGiveTheDefaults)
{
    QStringList sql;
    // Each key gets a text its input cannot take: "primo", an empty text and "2,5" are not
    // integers, and "99999999999" is beyond 32 bits, so start, end, digits and scale fall back to
    // 1, 1, 0 and 10, while the two text inputs show their texts unchanged.
    const char *const testi[] = {"primo", "", "2,5", "Q", "/una/cartella", "99999999999"};
    for (size_t i = 0; i < std::size(kChiavi); ++i)
        sql << QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (%1, '%2', '%3')")
                   .arg(i + 1)
                   .arg(QLatin1String(kChiavi[i]), QLatin1String(testi[i]));
    tmp.exec(sql);
    apri();
    EXPECT_EQ(valori(), (QStringList{"1", "1", "0", "Q", "/una/cartella", "10", "(290 x 290 pixels)"}));
}

TEST_F(ZemGenQrFormTest, ASettingThatCannotBeWrittenIsToldAndTheWindowCloses)
{
    apri();
    // The folder path plus 130 more characters is longer than the stored setting can hold, so the
    // database reports string right truncation.
    const QString lunga = cartella.path() + QLatin1Char('/') + QString(130, QLatin1Char('c'));
    imposta(2, 9, 1, QStringLiteral("A"), lunga, 5);
    finestra->close();
    EXPECT_FALSE(finestra->isVisible());
    ASSERT_EQ(recorder.messages().size(), 1u);
    const RecordedMessage &m = recorder.messages()[0];
    EXPECT_EQ(m.kind, Kind::Warning);
    // Only the first line is compared exactly, naming the key and its value; the lines after it
    // carry the database's own text.
    EXPECT_EQ(m.text.section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("L'impostazione \"ZemGenQr_Cartella\" (%1) non è stata memorizzata:").arg(lunga));
    EXPECT_TRUE(m.text.contains(QStringLiteral("string right truncation"))) << m.text.toStdString();
    // The others are stored.
    EXPECT_EQ(tabx(QStringLiteral("ZemGenQr_NumeroFine")), QStringLiteral("9"));
    EXPECT_EQ(tabx(QStringLiteral("ZemGenQr_Scala")), QStringLiteral("5"));
    // The folder key is left with no row, while the keys around it were written.
    EXPECT_EQ(tabx(QStringLiteral("ZemGenQr_Cartella")), QStringLiteral("<no row>"));
}

TEST_F(ZemGenQrFormTest, TheFolderButtonOpensTheChooser)
{
    apri();
    QDir(cartella.path()).mkdir(QStringLiteral("Scelta"));
    edit("EditCartella")->setText(cartella.path());
    QString apertaSu;
    // The click returns only once the modal chooser closes, so a repeating timer acts as the user
    // inside the chooser's own event loop; ticks that come before the chooser is the active modal
    // widget do nothing.
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        auto *scelta = qobject_cast<dialogs::TSelectDirectoryForm *>(QApplication::activeModalWidget());
        if (!scelta)
            return;
        // Records the folder the chooser opened on, which must be the edit's text, then picks the
        // subfolder and confirms, and that choice must end up in the edit.
        apertaSu = scelta->Directory();
        scelta->SetDirectory(cartella.filePath(QStringLiteral("Scelta")));
        scelta->ButtonOk->click();
    });
    utente.start(5);
    premi("ButtonCartella");
    EXPECT_EQ(apertaSu, cartella.path());
    EXPECT_EQ(edit("EditCartella")->text(), cartella.filePath(QStringLiteral("Scelta")));
}

// ---------------------------------------------------------------- Genera

TEST_F(ZemGenQrFormTest, GeneraWritesOneReadableImagePerNumber)
{
    apri();
    // 1 to 15 with 3 digits and prefix Q give Q001.jpg to Q015.jpg; scale 4 makes each image 29 ×
    // 4 = 116 pixels a side.
    imposta(1, 15, 3, QStringLiteral("Q"), cartella.path(), 4);
    recorder.answer(true);
    premi("ButtonGenera");
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{
                                       domanda(QStringLiteral("Avviare la generazione di 15 files?")),
                                       informazione(QStringLiteral("Elaborazione completata")),
                                   }));
    QStringList attesi;
    for (int n = 1; n <= 15; ++n)
        attesi << QStringLiteral("Q%1.jpg").arg(n, 3, 10, QLatin1Char('0'));
    ASSERT_EQ(immagini(), attesi);
    for (const QString &nome : attesi) {
        SCOPED_TRACE(nome.toStdString());
        const JpegLetto jpeg = leggiJpeg(cartella.filePath(nome));
        EXPECT_EQ(jpeg.larghezza, 29 * 4);
        EXPECT_EQ(jpeg.altezza, 29 * 4);
        EXPECT_EQ(jpeg.componenti, 3);
        EXPECT_TRUE(jpeg.jfif);
        EXPECT_TRUE(jpeg.baseline);
        const QrLetto qr = leggiQr(jpeg);
        // chopped(4) drops ".jpg", so each image must hold exactly the code in its own file name.
        EXPECT_EQ(qr.testo, nome.chopped(4));
        EXPECT_EQ(qr.livello, QStringLiteral("L"));
        EXPECT_FALSE(qr.specchiato);
    }
    // Nothing of the run is left over the window.
    EXPECT_TRUE(finestra->findChildren<dialogs::TFrameDialog *>().isEmpty());
    EXPECT_TRUE(widget<QPushButton>("ButtonGenera")->isEnabled());
    // Genera on its own never calls the report library.
    EXPECT_TRUE(torb->calls().isEmpty());
}

TEST_F(ZemGenQrFormTest, TheQuestionCountsTheFilesThatWouldBeOverwritten)
{
    apri();
    imposta(1, 4, 2, QStringLiteral("€"), cartella.path(), 2);
    recorder.answer(true);
    premi("ButtonGenera");
    EXPECT_EQ(leggiQr(leggiJpeg(cartella.filePath(QStringLiteral("€01.jpg")))).testo, QStringLiteral("€01"));
    // The first run wrote €01 to €04; one of them is deleted, so the next question counts 3 of the
    // 4 as already present.
    QFile::remove(cartella.filePath(QStringLiteral("€02.jpg")));
    const QDateTime prima = QFileInfo(cartella.filePath(QStringLiteral("€01.jpg"))).lastModified();
    recorder.clear();

    // Answering no must leave the folder as it was: the deleted file stays missing and the others
    // keep their modification times.
    recorder.answer(false);
    premi("ButtonGenera");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{domandaAvviso(QStringLiteral(
                  "Avviare la generazione di 4 files?\r\nAttenzione verranno sovrascritti 3 files già presenti"))}));
    EXPECT_FALSE(QFileInfo::exists(cartella.filePath(QStringLiteral("€02.jpg"))));
    EXPECT_EQ(QFileInfo(cartella.filePath(QStringLiteral("€01.jpg"))).lastModified(), prima);
}

TEST_F(ZemGenQrFormTest, AFailedCheckIsAWarningAndGeneratesNothing)
{
    apri();
    // 100 needs three digits but only two are set, so both buttons stop at the check before any
    // question is asked.
    imposta(1, 100, 2, QStringLiteral("A"), cartella.path(), 10);
    premi("ButtonGenera");
    premi("ButtonGeneraEStampa");
    const RecordedMessage avviso = attenzione(QStringLiteral("Formattazione non adeguata per numeri fino a 100"));
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso, avviso}));
    EXPECT_TRUE(immagini().isEmpty());
    // RDB$RELATIONS is the Firebird catalogue of tables; ST_ZEMGENQR missing from it shows the
    // print table was never created.
    EXPECT_TRUE(righe(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ST_ZEMGENQR'"))
                == QStringList{QStringLiteral("0")});
}

// A prefix that would put images beside the chosen folder, or be stored as
// another code than the images hold, is refused by both buttons before any
// file or print row is made; one the database cannot hold is not stored on
// close either, and the warning names the input.
TEST_F(ZemGenQrFormTest, APrefixThatIsNotACodeOfItsOwnIsRefusedBeforeAnyFile)
{
    // The images are aimed at a subfolder, so "../ESC" would drop files into the folder above it,
    // which immagini() must still find empty.
    const QString sottocartella = cartella.filePath(QStringLiteral("Immagini"));
    ASSERT_TRUE(QDir().mkdir(sottocartella));
    const QString fuori = QStringLiteral("Il campo \"Prefisso\" contiene caratteri che il database non pu\u00f2 "
                                         "memorizzare: \u0416");
    const struct
    {
        QString prefisso, avviso, chiusura;
    } casi[] = {
        {QStringLiteral("../ESC"), QStringLiteral("Il campo \"Prefisso\" non pu\u00f2 contenere \"/\", \"\\\" n\u00e9 "
                                                  "caratteri di controllo"),
         QString()},
        {QStringLiteral("\u0416\u20ac"), fuori,
         QStringLiteral("L'impostazione \"ZemGenQr_Prefisso\" (\u0416\u20ac) non \u00e8 stata memorizzata:\r\n") + fuori},
    };
    // Each case gets a fresh window, and the recorder is cleared first so each case sees only its
    // own messages.
    for (const auto &c : casi) {
        SCOPED_TRACE(c.prefisso.toStdString());
        recorder.clear();
        apri();
        imposta(1, 2, 2, c.prefisso, sottocartella, 2);
        premi("ButtonGenera");
        premi("ButtonGeneraEStampa");
        EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{attenzione(c.avviso), attenzione(c.avviso)}));
        EXPECT_TRUE(immagini().isEmpty());
        EXPECT_TRUE(QDir(sottocartella).isEmpty());
        EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ST_ZEMGENQR'")),
                  QStringList{QStringLiteral("0")});

        recorder.clear();
        // Closing stores the settings: "../ESC" is stored without a word, while the second prefix
        // brings the buttons' warning again, preceded by the key and the value.
        finestra->close();
        EXPECT_EQ(recorder.messages(), c.chiusura.isEmpty() ? std::vector<RecordedMessage>{}
                                                            : std::vector<RecordedMessage>{attenzione(c.chiusura)});
    }
    // The prefix stored is the last one the database could hold.
    EXPECT_EQ(tabx(QStringLiteral("ZemGenQr_Prefisso")), QStringLiteral("../ESC"));
}

TEST_F(ZemGenQrFormTest, TheWindowRefusesToCloseWhileTheLoopRuns)
{
    apri();
    imposta(1, 3, 0, QStringLiteral("B"), cartella.path(), 2);
    bool chiusa = true, disabilitati = false, overlay = false;
    // Runs from the overlay's first repaint inside the loop.
    QTimer::singleShot(0, finestra.get(), [&] {
        // While the loop runs, the overlay is present, Chiudi and the inputs are disabled and
        // close() is refused; each flag starts at the opposite value, so a callback that never ran
        // fails the test.
        overlay = !finestra->findChildren<dialogs::TFrameDialog *>().isEmpty();
        disabilitati = !widget<QPushButton>("ButtonChiudi")->isEnabled() && !spin("SpinEditScala")->isEnabled();
        finestra->close();
        chiusa = !finestra->isVisible();
    });
    recorder.answer(true);
    premi("ButtonGenera");
    EXPECT_TRUE(overlay);
    EXPECT_TRUE(disabilitati);
    EXPECT_FALSE(chiusa);
    EXPECT_TRUE(finestra->isVisible());
    // The run finishes despite the attempt to close, and with 0 digits the names carry no padding.
    EXPECT_EQ(immagini(), (QStringList{"B1.jpg", "B2.jpg", "B3.jpg"}));
}

// ---------------------------------------------------------------- Genera e stampa

TEST_F(ZemGenQrFormTest, GeneraEStampaWritesFourRowsPerImageAndCallsTheLibrary)
{
    // Puts the layout in place so the print reaches the library;
    // AMissingLayoutStopsThePrintAfterTheRows shows the error when it is missing.
    copiaLayout();
    apri();
    imposta(7, 9, 2, QStringLiteral("P"), cartella.path(), 2);
    recorder.answer(true);
    premi("ButtonGeneraEStampa");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{domanda(QStringLiteral("Avviare la generazione e la stampa di 3 files?"))}));
    QStringList attese;
    for (int i = 0; i < 12; ++i) {
        // Each image gets four rows, so 7 to 9 give 12 rows and i / 4 maps each row to its number:
        // i = 5 gives 7 + 1 = 8, so row 6 is P08 with that image's path.
        const QString codice = QStringLiteral("P%1").arg(7 + i / 4, 2, 10, QLatin1Char('0'));
        attese << QStringLiteral("%1|%2|%3").arg(i + 1).arg(codice, cartella.filePath(codice + QStringLiteral(".jpg")));
    }
    EXPECT_EQ(righe(QStringLiteral("SELECT PROGRESSIVO, CODICE, IMMAGINE FROM ST_ZEMGENQR ORDER BY PROGRESSIVO")),
              attese);
    EXPECT_EQ(torb->calls(), QStringLiteral("user=1 zero=0\n"
                                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<KVTForm>\n"
                                            " <NomeReport>%1/Report/ZEMGENQR.LBL</NomeReport>\n"
                                            " <TitoloStampa>Stampa QRCodes</TitoloStampa>\n"
                                            " <NascondiOpzioniPrint>1</NascondiOpzioniPrint>\n"
                                            " <SQLStampa>SELECT * FROM ST_ZEMGENQR ORDER BY PROGRESSIVO</SQLStampa>\n"
                                            " <AnteprimaDiretta>1</AnteprimaDiretta>\n"
                                            "</KVTForm>\n\n")
                                 .arg(bin));

    // The next print empties the table first; the designer needs no layout.
    QFile::remove(bin + QStringLiteral("/Report/ZEMGENQR.LBL"));
    imposta(1, 1, 0, QStringLiteral("Z"), cartella.path(), 2);
    // With the box ticked, the request ends with EditaReportDiretto instead, and it is made even
    // though the layout file was just removed.
    widget<QCheckBox>("CheckBoxEditaReport")->setChecked(true);
    recorder.clear();
    recorder.answer(true);
    premi("ButtonGeneraEStampa");
    // Only the four Z1 rows remain, numbered again from 1, so the P rows of the first print are
    // gone.
    EXPECT_EQ(righe(QStringLiteral("SELECT PROGRESSIVO, CODICE FROM ST_ZEMGENQR ORDER BY PROGRESSIVO")),
              (QStringList{"1|Z1", "2|Z1", "3|Z1", "4|Z1"}));
    EXPECT_TRUE(torb->calls().endsWith(QStringLiteral(" <EditaReportDiretto>1</EditaReportDiretto>\n</KVTForm>\n\n")));
}

// The same user's other window is printing (its rows made, the library's
// preview open): this window's print is refused before the question and
// touches no row; once the other print has ended, it goes.
TEST_F(ZemGenQrFormTest, APrintOfAnotherWindowHoldsTheTable)
{
    copiaLayout();
    TTabXForm altraFinestra;
    altraFinestra.SetUserPerNum(demo::kDemoUser);
    TDataModuleMelvorn altroModulo(nullptr, altraFinestra); // its own attachment
    auto altraStampa = std::make_unique<labels::TZemGenQrStampa>(altraFinestra, 4);
    // Prepara, Inizia, AggiungiImmagine and Conferma, in this order, leave one image's four rows
    // in the table and the other print running until altraStampa is destroyed.
    altraStampa->Prepara();
    altraStampa->Inizia();
    altraStampa->AggiungiImmagine(QStringLiteral("/qr/ALTRA1.jpg"));
    altraStampa->Conferma();

    apri();
    imposta(1, 2, 0, QStringLiteral("Q"), cartella.path(), 2);
    premi("ButtonGeneraEStampa");
    // The refusal quotes when the other print started, read from its log row as hour:minute with
    // leading zeros.
    const QString ora = righe(QStringLiteral(
        "SELECT LPAD(EXTRACT(HOUR FROM DATAORA), 2, '0') || ':' || LPAD(EXTRACT(MINUTE FROM DATAORA), 2, '0')"
        " FROM SEMAFORI_LOG WHERE SITUAZIONEOCCUPATA=0")).value(0);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{attenzione(
                  QStringLiteral("Operazione non consentita\r\nUn'altra stampa dei QR Codes è in corso (utente Demo, dalle %1,"
                                 " su un'altra postazione o in un'altra finestra).\r\nRiprovare al suo termine.")
                      .arg(ora))}));
    // The refused print left the other print's rows as they were.
    EXPECT_EQ(righe(QStringLiteral("SELECT PROGRESSIVO, CODICE FROM ST_ZEMGENQR ORDER BY PROGRESSIVO")),
              (QStringList{"1|ALTRA1", "2|ALTRA1", "3|ALTRA1", "4|ALTRA1"}));
    EXPECT_TRUE(immagini().isEmpty());
    EXPECT_TRUE(torb->calls().isEmpty());

    // Destroying the other print ends it and frees the table for this window.
    altraStampa.reset();
    recorder.clear();
    recorder.answer(true);
    premi("ButtonGeneraEStampa");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{domanda(QStringLiteral("Avviare la generazione e la stampa di 2 files?"))}));
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ST_ZEMGENQR WHERE CODICE STARTING WITH 'Q'")),
              QStringList{QStringLiteral("8")});
    // Three log rows in order: the other print, freed; the refused attempt, with
    // SITUAZIONEOCCUPATA 1 and no release time; this print, freed once it ended.
    EXPECT_EQ(righe(QStringLiteral("SELECT SITUAZIONE, SITUAZIONEOCCUPATA, DATAORALIBERAZIONE IS NOT NULL"
                                   " FROM SEMAFORI_LOG ORDER BY ID")),
              (QStringList{"ST_ZEMGENQR|0|true", "ST_ZEMGENQR|1|false", "ST_ZEMGENQR|0|true"}));
}

TEST_F(ZemGenQrFormTest, AMissingLayoutStopsThePrintAfterTheRows)
{
    apri();
    imposta(1, 2, 0, QStringLiteral("M"), cartella.path(), 2);
    recorder.answer(true);
    // Without copiaLayout, the rows are still written (2 images × 4 = 8), then the error names the
    // missing layout path and the library is never called.
    premi("ButtonGeneraEStampa");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  domanda(QStringLiteral("Avviare la generazione e la stampa di 2 files?")),
                  errore(QStringLiteral("File %1/Report/ZEMGENQR.LBL non trovato").arg(bin)),
              }));
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ST_ZEMGENQR")), QStringList{QStringLiteral("8")});
    EXPECT_TRUE(torb->calls().isEmpty());
}

TEST_F(ZemGenQrFormTest, ARunFailingAtItsTenthCodeKeepsTheFilesAndNoRows)
{
    copiaLayout();
    // A previous print's rows are emptied before the run.
    tmp.exec({QStringLiteral("CREATE TABLE ST_ZEMGENQR (PROGRESSIVO Integer NOT NULL, CODICE Varchar(40), "
                             "IMMAGINE Varchar(256), CONSTRAINT ST_ZEMGENQR_PK PRIMARY KEY (PROGRESSIVO))"),
              QStringLiteral("INSERT INTO ST_ZEMGENQR VALUES (1, 'VECCHIO', 'vecchio.jpg')")});
    apri();
    // 39 characters of prefix: the codes of 1 to 9 fill the column's 40, 10 does not.
    const QString prefisso(39, QLatin1Char('X'));
    imposta(1, 12, 0, prefisso, cartella.path(), 1);
    recorder.answer(true);
    premi("ButtonGeneraEStampa");
    // The first message is the question, and the second is the database's error for the first code
    // that no longer fits.
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1],
              errore(QStringLiteral("Errore durante il popolamento tabella di stampa\r\n"
                                    "Dynamic SQL Error\n"
                                    "-SQL error code = -303\n"
                                    "-arithmetic exception, numeric overflow, or string truncation\n"
                                    "-string right truncation\n"
                                    "-expected length 40, actual 41")));
    // The tenth image is written before its row fails and all ten stay on disk, while 11 and 12
    // are never made.
    EXPECT_EQ(immagini().size(), 10);
    EXPECT_TRUE(QFileInfo::exists(cartella.filePath(prefisso + QStringLiteral("10.jpg"))));
    // No rows are left at all: neither the old VECCHIO row nor the nine that did fit.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ST_ZEMGENQR")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(torb->calls().isEmpty());
    // After the failure the button is enabled again, ready for another run.
    EXPECT_TRUE(widget<QPushButton>("ButtonGeneraEStampa")->isEnabled());
}

} // namespace
} // namespace melvorn::test
