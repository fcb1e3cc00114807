// The field list's commands on the query as a whole, driven like a user on
// a real database: side-by-side queries, the archive's words with the
// archive off, F11 and F12, copying the statement, years and months (F8)
// and the sum with the current grouping.
#include "query/BloccaQForm.h"
#include "query/CalcSommaForm.h"
#include "query/IBFQuerForm.h"
#include "query/ListaCampi.h"
#include "query/QueryFixture.h"
#include "query/QueryFormFixture.h"
#include "query/RaggMesiForm.h"
#include "query/RispostaQuery.h"
#include "dialogs/RadioGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// A simple lock through "&Blocca Query".
void blocca(TIBLQueryForm &f)
{
    // The checkbox is clicked, not set, so it toggles: if the dialog opened with the box already
    // ticked, this would untick it and unlock the query.
    avanzata<TBloccaQForm>(f, "ButtonBloccaQuery", [](TBloccaQForm &d) {
        figlio<QCheckBox>(d, "ButtonQueryBloccata")->click();
        premi(d, "ButtonOK");
    });
}

// A word of "Elab. a&vanzate" with no dialog of its own; a refused one
// leaves the dialog open, which is then closed.
void parola(TIBLQueryForm &f, const char *pulsante)
{
    // The handler is registered before ButtonElabAvanzate is pressed below, so it is already in
    // place when that press opens the dialog.
    alProssimo<TElabAvanForm>([pulsante](TElabAvanForm &d) {
        premi(d, pulsante);
        if (d.isVisible())
            premi(d, "ButtonChiudi");
    });
    premi(f, "ButtonElabAvanzate");
}

// Runs the query and returns its answer rows sorted as text, so tests compare the rows as a set
// whatever order the database returns them in. When Panel4 is hidden the answer is showing, so the
// return button brings the field list back for the next step.
QStringList esegui(TIBLQueryForm &f)
{
    premi(f, "ButtonEseguiInterrogazione");
    QStringList righe = RigheRisposta(f.TabRispTmp());
    if (!figlio<QWidget>(f, "Panel4")->isVisible())
        premi(f, "ButtonRitornaQuery");
    // The sort is textual: "140" comes before "250,5", which comes before "90".
    righe.sort();
    return righe;
}

// Matches a popup item by its exact text. The enabled check gives a named failure, because
// triggering a disabled QAction does nothing. A text that matches no item fails the test instead
// of passing silently.
void popup(TIBLQueryForm &f, const char *voce)
{
    for (QAction *a : figlio<QMenu>(f, "PopupMenu1")->actions())
        if (a->text() == QString::fromUtf8(voce)) {
            EXPECT_TRUE(a->isEnabled()) << voce;
            a->trigger();
            return;
        }
    ADD_FAILURE() << "no item " << voce;
}

class AvanzateTest : public QueryFormTest
{
protected:
    // DIECI has ten columns, so its field list holds ten field rows. Only C1 and C2 get values,
    // which leaves C3 to C10 null in all three rows.
    AvanzateTest()
    {
        tmp.exec(QStringLiteral("CREATE TABLE DIECI (C1 Integer, C2 Varchar(5), C3 Varchar(5), C4 Varchar(5), "
                                "C5 Varchar(5), C6 Varchar(5), C7 Varchar(5), C8 Varchar(5), C9 Varchar(5), "
                                "C10 Varchar(5))"));
        tmp.exec({QStringLiteral("INSERT INTO DIECI (C1, C2) VALUES (1, 'uno')"),
                  QStringLiteral("INSERT INTO DIECI (C1, C2) VALUES (2, 'due')"),
                  QStringLiteral("INSERT INTO DIECI (C1, C2) VALUES (3, 'tre')")});
    }
    // Each opening works in this test's own temporary directory, so a test can check that no QUERY
    // folder was written there.
    Apertura su(const char *tabella)
    {
        Apertura a;
        a.tabella = QString::fromLatin1(tabella);
        a.lavoro = lavoro.path();
        return a;
    }
    // QTemporaryDir deletes the directory and its contents when the fixture is destroyed.
    QTemporaryDir lavoro;
};

TEST_F(AvanzateTest, ASideBySideQueryIsAddedAndRemoved)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            // The condition goes on row 0, which holds C1.
            soloCampi(f, {"C1", "C2"});
            campi.ScriviCondizione(0, QStringLiteral("(C1 = 1)"));
            // The query must be locked before another can be added beside it. Locking adds one
            // row, so the ten fields become 11 rows.
            blocca(f);
            // Worked count after the addition: 11 original rows, plus a header, plus 11 copies,
            // makes 23. The copy of row r sits at index r + 12 and is numbered r + 13.
            ASSERT_EQ(campi.Righe(), 11);
            const std::vector<RigaCampo> prima = campi.TutteLeRighe();
            parola(f, "ButtonAggiungiAffiancata");

            // A header numbered 12 and rows 1 to 11 copied as 13 to 23; the first query's fields aqua.
            ASSERT_EQ(campi.Righe(), 23);
            // Only the ten field rows are checked in the loop; index 10 and its copy at index 22
            // are checked separately because the copy carries UNION.
            for (int r = 0; r < 10; ++r) {
                RigaCampo attesa = prima[size_t(r)];
                if (attesa.Mostra == mostra::Mostrato)
                    attesa.Mostra = mostra::Affiancato;
                EXPECT_EQ(campi.Riga(r), attesa) << r;
                RigaCampo copia = prima[size_t(r)];
                copia.Numero = r + 13;
                EXPECT_EQ(campi.Riga(r + 12), copia) << r;
            }
            EXPECT_EQ(campi.Riga(10), prima[10]);
            EXPECT_EQ(campi.Riga(11), (RigaCampo{12, "DIECI", 9, "UNION"}));
            EXPECT_EQ(campi.Riga(22), (RigaCampo{23, "QUERY BLOCCATA", 7, "UNION"}));
            // The original query's field names are coloured aqua and the new query's header is
            // red.
            EXPECT_EQ(coloreCella(*lista(f), campi.index(0, TListaCampi::ColNome)), QColor(0, 255, 255));
            EXPECT_EQ(coloreCella(*lista(f), campi.index(11, TListaCampi::ColNome)), QColor(255, 0, 0));

            // Row 12 is the copy of C1, so the second query selects C1 = 3 while the first keeps
            // C1 = 1; the UNION gives both rows.
            campi.ScriviCondizione(12, QStringLiteral("(C1 = 3)"));
            EXPECT_EQ(esegui(f), (QStringList{"1|uno", "3|tre"}));
            EXPECT_EQ(f.TabRispTmp().SQL().count(QStringLiteral("UNION")), 1);
            // A locked query beside another is not locked again.
            parola(f, "ButtonBloccaQuery");

            // Removed: rows 1 to 11 as they were.
            recorder.answer(true);
            // The confirmation was answered yes beforehand. Removal restores the rows exactly,
            // including the Mostrato marks.
            parola(f, "ButtonTogliAffiancata");
            EXPECT_EQ(campi.TutteLeRighe(), prima);
            EXPECT_EQ(esegui(f), (QStringList{"1|uno"}));
            // With no side-by-side query left, this removal gives only a warning and asks no
            // confirmation, so the message list has a single OkCancel.
            parola(f, "ButtonTogliAffiancata");
        },
        su("DIECI"));
    EXPECT_TRUE(aperta);
    // The messages come in order: the refused lock, the removal's confirmation, and the refused
    // second removal.
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  avviso("Attenzione: operazione non possibile, la Query è affiancata!"),
                  {Kind::OkCancel, QStringLiteral("Conferma"), QStringLiteral("Elimino l'ultima query affiancata?")},
                  avviso("Attenzione: operazione non possibile, la Query deve avere almeno un affiancamento!")}));
}

TEST_F(AvanzateTest, NothingShownAddsNoQuery)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            // With nothing shown, the addition is refused before any row is copied.
            premi(f, "ButtonDeselezionaTutto");
            blocca(f);
            const std::vector<RigaCampo> prima = f.TabIntTmp().TutteLeRighe();
            parola(f, "ButtonAggiungiAffiancata");
            EXPECT_EQ(f.TabIntTmp().TutteLeRighe(), prima);
            // Not side by side: the list runs as one query.
            parola(f, "ButtonTogliAffiancata");
        },
        su("DIECI"));
    EXPECT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  avviso("Selezionare almeno un campo da visualizzare!"),
                  avviso("Attenzione: operazione non possibile, la Query deve avere almeno un affiancamento!")}));
}

TEST_F(AvanzateTest, ALeftJoinedListRunsSideBySide)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        soloCampi(f, {"CODICE"});
        campi.ScriviCondizione(0, QStringLiteral("(CODICE <= 2)"));
        {
            // The guard lives only for the three appends, and its block ends before the lock.
            TListaCampi::Caricamento caricamento(campi);
            // The appended rows are numbered 13 to 15, after the twelve rows ORDINI already has.
            campi.Appendi({13, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}});
            campi.Appendi({14, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")});
            campi.Appendi({15, QStringLiteral("A.RAGSOC"), mostra::Mostrato, {}});
        }
        blocca(f);
        parola(f, "ButtonAggiungiAffiancata");
        // Worked count: 15 rows plus the lock's row make 16. A header and 16 copies then give 33,
        // and the copy of index r sits at r + 17.
        ASSERT_EQ(campi.Righe(), 33);
        // The joined table's header copied as it is, so the copy joins it too.
        EXPECT_EQ(campi.Riga(29), (RigaCampo{30, "CLIENTI = A", 9, ""}));
        // Row 17 is the copy of CODICE, so the two halves select codes up to 2 and from 4 onward.
        campi.ScriviCondizione(17, QStringLiteral("(CODICE >= 4)"));
        EXPECT_EQ(esegui(f), (QStringList{"1|Rossi S.p.A.", "2|Rossi S.p.A.", "4|Calcio Club", "5|"}));
        const QStringList sql = f.TabRispTmp().SQL();
        // Each half of the UNION carries its own LEFT JOIN; the double space is how the statement
        // is written.
        EXPECT_EQ(sql.count(QStringLiteral("LEFT JOIN \"CLIENTI\"  A")), 2);
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(AvanzateTest, OfTwoSideBySideQueriesTheLastIsRemovedAndTheRestRuns)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            soloCampi(f, {"C1"});
            campi.ScriviCondizione(0, QStringLiteral("(C1 = 1)"));
            blocca(f);
            parola(f, "ButtonAggiungiAffiancata");
            campi.ScriviCondizione(12, QStringLiteral("(C1 = 2)"));
            parola(f, "ButtonAggiungiAffiancata");
            // Each addition appends a header and copies of only the first query's 11 rows: 23 + 1
            // + 11 = 35. The third query's first field is therefore at index 24.
            ASSERT_EQ(campi.Righe(), 35);
            campi.ScriviCondizione(24, QStringLiteral("(C1 = 3)"));
            EXPECT_EQ(esegui(f), (QStringList{"1", "2", "3"}));

            // Two yes answers are queued, one for each removal below.
            recorder.answer({true, true});
            parola(f, "ButtonTogliAffiancata");
            // Only the last query is removed, and the header and eleven copies added last go with
            // it.
            ASSERT_EQ(campi.Righe(), 23);
            // Still side by side: the first query's marks stay, both queries run.
            EXPECT_EQ(campi.Riga(0).Mostra, mostra::Affiancato);
            EXPECT_EQ(esegui(f), (QStringList{"1", "2"}));
            parola(f, "ButtonTogliAffiancata");
            ASSERT_EQ(campi.Righe(), 11);
            // With no side-by-side query left, the original Mostrato marks come back.
            EXPECT_EQ(campi.Riga(0).Mostra, mostra::Mostrato);
            EXPECT_EQ(esegui(f), (QStringList{"1"}));
            EXPECT_EQ(f.TabRispTmp().SQL().count(QStringLiteral("UNION")), 0);
        },
        su("DIECI"));
    EXPECT_TRUE(aperta);
    const RecordedMessage domanda{Kind::OkCancel, QStringLiteral("Conferma"),
                                  QStringLiteral("Elimino l'ultima query affiancata?")};
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{domanda, domanda}));
}

TEST_F(AvanzateTest, AProceduralWordInASideBySideQueryIsTheRunsFailure)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            soloCampi(f, {"C1"});
            blocca(f);
            parola(f, "ButtonAggiungiAffiancata");
            // Row 12 is the copy of C1 in the second query. A running sum cannot be part of a
            // side-by-side run.
            f.TabIntTmp().ScriviCondizione(12, QStringLiteral("(CALC (SOMMAPROG(C1)) AS P)"));
            premi(f, "ButtonEseguiInterrogazione");
            // The failed run leaves the field list showing and the answer inactive, and it creates
            // no QUERY folder in the working directory.
            EXPECT_TRUE(figlio<QWidget>(f, "Panel4")->isVisible());
            EXPECT_FALSE(f.TabRispTmp().Active());
            EXPECT_FALSE(QDir(QDir(lavoro.path()).filePath(QStringLiteral("QUERY"))).exists());
        },
        su("DIECI"));
    EXPECT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), MessaggioSintassi}}));
}

TEST_F(AvanzateTest, TheArchiveWordsWithTheArchiveOff)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        const std::vector<RigaCampo> prima = f.TabIntTmp().TutteLeRighe();
        // Each button gives one warning, in this order. The last says the query must be locked,
        // because this query was never locked.
        for (const char *pulsante : {"ButtonPassaPrecedente", "ButtonPassaSuccessiva", "ButtonEliminaSuccessiva",
                                     "ButtonAggiungiAffiancata"})
            parola(f, pulsante);
        EXPECT_EQ(f.TabIntTmp().TutteLeRighe(), prima);
        EXPECT_TRUE(f.isVisible());
    });
    EXPECT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  avviso("Attenzione: operazione non possibile, la Query non è successiva!"),
                  avviso("Operazione possibile solo in modalità Archivio Storico"),
                  avviso("Attenzione: operazione non possibile, nessuna query successiva presente!"),
                  avviso("Attenzione: operazione non possibile, la Query deve essere bloccata!")}));
}

TEST_F(AvanzateTest, F12RunsAndF11Closes)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        // F12 on the field list runs the query and opens the answer.
        tasto(f, Qt::Key_F12);
        EXPECT_TRUE(risposta(f)->isVisible());
        EXPECT_TRUE(f.TabRispTmp().Active());
        // The answer has keys of its own.
        QTest::keyClick(risposta(f), Qt::Key_F11);
        EXPECT_TRUE(f.isVisible());
        premi(f, "ButtonRitornaQuery");
        popup(f, "Successiva");
        EXPECT_TRUE(risposta(f)->isVisible());
        premi(f, "ButtonRitornaQuery");
        // F11 on the field list itself closes the form.
        tasto(f, Qt::Key_F11);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(AvanzateTest, CopyingTheStatementRunsNothing)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            soloCampi(f, {"CODICE", "CLIENTE", "IMPORTO"});
            // Row 3 holds CLIENTE. Plain text in a condition becomes a case-insensitive LIKE with
            // % on both sides.
            campi.ScriviCondizione(3, QStringLiteral("d'angelo"));
            // The CALC condition on row 5 leaves no trace in the copied statement.
            campi.ScriviCondizione(5, QStringLiteral("(CALC (SOMMAPROG(IMPORTO, CODICE)) AS PROG)"));
            // The copy first shows a TIBFQuerForm, and only its Ok leads to the copy.
            alProssimo<TIBFQuerForm>([](TIBFQuerForm &m) { m.ButtonOk->click(); });
            popup(f, "Copia Sql nel clipboard");
            // Worked quoting: d'angelo becomes d''angelo inside the LIKE literal. Every quote of
            // '%d''angelo%' is then doubled again, giving ''%d''''angelo%''.
            const QString atteso = QStringLiteral(
                "SELECT\nXX.CODICE,\nXX.CLIENTE,\nXX.IMPORTO\nFROM \n\"ORDINI\" XX \nWHERE \n"
                "((UPPER (CAST(XX.CLIENTE AS CHARACTER(256)) ) LIKE UPPER(''%d''''angelo%'')))");
            EXPECT_EQ(QApplication::clipboard()->text(), atteso);
            // Copying runs nothing: the field list stays up, the answer is inactive, and no QUERY
            // folder is created.
            EXPECT_TRUE(figlio<QWidget>(f, "Panel4")->isVisible());
            EXPECT_FALSE(f.TabRispTmp().Active());
            EXPECT_FALSE(QDir(QDir(lavoro.path()).filePath(QStringLiteral("QUERY"))).exists());
            // Its own window closed: nothing copied, nothing said.
            alProssimo<TIBFQuerForm>([](TIBFQuerForm &m) { m.reject(); });
            popup(f, "Copia Sql nel clipboard");
        },
        su("ORDINI"));
    EXPECT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Information, QStringLiteral("Informazione"), QStringLiteral("Script SQL copiato!")}}));
}

TEST_F(AvanzateTest, YearsAndMonths)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            soloCampi(f, {"CODICE"});
            {
                TListaCampi::Caricamento caricamento(campi);
                campi.Appendi({13, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}});
                campi.Appendi({14, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")});
                campi.Appendi({15, QStringLiteral("A.DATAINS"), mostra::Nascosto, {}});
                campi.Appendi({16, QStringLiteral("A.CITTA"), mostra::Mostrato, {}});
            }
            // F8 writes its expression into the condition of the current row, which is row 4 here.
            lista(f)->setCurrentIndex(campi.index(4, TListaCampi::ColCondizione));
            alProssimo<TRaggMesiForm>([&](TRaggMesiForm &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Estrazione anni e mesi"));
                QStringList date;
                for (int i = 0; i < d.EditNomiCampi->count(); ++i)
                    date << d.EditNomiCampi->itemText(i);
                // The dialog offers the date fields, including the joined table's hidden
                // A.DATAINS.
                EXPECT_EQ(date, (QStringList{"DATA", "A.DATAINS"}));
                EXPECT_EQ(d.EditNomiCampi->currentIndex(), 0);
                // With no field selected, OK gives "Selezionare un campo data!" and the dialog
                // stays open.
                d.EditNomiCampi->setCurrentIndex(-1);
                premi(d, "OKBtn");
                d.EditNomiCampi->setCurrentIndex(0);
                // A field with no choice of year or month gives the second warning.
                premi(d, "OKBtn");
                auto bottoni = d.RadioGroup1->findChildren<QRadioButton *>();
                bottoni[1]->click();
                EXPECT_EQ(d.EditNomeCampoRisposta->text(), QStringLiteral("Mese"));
                bottoni[0]->click();
                // A name already in the box is kept when the choice changes; the second dialog
                // shows "Anno" only because its box starts empty.
                EXPECT_EQ(d.EditNomeCampoRisposta->text(), QStringLiteral("Mese"));
                // An empty answer name gives the third warning, and the dialog stays open.
                d.EditNomeCampoRisposta->clear();
                premi(d, "OKBtn");
                EXPECT_TRUE(d.isVisible());
                bottoni[1]->click();
                d.EditNomeCampoRisposta->setText(QStringLiteral("M"));
                premi(d, "OKBtn");
                // OK sets Risultato to 1, and Cancel sets it to 2.
                EXPECT_EQ(d.Risultato, 1);
            });
            tasto(f, Qt::Key_F8);
            EXPECT_EQ(campi.Riga(4).Condizione, QStringLiteral("(EXTRACT (MONTH from DATA)) AS M"));
            // Each row reads CODICE, the extracted month, then the joined city.
            EXPECT_EQ(esegui(f), (QStringList{"1|3|Milano", "2|7|Milano", "3|1|Roma", "4|2|Torino", "5|5|"}));

            // Cancel changes nothing; F8 on a locked query does nothing.
            alProssimo<TRaggMesiForm>([](TRaggMesiForm &d) {
                d.RadioGroup1->findChildren<QRadioButton *>()[0]->click();
                EXPECT_EQ(d.EditNomeCampoRisposta->text(), QStringLiteral("Anno"));
                premi(d, "CancelBtn");
                EXPECT_EQ(d.Risultato, 2);
            });
            tasto(f, Qt::Key_F8);
            EXPECT_EQ(campi.Riga(4).Condizione, QStringLiteral("(EXTRACT (MONTH from DATA)) AS M"));
            blocca(f);
            // On a locked query F8 opens no dialog. After events are processed, the form is still
            // the active modal widget.
            tasto(f, Qt::Key_F8);
            QApplication::processEvents();
            EXPECT_EQ(QApplication::activeModalWidget(), &f);
        },
        su("ORDINI"));
    EXPECT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso("Selezionare un campo data!"),
                                                                 avviso("Selezionare il dato da estrarre!"),
                                                                 avviso("Impostare il nome del campo di risposta!")}));
}

TEST_F(AvanzateTest, ASumWithTheCurrentGrouping)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            soloCampi(f, {"STATO"});
            alProssimo<TCalcSommaForm>([](TCalcSommaForm &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Inserimento somma"));
                QStringList campi;
                for (int i = 0; i < d.ComboCampo->count(); ++i)
                    campi << d.ComboCampo->itemText(i);
                // The combo lists these seven items in this order, and the sum's name starts as
                // "Tot".
                EXPECT_EQ(campi, (QStringList{"CODAGE", "CODCLI", "CODICE", "CONSUMO", "IMPORTO", "PREZZO_MINIMO", "Set"}));
                EXPECT_EQ(d.EditSomma->text(), QStringLiteral("Tot"));
                // OK with no field chosen keeps the dialog open and records no message; so does an
                // empty name below.
                premi(d, "ButtonOk");
                EXPECT_TRUE(d.isVisible());
                d.ComboCampo->setCurrentIndex(d.ComboCampo->findText(QStringLiteral("IMPORTO")));
                d.EditSomma->clear();
                premi(d, "ButtonOk");
                EXPECT_TRUE(d.isVisible());
                d.EditSomma->setText(QStringLiteral("Totale"));
                premi(d, "ButtonOk");
            });
            popup(f, "Inserisci somma con raggruppamento corrente");
            // The sum's expression is written into row 5's condition, under the name given.
            EXPECT_EQ(campi.Riga(5).Condizione, QStringLiteral("(Calc (Sum(IMPORTO)) as Totale)"));
            EXPECT_EQ(esegui(f), (QStringList{"140|APERTO", "250,5|STATO", "90|CHIUSO"}));
            // Cancel leaves the written condition as it was.
            alProssimo<TCalcSommaForm>([](TCalcSommaForm &d) { premi(d, "ButtonCancel"); });
            popup(f, "Inserisci somma con raggruppamento corrente");
            EXPECT_EQ(campi.Riga(5).Condizione, QStringLiteral("(Calc (Sum(IMPORTO)) as Totale)"));
        },
        su("ORDINI"));
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
