// The answer of the query window driven like a user, offscreen, on a real
// database: its sort and totals, the grouping of digits, hidden columns,
// the one-record view, the record count and the sum, the memo viewer, the
// font; and the print project's validity that all of them spoil.
#include "dbutil/TextRoutines.h"
#include "dialogs/MostraMemoForm.h"
#include "dialogs/RadioGroup.h"
#include "query/IBFQuerForm.h"
#include "query/ListaCampi.h"
#include "query/OrdETotForm.h"
#include "query/QueryFixture.h"
#include "query/QueryFormFixture.h"
#include "query/RispostaQuery.h"
#include "query/SommaForm.h"
#include "support/SelectRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

RecordedMessage informazione(const QString &testo) { return {Kind::Information, QStringLiteral("Informazione"), testo}; }

// The texts of the list's items, top to bottom, so a whole list can be compared at once after
// moves between lists.
QStringList voci(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// A double click on the list's item at that row, as the user gives it.
void doppioClic(QListWidget *l, int riga)
{
    QListWidgetItem *v = l->item(riga);
    ASSERT_NE(v, nullptr) << riga;
    l->scrollToItem(v);
    const QPoint p = l->visualItemRect(v).center();
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, p);
}
// Only the first exact match is used, so when two items share a text, such as the two CODICE of a
// join, the caller must pass the row instead.
void doppioClic(QListWidget *l, const QString &testo)
{
    const QList<QListWidgetItem *> trovati = l->findItems(testo, Qt::MatchExactly);
    ASSERT_FALSE(trovati.isEmpty()) << testo.toStdString();
    doppioClic(l, l->row(trovati.first()));
}

// The texts a column of the answer grid shows, row by row.
QStringList celle(QTableView *g, int colonna)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, colonna).data().toString();
    return out;
}

// Walks the header in visual order and maps each place back to its logical column. The result
// therefore follows moved sections and leaves out the columns hidden with F3.
QStringList titoli(QTableView *g)
{
    QStringList out;
    for (int posto = 0; posto < g->horizontalHeader()->count(); ++posto) {
        const int c = g->horizontalHeader()->logicalIndex(posto);
        if (!g->isColumnHidden(c))
            out << g->model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

// The key goes to the grid after the current cell is set, because F3, F4, F5 and F7 act on the
// column or row of the current cell.
void tastoRisposta(TIBLQueryForm &f, int riga, int colonna, Qt::Key k)
{
    QTableView *g = risposta(f);
    g->setCurrentIndex(g->model()->index(riga, colonna));
    QTest::keyClick(g, k);
}

// "&Ord./Tot." with what the action does in the dialog.
void ordTot(TIBLQueryForm &f, std::function<void(TOrdETotForm &)> azione)
{
    alProssimo<TOrdETotForm>(std::move(azione));
    premi(f, "ButtonOrdTot");
}

class RispostaFormTest : public QueryFormTest
{
protected:
    // Builds TUTTI with one column per kind the answer formats, and six rows with NULLs spread
    // across the columns. The texts 'b', 'B', 'a', 'à' and a NULL test how text sorts. Varchar(5)
    // gives DESCRIZIONE_LUNGA a display width shorter than its name.
    RispostaFormTest()
    {
        tmp.exec(QStringLiteral(
            "CREATE TABLE TUTTI (ID Integer NOT NULL PRIMARY KEY, S Smallint, G Bigint, F Double precision, "
            "N Numeric(9,2), DT Date, T Time, TS Timestamp, DESCRIZIONE_LUNGA Varchar(5), M Blob sub_type text, "
            "B Blob sub_type binary, L Boolean)"));
        tmp.exec({
            QStringLiteral("INSERT INTO TUTTI VALUES (1, 3, 10, 1234.4, 1.5, '2024-01-02', '08:00', "
                           "'2024-01-02 08:00', 'b', NULL, NULL, TRUE)"),
            QStringLiteral("INSERT INTO TUTTI VALUES (2, NULL, 20, 0, NULL, '2024-01-01', NULL, NULL, 'a', "
                           "'breve', NULL, FALSE)"),
            QStringLiteral("INSERT INTO TUTTI VALUES (3, 1, NULL, -2.5, 2.25, NULL, '09:00', NULL, 'b', NULL, "
                           "NULL, NULL)"),
            QStringLiteral("INSERT INTO TUTTI VALUES (4, 3, 40, NULL, 0, '2024-01-01', NULL, NULL, NULL, NULL, "
                           "NULL, TRUE)"),
            QStringLiteral("INSERT INTO TUTTI VALUES (5, 2, 50, 7, -1, '2024-01-03', NULL, NULL, 'B', NULL, NULL, "
                           "FALSE)"),
            QStringLiteral("INSERT INTO TUTTI VALUES (6, 3, 60, 0.005, 3, '2024-01-01', NULL, NULL, 'à', NULL, "
                           "NULL, NULL)"),
        });
    }

    // Opens the query window on TUTTI, with a work folder that lasts as long as the fixture.
    Apertura tutti()
    {
        Apertura a;
        a.tabella = QStringLiteral("TUTTI");
        a.lavoro = lavoro.path();
        return a;
    }

    QTemporaryDir lavoro;
};

TEST_F(RispostaFormTest, SortAndTotalsEditTheCodesAndTheStatement)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            QTableView *g = risposta(f);
            ASSERT_TRUE(g->isVisible());
            // F5 on F: grouping type 1, which the dialog keeps.
            tastoRisposta(f, 0, 3, Qt::Key_F5);
            // Index 3 is F, the fourth column, counting from 0.
            ASSERT_EQ(f.Motore()->Raggruppa[3], 1);

            // The lists by kind: no memo to sort on, no text to total.
            ordTot(f, [&](TOrdETotForm &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Ordinamento e Totali"));
                // The sortable list leaves out the two blobs M and B. The totals list holds only
                // ID, S, G, F and N, so dates, times, text and booleans can't be totalled.
                EXPECT_EQ(voci(d.ListBox1), (QStringList{"ID", "S", "G", "F", "N", "DT", "T", "TS",
                                                         "DESCRIZIONE_LUNGA", "L"}));
                EXPECT_EQ(voci(d.ListBox2), QStringList());
                EXPECT_EQ(voci(d.ListBox3), (QStringList{"ID", "S", "G", "F", "N"}));
                EXPECT_EQ(voci(d.ListBox4), QStringList());
                EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
                // Each double click moves an item to the other list of its pair. G goes to the
                // totals and back again, so it ends up last in ListBox3: ID, S, F, G.
                doppioClic(d.ListBox1, QStringLiteral("F"));
                doppioClic(d.ListBox1, QStringLiteral("ID"));
                doppioClic(d.ListBox3, QStringLiteral("N"));
                doppioClic(d.ListBox3, QStringLiteral("G"));
                doppioClic(d.ListBox4, QStringLiteral("G"));
                EXPECT_EQ(voci(d.ListBox2), (QStringList{"F", "ID"}));
                EXPECT_EQ(voci(d.ListBox3), (QStringList{"ID", "S", "F", "G"}));
                EXPECT_EQ(voci(d.ListBox4), (QStringList{"N"}));
                // The second radio button is the descending choice, as the DESCENDING words in the
                // statement below show.
                d.RadioGroup1->findChildren<QRadioButton *>()[1]->click();
                premi(d, "ButtonAggiorna");
                // "Aggiorna" reports 1, while "Chiudi" further on reports 2.
                EXPECT_EQ(d.Risultato, 1);
            });
            // The statement with no sort, as lines. Each case below adds its ORDER BY lines after
            // these.
            const QStringList base{"SELECT",  "XX.ID,", "XX.S,",  "XX.G,", "XX.F,", "XX.N,",
                                   "XX.DT,",  "XX.T,",  "XX.TS,", "XX.DESCRIZIONE_LUNGA,",
                                   "XX.M,",   "XX.B,",  "XX.L",   "FROM ", "\"TUTTI\" XX "};
            // Traced through the steps of this test, the digits of each entry read as follows.
            // 10200 for ID means descending, second key and no grouping. 10101 for F means
            // descending, first key and grouping type 1. The 10 for N is its total. The later
            // steps show each part dropping out on its own.
            EXPECT_EQ(f.Motore()->Raggruppa, (std::vector<int>{10200, 0, 0, 10101, 10, 0, 0, 0, 0, 0, 0, 0}));
            // The sort names columns by position: 4 is F and 1 is ID, each with its own
            // DESCENDING.
            EXPECT_EQ(f.TabRispTmp().SQL(), (base + QStringList{"ORDER BY", "4 DESCENDING, ", "1", "DESCENDING"}));
            EXPECT_TRUE(f.Motore()->OrderByAggiunto);
            // The order is checked against the database's own sort, so the place of F's NULL (ID
            // 4) is the database's too.
            EXPECT_EQ(celle(g, 0), selectRows(tmp.db(), QStringLiteral("SELECT ID FROM TUTTI ORDER BY F DESC, ID DESC"), {}));
            // Grouping type 1 kept: 1234.4 as two decimals, zero empty.
            EXPECT_EQ(celle(g, 3), (QStringList{"1.234,40", "7,00", "0,01", "", "-2,50", ""}));
            // DESCRIZIONE_LUNGA's title is cut to "DESCR", the width of its Varchar(5).
            EXPECT_EQ(titoli(g), (QStringList{"ID", "S", "G", "F", "N", "DT", "T", "TS", "DESCR", "M", "B", "L"}));

            // Again, ascending: the sort lines replaced, not repeated.
            ordTot(f, [&](TOrdETotForm &d) {
                EXPECT_EQ(voci(d.ListBox2), (QStringList{"F", "ID"}));
                EXPECT_EQ(voci(d.ListBox4), (QStringList{"N"}));
                // The dialog opens on the direction chosen last time.
                EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
                d.RadioGroup1->findChildren<QRadioButton *>()[0]->click();
                premi(d, "ButtonAggiorna");
            });
            // Only the descending part goes: 10200 becomes 200 and 10101 becomes 101.
            EXPECT_EQ(f.Motore()->Raggruppa, (std::vector<int>{200, 0, 0, 101, 10, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(f.TabRispTmp().SQL(), (base + QStringList{"ORDER BY", "4, ", "1"}));
            EXPECT_EQ(celle(g, 0), selectRows(tmp.db(), QStringLiteral("SELECT ID FROM TUTTI ORDER BY F, ID"), {}));

            // F leaves the key: its place and direction go, its grouping stays.
            ordTot(f, [&](TOrdETotForm &d) {
                doppioClic(d.ListBox2, QStringLiteral("F"));
                EXPECT_EQ(voci(d.ListBox1).last(), QStringLiteral("F"));
                premi(d, "ButtonAggiorna");
            });
            // ID moves up to the first place (100). F keeps only its grouping type 1, and N keeps
            // its total 10.
            EXPECT_EQ(f.Motore()->Raggruppa, (std::vector<int>{100, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(f.TabRispTmp().SQL(), (base + QStringList{"ORDER BY", "1"}));

            // "Ch&iudi" changes nothing.
            ordTot(f, [&](TOrdETotForm &d) {
                doppioClic(d.ListBox2, QStringLiteral("ID"));
                doppioClic(d.ListBox4, QStringLiteral("N"));
                premi(d, "ButtonChiudi");
                EXPECT_EQ(d.Risultato, 2);
            });
            EXPECT_EQ(f.Motore()->Raggruppa, (std::vector<int>{100, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(f.TabRispTmp().SQL(), (base + QStringList{"ORDER BY", "1"}));

            // No key left: the sort lines go.
            ordTot(f, [&](TOrdETotForm &d) {
                doppioClic(d.ListBox2, QStringLiteral("ID"));
                premi(d, "ButtonAggiorna");
            });
            // With the key empty, the ORDER BY lines go and the answer stays open, while N's total
            // and its check on totals remain.
            EXPECT_EQ(f.TabRispTmp().SQL(), base);
            EXPECT_FALSE(f.Motore()->OrderByAggiunto);
            EXPECT_TRUE(f.TabRispTmp().Active());
            EXPECT_EQ(f.Motore()->Raggruppa[4], 10);
            EXPECT_TRUE(f.Motore()->ControlloSuTotali(4));
        },
        tutti());
    EXPECT_TRUE(aperta);
    // None of these steps may raise a message box.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(RispostaFormTest, TheRunningSumsTableIsSortedAsTheDatabaseWould)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            // Row 3 is F. Its running sum is taken in ID order and named PROG, which moves the
            // answer into a local table with one more column.
            f.TabIntTmp().ScriviCondizione(3, QStringLiteral("(CALC (SOMMAPROG(F, ID)) AS PROG)"));
            premi(f, "ButtonEseguiInterrogazione");
            ASSERT_TRUE(f.TabRispTmp().TabellaLocale());
            QTableView *g = risposta(f);
            ASSERT_EQ(g->model()->columnCount(), 13);
            const struct
            {
                QStringList chiave;
                bool decrescente;
            } casi[] = {
                {{"DESCRIZIONE_LUNGA", "ID"}, true}, {{"DESCRIZIONE_LUNGA", "ID"}, false},
                {{"DT", "ID"}, false},              {{"DT", "ID"}, true},
                {{"L", "S", "ID"}, false},          {{"N"}, true},
                {{"T", "ID"}, false},               {{"TS", "G"}, true},
                {{"PROG", "ID"}, true},
            };
            // Each case empties the key, builds it in the listed order and sets the direction,
            // then checks the local sort against the database.
            for (const auto &c : casi) {
                ordTot(f, [&](TOrdETotForm &d) {
                    // Row 0 is taken each time because each double click removes the item from
                    // ListBox2.
                    while (d.ListBox2->count() > 0)
                        doppioClic(d.ListBox2, 0);
                    for (const QString &campo : c.chiave)
                        doppioClic(d.ListBox1, campo);
                    d.RadioGroup1->findChildren<QRadioButton *>()[c.decrescente ? 1 : 0]->click();
                    premi(d, "ButtonAggiorna");
                });
                // The expected ORDER BY puts the direction on every key field, as the answer does.
                // The database's window sum reproduces PROG, so the sort on PROG can be checked
                // too.
                const QString direzione = c.decrescente ? QStringLiteral(" DESC") : QString();
                QStringList ordine;
                for (const QString &campo : c.chiave)
                    ordine << campo + direzione;
                // The same rows with the database's own running sum.
                EXPECT_EQ(celle(g, 0),
                          selectRows(tmp.db(),
                                     QStringLiteral("SELECT ID FROM (SELECT T.*, SUM(COALESCE(F, 0)) OVER (ORDER BY ID) "
                                                    "AS PROG FROM TUTTI T) ORDER BY ")
                                         + ordine.join(QStringLiteral(", ")),
                                     {}))
                    << ordine.join(QLatin1Char(',')).toStdString();
                // The answer still reads from the local sums table, with the sort added after the
                // FROM line.
                EXPECT_EQ(f.TabRispTmp().SQL().mid(0, 3), (QStringList{"SELECT *", "FROM \"SUMPROG.DB\"", "ORDER BY"}));
            }
        },
        tutti());
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(RispostaFormTest, TheKeyHoldsAtMostThirtyOneColumns)
{
    QStringList colonne;
    // C01 to C33: two-digit names keep the columns in a plain order.
    for (int i = 1; i <= 33; ++i)
        colonne << QStringLiteral("C%1 Integer").arg(i, 2, 10, QLatin1Char('0'));
    tmp.exec(QStringLiteral("CREATE TABLE LARGA (%1)").arg(colonne.join(QStringLiteral(", "))));
    Apertura a = tutti();
    a.tabella = QStringLiteral("LARGA");
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            ordTot(f, [&](TOrdETotForm &d) {
                // Row 0 each time, since every double click takes the first remaining field out of
                // ListBox1.
                for (int i = 0; i < 31; ++i)
                    doppioClic(d.ListBox1, 0);
                EXPECT_TRUE(recorder.messages().empty());
                // The 32nd field is refused with a warning and stays in ListBox1, so C32 and C33
                // are left there.
                doppioClic(d.ListBox1, 0);
                EXPECT_EQ(recorder.messages(),
                          (std::vector<RecordedMessage>{avviso(QStringLiteral("Attenzione: Troppi campi in Chiave di ordinamento"))}));
                EXPECT_EQ(d.ListBox2->count(), 31);
                EXPECT_EQ(voci(d.ListBox1), (QStringList{"C32", "C33"}));
                premi(d, "ButtonAggiorna");
            });
            const QStringList sql = f.TabRispTmp().SQL();
            const qsizetype ordina = sql.indexOf(QStringLiteral("ORDER BY"));
            ASSERT_GE(ordina, 0);
            // The ORDER BY line plus 31 positions makes 32 lines. Every position but the last ends
            // with ", ".
            EXPECT_EQ(sql.size() - ordina, 32);
            EXPECT_EQ(sql.mid(ordina + 30), (QStringList{"30, ", "31"}));
            EXPECT_TRUE(f.TabRispTmp().Active());
        },
        a);
    EXPECT_TRUE(aperta);
}

TEST_F(RispostaFormTest, TheChosenColumnIsSortedAfterMovesAndInAJoin)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        // CODICE and CLIENTE from the main table, then a left join to CLIENTI under the alias A,
        // linked on CODCLI. Its CODICE and RAGSOC are shown as columns 2 and 3.
        soloCampi(f, {QStringLiteral("CODICE"), QStringLiteral("CLIENTE")});
        {
            // The added rows are loaded inside this block, which closes before the query runs.
            TListaCampi::Caricamento caricamento(f.TabIntTmp());
            f.TabIntTmp().Appendi({13, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}});
            f.TabIntTmp().Appendi({14, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")});
            f.TabIntTmp().Appendi({15, QStringLiteral("A.CODICE"), mostra::Mostrato, {}});
            f.TabIntTmp().Appendi({16, QStringLiteral("A.RAGSOC"), mostra::Mostrato, {}});
        }
        premi(f, "ButtonEseguiInterrogazione");
        QTableView *g = risposta(f);
        ASSERT_EQ(g->model()->columnCount(), 4);
        f.FileLSTValido = true;
        // Hiding a column and moving a section each spoil the print project, so the flag is set
        // back to true before each step.
        tastoRisposta(f, 0, 1, Qt::Key_F3);
        EXPECT_FALSE(f.FileLSTValido);
        f.FileLSTValido = true;
        g->horizontalHeader()->moveSection(2, 0);
        EXPECT_FALSE(f.FileLSTValido);
        EXPECT_EQ(titoli(g), (QStringList{"CODICE", "CODICE", "RAGSOC"}));

        // The customer's CODICE, the second of the name.
        ordTot(f, [&](TOrdETotForm &d) {
            EXPECT_EQ(voci(d.ListBox1), (QStringList{"CODICE", "CLIENTE", "CODICE", "RAGSOC"}));
            // The dialog lists the fields in logical order, hidden CLIENTE included. Row 2 is the
            // customer's CODICE, which findItems would miss in favour of the first one.
            doppioClic(d.ListBox1, 2);
            premi(d, "ButtonAggiorna");
        });
        // Position 2 is the join's CODICE, the only sort key (100).
        EXPECT_EQ(f.Motore()->Raggruppa, (std::vector<int>{0, 0, 100, 0}));
        EXPECT_EQ(f.TabRispTmp().SQL().mid(f.TabRispTmp().SQL().size() - 2), (QStringList{"ORDER BY", "3"}));
        // Ascending, so the row with no customer (an empty CODICE) comes first.
        EXPECT_EQ(celle(g, 2), (QStringList{"", "1", "1", "2", "3"}));
        // The layout saved before the dialog, and put back.
        const db::MemTable &aspetto = f.AspettoRisposta();
        QStringList righe;
        for (int r = 0; r < aspetto.rowCount(); ++r) {
            QStringList celleRiga;
            for (int c = 0; c < aspetto.fieldCount(); ++c)
                celleRiga << db::displayText(aspetto.value(r, c));
            righe << celleRiga.join(QLatin1Char('|'));
        }
        // The layout table after the dialog: the fourth field is 0 only for the hidden CLIENTE,
        // and the fifth follows the visual order left by the move (the join's CODICE at 0).
        EXPECT_EQ(righe, (QStringList{"1|CODICE|11|1|1|0", "2|CLIENTE|40|0|2|0", "3|CODICE|11|1|0|0",
                                      "4|RAGSOC|40|1|3|0"}));
        // The move and the hidden column survive the re-run of the sorted query.
        EXPECT_EQ(g->horizontalHeader()->logicalIndex(0), 2);
        EXPECT_TRUE(g->isColumnHidden(1));
        EXPECT_EQ(titoli(g), (QStringList{"CODICE", "CODICE", "RAGSOC"}));
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(RispostaFormTest, GroupedDigitsInTheCellsAndTheOneRecordView)
{
    QString memo;
    // 25 words of 10 characters each make exactly 250 characters, which split into three lines of
    // at most 100.
    for (int i = 1; i <= 25; ++i)
        memo += QStringLiteral("parola%1 ").arg(i, 3, 10, QLatin1Char('0'));
    memo = memo.left(250);
    tmp.exec(QStringLiteral("UPDATE TUTTI SET M = '%1' WHERE ID = 3").arg(memo));
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            QTableView *g = risposta(f);
            // By grouping type: F 1234.4 and 0 (row of ID 2), N 1.5, G 10 (no grouping for integers).
            const struct
            {
                // The texts expected for each grouping type: f1 and f2 are F in rows 0 and 1, n1
                // is N in row 0, and g1 is G in row 0.
                int tipo;
                const char *f1, *f2, *n1, *g1;
            } casi[] = {
                {0, "1234,4", "0", "1,5", "10"},
                {1, "1.234,40", "", "1,50", "10"},
                {2, "1.234", "", "2", "10"},
                {0, "1234,4", "0", "1,5", "10"}, // pressed three times: as it was
            };
            // Each round presses F5 on F, N and G, so the type steps 0, 1, 2, then back to 0. G,
            // an integer, is never grouped. Every press also spoils the print project.
            for (const auto &c : casi) {
                EXPECT_EQ(f.Motore()->TipoRaggruppamento(3), c.tipo);
                EXPECT_EQ(g->model()->index(0, 3).data().toString(), QString::fromUtf8(c.f1)) << c.tipo;
                EXPECT_EQ(g->model()->index(1, 3).data().toString(), QString::fromUtf8(c.f2)) << c.tipo;
                EXPECT_EQ(g->model()->index(0, 4).data().toString(), QString::fromUtf8(c.n1)) << c.tipo;
                EXPECT_EQ(g->model()->index(0, 2).data().toString(), QString::fromUtf8(c.g1)) << c.tipo;
                f.FileLSTValido = true;
                for (int colonna : {3, 4, 2})
                    tastoRisposta(f, 0, colonna, Qt::Key_F5);
                EXPECT_FALSE(f.FileLSTValido);
            }
            // The fourth round presses once more, so the loop leaves type 1.
            ASSERT_EQ(f.Motore()->TipoRaggruppamento(3), 1);
            tastoRisposta(f, 0, 10, Qt::Key_F3); // B hidden: not in the view

            // The one-record view of the third row: the memo in lines of at most 100.
            f.FileLSTValido = true;
            // Row 2 is ID 3, since the unsorted answer is in ID order. F7 turns the grid into
            // name|value rows for that record.
            tastoRisposta(f, 2, 0, Qt::Key_F7);
            EXPECT_TRUE(f.VistaRecordSingolo());
            EXPECT_FALSE(f.FileLSTValido);
            const db::MemTable &record = f.TabellaRecord();
            QStringList righe;
            for (int r = 0; r < record.rowCount(); ++r)
                righe << record.value(r, 0).toString() + QLatin1Char('|') + record.value(r, 1).toString();
            // The memo is split with the same routine and width of 100. Each piece becomes its own
            // M row.
            QStringList memoRighe;
            int inizio = 0;
            QString pezzo;
            while (inizio < memo.size()) {
                inizio += dbutil::SpezzaRiga(memo, pezzo, inizio, 100);
                memoRighe << QStringLiteral("M|") + pezzo;
            }
            ASSERT_EQ(memoRighe.size(), 3);
            // B, a binary blob, has no row. NULLs are shown empty, and F and N keep grouping type
            // 1. The memo lines come between DESCRIZIONE_LUNGA and L.
            EXPECT_EQ(righe, (QStringList{"ID|3", "S|1", "G|", "F|-2,50", "N|2,25", "DT|", "T|09:00:00", "TS|",
                                          "DESCRIZIONE_LUNGA|b"}
                              + memoRighe + QStringList{"L|"}));
            // The longest value is the first memo line. Taking 2 from its length removes the "M|"
            // prefix.
            EXPECT_EQ(f.LunghezzaMassimaDato(), memoRighe[0].size() - 2);
            EXPECT_EQ(g->model()->columnCount(), 2);
            EXPECT_EQ(g->model()->rowCount(), righe.size());
            EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NomeCampo"));
            // Rows 0 to 8 are ID through DESCRIZIONE_LUNGA, so row 9 is the first memo line.
            EXPECT_EQ(g->model()->index(9, 1).data().toString(), memoRighe[0].mid(2));
            for (const char *nascosto : {"ButtonSomma", "ButtonOrdTot", "ButtonEsporta", "ButtonGrafico", "ButtonRitornaQuery"})
                EXPECT_FALSE(figlio<QWidget>(f, nascosto)->isVisible()) << nascosto;
            EXPECT_TRUE(figlio<QWidget>(f, "ButtonChiudi2")->isVisible());
            EXPECT_FALSE(figlio<QLabel>(f, "LabelEliminaCampo")->isVisible());
            // The answer's keys wait; the glyph button turns it off.
            tastoRisposta(f, 0, 0, Qt::Key_F3);
            EXPECT_EQ(g->model()->columnCount(), 2);
            premi(f, "ButtonCappotta");
            EXPECT_FALSE(f.VistaRecordSingolo());
            // Back to all 12 columns, with B still hidden and F's grouping still in force.
            EXPECT_EQ(g->model()->columnCount(), 12);
            EXPECT_TRUE(g->isColumnHidden(10));
            EXPECT_EQ(g->model()->index(0, 3).data().toString(), QStringLiteral("1.234,40"));
            for (const char *visibile : {"ButtonSomma", "ButtonOrdTot", "ButtonRitornaQuery", "LabelEliminaCampo"})
                EXPECT_TRUE(figlio<QWidget>(f, visibile)->isVisible()) << visibile;
            EXPECT_TRUE(figlio<QWidget>(f, "ButtonSomma")->isEnabled());
            EXPECT_FALSE(figlio<QWidget>(f, "ButtonChiudi2")->isVisible());
        },
        tutti());
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

// The tooltip the user gets over a column's title.
QString suggerimento(QTableView *g, int colonna)
{
    // Aims at the middle of the section, in header viewport coordinates. The caller must scroll
    // the column into view first, or the position falls outside the viewport.
    QHeaderView *h = g->horizontalHeader();
    const QPoint p(h->sectionViewportPosition(colonna) + h->sectionSize(colonna) / 2, h->height() / 2);
    // Hiding any tooltip first keeps one left over from the previous column from being read as
    // this column's.
    QToolTip::hideText();
    QHelpEvent evento(QEvent::ToolTip, p, h->viewport()->mapToGlobal(p));
    // The help event is delivered at once, so whether a tooltip is showing can be read right
    // after. The result is empty when none appears.
    QApplication::sendEvent(h->viewport(), &evento);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(RispostaFormTest, TitlesKeepTheDisplayWidthAndShowTheWholeNameAsTooltip)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            QTableView *g = risposta(f);
            EXPECT_EQ(titoli(g), (QStringList{"ID", "S", "G", "F", "N", "DT", "T", "TS", "DESCR", "M", "B", "L"}));
            QStringList suggerimenti;
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                g->scrollTo(g->model()->index(0, c));
                suggerimenti << suggerimento(g, c);
            }
            // The tooltip gives the whole name even where the title is cut, as for
            // DESCRIZIONE_LUNGA.
            EXPECT_EQ(suggerimenti, (QStringList{"ID", "S", "G", "F", "N", "DT", "T", "TS", "DESCRIZIONE_LUNGA", "M",
                                                 "B", "L"}));
            // The one-record view's titles too.
            tastoRisposta(f, 0, 0, Qt::Key_F7);
            ASSERT_TRUE(f.VistaRecordSingolo());
            EXPECT_EQ(suggerimento(g, 0), QStringLiteral("NomeCampo"));
            EXPECT_EQ(suggerimento(g, 1), QStringLiteral("Dato"));
            // Leaves no tooltip showing for the next test.
            QToolTip::hideText();
        },
        tutti());
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(RispostaFormTest, F3HidesAllButTheLastColumnAndF4BringsThemBack)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        soloCampi(f, {QStringLiteral("CODICE"), QStringLiteral("CLIENTE"), QStringLiteral("DATA")});
        premi(f, "ButtonEseguiInterrogazione");
        QTableView *g = risposta(f);
        // CLIENTE, then CODICE, hidden: only DATA is left.
        tastoRisposta(f, 0, 1, Qt::Key_F3);
        tastoRisposta(f, 0, 0, Qt::Key_F3);
        EXPECT_EQ(titoli(g), (QStringList{"DATA"}));
        f.FileLSTValido = true;
        // F3 on the last visible column does nothing and leaves the print project valid.
        tastoRisposta(f, 0, 2, Qt::Key_F3);
        EXPECT_EQ(titoli(g), (QStringList{"DATA"}));
        EXPECT_TRUE(f.FileLSTValido);
        // F4 shows every column again in logical order, undoing the move too, and spoils the print
        // project.
        g->horizontalHeader()->moveSection(2, 0);
        tastoRisposta(f, 0, 2, Qt::Key_F4);
        EXPECT_FALSE(f.FileLSTValido);
        EXPECT_EQ(titoli(g), (QStringList{"CODICE", "CLIENTE", "DATA"}));
        EXPECT_EQ(g->model()->rowCount(), 5);
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(RispostaFormTest, RecordCountAndSums)
{
    tmp.exec(QStringLiteral("CREATE TABLE NUMERI (ID Integer NOT NULL PRIMARY KEY, I Integer, X Double precision, "
                            "N Numeric(12,2), T Varchar(10))"));
    // 1234 rows. Every fifth I, every eleventh X and every third N are NULL, and T, being text, is
    // never offered for a sum.
    tmp.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1234) DO BEGIN "
        "INSERT INTO NUMERI VALUES (:I, IIF(MOD(:I, 5) = 0, NULL, MOD(:I, 7)), "
        "IIF(MOD(:I, 11) = 0, NULL, MOD(:I, 13) * 0.25 - 1), "
        "IIF(MOD(:I, 3) = 0, NULL, (MOD(:I * 37, 1000) - 400) / 100.00), 't'); I = I + 1; END END"));
    Apertura a = tutti();
    a.tabella = QStringLiteral("NUMERI");
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // The grid holds fewer rows than the table, yet the count below covers all 1234 of
            // them, shown with a thousands dot.
            EXPECT_LT(risposta(f)->model()->rowCount(), 1234); // read in pages
            premi(f, "ButtonNumeroRecord");
            EXPECT_EQ(recorder.messages(),
                      (std::vector<RecordedMessage>{informazione(QStringLiteral("Numero record presenti: 1.234"))}));
            recorder.clear();

            // Picks each field in turn and computes its sum; the dialog stays open after each
            // result until BitBtn1 closes it.
            const auto somme = [&](const QStringList &campi) {
                alProssimo<TSommaForm>([&](TSommaForm &d) {
                    EXPECT_EQ(d.windowTitle(), QStringLiteral("Calcolo somma"));
                    QStringList offerti;
                    for (int i = 0; i < d.EditCampi->count(); ++i)
                        offerti << d.EditCampi->itemText(i);
                    EXPECT_EQ(offerti, (QStringList{"ID", "I", "X", "N"}));
                    for (const QString &campo : campi) {
                        d.EditCampi->setCurrentIndex(d.EditCampi->findText(campo));
                        premi(d, "ButtonCalcolaSomma");
                        EXPECT_TRUE(d.isVisible());
                    }
                    premi(d, "BitBtn1");
                });
                premi(f, "ButtonSomma");
            };
            somme({QStringLiteral("I"), QStringLiteral("X"), QStringLiteral("N")});
            EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{informazione(QStringLiteral("2.959,00")),
                                                                         informazione(QStringLiteral("560,00")),
                                                                         informazione(QStringLiteral("696,89"))}));
            recorder.clear();

            // An empty answer: a count of 0, a sum of 0,00.
            premi(f, "ButtonRitornaQuery");
            f.TabIntTmp().ScriviCondizione(0, QStringLiteral("(ID < 0)"));
            premi(f, "ButtonEseguiInterrogazione");
            premi(f, "ButtonNumeroRecord");
            somme({QStringLiteral("N")});
            EXPECT_EQ(recorder.messages(),
                      (std::vector<RecordedMessage>{informazione(QStringLiteral("Numero record presenti: 0")),
                                                    informazione(QStringLiteral("0,00"))}));
        },
        a);
    EXPECT_TRUE(aperta);
}

TEST_F(RispostaFormTest, MemoViewerAndFont)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            QTableView *g = risposta(f);
            // Row 1 is ID 2, the only row whose memo M holds text.
            g->setCurrentIndex(g->model()->index(1, 0));
            auto *menu = figlio<QMenu>(f, "PopupMenu2");
            // The first action opens the memo of the current row in its own viewer.
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Mostra campo M"));
            alProssimo<dialogs::TMostraMemoForm>([](dialogs::TMostraMemoForm &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Campo M"));
                EXPECT_EQ(d.Memo->toPlainText(), QStringLiteral("breve"));
                d.ButtonChiudi->click();
            });
            menu->actions()[0]->trigger();

            f.FileLSTValido = true;
            // A cancelled font dialog changes nothing, so the print project stays valid.
            alProssimo<QFontDialog>([](QFontDialog &d) { d.reject(); });
            premi(f, "ButtonFont");
            EXPECT_TRUE(f.FileLSTValido);
            alProssimo<QFontDialog>([](QFontDialog &d) {
                // An accepted font spoils the print project and reaches both the cells and the
                // titles.
                d.setCurrentFont(QFont(QStringLiteral("Courier New"), 12));
                d.accept();
            });
            premi(f, "ButtonFont");
            EXPECT_FALSE(f.FileLSTValido);
            EXPECT_EQ(g->font().pointSize(), 12);
            EXPECT_EQ(g->horizontalHeader()->font().pointSize(), 12);
        },
        tutti());
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
