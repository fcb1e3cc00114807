// The seven exports as a host sees them: libmelvorn.so loaded by file name,
// windows and message boxes driven offscreen.

#include "EntryHelpers.h"
#include "entry/EntryPoints.h"
#include "support/TorbStandIn.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QBrush>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <clocale>
#include <ostream>

using namespace melvorn;
using melvorn::test::attachments;
using melvorn::test::one;

namespace {

// One message box as the watcher saw it; comparable, so a test can expect an exact list of boxes.
struct Box
{
    QString title;
    QString text;
    bool operator==(const Box &) const = default;
};

// Prints a box in failure messages as [title] text.
std::ostream &operator<<(std::ostream &os, const Box &b)
{
    return os << '[' << b.title.toStdString() << "] " << b.text.toStdString();
}

// Resolves an export from the library that test::exportNamed loads once; dlsym gives null for a
// missing symbol.
entry::EntryPoint export_(const char *name) { return test::exportNamed(name); }

class EntryTest : public ::testing::Test
{
protected:
    // Sets the library's host folder to this test's temporary folder and starts watching modal
    // windows before any export runs.
    EntryTest()
    {
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        // Nobody answers a box here: record it and close it (the server
        // dialog is cancelled).
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            // Polled every 5 ms, including inside the modal loops of dialogs, since timers keep
            // firing while a dialog executes.
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxes.push_back({box->windowTitle(), box->text()});
                // Accepting ends the box, so the blocked call can go on.
                box->accept();
            } else if (modal) {
                // Other dialogs are recorded by object name, so a test can expect which ones
                // opened.
                dialogs << modal->objectName();
                if (auto *cancel = modal->findChild<QPushButton *>(QStringLiteral("CancelBtn")))
                    cancel->click();
                else
                    modal->close();
            }
        });
        watcher.start(5);
    }
    // Closes the windows a test left open and runs the deletions they posted, then removes the
    // host folder setting, so nothing carries into the next test.
    ~EntryTest() override
    {
        for (QWidget *w : windows())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("MELVORN_HOST_DIR");
    }

    demo::DemoEnvironment prepare() { return test::smallDemo(host.path()); }

    // Visible feature windows (message boxes are not).
    static QList<QWidget *> windows()
    {
        // QMessageBox derives from QDialog, so boxes and every other dialog are left out.
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QDialog *>(w))
                found << w;
        return found;
    }

    static void closeAndFree(QWidget *w)
    {
        // Closing may only post a deletion; sending the DeferredDelete events performs it now, so
        // attachment counts taken after this call already reflect it.
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir host;
    QTimer watcher;
    std::vector<Box> boxes;
    QStringList dialogs;
};

// Suffix that every window title carries for the demo user and firm.
const QString kUtenteDitta = QStringLiteral(" - Utente: Demo - Ditta: Dell'Orto S.r.l.");

TEST_F(EntryTest, ExactlyTheSevenExportsAreVisible)
{
    QProcess nm;
    // nm -D --defined-only lists the dynamic symbols the library defines, one per line as address,
    // type and name.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(MELVORN_LIBRARY)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n'))
        if (const QList<QByteArray> parts = line.simplified().split(' '); parts.size() == 3)
            names << QString::fromLatin1(parts[2]);
    QStringList expected;
    for (const char *name : entry::kEntryPoints)
        expected << QString::fromLatin1(name);
    // Sorting both lists makes the comparison independent of nm's order and the array's order.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(EntryTest, EveryExportOpensItsWindowAndLogsItsId)
{
    const auto env = prepare();
    const std::pair<const char *, const char *> casi[] = {
        {"ShowZemGenQrFormX", "Generazione Qr Codes"},
        {"ShowZemLabelTermFormX", "Stampa etichette da una tabella"},
        {"ShowMelvornTimeFormX", "Tempi rilevazioni"},
        {"ShowZemListaFormX", "Zem Lista"},
        {"ShowZemXlsTemplateFormX", "Zem XLS Template"},
        {"ShowInizializzazioniFormX", "Inizializzazioni"},
        {"ShowPresenzeControlFormX", "Presenze"},
    };
    for (const auto &[nome, titolo] : casi) {
        SCOPED_TRACE(nome);
        // A log row is written first; its id is what the export receives and where the export
        // records its window's handle.
        const qint32 id = demo::addWindowLogRow(env.usersDatabase, demo::kDemoUser, QString::fromLatin1(nome));
        auto call = export_(nome);
        ASSERT_NE(call, nullptr);
        // Each export returns 0 and leaves exactly one non-modal window, so the call does not
        // block on it.
        EXPECT_EQ(call(demo::kDemoUser, id), 0);
        const QList<QWidget *> aperte = windows();
        ASSERT_EQ(aperte.size(), 1);
        EXPECT_EQ(aperte[0]->windowTitle(), QString::fromUtf8(titolo) + kUtenteDitta);
        EXPECT_FALSE(aperte[0]->isModal());
        // The stored handle is the window id as decimal text; for example, a winId of 12345 is
        // stored as "12345".
        EXPECT_EQ(demo::windowHandle(env.usersDatabase, id), QString::number(aperte[0]->winId()));
        // Closing before the next export keeps windows() down to that export's own window.
        closeAndFree(aperte[0]);
    }
    EXPECT_TRUE(boxes.empty());
    // With every window closed, no attachment to the main database remains.
    EXPECT_EQ(attachments(env.mainDatabase), 0);
}

// A grid as the user sees it when its window lands: rows, and the visible
// columns' captions with how many columns fit the first screen whole.
struct FirstScreen
{
    // Model rows, whether on screen or not.
    int rows = 0;
    QStringList captions;
    // Visible columns whose right edge falls within the viewport, so that they show whole.
    int columnsInView = 0;
    // Largest width in pixels among the visible columns.
    int widest = 0;
};

FirstScreen firstScreen(QWidget *window, const char *grid)
{
    FirstScreen s;
    // A missing grid yields all zeros, which fails the caller's row check.
    auto *view = window->findChild<QTableView *>(QString::fromLatin1(grid));
    if (!view)
        return s;
    s.rows = view->model()->rowCount();
    const QHeaderView *header = view->horizontalHeader();
    // Walks visual positions, so captions come in on-screen order even after columns move;
    // logicalIndex maps each position to its model column.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (header->isSectionHidden(c))
            continue;
        s.captions << view->model()->headerData(c, Qt::Horizontal).toString();
        s.widest = std::max(s.widest, header->sectionSize(c));
        // Example: a column starting at x 900 and 120 wide ends at 1020, beyond a 1000-pixel
        // viewport, so it is not counted.
        if (header->sectionViewportPosition(c) + header->sectionSize(c) <= view->viewport()->width())
            ++s.columnsInView;
    }
    return s;
}

// The demo as the host prepares it: the previous month imported, open work
// today, the grids' layouts of an installation. Each window's first screen
// shows records under Italian captions, several columns side by side.
TEST_F(EntryTest, DemoWindowsLandOnRecordsUnderReadableCaptions)
{
    demo::DemoSize small;
    small.employees = 3;
    small.listRows = small.vehicles = small.customers = small.orders = 1;
    // Today's date is used, since the imported previous month and today's open work are placed
    // relative to the date given.
    demo::prepareDemo(host.path(), small, QDate::currentDate());
    const std::pair<const char *, std::vector<const char *>> casi[] = {
        {"ShowPresenzeControlFormX", {"KVTGrid"}},
        {"ShowMelvornTimeFormX", {"KVTGridTempiConsolidati", "KVTGridLavorazioniAperte"}},
        {"ShowZemListaFormX", {"KVTGridZemLista"}},
    };
    for (const auto &[nome, griglie] : casi) {
        EXPECT_EQ(export_(nome)(demo::kDemoUser, 1), 0);
        const QList<QWidget *> aperte = windows();
        ASSERT_EQ(aperte.size(), 1);
        // A fixed size makes the column count independent of the window's default size.
        aperte[0]->resize(1000, 640);
        // A window that has this button gets it clicked before its grids are measured.
        if (auto *lavorazioni = aperte[0]->findChild<QToolButton *>(QStringLiteral("ButtonLavAperte")))
            lavorazioni->click();
        // Lets layouts and pending updates settle before measuring.
        QCoreApplication::processEvents();
        for (const char *griglia : griglie) {
            SCOPED_TRACE(griglia);
            const FirstScreen s = firstScreen(aperte[0], griglia);
            EXPECT_GT(s.rows, 0);
            EXPECT_GE(s.columnsInView, 7) << s.captions.join(QLatin1Char('|')).toStdString();
            EXPECT_LE(s.widest, 200);
            for (const QString &caption : s.captions)
                EXPECT_FALSE(caption.contains(QLatin1Char('_')) || caption == caption.toUpper()) << caption.toStdString();
        }
        closeAndFree(aperte[0]);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EntryTest, TwoCallsOpenTwoWindowsWithTheirOwnAttachments)
{
    const auto env = prepare();
    // Both calls use the same export with different log ids.
    auto call = export_("ShowPresenzeControlFormX");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call(demo::kDemoUser, 1), 0);
    EXPECT_EQ(call(demo::kDemoUser, 2), 0);
    QList<QWidget *> aperte = windows();
    ASSERT_EQ(aperte.size(), 2);
    // Each window holds its own attachment to each database, so two windows give two of each.
    EXPECT_EQ(attachments(env.mainDatabase), 2);
    EXPECT_EQ(attachments(env.usersDatabase), 2);

    closeAndFree(aperte[0]);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_TRUE(aperte[1]->isVisible());
    // Closing one window releases only its own pair of attachments.
    EXPECT_EQ(attachments(env.mainDatabase), 1);
    EXPECT_EQ(attachments(env.usersDatabase), 1);

    // The one left still works: a further call beside it opens and closes apart.
    EXPECT_EQ(call(demo::kDemoUser, 3), 0);
    EXPECT_EQ(attachments(env.mainDatabase), 2);
    for (QWidget *w : windows())
        if (w != aperte[1])
            closeAndFree(w);
    EXPECT_EQ(attachments(env.mainDatabase), 1);
    closeAndFree(aperte[1]);
    // With the last window closed, no attachment remains on either database.
    EXPECT_EQ(attachments(env.mainDatabase), 0);
    EXPECT_EQ(attachments(env.usersDatabase), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EntryTest, UnknownUserGetsTheWarningAndNoWindow)
{
    const auto env = prepare();
    // User 99 is not in the demo; the export still returns 0 and reports only through a box.
    EXPECT_EQ(export_("ShowMelvornTimeFormX")(99, 1), 0);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(boxes, (std::vector<Box>{{QStringLiteral("Attenzione"),
                                        QStringLiteral("Attenzione: l'archivio non è stato trovato.\nImpossibile procedere")}}));
    EXPECT_EQ(attachments(env.usersDatabase), 0);
    EXPECT_EQ(attachments(env.mainDatabase), 0);
    // Nothing was written to the window log, so the query finds no row.
    EXPECT_EQ(one(env.usersDatabase, QStringLiteral("SELECT HANDLEFINESTRA FROM NELPOLOGFUNZ")), QStringLiteral("<no row>"));
}

TEST_F(EntryTest, UsersDatabaseWithoutUtentiGivesOneMessageAndKeepsNothing)
{
    const auto env = prepare();
    {
        db::Database users;
        users.attach(env.usersDatabase, test::kUser, test::kPassword);
        db::Transaction tr(users);
        db::Statement(tr, QStringLiteral("DROP TABLE UTENTI")).execute();
        tr.commit();
    }
    EXPECT_EQ(export_("ShowZemListaFormX")(demo::kDemoUser, 1), 0);
    EXPECT_TRUE(windows().isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Errore"));
    // The message starts with the fixed prefix and names the missing table.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Impossibile aprire la finestra:\n"))) << boxes[0];
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("UTENTI"))) << boxes[0];
    EXPECT_EQ(attachments(env.usersDatabase), 0);
}

TEST_F(EntryTest, MissingUsersDatabaseIsCreatedWithTabScript)
{
    // No prepare() here: the host folder is empty, so the users database does not exist yet.
    EXPECT_EQ(export_("ShowZemGenQrFormX")(demo::kDemoUser, 1), 0);
    const QString users = host.path() + QStringLiteral("/user/user.fdb");
    ASSERT_TRUE(QFileInfo::exists(users));
    EXPECT_EQ(one(users, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TABSCRIPT'")),
              QStringLiteral("1"));
    // The host's own tables are not ours to make: the user cannot be read.
    ASSERT_EQ(boxes.size(), 2u);
    // The creation is announced first; the failure to open the window follows it.
    EXPECT_EQ(boxes[0], (Box{QStringLiteral("Informazione"), QStringLiteral("Effettuata creazione data base")}));
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Impossibile aprire la finestra:\n"))) << boxes[1];
    EXPECT_TRUE(windows().isEmpty());
    // The attachment used for the creation is gone too.
    EXPECT_EQ(attachments(users), 0);
}

TEST_F(EntryTest, TheAttendanceGridHasItsPopupSearchAndTitleSorting)
{
    const auto env = prepare();
    ASSERT_EQ(export_("ShowPresenzeControlFormX")(demo::kDemoUser, 1), 0);
    ASSERT_EQ(windows().size(), 1);
    auto *griglia = windows()[0]->findChild<QTableView *>(QStringLiteral("KVTGrid"));
    ASSERT_NE(griglia, nullptr);
    auto *menu = griglia->findChild<QMenu *>(QStringLiteral("PopupMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList voci;
    // Hidden actions are left out; the text after the tab is the shortcut shown.
    for (const QAction *a : menu->actions())
        if (a->isVisible())
            voci << a->text();
    EXPECT_EQ(voci, (QStringList{"Ricerca su campo Corrente\tF5", "Annulla ricerca\tF6", "Query\tF8",
                                 "Dimezza larghezza colonna\tF9", "Personalizza Griglia", "Stampa"}));

    // F5 opens the search dialog (the watcher closes it).
    griglia->setFocus();
    // The watcher cancels the search dialog, so keyClick returns.
    QTest::keyClick(griglia, Qt::Key_F5);
    EXPECT_EQ(dialogs, QStringList{"RKVTGridForm"});

    // A double-clicked title sorts on its column, in red, and is stored.
    QHeaderView *titoli = griglia->horizontalHeader();
    // The column is found by caption, since the column order comes from the stored layout.
    int matricola = -1;
    for (int c = 0; c < griglia->model()->columnCount(); ++c)
        if (griglia->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("Matricola"))
            matricola = c; // MATRICOLA_DIPE, as the demo's layout calls it
    ASSERT_GE(matricola, 0);
    // Scrolled to the title, which may stand beyond the window's width.
    griglia->horizontalScrollBar()->setValue(titoli->sectionPosition(matricola));
    const QPoint centro(titoli->sectionViewportPosition(matricola) + titoli->sectionSize(matricola) / 2,
                        titoli->height() / 2);
    // A plain click, then the double click with its release, as a user's double click arrives.
    QTest::mousePress(titoli->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseRelease(titoli->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(titoli->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseRelease(titoli->viewport(), Qt::LeftButton, {}, centro);
    // The sorted column's title gets a red background.
    EXPECT_EQ(griglia->model()->headerData(matricola, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 0, 0));
    // The chosen sort is also written to the layout table in the main database.
    EXPECT_EQ(test::one(env.mainDatabase, QStringLiteral("SELECT ORDINAMENTO FROM STOASP1 WHERE CODICESITUAZIONE = 14 "
                                                         "AND NOMECAMPO = 'MATRICOLA_DIPE'")),
              QStringLiteral("1"));
    closeAndFree(windows()[0]);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EntryTest, TheAttendanceGridsQueryOpensTheQueryWindowOnItsTable)
{
    const auto env = prepare();
    ASSERT_EQ(export_("ShowPresenzeControlFormX")(demo::kDemoUser, 1), 0);
    ASSERT_EQ(windows().size(), 1);
    auto *griglia = windows()[0]->findChild<QTableView *>(QStringLiteral("KVTGrid"));
    ASSERT_NE(griglia, nullptr);
    // The query window is looked at, then closed with its own button.
    watcher.stop();
    QString titolo;
    QStringList campi;
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        QWidget *modale = QApplication::activeModalWidget();
        if (!modale)
            return;
        // Any other modal window is recorded and closed, so it shows up in the check on dialogs.
        if (modale->objectName() != QLatin1String("IBLQueryForm")) {
            dialogs << modale->objectName();
            modale->close();
            return;
        }
        titolo = modale->windowTitle();
        // Column 1 of the query window's list is read as the field names.
        const QAbstractItemModel *lista = modale->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model();
        for (int r = 0; r < lista->rowCount(); ++r)
            campi << lista->index(r, 1).data().toString();
        modale->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
    });
    utente.start(5);
    griglia->setFocus();
    // The query window runs modally, so keyClick returns only after the timer above has closed it.
    QTest::keyClick(griglia, Qt::Key_F8);
    utente.stop();
    // Restarted so that the watcher handles boxes again for the rest of the test.
    watcher.start(5);
    EXPECT_EQ(titolo, QStringLiteral("Query - Ditta: Dell'Orto S.r.l."));
    EXPECT_TRUE(campi.contains(QStringLiteral("PERIODO_PAGHE_ANNO"))) << campi.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(campi.contains(QStringLiteral("MATRICOLA_DIPE")));
    EXPECT_TRUE(dialogs.isEmpty());
    closeAndFree(windows()[0]);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EntryTest, TheAttendanceGridsStampaOpensThePreviewOfItsTable)
{
    const auto env = prepare();
    // The print path needs test::installaTorb to succeed in the host folder first.
    ASSERT_TRUE(test::installaTorb(test::kTorbVero, host.path()));
    ASSERT_EQ(export_("ShowPresenzeControlFormX")(demo::kDemoUser, 1), 0);
    ASSERT_EQ(windows().size(), 1);
    // April 2024, a month the demo imported.
    windows()[0]->findChild<QComboBox *>(QStringLiteral("ComboAnno"))->setCurrentText(QStringLiteral("2024"));
    // Index 3 is the fourth month, April.
    windows()[0]->findChild<QComboBox *>(QStringLiteral("ComboMese"))->setCurrentIndex(3);
    auto *griglia = windows()[0]->findChild<QTableView *>(QStringLiteral("KVTGrid"));
    ASSERT_NE(griglia, nullptr);
    // Printing needs rows, so the chosen month must hold imported data.
    ASSERT_GT(griglia->model()->rowCount(), 0);
    // The options dialog runs a preview, whose window is looked at and
    // closed; then the dialog is closed. Each click comes from the event
    // loop, as the user's would, so that the next modal window is seen.
    watcher.stop();
    QString titolo;
    QStringList visti; // the modal windows acted upon, in turn
    QTimer utente;
    QObject::connect(&utente, &QTimer::timeout, [&] {
        QWidget *modale = QApplication::activeModalWidget();
        if (!modale)
            return;
        // Copies: the texts of the report library go when it is unloaded.
        const auto copia = [](const QString &t) { return QString(t.constData(), t.size()); };
        const QString nome = copia(modale->objectName());
        QAbstractButton *pulsante = nullptr;
        // A box is recorded and acknowledged with OK, so an error raised during printing ends up
        // in boxes.
        if (auto *box = qobject_cast<QMessageBox *>(modale)) {
            boxes.push_back({copia(box->windowTitle()), copia(box->text())});
            pulsante = box->button(QMessageBox::Ok);
        } else if (nome == QLatin1String("StKVTGridForm") && visti.isEmpty()) {
            pulsante = modale->findChild<QPushButton *>(QStringLiteral("ButtonAnteprima"));
        } else if (nome == QLatin1String("AnteprimaForm") && visti.size() == 1) {
            titolo = copia(modale->windowTitle());
            pulsante = modale->findChild<QToolButton *>(QStringLiteral("ButtonChiudi"));
        } else if (nome == QLatin1String("StKVTGridForm") && visti.size() == 2) {
            pulsante = modale->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"));
        }
        if (!pulsante)
            return; // still on its way
        visti << nome;
        // From the event loop, as the user's click, so that the next modal
        // window is seen.
        QTimer::singleShot(0, pulsante, &QAbstractButton::click);
    });
    utente.start(5);
    // Triggering Stampa blocks until the last StKVTGridForm closes; meanwhile the timer does every
    // click.
    for (QAction *a : griglia->findChild<QMenu *>(QStringLiteral("PopupMenu"))->actions())
        if (a->text() == QLatin1String("Stampa"))
            a->trigger();
    utente.stop();
    watcher.start(5);
    // The three stages were handled in order: options, preview, options again.
    EXPECT_EQ(visti, (QStringList{"StKVTGridForm", "AnteprimaForm", "StKVTGridForm"}));
    EXPECT_EQ(titolo, QStringLiteral("Stampa ZEMDIP_PRESENZE"));
    // No StKVTGrid_* files are left in the report folder afterwards.
    EXPECT_EQ(QDir(host.path() + QStringLiteral("/bin/Report")).entryList({QStringLiteral("StKVTGrid_*")}, QDir::Files),
              QStringList());
    closeAndFree(windows()[0]);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? Box{} : boxes[0]);
}

// Qt's own dialogs that a window of the library opens read Italian, though
// the tests run with LANG=C and the host installed no translation: the
// report chooser of the table labels.
TEST_F(EntryTest, QtsOwnDialogsReadItalian)
{
    const auto env = prepare();
    EXPECT_EQ(export_("ShowZemLabelTermFormX")(demo::kDemoUser, 1), 0);
    ASSERT_EQ(windows().size(), 1);
    watcher.stop();
    QStringList shown;
    // Fires inside the file dialog's modal loop, which the click below starts.
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Ampersands mark mnemonics and are removed before comparing.
        auto text = [](const QAbstractButton *b) { return b ? b->text().remove(QLatin1Char('&')) : QString(); };
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            shown << dialog->findChild<QLabel *>(QLatin1String(name))->text().remove(QLatin1Char('&'));
        shown << dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText();
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        shown << text(buttons->button(QDialogButtonBox::Open)) << text(buttons->button(QDialogButtonBox::Cancel));
        // Rejecting ends the dialog, so the click below returns.
        dialog->reject();
    });
    windows()[0]->findChild<QPushButton *>(QStringLiteral("ButtonReport"))->click();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Cerca in:"), QStringLiteral("Nome del file:"),
                                  QStringLiteral("File di tipo:"), QStringLiteral("Tutti i file (*)"),
                                  QStringLiteral("Apri"), QStringLiteral("Annulla")}));
    closeAndFree(windows()[0]);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? Box{} : boxes[0]);
}

TEST_F(EntryTest, HostLocaleIsLeftAsItWas)
{
    const auto env = prepare();
    // The host's settings are made before the call: US English for Qt and the C numeric locale for
    // the C library.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(export_("ShowInizializzazioniFormX")(demo::kDemoUser, 1), 0);
    ASSERT_EQ(windows().size(), 1);
    // Once the window is open, the Qt default locale is still the host's, with a grouping comma
    // and a decimal point.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    // The C library's decimal point is still a point.
    EXPECT_EQ(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral("."));
    EXPECT_EQ(QString::asprintf("%.1f", 1234.5), QStringLiteral("1234.5"));
}

} // namespace
