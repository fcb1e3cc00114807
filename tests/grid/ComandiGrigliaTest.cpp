// Title sorting and colours, the popup menu with its keys, and what the two
// commands "Query" and "Stampa" hand over.
#include "dbutil/DbError.h"
#include "grid/ComandiGriglia.h"
#include "grid/RKVTGridForm.h"

#include "GridFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace melvorn;
using namespace melvorn::test;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

// A double click as the window system delivers it: press, release, double
// click, release.
void doppioClick(QWidget *w, QPoint p, Qt::KeyboardModifiers tasti)
{
    QTest::mousePress(w, Qt::LeftButton, tasti, p);
    QTest::mouseRelease(w, Qt::LeftButton, tasti, p);
    QTest::mouseDClick(w, Qt::LeftButton, tasti, p);
    QTest::mouseRelease(w, Qt::LeftButton, tasti, p);
}

// A double click on the title of the field, in the middle of it.
void doppioClickTitolo(TKVTGrid &g, const char *nome, bool ctrl = false)
{
    QHeaderView *h = g.horizontalHeader();
    const int c = campo(g, nome);
    // ASSERT in a void helper returns from the helper only; the calling test goes on with its next
    // line.
    ASSERT_GE(c, 0) << nome;
    // Middle of the section in viewport coordinates: a section starting at x 100 with width 80 is
    // clicked at x 140, at half the header's height.
    const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
    doppioClick(h->viewport(), p, ctrl ? Qt::ControlModifier : Qt::NoModifier);
}

std::optional<QColor> coloreTitolo(const TKVTGrid &g, const char *nome)
{
    // Background of the field's header section; coloriTitoli shows an empty optional as "-".
    return sfondo(g.model()->headerData(campo(g, nome), Qt::Horizontal, Qt::BackgroundRole));
}

// The title colours of ID, CODICE, DESCRIZIONE, PREZZO; "-" for the grid's own.
QStringList coloriTitoli(const TKVTGrid &g)
{
    QStringList out;
    for (const char *nome : {"ID", "CODICE", "DESCRIZIONE", "PREZZO"}) {
        const std::optional<QColor> c = coloreTitolo(g, nome);
        // QColor::name gives "#rrggbb" in lower case, as the constants below are written.
        out << (c ? c->name() : QStringLiteral("-"));
    }
    return out;
}

// Seen in the tests: red on the single or first key, yellow on indexed titles of a big table,
// kSeconda on the second key and kAltre on the third.
const QString kRosso = QStringLiteral("#ff0000");
const QString kGiallo = QStringLiteral("#ffff00");
const QString kSeconda = QStringLiteral("#f3b4b4"); // $00B4B4F3
const QString kAltre = QStringLiteral("#ffa477");   // $0077A4FF
const QString kNessuno = QStringLiteral("-");

class CommandsTest : public GridTest
{
protected:
    // ORDINAMENTO of the stored rows, by field: "ID=..|CODICE=..|...".
    std::string codici(int situazione = 0)
    {
        // One "NAME=ORDINAMENTO" per STOASP1 row of the situation, in POSIZIONE order; COALESCE
        // turns a null order into an empty value, and no rows at all give "".
        std::string out;
        for (const std::string &r : rows(db(), QStringLiteral("SELECT NOMECAMPO || '=' || COALESCE(ORDINAMENTO, '') "
                                                              "FROM STOASP1 WHERE CODICESITUAZIONE = %1 "
                                                              "ORDER BY POSIZIONE").arg(situazione)))
            out += (out.empty() ? "" : "|") + r;
        return out;
    }
};

// ---------------------------------------------------------------- title sorting

TEST_F(CommandsTest, ADoubleClickedTitleSortsAscendingThenDescendingAndStaysSo)
{
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    EXPECT_EQ(coloriTitoli(g), (QStringList{kNessuno, kNessuno, kNessuno, kNessuno}));
    doppioClickTitolo(g, "DESCRIZIONE");
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.DESCRIZIONE"}));
    // Sorted by DESCRIZIONE the rows come as ids 2, 3, 1; descending below reverses them.
    EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"2", "3", "1"}));
    // A single key is stored as 1 ascending and, after the second click, 2 descending.
    EXPECT_EQ(codici(), "ID=|CODICE=|DESCRIZIONE=1|PREZZO=");
    EXPECT_EQ(coloriTitoli(g), (QStringList{kNessuno, kNessuno, kRosso, kNessuno}));
    // The current cell moves to the clicked column.
    EXPECT_EQ(g.currentIndex().column(), campo(g, "DESCRIZIONE"));

    doppioClickTitolo(g, "DESCRIZIONE");
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.DESCRIZIONE DESC"}));
    EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(codici(), "ID=|CODICE=|DESCRIZIONE=2|PREZZO=");

    // The window is destroyed before each reopening, so the descending key must come back from
    // what was stored, also through riapri.
    f.reset();
    for (int volta = 0; volta < 3; ++volta) {
        auto di = aperta();
        EXPECT_EQ(di->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.DESCRIZIONE DESC"}));
        EXPECT_EQ(coloriTitoli(*di->griglia), (QStringList{kNessuno, kNessuno, kRosso, kNessuno}));
        di->riapri();
        EXPECT_EQ(di->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.DESCRIZIONE DESC"}));
    }
    EXPECT_EQ(codici(), "ID=|CODICE=|DESCRIZIONE=2|PREZZO=");
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(CommandsTest, CtrlDoubleClicksSortOnSeveralColumnsWithTheirColours)
{
    {
        auto f = aperta();
        TKVTGrid &g = *f->griglia;
        doppioClickTitolo(g, "CODICE", true);
        doppioClickTitolo(g, "PREZZO", true);
        doppioClickTitolo(g, "DESCRIZIONE", true);
        // Ctrl keys are numbered 10, 20, 30 in click order, and the ORDER BY lists them in that
        // order, not by column position.
        EXPECT_EQ(codici(), "ID=|CODICE=10|DESCRIZIONE=30|PREZZO=20");
        EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE", ",ARTICOLI.PREZZO",
                                                            ",ARTICOLI.DESCRIZIONE"}));
        EXPECT_EQ(coloriTitoli(g), (QStringList{kNessuno, kRosso, kAltre, kSeconda}));
        // The same title again turns its direction.
        doppioClickTitolo(g, "PREZZO", true);
        // A negative value marks that key as descending.
        EXPECT_EQ(codici(), "ID=|CODICE=10|DESCRIZIONE=30|PREZZO=-20");
        EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE", ",ARTICOLI.PREZZO DESC",
                                                            ",ARTICOLI.DESCRIZIONE"}));
    }
    // Every new window reads the keys back as several keys.
    for (int volta = 0; volta < 3; ++volta) {
        auto f = aperta();
        // Reopened windows show Modo 2 with several stored keys; the single-key tests start from
        // Modo 1.
        EXPECT_EQ(f->griglia->Ordinamento().Modo, 2);
        EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE", ",ARTICOLI.PREZZO DESC",
                                                            ",ARTICOLI.DESCRIZIONE"}));
        EXPECT_EQ(coloriTitoli(*f->griglia), (QStringList{kNessuno, kRosso, kAltre, kSeconda}));
    }
    EXPECT_EQ(codici(), "ID=|CODICE=10|DESCRIZIONE=30|PREZZO=-20");

    // A plain double click keeps key 0 alone, as the single key.
    auto f = aperta();
    doppioClickTitolo(*f->griglia, "CODICE");
    // A plain click on CODICE, the ascending first key, leaves it alone and turned to descending
    // (2); the other keys are cleared.
    EXPECT_EQ(codici(), "ID=|CODICE=2|DESCRIZIONE=|PREZZO=");
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE DESC"}));
    EXPECT_EQ(coloriTitoli(*f->griglia), (QStringList{kNessuno, kRosso, kNessuno, kNessuno}));
    doppioClickTitolo(*f->griglia, "PREZZO");
    EXPECT_EQ(codici(), "ID=|CODICE=|DESCRIZIONE=|PREZZO=1");
    f.reset();
    // The next window reads back the single PREZZO key stored by the last plain click.
    EXPECT_EQ(aperta()->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.PREZZO"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(CommandsTest, CtrlWithoutAKeyStartsTheListWithTheClickedColumnAlone)
{
    auto f = aperta();
    ASSERT_EQ(f->griglia->Ordinamento().Modo, 1);
    doppioClickTitolo(*f->griglia, "PREZZO", true);
    EXPECT_EQ(f->griglia->Ordinamento().Chiavi.size(), 1u);
    // Ctrl while in single-key mode starts a list of one key, numbered 10.
    EXPECT_EQ(codici(), "ID=|CODICE=|DESCRIZIONE=|PREZZO=10");
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.PREZZO"}));
}

TEST_F(CommandsTest, ANotIndexedTitleOfABigTableIsRefusedAndTheRowsStay)
{
    auto f = finestra();
    TKVTGrid &g = *f->griglia;
    // A big table whose indexed fields are listed with ';'; "codice" in lower case still marks
    // CODICE, so the match ignores case.
    g.TabellaPiccola = false;
    g.CampiIndicizzati = QStringLiteral("ID;codice");
    // Reopening the query is what recolours the titles after the change.
    f->query.Open();
    EXPECT_EQ(coloriTitoli(g), (QStringList{kGiallo, kGiallo, kNessuno, kNessuno}));
    doppioClickTitolo(g, "DESCRIZIONE");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                             QStringLiteral("Attenzione: Non è possibile eseguire la ricerca su un campo "
                                                            "non indicizzato di una tabella di grandi dimensioni")}}));
    // The refused click changes neither the statement nor the row order, and stores no ordering.
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.ID"}));
    EXPECT_EQ(colonna(g, QStringLiteral("ID")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(codici(), "");

    recorder.clear();
    doppioClickTitolo(g, "CODICE");
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE"}));
    // The sorted indexed title turns red instead of yellow; the other indexed one stays yellow.
    EXPECT_EQ(coloriTitoli(g), (QStringList{kGiallo, kRosso, kNessuno, kNessuno}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(CommandsTest, ACellOrATitlesBorderIsNoTitleClick)
{
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    QSignalSpy doppio(&g, &QAbstractItemView::doubleClicked);
    // A Ctrl double click on a cell reaches the grid as its own doubleClicked signal and leaves
    // the sort mode alone.
    const QRect cella = g.visualRect(g.model()->index(1, campo(g, "CODICE")));
    doppioClick(g.viewport(), cella.center(), Qt::ControlModifier);
    EXPECT_EQ(doppio.size(), 1);
    EXPECT_EQ(g.Ordinamento().Modo, 1);
    QHeaderView *h = g.horizontalHeader();
    const int c = campo(g, "CODICE");
    // The last pixel of the section is its border: a double click there sorts nothing and stores
    // nothing.
    doppioClick(h->viewport(), QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) - 1, h->height() / 2),
                Qt::NoModifier);
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.ID"}));
    EXPECT_EQ(codici(), "");
}

// ---------------------------------------------------------------- popup menu

QStringList voci(const QMenu &menu)
{
    QStringList out;
    // Hidden and disabled items are marked so the expected lists show each item's state.
    for (const QAction *a : menu.actions())
        out << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (nascosta)"))
                + (a->isEnabled() ? QString() : QStringLiteral(" (disattiva)"));
    return out;
}

TEST_F(CommandsTest, ThePopupHasItsSevenItemsEnabledAsTheGridStands)
{
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    // The right button shows it.
    QContextMenuEvent destro(QContextMenuEvent::Mouse, QPoint(20, 40));
    // The right button shows the menu without blocking: it is already visible when sendEvent
    // returns.
    QApplication::sendEvent(g.viewport(), &destro);
    ASSERT_TRUE(g.MenuPopup()->isVisible());
    g.MenuPopup()->close();
    EXPECT_EQ(voci(*g.MenuPopup()),
              (QStringList{"Ricerca su campo Corrente\tF5", "Annulla ricerca\tF6",
                           "Ricerca su chiave \tF7 (nascosta) (disattiva)",
                           "Query\tF8", "Dimezza larghezza colonna\tF9", "Personalizza Griglia", "Stampa"}));

    f->query.Close();
    g.RicercaAbilitata = false;
    // PopupAperto recomputes the items, as the right click did above.
    g.PopupAperto();
    // With the query closed and search off, only "Annulla ricerca" stays enabled; the F7 item is
    // hidden and disabled in every state shown.
    EXPECT_EQ(voci(*g.MenuPopup()),
              (QStringList{"Ricerca su campo Corrente\tF5 (disattiva)", "Annulla ricerca\tF6",
                           "Ricerca su chiave \tF7 (nascosta) (disattiva)", "Query\tF8 (disattiva)",
                           "Dimezza larghezza colonna\tF9 (disattiva)", "Personalizza Griglia (disattiva)",
                           "Stampa (disattiva)"}));

    // Without TabellaPrincipale: "Query" needs a quoted table name, "Stampa" stays off.
    f->query.Open();
    g.RicercaAbilitata = true;
    g.TabellaPrincipale.clear();
    g.PopupAperto();
    // mid(3) skips the three search items.
    EXPECT_EQ(voci(*g.MenuPopup()).mid(3),
              (QStringList{"Query\tF8 (disattiva)", "Dimezza larghezza colonna\tF9", "Personalizza Griglia",
                           "Stampa (disattiva)"}));
    // A quoted table name after FROM enables "Query" again without TabellaPrincipale; "Stampa" is
    // not looked at here.
    g.SQLIniziale = QStringList{QStringLiteral("SELECT * FROM \"ARTICOLI\"")};
    g.PopupAperto();
    EXPECT_EQ(voci(*g.MenuPopup()).mid(3, 1), QStringList{"Query\tF8"});
}

struct CasoNomeTabella
{
    QStringList sql;
    QString nome;
};

TEST_F(CommandsTest, TheTableNameIsTakenAsWrittenBetweenQuotesAfterFrom)
{
    auto f = finestra();
    // Only the first double-quoted name after an upper-case FROM counts, across list lines too; a
    // quoted name before FROM ("A") is skipped, and lower-case from, no quotes, an unclosed quote
    // or no SQL give "".
    const CasoNomeTabella casi[] = {
        {{"SELECT * FROM \"ZEMLISTA\""}, "ZEMLISTA"},
        {{"SELECT *", "FROM", "  \"ZemDip\" Z", "WHERE Z.ID > 0"}, "ZemDip"},
        {{"SELECT \"A\", B FROM \"T1\" JOIN \"T2\""}, "T1"},
        {{"SELECT * FROM ZEMLISTA"}, ""},
        {{"select * from \"ZEMLISTA\""}, ""},
        {{"SELECT * FROM \"ZEMLISTA"}, ""},
        {{}, ""},
    };
    for (const CasoNomeTabella &c : casi) {
        f->griglia->SQLIniziale = c.sql;
        // On failure the SQL of the case is printed as one line.
        EXPECT_EQ(f->griglia->NomeTabellaDaSQL(), c.nome) << c.sql.join(QLatin1Char(' ')).toStdString();
    }
}

// Records what the two commands receive; empties them at the end.
class Comandi
{
public:
    // Installs both commands for the lifetime of this object; each records the request first, then
    // runs durante and errore, so a thrown error still leaves the request recorded.
    Comandi()
    {
        grid::ImpostaComandoQuery([this](const grid::RichiestaQuery &r) {
            query.push_back(r);
            if (errore)
                errore();
        });
        grid::ImpostaComandoStampa([this](const grid::RichiestaStampa &r) {
            stampe.push_back(r);
            if (durante)
                durante(r);
            if (errore)
                errore();
        });
    }
    // Installing empty functions leaves later tests without commands, the case the last test
    // checks.
    ~Comandi()
    {
        grid::ImpostaComandoQuery({});
        grid::ImpostaComandoStampa({});
    }
    std::vector<grid::RichiestaQuery> query;
    std::vector<grid::RichiestaStampa> stampe;
    std::function<void(const grid::RichiestaStampa &)> durante;
    std::function<void()> errore;
};

// First popup action whose text starts with inizio, nullptr when none does.
QAction *voce(TKVTGrid &g, const QString &inizio)
{
    for (QAction *a : g.MenuPopup()->actions())
        if (a->text().startsWith(inizio))
            return a;
    return nullptr;
}

TEST_F(CommandsTest, TheKeysRunEachCommandOnceWhileTheGridHasTheFocus)
{
    Comandi comandi;
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    // The window has shortcuts of its own on the same keys.
    int dellaFinestra = 0;
    // Window shortcuts on the grid's keys; the count staying at 1 shows the grid takes these keys
    // while it has the focus.
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F8, Qt::Key_F9}) {
        auto *a = new QAction(&f->widget);
        a->setShortcut(k);
        QObject::connect(a, &QAction::triggered, [&] { ++dellaFinestra; });
        f->widget.addAction(a);
    }
    auto *altro = new QLineEdit(&f->widget);
    f->widget.layout()->addWidget(altro);
    f->widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f->widget));
    // Away from the grid the keys are the window's.
    altro->setFocus();
    // With the focus on the line edit, F9 goes to the window's shortcut.
    QTest::keyClick(altro, Qt::Key_F9);
    ASSERT_EQ(dellaFinestra, 1);
    g.setFocus();
    g.setCurrentIndex(g.model()->index(0, campo(g, "DESCRIZIONE")));
    const int larghezza = g.columnWidth(campo(g, "DESCRIZIONE"));
    QTest::keyClick(&g, Qt::Key_F9);
    // F9 halves the current column by integer division: 101 pixels become 50.
    EXPECT_EQ(g.columnWidth(campo(g, "DESCRIZIONE")), larghezza / 2);

    QSignalSpy inizio(&g, &TKVTGrid::OnInizioRicerca);
    // F6 starts the signal once; F5 below starts it again after the search dialog closes.
    QTest::keyClick(&g, Qt::Key_F6);
    EXPECT_EQ(inizio.size(), 1);
    QTest::keyClick(&g, Qt::Key_F8);
    EXPECT_EQ(comandi.query.size(), 1u);
    int dialoghi = 0;
    QTimer utente;
    // F5 opens the search form in a modal loop; the timer closes it and counts how often it was
    // shown.
    QObject::connect(&utente, &QTimer::timeout, [&] {
        if (TRKVTGridForm *form = g.FormRicerca()) {
            ++dialoghi;
            form->close();
        }
    });
    utente.start(5);
    QTest::keyClick(&g, Qt::Key_F5);
    utente.stop();
    EXPECT_EQ(dialoghi, 1);
    EXPECT_EQ(inizio.size(), 2);
    // F7 has a hidden, disabled item and does nothing here, nor does it reach the window.
    QTest::keyClick(&g, Qt::Key_F7);
    EXPECT_EQ(dellaFinestra, 1);

    // Closed, the query leaves F8 and F5 without effect.
    f->query.Close();
    QTest::keyClick(&g, Qt::Key_F8);
    QTest::keyClick(&g, Qt::Key_F5);
    EXPECT_EQ(comandi.query.size(), 1u);
    EXPECT_EQ(inizio.size(), 2);
    EXPECT_EQ(dellaFinestra, 1);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(CommandsTest, QueryHandsOverTheTableTheDatabaseAndTheWindowsValues)
{
    Comandi comandi;
    // The first Query takes the table from the quoted name in the SQL; the second takes
    // TabellaPrincipale once it is set.
    auto f = aperta(0, {QStringLiteral("SELECT * FROM \"ARTICOLI\"")}, QString());
    TKVTGrid &g = *f->griglia;
    g.FileIni = QStringLiteral("c:\\windows\\quorvel.ini");
    g.DirectoryLavoro = QStringLiteral("/tmp/lavoro");
    voce(g, QStringLiteral("Query"))->trigger();
    g.TabellaPrincipale = QStringLiteral("ZEMLISTA");
    voce(g, QStringLiteral("Query"))->trigger();
    ASSERT_EQ(comandi.query.size(), 2u);
    for (const grid::RichiestaQuery &r : comandi.query) {
        EXPECT_EQ(r.Database, &tabX->IBDatabase1);
        EXPECT_EQ(r.ParametriTransazione, db::kConcurrencyNowait);
        EXPECT_EQ(r.DirectoryBin, tabX->GetV(QStringLiteral("BinDir")));
        EXPECT_EQ(r.DirectoryLavoro, QStringLiteral("/tmp/lavoro"));
        EXPECT_EQ(r.Ditta, demo::kDemoCompany);
        EXPECT_FALSE(r.EseguiSubito);
        // FileIni is handed over as written, backslashes included.
        EXPECT_EQ(r.FileIni, QStringLiteral("c:\\windows\\quorvel.ini"));
        EXPECT_EQ(r.Utente, 1);
    }
    EXPECT_EQ(comandi.query[0].Tabella, QStringLiteral("ARTICOLI"));
    EXPECT_EQ(comandi.query[1].Tabella, QStringLiteral("ZEMLISTA"));

    // A failure of the query window is shown; the grid goes on.
    comandi.errore = [] { throw db::DbError(QStringLiteral("TIBTable"), QStringLiteral("tabella mancante")); };
    voce(g, QStringLiteral("Query"))->trigger();
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"), QStringLiteral("tabella mancante")}}));
    EXPECT_TRUE(f->query.Active());
    g.setFocus();
    const int larghezza = g.columnWidth(g.currentIndex().column());
    QTest::keyClick(&g, Qt::Key_F9);
    EXPECT_EQ(g.columnWidth(g.currentIndex().column()), larghezza / 2);
}

TEST_F(CommandsTest, StampaStoresTheLayoutThenHandsOverTheStatementRunningNow)
{
    // Settings rows for user 1 and project 534, the project code the request carries below.
    tmp.exec(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (1, 'DisabilitaMemPosGriglie', '1', 1)"));
    tmp.exec(QStringLiteral("INSERT INTO SETGRID (CODICEPROGETTO, CODICEUTENTE, ABILITATIMERRIC) VALUES (534, 1, 0)"));
    Comandi comandi;
    // Situation 14 opens the grid; the request below carries it as -14.
    auto f = aperta(14);
    TKVTGrid &g = *f->griglia;
    QFont carattere = g.font();
    carattere.setPointSize(13);
    g.setFont(carattere);
    // A search, then a wider column.
    QTimer utente;
    utente.setSingleShot(true);
    // Single shot: while RicercaCampoCorrente runs its form, types "B" and Return, giving the
    // WHERE the request carries.
    QObject::connect(&utente, &QTimer::timeout, [&] {
        TRKVTGridForm *form = g.FormRicerca();
        QTest::keyClicks(form->EditStringa, QStringLiteral("B"));
        QTest::keyClick(form->EditStringa, Qt::Key_Return);
    });
    g.setCurrentIndex(g.model()->index(0, campo(g, "CODICE")));
    utente.start(0);
    g.RicercaCampoCorrente();
    g.horizontalHeader()->resizeSection(campo(g, "PREZZO"), 155);
    std::string larghezzaVista;
    // Runs inside the command: the stored width already reads 155, so the layout is stored before
    // the hand-over.
    comandi.durante = [&](const grid::RichiestaStampa &r) {
        larghezzaVista = rows(*r.DatabaseTabelle, QStringLiteral("SELECT LARGHEZZA FROM STOASP1 WHERE "
                                                                 "CODICESITUAZIONE = %1 AND NOMECAMPO = 'PREZZO'")
                                                      .arg(r.Situazione))
                             .at(0);
    };
    voce(g, QStringLiteral("Stampa"))->trigger();
    ASSERT_EQ(comandi.stampe.size(), 1u);
    const grid::RichiestaStampa &r = comandi.stampe.front();
    EXPECT_EQ(r.CodiceProgetto, 534);
    EXPECT_EQ(r.Situazione, -14);
    EXPECT_EQ(r.Utente, 1);
    EXPECT_EQ(r.TabellaPrincipale, QStringLiteral("ARTICOLI"));
    // The statement running now, search condition included, not the initial SQL.
    EXPECT_EQ(r.SQL, (kSqlArticoli + QStringList{"WHERE(ARTICOLI.CODICE >= 'B')"}));
    EXPECT_EQ(r.DirectoryBin, tabX->GetV(QStringLiteral("BinDir")));
    EXPECT_EQ(r.DatabaseTabelle, &tabX->IBDatabase1);
    EXPECT_EQ(r.Font, carattere);
    EXPECT_EQ(r.Griglia, &g);
    EXPECT_EQ(larghezzaVista, "155");

    // Any exception from the command is shown as an error with its text, and the query stays
    // active.
    comandi.errore = [] { throw std::runtime_error("stampante assente"); };
    voce(g, QStringLiteral("Stampa"))->trigger();
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"), QStringLiteral("stampante assente")}}));
    EXPECT_TRUE(f->query.Active());
}

TEST_F(CommandsTest, WithoutTheirCommandsQueryAndStampaStopAfterTheGridsOwnSteps)
{
    // No Comandi here, so neither command is installed; Stampa still stores the layout, as the ID
    // width of 66 found stored shows.
    auto f = aperta(3);
    TKVTGrid &g = *f->griglia;
    g.horizontalHeader()->resizeSection(campo(g, "ID"), 66);
    voce(g, QStringLiteral("Query"))->trigger();
    voce(g, QStringLiteral("Stampa"))->trigger();
    EXPECT_EQ(larghezza("ID"), "66");
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_TRUE(f->query.Active());
}

} // namespace
