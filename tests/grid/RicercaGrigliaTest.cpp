// The grid's search dialog driven as the user drives it: F5 on a column,
// the options, the keys; the statement the query runs, compared whole, and
// the rows it returns.
#include "dbutil/DbError.h"
#include "dialogs/EditData.h"
#include "dialogs/RadioGroup.h"
#include "grid/RKVTGridForm.h"

#include "GridFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace melvorn;
using namespace melvorn::test;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

// The base statement of most windows. Expected statements are written as this list plus the lines
// the search appends.
const QStringList kSqlLavori{QStringLiteral("SELECT * FROM LAVORI")};

// Opens the search dialog with F5 on the column and runs the steps while it
// is up; a dialog the steps leave open is closed from its title bar. False
// when no dialog opened.
bool conRicerca(TKVTGrid &g, const char *campo, const std::function<void(TRKVTGridForm &)> &passi)
{
    // Focus is needed for the F5 key click to reach the grid.
    g.setFocus();
    // Selects row 0 of the named column only when the data source is open. With a closed query, F5
    // is still sent to check that it opens nothing.
    if (g.SorgenteDati()->Active()) {
        const int c = g.SorgenteDati()->FieldIndex(QString::fromLatin1(campo));
        EXPECT_GE(c, 0) << campo;
        g.setCurrentIndex(g.model()->index(0, c));
    }
    bool aperta = false;
    // The single-shot, zero-delay timer can only fire while keyClick is still handling F5, that is
    // while the dialog is up. aperta is therefore true only if FormRicerca returned a form at that
    // moment.
    QTimer utente;
    utente.setSingleShot(true);
    QObject::connect(&utente, &QTimer::timeout, [&] {
        TRKVTGridForm *form = g.FormRicerca();
        if (!form)
            return;
        aperta = true;
        passi(*form);
        // The check is needed because the steps may already have closed the dialog, for example
        // with Enter or Esc.
        if (g.FormRicerca() && g.FormRicerca()->isVisible())
            g.FormRicerca()->close();
    });
    utente.start(0);
    QTest::keyClick(&g, Qt::Key_F5);
    return aperta;
}

// Clicks the radio button whose text equals the item at the given index. The assertion fails the
// test if no button matched or the group ignored the click.
void scegli(dialogs::TRadioGroup *gruppo, int voce)
{
    const QList<QRadioButton *> voci = gruppo->findChildren<QRadioButton *>();
    for (QRadioButton *b : voci)
        if (b->text() == gruppo->Items().value(voce))
            b->click();
    ASSERT_EQ(gruppo->ItemIndex(), voce);
}

// Sorts IDs by numeric value, so "10" would follow "2". It is used where the statement has no
// ORDER BY and the row order is not fixed.
QStringList ordinati(QStringList ids)
{
    std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return ids;
}

class SearchTest : public GridTest
{
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // Six rows inserted out of ID order (5 first). Row 4 holds a real apostrophe. Row 6 holds
        // the acute accent U+00B4 instead, the character the search puts in place of a typed
        // apostrophe. Only rows 1 and 3 have NOTE.
        tmp.exec({QStringLiteral("CREATE TABLE LAVORI (ID Integer NOT NULL PRIMARY KEY, NOME Varchar(30), "
                                 "QUANTITA Integer, PREZZO Double precision, GIORNO Date, INIZIO Timestamp, ORA Time, "
                                 "NOTE Blob sub_type 1, DATI Blob sub_type 0)"),
                  QStringLiteral("INSERT INTO LAVORI VALUES (5, 'Vite', 100, 0.2, '2024-02-29', '2024-02-29 12:00', "
                                 "'12:00', NULL, NULL)"),
                  QStringLiteral("INSERT INTO LAVORI VALUES (1, 'Bullone', 10, 1.5, '2024-03-01', '2024-03-01 08:00', "
                                 "'08:00', 'nota uno', NULL)"),
                  QStringLiteral("INSERT INTO LAVORI VALUES (2, 'bulino', 25, 12.25, '2024-03-15', "
                                 "'2024-03-15 17:30', '17:30', NULL, NULL)"),
                  QStringLiteral("INSERT INTO LAVORI VALUES (3, 'Dado', 5, 0.75, '2024-03-31', '2024-03-31 23:59:59', "
                                 "'23:59', 'l''ultima', NULL)"),
                  QStringLiteral("INSERT INTO LAVORI VALUES (4, 'L''olio', 40, 7, '2024-04-01', '2024-04-01 00:00', "
                                 "'00:00', NULL, NULL)"),
                  QStringLiteral("INSERT INTO LAVORI VALUES (6, 'Dell\u00B4Orto', 1, 3, '2024-05-01', "
                                 "'2024-05-01 09:00', '09:00', NULL, NULL)")});
    }
    // The user's SETGRID row: search at every key, or on the timer.
    void timer(bool acceso)
    {
        // A row with 0 makes the search run on every change of the text. With 1, or with no row
        // (see the timer test), it waits for the timer.
        tmp.exec(QStringLiteral("INSERT INTO SETGRID (CODICEPROGETTO, CODICEUTENTE, ABILITATIMERRIC) VALUES (534, 1, %1)")
                     .arg(acceso ? 1 : 0));
    }
    // Situation 14 is the default. The place test opens situation 7 to get a second grid of the
    // same user.
    std::unique_ptr<Finestra> lavori(const QStringList &sql = kSqlLavori, int situazione = 14)
    {
        return aperta(situazione, sql, QStringLiteral("LAVORI"));
    }
    Rows posizione()
    {
        // One row per situation. The place test decodes a row: "534|14|1|40|30|2|1|2" is project,
        // situation, user, the dialog's x and y, and then the type, Upper and order chosen there.
        return rows(db(), QStringLiteral("SELECT CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, INFO3, "
                                         "INFO4, INFO1 FROM STOPOS1 ORDER BY CODICESITUAZIONE"));
    }
};

// ---------------------------------------------------------------- statements

struct CasoRicerca
{
    const char *nome;
    const char *campo;
    int tipo = 0;   // EditTipoRicerca
    bool upper = false;
    int ordine = 0; // EditOrdinamento
    QString testo;  // typed into the text box
    QString data1;  // the date edits
    QString data2;
    QStringList attese; // the lines after SQLIniziale
    QStringList ids;    // in the order shown when the lines sort, else as a set
    QStringList sql = kSqlLavori;
    // Layout rows stored with memorizza before the window opens. The "No" order option keeps their
    // ORDER BY.
    std::vector<Riga> layout = {};
};

// Makes gtest name each case after its nome field instead of dumping the struct.
void PrintTo(const CasoRicerca &c, std::ostream *os) { *os << c.nome; }

class SearchStatement : public SearchTest, public ::testing::WithParamInterface<CasoRicerca>
{
};

TEST_P(SearchStatement, IsSQLInizialePlusTheConditionAndOrderLines)
{
    const CasoRicerca &c = GetParam();
    // The timer is off, so each key runs the search at once and the statement can be read before
    // Enter.
    timer(false);
    memorizza(c.layout);
    auto f = lavori(c.sql);
    TKVTGrid &g = *f->griglia;
    // The statement as opened, which already ends with ORDER BY LAVORI.ID. A refused value leaves
    // the statement exactly like this.
    const QStringList prima = f->query.SQL;
    QStringList sql, ids;
    QString condizione;
    const bool aperta = conRicerca(g, c.campo, [&](TRKVTGridForm &form) {
        scegli(form.EditOrdinamento, c.ordine);
        if (form.EditTipoRicerca->isVisible())
            scegli(form.EditTipoRicerca, c.tipo);
        if (c.upper)
            form.EditUpper->click();
        // Date columns take the two date edits, and ButtonAggRete runs the search.
        if (form.Date()) {
            form.EditData1->setText(c.data1);
            form.EditData2->setText(c.data2);
            form.ButtonAggRete->click();
        } else if (c.testo == QLatin1String("<cancellato>")) {
            QTest::keyClicks(form.EditStringa, QStringLiteral("x"));
            QTest::keyClick(form.EditStringa, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(form.EditStringa, c.testo);
        }
        // Captured before Enter, so this is what the typing alone ran.
        sql = f->query.SQL;
        ids = colonna(g, QStringLiteral("ID"));
        condizione = g.CondizioneRicerca();
        // Enter keeps what the search found.
        QTest::keyClick(form.isVisible() && form.Date() ? static_cast<QWidget *>(form.EditData1) : form.EditStringa,
                        Qt::Key_Return);
    });
    ASSERT_TRUE(aperta);
    EXPECT_EQ(sql, c.sql + c.attese);
    // Row order is compared only when the search added an ORDER BY. Otherwise the IDs are compared
    // as a sorted set.
    if (c.attese.join(QLatin1Char(' ')).contains(QLatin1String("ORDER BY")))
        EXPECT_EQ(ids, c.ids);
    else
        EXPECT_EQ(ordinati(ids), c.ids);
    const bool tenuta = sql == prima;
    // Example: NotANumberKeepsThePreviousResult leaves the statement as opened, so tenuta is true
    // and no condition is expected. TextGreaterOrEqual gives "WHERE(LAVORI.NOME >= 'V')" as the
    // kept condition.
    EXPECT_EQ(condizione, tenuta || c.attese.isEmpty() ? QString() : c.attese.front());
    // Enter must keep the statement the search ran, not rebuild it.
    EXPECT_EQ(f->query.SQL, sql);
    EXPECT_FALSE(g.RicercaInCorso);
    EXPECT_TRUE(recorder.messages().empty());
}

// Rows: 1 Bullone, 2 bulino, 3 Dado, 4 L'olio, 5 Vite, 6 Dell´Orto.
const Riga kNomeDecrescente{14, "NOME", {}, {}, {}, -10, {}, {}, "LAVORI.NOME"};
const Riga kQuantitaSecondaChiave{14, "QUANTITA", {}, {}, {}, 20, {}, {}, "LAVORI.QUANTITA"};
const Riga kQuantitaDecrescente{14, "QUANTITA", {}, {}, {}, 2, {}, {}, "LAVORI.QUANTITA"};
// A statement with its own WHERE, so the search condition is joined with AND instead.
const QStringList kConWhere{QStringLiteral("SELECT * FROM LAVORI"), QStringLiteral("WHERE ID < 5")};

// Worked rows. ">= 'V'" is case-sensitive, so lower-case "bulino" (2) passes along with Vite (5).
// "1,5" is written as '1.5' and matches prices 1.5, 12.25, 7 and 3. Dates typed dd/mm/yyyy are
// written mm/dd/yyyy. A timestamp range ends with "< next day", so 23:59:59 on the 31st stays in.
// "31/02/2024" and "3/4/2024" are refused and leave the opened statement.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchStatement,
    ::testing::Values(
        CasoRicerca{"TextGreaterOrEqual", "NOME", 0, false, 0, "V", {}, {}, {"WHERE(LAVORI.NOME >= 'V')"}, {"2", "5"}},
        CasoRicerca{"ContainsUpperTypedInLowerCase", "NOME", 1, true, 0, "ul", {}, {},
                    {"WHERE(UPPER(LAVORI.NOME) LIKE '%UL%')"}, {"1", "2"}},
        CasoRicerca{"StartsWith", "NOME", 2, false, 0, "bu", {}, {}, {"WHERE(LAVORI.NOME LIKE 'bu%')"}, {"2"}},
        CasoRicerca{"ApostropheTyped", "NOME", 2, false, 0, "Dell'", {}, {},
                    {"WHERE(LAVORI.NOME LIKE 'Dell\u00B4%')"}, {"6"}},
        CasoRicerca{"AscendingUpper", "NOME", 1, true, 1, "l", {}, {},
                    {"WHERE(UPPER(LAVORI.NOME) LIKE '%L%')", "ORDER BY UPPER(LAVORI.NOME)"}, {"2", "1", "6", "4"}},
        CasoRicerca{"Descending", "NOME", 2, false, 2, "D", {}, {},
                    {"WHERE(LAVORI.NOME LIKE 'D%')", "ORDER BY LAVORI.NOME DESC"}, {"6", "3"}},
        CasoRicerca{"NoKeepsTheStoredKey", "NOME", 1, false, 0, "o", {}, {},
                    {"WHERE(LAVORI.NOME LIKE '%o%')", "ORDER BY LAVORI.QUANTITA DESC"}, {"4", "2", "1", "3", "6"},
                    kSqlLavori, {kQuantitaDecrescente}},
        CasoRicerca{"NoKeepsTheStoredKeys", "QUANTITA", 0, false, 0, "5", {}, {},
                    {"WHERE(LAVORI.QUANTITA >= '5')", "ORDER BY LAVORI.NOME DESC", ",LAVORI.QUANTITA"},
                    {"2", "5", "4", "3", "1"}, kSqlLavori, {kNomeDecrescente, kQuantitaSecondaChiave}},
        CasoRicerca{"AndAfterAWhere", "NOME", 0, false, 0, "C", {}, {}, {"AND(LAVORI.NOME >= 'C')"}, {"2", "3", "4"},
                    kConWhere},
        CasoRicerca{"AndAfterALowerCaseWhere", "NOME", 0, false, 0, "V", {}, {}, {"AND(LAVORI.NOME >= 'V')"},
                    {"2", "5"}, {"select * from LAVORI", "where ID > 1"}},
        CasoRicerca{"NumberGreaterOrEqual", "QUANTITA", 0, false, 0, "25", {}, {}, {"WHERE(LAVORI.QUANTITA >= '25')"},
                    {"2", "4", "5"}},
        CasoRicerca{"NumberWithADecimalComma", "PREZZO", 0, false, 0, "1,5", {}, {}, {"WHERE(LAVORI.PREZZO >= '1.5')"},
                    {"1", "2", "4", "6"}},
        CasoRicerca{"NumberContains", "QUANTITA", 1, false, 0, "0", {}, {}, {"WHERE(LAVORI.QUANTITA LIKE '%0%')"},
                    {"1", "4", "5"}},
        CasoRicerca{"NumberIgnoresUpper", "QUANTITA", 0, true, 0, "26", {}, {}, {"WHERE(LAVORI.QUANTITA >= '26')"},
                    {"4", "5"}},
        CasoRicerca{"NotANumberKeepsThePreviousResult", "QUANTITA", 0, false, 0, "x2", {}, {}, {"ORDER BY LAVORI.ID"},
                    {"1", "2", "3", "4", "5", "6"}},
        CasoRicerca{"DateRange", "GIORNO", 0, false, 0, {}, "01/03/2024", "31/03/2024",
                    {"WHERE(LAVORI.GIORNO >= '03/01/2024')AND(LAVORI.GIORNO <= '03/31/2024')"}, {"1", "2", "3"}},
        CasoRicerca{"DateFirstOnly", "GIORNO", 0, false, 0, {}, "15/03/2024", {},
                    {"WHERE(LAVORI.GIORNO >= '03/15/2024')"}, {"2", "3", "4", "6"}},
        CasoRicerca{"DateTimeRangeKeepsItsLastDay", "INIZIO", 0, false, 0, {}, "01/03/2024", "31/03/2024",
                    {"WHERE(LAVORI.INIZIO >= '03/01/2024')AND(LAVORI.INIZIO < '04/01/2024')"}, {"1", "2", "3"}},
        CasoRicerca{"DateAscendingAfterAWhere", "GIORNO", 0, false, 1, {}, "15/03/2024", {},
                    {"AND(LAVORI.GIORNO >= '03/15/2024')", "ORDER BY LAVORI.GIORNO"}, {"2", "3", "4"}, kConWhere},
        CasoRicerca{"NoDateIsNoDate", "GIORNO", 0, false, 0, {}, "31/02/2024", {}, {"ORDER BY LAVORI.ID"},
                    {"1", "2", "3", "4", "5", "6"}},
        CasoRicerca{"AWrongSecondDateRunsNothing", "INIZIO", 0, false, 0, {}, "01/03/2024", "3/4/2024",
                    {"ORDER BY LAVORI.ID"}, {"1", "2", "3", "4", "5", "6"}},
        CasoRicerca{"MemoContains", "NOTE", 1, true, 0, "ultima", {}, {}, {"WHERE(UPPER(LAVORI.NOTE) LIKE '%ULTIMA%')"},
                    {"3"}},
        CasoRicerca{"EmptyTextIsTheFullList", "NOME", 0, false, 1, "<cancellato>", {}, {}, {},
                    {"1", "2", "3", "4", "5", "6"}}),
    [](const auto &info) { return std::string(info.param.nome); });

// Whatever reaches the statement never carries a plain apostrophe inside the quoted literal.
TEST_F(SearchTest, AnApostrophePastedOrTypedNeverEndsTheLiteral)
{
    timer(false);
    auto f = lavori();
    QString mostrato;
    QStringList sql;
    conRicerca(*f->griglia, "NOME", [&](TRKVTGridForm &form) {
        scegli(form.EditTipoRicerca, 1);
        QTest::keyClicks(form.EditStringa, QStringLiteral("'"));
        // A typed apostrophe is replaced in the box itself by U+00B4.
        EXPECT_EQ(form.EditStringa->text(), QStringLiteral("\u00B4"));
        form.EditStringa->clear();
        QApplication::clipboard()->setText(QStringLiteral("L'o"));
        form.EditStringa->paste();
        // A pasted apostrophe stays visible in the box, but the statement still gets U+00B4
        // (checked below).
        mostrato = form.EditStringa->text();
        sql = f->query.SQL;
    });
    EXPECT_EQ(mostrato, QStringLiteral("L'o"));
    EXPECT_EQ(sql, (kSqlLavori + QStringList{"WHERE(LAVORI.NOME LIKE '%L\u00B4o%')"}));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- every field

TEST_F(SearchTest, GenericSearchesEveryFieldWithAnOriginInTheColumnsOrder)
{
    timer(false);
    // DOPPIO is computed, so it has no origin field and must not be searched. The statement's own
    // lowercase where must be followed by AND.
    auto f = lavori({QStringLiteral("SELECT ID * 2 AS DOPPIO, ID, NOME, NOTE FROM LAVORI"),
                     QStringLiteral("where ID < 6")});
    TKVTGrid &g = *f->griglia;
    // NOTE before NOME on screen, and hidden.
    g.horizontalHeader()->moveSection(g.horizontalHeader()->visualIndex(campo(g, "NOTE")), 1);
    g.setColumnHidden(campo(g, "NOTE"), true);
    QStringList sql, ids, sqlAscii, idsAscii;
    QString didascalia;
    QSignalSpy inizio(&g, &TKVTGrid::OnInizioRicerca);
    conRicerca(g, "NOME", [&](TRKVTGridForm &form) {
        const QString propria = form.windowTitle();
        form.EditGenerica->click();
        didascalia = form.windowTitle();
        EXPECT_FALSE(form.EditTipoRicerca->isEnabled());
        EXPECT_FALSE(form.EditUpper->isEnabled());
        EXPECT_FALSE(form.ButtonAggRete->isEnabled());
        EXPECT_FALSE(form.EditOrdinamento->isEnabled());
        EXPECT_TRUE(form.ButtonEsegui->isEnabled());
        // Typing runs nothing and keeps the apostrophe.
        QTest::keyClicks(form.EditStringa, QStringLiteral("l'u"));
        // Typing in generic mode leaves the three lines of the opened statement. Only Esegui runs
        // the search.
        EXPECT_EQ(f->query.SQL.size(), 3);
        form.ButtonEsegui->click();
        sql = f->query.SQL;
        ids = colonna(g, QStringLiteral("ID"));
        // The search stays in progress while the dialog is up, even after Esegui.
        EXPECT_TRUE(g.RicercaInCorso);
        form.EditStringa->setText(QStringLiteral("ul"));
        form.ButtonEsegui->click();
        sqlAscii = f->query.SQL;
        idsAscii = colonna(g, QStringLiteral("ID"));
        // A second click leaves generic mode: the title is restored, the order option comes back
        // and Esegui is disabled again.
        form.EditGenerica->click();
        EXPECT_EQ(form.windowTitle(), propria);
        EXPECT_TRUE(form.EditOrdinamento->isEnabled());
        EXPECT_FALSE(form.ButtonEsegui->isEnabled());
    });
    EXPECT_EQ(didascalia, QStringLiteral("Ricerca su TUTTI i campi"));
    // ID is a number: it never holds the "´".
    EXPECT_EQ(sql, (QStringList{"SELECT ID * 2 AS DOPPIO, ID, NOME, NOTE FROM LAVORI", "where ID < 6", "AND(",
                                "(LAVORI.NOTE CONTAINING 'L\u00B4U')", "OR(LAVORI.NOME CONTAINING 'L\u00B4U')", ")"}));
    EXPECT_EQ(sqlAscii, (QStringList{"SELECT ID * 2 AS DOPPIO, ID, NOME, NOTE FROM LAVORI", "where ID < 6", "AND(",
                                     "(LAVORI.NOTE CONTAINING 'UL')", "OR(LAVORI.ID CONTAINING 'UL')",
                                     "OR(LAVORI.NOME CONTAINING 'UL')", ")"}));
    // "UL" matches Bullone (1) and bulino (2) by name and row 3 by its note. Row 6 is cut off by
    // ID < 6.
    EXPECT_EQ(ordinati(idsAscii), (QStringList{"1", "2", "3"}));
    // No row holds "L´U": rows 3 and 4 contain a real apostrophe, not U+00B4.
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(inizio.size(), 3); // F5 and "Esegui" twice
    EXPECT_EQ(g.CondizioneRicerca(), QString());
    EXPECT_FALSE(g.RicercaInCorso);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(SearchTest, GenericSearchWithoutOriginsAddsNoCondition)
{
    timer(false);
    // Both columns are expressions, so there is no origin field to build a condition on.
    auto f = lavori({QStringLiteral("SELECT ID + 0 AS NUMERO, 'x' AS SEGNO FROM LAVORI")});
    QStringList sql, ids;
    conRicerca(*f->griglia, "NUMERO", [&](TRKVTGridForm &form) {
        form.EditGenerica->click();
        QTest::keyClicks(form.EditStringa, QStringLiteral("3"));
        form.ButtonEsegui->click();
        sql = f->query.SQL;
        ids = colonna(*f->griglia, QStringLiteral("NUMERO"));
    });
    EXPECT_EQ(sql, QStringList{"SELECT ID + 0 AS NUMERO, 'x' AS SEGNO FROM LAVORI"});
    // The unchanged statement returns all six rows.
    EXPECT_EQ(ordinati(ids), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(SearchTest, ADateColumnGetsItsDateEditsBackAfterGenerica)
{
    timer(false);
    auto f = lavori();
    conRicerca(*f->griglia, "GIORNO", [&](TRKVTGridForm &form) {
        // A date column opens with the two date edits and their label in place of the text box and
        // the type options.
        EXPECT_EQ(form.Label1->text(), QStringLiteral("Inserisci una data compresa tra:"));
        EXPECT_TRUE(form.EditData1->isVisible());
        EXPECT_TRUE(form.EditData2->isVisible());
        EXPECT_TRUE(form.Label2->isVisible());
        EXPECT_FALSE(form.EditStringa->isVisible());
        EXPECT_FALSE(form.EditTipoRicerca->isVisible());
        EXPECT_EQ(form.focusWidget(), form.EditData1);
        form.EditGenerica->click();
        EXPECT_TRUE(form.EditStringa->isVisible());
        EXPECT_FALSE(form.EditData1->isVisible());
        // A second click on Generica brings the date edits back.
        form.EditGenerica->click();
        EXPECT_FALSE(form.EditStringa->isVisible());
        EXPECT_TRUE(form.EditData1->isVisible());
    });
}

// ---------------------------------------------------------------- how the dialog ends

struct CasoChiusura
{
    const char *nome;
    std::function<void(TRKVTGridForm &)> chiudi;
    // When false, the dialog's end must restore the full list in the stored order, as F6 does.
    bool tieneRicerca; // the search's rows and condition stay
};

void PrintTo(const CasoChiusura &c, std::ostream *os) { *os << c.nome; }

class DialogEnd : public SearchTest, public ::testing::WithParamInterface<CasoChiusura>
{
};

TEST_P(DialogEnd, EndsTheSearchAndTheWindowRebuildsItsStatement)
{
    const CasoChiusura &c = GetParam();
    timer(false);
    // A stored ascending order on NOME, which must survive the search as the final ORDER BY.
    memorizza({{14, "NOME", {}, {}, {}, 1, {}, {}, "LAVORI.NOME"}});
    // This statement keeps rows 5, 1, 2 and 3 (dates before April).
    auto f = lavori({QStringLiteral("SELECT * FROM LAVORI"), QStringLiteral("WHERE GIORNO < '2024-04-01'")});
    TKVTGrid &g = *f->griglia;
    QSignalSpy inizio(&g, &TKVTGrid::OnInizioRicerca);
    QSignalSpy fine(&g, &TKVTGrid::OnFineRicerca);
    bool inCorso = false;
    conRicerca(g, "QUANTITA", [&](TRKVTGridForm &form) {
        QTest::keyClicks(form.EditStringa, QStringLiteral("10"));
        // Read while the dialog is still up: the search must be in progress before the dialog
        // ends.
        inCorso = g.RicercaInCorso;
        c.chiudi(form);
    });
    EXPECT_TRUE(inCorso);
    EXPECT_FALSE(g.RicercaInCorso);
    EXPECT_EQ(g.FormRicerca(), nullptr);
    EXPECT_EQ(inizio.size(), 1);
    // At least one end signal, since some ways of closing may emit it more than once.
    EXPECT_GE(fine.size(), 1);
    const QString condizione = QStringLiteral("AND(LAVORI.QUANTITA >= '10')");
    if (c.tieneRicerca) {
        EXPECT_EQ(f->query.SQL, (QStringList{"SELECT * FROM LAVORI", "WHERE GIORNO < '2024-04-01'", condizione,
                                             "ORDER BY LAVORI.NOME"}));
        // QUANTITA >= 10 keeps 1 (10), 5 (100) and 2 (25). Ordered by NOME in binary order, upper
        // case first: Bullone, Vite, bulino.
        EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"1", "5", "2"}));
        EXPECT_EQ(g.CondizioneRicerca(), condizione);
    } else {
        // The full list in the stored order, as after F6.
        EXPECT_EQ(f->query.SQL, (QStringList{"SELECT * FROM LAVORI", "WHERE GIORNO < '2024-04-01'",
                                             "ORDER BY LAVORI.NOME"}));
        // All four rows by NOME: Bullone, Dado, Vite, bulino.
        EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"1", "3", "5", "2"}));
        EXPECT_EQ(g.CondizioneRicerca(), QString());
    }

    // The window shows another month: its own statement, the kept condition,
    // one ORDER BY at the end.
    f->impostaSql({QStringLiteral("SELECT * FROM LAVORI"), QStringLiteral("WHERE GIORNO >= '2024-03-15'")});
    // Reopening three times checks that the kept condition and the ORDER BY are added once and
    // never pile up.
    for (int volta = 0; volta < 3; ++volta)
        f->riapri();
    QStringList attesa{"SELECT * FROM LAVORI", "WHERE GIORNO >= '2024-03-15'"};
    if (c.tieneRicerca)
        attesa << condizione;
    attesa << QStringLiteral("ORDER BY LAVORI.NOME");
    EXPECT_EQ(f->query.SQL, attesa);
    EXPECT_EQ(colonna(g, QStringLiteral("ID")),
              (c.tieneRicerca ? QStringList{"4", "2"} : QStringList{"3", "6", "4", "2"}));
    // The layout is saved again on close.
    g.horizontalHeader()->resizeSection(campo(g, "NOME"), 211);
    f->query.Close();
    EXPECT_EQ(larghezza("NOME"), "211");
    EXPECT_TRUE(recorder.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogEnd,
    ::testing::Values(
        CasoChiusura{"Enter", [](TRKVTGridForm &form) { QTest::keyClick(form.EditStringa, Qt::Key_Return); }, true},
        CasoChiusura{"Esc", [](TRKVTGridForm &form) { QTest::keyClick(form.EditStringa, Qt::Key_Escape); }, false},
        CasoChiusura{"TitleBar", [](TRKVTGridForm &form) { form.close(); }, true},
        // Elsewhere in the dialog Esc does nothing: the title bar ends it.
        CasoChiusura{"EscOnAnOption",
                     [](TRKVTGridForm &form) {
                         QTest::keyClick(form.EditUpper, Qt::Key_Escape);
                         EXPECT_TRUE(form.isVisible());
                         form.close();
                     },
                     true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(SearchTest, F6BringsBackTheFullListInTheStoredOrder)
{
    timer(false);
    memorizza({{14, "QUANTITA", {}, {}, {}, 2, {}, {}, "LAVORI.QUANTITA"}});
    auto f = lavori();
    TKVTGrid &g = *f->griglia;
    conRicerca(g, "NOME", [&](TRKVTGridForm &form) {
        // Ascending order on the searched column replaces the stored QUANTITA order while the
        // search is kept.
        scegli(form.EditOrdinamento, 1);
        QTest::keyClicks(form.EditStringa, QStringLiteral("V"));
        QTest::keyClick(form.EditStringa, Qt::Key_Return);
    });
    ASSERT_EQ(f->query.SQL, (kSqlLavori + QStringList{"WHERE(LAVORI.NOME >= 'V')", "ORDER BY LAVORI.NOME"}));
    QSignalSpy inizio(&g, &TKVTGrid::OnInizioRicerca);
    QSignalSpy fine(&g, &TKVTGrid::OnFineRicerca);
    bool inCorso = false;
    // Wraps the query's BeforeOpen and still calls the old handler, to read RicercaInCorso during
    // the reopen that F6 causes.
    f->query.BeforeOpen = [&, prima = f->query.BeforeOpen](TIBQuery &q) {
        inCorso = g.RicercaInCorso;
        prima(q);
    };
    QTest::keyClick(&g, Qt::Key_F6);
    EXPECT_TRUE(inCorso);
    EXPECT_FALSE(g.RicercaInCorso);
    EXPECT_EQ(inizio.size(), 1);
    EXPECT_EQ(fine.size(), 1);
    EXPECT_EQ(f->query.SQL, (kSqlLavori + QStringList{"ORDER BY LAVORI.QUANTITA DESC"}));
    // The stored descending QUANTITA order: 100, 40, 25, 10, 5, 1.
    EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"5", "4", "2", "1", "3", "6"}));
    EXPECT_EQ(g.CondizioneRicerca(), QString());
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- refusals and failures

TEST_F(SearchTest, ABigTablesColumnWithoutIndexIsRefused)
{
    timer(false);
    auto f = lavori();
    TKVTGrid &g = *f->griglia;
    // With TabellaPiccola false, only the columns listed in CampiIndicizzati may be searched.
    g.TabellaPiccola = false;
    g.CampiIndicizzati = QStringLiteral("ID;nome");
    QSignalSpy inizio(&g, &TKVTGrid::OnInizioRicerca);
    EXPECT_FALSE(conRicerca(g, "QUANTITA", [](TRKVTGridForm &) {}));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                             QStringLiteral("Attenzione: Non è possibile eseguire la ricerca su un campo "
                                                            "non indicizzato di una tabella di grandi dimensioni")}}));
    // The start signal is emitted even though the search is then refused.
    EXPECT_EQ(inizio.size(), 1);
    EXPECT_FALSE(g.RicercaInCorso);
    // The window goes on rebuilding its statement.
    f->impostaSql({QStringLiteral("SELECT * FROM LAVORI WHERE ID > 4")});
    f->riapri();
    EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"5", "6"}));

    recorder.clear();
    // "nome" in the list admits the NOME column, so the match ignores case.
    EXPECT_TRUE(conRicerca(g, "NOME", [](TRKVTGridForm &) {}));
    // With the switch of SETGRID every column may be searched.
    tmp.exec(QStringLiteral("UPDATE SETGRID SET ABILITARICF5SEMPRE = 1"));
    // A window opened after the SETGRID update accepts the non-indexed QUANTITA column on a big
    // table.
    auto g2 = lavori();
    g2->griglia->TabellaPiccola = false;
    EXPECT_TRUE(conRicerca(*g2->griglia, "QUANTITA", [](TRKVTGridForm &) {}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(SearchTest, AStatementTheEngineRefusesShowsItsMessageAndKeepsNoCondition)
{
    timer(false);
    auto f = lavori();
    TKVTGrid &g = *f->griglia;
    // The engine's own text for the refused condition.
    QString errore;
    // Runs the same refused statement directly, to get the engine's own message text for
    // comparison.
    try {
        db::Transaction t(db());
        db::Statement st(t, kSqlLavori + QStringList{"WHERE(LAVORI.ORA >= 'xx')"});
        st.execute();
        while (st.fetch()) {
        }
    } catch (const db::DbError &e) {
        errore = e.message();
    }
    ASSERT_FALSE(errore.isEmpty());
    QStringList sql, ids;
    bool aperta = false;
    conRicerca(g, "ORA", [&](TRKVTGridForm &form) {
        // With the timer off, setting the text runs the search, which fails.
        form.EditStringa->setText(QStringLiteral("xx"));
        sql = f->query.SQL;
        ids = colonna(g, QStringLiteral("ID"));
        EXPECT_EQ(g.CondizioneRicerca(), QString());
        QTest::keyClick(form.EditStringa, Qt::Key_Return);
        // After a failed search, Enter leaves the dialog open.
        aperta = form.isVisible();
        // The next search runs as if nothing happened.
        form.EditStringa->setText(QStringLiteral("12:00"));
        QTest::keyClick(form.EditStringa, Qt::Key_Return);
    });
    EXPECT_TRUE(aperta);
    // After the failure the statement is the bare base, and all rows are still shown.
    EXPECT_EQ(sql, kSqlLavori);
    EXPECT_EQ(ordinati(ids), (QStringList{"1", "2", "3", "4", "5", "6"}));
    const RecordedMessage atteso{Kind::Error, QStringLiteral("Errore"), QStringLiteral("Fallita ricerca:\r") + errore};
    // Two messages: one for the change of text and one for Enter.
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{atteso, atteso}));
    EXPECT_EQ(f->query.SQL, (kSqlLavori + QStringList{"WHERE(LAVORI.ORA >= '12:00')"}));
    // ORA >= '12:00' keeps 5 (12:00), 2 (17:30) and 3 (23:59).
    EXPECT_EQ(ordinati(colonna(g, QStringLiteral("ID"))), (QStringList{"2", "3", "5"}));
    f->riapri();
    // The window's rebuild adds ORDER BY LAVORI.ID after the kept condition.
    EXPECT_EQ(f->query.SQL, (kSqlLavori + QStringList{"WHERE(LAVORI.ORA >= '12:00')", "ORDER BY LAVORI.ID"}));
}

TEST_F(SearchTest, F5DoesNothingWhileTheQueryIsClosed)
{
    auto f = lavori();
    f->query.Close();
    QSignalSpy inizio(f->griglia, &TKVTGrid::OnInizioRicerca);
    // With the query closed, F5 neither opens the dialog nor emits the start signal.
    EXPECT_FALSE(conRicerca(*f->griglia, "NOME", [](TRKVTGridForm &) {}));
    EXPECT_EQ(inizio.size(), 0);
    EXPECT_FALSE(f->griglia->RicercaInCorso);
}

// ---------------------------------------------------------------- timer

TEST_F(SearchTest, WithTheTimerTheSearchRunsASecondAfterTheLastKeyAndNeverAfterTheDialog)
{
    // No SETGRID row: the timer is on.
    auto f = lavori();
    TKVTGrid &g = *f->griglia;
    ASSERT_TRUE(g.TimerRicerca());
    QStringList subito, dopo;
    conRicerca(g, "NOME", [&](TRKVTGridForm &form) {
        // Typing "Da" does not search at once: the statement is still the one the window opened
        // with.
        QTest::keyClicks(form.EditStringa, QStringLiteral("Da"));
        subito = f->query.SQL;
        QTest::qWait(600);
        QTest::keyClicks(form.EditStringa, QStringLiteral("d"));
        // Only 600 ms after "d", the search for "Dad" has not yet run.
        QTest::qWait(600);
        EXPECT_EQ(f->query.SQL, subito);
        QTest::qWait(600);
        // After 1200 ms from the last key, the search for "Dad" has run.
        dopo = f->query.SQL;
        // A search still waiting when Esc closes the dialog never runs.
        QTest::keyClicks(form.EditStringa, QStringLiteral("o"));
        QTest::keyClick(form.EditStringa, Qt::Key_Escape);
    });
    EXPECT_EQ(subito, (kSqlLavori + QStringList{"ORDER BY LAVORI.ID"}));
    EXPECT_EQ(dopo, (kSqlLavori + QStringList{"WHERE(LAVORI.NOME >= 'Dad')"}));
    // Waits longer than the timer after Esc. The statement shows that the pending "Dado" search
    // never ran and that Esc restored the full list.
    QTest::qWait(1200);
    EXPECT_EQ(f->query.SQL, (kSqlLavori + QStringList{"ORDER BY LAVORI.ID"}));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- place and options

TEST_F(SearchTest, PlaceAndOptionsComeBackForTheGridAndUser)
{
    timer(false);
    auto f = lavori();
    TKVTGrid &g = *f->griglia;
    QPoint centro;
    conRicerca(g, "NOME", [&](TRKVTGridForm &form) {
        // The first time: centred, ">=", Upper off, "No".
        centro = form.frameGeometry().center();
        EXPECT_EQ(form.EditTipoRicerca->ItemIndex(), 0);
        EXPECT_FALSE(form.EditUpper->isChecked());
        EXPECT_EQ(form.EditOrdinamento->ItemIndex(), 0);
        EXPECT_TRUE(form.EditGenerica->isEnabled());
        EXPECT_FALSE(form.ButtonEsegui->isEnabled());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Ricerca su NOME"));
        EXPECT_EQ(form.font(), g.font());
        form.move(40, 30);
        scegli(form.EditTipoRicerca, 2);
        form.EditUpper->click();
        scegli(form.EditOrdinamento, 2);
    });
    const QPoint schermo = QApplication::primaryScreen()->availableGeometry().center();
    // On the first opening the dialog is centred on the primary screen, within 4 pixels.
    EXPECT_LE((centro - schermo).manhattanLength(), 4);
    // The row holds the position set by move (40, 30), type 2, Upper 1 and order 2.
    EXPECT_EQ(posizione(), (Rows{"534|14|1|40|30|2|1|2"}));

    // The same options again; on a number column "LIKE %" becomes ">=".
    conRicerca(g, "QUANTITA", [&](TRKVTGridForm &form) {
        EXPECT_EQ(form.pos(), QPoint(40, 30));
        // A number column offers two choices in two columns, so the stored type 2 has no match and
        // falls back to 0.
        EXPECT_EQ(form.EditTipoRicerca->Items(), (QStringList{">=", "LIKE %%"}));
        EXPECT_EQ(form.EditTipoRicerca->Columns(), 2);
        EXPECT_EQ(form.EditTipoRicerca->ItemIndex(), 0);
        EXPECT_TRUE(form.EditUpper->isChecked());
        EXPECT_EQ(form.EditOrdinamento->ItemIndex(), 2);
    });
    // The fallback type 0 is stored back over the 2.
    EXPECT_EQ(posizione(), (Rows{"534|14|1|40|30|0|1|2"}));
    // A blob column: no Upper.
    conRicerca(g, "DATI", [&](TRKVTGridForm &form) { EXPECT_FALSE(form.EditUpper->isEnabled()); });
    // Another grid of the user has a place of its own.
    auto altra = lavori(kSqlLavori, 7);
    // Situation 7 has no stored row yet, so its order starts again at 0.
    conRicerca(*altra->griglia, "NOME", [&](TRKVTGridForm &form) { EXPECT_EQ(form.EditOrdinamento->ItemIndex(), 0); });
    // The second grid adds a row of its own instead of changing the first.
    EXPECT_EQ(posizione().size(), 2u);
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
