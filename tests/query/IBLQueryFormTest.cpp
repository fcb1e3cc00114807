// The query window driven offscreen through the way in the grid uses, on a
// real database: it waits modally while each test acts on it.
#include "query/IBLQueryForm.h"

#include "context/TabXForm.h"
#include "dbutil/DbRoutines.h"
#include "host/DemoData.h"
#include "platform/Colori.h"
#include "platform/IniFile.h"
#include "platform/MessageRecorder.h"
#include "query/ApriQuery.h"
#include "query/IBFQuerForm.h"
#include "query/ListaCampi.h"
#include "query/QueryFixture.h"
#include "query/QueryFormFixture.h"
#include "query/RispostaQuery.h"
#include "support/SelectRows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// Checks the state the window opens in: title, table name, field list rows, colours, which panels
// are visible, which commands are enabled, the popup menu and the call context.
TEST_F(QueryFormTest, OpensOnTheTableWithAFieldListOfItsFields)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Query - Ditta: Dell'Orto S.r.l."));
        EXPECT_EQ(f.NomeTabella(), QStringLiteral("ORDINI"));
        const TListaCampi &campi = f.TabIntTmp();
        ASSERT_EQ(campi.Righe(), 12);
        const QStringList nomi{"CODICE", "CODCLI",        "CODAGE",  "CLIENTE",     "DATA", "IMPORTO",
                               "STATO",  "NOTE",          "PREZZO_MINIMO", "CONSUMO", "DESCRIZIONE", "Set"};
        // Each field row starts with its 1-based number, the field name, show flag 1 and an empty
        // condition. For example, row 0 is {1, CODICE, 1, ""} and row 11 is {12, Set, 1, ""}.
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ(campi.Riga(r), (RigaCampo{r + 1, nomi[r], 1, QString()}));

        // The field list in its rows' colours; the answer hidden.
        QTableView *g = lista(f);
        EXPECT_TRUE(g->isVisible());
        EXPECT_TRUE(g->isColumnHidden(TListaCampi::ColNumero));
        EXPECT_EQ(campi.headerData(TListaCampi::ColMostra, Qt::Horizontal, Qt::DisplayRole), QStringLiteral("M"));
        const QColor sfondo = colori::toQColor(colori::clBackground, g->palette());
        // Only the first and last rows are sampled; a plain shown field with no condition is drawn
        // in the background colour.
        for (int r : {0, 11})
            EXPECT_EQ(coloreCella(*g, campi.index(r, TListaCampi::ColNome)), sfondo) << r;
        EXPECT_EQ(g->currentIndex().row(), 0);
        EXPECT_FALSE(risposta(f)->isVisible());
        EXPECT_FALSE(figlio<QWidget>(f, "Panel2")->isVisible());
        EXPECT_FALSE(figlio<QWidget>(f, "Panel1")->isVisible());
        EXPECT_TRUE(figlio<QWidget>(f, "Panel4")->isVisible());
        // No answer exists until a run, so the answer table is inactive.
        EXPECT_FALSE(f.TabRispTmp().Active());

        // The commands: those of the answer are disabled.
        const struct
        {
            const char *nome, *testo;
            bool attivo;
        } comandi[] = {
            {"ButtonEseguiInterrogazione", "&Esegui Query", true}, {"ButtonSelezionaTutto", "&Seleziona Tutto", true},
            {"ButtonDeselezionaTutto", "&Deselez. Tutto", true},  {"ButtonAggiungiT", "&Aggiungi tabella", true},
            {"ButtonEliminaT", "E&limina tabella ", true},         {"ButtonElabAvanzate", "Elab. a&vanzate", true},
            {"ButtonCount", "COUNT", true},                       {"ButtonSum", "SUM", true},
            {"ButtonChiudi", "&Chiudi", true},                     {"ButtonRitornaQuery", "&Ritorna a Query", false},
            {"ButtonGrafico", "&Grafico", false},                  {"ButtonStampa", "&Stampa", false},
            {"ButtonEsporta", "&Esporta", false},                  {"ButtonChiudiRisposta", "&Chiudi", false},
        };
        // Every command is checked for both its caption (with its accelerator) and its enabled
        // state. The answer's commands (Ritorna, Grafico, Stampa, Esporta and the second Chiudi)
        // start disabled.
        for (const auto &c : comandi) {
            auto *b = figlio<QAbstractButton>(f, c.nome);
            EXPECT_EQ(b->text(), QString::fromUtf8(c.testo)) << c.nome;
            EXPECT_EQ(b->isEnabled(), c.attivo) << c.nome;
        }
        EXPECT_FALSE(figlio<QLabel>(f, "LabelF11")->isVisible());
        EXPECT_FALSE(figlio<QLabel>(f, "LabelF12")->isVisible());
        EXPECT_EQ(figlio<QLabel>(f, "LabelDate")->text(), QStringLiteral("'gg/mm/aaaa'"));
        QStringList voci;
        // Each action becomes text|shortcut, so the last two entries end in a bare bar because
        // they have no shortcut.
        for (QAction *a : figlio<QMenu>(f, "PopupMenu1")->actions())
            voci << a->text() + QLatin1Char('|') + a->shortcut().toString();
        EXPECT_EQ(voci, (QStringList{"Precedente|F11", "Successiva|F12", "Copia Sql nel clipboard|",
                                     "Inserisci somma con raggruppamento corrente|"}));

        // Its own call context, with the user's two settings.
        TTabXForm *contesto = f.ContestoProprio();
        ASSERT_NE(contesto, nullptr);
        EXPECT_EQ(contesto->GetNumUser(), demo::kDemoUser);
        EXPECT_EQ(contesto->GetV(QStringLiteral("Archivio")), tmp.path());
        EXPECT_EQ(contesto->GetV(QStringLiteral("TempDir")), host.filePath(QStringLiteral("tmp")));
        // The context's table holds two rows, one for each of the user's two settings.
        EXPECT_EQ(contesto->MemTabX.rowCount(), 2);
        // With a user, a parameter comes from the context. A missing key gives an empty string,
        // not the default "x" passed in.
        EXPECT_EQ(f.CaricaParametro(QStringLiteral("Directory bin"), QStringLiteral("x")), host.filePath(QStringLiteral("bin")));
        EXPECT_EQ(f.CaricaParametro(QStringLiteral("Manca"), QStringLiteral("x")), QString());
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

// With user 0 the window builds no call context and reads parameters from the company's section of
// the shared ini file.
TEST_F(QueryFormTest, WithoutAUserNoCallContextAndParametersFromTheSharedIni)
{
    IniFile ini(QDir(sistema.path()).filePath(QStringLiteral("quorvel.ini")));
    ini.writeString(demo::kDemoCompany, QStringLiteral("Formato"), QStringLiteral("Excel"));
    ini.save();
    Apertura a;
    a.utente = 0;
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            EXPECT_EQ(f.ContestoProprio(), nullptr);
            // The key written into the company section wins over the default "Testo".
            EXPECT_EQ(f.CaricaParametro(QStringLiteral("Formato"), QStringLiteral("Testo")), QStringLiteral("Excel"));
            // Here, unlike the case with a user, a missing key returns the default passed in.
            EXPECT_EQ(f.CaricaParametro(QStringLiteral("Manca"), QStringLiteral("Testo")), QStringLiteral("Testo"));
        },
        a);
    EXPECT_TRUE(aperta);
}

TEST_F(QueryFormTest, FoldersFromTheIniFile)
{
    const QString condiviso = QDir(sistema.path()).filePath(QStringLiteral("quorvel.ini"));
    const QString altro = host.filePath(QStringLiteral("altro.ini"));
    // Writes the same two keys with different values into the shared file and into a second file,
    // so each case can tell which file was read.
    for (const auto &[percorso, lavoro, bin] : {std::tuple{condiviso, "D:\\LAVORO\\", "D:\\BIN\\"},
                                                std::tuple{altro, "E:\\ALTRO\\", "E:\\BINALTRO\\"}}) {
        IniFile ini(percorso);
        ini.writeString(demo::kDemoCompany, QStringLiteral("Directory di lavoro"), QString::fromLatin1(lavoro));
        ini.writeString(demo::kDemoCompany, QStringLiteral("Directory bin"), QString::fromLatin1(bin));
        ini.save();
    }
    // Each case gives the ini path and the folders passed to the window, then the path and folders
    // the window is expected to report.
    const struct
    {
        const char *nome;
        QString ini, lavoro, bin;
        QString fileIni, lavoroLetto, binLetto;
    } casi[] = {
        {"shared file", kIniWindows, "", "", kIniWindows, "D:\\LAVORO\\", "D:\\BIN\\"},
        {"another file as given", altro, "", "", altro, "E:\\ALTRO\\", "E:\\BINALTRO\\"},
        {"folders given are not read", kIniWindows, "L:\\", "B:\\", kIniWindows, "L:\\", "B:\\"},
        {"missing keys", host.filePath(QStringLiteral("manca.ini")), "", "", host.filePath(QStringLiteral("manca.ini")),
         "C:\\WINDOWS", "C:\\WINDOWS"},
    };
    // Opens the window once per case. A nonempty folder in Apertura is used as given and the ini
    // is not read for it. A file without the keys yields C:\WINDOWS for both folders.
    for (const auto &c : casi) {
        Apertura a;
        a.ini = c.ini;
        a.lavoro = c.lavoro;
        a.bin = c.bin;
        EXPECT_TRUE(apri(
            [&](TIBLQueryForm &f) {
                EXPECT_EQ(f.FileIni, c.fileIni) << c.nome;
                EXPECT_EQ(f.DirectoryLavoro(), c.lavoroLetto) << c.nome;
                EXPECT_EQ(f.DirectoryBin(), c.binLetto) << c.nome;
            },
            a));
    }

    // With a folder ini_log_err beside the program the shared file is there.
    ASSERT_TRUE(QDir(host.path()).mkdir(QStringLiteral("ini_log_err")));
    // The shared file placed in ini_log_err under the program folder takes the place of the one in
    // the system folder.
    IniFile ini(host.filePath(QStringLiteral("ini_log_err/quorvel.ini")));
    ini.writeString(demo::kDemoCompany, QStringLiteral("Directory di lavoro"), QStringLiteral("F:\\LOG\\"));
    ini.save();
    Apertura a;
    // Cleared so the work folder is read from that file; the bin folder is left as the fixture
    // sets it.
    a.lavoro.clear();
    EXPECT_TRUE(apri(
        [&](TIBLQueryForm &f) {
            // cleanPath removes any doubled or trailing separators the window puts in the joined
            // path before comparing.
            EXPECT_EQ(QDir::cleanPath(f.FileIni), host.filePath(QStringLiteral("ini_log_err/quorvel.ini")));
            EXPECT_EQ(f.DirectoryLavoro(), QStringLiteral("F:\\LOG\\"));
        },
        a));
}

// Covers what can and cannot be typed into the field list, and how rows are coloured by kind and
// by condition.
TEST_F(QueryFormTest, TypingIntoTheFieldList)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        QTableView *g = lista(f);
        // Hides CLIENTE, so row 3 is not shown but can still be given a condition below.
        ASSERT_TRUE(campi.ScriviMostra(3, mostra::Nascosto));
        {
            // A joined table's rows, as adding a table writes them.
            TListaCampi::Caricamento caricamento(campi);
            // Rows appended inside a Caricamento scope: a join header numbered 13 and a link row
            // numbered 14, whose condition CODCLI names the field it joins on.
            campi.Appendi({13, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}});
            campi.Appendi({14, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")});
        }
        // A row that is not shown still takes a condition.
        EXPECT_TRUE(scrivi(*g, 3, QStringLiteral("rossi")));
        // The hidden state is read back as show flag 0, and the typed text is stored as the row's
        // condition.
        EXPECT_EQ(campi.Riga(3), (RigaCampo{4, "CLIENTE", 0, "rossi"}));
        // A row that is hidden and has a condition no longer draws in the background colour; the
        // header row draws red and the link row yellow.
        EXPECT_NE(coloreCella(*g, campi.index(3, TListaCampi::ColNome)),
                  colori::toQColor(colori::clBackground, g->palette()));
        EXPECT_EQ(coloreCella(*g, campi.index(12, TListaCampi::ColNome)), QColor(255, 0, 0));
        EXPECT_EQ(coloreCella(*g, campi.index(13, TListaCampi::ColNome)), QColor(255, 255, 0));

        // Headers and links refuse the user's typing.
        EXPECT_FALSE(scrivi(*g, 12, QStringLiteral("x")));
        // Keys typed into the link row's condition cell change nothing, so its condition stays
        // CODCLI and the header's stays empty.
        g->setCurrentIndex(campi.index(13, TListaCampi::ColCondizione));
        QTest::keyClicks(g, QStringLiteral("XY"));
        EXPECT_EQ(campi.Riga(12).Condizione, QString());
        EXPECT_EQ(campi.Riga(13).Condizione, QStringLiteral("CODCLI"));
        // Nor can names or kinds be typed.
        g->setCurrentIndex(campi.index(0, TListaCampi::ColNome));
        QTest::keyClicks(g, QStringLiteral("Z"));
        EXPECT_EQ(campi.Riga(0).Nome, QStringLiteral("CODICE"));

        // Down and Insert at the end add no row.
        g->setCurrentIndex(campi.index(13, TListaCampi::ColCondizione));
        QTest::keyClick(g, Qt::Key_Down);
        QTest::keyClick(g, Qt::Key_Insert);
        EXPECT_EQ(campi.Righe(), 14);
        EXPECT_EQ(g->currentIndex().row(), 13);
        // Outside a Caricamento scope Appendi refuses the row and returns false.
        EXPECT_FALSE(campi.Appendi({15, QStringLiteral("X"), 1, {}}));
        EXPECT_EQ(campi.Righe(), 14);
    });
    EXPECT_TRUE(aperta);
}

// A run queries the database afresh, so a row committed after the window opened appears in the
// answer.
TEST_F(QueryFormTest, RunShowsTheRowsCommittedMeanwhile)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        // Committed by another user after the window opened.
        tmp.exec(QStringLiteral("INSERT INTO ORDINI (CODICE, CLIENTE) VALUES (6, 'Rossi Luigi')"));
        TListaCampi &campi = f.TabIntTmp();
        // Hides every row but 0 (CODICE) and 3 (CLIENTE), so the answer has exactly those two
        // columns.
        for (int r = 1; r < campi.Righe(); ++r) {
            if (r != 3) {
                ASSERT_TRUE(campi.ScriviMostra(r, mostra::Nascosto));
            }
        }
        // Typed but not yet posted: the run posts it.
        ASSERT_TRUE(scrivi(*lista(f), 3, QStringLiteral("ROSSI"), false));
        premi(f, "ButtonEseguiInterrogazione");
        EXPECT_EQ(campi.Riga(3).Condizione, QStringLiteral("ROSSI"));

        // The run swaps the field list and Panel4 for the answer and Panel2. It enables the
        // answer's commands and disables Esegui until the user returns to the list.
        EXPECT_TRUE(risposta(f)->isVisible());
        EXPECT_FALSE(lista(f)->isVisible());
        EXPECT_FALSE(figlio<QWidget>(f, "Panel4")->isVisible());
        EXPECT_TRUE(figlio<QWidget>(f, "Panel2")->isVisible());
        EXPECT_TRUE(figlio<QLabel>(f, "LabelEliminaCampo")->isVisible());
        EXPECT_TRUE(figlio<QAbstractButton>(f, "ButtonRitornaQuery")->isEnabled());
        EXPECT_TRUE(figlio<QAbstractButton>(f, "ButtonStampa")->isEnabled());
        EXPECT_FALSE(figlio<QAbstractButton>(f, "ButtonEseguiInterrogazione")->isEnabled());
        QAbstractItemModel *m = risposta(f)->model();
        ASSERT_EQ(m->columnCount(), 2);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CODICE"));
        QStringList righe;
        for (int r = 0; r < m->rowCount(); ++r)
            righe << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
        // Both rows whose CLIENTE matches the condition appear, in CODICE order, including the one
        // inserted at the start of this test.
        EXPECT_EQ(righe, (QStringList{"1|Rossi Mario", "6|Rossi Luigi"}));
        // The integer column CODICE is drawn right-aligned.
        EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

        // Back to the list as the user left it; the answer stays open.
        const std::vector<RigaCampo> prima = campi.TutteLeRighe();
        premi(f, "ButtonRitornaQuery");
        EXPECT_TRUE(lista(f)->isVisible());
        EXPECT_FALSE(risposta(f)->isVisible());
        EXPECT_FALSE(figlio<QWidget>(f, "Panel2")->isVisible());
        EXPECT_FALSE(figlio<QLabel>(f, "LabelEliminaCampo")->isVisible());
        EXPECT_TRUE(figlio<QAbstractButton>(f, "ButtonEseguiInterrogazione")->isEnabled());
        EXPECT_EQ(campi.TutteLeRighe(), prima);
        // Returning hides the answer but does not close it.
        EXPECT_TRUE(f.TabRispTmp().Active());
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

// A condition with a syntax error gives one warning and no answer. The window stays on the field
// list, the list is unchanged and the bad text is kept for the user to edit.
TEST_F(QueryFormTest, ABadConditionKeepsTheFieldList)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        ASSERT_TRUE(f.TabIntTmp().ScriviCondizione(0, QStringLiteral("(CODICE = )")));
        premi(f, "ButtonEseguiInterrogazione");
        EXPECT_EQ(recorder.messages(),
                  (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), MessaggioSintassi}}));
        EXPECT_TRUE(lista(f)->isVisible());
        EXPECT_FALSE(risposta(f)->isVisible());
        EXPECT_TRUE(figlio<QWidget>(f, "Panel4")->isVisible());
        EXPECT_FALSE(f.TabRispTmp().Active());
        EXPECT_EQ(f.TabIntTmp().Riga(0).Condizione, QStringLiteral("(CODICE = )"));
        EXPECT_EQ(f.TabIntTmp().Righe(), 12);
    });
    EXPECT_TRUE(aperta);
}

// Runs once closing from the field list and once closing from the answer, which needs a run first.
// Each opening adds one database connection and each closing must release it.
TEST_F(QueryFormTest, ClosingLetsTheConnectionGo)
{
    const int prima = collegamenti();
    for (const char *chiudi : {"ButtonChiudi", "ButtonChiudiRisposta"}) {
        bool chiusa = false;
        EXPECT_TRUE(apri([&](TIBLQueryForm &f) {
            EXPECT_EQ(collegamenti(), prima + 1);
            if (QLatin1String(chiudi) == QLatin1String("ButtonChiudiRisposta"))
                premi(f, "ButtonEseguiInterrogazione");
            premi(f, chiudi);
            chiusa = !f.isVisible();
            // Closing drops both the engine form and the window's own call context.
            EXPECT_EQ(f.Motore(), nullptr);
            EXPECT_EQ(f.ContestoProprio(), nullptr);
        }));
        EXPECT_TRUE(chiusa) << chiudi;
        EXPECT_EQ(collegamenti(), prima) << chiudi;
    }
    EXPECT_TRUE(recorder.messages().empty());
}

// Opening fails before the window is shown: first on a table that does not exist, then on a
// database file that was dropped.
TEST_F(QueryFormTest, ATableOrDatabaseThatCannotBeOpened)
{
    Apertura a;
    a.tabella = QStringLiteral("MANCANTE");
    const int prima = collegamenti();
    // apri reports false because no window appears. Exactly one error is recorded, naming the
    // table, and the connection taken for the attempt is released.
    EXPECT_FALSE(apri([](TIBLQueryForm &) {}, a));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].kind, Kind::Error);
    EXPECT_TRUE(recorder.messages()[0].text.startsWith(QStringLiteral("Impossibile aprire la tabella MANCANTE:\r\n")));
    EXPECT_TRUE(recorder.messages()[0].text.contains(QStringLiteral("MANCANTE"))) << recorder.messages()[0].text.toStdString();
    EXPECT_EQ(collegamenti(), prima);
    recorder.clear();

    // A database whose file is gone: its name, user and password are kept.
    QTemporaryDir altrove;
    db::Database perso;
    perso.create(altrove.filePath(QStringLiteral("perso.fdb")), kUser, kPassword);
    perso.drop();
    bool aperta = false;
    QTimer timer;
    // Polls every 5 ms for any modal window, so the check below can prove that none appeared while
    // the open failed.
    QObject::connect(&timer, &QTimer::timeout, [&] { aperta = aperta || QApplication::activeModalWidget(); });
    timer.start(5);
    ApriQueryConUtente(QStringLiteral("ORDINI"), perso, db::kConcurrencyNowait, {}, {}, demo::kDemoCompany, false,
                       kIniWindows, demo::kDemoUser);
    EXPECT_FALSE(aperta);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_TRUE(recorder.messages()[0].text.startsWith(QStringLiteral("Impossibile aprire il database:\r\n")));
}

// Covers two things: two columns with the same name from different tables stay separate, and the
// answer is fetched page by page.
TEST_F(QueryFormTest, TheAnswerKeepsColumnsOfOneNameApartAndReadsInPages)
{
    // Adds 600 orders, CODICE 100..699, all with customer 2 and a note, so the answer runs past
    // one page.
    tmp.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 700) DO BEGIN "
                            "INSERT INTO ORDINI (CODICE, CODCLI, NOTE) VALUES (:I, 2, 'n' || :I); I = I + 1; END END"));
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        // Keeps only CODICE (row 0) and NOTE (row 7) shown from ORDINI.
        for (int r = 1; r < campi.Righe(); ++r) {
            if (r != 7) {
                ASSERT_TRUE(campi.ScriviMostra(r, mostra::Nascosto));
            }
        }
        {
            TListaCampi::Caricamento caricamento(campi);
            // Joins CLIENTI as A on A.CODICE = CODCLI and shows A.CODICE and A.NOTE. The answer is
            // therefore CODICE, NOTE, CODICE, NOTE, and the engine keeps one Raggruppa entry for
            // each of the four columns.
            campi.Appendi({13, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}});
            campi.Appendi({14, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")});
            campi.Appendi({15, QStringLiteral("A.CODICE"), mostra::Mostrato, {}});
            campi.Appendi({16, QStringLiteral("A.NOTE"), mostra::Mostrato, {}});
        }
        premi(f, "ButtonEseguiInterrogazione");
        QTableView *g = risposta(f);
        QAbstractItemModel *m = g->model();
        ASSERT_EQ(m->columnCount(), 4);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CODICE"));
        EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("CODICE"));
        EXPECT_EQ(f.Motore()->Raggruppa.size(), 4u);
        // Read in pages: the first now, the next as the grid scrolls.
        EXPECT_EQ(m->rowCount(), 256);
        EXPECT_TRUE(m->canFetchMore({}));
        // For every added order, column 2 carries the joined customer code 2 and not the order's
        // own CODICE. This shows the two CODICE columns were not merged.
        for (int r = 0; r < m->rowCount(); ++r) {
            const int ordine = m->index(r, 0).data().toInt();
            const QString cliente = m->index(r, 2).data().toString();
            if (ordine >= 100) {
                EXPECT_EQ(cliente, QStringLiteral("2")) << ordine;
            }
        }
        // Scrolling to the end makes the grid fetch the next page.
        g->scrollToBottom();
        QApplication::processEvents();
        EXPECT_GT(m->rowCount(), 256);
        // Moving a column on screen leaves its place in the statement.
        g->horizontalHeader()->moveSection(2, 0);
        EXPECT_EQ(g->horizontalHeader()->logicalIndex(0), 2);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CODICE"));
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOTE"));

        QStringList voci;
        for (QAction *a : figlio<QMenu>(f, "PopupMenu2")->actions())
            voci << a->text() + QLatin1Char('|') + a->data().toString();
        // Each action's data is the logical column it refers to, so the two NOTE columns get
        // separate entries with indices 1 and 3.
        EXPECT_EQ(voci, (QStringList{"Mostra campo NOTE|1", "Mostra campo NOTE|3"}));

        // Rows that come from no statement show the same way.
        db::MemTable locale;
        locale.addField(QStringLiteral("NOME"), db::FieldKind::String, 10);
        locale.addField(QStringLiteral("PROG"), db::FieldKind::Float);
        for (const auto &[nome, prog] : {std::pair{"a", 1.5}, std::pair{"b", 4.0}}) {
            locale.append();
            locale.setValue(0, db::Value(QString::fromLatin1(nome)));
            locale.setValue(1, db::Value(prog));
            locale.post();
        }
        f.TabRispTmp().MostraTabella(std::move(locale));
        ASSERT_EQ(m->columnCount(), 2);
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("PROG"));
        // The float 1.5 is shown with a comma as the decimal separator. With every row already in
        // memory there is nothing more to fetch.
        EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("1,5"));
        EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("b"));
        EXPECT_FALSE(m->canFetchMore({}));
        // Closing empties the model and leaves the answer inactive.
        f.TabRispTmp().Close();
        EXPECT_EQ(m->rowCount(), 0);
        EXPECT_FALSE(f.TabRispTmp().Active());
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

// The engine is a hidden helper form. In build-only mode it builds the statement without running
// it and shows it for copying.
TEST_F(QueryFormTest, TheEngineFormCopiesTheBuiltStatement)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TIBFQuerForm *motore = f.Motore();
        ASSERT_NE(motore, nullptr);
        EXPECT_EQ(motore->windowTitle(), QStringLiteral("Form di appoggio per funzioni query"));
        EXPECT_FALSE(motore->isVisible());
        // Leaves only CODICE shown and puts a condition on STATO (row 6). The built statement then
        // has one selected column and one WHERE clause.
        for (int r = 1; r < f.TabIntTmp().Righe(); ++r)
            ASSERT_TRUE(f.TabIntTmp().ScriviMostra(r, mostra::Nascosto));
        ASSERT_TRUE(f.TabIntTmp().ScriviCondizione(6, QStringLiteral("(STATO = 'STATO')")));
        motore->SoloCostruzione = true;
        ASSERT_TRUE(motore->EseguiInterrogazione(0, f.TabIntTmp(), f.NomeTabella(), f.TabRispTmp(), false));
        // Expected text: the table is quoted with alias XX, the user's condition is wrapped in a
        // further pair of parentheses, and its single quotes appear doubled.
        const QString atteso = QStringLiteral("SELECT\nXX.CODICE\nFROM \n\"ORDINI\" XX \nWHERE \n((XX.STATO = ''STATO''))");
        EXPECT_EQ(motore->MemoPerClipboard->toPlainText(), atteso);
        // OK closes the helper with result 1 and puts the statement text on the system clipboard.
        motore->ButtonOk->click();
        EXPECT_EQ(motore->result(), 1);
        EXPECT_EQ(QApplication::clipboard()->text(), atteso);
        // The run command clears the build-only flag.
        premi(f, "ButtonEseguiInterrogazione");
        // A run through the window's command resets SoloCostruzione, so this time the query really
        // executes and the answer becomes active.
        EXPECT_FALSE(motore->SoloCostruzione);
        EXPECT_TRUE(f.TabRispTmp().Active());
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
