/*
 * Drives the print engine through its handle-based calls the way a calling program does. Jobs are
 * opened and closed by handle and options are kept per job. A project file is started for preview,
 * PDF or printer, then fields are defined per record inside the LlPrint and LlPrintFields loop
 * that repeats a record that did not fit. The pages recorded for the job are then checked by their
 * texts, item coordinates in millimetres, a rendered image, or the words of the written PDF.
 * Dialogs the engine opens are handled by lambdas given to ModalScript, and messages shown are
 * captured by the fixture's recorder.
 */
#include "platform/llengine/LlEngine.h"

#include "platform/FormatSettings.h"
#include "platform/MessageRecorder.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlDialogs.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/EditorTestoForm.h"
#include "platform/stampa/RecordedPages.h"
#include "support/CartellaSolaLettura.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/PrivateCups.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::ll {
namespace {

using stampa::RecordedPages;
using test::ModalScript;

// MELVORN_LL_DATA is a string literal naming the folder of the project fixtures.
QString fixturePath(const char *name) { return QStringLiteral(MELVORN_LL_DATA "/") + QLatin1String(name); }

// Uses EXPECT rather than ASSERT because it returns a value; an unreadable file gives empty bytes.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One job, closed at the end.
struct Job
{
    // The handle is opened in the member initializer and closed by the destructor; a test may
    // replace handle, and the destructor then closes the replacement.
    int handle = LlJobOpen(-1);
    Job() { EXPECT_GE(handle, 0); }
    ~Job() { LlJobClose(handle); }
    // The conversion lets a Job be passed wherever the engine expects a job handle.
    operator int() const { return handle; }
};

struct Row
{
    QString codice;
    QString descrizione;
};

// The advanced loop's shape: LlPrint, then per record the fields and
// LlPrintFields until it fits, LlPrint between.
int printRows(int job, const std::vector<Row> &rows)
{
    int result = LlPrint(job);
    for (const Row &r : rows) {
        LlDefineFieldExt(job, QStringLiteral("CODICE"), r.codice, LlTypeNumeric);
        LlDefineFieldExt(job, QStringLiteral("DESCRIZIONE"), r.descrizione, LlTypeText);
        // NOTE gets the description too, for projects whose list shows a NOTE column instead of
        // DESCRIZIONE.
        LlDefineFieldExt(job, QStringLiteral("NOTE"), r.descrizione, LlTypeText);
        LlDefineFieldExt(job, QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), LlTypeText);
        // The guard allows at most four LlPrint calls per record. If the fifth LlPrintFields still
        // asks for a repeat, the loop stops and that warning is returned as the failure.
        int guard = 0;
        while ((result = LlPrintFields(job)) == LlWrnRepeatData && ++guard < 5)
            LlPrint(job);
        if (result != LlOk)
            return result;
    }
    // Ending the fields may also ask for a new page, and that loop has no guard.
    while ((result = LlPrintFieldsEnd(job)) == LlWrnRepeatData)
        LlPrint(job);
    // LlPrintEnd's result is the loop's result, so a failure found only when the output is
    // written, such as LlErrPdf or LlErrPrinter, reaches the caller.
    return LlPrintEnd(job, 0);
}

// n records with codes "1" to "n" and descriptions "Articolo 1" to "Articolo n".
std::vector<Row> rows(int n)
{
    std::vector<Row> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QString::number(i), QStringLiteral("Articolo %1").arg(i)});
    return out;
}

class LlEngineTest : public ::testing::Test
{
protected:
    // Italian format settings are applied before every test because numbers and texts on the pages
    // depend on them.
    void SetUp() override
    {
        format::applyItalianSettings();
        ASSERT_TRUE(dir.isValid());
    }

    // Copies a fixture into the temporary folder, optionally under another relative name. The
    // earlier copy is removed first because QFile::copy does not overwrite, and owner read and
    // write are set so a test can rewrite the file.
    QString copyFixture(const char *name, const QString &as = {})
    {
        const QString target = dir.filePath(as.isEmpty() ? QLatin1String(name) : as);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(fixturePath(name), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    QTemporaryDir dir;
    // Captures the messages the engine shows during a test, and lets a test answer questions
    // through answer().
    messages::ScopedMessageRecorder recorder;
};

TEST_F(LlEngineTest, JobsOptionsAndHandles)
{
    Job a, b;
    EXPECT_NE(a.handle, b.handle);
    // Options are stored per job: an option never set reads 0, and setting one on a leaves b
    // unchanged.
    EXPECT_EQ(LlSetOption(a, 46, 1), LlOk);
    EXPECT_EQ(LlSetOption(a, 7, LlParam(0x12345678)), LlOk);
    EXPECT_EQ(LlGetOption(a, 46), 1);
    EXPECT_EQ(LlGetOption(a, 7), LlParam(0x12345678));
    EXPECT_EQ(LlGetOption(a, 30), 0);
    EXPECT_EQ(LlGetOption(b, 46), 0); // options belong to their job
    EXPECT_EQ(LlPrintSetOption(a, LlPrnOptCopies, LlCopiesHidden), LlOk);
    EXPECT_EQ(LlPrintGetOption(a, LlPrnOptCopies), LlCopiesHidden);
    EXPECT_EQ(LlSetDlgboxMode(9 | 0x2000), LlOk);
    EXPECT_EQ(LlGetDlgboxMode(), 9 | 0x2000);

    int calls = 0;
    EXPECT_EQ(LlSetNotificationCallback(a, [&](int code, LlParam p) { ++calls; return LlParam(code * 10 + p); }), LlOk);
    // The callback gives code × 10 + parameter, so 12 and 3 give 123; job b has no callback, so
    // its result is 0 and the counter stays at 1.
    EXPECT_EQ(LlNotify(a, 12, 3), 123);
    EXPECT_EQ(LlNotify(b, 12, 3), 0);
    EXPECT_EQ(calls, 1);

    // unknown handles; a closed job's handle is given again
    for (int bad : {-1, 64, 1000})
        EXPECT_EQ(LlSetOption(bad, 1, 1), LlErrBadJob);
    const int closed = b.handle;
    EXPECT_EQ(LlJobClose(closed), LlOk);
    EXPECT_EQ(LlJobClose(closed), LlErrBadJob);
    EXPECT_EQ(LlDefineFieldExt(closed, QStringLiteral("A"), QStringLiteral("1"), LlTypeText), LlErrBadJob);
    // The reopened handle is stored back into b so that b's destructor closes it.
    b.handle = LlJobOpen(-1);
    EXPECT_EQ(b.handle, closed);

    // every handle in use
    std::vector<int> more;
    // Opens jobs until the engine refuses, so every handle is taken; then any further open fails
    // with LlErrNoFreeJob, and the extra jobs are closed.
    for (int h; (h = LlJobOpen(-1)) >= 0;)
        more.push_back(h);
    EXPECT_EQ(LlJobOpen(5), LlErrNoFreeJob);
    for (int h : more)
        LlJobClose(h);
}

TEST_F(LlEngineTest, StartsThatFailDrawNothing)
{
    Job job;
    // a project that is not there, and one found whatever the letter case of
    // its path, written with backslashes
    EXPECT_EQ(LlPrintWithBoxStart(job, LlProjectList, dir.filePath(QStringLiteral("manca.lst")), LlDestPreview,
                                  LlBoxNone, nullptr, {}),
              LlErrProjectNotFound);
    copyFixture("DueColonne.lst", QStringLiteral("Report/KVTTemp.lst"));
    EXPECT_EQ(LlPrintWithBoxStart(job, LlProjectList, dir.path() + QStringLiteral("\\report\\KVTTemp.Lst"),
                                  LlDestPreview, LlBoxNone, nullptr, {}),
              LlOk);
    EXPECT_EQ(LlPrintWithBoxStart(job, LlProjectList, dir.filePath(QStringLiteral("Report/KVTTemp.lst")),
                                  LlDestPreview, LlBoxNone, nullptr, {}),
              LlErrPrinting);
    LlPrintEnd(job, 0);

    const QString bad = dir.filePath(QStringLiteral("rotto.lst"));
    // A project with too few sections fails as unreadable even with box mode 2, and no window is
    // left open.
    writeBytes(bad, QByteArray("[List description]\r\n[Description]\r\n FileVersion=3\r\n[Object]\r\n ObjectID=6\r\n"));
    EXPECT_EQ(LlPrintWithBoxStart(job, LlProjectList, bad, LlDestPreview, 2, nullptr, {}), LlErrProjectUnreadable);
    EXPECT_FALSE(QApplication::activeWindow());
    // After a failed start every printing call reports LlErrNotStarted, there is no preview and no
    // recorded pages.
    for (auto call : {&LlPrint, &LlPrintFields, &LlPrintFieldsEnd})
        EXPECT_EQ(call(job), LlErrNotStarted);
    EXPECT_EQ(LlPrintEnd(job, 0), LlErrNotStarted);
    EXPECT_EQ(LlPrintOptionsDialog(job, nullptr, {}), LlErrNotStarted);
    EXPECT_EQ(LlPreviewDisplay(job, bad, {}, nullptr), LlErrNoPreview);
    EXPECT_EQ(LlGetPrintedPages(job), nullptr);

    const QString good = copyFixture("DueColonne.lst");
    // A project type other than LlProjectList, or destination 0, is refused as a bad argument and
    // leaves the job not started.
    EXPECT_EQ(LlPrintWithBoxStart(job, 1, good, LlDestPreview, LlBoxNone, nullptr, {}), LlErrBadArgument);
    EXPECT_EQ(LlPrintWithBoxStart(job, LlProjectList, good, 0, LlBoxNone, nullptr, {}), LlErrBadArgument);
    EXPECT_EQ(LlPrint(job), LlErrNotStarted);
}

TEST_F(LlEngineTest, RecordsThatDoNotFitGoToTheNextPageUnderTheHeader)
{
    Job job;
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, LlBoxNone,
                                  nullptr, {}),
              LlOk);
    // Fields cannot be printed before LlPrint has opened a page.
    EXPECT_EQ(LlPrintFields(job), LlErrNoPage);
    LlDefineVariableExt(job, QStringLiteral("Titolo"), QStringLiteral("Elenco di prova"), LlTypeText);
    ASSERT_EQ(LlPrint(job), LlOk);

    int repeats = 0;
    std::vector<int> pageOfRecord;
    const auto all = rows(100);
    for (const Row &r : all) {
        LlDefineFieldExt(job, QStringLiteral("CODICE"), r.codice, LlTypeNumeric);
        LlDefineFieldExt(job, QStringLiteral("DESCRIZIONE"), r.descrizione, LlTypeText);
        LlDefineFieldExt(job, QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), LlTypeText);
        int result;
        // Each repeat changes Titolo before LlPrint, so every new page shows the title current
        // when it opened.
        while ((result = LlPrintFields(job)) == LlWrnRepeatData) {
            ++repeats;
            LlDefineVariableExt(job, QStringLiteral("Titolo"), QStringLiteral("Seguito"), LlTypeText);
            ASSERT_EQ(LlPrint(job), LlOk);
        }
        ASSERT_EQ(result, LlOk);
        // The page count right after a record fits is the number of the page that record went on.
        pageOfRecord.push_back(LlGetPrintedPages(job)->pageCount());
    }
    EXPECT_EQ(LlPrintFieldsEnd(job), LlOk);
    EXPECT_EQ(LlPrintEnd(job, 0), LlOk);

    const RecordedPages *p = LlGetPrintedPages(job);
    ASSERT_NE(p, nullptr);
    // 100 records give three pages, so exactly two repeats.
    ASSERT_EQ(p->pageCount(), 3);
    EXPECT_EQ(repeats, 2);
    // each page: its title as defined when it opened, the notes, the header, then its records
    int record = 0;
    for (int page = 0; page < 3; ++page) {
        // Every page starts with its title, an empty notes text and the two header texts, followed
        // by the code and description of each record placed on it.
        QStringList expected{page == 0 ? QStringLiteral("Elenco di prova") : QStringLiteral("Seguito"), QString(),
                             QStringLiteral("CODICE"), QStringLiteral("DESCRIZIONE")};
        while (record < int(all.size()) && pageOfRecord[std::size_t(record)] == page + 1) {
            expected << all[std::size_t(record)].codice << all[std::size_t(record)].descrizione;
            ++record;
        }
        EXPECT_EQ(p->texts(page), expected) << "page " << page + 1;
    }
    EXPECT_EQ(record, 100);
    // the list never passes its bottom (269.4 mm)
    for (int page = 0; page < 3; ++page)
        for (const RecordedPages::Item &item : p->items(page))
            EXPECT_LE(item.y2, 269.4f + 0.001f);
}

// Record 2 holds a 2000-word memo that fits no page. It moves to page 2, is cut at the list's
// bottom and accepted with LlOk, so the loop goes on and record 3 starts page 3.
TEST_F(LlEngineTest, ARecordTallerThanAPageIsCutAndTheLoopEnds)
{
    Job job;
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("Memo.lst"), LlDestPreview, LlBoxNone, nullptr,
                                  {}),
              LlOk);
    QStringList words;
    for (int i = 0; i < 2000; ++i)
        words << QStringLiteral("parola%1").arg(i);
    std::vector<Row> records{{QStringLiteral("1"), QStringLiteral("breve")},
                             {QStringLiteral("2"), words.join(QLatin1Char(' '))},
                             {QStringLiteral("3"), QStringLiteral("dopo")}};
    EXPECT_EQ(printRows(job, records), LlOk);
    const RecordedPages *p = LlGetPrintedPages(job);
    ASSERT_EQ(p->pageCount(), 3);
    // page 2 holds the long memo alone, cut at the list's bottom; page 3 goes on
    const QStringList second = p->texts(1);
    // Page 2 begins with its page number text, two empty texts and the header, then the long
    // record alone, whose last word was cut away.
    EXPECT_EQ(second.mid(0, 5), (QStringList{QStringLiteral("Pagina n°  2"), QString(), QString(),
                                             QStringLiteral("CODICE"), QStringLiteral("NOTE")}));
    EXPECT_EQ(second.at(5), QStringLiteral("2"));
    EXPECT_TRUE(second.at(6).startsWith(QStringLiteral("parola0 parola1")));
    EXPECT_FALSE(second.join(QLatin1Char(' ')).contains(QStringLiteral("parola1999")));
    EXPECT_GT(second.size(), 30);
    for (const RecordedPages::Item &item : p->items(1)) {
        if (item.y1 < 276) { // the list's items, not the page number's
            EXPECT_LE(item.y2, 269.4f + 0.001f);
        }
    }
    // Page 3 holds, after its first three texts, the header and record 3 only.
    EXPECT_EQ(p->texts(2).mid(3), (QStringList{QStringLiteral("CODICE"), QStringLiteral("NOTE"), QStringLiteral("3"),
                                               QStringLiteral("dopo")}));
}

TEST_F(LlEngineTest, PageCountAndCellsCutAtTheListsRightEdge)
{
    // widths beyond the list's 195 mm: the third column is cut at the edge
    QByteArray text = readBytes(fixturePath("Griglia.lst"));
    // The grid fixture gets a third column in both body and header. The first column block is
    // copied, widened from Width=30000 to Width=130000, renamed to LUNGO, and inserted before the
    // column list's closing marker.
    text.replace("Columns=2", "Columns=3");
    const QByteArray marker = "\t\t}\r\n\t   [Options]";
    for (const char *part : {"\t[Body]", "\t[Header]"}) {
        const qsizetype start = text.indexOf(part);
        const qsizetype first = text.indexOf("\t\t[Column]", start);
        const qsizetype end = text.indexOf(marker, start);
        QByteArray extra = text.mid(first, text.indexOf("\t\t[Column]", first + 1) - first);
        extra.replace("Width=30000", "Width=130000");
        extra.replace("Text=CODICE", "Text=LUNGO").replace("Text=\"Codice\"", "Text=\"Lungo\"");
        text.insert(end, extra);
    }
    const QString file = dir.filePath(QStringLiteral("Tre.lst"));
    writeBytes(file, text);
    // LlCheckProjectText gives an error text when the edited project cannot be read; its text is
    // streamed if the assertion fails.
    ASSERT_FALSE(LlCheckProjectText(win1252::decode(text))) << LlCheckProjectText(win1252::decode(text))->toStdString();

    Job job;
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, file, LlDestPreview, LlBoxNone, nullptr, {}), LlOk);
    LlPrint(job);
    for (int i = 1; i <= 120; ++i) {
        LlDefineFieldExt(job, QStringLiteral("CODICE"), QString::number(i), LlTypeNumeric);
        LlDefineFieldExt(job, QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione %1").arg(i), LlTypeText);
        LlDefineFieldExt(job, QStringLiteral("LUNGO"), QString(60, QLatin1Char('x')), LlTypeText);
        while (LlPrintFields(job) == LlWrnRepeatData)
            LlPrint(job);
    }
    ASSERT_EQ(LlPrintEnd(job, 0), LlOk);
    const RecordedPages *p = LlGetPrintedPages(job);
    ASSERT_EQ(p->pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        const QStringList t = p->texts(page);
        EXPECT_EQ(t.at(0), QStringLiteral("Elenco articoli"));
        EXPECT_EQ(t.at(1), QStringLiteral(R"(Ditta "Rossi" srl)"));
        // The page number text shows the total of 3 on every page, including the first.
        EXPECT_EQ(t.at(2), QStringLiteral("Pag. %1 di 3").arg(page + 1));
        EXPECT_EQ(t.mid(3, 3), (QStringList{QStringLiteral("Codice"), QStringLiteral("Descrizione"),
                                            QStringLiteral("Lungo")}));
        // No item on any page passes 7.3 + 195 mm, so the third column's cells are cut at the
        // list's right edge.
        for (const RecordedPages::Item &item : p->items(page))
            EXPECT_LE(item.x2, 7.3f + 195.f + 0.001f);
    }
}

TEST_F(LlEngineTest, EmptyTextsTakeTheirLine)
{
    Job job;
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, LlBoxNone,
                                  nullptr, {}),
              LlOk);
    // The first two records are empty in both fields and must still take their line.
    EXPECT_EQ(printRows(job, {{QString(), QString()}, {QString(), QString()}, {QStringLiteral("3"), QString()}}), LlOk);
    const RecordedPages *p = LlGetPrintedPages(job);
    std::vector<float> tops;
    // Text items left of 20 mm and below 27 mm are the header's and the records' code cells.
    for (const RecordedPages::Item &item : p->items(0))
        if (item.kind == RecordedPages::Item::Kind::Text && item.x1 < 20 && item.y1 > 27)
            tops.push_back(item.y1);
    ASSERT_EQ(tops.size(), 4u); // header and three records
    // The gap between the first empty record and the second is a real line height, above 3 mm, and
    // equals the gap to the third record.
    EXPECT_GT(tops[2] - tops[1], 3.f);
    EXPECT_NEAR(tops[2] - tops[1], tops[3] - tops[2], 0.001);
}

TEST_F(LlEngineTest, LayersShowObjectsOnTheirPages)
{
    // the title on the first page only, the notes on the following ones
    QByteArray text = readBytes(fixturePath("DueColonne.lst"));
    // Finds each object's LayerID as the last one before its text and rewrites it in place; "
    // LayerID=0" is 10 bytes, so the replacement has the same length and offsets further on stay
    // valid.
    const qsizetype title = text.indexOf("Text=\xa8Titolo\xa8");
    const qsizetype titleLayer = text.lastIndexOf(" LayerID=0", title);
    text.replace(titleLayer, 10, " LayerID=1");
    const qsizetype notes = text.indexOf("Text=\xa8Note\xa8");
    const qsizetype notesLayer = text.lastIndexOf(" LayerID=0", notes);
    text.replace(notesLayer, 10, " LayerID=2");
    const QString file = dir.filePath(QStringLiteral("Livelli.lst"));
    writeBytes(file, text);

    Job job;
    LlDefineVariableExt(job, QStringLiteral("Titolo"), QStringLiteral("TITOLO"), LlTypeText);
    LlDefineVariableExt(job, QStringLiteral("Note"), QStringLiteral("NOTE"), LlTypeText);
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, file, LlDestPreview, LlBoxNone, nullptr, {}), LlOk);
    EXPECT_EQ(printRows(job, rows(60)), LlOk);
    const RecordedPages *p = LlGetPrintedPages(job);
    // 60 records give two pages; the title appears only on the first and the notes only on the
    // second, each above the header.
    ASSERT_EQ(p->pageCount(), 2);
    EXPECT_EQ(p->texts(0).mid(0, 2), (QStringList{QStringLiteral("TITOLO"), QStringLiteral("CODICE")}));
    EXPECT_EQ(p->texts(1).mid(0, 2), (QStringList{QStringLiteral("NOTE"), QStringLiteral("CODICE")}));
}

TEST_F(LlEngineTest, LetterCaseOfNamesFollowsOption46)
{
    // The job defines TITOLO while the project refers to Titolo: case-insensitive lookup shows the
    // value, and case-sensitive lookup leaves the text empty.
    for (int sensitive : {0, 1}) {
        Job job;
        LlSetOption(job, LlOptVarsCaseSensitive, sensitive);
        LlDefineVariableExt(job, QStringLiteral("TITOLO"), QStringLiteral("maiuscolo"), LlTypeText);
        ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, LlBoxNone,
                                      nullptr, {}),
                  LlOk);
        LlPrint(job);
        LlPrintEnd(job, 0);
        EXPECT_EQ(LlGetPrintedPages(job)->texts(0).at(0), sensitive ? QString() : QStringLiteral("maiuscolo"));
    }
}

TEST_F(LlEngineTest, PreviewShowsThePagesWithTheColumnBordersInPlace)
{
    Job job;
    // A zoom of 50 is expected back as a factor of 0.5, and the width and height as the preview
    // window's size.
    LlSetOption(job, LlOptPreviewZoom, 50);
    LlSetOption(job, LlOptPreviewWidth, 1000);
    LlSetOption(job, LlOptPreviewHeight, 700);
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, LlBoxNone,
                                  nullptr, {}),
              LlOk);
    ASSERT_EQ(printRows(job, rows(60)), LlOk);

    QWidget window;
    window.show();
    int shownPages = 0;
    QImage page;
    QSize size;
    double zoom = 0;
    // Runs when the preview opens: checks its parent, page count and page label, takes the first
    // page's image at ten dots per millimetre, and closes it.
    ModalScript script([&](QWidget *w) {
        auto *preview = qobject_cast<stampa::TAnteprimaForm *>(w);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->parentWidget(), &window);
        auto *view = preview->findChild<QPrintPreviewWidget *>(QStringLiteral("Anteprima"));
        shownPages = view->pageCount();
        zoom = view->zoomFactor();
        size = preview->size();
        page = LlGetPrintedPages(job)->pageImage(0, 10); // what the preview draws, at ten dots a millimetre
        EXPECT_EQ(preview->findChild<QLabel *>(QStringLiteral("LabelPagina"))->text(), QStringLiteral("Pagina 1 di 2"));
        preview->accept();
    });
    EXPECT_EQ(LlPreviewDisplay(job, {}, {}, &window), LlOk);
    EXPECT_EQ(shownPages, 2);
    EXPECT_DOUBLE_EQ(zoom, 0.5);
    EXPECT_EQ(size, QSize(1000, 700));

    // the column borders at 11.6, 41.6 and 91.6 mm, the line of the header's top at 27.4 mm
    ASSERT_EQ(page.size(), QSize(2100, 2963));
    const int y = 300; // 30 mm: inside the header line
    auto dark = [&](int x, int yy) { return qGray(page.pixel(x, yy)) < 128; };
    std::vector<int> borders;
    // Records where each dark run starts along row 300, then keeps only starts also dark 2 mm
    // above and below: the vertical borders, not the header's letters.
    for (int x = 0; x < page.width(); ++x)
        if (dark(x, y) && (x == 0 || !dark(x - 1, y)))
            borders.push_back(x);
    // the header's texts lie between the borders: keep the thin vertical lines only
    std::vector<int> lines;
    for (int x : borders)
        if (dark(x, y - 20) && dark(x, y + 20))
            lines.push_back(x);
    const std::vector<int> expected{116, 416, 916};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i], expected[i], 1);
    // The header's top line at 27.4 mm may fall on pixel 273 or 274, and the row at 270 above it
    // is light.
    EXPECT_TRUE(dark(500, 273) || dark(500, 274));
    EXPECT_FALSE(dark(500, 270));
    EXPECT_FALSE(dark(1000, y)); // nothing right of the last column

    // Once the preview files are deleted, the preview can no longer be displayed.
    EXPECT_EQ(LlPreviewDeleteFiles(job, {}, {}), LlOk);
    EXPECT_EQ(LlPreviewDisplay(job, {}, {}, &window), LlErrNoPreview);
}

TEST_F(LlEngineTest, PdfOfTheGridWordByWord)
{
    // Each fixture gives one page with its own page size, the fixture's file name as the PDF
    // title, and the listed opening words.
    struct Case
    {
        const char *fixture;
        const char *pageSize;
        const char *firstWords;
    } cases[] = {
        {"Griglia.lst", "595 x 842 pts (A4)", R"(Elenco articoli Ditta "Rossi" srl Codice Descrizione 1 Articolo 1)"},
        {"GrigliaOrizzontale.lst", "842 x 595 pts (A4)", "Elenco articoli Codice Descrizione 1 Articolo 1"},
    };
    for (const Case &c : cases) {
        Job job;
        const QString pdf = dir.filePath(QStringLiteral("griglia.pdf"));
        LlPrintSetOptionString(job, LlPrnOptStrPdfFile, pdf);
        ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture(c.fixture), LlDestPdf, LlBoxNone, nullptr,
                                      QStringLiteral("Elenco")),
                  LlOk);
        std::vector<Row> r = rows(3);
        // Accented letters and the euro sign must come out of the PDF as the same words.
        r[1].descrizione = QStringLiteral("Caffè € 2,50 àèìòù");
        ASSERT_EQ(printRows(job, r), LlOk);
        // A PDF destination has no preview to display.
        EXPECT_EQ(LlPreviewDisplay(job, {}, {}, nullptr), LlErrNoPreview);

        const QString info = test::pdfInfo(pdf);
        EXPECT_TRUE(info.contains(QStringLiteral("Pages: 1 "))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Page size: ") + QLatin1String(c.pageSize))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Title: %1 ").arg(QLatin1String(c.fixture)))) << info.toStdString();
        const QStringList words = test::pdfWords(pdf);
        const QStringList first = QString::fromUtf8(c.firstWords).split(QLatin1Char(' '));
        EXPECT_EQ(words.mid(0, first.size()), first);
        for (const char *w : {"Codice", "Descrizione", "Articolo", "Caffè", "€", "2,50", "àèìòù", "Pag.", "di"})
            EXPECT_TRUE(words.contains(QString::fromUtf8(w))) << w << " in " << words.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(words.join(QLatin1Char(' ')).contains(QStringLiteral("Pag. 1 di 1")));
    }
}

// A PDF destination in a folder that refuses writing: the print ends with
// the PDF error, and an earlier file of that name stays as it was with
// nothing left beside it.
TEST_F(LlEngineTest, PdfIntoAFolderThatRefusesWriting)
{
    // Some systems cannot give a folder that refuses writing; the test is skipped then, with the
    // reason.
    test::CartellaSolaLettura solaLettura(QStringLiteral("griglia.pdf"));
    if (!solaLettura.valid())
        GTEST_SKIP() << solaLettura.why().toStdString();
    Job job;
    const QString pdf = solaLettura.percorso() + QStringLiteral("/griglia.pdf");
    LlPrintSetOptionString(job, LlPrnOptStrPdfFile, pdf);
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("Griglia.lst"), LlDestPdf, LlBoxNone, nullptr,
                                  QStringLiteral("Elenco")),
              LlOk);
    EXPECT_EQ(printRows(job, rows(3)), LlErrPdf);
    EXPECT_EQ(LlPrintGetOptionString(job, LlPrnOptStrFailureCause), QStringLiteral("permesso negato"));
    // With no earlier file, no PDF is left; with one, its content is unchanged and it is the only
    // name in the folder.
    if (solaLettura.filePrima().isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(pdf));
    } else {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), test::CartellaSolaLettura::kPrima);
        EXPECT_EQ(solaLettura.contenuto(), QStringList{QStringLiteral("griglia.pdf")});
    }
}

// A print-server queue that refuses jobs: the print ends with the printer
// error instead of passing for printed, and nothing is left queued.
TEST_F(LlEngineTest, AQueueThatRefusesJobsEndsWithThePrinterError)
{
    test::PrivateCups cups;
    QString why;
    // Skipped when a private print server cannot be started; the queue is then set to refuse jobs.
    if (!cups.start(&why))
        GTEST_SKIP() << why.toStdString();
    cups.use();
    ASSERT_TRUE(cups.addQueue(test::PrivateCups::kQueue, &why)) << why.toStdString();
    ASSERT_TRUE(cups.run(QStringLiteral("cupsreject"), {test::PrivateCups::kQueue}, &why)) << why.toStdString();
    Job job;
    LlPrintSetOptionString(job, LlPrnOptStrPrinter, test::PrivateCups::kQueue);
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("Griglia.lst"), LlDestPrinter, LlBoxNone, nullptr,
                                  QStringLiteral("Elenco")),
              LlOk);
    EXPECT_EQ(printRows(job, rows(3)), LlErrPrinter);
    // The refused print leaves no job on the queue.
    EXPECT_TRUE(cups.jobs().isEmpty());
}

TEST_F(LlEngineTest, APrinterGetsEveryPageOrItsRange)
{
    Job job;
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("AvanzatoOrizzontale.lst"), LlDestPreview,
                                  LlBoxNone, nullptr, {}),
              LlOk);
    ASSERT_EQ(printRows(job, rows(60)), LlOk);
    const RecordedPages *p = LlGetPrintedPages(job);
    ASSERT_EQ(p->pageCount(), 2);
    struct Case
    {
        int from, to;
        const char *pages;
    } cases[] = {{0, 0, "Pages: 2 "}, {2, 2, "Pages: 1 "}};
    for (const Case &c : cases) {
        // the printer's own PDF output stands for a printer here
        QPrinter printer(QPrinter::HighResolution);
        const QString file = dir.filePath(QStringLiteral("stampante.pdf"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // From and to both 0 print every page, 2 of them; 2 to 2 prints page 2 alone, whose page
        // number text names page 2.
        printer.setFromTo(c.from, c.to);
        EXPECT_TRUE(p->stampa(printer));
        const QString info = test::pdfInfo(file);
        EXPECT_TRUE(info.contains(QLatin1String(c.pages))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Page size: 842 x 595 pts (A4)"))) << info.toStdString();
        const QStringList words = test::pdfWords(file);
        EXPECT_TRUE(words.join(QLatin1Char(' ')).contains(QStringLiteral("Pagina n° %1").arg(c.from ? c.from : 1)));
    }
}

TEST_F(LlEngineTest, OptionsDialogChoosesTheDestination)
{
    const QString pdf = dir.filePath(QStringLiteral("scelto.pdf"));
    {
        Job job;
        // With copies hidden, the dialog's copies field is not visible.
        LlPrintSetOption(job, LlPrnOptCopies, LlCopiesHidden);
        ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, LlBoxNone,
                                      nullptr, {}),
                  LlOk);
        ModalScript script([&](QWidget *w) {
            auto *d = qobject_cast<PrintOptionsDialog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Configurazione parametri di stampa"));
            EXPECT_EQ(d->ComboDestinazione->currentText(), QStringLiteral("Anteprima"));
            EXPECT_FALSE(d->SpinCopie->isVisible());
            d->ComboDestinazione->setCurrentIndex(d->ComboDestinazione->findText(QStringLiteral("File PDF")));
            // OK with no file is refused with a message; then with one
            d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            EXPECT_TRUE(d->isVisible());
            d->EditFilePdf->setText(pdf);
            d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        EXPECT_EQ(LlPrintOptionsDialog(job, nullptr, QStringLiteral("Configurazione parametri di stampa")), LlOk);
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Indicare il file PDF da scrivere."));
        EXPECT_EQ(printRows(job, rows(2)), LlOk);
        EXPECT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(LlPrintGetOptionString(job, LlPrnOptStrPdfFile), pdf);
    }
    {
        Job job;
        ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, LlBoxNone,
                                      nullptr, {}),
                  LlOk);
        ModalScript script([&](QWidget *w) {
            auto *d = qobject_cast<PrintOptionsDialog *>(w);
            // Without the hidden-copies option the copies field shows, and Cancel makes the dialog
            // return LlErrCancelled.
            EXPECT_TRUE(d->SpinCopie->isVisible());
            d->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        EXPECT_EQ(LlPrintOptionsDialog(job, nullptr, QStringLiteral("Opzioni")), LlErrCancelled);
    }
}

TEST_F(LlEngineTest, ProgressBoxRepaintsAtMostTwentyTimesASecond)
{
    QWidget window;
    window.show();
    Job job;
    ASSERT_EQ(LlPrintWithBoxStart(job, LlProjectList, copyFixture("DueColonne.lst"), LlDestPreview, 2, &window,
                                  QStringLiteral("Stampa in corso...")),
              LlOk);
    // Box mode 2 with a parent puts a ProgressBox among the parent's children, hidden until the
    // first text is set.
    auto *box = window.findChild<ProgressBox *>();
    ASSERT_NE(box, nullptr);
    // Nothing to show until pages are made: the options dialog comes first.
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Stampa in corso..."));
    struct Counter : QObject
    {
        int paints = 0;
        // Counts paint events on the label and returns false so the label still paints.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    box->LabelTesto->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    // More than 100 text updates in 300 ms; at twenty repaints a second that allows about 6, and
    // the bounds 2 to 8 leave room for timer slack.
    while (clock.elapsed() < 300) {
        LlPrintSetBoxText(job, QStringLiteral("Preparazione alla stampa in corso..."), calls % 99);
        ++calls;
    }
    EXPECT_TRUE(box->isVisible());
    EXPECT_GT(calls, 100);
    EXPECT_LE(counter.paints, 8);
    EXPECT_GE(counter.paints, 2);
    LlPrintSetBoxText(job, QStringLiteral("Fine"), 100);
    // The last text and value are on the label and bar straight after the call, even though
    // repaints are limited.
    EXPECT_EQ(box->LabelTesto->text(), QStringLiteral("Fine"));
    EXPECT_EQ(box->BarraProgresso->value(), 100);
    LlPrint(job);
    LlPrintEnd(job, 0);
    // Ending the print leaves no ProgressBox under the window.
    EXPECT_EQ(window.findChild<ProgressBox *>(), nullptr);
}

TEST_F(LlEngineTest, DesignerSavesOnlyWhatTheEngineReads)
{
    const QString file = copyFixture("Avanzato.lst");
    // a non-breaking space (byte 160) stays one
    QByteArray original = readBytes(file);
    // The fixture is changed to hold byte 160 after "Report", so an unchanged save must keep that
    // byte as it is.
    original.replace(" Text=Report\r\n", " Text=Report\xa0\r\n");
    writeBytes(file, original);
    Job job;
    LlDefineFieldExt(job, QStringLiteral("IMPORTO"), QStringLiteral("1"), LlTypeNumeric);
    LlDefineVariableExt(job, QStringLiteral("Titolo"), QStringLiteral("x"), LlTypeText);

    // unchanged: saved byte for byte
    ModalScript script([&](QWidget *w) {
        auto *d = qobject_cast<stampa::TEditorTestoForm *>(w);
        ASSERT_NE(d, nullptr);
        // The designer's title is the given title, " - " and the file; its list shows each defined
        // name with its kind and type.
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Design Lists - ") + file);
        QStringList names;
        for (int i = 0; i < d->findChild<QListWidget *>()->count(); ++i)
            names << d->findChild<QListWidget *>()->item(i)->text();
        EXPECT_EQ(names, (QStringList{QStringLiteral("IMPORTO (campo, numero)"), QStringLiteral("Titolo (variabile, testo)")}));
        // The file is overwritten while the designer is open; saving the unchanged text must still
        // write the original bytes back.
        writeBytes(file, QByteArray("changed meanwhile"));
        d->findChild<QPushButton *>(QStringLiteral("ButtonSalva"))->click();
        d->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
    });
    EXPECT_EQ(LlDefineLayout(job, nullptr, QStringLiteral("Design Lists"), LlProjectList, file), LlOk);
    EXPECT_EQ(readBytes(file), original);
    EXPECT_TRUE(recorder.messages().empty());

    // an edit it cannot read: refused, naming the line; the file stays
    ModalScript script2([&](QWidget *w) {
        auto *d = qobject_cast<stampa::TEditorTestoForm *>(w);
        // Appends x to the fourth line, the FileVersion value, which the engine cannot read, so
        // saving is refused with a message naming that line.
        QTextCursor cursor(d->findChild<QPlainTextEdit *>()->document()->findBlockByNumber(3));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral("x"));
        d->findChild<QPushButton *>(QStringLiteral("ButtonSalva"))->click();
        // Answers yes to the question asked when closing with an unsaved edit, which is recorded
        // as the second message.
        recorder.answer(true);
        d->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
    });
    EXPECT_EQ(LlDefineLayout(job, nullptr, QStringLiteral("Design Lists"), LlProjectList, file), LlOk);
    EXPECT_EQ(readBytes(file), original);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Il layout non è stato salvato:\r\n"
                                                          "riga 4: valore non valido per FileVersion: 3x"));
    EXPECT_EQ(recorder.messages()[1].kind, messages::Kind::WarningYesNo);

    // an edit it reads: written as Windows-1252 with CR LF
    ModalScript script3([&](QWidget *w) {
        auto *d = qobject_cast<stampa::TEditorTestoForm *>(w);
        // Appends a space and è to the third line, the Text=Report line; the file is then written
        // in Windows-1252, the new letter as one byte, with CR LF line ends.
        QTextCursor cursor(d->findChild<QPlainTextEdit *>()->document()->findBlockByNumber(2));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" è"));
        d->findChild<QPushButton *>(QStringLiteral("ButtonSalva"))->click();
        d->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
    });
    EXPECT_EQ(LlDefineLayout(job, nullptr, QStringLiteral("Design Lists"), LlProjectList, file), LlOk);
    QByteArray edited = original;
    edited.replace(" Text=Report\xa0\r\n", " Text=Report\xa0 \xe8\r\n");
    EXPECT_EQ(readBytes(file), edited);
}

} // namespace
} // namespace melvorn::ll
