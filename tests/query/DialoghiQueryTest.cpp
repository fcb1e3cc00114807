// The query window's input dialogs and its lock dialog, offscreen, each on
// its own: what they show, the result each way out leaves, their checks.
#include "dialogs/EditData.h"
#include "platform/MessageRecorder.h"
#include "query/BloccaQForm.h"
#include "query/EditCondForm.h"
#include "query/ElabAvanForm.h"
#include "query/EliminaForm.h"
#include "query/FormuleForm.h"
#include "query/ListTabForm.h"
#include "query/ListaCampi.h"
#include "query/QueryFixture.h"
#include "query/RangeForm.h"
#include "query/UlmDataForm.h"
#include "query/UlmIn1Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// Looks up a descendant widget of type W by object name. A missing one is recorded as a non-fatal
// failure that names it, and nullptr is still returned, so the test goes on to its next check.
template <class W>
W *trova(const QWidget &d, const char *nome)
{
    W *w = d.findChild<W *>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

// Clicks the button found by its object name, the same name the dialogs give their buttons.
void clicca(const QWidget &d, const char *nome) { trova<QAbstractButton>(d, nome)->click(); }

// Builds the warning the dialogs are expected to raise: kind Warning, title "Attenzione", and the
// text read as UTF-8 so accented literals compare equal.
RecordedMessage avviso(const char *testo) { return {Kind::Warning, QStringLiteral("Attenzione"), QString::fromUtf8(testo)}; }

// A field list as the window holds it: fields of the main table, a joined
// table and a lock row.
void Riempi(TListaCampi &lista, const std::vector<RigaCampo> &righe)
{
    // The list is emptied and refilled inside one Caricamento scope, which ends when the function
    // returns. Calling it again replaces the rows; it does not add to them.
    TListaCampi::Caricamento caricamento(lista);
    lista.Svuota();
    for (const RigaCampo &r : righe)
        lista.Appendi(r);
}

// The expectations below rely on these kind codes. The formula combo offers only the 0 and 1 rows:
// CODICE, CLIENTE and A.RAGSOC. The removal combo offers the "X = Y" rows of kind 9 (CLIENTI = A
// and ZONE = C) but not AGENTI = B, whose kind is 3.
const std::vector<RigaCampo> kListaConJoin = {
    {1, "CODICE", 1, ""},      {2, "CLIENTE", 0, "rossi"},   {3, "NOTE", 5, ""},
    {4, "CLIENTI = A", 9, ""}, {5, "A.CODICE", 8, "CODCLI"}, {6, "A.RAGSOC", 1, ""},
    {7, "AGENTI = B", 3, ""},  {8, "B.CODICE", 8, "CODAGE"}, {9, "ZONE = C", 9, "P"},
    {10, "C.CODICE", 8, "B.ZONA"},
};

// Each test gets a fresh ScopedMessageRecorder. It collects the messages the dialogs raise, so
// tests compare them as values and no box is shown.
class DialoghiTest : public ::testing::Test
{
protected:
    messages::ScopedMessageRecorder recorder;
};

// Each of seven dialogs is left three ways: its OK button, its cancel button, and closing the
// window. The test then checks the Risultato that each way leaves.
TEST_F(DialoghiTest, EachWayOutLeavesItsResult)
{
    // The order tables are needed because TListTabForm lists the database's tables when it is
    // built.
    TempDatabase tmp;
    CreaTabelleOrdini(tmp);
    TListaCampi campi;
    Riempi(campi, kListaConJoin);
    // Each case holds a name for failure output, a factory for a fresh dialog, a reader for its
    // Risultato, the object names of its OK and cancel buttons, and the expected result after OK,
    // cancel and close. OK gives 1 and cancel gives 2 everywhere. Closing gives 0 for TRangeForm,
    // TUlmIn1Form, TUlmDataForm and TListTabForm, but 2 for the other three.
    const struct
    {
        const char *nome;
        std::function<QDialog *()> crea;
        std::function<int(QDialog &)> risultato;
        const char *ok, *annulla;
        int dopoOk, dopoAnnulla, dopoChiusura;
    } casi[] = {
        {"TRangeForm", [] { return new TRangeForm(nullptr, QStringLiteral("Valore")); },
         [](QDialog &d) { return static_cast<TRangeForm &>(d).Risultato; }, "OKBtn", "CancelBtn", 1, 2, 0},
        {"TFormuleForm",
         [&] {
             // A non-empty formula is set so that OK passes the empty-formula check. That check
             // would add a warning and break the final empty-recorder expectation.
             auto *d = new TFormuleForm(nullptr, campi, 0);
             d->EditFormula->setText(QStringLiteral("CODICE+1"));
             return d;
         },
         [](QDialog &d) { return static_cast<TFormuleForm &>(d).Risultato; }, "OKBtn", "CancelBtn", 1, 2, 2},
        {"TEliminaForm", [&] { return new TEliminaForm(nullptr, campi); },
         [](QDialog &d) { return static_cast<TEliminaForm &>(d).Risultato; }, "OKBtn", "CancelBtn", 1, 2, 2},
        {"TEditCondForm", [] { return new TEditCondForm(nullptr, QStringLiteral("(A=1)")); },
         [](QDialog &d) { return static_cast<TEditCondForm &>(d).Risultato; }, "ButtonOK", "ButtonCancel", 1, 2, 2},
        {"TUlmIn1Form", [] { return new TUlmIn1Form(nullptr); },
         [](QDialog &d) { return static_cast<TUlmIn1Form &>(d).Risultato; }, "OKBtn", "CancelBtn", 1, 2, 0},
        {"TUlmDataForm", [] { return new TUlmDataForm(nullptr); },
         [](QDialog &d) { return static_cast<TUlmDataForm &>(d).Risultato; }, "OKBtn", "CancelBtn", 1, 2, 0},
        {"TListTabForm", [&] { return new TListTabForm(nullptr, tmp.db()); },
         [](QDialog &d) { return static_cast<TListTabForm &>(d).Risultato; }, "ButtonApri", "ButtonAnnulla", 1, 2,
         0},
    };
    for (const auto &c : casi) {
        // via 0 presses OK, via 1 presses cancel, and via 2 closes the window directly.
        for (int via = 0; via < 3; ++via) {
            // A new dialog is built for every way out, so no Risultato carries over from the
            // previous one. unique_ptr deletes it at the end of the iteration.
            std::unique_ptr<QDialog> d(c.crea());
            // The dialog is shown first, so the isVisible check proves that the way out hid it.
            d->show();
            if (via == 0)
                clicca(*d, c.ok);
            else if (via == 1)
                clicca(*d, c.annulla);
            else
                d->close();
            EXPECT_FALSE(d->isVisible()) << c.nome << via;
            // The expected value is chosen by via. For example, TRangeForm at via 2 expects
            // dopoChiusura, which is 0.
            EXPECT_EQ(c.risultato(*d), via == 0 ? c.dopoOk : via == 1 ? c.dopoAnnulla : c.dopoChiusura)
                << c.nome << " way out " << via;
        }
    }
    // Across all 21 runs (7 dialogs × 3 ways), no dialog may raise any message.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(DialoghiTest, RangeShowsTheFieldsOfItsKind)
{
    // Only the exact text "Data" puts the dialog in date mode; "Valore" takes the plain-edit
    // layout.
    for (const char *tipo : {"Data", "Valore"}) {
        TRangeForm d(nullptr, QString::fromLatin1(tipo));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const bool date = QLatin1String(tipo) == QLatin1String("Data");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Range Valori"));
        // Date mode shows the two date edits and hides the two plain ones; value mode does the
        // reverse.
        EXPECT_EQ(d.EditData1->isVisible(), date);
        EXPECT_EQ(d.EditData2->isVisible(), date);
        EXPECT_EQ(d.Edit1->isVisible(), !date);
        EXPECT_EQ(d.Edit2->isVisible(), !date);
        // Focus lands on the "from" edit of the visible pair. The cast gives both branches of the
        // conditional a common pointer type.
        EXPECT_EQ(QApplication::focusWidget(), date ? static_cast<QWidget *>(d.EditData1) : d.Edit1) << tipo;
        QStringList etichette;
        // Labels are gathered in the order findChildren returns them. The comparison needs exactly
        // these three texts, in this order, for both kinds.
        for (const QLabel *l : d.findChildren<QLabel *>())
            etichette << l->text();
        EXPECT_EQ(etichette, (QStringList{"Inserisci i valori dell' intervallo", "iniziale:", "finale  :"}));
    }
}

TEST_F(DialoghiTest, RangeChecksItsEnds)
{
    const QString rifiuto = QStringLiteral("Impostare correttamente i valori del range");
    // Traces of the cases. "1,5" against "1.25" reads both as numbers, 1.5 > 1.25, so the range is
    // refused. "10" against "9a" compares as texts, and '1' < '9' accepts it, although numerically
    // 10 > 9. "2.000,5" against "3" is not a number either, so '2' < '3' accepts it. A two-digit
    // year such as 24 is rewritten to 2024.
    const struct
    {
        const char *nome, *tipo, *da, *a;
        // The expected Risultato after OK: 1 accepted, 0 refused. Either way the dialog hides (see
        // the isVisible check below), so a refusal is told apart only by this value and the
        // warning.
        int risultato;
        // A date end is rewritten to dd/mm/yyyy even when the other end makes the range fail. In
        // "a bad date", 1/3/2024 still becomes 01/03/2024 while 31/02/2024 stays as typed.
        const char *daDopo, *aDopo; // the texts after OK
    } casi[] = {
        {"numbers in order", "Valore", "9", "10", 1, "9", "10"},
        {"numbers the wrong way", "Valore", "10", "9", 0, "10", "9"},
        {"decimal comma and point", "Valore", "1,5", "1.25", 0, "1,5", "1.25"},
        {"signed numbers", "Valore", "-2", "+1", 1, "-2", "+1"},
        {"equal numbers", "Valore", "2,0", "2", 1, "2,0", "2"},
        {"texts in order", "Valore", "abc", "abd", 1, "abc", "abd"},
        {"texts the wrong way", "Valore", "b", "a", 0, "b", "a"},
        // A number and a text compare as texts; a grouped number is no number.
        {"number and text", "Valore", "10", "9a", 1, "10", "9a"},
        {"grouped thousands as text", "Valore", "2.000,5", "3", 1, "2.000,5", "3"},
        {"only from", "Valore", "100", "", 1, "100", ""},
        {"only to", "Valore", "", "100", 1, "", "100"},
        {"dates rewritten", "Data", "1/2/2024", "03/02/24", 1, "01/02/2024", "03/02/2024"},
        {"dates the wrong way are no fault here", "Data", "05/03/2024", "01/01/2024", 1, "05/03/2024", "01/01/2024"},
        {"a bad date", "Data", "31/02/2024", "1/3/2024", 0, "31/02/2024", "01/03/2024"},
        {"only the date from", "Data", "7/1/24", "", 1, "07/01/2024", ""},
        {"nothing", "Valore", "", "", 1, "", ""},
    };
    for (const auto &c : casi) {
        // Cleared for each case, so only this case's messages are compared.
        recorder.clear();
        TRangeForm d(nullptr, QString::fromLatin1(c.tipo));
        const bool date = QLatin1String(c.tipo) == QLatin1String("Data");
        // The edits are picked by kind. The casts give the conditional a common QLineEdit type for
        // the date edits and the plain ones.
        QLineEdit *da = date ? static_cast<QLineEdit *>(d.EditData1) : d.Edit1;
        QLineEdit *a = date ? static_cast<QLineEdit *>(d.EditData2) : d.Edit2;
        // Texts are set before showing and without typing, so any check or rewrite seen afterwards
        // comes from OK alone.
        da->setText(QString::fromUtf8(c.da));
        a->setText(QString::fromUtf8(c.a));
        d.show();
        clicca(d, "OKBtn");
        EXPECT_FALSE(d.isVisible()) << c.nome;
        EXPECT_EQ(d.Risultato, c.risultato) << c.nome;
        EXPECT_EQ(da->text(), QString::fromUtf8(c.daDopo)) << c.nome;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.aDopo)) << c.nome;
        // A refusal raises exactly one warning with the single refusal text; an acceptance raises
        // none.
        const std::vector<RecordedMessage> attesi =
            c.risultato == 1 ? std::vector<RecordedMessage>{}
                             : std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), rifiuto}};
        EXPECT_EQ(recorder.messages(), attesi) << c.nome;
    }
}

TEST_F(DialoghiTest, RangeRewritesADateWhenLeavingIt)
{
    TRangeForm d(nullptr, QStringLiteral("Data"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.EditData1->setFocus();
    // Typed key by key, then Tab moves focus away. Leaving the edit rewrites "5/3/2024" to
    // "05/03/2024".
    QTest::keyClicks(d.EditData1, QStringLiteral("5/3/2024"));
    QTest::keyClick(d.EditData1, Qt::Key_Tab);
    EXPECT_EQ(d.EditData1->text(), QStringLiteral("05/03/2024"));
    // What is no date stays as typed until OK.
    d.EditData2->setFocus();
    // Leaving an edit that holds no date neither rewrites it nor warns. That check waits for OK.
    QTest::keyClicks(d.EditData2, QStringLiteral("x"));
    d.EditData1->setFocus();
    EXPECT_EQ(d.EditData2->text(), QStringLiteral("x"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(DialoghiTest, FormulaOffersTheFieldsAndRefusesAnEmptyFormula)
{
    TListaCampi campi;
    Riempi(campi, kListaConJoin);
    {
        // On a shown field that is no 0 or 1 row, the combo still starts on it.
        TFormuleForm d(nullptr, campi, 2);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Inserisci Formule"));
        QStringList voci;
        for (int i = 0; i < d.EditNomiCampi->count(); ++i)
            voci << d.EditNomiCampi->itemText(i);
        EXPECT_EQ(voci, (QStringList{"CODICE", "CLIENTE", "A.RAGSOC"}));
        // currentText differs from every item, so the combo shows a text that is not in its list.
        EXPECT_EQ(d.EditNomiCampi->currentText(), QStringLiteral("NOTE"));
        EXPECT_EQ(d.EditFormula->text(), QString());
        EXPECT_EQ(d.EditNomeCampoRisposta->text(), QString());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.EditFormula);

        // The combo's field goes at the end of the formula as it is.
        d.EditFormula->setText(QStringLiteral("SUM("));
        // Index 2 is A.RAGSOC. The button appends it to the formula with no separator: "SUM("
        // becomes "SUM(A.RAGSOC".
        d.EditNomiCampi->setCurrentIndex(2);
        clicca(d, "ButtonAggiungiCampo");
        EXPECT_EQ(d.EditFormula->text(), QStringLiteral("SUM(A.RAGSOC"));
        QStringList testi;
        for (const QLabel *l : d.findChildren<QLabel *>())
            testi << l->text();
        // Only a sample of the help labels is checked, by containment, so other labels may be
        // added freely.
        for (const char *testo : {"Formula:", "Nome campo di risposta:", "fra numeri:", "x/y", "fra date:", "x-n",
                                  "fra stringhe:", "UPPER()", "SUMNOGROUP", "Funzioni procedurali:*", "INTEROKVT",
                                  "Parametri SOMMAPROG: (CampoDaSommare,CampoOrdinamento1,..CampoOrdinamentoN)",
                                  "- In generale si consiglia di usare una funzione procedurale da sola "})
            EXPECT_TRUE(testi.contains(QString::fromUtf8(testo))) << testo;
    }
    // A fresh dialog with an empty formula. OK refuses: it hides the dialog and leaves Risultato
    // 2, the same as cancel, along with one warning.
    TFormuleForm d(nullptr, campi, 0);
    d.show();
    clicca(d, "OKBtn");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Risultato, 2);
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso("Formula non impostata!")}));
}

TEST_F(DialoghiTest, RemovalOffersTheLeftJoinedTables)
{
    TListaCampi campi;
    Riempi(campi, kListaConJoin);
    TEliminaForm d(nullptr, campi);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Elimina tabella collegata"));
    // Only the two kind-9 table rows are listed, in list order. AGENTI = B (kind 3) is left out.
    ASSERT_EQ(d.EditNomeTabella->count(), 2);
    EXPECT_EQ(d.EditNomeTabella->itemText(0), QStringLiteral("CLIENTI = A"));
    EXPECT_EQ(d.EditNomeTabella->itemText(1), QStringLiteral("ZONE = C"));

    // With no table row at all, the combo stays empty and its current text is an empty string.
    Riempi(campi, {{1, "CODICE", 1, ""}});
    TEliminaForm vuoto(nullptr, campi);
    EXPECT_EQ(vuoto.EditNomeTabella->count(), 0);
    EXPECT_EQ(vuoto.EditNomeTabella->currentText(), QString());
}

TEST_F(DialoghiTest, ConditionEditorValueAndDate)
{
    TEditCondForm cond(nullptr, QStringLiteral("(A=1)\r\nOR (B=2)"));
    EXPECT_EQ(cond.windowTitle(), QStringLiteral("EDITAZIONE CONDIZIONE QUERY"));
    // The CRLF in the condition passed in comes back as a single LF in the memo's plain text.
    EXPECT_EQ(cond.Memo1->toPlainText(), QStringLiteral("(A=1)\nOR (B=2)"));

    TUlmIn1Form valore(nullptr);
    TUlmDataForm data(nullptr);
    // Both dialogs keep the default "Dialog" title. Each is shown and waited on until active
    // before its focus is checked.
    for (QDialog *d : {static_cast<QDialog *>(&valore), static_cast<QDialog *>(&data)}) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Dialog"));
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    EXPECT_EQ(trova<QLabel>(valore, "Label1")->text(), QStringLiteral("Inserisci il valore:"));
    EXPECT_EQ(trova<QLabel>(data, "Label1")->text(), QStringLiteral("Inserisci la data:"));
    EXPECT_EQ(valore.Edit1->text(), QString());
    EXPECT_EQ(data.focusWidget(), data.EditData1);
    // The date edit guides the typing.
    QTest::keyClicks(data.EditData1, QStringLiteral("0502"));
    EXPECT_EQ(data.EditData1->text(), QStringLiteral("05/02/"));
}

TEST_F(DialoghiTest, TablePickerListsTheUserTables)
{
    TempDatabase tmp;
    CreaTabelleOrdini(tmp);
    // The view is created to show that views are not listed. The list holds only the tables, in
    // name order.
    tmp.exec(QStringLiteral("CREATE VIEW VISTA_CLIENTI AS SELECT CODICE FROM CLIENTI"));
    TListTabForm d(nullptr, tmp.db());
    QStringList nomi;
    for (int i = 0; i < d.ListBoxTabelle->count(); ++i)
        nomi << d.ListBoxTabelle->item(i)->text();
    EXPECT_EQ(nomi, (QStringList{"AGENTI", "CLIENTI", "ORDINI", "TMP_RSUCC0007_0001", "ZONE"}));
    // Nothing is selected yet, so the chosen name is empty.
    EXPECT_EQ(d.NomeTabella(), QString());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // A double click takes the item.
    const QRect r = d.ListBoxTabelle->visualItemRect(d.ListBoxTabelle->item(1));
    QTest::mouseClick(d.ListBoxTabelle->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(d.ListBoxTabelle->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Risultato, 1);
    EXPECT_EQ(d.NomeTabella(), QStringLiteral("CLIENTI"));
}

// Each button of the advanced actions: its checks in order with their
// message, or its word.
TEST_F(DialoghiTest, AdvancedActionsRefuseOrAnswerTheirWord)
{
    // Field order matches the constructor's arguments below: level, successiva, affiancata,
    // bloccata.
    struct Stato
    {
        int livello = 0;
        bool successiva = false, affiancata = false, bloccata = false;
    };
    const struct
    {
        // Checks run in a fixed order, and the first failing one gives the message.
        // ButtonCampiVisibili on a blocked successiva query reports "bloccata" before
        // "successiva". ButtonEliminaSuccessiva with level 1 and no successiva reports that first,
        // and with level 0 reports "query iniziale" before "query bloccata".
        const char *pulsante;
        Stato stato;
        const char *messaggio; // empty: accepted
        // The word the dialog writes into azione when the button is accepted. ButtonChiudi is
        // accepted with an empty word.
        const char *parola;
    } casi[] = {
        {"ButtonCampiVisibili", {}, "", "CampiVisibili"},
        {"ButtonCampiVisibili", {1, true, false, true}, "Attenzione: operazione non possibile, la Query è bloccata!", ""},
        {"ButtonCampiVisibili", {1, true, false, false}, "Attenzione: operazione non possibile, la Query è successiva!",
         ""},
        {"ButtonBloccaQuery", {0, false, false, true}, "", "BloccaQuery"},
        {"ButtonBloccaQuery", {0, false, true, true}, "Attenzione: operazione non possibile, la Query è affiancata!", ""},
        {"ButtonAggiungiAffiancata", {0, false, true, true}, "", "QueryAffiancata"},
        {"ButtonAggiungiAffiancata", {}, "Attenzione: operazione non possibile, la Query deve essere bloccata!", ""},
        {"ButtonTogliAffiancata", {0, false, true, true}, "", "TogliQueryAffiancata"},
        {"ButtonTogliAffiancata", {0, false, false, true},
         "Attenzione: operazione non possibile, la Query deve avere almeno un affiancamento!", ""},
        {"ButtonPassaPrecedente", {2, true, false, false}, "", "PassaPrecedente"},
        {"ButtonPassaPrecedente", {}, "Attenzione: operazione non possibile, la Query non è successiva!", ""},
        {"ButtonPassaPrecedente", {0, true, false, false},
         "Attenzione: operazione non possibile, nessuna query precedente!", ""},
        {"ButtonPassaSuccessiva", {0, true, true, true}, "", "PassaSuccessiva"},
        {"ButtonEliminaSuccessiva", {1, true, false, false}, "", "EliminaSuccessiva"},
        {"ButtonEliminaSuccessiva", {1, false, false, true},
         "Attenzione: operazione non possibile, nessuna query successiva presente!", ""},
        {"ButtonEliminaSuccessiva", {0, true, false, true}, "Attenzione: operazione non possibile, query iniziale!", ""},
        {"ButtonEliminaSuccessiva", {1, true, false, true}, "Attenzione: operazione non possibile, query bloccata!", ""},
        {"ButtonChiudi", {}, "", ""},
    };
    for (const auto &c : casi) {
        recorder.clear();
        // Starting from "prima" shows that the dialog writes azione every time: refused clicks and
        // ButtonChiudi leave it empty.
        QString azione = QStringLiteral("prima");
        TElabAvanForm d(nullptr, c.stato.livello, c.stato.successiva, c.stato.affiancata, c.stato.bloccata, azione,
                        QStringLiteral("Ditta Uno"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Elaborazioni avanzate - Ditta: Ditta Uno"));
        d.show();
        clicca(d, c.pulsante);
        // An empty message marks acceptance. A refusal keeps the dialog open with one warning,
        // while an acceptance hides it silently.
        const bool rifiutata = *c.messaggio != '\0';
        EXPECT_EQ(d.isVisible(), rifiutata) << c.pulsante << ' ' << c.messaggio;
        EXPECT_EQ(azione, QString::fromUtf8(c.parola)) << c.pulsante << ' ' << c.messaggio;
        EXPECT_EQ(recorder.messages(),
                  rifiutata ? std::vector<RecordedMessage>{avviso(c.messaggio)} : std::vector<RecordedMessage>{})
            << c.pulsante;
    }
    QString azione;
    TElabAvanForm d(nullptr, 0, false, false, false, azione, {});
    EXPECT_EQ(trova<QGroupBox>(d, "GroupBoxUnione")->title(), QStringLiteral("Affiancamento tramite UNION"));
    // Eight buttons, exactly the eight named in the table above.
    EXPECT_EQ(d.findChildren<QAbstractButton *>().size(), 8);
    d.show();
    // Closing the window without a button leaves azione empty.
    d.close();
    EXPECT_EQ(azione, QString());
}

// ---------------------------------------------------------------- lock

TEST(BloccaQFormTest, LockTextOfAKey)
{
    // Worked out by hand: NOT((c AND 0x71) OR (previous AND 0x8E)), the
    // first character's previous being the last.
    EXPECT_EQ(TBloccaQForm::CriptaChiave(QStringLiteral("ABCDEF")), QStringLiteral("184 191 188 189 186 187"));
    // A character outside Latin-1 still gives one number, so six characters give six numbers.
    EXPECT_EQ(TBloccaQForm::CriptaChiave(QStringLiteral("€12345")), QStringLiteral("251 78 207 204 205 202"));
    EXPECT_EQ(TBloccaQForm::CriptaChiave(QStringLiteral("qŽqŽqŽ")), QStringLiteral("0 255 0 255 0 255"));
    // Worked case: for 'A' (0x41) the previous character is the last one, 'B' (0x42). (0x41 AND
    // 0x71) OR (0x42 AND 0x8E) is 0x43, and NOT gives 0xBC = 188. For 'B': 0x40 OR 0x00 is 0x40,
    // and NOT gives 191.
    EXPECT_EQ(TBloccaQForm::CriptaChiave(QStringLiteral("AB")), QStringLiteral("188 191"));
}

class BloccoTest : public ::testing::Test
{
public:
    // Libera has no lock row. Semplice has a "QUERY BLOCCATA" row with an empty condition.
    // ConChiave has the same row holding the lock text of "ABCDEF".
    enum class Stato { Libera, Semplice, ConChiave };

    // A list of two fields, locked as asked; the dialog opened on it.
    void apri(Stato stato)
    {
        // The previous dialog and its Caricamento are dropped, in that order, before the list is
        // refilled.
        d.reset();
        caricamento.reset();
        Riempi(campi, {{1, "CODICE", 1, ""}, {2, "CLIENTE", 0, ""}});
        // The free rows are always loaded first. A locked state then replaces them with the same
        // two fields plus the kind-7 lock row.
        if (stato != Stato::Libera)
            Riempi(campi, {{1, "CODICE", 1, ""},
                           {2, "CLIENTE", 0, ""},
                           {3, "QUERY BLOCCATA", 7, stato == Stato::ConChiave ? chiaveABCDEF : QString()}});
        // The flag is handed to the dialog, which writes it back at OK. EveryTransition checks the
        // value left here.
        bloccata = stato != Stato::Libera;
        // A Caricamento is held on the list for the dialog's whole life and released only by the
        // next apri or the fixture's end.
        caricamento = std::make_unique<TListaCampi::Caricamento>(campi);
        d = std::make_unique<TBloccaQForm>(nullptr, bloccata, QStringLiteral("Ditta Uno"), campi);
        d->show();
    }
    QCheckBox *queryBloccata() { return trova<QCheckBox>(*d, "ButtonQueryBloccata"); }
    QCheckBox *conChiave() { return trova<QCheckBox>(*d, "ButtonBloccoConChiave"); }
    QWidget *pannello() { return trova<QWidget>(*d, "Panel2"); }
    QLineEdit *chiave() { return trova<QLineEdit>(*d, "EditChiave"); }
    void accetta(const QString &k)
    {
        chiave()->setText(k);
        clicca(*d, "ButtonAccettaChiave");
    }
    std::vector<RigaCampo> righeBloccate(const QString &condizione)
    {
        return {{1, "CODICE", 1, ""}, {2, "CLIENTE", 0, ""}, {3, "QUERY BLOCCATA", 7, condizione}};
    }

    // The lock text that CriptaChiave gives for "ABCDEF", as checked in LockTextOfAKey.
    const QString chiaveABCDEF = QStringLiteral("184 191 188 189 186 187");
    const std::vector<RigaCampo> libere = {{1, "CODICE", 1, ""}, {2, "CLIENTE", 0, ""}};
    messages::ScopedMessageRecorder recorder;
    TListaCampi campi;
    bool bloccata = false;
    std::unique_ptr<TListaCampi::Caricamento> caricamento;
    std::unique_ptr<TBloccaQForm> d;
};

TEST_F(BloccoTest, OpensOnTheStateOfTheLockRow)
{
    apri(Stato::Libera);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Elaborazione Blocco/Sblocco query - Ditta: Ditta Uno"));
    // A free query opens unticked, with the key box and the key panel hidden. The key edit takes
    // at most six characters.
    EXPECT_FALSE(queryBloccata()->isChecked());
    EXPECT_FALSE(conChiave()->isVisible());
    EXPECT_FALSE(pannello()->isVisible());
    EXPECT_EQ(chiave()->maxLength(), 6);
    // Ticking shows the next step; a key disables the simple lock's box.
    queryBloccata()->click();
    EXPECT_TRUE(conChiave()->isVisible());
    conChiave()->click();
    EXPECT_TRUE(pannello()->isVisible());
    EXPECT_FALSE(queryBloccata()->isEnabled());
    conChiave()->click();
    EXPECT_FALSE(pannello()->isVisible());
    EXPECT_TRUE(queryBloccata()->isEnabled());
    queryBloccata()->click();
    EXPECT_FALSE(conChiave()->isVisible());

    apri(Stato::Semplice);
    EXPECT_TRUE(queryBloccata()->isChecked());
    EXPECT_TRUE(queryBloccata()->isEnabled());
    EXPECT_TRUE(conChiave()->isVisible());
    EXPECT_FALSE(conChiave()->isChecked());
    EXPECT_FALSE(pannello()->isVisible());

    // A keyed lock opens with both boxes ticked and disabled. They stay locked until the right key
    // is accepted.
    apri(Stato::ConChiave);
    EXPECT_TRUE(queryBloccata()->isChecked());
    EXPECT_TRUE(conChiave()->isChecked());
    EXPECT_TRUE(pannello()->isVisible());
    EXPECT_FALSE(queryBloccata()->isEnabled());
    EXPECT_FALSE(conChiave()->isEnabled());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(BloccoTest, EveryTransition)
{
    const QString nuova = QStringLiteral("Nuova chiave corretta");
    const struct
    {
        const char *nome;
        Stato da;
        // passi acts on the open dialog before OK. righe, bloccata and messaggi are the list, the
        // flag and the messages expected, in order, after OK.
        std::function<void(BloccoTest &)> passi;
        std::vector<RigaCampo> righe;
        bool bloccata;
        // Traces of the cases. Accepting a new key raises "Nuova chiave corretta". A key typed but
        // never accepted is still written at OK ("simple lock keyed"). A short, empty or all-equal
        // key warns on accept and then again at OK, and the state is left as it opened. Lifting or
        // simplifying a keyed lock first needs the right key.
        std::vector<RecordedMessage> messaggi;
    } casi[] = {
        {"simple lock", Stato::Libera, [](BloccoTest &t) { t.queryBloccata()->click(); }, righeBloccate({}), true, {}},
        {"keyed lock", Stato::Libera,
         [](BloccoTest &t) {
             t.queryBloccata()->click();
             t.conChiave()->click();
             t.accetta(QStringLiteral("ABCDEF"));
         },
         righeBloccate(chiaveABCDEF), true, {{Kind::Information, QStringLiteral("Informazione"), nuova}}},
        {"simple lock lifted", Stato::Semplice, [](BloccoTest &t) { t.queryBloccata()->click(); }, libere, false, {}},
        // The key's text goes into the lock row there is: no second row.
        {"simple lock keyed", Stato::Semplice,
         [](BloccoTest &t) {
             t.conChiave()->click();
             t.chiave()->setText(QStringLiteral("ABCDEF"));
         },
         righeBloccate(chiaveABCDEF), true, {}},
        {"keyed lock made simple", Stato::ConChiave,
         [](BloccoTest &t) {
             t.accetta(QStringLiteral("ABCDEF"));
             t.conChiave()->click();
         },
         righeBloccate({}), true, {}},
        {"keyed lock lifted", Stato::ConChiave,
         [](BloccoTest &t) {
             t.accetta(QStringLiteral("ABCDEF"));
             t.conChiave()->click();
             t.queryBloccata()->click();
         },
         libere, false, {}},
        {"a wrong key changes nothing", Stato::ConChiave, [](BloccoTest &t) { t.accetta(QStringLiteral("ABCDEG")); },
         righeBloccate(chiaveABCDEF), true, {avviso("Chiave Errata")}},
        {"nothing ticked", Stato::Libera, [](BloccoTest &) {}, libere, false, {}},
        // A key that could never be typed again is refused at OK.
        {"short key", Stato::Libera,
         [](BloccoTest &t) {
             t.queryBloccata()->click();
             t.conChiave()->click();
             t.accetta(QStringLiteral("ABC"));
         },
         libere, false,
         {avviso("La chiave inserita deve essere composta da sei caratteri!"),
          avviso("Impossibile proseguire: Chiave non valida")}},
        {"short key on a simple lock", Stato::Semplice,
         [](BloccoTest &t) {
             t.conChiave()->click();
             t.chiave()->setText(QStringLiteral("ABCDE"));
         },
         righeBloccate({}), true, {avviso("Impossibile proseguire: Chiave non valida")}},
        {"six equal characters", Stato::Libera,
         [](BloccoTest &t) {
             t.queryBloccata()->click();
             t.conChiave()->click();
             t.accetta(QStringLiteral("AAAAAA"));
         },
         libere, false,
         {avviso("Impossibile inserire una chiave con tutti i caratteri uguali!"),
          avviso("Impossibile proseguire: Chiave non valida")}},
        {"no key", Stato::Libera,
         [](BloccoTest &t) {
             t.queryBloccata()->click();
             t.conChiave()->click();
             t.accetta({});
         },
         libere, false, {avviso("Inserire una chiave"), avviso("Impossibile proseguire: Chiave non valida")}},
    };
    for (const auto &c : casi) {
        recorder.clear();
        apri(c.da);
        c.passi(*this);
        // Every case ends with OK, which must hide the dialog, whether or not the change was
        // refused.
        clicca(*d, "ButtonOK");
        EXPECT_FALSE(d->isVisible()) << c.nome;
        // TutteLeRighe must equal the expected rows exactly, so a duplicated lock row would fail
        // here.
        EXPECT_EQ(campi.TutteLeRighe(), c.righe) << c.nome;
        EXPECT_EQ(bloccata, c.bloccata) << c.nome;
        EXPECT_EQ(recorder.messages(), c.messaggi) << c.nome;
    }
}

TEST_F(BloccoTest, TheRightKeyUnlocksTheBoxesAndCancelChangesNothing)
{
    apri(Stato::ConChiave);
    accetta(QStringLiteral("ABCDEF"));
    EXPECT_TRUE(recorder.messages().empty());
    // The right key re-enables only the key box. The lock box stays disabled while the key box is
    // ticked, and the key edit and its accept button are frozen.
    EXPECT_TRUE(conChiave()->isEnabled());
    EXPECT_FALSE(queryBloccata()->isEnabled());
    EXPECT_TRUE(chiave()->isReadOnly());
    EXPECT_FALSE(trova<QAbstractButton>(*d, "ButtonAccettaChiave")->isEnabled());
    EXPECT_TRUE(d->ValidaChiave(QStringLiteral("ABCDEF")));
    // The key check is case-sensitive: "abcdef" does not match the lock made from "ABCDEF".
    EXPECT_FALSE(d->ValidaChiave(QStringLiteral("abcdef")));
    conChiave()->click();
    queryBloccata()->click();
    // Cancel discards the unticked boxes: the keyed lock row and the flag stay as they opened.
    clicca(*d, "ButtonCancel");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(campi.TutteLeRighe(), righeBloccate(chiaveABCDEF));
    EXPECT_TRUE(bloccata);
}

} // namespace
} // namespace melvorn::test
