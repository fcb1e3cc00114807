// The template window opened by the entry point's opening sequence and
// driven offscreen like a user: every command of the three grids with its
// questions answered, the messages compared whole, the rows read back after
// each command.

#include "XlsTemplateFormFixture.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "platform/Colori.h"

#include <QBrush>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using messages::RecordedMessage;
using Messaggi = std::vector<RecordedMessage>;

const QString kUtenteDitta = QStringLiteral(" - Utente: Demo - Ditta: Dell'Orto S.r.l.");
const QString kUltimoWorksheet = QStringLiteral(
    "Il worksheet corrente è l'ultimo del template corrente, che è ATTIVO.\r\nUn template ATTIVO non può rimanere senza worksheet");
const QString kUltimoField = QStringLiteral(
    "Il field corrente è l'ultimo del template corrente, che è ATTIVO.\r\nUn template ATTIVO non può rimanere senza field");

// Turns UTF-8 literals into a QStringList, so expectations holding accented text compare equal to
// the rows that righe and colonna return. An empty initializer list gives an empty list.
QStringList lista(std::initializer_list<const char *> testi)
{
    QStringList out;
    for (const char *t : testi)
        out << QString::fromUtf8(t);
    return out;
}

// ---------------------------------------------------------------- opening

TEST_F(XlsTemplateFormTest, OpensOnTheTemplatesWithTheDetailsOfTheFirstAndColoursTheActiveRows)
{
    datiDiBase();
    // Every later line dereferences finestra(), so a null window from apri stops the test here
    // rather than crashing it.
    ASSERT_NE(apri(), nullptr);
    EXPECT_EQ(finestra()->windowTitle(), QStringLiteral("Zem XLS Template") + kUtenteDitta);
    // Each button's object name is paired with the caption it must show. The activation button
    // reads "Disattiva" because template 1, current on opening, is the active one: its row is
    // yellow below.
    const std::pair<const char *, const char *> pulsanti[] = {
        {"ButtonNuovoTemplate", "Nuovo"},   {"ButtonEditaTemplate", "Edita"},   {"ButtonDuplicaTemplate", "Duplica"},
        {"ButtonEliminaTemplate", "Elimina"}, {"ButtonAttivaTemplate", "Disattiva"}, {"ButtonChiudi", "Chiudi"},
        {"ButtonNuovoWorksheet", "Nuovo"},  {"ButtonEditaWorksheet", "Edita"},  {"ButtonEliminaWorksheet", "Elimina"},
        {"ButtonNuovoField", "Nuovo"},      {"ButtonEditaField", "Edita"},      {"ButtonEliminaField", "Elimina"},
    };
    // The button's name is streamed into any failure, so a wrong caption says which button it
    // belongs to.
    for (const auto &[nome, testo] : pulsanti)
        EXPECT_EQ(pulsante(nome)->text(), QString::fromLatin1(testo)) << nome;

    // The master grid reads the whole table. Each detail grid's query is built with the current
    // template's ID, which is 1 on opening.
    EXPECT_EQ(templates()->SQLIniziale, QStringList{QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE")});
    EXPECT_EQ(worksheets()->SQLIniziale, QStringList{QStringLiteral("SELECT * FROM ZEMXLSWORKSHEETS WHERE IDTEMPLATE=1")});
    EXPECT_EQ(field()->SQLIniziale, QStringList{QStringLiteral("SELECT * FROM ZEMXLSFIELD WHERE IDTEMPLATE=1")});
    // Rows are in the grid's own order. The first row is current, so the details and the ID edit
    // all show template 1.
    EXPECT_EQ(colonna(*templates(), QStringLiteral("NOMETEMPLATE")), lista({"Listino", "Listino vecchio", "Clienti"}));
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("1"));
    EXPECT_EQ(colonna(*worksheets(), QStringLiteral("NOMEWORKSHEET")), lista({"Foglio1"}));
    EXPECT_EQ(colonna(*field(), QStringLiteral("CAMPOCOLLEGATO")), lista({"CODICE"}));
    EXPECT_EQ(finestra()->findChild<QLineEdit *>(QStringLiteral("EditId"))->text(), QStringLiteral("1"));

    // The active row in yellow with black text, the others in the window's colour.
    const QAbstractItemModel &m = *templates()->model();
    // Both the first and the last column are checked, so the colour is known to cover the whole
    // row and not one cell.
    const int ultima = m.columnCount() - 1;
    for (int c : {0, ultima}) {
        // Row 0 is template 1, which is active. Row 1 is template 2, which is inactive and keeps
        // the palette's Base colour.
        EXPECT_EQ(m.index(0, c).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
        EXPECT_EQ(m.index(1, c).data(Qt::BackgroundRole).value<QBrush>().color(),
                  templates()->palette().color(QPalette::Base));
        // The third row, template 3, is also inactive, yet it carries a black text brush. So the
        // foreground is set on inactive rows too.
        EXPECT_EQ(m.index(2, c).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    }
    // The detail grids have no colours of their rows.
    EXPECT_FALSE(worksheets()->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    // Opening must raise no message box at all.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(XlsTemplateFormTest, TheDetailGridsFollowTheCurrentTemplateHalfASecondLater)
{
    datiDiBase();
    // This test and the one on detail rules open with apri(true), and then expect the timer to be
    // pending after each selection.
    ASSERT_NE(apri(true), nullptr);
    // Waits for template 1's details first, so the timing below starts from a settled grid.
    attendiDettagli();
    ASSERT_EQ(colonna(*worksheets(), QStringLiteral("NOMEWORKSHEET")), lista({"Foglio1"}));

    QElapsedTimer attesa;
    attesa.start();
    // seleziona takes the row's ID, not its index: here it is template 2.
    seleziona(*templates(), 2);
    // The caption follows at once; the details after the timer.
    EXPECT_EQ(pulsante("ButtonAttivaTemplate")->text(), QStringLiteral("Attiva"));
    // A pending timer means the detail reload has not happened yet.
    EXPECT_TRUE(timer()->isActive());
    // 200 ms is well under half a second, so the worksheet grid must still list template 1's
    // sheet.
    QTest::qWait(200);
    EXPECT_EQ(colonna(*worksheets(), QStringLiteral("NOMEWORKSHEET")), lista({"Foglio1"}));
    // A further change starts the wait again.
    seleziona(*templates(), 3);
    // Selecting 3 and then 2 must restart the wait each time, so the reload that comes is for
    // template 2 and not for 3.
    seleziona(*templates(), 2);
    // The clock restarts after the last selection. A bound of 450 ms, below 500, leaves room for a
    // timer that fires a little early, while still proving that the 200 ms already spent were not
    // counted.
    attesa.restart();
    attendiDettagli();
    EXPECT_GE(attesa.elapsed(), 450);
    EXPECT_EQ(colonna(*worksheets(), QStringLiteral("NOMEWORKSHEET")), lista({"Foglio2"}));
    EXPECT_EQ(colonna(*field(), QStringLiteral("CAMPOCOLLEGATO")), lista({"PREZZO"}));
    // The field grid's query is rebuilt with the new template's ID.
    EXPECT_EQ(field()->SQLIniziale, QStringList{QStringLiteral("SELECT * FROM ZEMXLSFIELD WHERE IDTEMPLATE=2")});

    // Template 3 has neither worksheets nor fields in the base data. Both grids must end up empty,
    // not left holding template 2's rows.
    seleziona(*templates(), 3);
    attendiDettagli();
    EXPECT_EQ(worksheets()->model()->rowCount(), 0);
    EXPECT_EQ(field()->model()->rowCount(), 0);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(XlsTemplateFormTest, AMissingTableShowsTheEnginesMessageAndTheWindowStaysOpen)
{
    datiDiBase();
    // Dropping the field table makes the field grid's query fail while the window opens.
    tmp.exec(QStringLiteral("DROP TABLE ZEMXLSFIELD"));
    // The engine's own text for the same SELECT is read beforehand, so the expected box can be
    // compared whole.
    const QString motivo = messaggioMotore(QStringLiteral("SELECT * FROM ZEMXLSFIELD"));
    ASSERT_NE(apri(), nullptr);
    ASSERT_FALSE(recorder.messages().empty());
    // The loop accepts one or more boxes, as long as each is exactly this error: the "Operazione
    // fallita" heading, a blank line, then the engine's text.
    for (const RecordedMessage &m : recorder.messages())
        EXPECT_EQ(m, errore(QStringLiteral("Operazione fallita\r\n\r\n") + motivo));
    // The failure is not fatal: the window stays up, the field grid is empty, and the worksheet
    // grid still loads.
    EXPECT_TRUE(finestra()->isVisible());
    EXPECT_EQ(field()->model()->rowCount(), 0);
    EXPECT_EQ(colonna(*worksheets(), QStringLiteral("NOMEWORKSHEET")), lista({"Foglio1"}));
}

// ---------------------------------------------------------------- templates

TEST_F(XlsTemplateFormTest, NewTemplateIsCheckedSavedAndBecomesTheCurrentRow)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    // Taken one second early, because the dialog shows the creation time only to the second. A
    // truncated stamp could otherwise read earlier than a plain now.
    const QDateTime prima = QDateTime::currentDateTime().addSecs(-1);
    // dialoghi.poi queues a handler for the next dialog that opens. premi below opens it, and the
    // handler types, presses and asserts inside it.
    dialoghi.poi([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Zem XLS Template") + kUtenteDitta);
        // The ID comes from the generator before anything is saved, and the input is read-only.
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("ID")), QStringLiteral("101"));
        EXPECT_TRUE(Dialoghi::solaLettura(d, QStringLiteral("ID")));
        // The creation stamp defaults to the moment the dialog opened. It must therefore fall
        // between prima and now, in the dialog's dd/MM/yyyy hh:mm:ss form.
        const QDateTime creato =
            QDateTime::fromString(Dialoghi::testo(d, QStringLiteral("DATAORACREAZIONE")), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        EXPECT_GE(creato, prima);
        EXPECT_LE(creato, QDateTime::currentDateTime());

        // No file: the record's check keeps the dialog open.
        Dialoghi::scrivi(d, QStringLiteral("NOMETEMPLATE"), QString(70, QLatin1Char('N')));
        Dialoghi::ok(d);
        EXPECT_TRUE(d.isVisible());
        // Inputs take what their column holds.
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("NOMETEMPLATE")), QString(64, QLatin1Char('N')));
        // The row input keeps digits only: the minus sign and the letter are dropped, so "-3x4"
        // becomes "34".
        Dialoghi::scrivi(d, QStringLiteral("RIGAINIZIODATI"), QStringLiteral("-3x4"));
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("RIGAINIZIODATI")), QStringLiteral("34"));
        // The control column input takes three characters, so "ABCD" becomes "ABC".
        Dialoghi::scrivi(d, QStringLiteral("COLONNACONTROLLOFINEDATI"), QStringLiteral("ABCD"));
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("COLONNACONTROLLOFINEDATI")), QStringLiteral("ABC"));
        Dialoghi::scrivi(d, QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("/srv/import/ordini.xlsx"));
        // A date-time that is none is refused.
        Dialoghi::scrivi(d, QStringLiteral("DATAORACREAZIONE"), QStringLiteral("31/02/2024 10:00"));
        // The refused date raises the second warning. The two warnings come in the order of the
        // refused OKs.
        Dialoghi::ok(d);
        EXPECT_TRUE(d.isVisible());
        // A time without seconds is accepted and stored with zero seconds, as 10:15:00 in the row
        // below shows.
        Dialoghi::scrivi(d, QStringLiteral("DATAORACREAZIONE"), QStringLiteral("02/04/2024 10:15"));
        // The ticked box is stored as 1. ATTIVO stays 0 and TIPO stays NULL, since the dialog sets
        // neither.
        Dialoghi::spunta(d, QStringLiteral("TABELLACONIDCHIAVEPRIMARIA"), true);
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    premi("ButtonNuovoTemplate");
    EXPECT_TRUE(dialoghi.finiti());
    EXPECT_EQ(recorder.messages(),
              (Messaggi{attenzione(QStringLiteral("Percorso e nome file non impostato")),
                        attenzione(QStringLiteral("\"31/02/2024 10:00\" non è una data e ora valida"))}));
    // The CAST fixes the timestamp's text form, and ID > 3 picks only the new row. The expected
    // row traces every value typed above: 64 characters, the path, 34, ABC, the ticked 1, and
    // 10:15.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, CHAR_LENGTH(NOMETEMPLATE), PERCORSOENOMEFILE, ATTIVO, RIGAINIZIODATI,"
                                   " COLONNACONTROLLOFINEDATI, TABELLACONIDCHIAVEPRIMARIA, TIPO,"
                                   " CAST(DATAORACREAZIONE AS VARCHAR(24)) FROM ZEMXLSTEMPLATE WHERE ID > 3")),
              QStringList{QStringLiteral("101|64|/srv/import/ordini.xlsx|0|34|ABC|1|NULL|2024-04-02 10:15:00.0000")});
    // The saved row becomes current. After the wait, its detail grids are empty.
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("101"));
    attendiDettagli();
    EXPECT_EQ(worksheets()->model()->rowCount(), 0);

    // Cancel writes nothing (the generator has moved on all the same).
    recorder.clear();
    dialoghi.poi([](QDialog &d) {
        Dialoghi::scrivi(d, QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("altro.xlsx"));
        Dialoghi::annulla(d);
    });
    premi("ButtonNuovoTemplate");
    EXPECT_TRUE(recorder.messages().empty());
    // The count is 4: the three base templates plus 101 saved above. The cancelled dialog left no
    // row.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSTEMPLATE")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("101"));
}

TEST_F(XlsTemplateFormTest, AFailingNewTemplateShowsItsFailureInAnErrorBox)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    // Without the generator no new ID can be read. No handler is queued, and the count below stays
    // at 3.
    tmp.exec(QStringLiteral("DROP GENERATOR IDZEMXLSTEMPLATECOUNTER"));
    // This is the engine's text for the generator query. Unlike the failure on opening, the box
    // holds this text alone, with no heading.
    const QString motivo = messaggioMotore(QStringLiteral("SELECT GEN_ID(IDZEMXLSTEMPLATECOUNTER,1) FROM RDB$DATABASE"));
    premi("ButtonNuovoTemplate");
    EXPECT_EQ(recorder.messages(), Messaggi{errore(motivo)});
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSTEMPLATE")), QStringList{QStringLiteral("3")});

    // The window goes on working.
    recorder.clear();
    // A later edit on template 3 still goes through with no messages. The failure left nothing
    // behind that blocks the window.
    seleziona(*templates(), 3);
    dialoghi.poi([](QDialog &d) {
        Dialoghi::scrivi(d, QStringLiteral("NOMETEMPLATE"), QStringLiteral("Clienti 2024"));
        Dialoghi::ok(d);
    });
    premi("ButtonEditaTemplate");
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(righe(QStringLiteral("SELECT NOMETEMPLATE FROM ZEMXLSTEMPLATE WHERE ID=3")), lista({"Clienti 2024"}));
}

TEST_F(XlsTemplateFormTest, EditKeepsTheTemplatesOwnIdAndRefusesAFileConflict)
{
    datiDiBase();
    // Template 3 gets a worksheet with the same name as template 1's worksheet 10. Pointing
    // template 3 at template 1's file would then give two worksheets of one file the same name.
    tmp.exec(QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (12, 3, 'Foglio1')"));
    ASSERT_NE(apri(), nullptr);
    seleziona(*templates(), 3);

    dialoghi.poi([](QDialog &d) {
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("ID")), QStringLiteral("3"));
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("NOMETEMPLATE")), QStringLiteral("Clienti"));
        // The ID cannot be typed over, and a forced text is not written.
        Dialoghi::scrivi(d, QStringLiteral("ID"), QStringLiteral("2"));
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("ID")), QStringLiteral("3"));
        // imposta sets the text directly, past the read-only input. The saved row still has ID 3,
        // so the save does not write this input.
        Dialoghi::imposta(d, QStringLiteral("ID"), QStringLiteral("2"));
        // Template 1 of that file has a worksheet named as this one's.
        Dialoghi::scrivi(d, QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("listino.xlsx"));
        Dialoghi::ok(d);
        EXPECT_TRUE(d.isVisible());
        // This path differs only in letter case and is accepted, so the file comparison is
        // case-sensitive.
        Dialoghi::scrivi(d, QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("LISTINO.xlsx"));
        Dialoghi::scrivi(d, QStringLiteral("NOMETEMPLATE"), QStringLiteral("Clienti 2024"));
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    premi("ButtonEditaTemplate");
    EXPECT_EQ(recorder.messages(),
              Messaggi{nonConsentita(QStringLiteral("L'utilizzo di nome e percorso file \"listino.xlsx\" causa un "
                                                    "conflitto tra worksheets con lo stesso nome \"Foglio1\""))});
    // Template 2 shares listino.xlsx with template 1. Only template 3's row changed, taking the
    // name and path of the second OK.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, NOMETEMPLATE, PERCORSOENOMEFILE FROM ZEMXLSTEMPLATE ORDER BY ID")),
              lista({"1|Listino|listino.xlsx", "2|Listino vecchio|listino.xlsx", "3|Clienti 2024|LISTINO.xlsx"}));
    // After the edit the grid keeps template 3 current and shows its new name without reopening.
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("3"));
    EXPECT_EQ(colonna(*templates(), QStringLiteral("NOMETEMPLATE")), lista({"Listino", "Listino vecchio", "Clienti 2024"}));

    // Cancel after a refusal leaves the row as it was.
    recorder.clear();
    dialoghi.poi([](QDialog &d) {
        Dialoghi::scrivi(d, QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("listino.xlsx"));
        // The OK is refused and its box recorded, then Cancel closes the dialog. That gives one
        // message, and the stored path is unchanged.
        Dialoghi::ok(d);
        Dialoghi::annulla(d);
    });
    premi("ButtonEditaTemplate");
    EXPECT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(righe(QStringLiteral("SELECT PERCORSOENOMEFILE FROM ZEMXLSTEMPLATE WHERE ID=3")), lista({"LISTINO.xlsx"}));
}

// A path with characters the database's code page does not have would be
// stored with "?" in their place: the template's check refuses it,
// saying which, and the dialog stays open with what was typed; nothing is
// written.
TEST_F(XlsTemplateFormTest, APathOutsideTheCodePageIsRefusedAndNothingIsWritten)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    seleziona(*templates(), 3);
    // A snapshot of every column of every template, so any write at all would show, not only one
    // to the path.
    const QStringList prima = righe(QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE ORDER BY ID"));
    // The first word of the file name uses characters the code page lacks. The last escaped
    // character is not among those the expected message names.
    const QString percorso = QStringLiteral("/srv/import/\u041F\u0440\u0430\u0439\u0441 \u20AC.xlsx");
    dialoghi.poi([&](QDialog &d) {
        // Pasted: the test's key presses carry ASCII only.
        Dialoghi::imposta(d, QStringLiteral("PERCORSOENOMEFILE"), percorso);
        Dialoghi::ok(d);
        EXPECT_TRUE(d.isVisible());
        // After the refusal the input still holds what was pasted, so it can be mended in place.
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("PERCORSOENOMEFILE")), percorso);
        Dialoghi::annulla(d);
    });
    premi("ButtonEditaTemplate");
    // The warning quotes the whole path and then lists only the characters that would be lost, in
    // the order they appear.
    EXPECT_EQ(recorder.messages(),
              Messaggi{attenzione(QStringLiteral("Il percorso \"") + percorso
                              + QStringLiteral("\" contiene caratteri che il database non pu\u00F2 memorizzare: "
                                               "\u041F\u0440\u0430\u0439\u0441"))});
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE ORDER BY ID")), prima);
}

// Any typed text the code page cannot hold would be stored and shown with
// "?" in its place: each dialog's save refuses it naming the input by its
// caption, stays open with what was typed, and saves once it is mended.
TEST_F(XlsTemplateFormTest, TypedTextOutsideTheCodePageIsRefusedNamingTheInput)
{
    // Each case names a button, the column typed into, the caption quoted by the refusal, and a
    // query that finds the saved row. 101 and 201 are the IDs the generators give a new template
    // and a new worksheet; 1 and 20 are the rows edited.
    const struct
    {
        const char *pulsante, *colonna, *titolo, *select;
    } casi[] = {
        {"ButtonNuovoTemplate", "NOMETEMPLATE", "Nome template", "SELECT NOMETEMPLATE FROM ZEMXLSTEMPLATE WHERE ID=101"},
        {"ButtonEditaTemplate", "NOMETABELLAFB", "Nome tabella FB", "SELECT NOMETABELLAFB FROM ZEMXLSTEMPLATE WHERE ID=1"},
        {"ButtonNuovoWorksheet", "NOMEWORKSHEET", "Nome worksheet", "SELECT NOMEWORKSHEET FROM ZEMXLSWORKSHEETS WHERE ID=201"},
        {"ButtonEditaField", "VALOREVERIFICA", "Valore verifica", "SELECT VALOREVERIFICA FROM ZEMXLSFIELD WHERE ID=20"},
    };
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    // The worksheet rows are padded with eleven NULLs up to the template table's fourteen columns,
    // so UNION ALL can snapshot both tables in one query. Any change to either table's columns
    // breaks this query.
    const QString tutto = QStringLiteral("SELECT * FROM ZEMXLSTEMPLATE UNION ALL SELECT ID, IDTEMPLATE, NOMEWORKSHEET,"
                                         " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM"
                                         " ZEMXLSWORKSHEETS");
    // Only the first escaped character is refused. "TEST" and the last character are stored, as
    // the mended text saved below shows.
    const QString fuori = QStringLiteral("\u0416TEST\u20ac");
    for (const auto &c : casi) {
        SCOPED_TRACE(c.pulsante);
        recorder.clear();
        const QString colonna = QString::fromLatin1(c.colonna);
        const bool nuovoTemplate = colonna == QLatin1String("NOMETEMPLATE");
        // Template 1 is chosen again on every pass, with a wait for its details. The worksheet
        // dialog then belongs to it, and the edited field is 20.
        seleziona(*templates(), 1);
        attendiDettagli();
        // The snapshot is taken anew on each pass, because the pass before saved a row.
        const QStringList prima = righe(tutto) + righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD"));
        dialoghi.poi([&](QDialog &d) {
            // Pasted: the test's key presses carry ASCII only.
            Dialoghi::imposta(d, colonna, fuori);
            // A new template also needs a path. Without one, the missing-file warning would come
            // in place of the refusal.
            if (nuovoTemplate)
                Dialoghi::imposta(d, QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("/srv/import/nuovo.xlsx"));
            Dialoghi::ok(d);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(Dialoghi::testo(d, colonna), fuori);
            // This runs while the dialog is still open: the refused OK wrote nothing to any of the
            // three tables.
            EXPECT_EQ(righe(tutto) + righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD")), prima);
            Dialoghi::imposta(d, colonna, QStringLiteral("TEST\u20ac"));
            Dialoghi::ok(d);
            EXPECT_FALSE(d.isVisible());
        });
        premi(c.pulsante);
        EXPECT_TRUE(dialoghi.finiti());
        // Each pass gives exactly one refusal, quoting that case's caption and naming only the
        // character that cannot be stored.
        EXPECT_EQ(recorder.messages(),
                  Messaggi{nonConsentita(QStringLiteral("Il campo \"%1\" contiene caratteri che il database non "
                                                        "pu\u00F2 memorizzare: \u0416")
                                             .arg(QString::fromUtf8(c.titolo)))});
        EXPECT_EQ(righe(QString::fromLatin1(c.select)), QStringList{QStringLiteral("TEST\u20ac")});
    }
}

TEST_F(XlsTemplateFormTest, ASaveThatAnotherConnectionHoldsFailsAndTheDialogStaysOpen)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    seleziona(*templates(), 3);

    // Another workstation has changed template 3 and not committed yet.
    std::unique_ptr<db::Database> altra = tmp.attachAnother();
    // The transaction is held in a unique_ptr, so the handler can roll it back while the dialog is
    // still open.
    auto tiene = std::make_unique<db::Transaction>(*altra, db::kConcurrencyNowait);
    db::Statement(*tiene, QStringLiteral("UPDATE ZEMXLSTEMPLATE SET TIPO='Z' WHERE ID=3")).execute();
    // The other transaction's number is read here because the expected error text ends with it.
    db::Statement numero(*tiene, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    numero.execute();
    numero.fetch();
    const QString transazione = numero.field(0).asString();
    numero.close();

    dialoghi.poi([&](QDialog &d) {
        Dialoghi::scrivi(d, QStringLiteral("NOMETEMPLATE"), QStringLiteral("Clienti nuovi"));
        Dialoghi::ok(d);
        // The refused save leaves the stored name as it was.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(righe(QStringLiteral("SELECT NOMETEMPLATE FROM ZEMXLSTEMPLATE WHERE ID=3")), lista({"Clienti"}));
        // Once the other one gives up, the same OK saves.
        tiene->rollback();
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    premi("ButtonEditaTemplate");
    // The box puts two lines of its own, separated by CR-LF, before the engine's text. The
    // engine's own lines are separated by plain LF.
    EXPECT_EQ(recorder.messages(),
              Messaggi{errore(QStringLiteral("Operazione fallita\r\nErrore durante il salvataggio delle modifiche\r\n"
                                             "deadlock\n"
                                             "-update conflicts with concurrent update\n"
                                             "-concurrent transaction number is ")
                              + transazione)});
    // TIPO is NULL because the other update was rolled back. Only this dialog's change remains.
    EXPECT_EQ(righe(QStringLiteral("SELECT NOMETEMPLATE, TIPO FROM ZEMXLSTEMPLATE WHERE ID=3")), lista({"Clienti nuovi|NULL"}));
}

// Another workstation saves the same field while this dialog is open: the
// first OK meets that save and tells it, the next OK writes what was typed
// here over the row as stored now, so that the other save stays too.
TEST_F(XlsTemplateFormTest, AFieldSavedMeanwhileElsewhereKeepsBothChanges)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    attendiDettagli();
    // This is row 20 as stored before; it is split below into its eight columns.
    const QString prima = righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD WHERE ID=20")).value(0);
    std::unique_ptr<db::Database> altra = tmp.attachAnother();
    QString testoMostrato;
    dialoghi.poi([&](QDialog &d) {
        // The update runs on the other connection after the dialog has opened, so the row the
        // dialog holds is older than the stored one.
        db::runStatements(*altra, {QStringLiteral("UPDATE ZEMXLSFIELD SET CELLAVERIFICA='B7' WHERE ID=20")});
        Dialoghi::scrivi(d, QStringLiteral("TIPOCAMPO"), QStringLiteral("DATA"));
        Dialoghi::ok(d);
        EXPECT_TRUE(d.isVisible());
        // The second OK saves. After it, the dialog shows B7, the other save's value, while
        // TIPOCAMPO keeps the DATA typed here.
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
        testoMostrato = Dialoghi::testo(d, QStringLiteral("CELLAVERIFICA"));
    });
    premi("ButtonEditaField");
    ASSERT_EQ(recorder.messages().size(), 1u);
    // Only the start of the message is compared; its tail carries the other transaction's number,
    // which this test does not read.
    EXPECT_TRUE(recorder.messages()[0].text.startsWith(
        QStringLiteral("Operazione fallita\r\nErrore durante il salvataggio delle modifiche\r\n"
                       "deadlock\n-update conflicts with concurrent update\n")))
        << recorder.messages()[0].text.toStdString();
    EXPECT_EQ(testoMostrato, QStringLiteral("B7"));
    // Column 4 is CELLAVERIFICA, set to B7 on the other connection, and column 6 is TIPOCAMPO,
    // typed here. Every other column must be as it was before.
    QStringList atteso = prima.split(QLatin1Char('|'));
    ASSERT_EQ(atteso.size(), 8);
    atteso[4] = QStringLiteral("B7");
    atteso[6] = QStringLiteral("DATA");
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD WHERE ID=20")), QStringList{atteso.join(QLatin1Char('|'))});
}

TEST_F(XlsTemplateFormTest, DuplicatingAnActiveTemplateGivesAnActiveCopyWithItsFieldsAndNoWorksheets)
{
    datiDiBase();
    // Template 1 gets an old creation stamp, non-default values and a second field, so the copy
    // can be told apart column by column.
    tmp.exec({QStringLiteral("UPDATE ZEMXLSTEMPLATE SET DATAORACREAZIONE='2020-01-01 08:00', RIGAINIZIODATI=4,"
                             " NOMETABELLAFB='LISTINI' WHERE ID=1"),
              QStringLiteral("INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, CAMPOCOLLEGATO, CELLAVERIFICA, VALOREVERIFICA)"
                             " VALUES (22, 1, 'DESCRIZIONE', 'A1', 'LISTINO')")});
    ASSERT_NE(apri(), nullptr);
    const QString domandaDuplica = QStringLiteral(
        "Duplicare il template corrente?\r\n(Verranno duplicati anche i field collegati, ma non i WorkSheets)");

    // The first answer is No: the question is asked and nothing is copied.
    recorder.answer(false);
    premi("ButtonDuplicaTemplate");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda(domandaDuplica)});
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSTEMPLATE")), QStringList{QStringLiteral("3")});

    recorder.clear();
    recorder.answer(true);
    premi("ButtonDuplicaTemplate");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda(domandaDuplica)});
    // The copy keeps the name, file, active flag, start row and table name. Its creation stamp is
    // new: it compares later than a date after the one set above.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, NOMETEMPLATE, PERCORSOENOMEFILE, ATTIVO, RIGAINIZIODATI, NOMETABELLAFB,"
                                   " DATAORACREAZIONE > '2024-01-01' FROM ZEMXLSTEMPLATE WHERE ID > 3")),
              lista({"101|Listino|listino.xlsx|1|4|LISTINI|true"}));
    // The fields are copied in ID order under new IDs 301 and 302 and the copy's IDTEMPLATE, with
    // every other value kept.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CELLAVERIFICA,"
                                   " VALOREVERIFICA, CONTROLLODUPLICAZ FROM ZEMXLSFIELD WHERE IDTEMPLATE=101 ORDER BY ID")),
              lista({"301|101|A|CODICE|NULL|NULL|1", "302|101|NULL|DESCRIZIONE|A1|LISTINO|0"}));
    // No worksheets are copied, even though the copy is active.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSWORKSHEETS WHERE IDTEMPLATE=101")), lista({"0"}));
    // The original keeps its own.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSFIELD WHERE IDTEMPLATE=1")), lista({"2"}));

    // The copy becomes current, and after the wait its field grid lists the two copies.
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("101"));
    attendiDettagli();
    EXPECT_EQ(colonna(*field(), QStringLiteral("ID")), lista({"301", "302"}));
    EXPECT_EQ(worksheets()->model()->rowCount(), 0);
}

TEST_F(XlsTemplateFormTest, ATemplateIsDeletedOnlyWhenEmptyAndTheGridMovesToTheNextRow)
{
    datiDiBase();
    // Template 4 has a field and no worksheet; template 5 has neither.
    tmp.exec({QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE) VALUES (4, 'Ordini', 'o.xlsx')"),
              QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE) VALUES (5, 'Resi', 'r.xlsx')"),
              QStringLiteral("INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, CAMPOCOLLEGATO) VALUES (23, 4, 'NUMERO')")});
    ASSERT_NE(apri(), nullptr);

    // The first press acts on template 1, which has both worksheets and fields. Only the worksheet
    // refusal comes, so worksheets are checked first. No question is asked before a refusal.
    premi("ButtonEliminaTemplate");
    seleziona(*templates(), 4);
    premi("ButtonEliminaTemplate");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{nonConsentita(QStringLiteral("Il template corrente ha dei WorkSheets collegati. Eliminare prima i WorkSheets")),
                        nonConsentita(QStringLiteral("Il template corrente ha dei Field collegati. Eliminare prima i Field"))}));
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSTEMPLATE")), lista({"5"}));

    // A row in the middle: the grid goes on to the one that followed.
    recorder.clear();
    seleziona(*templates(), 3);
    // Answers are used in order: No to the first press, Yes to the second.
    recorder.answer({false, true});
    premi("ButtonEliminaTemplate");
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSTEMPLATE")), lista({"5"}));
    premi("ButtonEliminaTemplate");
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(QStringLiteral("Eliminare il template corrente?")),
                                             domanda(QStringLiteral("Eliminare il template corrente?"))}));
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE ORDER BY ID")), lista({"1", "2", "4", "5"}));
    EXPECT_EQ(colonna(*templates(), QStringLiteral("ID")), lista({"1", "2", "4", "5"}));
    // Template 3 sat between 2 and 4, so after the delete the grid stands on 4, the row that
    // followed it.
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("4"));

    // The last row: the grid goes to the new last one.
    recorder.clear();
    seleziona(*templates(), 5);
    recorder.answer(true);
    premi("ButtonEliminaTemplate");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda(QStringLiteral("Eliminare il template corrente?"))});
    // Deleting 5, the last row, leaves 4 current as the new last row.
    EXPECT_EQ(colonna(*templates(), QStringLiteral("ID")), lista({"1", "2", "4"}));
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("4"));
}

TEST_F(XlsTemplateFormTest, RepositioningReadsFurtherPages)
{
    // Six hundred templates with IDs 1 to 600 and no details, with no base data, so the grid must
    // read them in pages.
    tmp.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 600) DO BEGIN"
                            " INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE)"
                            " VALUES (:I, 'T' || :I, 'f' || :I || '.xlsx'); I = I + 1; END END"));
    ASSERT_NE(apri(), nullptr);
    // On opening, the grid holds just one page.
    ASSERT_EQ(templates()->model()->rowCount(), TIBQuery::RighePerPagina);

    // Edit a row of the third page: the grid comes back to it.
    seleziona(*templates(), 580);
    dialoghi.poi([](QDialog &d) {
        Dialoghi::scrivi(d, QStringLiteral("NOMETEMPLATE"), QStringLiteral("Quasi ultimo"));
        Dialoghi::ok(d);
    });
    premi("ButtonEditaTemplate");
    // After the save the grid comes back to ID 580 and holds all 600 rows.
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("580"));
    EXPECT_EQ(templates()->model()->rowCount(), 600);

    // Deleting the row before the end of a page moves to the next page's first.
    seleziona(*templates(), 256);
    // Closing and opening again drops the pages already read, so only the first page is loaded.
    templates()->SorgenteDati()->Close();
    templates()->SorgenteDati()->Open(); // only the first page read
    // Index 255, which holds ID 256, is made current directly on the loaded page.
    templates()->setCurrentIndex(templates()->model()->index(255, 0));
    ASSERT_EQ(idCorrente(*templates()), QStringLiteral("256"));
    recorder.answer(true);
    premi("ButtonEliminaTemplate");
    // The grid then stands on ID 257, which had to be read from the next page.
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("257"));
    EXPECT_EQ(recorder.messages(), Messaggi{domanda(QStringLiteral("Eliminare il template corrente?"))});
}

TEST_F(XlsTemplateFormTest, ActivationNeedsWorksheetsAndFieldsAndDeactivationIsAlwaysAllowed)
{
    datiDiBase();
    // Template 4 is inactive and has a worksheet but no field. Template 3 has neither.
    tmp.exec({QStringLiteral("INSERT INTO ZEMXLSTEMPLATE (ID, NOMETEMPLATE, PERCORSOENOMEFILE, ATTIVO) VALUES (4, 'Ordini', 'o.xlsx', 0)"),
              QStringLiteral("INSERT INTO ZEMXLSWORKSHEETS (ID, IDTEMPLATE, NOMEWORKSHEET) VALUES (12, 4, 'Ordini')")});
    ASSERT_NE(apri(), nullptr);

    seleziona(*templates(), 3);
    // Template 3 is refused for its missing worksheets before its fields are looked at; template 4
    // is then refused for its fields. No question comes before either refusal.
    premi("ButtonAttivaTemplate");
    seleziona(*templates(), 4);
    premi("ButtonAttivaTemplate");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{nonConsentita(QStringLiteral("Il template corrente non ha WorkSheets collegati")),
                        nonConsentita(QStringLiteral("Il template corrente non ha Field collegati"))}));
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE WHERE ATTIVO=1")), lista({"1"}));

    recorder.clear();
    seleziona(*templates(), 2);
    // The caption follows the current row, and template 2 is inactive.
    EXPECT_EQ(pulsante("ButtonAttivaTemplate")->text(), QStringLiteral("Attiva"));
    recorder.answer(true);
    premi("ButtonAttivaTemplate");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda(QStringLiteral("Attivare il template corrente?"))});
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE WHERE ATTIVO=1 ORDER BY ID")), lista({"1", "2"}));
    EXPECT_EQ(idCorrente(*templates()), QStringLiteral("2"));
    EXPECT_EQ(pulsante("ButtonAttivaTemplate")->text(), QStringLiteral("Disattiva"));
    // The activated row, index 1, turns yellow without reopening the window.
    EXPECT_EQ(templates()->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));

    recorder.clear();
    // Deactivation asks too, and has no checks: No keeps the template active, Yes turns it off.
    recorder.answer({false, true});
    premi("ButtonAttivaTemplate");
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE WHERE ATTIVO=1 ORDER BY ID")), lista({"1", "2"}));
    premi("ButtonAttivaTemplate");
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(QStringLiteral("Disattivare il template corrente?")),
                                             domanda(QStringLiteral("Disattivare il template corrente?"))}));
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE WHERE ATTIVO=1")), lista({"1"}));
    EXPECT_EQ(pulsante("ButtonAttivaTemplate")->text(), QStringLiteral("Attiva"));
}

TEST_F(XlsTemplateFormTest, CommandsWithoutARowOrOnARowGoneSayWhy)
{
    // Without the base data the tables are empty, so no template is current.
    ASSERT_NE(apri(), nullptr);
    // Six commands, among them new worksheet and edit field, are each refused once with the same
    // template message.
    for (const char *p : {"ButtonEditaTemplate", "ButtonDuplicaTemplate", "ButtonEliminaTemplate", "ButtonAttivaTemplate",
                          "ButtonNuovoWorksheet", "ButtonEditaField"})
        premi(p);
    EXPECT_EQ(recorder.messages(), Messaggi(6, nonConsentita(QStringLiteral("Nessun record Template selezionato"))));

    recorder.clear();
    datiDiBase();
    // The window is closed and opened again so the grids load the base data.
    premi("ButtonChiudi");
    ASSERT_NE(apri(), nullptr);
    seleziona(*templates(), 3);
    attendiDettagli();
    // Template 3 has no worksheets or fields, so both commands find no row.
    premi("ButtonEditaWorksheet");
    premi("ButtonEliminaField");
    // Another user deletes the template meanwhile: the grid reads it again.
    tmp.exec(QStringLiteral("DELETE FROM ZEMXLSTEMPLATE WHERE ID=3"));
    // The command finds template 3 gone from the table, names its ID, and reloads the grid without
    // it.
    premi("ButtonNuovoField");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{nonConsentita(QStringLiteral("Nessun record WorkSheets selezionato")),
                        nonConsentita(QStringLiteral("Nessun record Field selezionato")),
                        nonConsentita(QStringLiteral("Record Template ID 3 non trovato in archivio"))}));
    EXPECT_EQ(colonna(*templates(), QStringLiteral("ID")), lista({"1", "2"}));

    // A worksheet gone under the grid.
    recorder.clear();
    seleziona(*templates(), 1);
    attendiDettagli();
    // Worksheet 10 is deleted while the grid still shows it.
    tmp.exec(QStringLiteral("DELETE FROM ZEMXLSWORKSHEETS WHERE ID=10"));
    premi("ButtonEditaWorksheet");
    EXPECT_EQ(recorder.messages(), Messaggi{nonConsentita(QStringLiteral("Record WorkSheets ID 10 non trovato in archivio"))});
}

// ---------------------------------------------------------------- worksheets and fields

TEST_F(XlsTemplateFormTest, WorksheetNamesNeverClashAmongTheTemplatesOfOneFile)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    // Template 2 shares listino.xlsx with template 1.
    seleziona(*templates(), 2);
    attendiDettagli();

    dialoghi.poi([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Zem XLS WorkSheets") + kUtenteDitta);
        // The new worksheet gets 201 from the generator and template 2's ID, which cannot be
        // edited.
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("ID")), QStringLiteral("201"));
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("IDTEMPLATE")), QStringLiteral("2"));
        EXPECT_TRUE(Dialoghi::solaLettura(d, QStringLiteral("IDTEMPLATE")));
        Dialoghi::ok(d); // no name
        Dialoghi::scrivi(d, QStringLiteral("NOMEWORKSHEET"), QStringLiteral("Foglio2")); // this template's
        Dialoghi::ok(d);
        Dialoghi::scrivi(d, QStringLiteral("NOMEWORKSHEET"), QStringLiteral("Foglio1")); // template 1's, same file
        Dialoghi::ok(d);
        EXPECT_TRUE(d.isVisible());
        // A name that differs only in case is accepted, so both name checks compare
        // case-sensitively.
        Dialoghi::scrivi(d, QStringLiteral("NOMEWORKSHEET"), QStringLiteral("foglio1"));
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    premi("ButtonNuovoWorksheet");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{attenzione(QStringLiteral("Nome worksheet non impostato")),
                        nonConsentita(QStringLiteral("Il nome worksheet \"Foglio2\" è già stato usato nel record ID 11")),
                        nonConsentita(QStringLiteral("Il nome worksheet \"Foglio1\" è già stato usato nel template record "
                                                     "ID 1 che è collegato allo stesso file del template corrente "
                                                     "(\"listino.xlsx\")"))}));
    // Only row 201 is added; template 1's sheet keeps its name.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, IDTEMPLATE, NOMEWORKSHEET FROM ZEMXLSWORKSHEETS ORDER BY ID")),
              lista({"10|1|Foglio1", "11|2|Foglio2", "201|2|foglio1"}));
    EXPECT_EQ(colonna(*worksheets(), QStringLiteral("NOMEWORKSHEET")), lista({"Foglio2", "foglio1"}));
    EXPECT_EQ(idCorrente(*worksheets()), QStringLiteral("201"));

    // Editing: its own name is no clash; the template cannot be changed.
    recorder.clear();
    // This is worksheet 11, template 2's Foglio2.
    seleziona(*worksheets(), 11);
    dialoghi.poi([](QDialog &d) {
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("NOMEWORKSHEET")), QStringLiteral("Foglio2"));
        // A forced template ID is not saved: the row keeps IDTEMPLATE 2.
        Dialoghi::imposta(d, QStringLiteral("IDTEMPLATE"), QStringLiteral("3"));
        // "foglio1" now clashes with row 201 of the same template.
        Dialoghi::scrivi(d, QStringLiteral("NOMEWORKSHEET"), QStringLiteral("foglio1"));
        Dialoghi::ok(d);
        // A worksheet's own name does not clash with itself.
        Dialoghi::scrivi(d, QStringLiteral("NOMEWORKSHEET"), QStringLiteral("Foglio2"));
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    premi("ButtonEditaWorksheet");
    EXPECT_EQ(recorder.messages(),
              Messaggi{nonConsentita(QStringLiteral("Il nome worksheet \"foglio1\" è già stato usato nel record ID 201"))});
    EXPECT_EQ(righe(QStringLiteral("SELECT ID, IDTEMPLATE, NOMEWORKSHEET FROM ZEMXLSWORKSHEETS WHERE ID=11")),
              lista({"11|2|Foglio2"}));
    EXPECT_EQ(idCorrente(*worksheets()), QStringLiteral("11"));
}

TEST_F(XlsTemplateFormTest, TheLastWorksheetOrFieldOfAnActiveTemplateStays)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    // On opening, template 1 is current and active, with one worksheet and one field. Both deletes
    // are refused without a question.
    premi("ButtonEliminaWorksheet");
    premi("ButtonEliminaField");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{nonConsentita(kUltimoWorksheet), nonConsentita(kUltimoField)}));
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSWORKSHEETS WHERE IDTEMPLATE=1")), lista({"1"}));

    // Of an inactive template they go, once confirmed.
    recorder.clear();
    seleziona(*templates(), 2);
    attendiDettagli();
    // Answers are used in order: No to the first worksheet delete, Yes to the second, and Yes to
    // the field.
    recorder.answer({false, true, true});
    premi("ButtonEliminaWorksheet");
    premi("ButtonEliminaWorksheet");
    premi("ButtonEliminaField");
    EXPECT_EQ(recorder.messages(), (Messaggi{domanda(QStringLiteral("Eliminare il WorkSheet corrente?")),
                                             domanda(QStringLiteral("Eliminare il WorkSheet corrente?")),
                                             domanda(QStringLiteral("Eliminare il Field corrente?"))}));
    // Template 2's worksheet and field are gone; template 1's rows 10 and 20 remain.
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSWORKSHEETS")), lista({"10"}));
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSFIELD")), lista({"20"}));
    EXPECT_EQ(worksheets()->model()->rowCount(), 0);
    EXPECT_EQ(field()->model()->rowCount(), 0);

    // With a second one, an active template may lose one.
    recorder.clear();
    seleziona(*templates(), 1);
    attendiDettagli();
    // A second field for template 1 is written outside the grid.
    tmp.exec(QStringLiteral("INSERT INTO ZEMXLSFIELD (ID, IDTEMPLATE, CAMPOCOLLEGATO) VALUES (22, 1, 'PREZZO')"));
    field()->SorgenteDati()->Close();
    // The grid's transaction is rolled back between Close and Open, and the reopened grid then
    // reads field 22.
    field()->SorgenteDati()->Transaction().rollback();
    field()->SorgenteDati()->Open();
    recorder.answer(true);
    // Field 20 is current. With 22 left, the active template keeps a field, so the delete goes
    // through and 22 becomes current.
    premi("ButtonEliminaField");
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMXLSFIELD")), lista({"22"}));
    EXPECT_EQ(idCorrente(*field()), QStringLiteral("22"));
}

TEST_F(XlsTemplateFormTest, FieldsAreCreatedAndEditedThroughTheirDialog)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    dialoghi.poi([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Zem XLS Field") + kUtenteDitta);
        // The new field gets ID 301 and template 1.
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("ID")), QStringLiteral("301"));
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("IDTEMPLATE")), QStringLiteral("1"));
        Dialoghi::scrivi(d, QStringLiteral("COLONNAABBINATAALCAMPO"), QStringLiteral("AB"));
        Dialoghi::scrivi(d, QStringLiteral("CAMPOCOLLEGATO"), QStringLiteral("DESCRIZIONE"));
        Dialoghi::scrivi(d, QStringLiteral("CELLAVERIFICA"), QStringLiteral("A1"));
        Dialoghi::scrivi(d, QStringLiteral("VALOREVERIFICA"), QStringLiteral("LISTINO"));
        Dialoghi::spunta(d, QStringLiteral("CONTROLLODUPLICAZ"), true);
        Dialoghi::ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    premi("ButtonNuovoField");
    EXPECT_TRUE(recorder.messages().empty());
    // Stored order is ID, IDTEMPLATE, COLONNAABBINATAALCAMPO, CAMPOCOLLEGATO, CELLAVERIFICA,
    // VALOREVERIFICA, TIPOCAMPO, CONTROLLODUPLICAZ. TIPOCAMPO, never typed, is NULL, and the
    // ticked box is 1.
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD WHERE ID=301")),
              lista({"301|1|AB|DESCRIZIONE|A1|LISTINO|NULL|1"}));
    EXPECT_EQ(colonna(*field(), QStringLiteral("ID")), lista({"20", "301"}));
    EXPECT_EQ(idCorrente(*field()), QStringLiteral("301"));

    seleziona(*field(), 20);
    dialoghi.poi([](QDialog &d) {
        Dialoghi::spunta(d, QStringLiteral("CONTROLLODUPLICAZ"), false);
        // An emptied input is stored as NULL, as CAMPOCOLLEGATO in the row below shows.
        Dialoghi::scrivi(d, QStringLiteral("CAMPOCOLLEGATO"), QString());
        Dialoghi::scrivi(d, QStringLiteral("TIPOCAMPO"), QStringLiteral("STRINGA"));
        Dialoghi::ok(d);
    });
    premi("ButtonEditaField");
    EXPECT_TRUE(recorder.messages().empty());
    // An unticked box is stored as 0, not NULL.
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMXLSFIELD WHERE ID=20")), lista({"20|1|A|NULL|NULL|NULL|STRINGA|0"}));
    EXPECT_EQ(idCorrente(*field()), QStringLiteral("20"));

    // Cancel leaves it.
    dialoghi.poi([](QDialog &d) {
        Dialoghi::scrivi(d, QStringLiteral("TIPOCAMPO"), QStringLiteral("DATA"));
        Dialoghi::annulla(d);
    });
    premi("ButtonEditaField");
    EXPECT_EQ(righe(QStringLiteral("SELECT TIPOCAMPO FROM ZEMXLSFIELD WHERE ID=20")), lista({"STRINGA"}));
}

// The detail grids follow the template grid half a second later; a command
// in between works on the template its row belongs to.
TEST_F(XlsTemplateFormTest, DetailRulesLookAtTheTemplateTheRowBelongsTo)
{
    datiDiBase();
    // Opened as in the timer test, so the details trail each selection.
    ASSERT_NE(apri(true), nullptr);
    attendiDettagli();
    ASSERT_EQ(colonna(*worksheets(), QStringLiteral("ID")), lista({"10"}));

    // Template 2 (inactive) is chosen; the grids still show template 1's
    // only worksheet and field, and template 1 is active.
    seleziona(*templates(), 2);
    // The timer is pending, so the detail grids have not reloaded yet.
    ASSERT_TRUE(timer()->isActive());
    // Both refusals come from template 1, the owner of the rows shown, being active; template 2,
    // now current, is inactive.
    premi("ButtonEliminaWorksheet");
    premi("ButtonEliminaField");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{nonConsentita(kUltimoWorksheet), nonConsentita(kUltimoField)}));
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMXLSWORKSHEETS WHERE IDTEMPLATE=1")), lista({"1"}));

    // Template 3 (another file) is chosen; worksheet 10 of template 1 is
    // renamed: the names of template 1's file count.
    recorder.clear();
    seleziona(*templates(), 3);
    ASSERT_TRUE(timer()->isActive());
    dialoghi.poi([](QDialog &d) {
        // The dialog shows IDTEMPLATE 1, the owner of worksheet 10, even though template 3 is
        // current.
        EXPECT_EQ(Dialoghi::testo(d, QStringLiteral("IDTEMPLATE")), QStringLiteral("1"));
        Dialoghi::scrivi(d, QStringLiteral("NOMEWORKSHEET"), QStringLiteral("Foglio2"));
        Dialoghi::ok(d);
        // The OK is refused, then Cancel closes the dialog, so nothing is renamed.
        Dialoghi::annulla(d);
    });
    premi("ButtonEditaWorksheet");
    EXPECT_EQ(recorder.messages(),
              Messaggi{nonConsentita(QStringLiteral("Il nome worksheet \"Foglio2\" è già stato usato nel template record "
                                                    "ID 2 che è collegato allo stesso file del template corrente "
                                                    "(\"listino.xlsx\")"))});
    EXPECT_EQ(righe(QStringLiteral("SELECT NOMEWORKSHEET FROM ZEMXLSWORKSHEETS WHERE ID=10")), lista({"Foglio1"}));
}

// ---------------------------------------------------------------- closing

TEST_F(XlsTemplateFormTest, PositionAndLayoutsAreStoredOnCloseAndThePositionComesBackOnShow)
{
    datiDiBase();
    ASSERT_NE(apri(), nullptr);
    finestra()->move(60, 40);
    finestra()->resize(1000, 650);
    premi("ButtonChiudi");
    // Delivers pending deferred deletions, so the closed window is destroyed before the stored
    // rows are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The position and size are stored as one row for this user and window, read back here as a
    // single joined string.
    EXPECT_EQ(righe(QStringLiteral("SELECT POSX||'|'||POSY||'|'||DIMX||'|'||DIMY FROM STOPOS1"
                                   " WHERE CODICEPROGETTO=534 AND CODICESITUAZIONE=6 AND CODICEUTENTE=1")),
              lista({"60|40|1000|650"}));
    // Grid layouts are stored under three situations, with 14, 3 and 8 rows.
    EXPECT_EQ(righe(QStringLiteral("SELECT CODICESITUAZIONE, COUNT(*) FROM STOASP1 WHERE CODICEPROGETTO=534"
                                   " AND CODICEUTENTE=1 GROUP BY CODICESITUAZIONE")),
              lista({"7|14", "8|3", "9|8"}));

    ASSERT_NE(apri(), nullptr);
    // Reopening puts the window back at the position and size stored on close.
    EXPECT_EQ(finestra()->pos(), QPoint(60, 40));
    EXPECT_EQ(finestra()->size(), QSize(1000, 650));
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
