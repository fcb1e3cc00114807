/*
 * Tests TStampaLst, which prints a query answer through a sequence of list-engine calls.
 * RegistroL6 records each call as one text line in registro.chiamate and returns the values the
 * tests set in campi, opzioni and avvio. The helpers build those lines, so each test compares the
 * whole call order of the advanced loop with and without totals, the standard paged loop and the
 * designer setup. StampaLstPdfTest then runs the same prints through the list engine with a
 * scripted options dialog and checks the words in the PDFs produced.
 */
#include "output/StampaLst.h"

#include "output/GenTabStForm.h"
#include "output/TestoStampa.h"
#include "platform/llengine/LlDialogs.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/RegistroL6.h"

#include "TestoFixture.h"

#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>

#include <ostream>

// Lets Google Test show QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::output {
namespace {

using db::FieldKind;
using test::campo;

using Registro = test::RegistroL6;

// The recorded line for a report variable; num, txt and dat build field lines, each with the
// constant the code passes for that kind: num for CODICE and IMPORTO, txt for DESCRIZIONE and
// TipoRiga, dat for DATA.
QString var(const QString &nome, const QString &valore)
{
    return QStringLiteral("LlDefineVariableExt(%1, %2, 0x10000000)").arg(nome, valore);
}
QString num(const QString &nome, const QString &valore)
{
    return QStringLiteral("LlDefineFieldExt(%1, %2, 0x08000000)").arg(nome, valore);
}
QString txt(const QString &nome, const QString &valore)
{
    return QStringLiteral("LlDefineFieldExt(%1, %2, 0x10000000)").arg(nome, valore);
}
QString dat(const QString &nome, const QString &valore)
{
    return QStringLiteral("LlDefineFieldExt(%1, %2, 0x04000002)").arg(nome, valore);
}

// The three variables every advanced print and the designer define, with the Titolo and Note set
// in stampa().
const QStringList kVariabili{var(QStringLiteral("NumeraPagine"), QStringLiteral("Si")),
                             var(QStringLiteral("Titolo"), QStringLiteral("Titolo")),
                             var(QStringLiteral("Note"), QStringLiteral("Note"))};

// The fixed calls that open a print: start with progress box, one option, then the options dialog
// titled over Finestra; 512 is the value the tests pass to the print methods.
QStringList avvio(const QString &file)
{
    return {QStringLiteral("LlPrintWithBoxStart(2, %1, 512, 2, Finestra, Stampa in corso...)").arg(file),
            QStringLiteral("LlPrintSetOption(0, -32768)"),
            QStringLiteral("LlPrintOptionsDialog(Finestra, Configurazione parametri di stampa)")};
}

// The closing calls: end the fields and the print, show the preview of the file, then delete its
// preview files.
QStringList fine(const QString &file)
{
    return {QStringLiteral("LlPrintFieldsEnd()"), QStringLiteral("LlPrintEnd(0)"),
            QStringLiteral("LlPreviewDisplay(%1, , Finestra)").arg(file),
            QStringLiteral("LlPreviewDeleteFiles(%1, )").arg(file)};
}

// A progress update; the advanced loop sends the share of records printed, e.g. after record 1 of
// 2 it sends 50.
QString box(int percento)
{
    return QStringLiteral("LlPrintSetBoxText(Preparazione alla stampa in corso..., %1)").arg(percento);
}

class StampaLstTest : public test::TestoFixture
{
protected:
    void SetUp() override
    {
        // The window's object name is how it appears in the recorded calls.
        finestra.setObjectName(QStringLiteral("Finestra"));
        // Two rows; the second has a NULL date, giving an empty date value.
        tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (CODICE INTEGER, DESCRIZIONE VARCHAR(40), IMPORTO DOUBLE "
                                 "PRECISION, DATA DATE)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'Uno', 10.5, '2023-03-02')"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (2, 'Due', 20.25, NULL)")});
    }

    // The answer over ARTICOLI; the last argument of IMPORTO's description is 11 by default, which
    // yields the Totale.IMPORTO field, while tests pass 0 for an answer without totals.
    DescrizioneRisposta articoli(const QString &dove = {}, int codiceImporto = 11)
    {
        return risposta(QStringLiteral("SELECT CODICE, DESCRIZIONE, IMPORTO, DATA FROM ARTICOLI %1 ORDER BY CODICE")
                            .arg(dove),
                        {campo(QStringLiteral("CODICE"), FieldKind::Integer, 11),
                         campo(QStringLiteral("DESCRIZIONE"), FieldKind::String, 40),
                         campo(QStringLiteral("IMPORTO"), FieldKind::Float, 10, codiceImporto),
                         campo(QStringLiteral("DATA"), FieldKind::Date, 10)});
    }

    std::unique_ptr<TStampaLst> stampa(const DescrizioneRisposta &d)
    {
        auto s = std::make_unique<TStampaLst>(d, &finestra);
        s->Titolo = QStringLiteral("Titolo");
        s->Note = QStringLiteral("Note");
        return s;
    }

    // The six field lines of one record: TipoRiga is TOTALI when codice is empty, otherwise
    // DETTAGLI, and the running total comes last.
    static QStringList record(const QString &codice, const QString &descrizione, const QString &importo,
                              const QString &data, const QString &totale)
    {
        return {num(QStringLiteral("CODICE"), codice), txt(QStringLiteral("DESCRIZIONE"), descrizione),
                num(QStringLiteral("IMPORTO"), importo), dat(QStringLiteral("DATA"), data),
                txt(QStringLiteral("TipoRiga"), codice.isEmpty() ? QStringLiteral("TOTALI") : QStringLiteral("DETTAGLI")),
                num(QStringLiteral("Totale.IMPORTO"), totale)};
    }

    QWidget finestra;
    Registro registro;
    // The report path passed to the print methods; it appears in avvio(), fine() and the messages.
    const QString file = QStringLiteral("/bin/Report/KVTTemp.lst");
};

TEST_F(StampaLstTest, AdvancedLoopWithTotalsReprintsARecordThatDoesNotFit)
{
    // Return values of successive LlPrintFields calls: the second returns LlWrnRepeatData, so
    // record 2 does not fit on the page.
    registro.campi = {0, ll::LlWrnRepeatData, 0, 0};
    stampa(articoli())->StampaReportLstAvanzato(512, file);
    // 02/03/2023 is day 44987; an empty date is empty text of date type.
    const QStringList uno = record(QStringLiteral("1"), QStringLiteral("Uno"), QStringLiteral("10,5"),
                                   QStringLiteral("44987"), QStringLiteral("10,5"));
    // The first record is defined before the start; record 2 (running total 10,5 + 20,25 = 30,75)
    // gets the warning, so the variables are set again, LlPrint opens a page, LlPrintFields prints
    // it again, and the totals record follows.
    EXPECT_EQ(registro.chiamate,
              (kVariabili + uno + avvio(file) + QStringList{QStringLiteral("LlPrint()"), box(50)} + uno +
                  QStringList{QStringLiteral("LlPrintFields()"), box(100)} +
                  record(QStringLiteral("2"), QStringLiteral("Due"), QStringLiteral("20,25"), QString(),
                         QStringLiteral("30,75")) +
                  QStringList{QStringLiteral("LlPrintFields()")} + kVariabili +
                  QStringList{QStringLiteral("LlPrint()"), QStringLiteral("LlPrintFields()")} +
                  record(QString(), QString(), QString(), QString(), QStringLiteral("30,75")) + QStringList{QStringLiteral("LlPrintFields()")} +
                  fine(file)));
}

TEST_F(StampaLstTest, AnEmptyAnswerWithTotalsPrintsOnlyTheTotalsRecord)
{
    stampa(articoli(QStringLiteral("WHERE CODICE > 5")))->StampaReportLstAvanzato(512, file);
    // With no rows the only record is the totals one, with empty fields and a total of "0", and no
    // progress text is sent.
    const QStringList totali = record(QString(), QString(), QString(), QString(), QStringLiteral("0"));
    EXPECT_EQ(registro.chiamate, (kVariabili + totali + avvio(file) + QStringList{QStringLiteral("LlPrint()")} +
                                  totali + QStringList{QStringLiteral("LlPrintFields()")} + fine(file)));
}

TEST_F(StampaLstTest, WithoutTotalsNoTipoRigaAfterTheLastRecord)
{
    // Passing 0 removes the totals: one DETTAGLI record without Totale.IMPORTO and no totals
    // record after it; with one record the progress goes straight to 100.
    stampa(articoli(QStringLiteral("WHERE CODICE = 2"), 0))->StampaReportLstAvanzato(512, file);
    const QStringList due{num(QStringLiteral("CODICE"), QStringLiteral("2")),
                          txt(QStringLiteral("DESCRIZIONE"), QStringLiteral("Due")),
                          num(QStringLiteral("IMPORTO"), QStringLiteral("20,25")), dat(QStringLiteral("DATA"), QString()),
                          txt(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"))};
    EXPECT_EQ(registro.chiamate, (kVariabili + due + avvio(file) + QStringList{QStringLiteral("LlPrint()"), box(100)} +
                                  due + QStringList{QStringLiteral("LlPrintFields()")} + fine(file)));
}

TEST_F(StampaLstTest, CancelInTheOptionsDialogPrintsNothingAndAMissingProjectIsSaid)
{
    // With opzioni set to 1 the recorded calls end right after the options dialog, so nothing is
    // printed.
    registro.opzioni = 1;
    // This start result gives the "non trovato" message; the code -1003 below gives the second
    // message about an invalid report.
    registro.avvio = ll::LlErrProjectNotFound;
    stampa(articoli(QStringLiteral("WHERE CODICE = 2"), 0))->StampaReportLstAvanzato(512, file);
    EXPECT_EQ(registro.chiamate.mid(registro.chiamate.size() - 3), avvio(file));
    registro.avvio = -1003;
    stampa(articoli(QStringLiteral("WHERE CODICE = 2"), 0))->StampaReportLstAvanzato(512, file);
    EXPECT_EQ(recorder.messages(),
              (std::vector<messages::RecordedMessage>{
                  {messages::Kind::Information, QStringLiteral("Informazione"),
                   QStringLiteral("Attenzione: file /bin/Report/KVTTemp.lst non trovato, impossibile continuare")},
                  {messages::Kind::Information, QStringLiteral("Informazione"),
                   QStringLiteral("Attenzione: il file /bin/Report/KVTTemp.lst non è un report valido per questa "
                                  "query\r\nSugg.: controllare i campi con totali alla fine.")}}));
}

TEST_F(StampaLstTest, TheOldWorkFileGoesAfterAnAdvancedPrint)
{
    QDir(work()).mkpath(QStringLiteral("Stampe"));
    // An empty file in the working folder's Stampe subfolder, with the same name as the report
    // file.
    QFile vecchio(work() + QStringLiteral("Stampe/KVTTemp.lst"));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.close();
    stampa(articoli())->StampaReportLstAvanzato(512, file);
    EXPECT_FALSE(vecchio.exists());
}

TEST_F(StampaLstTest, StandardLoopWalksThePagesAndTheirLines)
{
    // Eight text lines per page, so the 16 generated lines fill two pages.
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("8"));
    const auto pagine = GeneraPagineTesto(risposta(QStringLiteral("SELECT CODICE FROM ARTICOLI ORDER BY CODICE"),
                                                   {campo(QStringLiteral("CODICE"), FieldKind::Integer, 6)}),
                                          {QStringLiteral("T"), QStringLiteral("N"), true, false, 100});
    // Only the seventh LlPrintFields returns LlWrnRepeatData.
    registro.campi = {0, 0, 0, 0, 0, 0, ll::LlWrnRepeatData};
    stampa(articoli())->StampaReportLSTStandard(512, file, pagine->PosizioneTestatT(), pagine->PosizioneRigheT());
    // One text line: progress, page and line number, an empty numeric TipoRiga, the text, then the
    // print call.
    auto riga = [](int pagina, int n, const QString &testo, int percento) {
        return QStringList{QStringLiteral("LlPrintSetBoxText(Stampa in corso..., %1)").arg(percento),
                           num(QStringLiteral("NumeroPagina"), QString::number(pagina)),
                           num(QStringLiteral("NumeroRiga"), QString::number(n)), num(QStringLiteral("TipoRiga"), QString()),
                           txt(QStringLiteral("Descrizione"), testo), QStringLiteral("LlPrintFields()")};
    };
    const QString pag = QStringLiteral("LlDefineVariableExt(NumeroPagina, %1, 0x08000000)");
    // The first five lines of each page: title, note, blank line, column header and rule; the
    // value, another rule and the page footer follow.
    const QStringList testata{QStringLiteral("T"), QStringLiteral("N"), QString(), QStringLiteral("|CODICE|"),
                              QStringLiteral("--------")};
    QStringList atteso{QStringLiteral("LlDefineVariableStart()"), QStringLiteral("LlDefineFieldStart()"), pag.arg(1)};
    // Before the start only the first line's four definitions are made, without progress text or
    // print call.
    atteso += riga(1, 1, QStringLiteral("T"), 0).mid(1, 4);
    atteso += avvio(file);
    int k = 0;
    for (int p = 1; p <= 2; ++p) {
        atteso << pag.arg(p) << QStringLiteral("LlPrint()");
        const QStringList righe = testata + QStringList{QStringLiteral("|%1     |").arg(p), testata[4],
                                                        QStringLiteral("Pagina N° %1").arg(p)};
        for (int n = 1; n <= 8; ++n) {
            ++k;
            atteso += riga(p, n, righe[n - 1], int(std::lround(k * 100.0 / 16)));
            if (k == 7)
                atteso << QStringLiteral("LlPrint()") << QStringLiteral("LlPrintFields()");
        }
    }
    atteso += fine(file);
    EXPECT_EQ(registro.chiamate, atteso);
}

TEST_F(StampaLstTest, DesignerDefinesTheSampleFields)
{
    // Mode 0 defines the variables and the row of the answer as sample fields, then opens the list
    // designer over Finestra.
    stampa(articoli(QStringLiteral("WHERE CODICE = 2")))->EditaReport(0, file, &finestra);
    const QStringList due{num(QStringLiteral("CODICE"), QStringLiteral("2")),
                          txt(QStringLiteral("DESCRIZIONE"), QStringLiteral("Due")),
                          num(QStringLiteral("IMPORTO"), QStringLiteral("20,25")), dat(QStringLiteral("DATA"), QString()),
                          txt(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI")),
                          num(QStringLiteral("Totale.IMPORTO"), QStringLiteral("20,25")),
                          num(QStringLiteral("Totale.IMPORTO"), QStringLiteral("20,25"))};
    EXPECT_EQ(registro.chiamate, QStringList{QStringLiteral("LlDefineVariableStart()")} + kVariabili +
                                     QStringList{QStringLiteral("LlDefineFieldStart()")} + due +
                                     QStringList{QStringLiteral("LlDefineLayout(Finestra, Design Lists, 2, %1, false)")
                                                     .arg(file)});
    registro.chiamate.clear();
    // Mode 1 defines no variables and a single Descrizione field with the text "Riga di prova".
    stampa(articoli())->EditaReport(1, file, &finestra);
    EXPECT_EQ(registro.chiamate,
              (QStringList{QStringLiteral("LlDefineVariableStart()"), QStringLiteral("LlDefineFieldStart()"),
                           txt(QStringLiteral("Descrizione"), QStringLiteral("Riga di prova")),
                           QStringLiteral("LlDefineLayout(Finestra, Design Lists, 2, %1, false)").arg(file)}));
}

// Through our list engine to a PDF.
class StampaLstPdfTest : public test::TestoFixture
{
protected:
    // Report files are taken from the folder named by MELVORN_LL_DATA.
    static QString fixture(const char *nome) { return QStringLiteral(MELVORN_LL_DATA "/") + QLatin1String(nome); }
    // Returns a script for the options dialog: choose the PDF destination by its item data, enter
    // the output path and press OK.
    static std::function<void(QWidget *)> pdf(const QString &file)
    {
        return [file](QWidget *w) {
            auto *d = qobject_cast<ll::PrintOptionsDialog *>(w);
            ASSERT_NE(d, nullptr);
            d->ComboDestinazione->setCurrentIndex(d->ComboDestinazione->findData(ll::LlDestPdf));
            d->EditFilePdf->setText(file);
            d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        };
    }
};

TEST_F(StampaLstPdfTest, EachKindPrintsThroughTheEngine)
{
    tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (CODICE INTEGER, DESCRIZIONE VARCHAR(40), IMPORTO DOUBLE "
                             "PRECISION, DATA DATE)"),
              QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'Articolo 1', 1234.5, '2023-03-02')"),
              QStringLiteral("INSERT INTO ARTICOLI VALUES (2, 'Articolo 2', 10, NULL)")});
    const DescrizioneRisposta d =
        risposta(QStringLiteral("SELECT CODICE, DESCRIZIONE, IMPORTO, DATA FROM ARTICOLI ORDER BY CODICE"),
                 {campo(QStringLiteral("CODICE"), FieldKind::Integer, 11),
                  campo(QStringLiteral("DESCRIZIONE"), FieldKind::String, 40),
                  campo(QStringLiteral("IMPORTO"), FieldKind::Float, 10, 11),
                  campo(QStringLiteral("DATA"), FieldKind::Date, 10)});
    TStampaLst stampa(d, nullptr);
    stampa.Titolo = QStringLiteral("Ditta: ACME");
    const QString pdf0 = dir.filePath(QStringLiteral("avanzato.pdf"));
    {
        // The script is active only inside this block, so it answers only this print's options
        // dialog.
        test::ModalScript script(pdf(pdf0));
        stampa.StampaReportLstAvanzato(512, fixture("Avanzato.lst"));
    }
    const QString testo0 = test::pdfWords(pdf0).join(QLatin1Char(' '));
    // Italian number and date formats; the last figure is the total 1234,5 + 10 = 1.244,50.
    EXPECT_TRUE(testo0.contains(QStringLiteral("1 Articolo 1 1.234,50 02/03/2023 2 Articolo 2 10,00 1.244,50")))
        << testo0.toStdString();

    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("10"));
    const auto pagine = GeneraPagineTesto(d, {QStringLiteral("Ditta: ACME"), QString(), true, false, 100});
    const QString pdf1 = dir.filePath(QStringLiteral("standard.pdf"));
    {
        test::ModalScript script(pdf(pdf1));
        stampa.StampaReportLSTStandard(512, fixture("Standard.lst"), pagine->PosizioneTestatT(),
                                       pagine->PosizioneRigheT());
    }
    const QString testo1 = test::pdfWords(pdf1).join(QLatin1Char(' '));
    // The totals line does not fit before the footer: page 2.
    const QString regola(76, QLatin1Char('-'));
    const QString testata = QStringLiteral("Ditta: ACME |CODICE |DESCRIZIONE |IMPORTO |DATA | ") + regola;
    // Page 1 holds the header, the two rows and the footer; page 2 repeats the header, then the
    // totals line and two empty lines.
    EXPECT_EQ(testo1, testata + QStringLiteral(" |1 |Articolo 1 | 1.234,50|02/03/2023| |2 |Articolo 2 | 10,00| | ") +
                          regola + QLatin1Char(' ') + regola + QStringLiteral(" Pagina N° 1 ") + testata +
                          QStringLiteral(" | | | 1.244,50| |") + QStringLiteral(" | | | | |").repeated(2) +
                          QLatin1Char(' ') + regola + QStringLiteral(" Pagina N° 2"));
    // Neither print showed a message to the user.
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::output
