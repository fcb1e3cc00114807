// The engine's calls, and the text pages it prints from the page and line
// tables.
#include "output/pe/PeFixture.h"

#include "dbutil/LocalTable.h"
#include "output/pe/PeEngine.h"
#include "output/pe/PeTables.h"
#include "output/pe/PeTextPages.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/RecordedPages.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QToolButton>

using namespace melvorn;
using namespace melvorn::pe;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

// Adds the tables of a three-page text print and the calls that print it. Each test starts with
// the engine open and the shipped descriptors copied into bin/Report.
class PeEngineTest : public test::PeFixture
{
protected:
    // Three pages of text tables in the work folder, their lines out of order.
    void writeThreePages()
    {
        // Page rows are written as 2, 1, 3 and the lines are mixed across pages. The expected
        // output a1, b1, c1 / a2 / Pagina N° 3 can only come from sorting by number, not by row
        // order.
        writeTextTables(work(QStringLiteral("STAMPE/TEXT")), {2, 1, 3},
                        {{1, 2, QStringLiteral("| b1 |")},
                         {2, 1, QStringLiteral("| a2 |")},
                         {1, 1, QStringLiteral("| a1 |")},
                         {1, 10, QStringLiteral("| c1 |")},
                         {3, 1, QStringLiteral("Pagina N° 3")}});
    }
    // Uses backslashes, as the callers write paths, so every text job also checks that the engine
    // takes that separator for the folder that work("STAMPE/TEXT") names.
    QString textFolder() const { return dir.path() + QStringLiteral("\\work\\STAMPE\\TEXT"); }

    // The calls of a text print as the query window makes them.
    std::int16_t openTextJob(QWidget *parent)
    {
        // EXPECT rather than ASSERT, because the helper returns a value and must still hand back
        // the job number when a check fails.
        const std::int16_t job = PEOpenPrintJob(report(QStringLiteral("TEXT.rpt")));
        EXPECT_GT(job, 0);
        // Table 0 gets the page table and table 1 the lines table, the same order the later checks
        // and warnings use.
        EXPECT_TRUE(PESetNthTableLocation(job, 0, location(textFolder() + QStringLiteral("\\TESTATT.DB"))));
        EXPECT_TRUE(PESetNthTableLocation(job, 1, location(textFolder() + QStringLiteral("\\RIGHET.DB"))));
        EXPECT_TRUE(PEOutputToWindow(job, QStringLiteral("STAMPA QUERY"), PEDefault, PEDefault, PEDefault, PEDefault,
                                     0, parent));
        return job;
    }

    // Puts a "--" before each page's texts, so page boundaries show in one flat list and an empty
    // page still leaves its marker.
    static QStringList allTexts(const stampa::RecordedPages &pages)
    {
        QStringList out;
        for (int p = 0; p < pages.pageCount(); ++p)
            out << QStringLiteral("--") << pages.texts(p);
        return out;
    }
};

// A click that reaches the window as the user's does, through the window
// system: a window blocked by a modal one does not get it.
void clickAsTheUser(QWidget *w)
{
    // A null widget ends only this helper; the calling test goes on and reports the failure.
    ASSERT_NE(w, nullptr);
    // The click goes to the top-level QWindow at the widget's centre, mapped into window
    // coordinates, so Qt's modal blocking decides whether it arrives. Sending it to the widget
    // itself would not pass that check.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure only this helper stops; the file closes when f leaves scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A job number above zero means opened and zero means refused. No case may give a negative number.
TEST_F(PeEngineTest, AJobIsOpenedOnlyOnOneOfOurDescriptors)
{
    // Per the case table, another engine's report: eight fixed leading bytes, then 600 zero bytes.
    writeFile(dir.filePath(QStringLiteral("bin/Report/ALTRO.rpt")), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                                                                         + QByteArray(600, '\0'));
    writeFile(dir.filePath(QStringLiteral("bin/Report/SENZAFORMATO.rpt")), "[Report]\r\nTipo=Testo\r\n");
    writeFile(dir.filePath(QStringLiteral("bin/Report/RADAR.rpt")),
              "[Report]\r\nFormato=melvorn-pe 1\r\nTipo=Grafico\r\nGrafico=Radar\r\n");
    // A valid header padded by a 70 KiB comment line, so that only its size keeps it from opening.
    writeFile(dir.filePath(QStringLiteral("bin/Report/GRANDE.rpt")),
              "[Report]\r\nFormato=melvorn-pe 1\r\nTipo=Testo\r\n;" + QByteArray(70 * 1024, 'x') + "\r\n");
    const struct
    {
        const char *file;
        bool opened;
    } cases[] = {
        {"TEXT.rpt", true},
        {"text.RPT", true}, // found whatever the letter case
        {"QGr21TP.RPT", true},
        {"MANCA.rpt", false},
        {"ALTRO.rpt", false},        // another engine's report
        {"SENZAFORMATO.rpt", false}, // an INI text that is not ours
        {"RADAR.rpt", false},        // a chart kind we do not draw
        {"GRANDE.rpt", false},       // larger than a descriptor
    };
    for (const auto &c : cases) {
        const std::int16_t job = PEOpenPrintJob(report(QString::fromLatin1(c.file)));
        EXPECT_EQ(job > 0, c.opened) << c.file;
        EXPECT_GE(job, 0) << c.file;
    }
    // An empty path opens nothing.
    EXPECT_EQ(PEOpenPrintJob(QString()), 0);
    // Each job has its own number.
    const std::int16_t a = PEOpenPrintJob(report(QStringLiteral("TEXT.rpt")));
    const std::int16_t b = PEOpenPrintJob(report(QStringLiteral("TEXT.rpt")));
    EXPECT_NE(a, b);
    EXPECT_TRUE(PEClosePrintJob(a));
    // Once closed, the number is unknown, so a second close fails.
    EXPECT_FALSE(PEClosePrintJob(a));
    EXPECT_FALSE(PESetFormula(b, QStringLiteral("Titolo"), QStringLiteral("'x'"))); // text pages have no formulas
    // Drops whatever the refused opens reported, so the final check covers only the calls made
    // after the engine closes.
    recorder.clear();

    // Closing the engine makes new opens fail and forgets the open job b, all without a message.
    PECloseEngine();
    EXPECT_EQ(PEOpenPrintJob(report(QStringLiteral("TEXT.rpt"))), 0);
    EXPECT_FALSE(PEStartPrintJob(b, true)); // the engine's jobs ended with it
    EXPECT_TRUE(recorder.messages().empty());
}

// Zero, a number never issued and a negative one are each refused by every call, with no message
// and no window.
TEST_F(PeEngineTest, JobZeroAndUnknownJobsDoNothing)
{
    writeThreePages();
    QWidget finestra;
    for (const std::int16_t job : {std::int16_t(0), std::int16_t(77), std::int16_t(-1)}) {
        EXPECT_FALSE(PESetNthTableLocation(job, 0, location(textFolder() + QStringLiteral("\\TESTATT.DB"))));
        EXPECT_FALSE(PESetFormula(job, QStringLiteral("Titolo"), QStringLiteral("'x'")));
        EXPECT_FALSE(PEOutputToWindow(job, QStringLiteral("STAMPA QUERY"), 0, 0, 100, 100, 0, &finestra));
        EXPECT_FALSE(PEStartPrintJob(job, true));
        EXPECT_FALSE(PEClosePrintJob(job));
    }
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_TRUE(engineWindows().empty());
}

// A path whose bytes plus the terminator exceed the record's buffer makes encoding fail; the path
// is not truncated.
TEST_F(PeEngineTest, APathThatDoesNotFitIsRefusedNeverCut)
{
    writeThreePages();
    const std::int16_t job = openTextJob(nullptr);

    // 255 bytes and the terminator fit.
    PETableLocation l;
    // 255 one-byte characters plus the terminator fill the buffer exactly, and the encoder sets
    // StructSize to 258, the size the engine checks.
    EXPECT_TRUE(PEImpostaPercorso(l, QString(255, QLatin1Char('a'))));
    EXPECT_EQ(l.StructSize, 258);
    EXPECT_EQ(l.Location[255], '\0');
    EXPECT_TRUE(PESetNthTableLocation(job, 1, l));

    // 128 characters of two bytes each do not.
    const QString lungo = QString(128, QChar(0xE0));
    EXPECT_FALSE(PEImpostaPercorso(l, lungo));
    // The record left by the failed encoding is refused too, and the warning shows the table
    // number, the 255-byte limit and the whole path followed by "...".
    EXPECT_FALSE(PESetNthTableLocation(job, 1, l));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                             QStringLiteral("Percorso della tabella 1 troppo lungo (al massimo 255 "
                                                            "byte):\r\n") + lungo + QStringLiteral("...")}}));

    // A job with a refused table prints nothing, and says nothing more.
    EXPECT_FALSE(PEStartPrintJob(job, true));
    // The refusal stays with the job: starting it fails without a second warning and without
    // opening a window.
    EXPECT_EQ(recorder.messages().size(), 1u);
    EXPECT_TRUE(engineWindows().empty());

    // Neither a record of another size nor an empty path is taken.
    const std::int16_t other = openTextJob(nullptr);
    recorder.clear();
    PETableLocation piccolo = location(textFolder() + QStringLiteral("\\TESTATT.DB"));
    // A good path with StructSize 256 instead of 258 is still refused as an invalid location.
    piccolo.StructSize = 256;
    EXPECT_FALSE(PESetNthTableLocation(other, 0, piccolo));
    // A default-built record is refused as an empty path, as the second warning shows.
    EXPECT_FALSE(PESetNthTableLocation(other, 0, PETableLocation{}));
    // TEXT.rpt has only tables 0 and 1, so index 2 is refused.
    EXPECT_FALSE(PESetNthTableLocation(other, 2, location(textFolder() + QStringLiteral("\\TESTATT.DB"))));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Posizione della tabella 0 del report TEXT.rpt non valida")},
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Percorso della tabella 0 del report TEXT.rpt vuoto")},
                  {Kind::Warning, QStringLiteral("Attenzione"), QStringLiteral("Il report TEXT.rpt non ha la tabella 2")},
              }));
}

// Sheets come in page-number order, one per page row, with each sheet's lines sorted by their
// numeric line number.
TEST_F(PeEngineTest, TextSheetsFollowPageAndLineNumbers)
{
    // Page 4 has a row but no lines, and page 9 has lines but no row.
    writeTextTables(work(QStringLiteral("t")), {2, 1, 4, 3},
                    {{1, 2, QStringLiteral("b1")},
                     {2, 1, QStringLiteral("a2")},
                     {1, 1, QStringLiteral("a1")},
                     {1, 10, QStringLiteral("c1")}, // numbers, not texts: 10 after 2
                     {3, 1, QString()},
                     {3, 2, QStringLiteral("  rientrato   con  spazi")},
                     {9, 1, QStringLiteral("senza pagina")}});
    const auto sheets = readTextSheets(work(QStringLiteral("t/TESTATT.DB")), work(QStringLiteral("t/RIGHET.DB")));
    // Page 4 gives an empty sheet, while page 9's line is dropped because its page has no row. The
    // empty text and the leading and inner spaces are kept as written.
    EXPECT_EQ(sheets, (std::vector<QStringList>{{"a1", "b1", "c1"},
                                                {"a2"},
                                                {"", "  rientrato   con  spazi"},
                                                {}}));

    // Every sheet becomes a page, the empty one too, on a 297 by 210 mm landscape page.
    const auto pages = layoutTextSheets(sheets);
    ASSERT_EQ(pages->pageCount(), 4);
    EXPECT_EQ(pages->pageSizeMm(), QSizeF(297, 210));
    EXPECT_EQ(pages->texts(2), (QStringList{"", "  rientrato   con  spazi"}));
    const auto &items = pages->items(0);
    ASSERT_EQ(items.size(), 3u);
    const stampa::FontSpec &font = pages->font(items[0].font);
    EXPECT_EQ(font.family, QStringLiteral("Courier New"));
    EXPECT_EQ(font.points, 9);
    const double spacing = stampa::FontMeasure(font).lineSpacing();
    // Each line starts at x1 10 and y1 10 plus i line spacings of its font, so the third line lies
    // two spacings below the first.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_FLOAT_EQ(items[i].x1, 10);
        EXPECT_NEAR(items[i].y1, 10 + i * spacing, 1e-3);
    }
}

// textPoints(lines) must be the largest size, up to 9 points, at which 137 Courier New characters
// stay within 277 wide and the given lines within 190 high. The lambda tests both bounds.
TEST_F(PeEngineTest, TheSizeIsTheLargestAtWhich137CharactersAndThePageFit)
{
    auto fits = [](double points, int lines) {
        stampa::FontSpec f;
        f.family = QStringLiteral("Courier New");
        f.points = points;
        const stampa::FontMeasure m(f);
        return m.width(QString(137, QLatin1Char('M'))) <= 277 && lines * m.lineSpacing() <= 190;
    };
    // Counts from none to hundreds. At 0 and 1 only the width bound matters; at 400 the height
    // bound forces a small size.
    for (const int lines : {0, 1, 50, 53, 60, 80, 150, 400}) {
        const double points = textPoints(lines);
        EXPECT_LE(points, 9) << lines;
        EXPECT_TRUE(fits(points, lines)) << lines << " " << points;
        // Below the cap the size must be the largest on a 0.1-point step: 0.1 point more must fail
        // one of the bounds.
        if (points < 9) {
            EXPECT_FALSE(fits(points + 0.1, lines)) << lines << " " << points;
        }
    }
    EXPECT_EQ(textPoints(50), 9); // the query window's 50 rows a page at the largest size
    EXPECT_LT(textPoints(80), 9);

    // The laid-out sheet uses the size of its own line count.
    const auto pages = layoutTextSheets({QStringList(50, QString(137, QLatin1Char('x'))),
                                         QStringList(80, QString(137, QLatin1Char('y')))});
    EXPECT_EQ(pages->font(pages->items(0).front().font).points, 9);
    EXPECT_EQ(pages->font(pages->items(1).front().font).points, textPoints(80));
}

TEST_F(PeEngineTest, TheTextPreviewIsAChildOfTheCallerAndKeepsItsPagesAfterTheJob)
{
    writeThreePages();
    QWidget queryWindow;
    queryWindow.show();
    const std::int16_t job = openTextJob(&queryWindow);
    ASSERT_TRUE(PEStartPrintJob(job, true));
    ASSERT_EQ(engineWindows().size(), 1u);
    // The one engine window must be a preview form, titled as in PEOutputToWindow and parented to
    // the widget passed there.
    auto *preview = qobject_cast<stampa::TAnteprimaForm *>(engineWindows().front());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("STAMPA QUERY"));
    EXPECT_EQ(preview->parentWidget(), &queryWindow);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isModal());
    // Not modal, and deleted when closed, which the end of the test relies on.
    EXPECT_TRUE(preview->testAttribute(Qt::WA_DeleteOnClose));

    // The tables were read whole and given up: another program may take them at once.
    for (const char *t : {"TESTATT.DB", "RIGHET.DB"}) {
        db::LocalTable table(work(QStringLiteral("STAMPE/TEXT")), QString::fromLatin1(t));
        EXPECT_NO_THROW(table.openExclusive()) << t;
    }
    const QStringList expected{"--", "| a1 |", "| b1 |", "| c1 |", "--", "| a2 |", "--", "Pagina N° 3"};
    EXPECT_EQ(allTexts(*PEPagineFinestra(preview)), expected);

    // Closing the job leaves the window, its pages and its commands.
    EXPECT_TRUE(PEClosePrintJob(job));
    writeTextTables(work(QStringLiteral("STAMPE/TEXT")), {1}, {{1, 1, QStringLiteral("another print")}});
    ASSERT_EQ(engineWindows().size(), 1u);
    EXPECT_EQ(allTexts(*PEPagineFinestra(preview)), expected);
    EXPECT_EQ(preview->findChild<QPrintPreviewWidget *>()->pageCount(), 3);

    const QString pdf = dir.filePath(QStringLiteral("query.pdf"));
    // Saves through the window's own PDF button. The file then has three landscape A4 pages of 842
    // by 595 points, with the words in page and line order.
    savePdf(preview, pdf);
    EXPECT_EQ(test::pdfPages(pdf), QStringLiteral("3"));
    EXPECT_TRUE(test::pdfInfo(pdf).contains(QStringLiteral("Page size: 842 x 595 pts (A4)")))
        << test::pdfInfo(pdf).toStdString();
    EXPECT_EQ(test::pdfWords(pdf),
              (QStringList{"|", "a1", "|", "|", "b1", "|", "|", "c1", "|", "|", "a2", "|", "Pagina", "N°", "3"}));

    // The user closes it; nothing is left.
    preview->findChild<QToolButton *>(QStringLiteral("ButtonChiudi"))->click();
    // WA_DeleteOnClose deletes through a posted deferred delete, which must be processed before
    // the window leaves allWidgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(engineWindows().empty());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeEngineTest, AWindowWithoutParentBelongsToTheActiveModalWindow)
{
    writeThreePages();
    // No parent and no modal window: a window of its own.
    ASSERT_TRUE(PEStartPrintJob(openTextJob(nullptr), false));
    ASSERT_EQ(engineWindows().size(), 1u);
    EXPECT_EQ(engineWindows().front()->parentWidget(), nullptr);
    // Deleted here, so the modal part below finds exactly one engine window.
    delete engineWindows().front();

    // Started from a modal dialog: the dialog's child, usable beside it
    // (a click reaches it, while a window of its own is blocked) and closed with it.
    QWidget altra;
    // A separate top-level window whose button counts clicks. While the dialog is modal, a click
    // on it as the user makes it must not arrive.
    auto *bloccato = new QPushButton(QStringLiteral("altro"), &altra);
    int clickBloccato = 0;
    QObject::connect(bloccato, &QPushButton::clicked, [&] { ++clickBloccato; });
    altra.show();
    auto *dialogo = new QDialog;
    dialogo->setObjectName(QStringLiteral("TGraficoForm"));
    QPointer<QWidget> figlio;
    QString pagina;
    {
        // The script gets the dialog that exec shows below, so everything here runs while that
        // dialog is the active modal window.
        test::ModalScript script([&](QWidget *w) {
            EXPECT_EQ(w, dialogo);
            EXPECT_TRUE(PEStartPrintJob(openTextJob(nullptr), false));
            ASSERT_EQ(engineWindows().size(), 1u);
            figlio = engineWindows().front();
            EXPECT_EQ(figlio->parentWidget(), dialogo);
            EXPECT_TRUE(figlio->isVisible());
            // A click as the user makes it on "last page" reaches the preview, proving the dialog
            // does not block it; the label then reads page 3 of 3.
            clickAsTheUser(figlio->findChild<QToolButton *>(QStringLiteral("ButtonUltimaPagina")));
            pagina = figlio->findChild<QLabel *>(QStringLiteral("LabelPagina"))->text();
            // The same kind of click on the other window must be blocked, leaving clickBloccato at
            // 0.
            clickAsTheUser(bloccato);
            // Ends exec, so the test goes on after it.
            dialogo->reject();
        });
        dialogo->exec();
    }
    EXPECT_EQ(pagina, QStringLiteral("Pagina 3 di 3"));
    EXPECT_EQ(clickBloccato, 0);
    // The preview outlives exec and is deleted with the dialog, its parent; the QPointer then
    // becomes null.
    ASSERT_FALSE(figlio.isNull());
    delete dialogo;
    EXPECT_TRUE(figlio.isNull());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeEngineTest, ATableOrFieldThatIsMissingIsShownAndNothingOpens)
{
    const QString cartella = work(QStringLiteral("STAMPE/TEXT"));
    writeTextTables(cartella, {1}, {{1, 1, QStringLiteral("x")}});
    // Messages show the folder with native separators, while the file part keeps the forward slash
    // it was passed with.
    const QString nativa = QDir::toNativeSeparators(cartella);
    // A lines table without "Descrizione".
    const QString senzaCampo = work(QStringLiteral("ALTRO"));
    QDir().mkpath(senzaCampo);
    {
        db::LocalTable t(senzaCampo, QStringLiteral("RIGHET.DB"));
        t.createTable({{QStringLiteral("NumeroPagina"), db::FieldKind::SmallInt},
                       {QStringLiteral("NumeroRiga"), db::FieldKind::Float}});
    }
    // GUASTA.DB holds plain text, so opening it throws; its error text is kept to build the
    // expected message.
    writeFile(senzaCampo + QStringLiteral("/GUASTA.DB"), QByteArray("not a table at all"));
    QString guasta;
    try {
        db::LocalTable t(senzaCampo, QStringLiteral("GUASTA.DB"));
        t.open();
    } catch (const db::LocalTableError &e) {
        guasta = e.message();
    }
    ASSERT_FALSE(guasta.isEmpty());

    const struct
    {
        QString pages, lines; // empty: never located
        QString message;
    } cases[] = {
        {cartella + QStringLiteral("/MANCA.DB"), cartella + QStringLiteral("/RIGHET.DB"),
         QStringLiteral("Tabella non trovata:\r\n") + nativa + QStringLiteral("/MANCA.DB")},
        {cartella + QStringLiteral("/TESTATT.DB"), senzaCampo + QStringLiteral("/RIGHET.DB"),
         QStringLiteral("Nella tabella %1/RIGHET.DB manca il campo \"Descrizione\"")
             .arg(QDir::toNativeSeparators(senzaCampo))},
        {cartella + QStringLiteral("/TESTATT.DB"), senzaCampo + QStringLiteral("/GUASTA.DB"),
         QStringLiteral("Impossibile leggere la tabella %1/GUASTA.DB:\r\n%2")
             .arg(QDir::toNativeSeparators(senzaCampo), guasta)},
        {cartella + QStringLiteral("/TESTATT.DB"), QString(),
         QStringLiteral("Tabella 1 del report TEXT.rpt non indicata")},
    };
    for (const auto &c : cases) {
        recorder.clear();
        const std::int16_t job = PEOpenPrintJob(report(QStringLiteral("TEXT.rpt")));
        // Return values are not checked here; only the start's result, the single warning and the
        // absence of a window are tested.
        PESetNthTableLocation(job, 0, location(c.pages));
        if (!c.lines.isEmpty())
            PESetNthTableLocation(job, 1, location(c.lines));
        PEOutputToWindow(job, QStringLiteral("STAMPA QUERY"), PEDefault, PEDefault, PEDefault, PEDefault, 0, nullptr);
        EXPECT_FALSE(PEStartPrintJob(job, true)) << c.message.toStdString();
        EXPECT_EQ(recorder.messages(),
                  (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), c.message}}));
        EXPECT_TRUE(engineWindows().empty());
        // Closed so that no job from one case is left open during the next.
        PEClosePrintJob(job);
    }
}

} // namespace
