/*
 * Tests TL6_ and the engine in ll. They check that creating a job sets its options and dialog
 * mode, that freeing it closes the job, that notifications reach only the handlers still enabled,
 * and that a failed job shows its messages. Most tests run AdvancedLoop, which reads a query on
 * ARTICOLI into an Answer and defines variables and per-record fields on a TL6_. It then drives
 * the start, the options dialog, printing with page breaks, the totals record and the preview.
 * ModalScript callbacks answer each modal window a step opens, and results are read from the
 * recorded pages, the PDF words or a private printer queue.
 */
#include "output/L6_.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/MessageRecorder.h"
#include "platform/llengine/LlDialogs.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/RecordedPages.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/PrivateCups.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace melvorn::output {
namespace {

using ll::LlWrnRepeatData;
using messages::RecordedMessage;
using test::ModalScript;

// Builds the path of a project fixture inside the directory named by MELVORN_LL_DATA, for example
// "Avanzato.lst" under that directory.
QString fixturePath(const char *name) { return QStringLiteral(MELVORN_LL_DATA "/") + QLatin1String(name); }

// An answer as the print loops see it: its fields with their kind, and its
// records as the fields' texts.
struct Answer
{
    // One column of the answer: its alias in the query and its kind, which later picks the engine
    // type.
    struct Field
    {
        QString name;
        db::FieldKind kind = db::FieldKind::String;
    };
    // In column order, matching the position of each text in every record.
    std::vector<Field> fields;
    // One vector per fetched row, with one text per field in the same order as fields.
    std::vector<std::vector<QString>> records;

    // Runs sql in its own transaction, takes the alias and kind of every column, then fetches each
    // row into texts. A NULL becomes an empty QString. A date becomes the day count from the base
    // date in the code, so it matches LlTypeDateDayNumber. Any other value uses its display text,
    // which depends on the format settings applied in SetUp.
    static Answer select(db::Database &database, const QString &sql)
    {
        Answer a;
        db::Transaction tr(database);
        db::Statement st(tr, sql);
        st.execute();
        // Columns are read once before fetching, so fields stays in step with the texts of each
        // record.
        for (int i = 0; i < st.columnCount(); ++i)
            a.fields.push_back({st.column(i).alias, st.column(i).kind()});
        while (st.fetch()) {
            std::vector<QString> r;
            for (int i = 0; i < st.columnCount(); ++i) {
                const db::FieldRef f = st.field(i);
                // NULL is checked first, so an empty date never reaches asDate.
                if (f.isNull())
                    r.push_back({});
                else if (f.info().kind() == db::FieldKind::Date)
                    r.push_back(QString::number(QDate(1899, 12, 30).daysTo(f.asDate())));
                else
                    r.push_back(f.displayText());
            }
            a.records.push_back(std::move(r));
        }
        return a;
    }
};

// These five kinds are the ones that get a numeric engine type and can carry a total. Any other
// kind, Boolean and Date included, is not summed.
bool isNumeric(db::FieldKind k)
{
    using K = db::FieldKind;
    return k == K::SmallInt || k == K::Integer || k == K::LargeInt || k == K::Float || k == K::Bcd;
}

// Maps a field kind to the type it is defined with. Any kind not named here, such as a string or a
// text blob, falls back to text.
int engineType(db::FieldKind k)
{
    if (isNumeric(k))
        return ll::LlTypeNumeric;
    if (k == db::FieldKind::Boolean)
        return ll::LlTypeBoolean;
    if (k == db::FieldKind::Date)
        return ll::LlTypeDateDayNumber;
    return ll::LlTypeText;
}

// The advanced print loop of the query window, step by step as it drives
// the engine: variables, fields per record with running totals, the
// options dialog, -998 until a record fits, the totals record, the preview.
struct AdvancedLoop
{
    // Held by reference, so the Answer must outlive the loop.
    const Answer &answer;
    std::set<QString> totals; // fields that ask for a total
    // Default texts for the three variables. Tests replace titolo to count how often it is
    // evaluated.
    QString numeraPagine = QStringLiteral("Si");
    std::function<QString()> titolo = [] { return QStringLiteral("Ditta: ACME Tabella: ARTICOLI"); };
    QString note = QStringLiteral("Note di prova");
    // Both callbacks run under a ModalScript. When one is empty, nothing acts on that window.
    std::function<void(QWidget *)> optionsDialog; // acts on the options dialog
    std::function<void(QWidget *)> preview;       // acts on the preview
    QWidget *window = nullptr;

    // Copied from the TL6_ inside print, so the preview callbacks can read the printed pages of
    // the job that is still open.
    int job = -1; // the engine's job while the loop runs
    int startResult = 0;
    // Counts the LlPrint calls that start a page: one after the options dialog plus one for each
    // repeat. The extra calls made while LlPrintFieldsEnd repeats are not counted.
    int prints = 0;
    int variableDefinitions = 0;

    // Called once before the start and again before each page break, so a titolo that changes per
    // call shows a new text on each page.
    void defineVariables(TL6_ &l6)
    {
        ++variableDefinitions;
        l6.LlDefineVariableExt(QStringLiteral("NumeraPagine"), numeraPagine, ll::LlTypeText);
        l6.LlDefineVariableExt(QStringLiteral("Titolo"), titolo(), ll::LlTypeText);
        l6.LlDefineVariableExt(QStringLiteral("Note"), note, ll::LlTypeText);
    }

    // record < 0: the source is past its last record
    void defineFields(TL6_ &l6, int record, std::vector<double> &sums)
    {
        // Any index outside the records, negative or past the end, defines every field as an empty
        // text. The totals record and the set-up of an empty answer both rely on this.
        const bool current = record >= 0 && record < int(answer.records.size());
        for (std::size_t i = 0; i < answer.fields.size(); ++i)
            l6.LlDefineFieldExt(answer.fields[i].name, current ? answer.records[std::size_t(record)][i] : QString(),
                                engineType(answer.fields[i].kind));
        // With no totals and no current record, TipoRiga is not defined at all. A project can
        // therefore only tell detail rows from the totals row when totals are asked for.
        if (current)
            l6.LlDefineFieldExt(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), ll::LlTypeText);
        else if (!totals.empty())
            l6.LlDefineFieldExt(QStringLiteral("TipoRiga"), QStringLiteral("TOTALI"), ll::LlTypeText);
        if (totals.empty())
            return;
        // Totale.<name> is defined on every call, and it holds the running sum including the
        // current record. A field named in totals that is not numeric is skipped.
        for (std::size_t i = 0; i < answer.fields.size(); ++i) {
            if (!isNumeric(answer.fields[i].kind) || !totals.count(answer.fields[i].name))
                continue;
            // Text that does not parse, or the empty text of a NULL, adds 0.
            if (current)
                sums[i] += format::parseFloat(answer.records[std::size_t(record)][i]).value_or(0);
            l6.LlDefineFieldExt(QStringLiteral("Totale.") + answer.fields[i].name, format::floatToText(sums[i]),
                                ll::LlTypeNumeric);
        }
    }

    // Runs one complete print job on a fresh TL6_ owned by the scope, so the job closes when print
    // returns, by any return path.
    void print(const QString &file, int destination = ll::LlDestPreview)
    {
        TL6_ l6(window);
        job = l6.hLlJob();
        l6.SetButtons3D(false);
        l6.SetButtonsWithBitmaps(true);
        l6.SetDialogBoxMode(9);
        l6.SetMultipleTableLines(true);
        // One running sum per field, indexed like answer.fields. Only the entries of numeric total
        // fields ever change.
        std::vector<double> sums(answer.fields.size(), 0.0);
        defineVariables(l6);
        // Fields must be defined before the start, so the first record, or the empty one for an
        // empty answer, is defined here. This call also adds record 0 into sums.
        defineFields(l6, answer.records.empty() ? -1 : 0, sums);
        startResult = l6.LlPrintWithBoxStart(2, file, destination, 2, window, QStringLiteral("Stampa in corso..."));
        // Each failure only records a warning, and the loop goes on to the options dialog. For a
        // job that did not start, that dialog returns non-zero and print returns before any page.
        if (startResult == ll::LlErrProjectNotFound)
            messages::warning(QStringLiteral("Attenzione: file %1 non trovato, impossibile continuare").arg(file));
        else if (startResult != 0)
            messages::warning(QStringLiteral("Attenzione: il file %1 non è un report valido per questa query\r\n"
                                             "Sugg.: controllare i campi con totali alla fine.")
                                  .arg(file));
        l6.LlPrintSetOption(0, -32768);
        {
            ModalScript script(optionsDialog);
            // A non-zero answer, for a cancelled dialog or a failed start, ends the loop with no
            // page printed and no preview.
            if (l6.LlPrintOptionsDialog(window, QStringLiteral("Configurazione parametri di stampa")) != 0)
                return;
        }
        // Clears the amount that the set-up call added for record 0. Without it, the total would
        // count the first row twice: with 60 rows, it would be 1234,505 too high.
        std::fill(sums.begin(), sums.end(), 0.0);
        l6.LlPrint();
        ++prints;
        const int n = int(answer.records.size());
        // The progress value is the share of records reached, rounded. With 60 records, record 0
        // shows 2 and the last shows 100.
        for (int r = 0; r < n; ++r) {
            l6.LlPrintSetBoxText(QStringLiteral("Preparazione alla stampa in corso..."),
                                 int(std::lround(double(r + 1) / n * 100)));
            defineFields(l6, r, sums);
            // While the engine asks for the record again, the page is full. Variables are defined
            // anew, LlPrint starts the next page, and the same record is tried there.
            while (l6.LlPrintFields() == LlWrnRepeatData) {
                defineVariables(l6);
                l6.LlPrint();
                ++prints;
            }
        }
        // The totals record is sent only when some total is asked for. It is defined as past the
        // end, so detail fields are empty and the Totale fields keep the final sums.
        if (!totals.empty()) {
            defineFields(l6, -1, sums);
            while (l6.LlPrintFields() == LlWrnRepeatData) {
                defineVariables(l6);
                l6.LlPrint();
                ++prints;
            }
        }
        // Whatever the table still has to print after the last record may need more pages, and
        // each one is started here.
        while (l6.LlPrintFieldsEnd() == LlWrnRepeatData)
            l6.LlPrint();
        l6.LlPrintEnd(0);
        // The preview files exist only for the preview destination, so they are shown and then
        // deleted only in that case.
        if (destination == ll::LlDestPreview) {
            ModalScript script(preview);
            l6.LlPreviewDisplay(file, QString(), window);
            l6.LlPreviewDeleteFiles(file, QString());
        }
    }
};

// Chooses the PDF destination and a file in the options dialog.
std::function<void(QWidget *)> toPdf(const QString &file)
{
    // The file is captured by value, so the callback stays valid after toPdf returns.
    return [file](QWidget *w) {
        auto *d = qobject_cast<ll::PrintOptionsDialog *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->SpinCopie->isVisible()); // copies hidden by the loop
        // Picks the combo entry whose item data is the PDF destination, then types the target
        // file.
        d->ComboDestinazione->setCurrentIndex(d->ComboDestinazione->findData(ll::LlDestPdf));
        d->EditFilePdf->setText(file);
        d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    };
}

// Accepts any dialog that has a child button named OKBtn, keeping its current settings.
void clickOk(QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click(); }

class L6Test : public test::DatabaseTest
{
protected:
    // Italian settings give texts such as 1.234,51 for amounts. Every test starts from an empty
    // ARTICOLI table with a text blob column NOTE.
    void SetUp() override
    {
        format::applyItalianSettings();
        tmp.exec(QStringLiteral("CREATE TABLE ARTICOLI (CODICE INTEGER, DESCRIZIONE VARCHAR(40), "
                                "IMPORTO DOUBLE PRECISION, DATA DATE, NOTE BLOB SUB_TYPE 1)"));
    }

    // Inserts n rows numbered from `from`. Row i gets amount i*1234.5+0.005 written with three
    // decimals and a day of 1 + i % 28. Row 1 gets 1234.505, shown as 1.234,51, on day 2. Row 60
    // gets 74070.005, shown as 74.070,01, on day 5.
    void insert(int n, int from = 1)
    {
        QStringList statements;
        for (int i = from; i < from + n; ++i)
            statements << QStringLiteral("INSERT INTO ARTICOLI VALUES (%1, 'Articolo %1', %2, '03/%3/2023', 'nota %1')")
                              .arg(i)
                              .arg(i * 1234.5 + 0.005, 0, 'f', 3)
                              .arg(1 + i % 28);
        // All statements go to exec in one call.
        tmp.exec(statements);
    }

    // NOTE is left out by default. Rows come in CODICE order, so record r holds row r+1.
    Answer answer(const QString &columns = QStringLiteral("CODICE, DESCRIZIONE, IMPORTO, DATA"))
    {
        return Answer::select(db(), QStringLiteral("SELECT %1 FROM ARTICOLI ORDER BY CODICE").arg(columns));
    }

    // Holds the PDFs and project copies written by a test, and is removed with the fixture.
    QTemporaryDir dir;
    // Catches the messages shown during a test, so tests check them in place of dialogs.
    messages::ScopedMessageRecorder recorder;
};

TEST_F(L6Test, CreationSetsTheOptionsAndTheDialogMode)
{
    TL6_ l6;
    const int job = l6.hLlJob();
    ASSERT_GE(job, 0);
    // Expected raw value of each option right after a job is created. The pairs pin the values
    // exactly as they stand.
    const std::pair<int, ll::LlParam> options[] = {
        {1, 0},  {2, 0},  {5, 0},  {8, 1},   {9, 1},  {10, 0}, {11, 1}, {13, 0}, {14, 1}, {15, 247},
        {19, 0}, {20, 0}, {21, 0}, {22, 0},  {23, 182}, {30, 1}, {32, 0}, {33, 0}, {40, 1}, {41, 0},
        {42, 1}, {43, 0}, {46, 1}, {47, 0},  {48, 1}, {49, 0}, {50, 1}, {51, 1},
    };
    for (const auto &[option, value] : options)
        EXPECT_EQ(ll::LlGetOption(job, option), value) << "option " << option;
    // Option 7 holds the address of the TL6_ that owns the job.
    EXPECT_EQ(ll::LlGetOption(job, 7), reinterpret_cast<ll::LlParam>(&l6));
    EXPECT_EQ(ll::LlGetDlgboxMode(), 9 | 0x8000);
    EXPECT_EQ(l6.DialogBoxMode(), 8);

    // the engine set-up of the print loops
    l6.SetButtons3D(false);
    EXPECT_EQ(ll::LlGetDlgboxMode(), 9);
    l6.SetButtonsWithBitmaps(true);
    l6.SetDialogBoxMode(9);
    EXPECT_EQ(ll::LlGetDlgboxMode(), 10 | 0x2000);
    l6.SetMultipleTableLines(true);
    EXPECT_EQ(ll::LlGetOption(job, 20), 1);

    l6.SetCompressStorage(true);
    EXPECT_EQ(ll::LlGetOption(job, 31), 1);
    // Turning the storage system off also clears compression, both in option 31 and in
    // CompressStorage().
    l6.SetStorageSystem(false);
    EXPECT_EQ(ll::LlGetOption(job, 30), 0);
    EXPECT_EQ(ll::LlGetOption(job, 31), 0);
    EXPECT_FALSE(l6.CompressStorage());
    l6.SetEMFResolution(300);
    EXPECT_EQ(l6.EMFResolution(), 300);
    l6.SetDebugMode(3);
    EXPECT_EQ(ll::LlGetDebug(), 3);

    // the preview's placement only when set
    TPrvAppearance &p = l6.PreviewAppearance();
    EXPECT_EQ(p.ZoomPerc(), 100);
    for (int o = 25; o <= 29; ++o)
        EXPECT_EQ(ll::LlGetOption(job, o), 0);
    p.SetZoomPerc(0);
    p.SetLeft(-1);
    p.SetWidth(0);
    for (int o = 25; o <= 29; ++o)
        EXPECT_EQ(ll::LlGetOption(job, o), 0);
    p.SetZoomPerc(75);
    p.SetLeft(0);
    p.SetTop(12);
    p.SetWidth(800);
    p.SetHeight(600);
    EXPECT_EQ(ll::LlGetOption(job, 25), 75);
    EXPECT_EQ(ll::LlGetOption(job, 26), 0);
    EXPECT_EQ(ll::LlGetOption(job, 27), 12);
    EXPECT_EQ(ll::LlGetOption(job, 28), 800);
    EXPECT_EQ(ll::LlGetOption(job, 29), 600);
    EXPECT_TRUE(recorder.messages().empty());
}

// The TL6_ is deleted together with its QObject parent at the end of the inner scope. After that,
// the engine rejects its job handle with LlErrBadJob.
TEST_F(L6Test, TheJobClosesWhenFreed)
{
    int job;
    {
        QObject owner;
        auto *l6 = new TL6_(&owner);
        job = l6->hLlJob();
        EXPECT_EQ(ll::LlGetOption(job, 46), 1);
    }
    EXPECT_EQ(ll::LlGetOption(job, 46), ll::LlErrBadJob);
}

// A handler is set for every code from 0 to 1001, and code 22 is then disabled. Only the codes in
// expected reach a handler; each call answers p + 1, so an answer of 42 for 41 marks a reached
// handler.
TEST_F(L6Test, NotificationsReachTheirEnabledHandlers)
{
    TL6_ l6;
    std::vector<int> called;
    for (int code = 0; code <= 1001; ++code)
        l6.SetNotificationEvent(code, [&called, code, &l6](QObject *sender, ll::LlParam p) {
            EXPECT_EQ(sender, &l6);
            called.push_back(code);
            return p + 1;
        });
    l6.SetNotificationEventEnabled(22, false);
    std::vector<int> answered;
    for (int code = 0; code <= 1001; ++code)
        if (ll::LlNotify(l6.hLlJob(), code, 41) == 42)
            answered.push_back(code);
    // Code 22 is absent because it was disabled. The other codes not listed are never dispatched
    // to handlers.
    const std::vector<int> expected{0,  1,  10, 11, 12, 20, 21, 23, 24, 25, 30, 31,
                                    32, 33, 34, 35, 37, 38, 39, 40, 1000};
    EXPECT_EQ(called, expected);
    EXPECT_EQ(answered, expected);
}

// Opens jobs until the engine refuses, so the TL6_ gets no job. Its creation and its start both
// show an error message. The start returns the job's negative code in place of starting.
TEST_F(L6Test, NoJobShowsItsMessages)
{
    std::vector<int> taken;
    for (int h; (h = ll::LlJobOpen(-1)) >= 0;)
        taken.push_back(h);
    {
        TL6_ l6;
        EXPECT_LT(l6.hLlJob(), 0);
        EXPECT_EQ(recorder.messages(),
                  (std::vector<RecordedMessage>{{messages::Kind::Information, QStringLiteral("Error"),
                                                 QStringLiteral("Can't find the List & Label default language file.")}}));
        recorder.clear();
        EXPECT_EQ(l6.LlPrintWithBoxStart(2, fixturePath("DueColonne.lst"), ll::LlDestPreview, 2, nullptr, {}),
                  l6.hLlJob());
        EXPECT_EQ(recorder.messages(),
                  (std::vector<RecordedMessage>{{messages::Kind::Information, QStringLiteral("Error"),
                                                 QStringLiteral("Can't open the List & Label job.")}}));
    }
    // The taken jobs are closed before ControllaJob is checked on its own. It gives false with a
    // message for the language-file error, and true with no message for 0.
    for (int h : taken)
        ll::LlJobClose(h);
    recorder.clear();
    EXPECT_FALSE(TL6_::ControllaJob(ll::LlErrLanguageFile));
    EXPECT_TRUE(TL6_::ControllaJob(0));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{messages::Kind::Information, QStringLiteral("Error"),
                                             QStringLiteral("List & Label Language file not found.")}}));
}

// Prints 60 rows with a total on IMPORTO to PDF, in portrait and landscape. The PDF is then
// checked for its page count, page size and word order.
TEST_F(L6Test, AdvancedLoopToPdfWordByWord)
{
    insert(60);
    const Answer a = answer();
    double total = 0;
    for (int i = 1; i <= 60; ++i)
        total += i * 1234.5 + 0.005;
    struct Case
    {
        const char *fixture;
        const char *pageSize;
        int pages;
    } cases[] = {{"Avanzato.lst", "595 x 842 pts (A4)", 2}, {"AvanzatoOrizzontale.lst", "842 x 595 pts (A4)", 2}};
    for (const Case &c : cases) {
        const QString pdf = dir.filePath(QStringLiteral("stampa.pdf"));
        // A new loop for each case, since sums, prints and startResult belong to a single run.
        AdvancedLoop loop{a};
        loop.totals = {QStringLiteral("IMPORTO")};
        loop.optionsDialog = toPdf(pdf);
        loop.print(fixturePath(c.fixture));
        EXPECT_EQ(loop.startResult, 0);
        EXPECT_TRUE(recorder.messages().empty());

        const QString info = test::pdfInfo(pdf);
        EXPECT_TRUE(info.contains(QStringLiteral("Pages: %1 ").arg(c.pages))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Page size: ") + QLatin1String(c.pageSize))) << info.toStdString();
        const QStringList words = test::pdfWords(pdf);
        const QString text = words.join(QLatin1Char(' '));
        const QStringList start = QStringLiteral("Ditta: ACME Tabella: ARTICOLI Note di prova CODICE DESCRIZIONE "
                                                 "IMPORTO DATA 1 Articolo 1 1.234,51 02/03/2023")
                                      .split(QLatin1Char(' '));
        EXPECT_EQ(words.mid(0, start.size()), start) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Pagina n° 1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Pagina n° 2"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("60 Articolo 60 74.070,01 05/03/2023"))) << text.toStdString();
        // the masked total, in bold under the amounts
        EXPECT_TRUE(text.contains(QStringLiteral("74.070,01 05/03/2023 %1 Pagina n° 2")
                                      .arg(format::formatFloat(QStringLiteral("#,##0.00"), total))))
            << text.toStdString();
        // The column headers are printed once per page, so twice over the two pages.
        EXPECT_EQ(text.count(QStringLiteral("CODICE DESCRIZIONE IMPORTO DATA")), 2);
    }
}

// Checks both start failures: a file that does not exist, and one that exists but cannot be
// loaded. Each records exactly one warning with its own text, and no page is printed.
TEST_F(L6Test, MissingAndUnreadableProjects)
{
    insert(3);
    const Answer a = answer();
    QWidget window;
    window.show();
    {
        // -22: the message; the options dialog of a job that did not start
        // shows nothing and answers non-zero, so nothing is printed
        AdvancedLoop loop{a};
        loop.window = &window;
        const QString missing = dir.filePath(QStringLiteral("KVTTemp.lst"));
        loop.print(missing);
        EXPECT_EQ(loop.startResult, ll::LlErrProjectNotFound);
        EXPECT_EQ(loop.prints, 0);
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0].text,
                  QStringLiteral("Attenzione: file %1 non trovato, impossibile continuare").arg(missing));
    }
    recorder.clear();
    {
        // a file we cannot read: its own code and the other message
        const QString bad = dir.filePath(QStringLiteral("Rotto.lst"));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A short project with one object and one column, written so that loading fails with the
        // unreadable code rather than the not-found code.
        f.write("[List description]\r\n[Description]\r\n FileVersion=3\r\n TextQuote.Start=168\r\n[Object]\r\n"
                " ObjectID=6\r\n Rect=(1,2,3,4)\r\n [Columns]\r\n  {\r\n  ,Width=1000,Text=\xa8" "Fstr$(A)\xa8\r\n  }\r\n");
        f.close();
        AdvancedLoop loop{a};
        loop.window = &window;
        loop.print(bad);
        EXPECT_EQ(loop.startResult, ll::LlErrProjectUnreadable);
        EXPECT_NE(loop.startResult, ll::LlErrProjectNotFound);
        ASSERT_EQ(recorder.messages().size(), 1u);
        EXPECT_EQ(recorder.messages()[0].text,
                  QStringLiteral("Attenzione: il file %1 non è un report valido per questa query\r\n"
                                 "Sugg.: controllare i campi con totali alla fine.")
                      .arg(bad));
        EXPECT_EQ(loop.prints, 0);
    }
}

// With 50 rows and two columns, the first page fills up. The record that does not fit is asked for
// again, variables are defined once more, and a second page starts with that same record.
TEST_F(L6Test, ARecordThatDoesNotFitGoesToTheNextPageWithTheVariablesDefinedAgain)
{
    insert(50);
    const Answer a = answer(QStringLiteral("CODICE, DESCRIZIONE"));
    QWidget window;
    window.show();
    AdvancedLoop loop{a};
    loop.window = &window;
    int titles = 0;
    // Each evaluation numbers the title, so page 1 shows Titolo 1 and page 2 shows Titolo 2.
    loop.titolo = [&titles] { return QStringLiteral("Titolo %1").arg(++titles); };
    loop.optionsDialog = clickOk;
    QStringList first, second;
    int pages = 0;
    loop.preview = [&](QWidget *w) {
        auto *preview = qobject_cast<stampa::TAnteprimaForm *>(w);
        ASSERT_NE(preview, nullptr);
        pages = preview->findChild<QPrintPreviewWidget *>()->pageCount();
        first = ll::LlGetPrintedPages(loop.job)->texts(0);
        second = ll::LlGetPrintedPages(loop.job)->texts(1);
        preview->accept();
    };
    loop.print(fixturePath("DueColonne.lst"));
    EXPECT_EQ(loop.startResult, 0);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(loop.prints, 2);
    // variables defined before the start and once more before the second page
    EXPECT_EQ(loop.variableDefinitions, 2);
    EXPECT_EQ(first.mid(0, 4), (QStringList{QStringLiteral("Titolo 1"), QStringLiteral("Note di prova"),
                                            QStringLiteral("CODICE"), QStringLiteral("DESCRIZIONE")}));
    // After the four texts of title, note and headers, each record adds two texts. For example, 46
    // texts on page 1 mean 21 records there.
    const qsizetype onFirst = (first.size() - 4) / 2;
    EXPECT_EQ(first.mid(first.size() - 2), (QStringList{QString::number(onFirst), QStringLiteral("Articolo %1").arg(onFirst)}));
    EXPECT_EQ(second.mid(0, 6), (QStringList{QStringLiteral("Titolo 2"), QStringLiteral("Note di prova"),
                                             QStringLiteral("CODICE"), QStringLiteral("DESCRIZIONE"),
                                             QString::number(onFirst + 1),
                                             QStringLiteral("Articolo %1").arg(onFirst + 1)}));
    EXPECT_EQ(second.last(), QStringLiteral("Articolo 50"));
}

// Row 2 gets a 3000-word note, far taller than a page. The test expects three pages and three page
// starts: row 1 on the first page, the long row alone on the second, beginning with parola0, and
// row 3 on the third.
TEST_F(L6Test, ARecordTallerThanAPageEndsTheLoop)
{
    insert(3);
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << QStringLiteral("parola%1").arg(i);
    db::Transaction tr(db());
    db::Statement st(tr, QStringLiteral("UPDATE ARTICOLI SET NOTE = :NOTE WHERE CODICE = 2"));
    st.param(QStringLiteral("NOTE")) = words.join(QLatin1Char(' '));
    st.execute();
    tr.commit();
    const Answer a = answer(QStringLiteral("CODICE, NOTE"));
    AdvancedLoop loop{a};
    loop.optionsDialog = clickOk;
    QStringList pageTexts[3];
    int pages = 0;
    loop.preview = [&](QWidget *w) {
        auto *preview = qobject_cast<stampa::TAnteprimaForm *>(w);
        pages = ll::LlGetPrintedPages(loop.job)->pageCount();
        for (int i = 0; i < qMin(pages, 3); ++i)
            pageTexts[i] = ll::LlGetPrintedPages(loop.job)->texts(i);
        preview->accept();
    };
    loop.print(fixturePath("Memo.lst"));
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(loop.prints, 3);
    // The first three texts of each page come before the headers, so the comparison starts at
    // index 3.
    EXPECT_EQ(pageTexts[0].mid(3), (QStringList{QStringLiteral("CODICE"), QStringLiteral("NOTE"), QStringLiteral("1"),
                                                QStringLiteral("nota 1")}));
    EXPECT_EQ(pageTexts[1].mid(3, 3), (QStringList{QStringLiteral("CODICE"), QStringLiteral("NOTE"), QStringLiteral("2")}));
    EXPECT_TRUE(pageTexts[1].at(6).startsWith(QStringLiteral("parola0 ")));
    EXPECT_EQ(pageTexts[2].mid(3), (QStringList{QStringLiteral("CODICE"), QStringLiteral("NOTE"), QStringLiteral("3"),
                                                QStringLiteral("nota 3")}));
}

// With no rows, the set-up and the totals record both define past-end fields. The single page
// shows headers, blank details and a total of 0,00.
TEST_F(L6Test, AnEmptyAnswerPrintsItsZeroTotals)
{
    const Answer a = answer();
    AdvancedLoop loop{a};
    loop.totals = {QStringLiteral("IMPORTO")};
    loop.optionsDialog = clickOk;
    QStringList texts;
    loop.preview = [&](QWidget *w) {
        auto *preview = qobject_cast<stampa::TAnteprimaForm *>(w);
        ASSERT_EQ(ll::LlGetPrintedPages(loop.job)->pageCount(), 1);
        texts = ll::LlGetPrintedPages(loop.job)->texts(0);
        preview->accept();
    };
    loop.print(fixturePath("Avanzato.lst"));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Pagina n°  1"), QStringLiteral("Ditta: ACME Tabella: ARTICOLI"),
                                  QStringLiteral("Note di prova"), QStringLiteral("CODICE"), QStringLiteral("DESCRIZIONE"),
                                  QStringLiteral("IMPORTO"), QStringLiteral("DATA"), QStringLiteral(" "),
                                  QStringLiteral(" "), QStringLiteral("0,00"), QStringLiteral(" ")}));
}

// 100 rows on a grid project give three pages. Each footer shows the page number out of the full
// count, both in the preview and in the PDF.
TEST_F(L6Test, GridProjectCountsItsPages)
{
    insert(100);
    const Answer a = answer(QStringLiteral("CODICE, DESCRIZIONE"));
    QStringList footers;
    {
        AdvancedLoop loop{a};
        loop.optionsDialog = clickOk;
        loop.preview = [&](QWidget *w) {
            auto *preview = qobject_cast<stampa::TAnteprimaForm *>(w);
            for (int i = 0; i < ll::LlGetPrintedPages(loop.job)->pageCount(); ++i)
                footers << ll::LlGetPrintedPages(loop.job)->texts(i).at(2);
            preview->accept();
        };
        loop.print(fixturePath("Griglia.lst"));
    }
    EXPECT_EQ(footers, (QStringList{QStringLiteral("Pag. 1 di 3"), QStringLiteral("Pag. 2 di 3"),
                                    QStringLiteral("Pag. 3 di 3")}));

    const QString pdf = dir.filePath(QStringLiteral("griglia.pdf"));
    AdvancedLoop loop{a};
    loop.optionsDialog = toPdf(pdf);
    loop.print(fixturePath("Griglia.lst"));
    EXPECT_TRUE(test::pdfInfo(pdf).contains(QStringLiteral("Pages: 3 ")));
    const QString text = test::pdfWords(pdf).join(QLatin1Char(' '));
    const QString start = QStringLiteral(R"(Elenco articoli Ditta "Rossi" srl Codice Descrizione 1 Articolo 1 2 Articolo 2)");
    EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Pag. %1 di 3").arg(page))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Codice Descrizione")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("100 Articolo 100 Pag. 3 di 3"))) << text.toStdString();
}

// Skips when the private print server cannot start. Otherwise it sends the job to its queue and
// checks that one document of two pages arrives, with the last row and a completed job titled with
// the project file name.
TEST_F(L6Test, APrinterQueueReceivesOneDocumentWithItsPages)
{
    test::PrivateCups cups;
    QString why;
    if (!cups.start(&why))
        GTEST_SKIP() << why.toStdString();
    cups.use();
    ASSERT_TRUE(cups.addQueue(test::PrivateCups::kQueue, &why)) << why.toStdString();

    insert(60);
    const Answer a = answer();
    AdvancedLoop loop{a};
    loop.optionsDialog = [](QWidget *w) {
        auto *d = qobject_cast<ll::PrintOptionsDialog *>(w);
        ASSERT_NE(d, nullptr);
        d->ComboDestinazione->setCurrentIndex(d->ComboDestinazione->findData(ll::LlDestPrinter));
        // The queue must be listed among the printers; when it is not, the callback stops at the
        // assertion.
        const int queue = d->ComboStampante->findText(test::PrivateCups::kQueue);
        ASSERT_GE(queue, 0);
        d->ComboStampante->setCurrentIndex(queue);
        clickOk(w);
    };
    loop.print(fixturePath("Avanzato.lst"));
    EXPECT_TRUE(recorder.messages().empty());
    ASSERT_TRUE(cups.waitForReceived(1));
    ASSERT_EQ(cups.received().size(), 1);
    const QString received = dir.filePath(QStringLiteral("ricevuto.pdf"));
    QFile f(received);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cups.received().at(0));
    f.close();
    const QString info = test::pdfInfo(received);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages: 2 "))) << info.toStdString();
    EXPECT_TRUE(test::pdfWords(received).join(QLatin1Char(' ')).contains(QStringLiteral("60 Articolo 60 74.070,01")));
    ASSERT_TRUE(cups.waitForJobs(1));
    ASSERT_EQ(cups.jobs().size(), 1);
    EXPECT_TRUE(cups.jobs().at(0).completed());
    EXPECT_EQ(cups.jobs().at(0).title, QStringLiteral("Avanzato.lst"));
}

// Runs the designer twice, with the variables event on and off. The defined names are read from
// its list: fields always come from OnDefineFields, while variables appear only when the event is
// enabled.
TEST_F(L6Test, DesignerGetsTheDefinedNames)
{
    const QString file = dir.filePath(QStringLiteral("KVTTemp.lst"));
    ASSERT_TRUE(QFile::copy(fixturePath("Avanzato.lst"), file));
    // Each pass uses a new TL6_, so the callbacks and calls of one pass do not reach the other.
    for (bool variablesOn : {true, false}) {
        TL6_ l6;
        std::vector<QString> calls;
        // The designer calls these with design set to 1, first for variables and then for fields.
        l6.OnDefineVariables = [&](QObject *sender, ll::LlParam, int design, int &, int &, int &) {
            EXPECT_EQ(sender, &l6);
            EXPECT_EQ(design, 1);
            calls.push_back(QStringLiteral("variabili"));
            l6.LlDefineVariableExt(QStringLiteral("Titolo"), QStringLiteral("x"), ll::LlTypeText);
        };
        l6.OnDefineFields = [&](QObject *, ll::LlParam, int design, int &, int &, int &) {
            EXPECT_EQ(design, 1);
            calls.push_back(QStringLiteral("campi"));
            l6.LlDefineFieldExt(QStringLiteral("IMPORTO"), QStringLiteral("1"), ll::LlTypeNumeric);
        };
        l6.EnableDefineVariablesEvent = variablesOn;
        // names defined before are forgotten by the designer's start calls
        l6.LlDefineFieldExt(QStringLiteral("VECCHIO"), QStringLiteral("1"), ll::LlTypeText);
        QStringList names;
        QString title;
        ModalScript script([&](QWidget *w) {
            title = w->windowTitle();
            auto *list = w->findChild<QListWidget *>();
            for (int i = 0; i < list->count(); ++i)
                names << list->item(i)->text();
            w->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
        });
        // With file given, no chooser is shown, and the designer's title is the given caption
        // followed by the file path.
        EXPECT_EQ(l6.LlDefineLayout(nullptr, QStringLiteral("Design Lists"), 2, file), 0);
        EXPECT_EQ(title, QStringLiteral("Design Lists - ") + file);
        if (variablesOn) {
            EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("variabili"), QStringLiteral("campi")}));
            EXPECT_EQ(names, (QStringList{QStringLiteral("IMPORTO (campo, numero)"),
                                          QStringLiteral("Titolo (variabile, testo)")}));
        } else {
            EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("campi")}));
            EXPECT_EQ(names, (QStringList{QStringLiteral("IMPORTO (campo, numero)")}));
        }
    }
}

// With no file and the chooser enabled, the file picked in the dialog is what the designer opens.
// Cancelling the chooser returns LlErrCancelled.
TEST_F(L6Test, DesignerWithTheFileDialog)
{
    const QString file = dir.filePath(QStringLiteral("Scelto.lst"));
    ASSERT_TRUE(QFile::copy(fixturePath("Standard.lst"), file));
    TL6_ l6;
    QString opened;
    ModalScript chooser([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(file);
        // the designer opens once the chooser is gone
        QTimer::singleShot(0, [&opened] {
            QWidget *designer = QApplication::activeModalWidget();
            opened = designer->windowTitle();
            designer->findChild<QPushButton *>(QStringLiteral("ButtonChiudi"))->click();
        });
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_EQ(l6.LlDefineLayout(nullptr, QStringLiteral("Design Lists"), 2, QString(), true), 0);
    EXPECT_EQ(opened, QStringLiteral("Design Lists - ") + file);

    // Rejects whichever dialog opens first, which is the chooser, so the designer is never shown.
    ModalScript cancel([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(l6.LlDefineLayout(nullptr, QStringLiteral("Design Lists"), 2, QString(), true), ll::LlErrCancelled);
}

} // namespace
} // namespace melvorn::output
