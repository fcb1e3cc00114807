/*
 * Tests for the form that prints one ZPL label per row of a chosen table, filling each `<COLUMN>`
 * placeholder in the template file with that row's value. Each test opens a `Sessione` on the
 * form, picks a table and printer through the two editable combos, presses a button, and then
 * compares the messages caught by the recorder and the jobs and bytes seen by the private print
 * server. The fixture writes a template into the report folder and a three-row `ARTICOLI` table
 * before each test. Confirmation answers must be queued on the recorder before the button is
 * pressed.
 */
#include "labels/ZemLabelTermForm.h"

#include "dialogs/FrameDialog.h"
#include "labels/LabelsFixture.h"
#include "platform/MessageRecorder.h"
#include "support/SelectRows.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using labels::TZemLabelTermForm;

// Expected confirmation asked before a run, with the number of labels the table holds. For
// example, `domanda(3)` reads "Avviare la stampa di 3 etichette?".
messages::RecordedMessage domanda(int etichette)
{
    return {messages::Kind::Confirmation, QStringLiteral("Conferma"),
            QStringLiteral("Avviare la stampa di %1 etichette?").arg(etichette)};
}
// Expected warning for a refused action: the fixed first line, then the reason on its own line
// after a CRLF.
messages::RecordedMessage nonConsentita(const QString &testo)
{
    return attenzione(QStringLiteral("Operazione non consentita\r\n") + testo);
}

// COD and CODICE share a prefix; a NULL, a date and a decimal.
const QByteArray kModello = "^XA\n^FD<COD>/<CODICE>^FS\r\n^FD<DESCRIZIONE>^FS\r^FD<SCADENZA> <PREZZO>^FS\n"
                            "^FD<MANCA> <cod>^FS\n^XZ";

class ZemLabelTermFormTest : public LabelsTest
{
protected:
    // The template and table are rebuilt for every test, so tests that delete rows or rewrite the
    // template affect no other test.
    void SetUp() override
    {
        LabelsTest::SetUp();
        // A skipped fixture has no database to write to, so setup stops here.
        if (IsSkipped())
            return;
        modello(QStringLiteral("ZemLabelTerm.txt"), kModello);
        // Row A1 puts a placeholder, non-ASCII characters and a doubled quote inside a value. Row
        // B2 has NULL text and date. Row C3 has an empty code and a NULL price.
        tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (COD VARCHAR(10), CODICE VARCHAR(20), DESCRIZIONE VARCHAR(40),"
                                 " SCADENZA DATE, PREZZO NUMERIC(10,2))"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES ('A1', 'A1-0001', 'Pallet <COD> è € ''tipo''', '2025-03-31', 12.5)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES ('B2', 'B2-0002', NULL, NULL, 1234.56)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES ('C3', '', 'Film', '2024-12-01', NULL)")});
    }

    // Both combos are editable, so typing text is enough to choose a table or printer. The printer
    // defaults to the private test queue.
    void scegli(Sessione<TZemLabelTermForm> &s, const QString &tabella, const QString &stampante = PrivateCups::kQueue)
    {
        s.widget<QComboBox>(QStringLiteral("ComboBoxTabella"))->setEditText(tabella);
        s.widget<QComboBox>(QStringLiteral("ComboBoxStampante"))->setEditText(stampante);
    }

    messages::ScopedMessageRecorder recorder;
};

TEST_F(ZemLabelTermFormTest, TheWindowOffersTheTablesTheTemplateAndThePrinters)
{
    Sessione<TZemLabelTermForm> s;
    EXPECT_EQ(s.finestra->windowTitle(),
              QStringLiteral("Stampa etichette da una tabella - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    auto *tabelle = s.widget<QComboBox>(QStringLiteral("ComboBoxTabella"));
    // No table is preselected; the list must be picked from.
    EXPECT_EQ(tabelle->currentText(), QString());
    QStringList nomi;
    for (int i = 0; i < tabelle->count(); ++i)
        nomi << tabelle->itemText(i);
    EXPECT_TRUE(nomi.contains(QStringLiteral("ARTICOLI")));
    EXPECT_TRUE(nomi.contains(QStringLiteral("ZEMLISTA")));
    // Names holding '$' must be filtered out of the list, and the remaining names must come in
    // sorted order.
    EXPECT_FALSE(std::any_of(nomi.begin(), nomi.end(), [](const QString &n) { return n.contains(QLatin1Char('$')); }));
    QStringList ordinati = nomi;
    ordinati.sort();
    EXPECT_EQ(nomi, ordinati);

    // The report folder ends with a slash, so a file name can be appended to it directly.
    EXPECT_EQ(s.finestra->CartellaReport(), reportDir() + QLatin1Char('/'));
    EXPECT_EQ(s.widget<QLineEdit>(QStringLiteral("EditReport"))->text(), reportDir() + QStringLiteral("/ZemLabelTerm.txt"));
    EXPECT_EQ(s.widget<QComboBox>(QStringLiteral("ComboBoxStampante"))->currentText(), PrivateCups::kQueue);
    // Looking up each button by name is the whole check here; the returned widgets are not used.
    for (const char *nome : {"ButtonTabella", "ButtonReport", "ButtonStampante", "ButtonHelp", "ButtonStampa", "ButtonChiudi"})
        s.widget<QPushButton>(QString::fromLatin1(nome));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ZemLabelTermFormTest, WithoutTheBinFolderTheTemplatesAreLookedForInTheCurrentFolder)
{
    // With the bin folder gone, the report folder falls back to the process's current directory,
    // still ending in a slash.
    ASSERT_TRUE(QDir(binDir()).removeRecursively());
    Sessione<TZemLabelTermForm> s;
    EXPECT_EQ(s.finestra->CartellaReport(), QDir::currentPath() + QLatin1Char('/'));
}

TEST_F(ZemLabelTermFormTest, EachRowPrintsItsLabelByteForByte)
{
    Sessione<TZemLabelTermForm> s;
    // The printer is typed in mixed case and the run still reaches the queue.
    scegli(s, QStringLiteral("ARTICOLI"), QStringLiteral("eTICHETTE"));
    recorder.answer(true);
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(3), kCompletata}));
    ASSERT_TRUE(cups.waitForReceived(3));
    // Each of the three rows gives one job. LF, CR and CRLF in the template all come out as CRLF,
    // and a CRLF is added after `^XZ`. `<COD>` does not take the front of `<CODICE>`, which gives
    // "A1/A1-0001". The `<COD>` inside A1's description is sent as typed, not filled again. Dates
    // come out as day/month/year, decimals with a comma (12.5 becomes "12,5"), and NULL or empty
    // values as nothing. `<MANCA>` and lowercase `<cod>` name no column and are left as typed.
    EXPECT_EQ(cups.received(),
              (QList<QByteArray>{
                  "^XA\r\n^FDA1/A1-0001^FS\r\n^FDPallet <COD> \xE8 \x80 'tipo'^FS\r\n^FD31/03/2025 12,5^FS\r\n"
                  "^FD<MANCA> <cod>^FS\r\n^XZ\r\n",
                  "^XA\r\n^FDB2/B2-0002^FS\r\n^FD^FS\r\n^FD 1234,56^FS\r\n^FD<MANCA> <cod>^FS\r\n^XZ\r\n",
                  "^XA\r\n^FDC3/^FS\r\n^FDFilm^FS\r\n^FD01/12/2024 ^FS\r\n^FD<MANCA> <cod>^FS\r\n^XZ\r\n",
              }));
    ASSERT_TRUE(cups.waitForJobs(3));
    for (const PrivateCups::Job &j : cups.jobs())
        EXPECT_EQ(j.title, QStringLiteral("Stampa ZPL"));
    // After the run every button is enabled again and the progress overlay has been removed.
    for (QPushButton *b : s.finestra->findChildren<QPushButton *>())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(s.finestra->findChildren<dialogs::TFrameDialog *>().isEmpty());
}

// Table names go to the database as parameters and identifiers: whatever is
// typed, the answer is "found" or "not found", never an SQL error.
TEST_F(ZemLabelTermFormTest, TableNamesThatAreNotFound)
{
    const char *const nomi[] = {"articoli", "ART'ICOLI", "ARTICOLI' OR '1'='1", "\"ARTICOLI\"", "ARTICOLI\" --",
                                "UNA_TABELLA_DAL_NOME_TROPPO_LUNGO_PER_ESISTERE"};
    Sessione<TZemLabelTermForm> s;
    // Print and Help check the table name the same way, so both are run through the same cases.
    for (const char *pulsante : {"ButtonStampa", "ButtonHelp"}) {
        // An empty name is refused before any lookup, with its own message.
        scegli(s, QString());
        recorder.clear();
        s.premi(pulsante);
        // The case-changed, quoted, injection-shaped and overlong names all get the same "not
        // found" message naming exactly what was typed.
        EXPECT_EQ(recorder.messages(), Messaggi{nonConsentita(QStringLiteral("Impostare la tabella"))});
        for (const char *nome : nomi) {
            scegli(s, QString::fromLatin1(nome));
            recorder.clear();
            s.premi(pulsante);
            EXPECT_EQ(recorder.messages(),
                      Messaggi{nonConsentita(QStringLiteral("Tabella %1 non trovata").arg(QString::fromLatin1(nome)))});
        }
    }
    // No refused name may reach the printer.
    EXPECT_TRUE(cups.jobs().isEmpty());
}

// A name the database keeps in mixed case with a blank is found as typed,
// and counted and read as the identifier it is.
TEST_F(ZemLabelTermFormTest, AQuotedTableName)
{
    // Two columns differ only in case. Both must survive as separate placeholders, and each must
    // receive its own value.
    tmp.exec({QStringLiteral("CREATE TABLE \"Etichette Negozio\" (\"Nota\" VARCHAR(10), NOTA VARCHAR(10))"),
              QStringLiteral("INSERT INTO \"Etichette Negozio\" VALUES ('minuscolo', 'MAIUSCOLO')")});
    modello(QStringLiteral("ZemLabelTerm.txt"), "<Nota>|<NOTA>");
    Sessione<TZemLabelTermForm> s;
    scegli(s, QStringLiteral("Etichette Negozio"));
    // Help is pressed before Print, so its information message comes first in the recorded list.
    s.premi("ButtonHelp");
    recorder.answer(true);
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{informazione(QStringLiteral("1 records presenti\r\n"
                                                    "Al report di stampa verranno passate le seguenti variabili:\r\n"
                                                    "1\t<Nota>\r\n2\t<NOTA>")),
                        domanda(1), kCompletata}));
    ASSERT_TRUE(cups.waitForReceived(1));
    EXPECT_EQ(cups.received(), QList<QByteArray>{"minuscolo|MAIUSCOLO\r\n"});
}

// Trailing blanks do not count in the stored names.
TEST_F(ZemLabelTermFormTest, TheHelpNamesTheColumnsInOrder)
{
    Sessione<TZemLabelTermForm> s;
    // The second name pads "ARTICOLI" with blanks and must be found all the same.
    for (const char *nome : {"ARTICOLI", "ARTICOLI                                "}) {
        scegli(s, QString::fromLatin1(nome));
        recorder.clear();
        s.premi("ButtonHelp");
        // The help gives the row count first, then each column as a numbered placeholder in table
        // order.
        EXPECT_EQ(recorder.messages(),
                  Messaggi{informazione(QStringLiteral("3 records presenti\r\n"
                                                       "Al report di stampa verranno passate le seguenti variabili:\r\n"
                                                       "1\t<COD>\r\n2\t<CODICE>\r\n3\t<DESCRIZIONE>\r\n4\t<SCADENZA>\r\n"
                                                       "5\t<PREZZO>"))});
    }
}

TEST_F(ZemLabelTermFormTest, AnEmptyTableAsksForNoLabelsAndPrintsNothing)
{
    tmp.exec(QStringLiteral("DELETE FROM ARTICOLI"));
    Sessione<TZemLabelTermForm> s;
    scegli(s, QStringLiteral("ARTICOLI"));
    recorder.answer(true);
    s.premi("ButtonStampa");
    // The question is still asked with a count of 0, and the run reports completion without
    // creating any job.
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(0), kCompletata}));
    EXPECT_TRUE(cups.jobs().isEmpty());
}

TEST_F(ZemLabelTermFormTest, TheChecksComeInOrderAndDecliningPrintsNothing)
{
    Sessione<TZemLabelTermForm> s;
    auto *report = s.widget<QLineEdit>(QStringLiteral("EditReport"));
    const QString esistente = report->text();
    const QString mancante = reportDir() + QStringLiteral("/Manca.txt");
    // Each case fixes the report path and printer text that should trigger exactly one refusal.
    // The cases are in the order the form checks them, so each case is valid up to the check it
    // fails.
    const struct
    {
        QString report;
        QString stampante;
        QString messaggio;
    } casi[] = {
        {QString(), QString(), QStringLiteral("Report non impostato")},
        {mancante, QString(), QStringLiteral("Report %1 non trovato").arg(mancante)},
        {reportDir(), QString(), QStringLiteral("Report %1 non trovato").arg(reportDir())},
        {esistente, QString(), QStringLiteral("Stampante non impostata")},
    };
    for (const auto &c : casi) {
        scegli(s, QStringLiteral("ARTICOLI"), c.stampante);
        report->setText(c.report);
        recorder.clear();
        s.premi("ButtonStampa");
        EXPECT_EQ(recorder.messages(), Messaggi{nonConsentita(c.messaggio)});
    }
    scegli(s, QStringLiteral("ARTICOLI"));
    report->setText(esistente);
    recorder.clear();
    // Answering no to the question must end the run with no further message and no job.
    recorder.answer(false);
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda(3)});
    EXPECT_TRUE(cups.jobs().isEmpty());
}

// The printer is opened only once the user has said yes.
TEST_F(ZemLabelTermFormTest, AnUnknownPrinterIsFoundOnlyAfterTheQuestion)
{
    Sessione<TZemLabelTermForm> s;
    scegli(s, QStringLiteral("ARTICOLI"), QStringLiteral("Nessuna"));
    recorder.answer(true);
    s.premi("ButtonStampa");
    // The error comes after the question, so the printer name is checked only after confirmation.
    // The failure message carries the reason on a second line.
    EXPECT_EQ(recorder.messages(),
              (Messaggi{domanda(3), errore(QStringLiteral("Operazione fallita\r\nNon trovata tra le stampanti di sistema"))}));
    EXPECT_TRUE(cups.jobs().isEmpty());
    // A failed run must leave all buttons enabled and no overlay behind.
    for (QPushButton *b : s.finestra->findChildren<QPushButton *>())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(s.finestra->findChildren<dialogs::TFrameDialog *>().isEmpty());
}

// The print loop keeps the window drawn, so a close request can reach it
// meanwhile: it is refused until the run ends.
TEST_F(ZemLabelTermFormTest, ClosingWhilePrintingIsRefusedAndNothingIsWritten)
{
    // The table contents are snapshotted, with NULLs written as "NULL", to prove later that the
    // run changed nothing.
    const QStringList prima = selectRows(db(), QStringLiteral("SELECT * FROM ARTICOLI"), QStringLiteral("NULL"));
    Sessione<TZemLabelTermForm> s;
    scegli(s, QStringLiteral("ARTICOLI"));
    struct
    {
        QString testo;
        int massimo = -1;
        bool stampaAbilitato = true;
    } durante;
    // A zero-delay timer fires only when events are processed. Inside the print loop it records
    // the overlay caption, the progress bar's maximum and the Print button state, then asks the
    // window to close.
    QTimer::singleShot(0, s.finestra.get(), [&] {
        const auto overlay = s.finestra->findChildren<dialogs::TFrameDialog *>();
        if (overlay.size() == 1) {
            durante.testo = overlay[0]->LabelTesto->text();
            durante.massimo = overlay[0]->BarraProgresso->maximum();
        }
        durante.stampaAbilitato = s.template widget<QPushButton>(QStringLiteral("ButtonStampa"))->isEnabled();
        s.finestra->close();
    });
    recorder.answer(true);
    s.premi("ButtonStampa");
    // The close request is answered with a warning, and the run goes on to completion.
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(3), attenzione(QStringLiteral("Elaborazione in corso")), kCompletata}));
    EXPECT_EQ(durante.testo, QStringLiteral("Stampa"));
    // The progress bar's maximum equals the number of rows to print.
    EXPECT_EQ(durante.massimo, 3);
    EXPECT_FALSE(durante.stampaAbilitato);
    // The refused close leaves the window open; a close after the run is accepted.
    EXPECT_TRUE(s.finestra->isVisible());
    s.finestra->close();
    EXPECT_FALSE(s.finestra->isVisible());

    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT * FROM ARTICOLI"), QStringLiteral("NULL")), prima);
    // None of these tables gains a row, not even from the accepted close at the end.
    for (const char *tabella : {"STOPOS1", "STOASP1", "SETGRID", "TABX"})
        EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(tabella), {}),
                  QStringList{QStringLiteral("0")})
            << tabella;
}

// The print server stops while the second label is on its way: the run
// ends with the reason, the first label printed, nothing of the run is left
// queued for when the server comes back, and the next run prints whole.
TEST_F(ZemLabelTermFormTest, APrintServerStoppedInTheMiddleOfARun)
{
    modello(QStringLiteral("ZemLabelTerm.txt"), "<COD>");
    Sessione<TZemLabelTermForm> s;
    scegli(s, QStringLiteral("ARTICOLI"));
    recorder.answer(true);
    // Before the second row's data is sent, the callback waits until the first job has printed and
    // then stops the print server.
    primaDeiDati(2, [&] {
        EXPECT_TRUE(cups.waitForJobs(1)); // the first label has printed
        cups.stop();
    });
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{domanda(3), errore(QStringLiteral("Operazione fallita\r\nImpossibile concludere il processo di stampa"))}));
    for (QPushButton *b : s.finestra->findChildren<QPushButton *>())
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    QString why;
    // After the server restarts, only the first job exists and it is completed, so nothing of the
    // broken run was left queued.
    ASSERT_TRUE(cups.start(&why)) << why.toStdString();
    ASSERT_EQ(cups.jobs().size(), 1);
    EXPECT_TRUE(cups.jobs()[0].completed());
    recorder.clear();
    recorder.answer(true);
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(3), kCompletata}));
    ASSERT_TRUE(cups.waitForReceived(4));
    EXPECT_TRUE(cups.waitForJobs(4));
    // The received list builds up across both runs: the first run's single "A1", then all three
    // rows of the second run.
    EXPECT_EQ(cups.received(), (QList<QByteArray>{"A1\r\n", "A1\r\n", "B2\r\n", "C3\r\n"}));
}

// A queue that refuses jobs: the run stops at its first label and says so;
// once the queue accepts again, the next run prints.
TEST_F(ZemLabelTermFormTest, AQueueThatRefusesJobs)
{
    modello(QStringLiteral("ZemLabelTerm.txt"), "<COD>");
    Sessione<TZemLabelTermForm> s;
    scegli(s, QStringLiteral("ARTICOLI"));
    recorder.answer(true);
    // The queue is set to reject jobs before the run starts, so the very first label fails and no
    // job is ever created.
    ASSERT_TRUE(cups.run(QStringLiteral("cupsreject"), {PrivateCups::kQueue}));
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{domanda(3),
                        errore(QStringLiteral("Operazione fallita\r\nProcesso di stampa rifiutato dallo spooler di stampa"))}));
    EXPECT_TRUE(cups.jobs().isEmpty());

    // Once the queue accepts again, the same window prints all three rows without being reopened.
    ASSERT_TRUE(cups.run(QStringLiteral("cupsaccept"), {PrivateCups::kQueue}));
    recorder.clear();
    recorder.answer(true);
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(3), kCompletata}));
    ASSERT_TRUE(cups.waitForReceived(3));
    EXPECT_EQ(cups.received(), (QList<QByteArray>{"A1\r\n", "B2\r\n", "C3\r\n"}));
}

} // namespace
} // namespace melvorn::test
