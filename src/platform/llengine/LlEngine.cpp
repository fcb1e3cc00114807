/*
 * Implements the engine behind the header's functions: a table of 64 job slots indexed by handle,
 * each holding one Job with its option maps, defined names and print state. Every entry point
 * looks its slot up through withJob, or through whilePrinting for calls that need a started print,
 * which turns an unknown handle or a thrown exception into a code. A print runs in order:
 * LlPrintWithBoxStart reads the project and prepares the recorded pages and fonts, LlPrint opens
 * each page and draws its texts, LlPrintFields lays out and draws list lines, and LlPrintEnd fills
 * in the page count and delivers to a printer or a PDF file. Preview pages stay on the job until
 * LlPreviewDisplay shows them.
 */
#include "platform/llengine/LlEngine.h"

#include "platform/Paths.h"
#include "platform/Spooler.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlDialogs.h"
#include "platform/llengine/LlProject.h"
#include "platform/stampa/RecordedPages.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>

#include <map>
#include <memory>
#include <new>
#include <vector>

namespace melvorn::ll {
namespace {

// Handles are slot indexes 0 to 63; LlJobOpen hands out the lowest free slot.
constexpr int kMaxJobs = 64;
// Tolerance for position comparisons, so that a value off only by rounding still counts as
// reaching an edge.
constexpr double kEpsilonMm = 0.001;
// Stands for the page count until the last page is known.
const QString kTotalPagesPlaceholder = QString(QChar(0xE000));

// Project alignment 1 is centred and 2 is right; 0 and any other value fall back to left.
int alignFlags(int align)
{
    switch (align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// A text as the lines it prints on: one line when it does not wrap (line
// breaks show as blanks), else broken at blanks to the width and at its
// own line breaks. An empty text still takes its line.
QStringList linesOf(const QString &text, bool wrap, double width, const stampa::FontMeasure &measure)
{
    // The unwrapped text may be wider than the width; drawing then cuts it at its rectangle.
    if (!wrap)
        return {text};
    QStringList out;
    QString normalised = text;
    // CRLF is folded before lone CRs, so "a\r\nb" gives two paragraphs; folding CR first would
    // turn it into "\n\n" and add an empty one.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : normalised.split(QLatin1Char('\n'))) {
        // A paragraph that fits, an empty one included, is kept whole, so blank lines in the text
        // keep their height.
        if (measure.width(paragraph) <= width) {
            out << paragraph;
            continue;
        }
        QString line;
        // Splitting at single blanks makes runs of blanks into empty words, which the candidate
        // rejoins with blanks while they still fit.
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // Words are added while the line fits. With room for 11 characters, "hello world
            // again" becomes "hello world" and then starts a new line with "again".
            if (measure.width(candidate) <= width || candidate.isEmpty()) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            // A word longer than the width is broken where it reaches it.
            QString rest = word;
            // Each pass takes at least one character, even one wider than the width, so the loop
            // always ends. With room for 4 characters, "abcdefghij" gives "abcd", "efgh", and "ij"
            // starts the next line.
            while (!rest.isEmpty() && measure.width(rest) > width) {
                qsizetype n = 1;
                while (n < rest.size() && measure.width(rest.left(n + 1)) <= width)
                    ++n;
                out << rest.left(n);
                rest = rest.mid(n);
            }
            // What is left of a broken word begins the next line, so following words can join it.
            line = rest;
        }
        // The last line of each paragraph is always emitted, even when empty.
        out << line;
    }
    return out;
}

// All state of one handle: options, names, the current print and where the list cursor stands on
// the page.
struct Job
{
    // Job options by number, each kept so it can be read back; only some are acted on.
    std::map<int, LlParam> options;
    std::map<int, LlParam> printOptions;
    std::map<int, QString> printStrings;
    LlNotificationCallback callback;
    Symbols fields;
    Symbols variables;

    // Idle until a first start. A start sets Failed first and Started only once everything is
    // read, and LlPrintEnd sets Ended.
    enum class State { Idle, Started, Failed, Ended };
    State state = State::Idle;
    // Owned by the job and replaced on every start.
    std::unique_ptr<Project> project;
    QString documentName; // of the print job and the PDF file: the project's file name
    int destination = LlDestPreview;
    // A QPointer, so a window destroyed meanwhile reads as null.
    QPointer<QWidget> window;
    QPointer<ProgressBox> box; // a child of the caller's window, which may go first
    bool boxShown = false;
    std::shared_ptr<stampa::RecordedPages> pages; // shared with an open preview
    // Built at start in the order of the project's fonts; cell and paragraph font numbers index
    // this and measures without a range check.
    std::vector<int> fontMap;                 // project font -> font of the pages
    std::vector<stampa::FontMeasure> measures; // by project font
    // Set by openPage and cleared by LlPrintEnd and each start; LlPrintFields refuses to draw
    // without it.
    bool pageOpen = false;
    // The top of the next list line on the current page.
    double cursorY = 0;
    // Data lines drawn on this page; at 0 the header is drawn and the record is drawn even if it
    // does not fit.
    int dataLinesOnPage = 0;

    // Destroying a job also removes its progress window.
    ~Job() { closeBox(); }

    void closeBox()
    {
        // The QPointer reads null when the parent window already deleted the box, and deleting
        // null does nothing.
        delete box.data();
        box.clear();
        boxShown = false;
    }

    // The box comes up once pages are being made, never before.
    void showBox()
    {
        if (!box || boxShown)
            return;
        boxShown = true;
        box->show();
        box->raise();
    }

    // The page number given is the count of pages recorded so far, which is the page just opened.
    // The total is the placeholder, replaced once the print ends.
    EvalContext context() const
    {
        return EvalContext{&fields, &variables, pages ? pages->pageCount() : 0, kTotalPagesPlaceholder};
    }

    bool caseSensitive() const
    {
        const auto it = options.find(LlOptVarsCaseSensitive);
        return it != options.end() && it->second != 0;
    }

    // An option never set reads 0.
    LlParam option(int n) const
    {
        const auto it = options.find(n);
        return it == options.end() ? 0 : it->second;
    }

    // ---- pages ----

    struct LaidLine
    {
        const LineSpec *spec = nullptr;
        std::vector<QStringList> texts; // by cell
        // Height of the tallest cell: its top and bottom padding plus its line count times the
        // line spacing.
        double height = 0;
    };

    // Evaluates and wraps each cell to its inner width, the cell width minus its side padding.
    // With padding 1 above and 1 below and 3 lines of spacing 4, a cell needs 14, and the line
    // takes its tallest cell.
    LaidLine layLine(const LineSpec &spec, const EvalContext &c) const
    {
        LaidLine out;
        out.spec = &spec;
        out.texts.reserve(spec.cells.size());
        for (const CellSpec &cell : spec.cells) {
            const stampa::FontMeasure &m = measures[std::size_t(cell.font.font)];
            const double inner = cell.width - cell.padLeft - cell.padRight;
            QStringList lines = linesOf(cell.text.text(c), cell.wrap, inner, m);
            out.height = qMax(out.height, cell.padTop + lines.size() * m.lineSpacing() + cell.padBottom);
            out.texts.push_back(std::move(lines));
        }
        return out;
    }

    // Draws a line of the list at the cursor, cut at the list's right edge
    // and at `bottom`.
    void drawLine(const LaidLine &line, double bottom)
    {
        // Needs a project with a list; only printFields calls it, after checking that.
        const QRectF &list = project->list->rect;
        const double right = list.right();
        const double top = cursorY;
        // A line taller than the room left is cut at `bottom`.
        const double lineBottom = qMin(top + line.height, bottom);
        double x = list.left();
        for (std::size_t i = 0; i < line.spec->cells.size(); ++i) {
            const CellSpec &cell = line.spec->cells[i];
            const double x0 = x;
            x += cell.width;
            // A cell starting at or past the right edge ends the row. With the list from 10 to 100
            // and cells 60 wide, the second cell (70–130) is cut at 100 and a third (from 130) is
            // not drawn.
            if (x0 >= right - kEpsilonMm)
                break;
            const double x1 = qMin(x0 + cell.width, right);
            if (cell.fill)
                pages->fill(QRectF(QPointF(x0, top), QPointF(x1, lineBottom)), cell.fillColor);
            const stampa::FontMeasure &m = measures[std::size_t(cell.font.font)];
            const double textLeft = x0 + cell.padLeft;
            const double textRight = qMin(x0 + cell.width - cell.padRight, right);
            double y = top + cell.padTop;
            const int flags = alignFlags(cell.align) | Qt::AlignTop | Qt::TextSingleLine;
            for (const QString &t : line.texts[i]) {
                // Lines starting below the line's bottom, or in a cell with no room left for text,
                // are dropped; the last visible line is cut to fit.
                if (y >= lineBottom - kEpsilonMm || textRight <= textLeft)
                    break;
                const double h = qMin(m.lineSpacing(), lineBottom - y);
                pages->text(QRectF(textLeft, y, textRight - textLeft, h), t, fontMap[std::size_t(cell.font.font)],
                            flags, cell.font.color);
                y += m.lineSpacing();
            }
            if (cell.lineLeft)
                pages->line(QPointF(x0, top), QPointF(x0, lineBottom));
            // A cell cut at the list edge gets no right border at the cut.
            if (cell.lineRight && x0 + cell.width <= right + kEpsilonMm)
                pages->line(QPointF(x1, top), QPointF(x1, lineBottom));
            if (cell.lineTop)
                pages->line(QPointF(x0, top), QPointF(x1, top));
            if (cell.lineBottom)
                pages->line(QPointF(x0, lineBottom), QPointF(x1, lineBottom));
        }
        // Row frames span the cells actually reached, capped at the list's right edge, not the
        // whole list width.
        const double rowRight = qMin(x, right);
        const LineSpec &s = *line.spec;
        if (s.frameLeft)
            pages->line(QPointF(list.left(), top), QPointF(list.left(), lineBottom));
        if (s.frameTop)
            pages->line(QPointF(list.left(), top), QPointF(rowRight, top));
        if (s.frameRight)
            pages->line(QPointF(rowRight, top), QPointF(rowRight, lineBottom));
        if (s.frameBottom)
            pages->line(QPointF(list.left(), lineBottom), QPointF(rowRight, lineBottom));
        // The cursor moves by the full laid height even when drawing was cut, so it can end below
        // the list bottom.
        cursorY = top + line.height;
    }

    // Paragraphs stack from the rectangle's top, each with its own font, across the full width
    // without padding; anything below the rectangle is dropped.
    void drawText(const TextSpec &t, const EvalContext &c)
    {
        if (t.fill)
            pages->fill(t.rect, t.fillColor);
        double y = t.rect.top();
        for (const ParagraphSpec &p : t.paragraphs) {
            const stampa::FontMeasure &m = measures[std::size_t(p.font.font)];
            for (const QString &line : linesOf(p.text.text(c), p.wrap, t.rect.width(), m)) {
                if (y >= t.rect.bottom() - kEpsilonMm)
                    break;
                pages->text(QRectF(t.rect.left(), y, t.rect.width(), qMin(m.lineSpacing(), t.rect.bottom() - y)),
                            line, fontMap[std::size_t(p.font.font)],
                            alignFlags(p.align) | Qt::AlignTop | Qt::TextSingleLine, p.font.color);
                y += m.lineSpacing();
            }
        }
        const QRectF &r = t.rect;
        if (t.frameLeft)
            pages->line(r.topLeft(), r.bottomLeft());
        if (t.frameTop)
            pages->line(r.topLeft(), r.topRight());
        if (t.frameRight)
            pages->line(r.topRight(), r.bottomRight());
        if (t.frameBottom)
            pages->line(r.bottomLeft(), r.bottomRight());
    }

    // Records a new page, puts the cursor at the list top (0 without a list) and draws every text
    // object whose layer and condition hold.
    void openPage()
    {
        pages->newPage();
        pageOpen = true;
        dataLinesOnPage = 0;
        cursorY = project->list ? project->list->rect.top() : 0;
        // Objects outside the list see the variables only: a field named
        // like a variable does not change a title.
        EvalContext c = context();
        c.fields = nullptr;
        for (const TextSpec &t : project->texts) {
            // A text whose layer is not in the project's layer map is drawn if its own condition
            // holds.
            const auto layer = project->layers.find(t.layer);
            if (layer != project->layers.end() && !layer->second.holds(c))
                continue;
            if (t.condition.holds(c))
                drawText(t, c);
        }
    }

    // Lays out the record's data lines whose conditions hold, plus the header lines when the page
    // has no data line yet, and compares their total height with the room left.
    int printFields()
    {
        if (!project->list)
            return LlOk;
        const ListSpec &list = *project->list;
        const EvalContext c = context();
        std::vector<LaidLine> record;
        double height = 0;
        for (const LineSpec &l : list.data) {
            if (!l.condition.holds(c))
                continue;
            record.push_back(layLine(l, c));
            height += record.back().height;
        }
        if (record.empty())
            return LlOk;
        std::vector<LaidLine> header;
        if (dataLinesOnPage == 0) {
            for (const LineSpec &l : list.header) {
                if (!l.condition.holds(c))
                    continue;
                header.push_back(layLine(l, c));
                height += header.back().height;
            }
        }
        const double bottom = list.rect.bottom();
        // With the list bottom at 200, the cursor at 180 and a 30-high record after 5 data lines,
        // 210 exceeds 200.001. Nothing is drawn and the page stays open; after the next LlPrint
        // the count is 0, so the header comes again and the record is drawn.
        if (cursorY + height > bottom + kEpsilonMm && dataLinesOnPage > 0)
            return LlWrnRepeatData;
        // Fits, or a page with no data line yet: drawn, cut at the list's
        // bottom if need be, so that every print loop ends.
        for (const LaidLine &l : header)
            drawLine(l, bottom);
        for (const LaidLine &l : record)
            drawLine(l, bottom);
        // Counts lines, not records.
        dataLinesOnPage += int(record.size());
        return LlOk;
    }

    // Runs after the state is already Ended. A failure cause left by an earlier print is cleared
    // first, so it only ever describes this delivery.
    int deliver()
    {
        printStrings.erase(LlPrnOptStrFailureCause);
        if (destination == LlDestPreview || pages->pageCount() == 0)
            return LlOk;
        if (destination == LlDestPdf) {
            const auto it = printStrings.find(LlPrnOptStrPdfFile);
            // The PDF destination needs a file name.
            if (it == printStrings.end() || it->second.isEmpty())
                return LlErrBadArgument;
            QString why;
            if (pages->writePdf(paths::toLocalPath(it->second), documentName, &why))
                return LlOk;
            printStrings[LlPrnOptStrFailureCause] = why;
            return LlErrPdf;
        }
        // With no printer string, QPrinter keeps its default printer; if there is none either, the
        // print fails with LlErrPrinter.
        QPrinter printer(QPrinter::HighResolution);
        const auto name = printStrings.find(LlPrnOptStrPrinter);
        if (name != printStrings.end() && !name->second.isEmpty())
            printer.setPrinterName(name->second);
        if (printer.printerName().isEmpty())
            return LlErrPrinter;
        const auto copies = printOptions.find(LlPrnOptCopies);
        // Only a positive count is applied, so LlCopiesHidden or 0 leave the printer's own count.
        if (copies != printOptions.end() && copies->second > 0)
            printer.setCopyCount(int(copies->second));
        printer.setDocName(documentName);
        return pages->stampa(printer) ? LlOk : LlErrPrinter;
    }
};

// Created on first use with 64 empty slots; an empty slot is a free handle.
std::vector<std::unique_ptr<Job>> &jobs()
{
    static std::vector<std::unique_ptr<Job>> table(kMaxJobs);
    return table;
}

// Process-wide values, only stored and read back.
int g_dlgboxMode = 0;
int g_debug = 0;

// The range check comes before indexing, so a bad handle never reaches the vector.
Job *jobOf(int handle)
{
    if (handle < 0 || handle >= kMaxJobs)
        return nullptr;
    return jobs()[std::size_t(handle)].get();
}

// Runs an engine call: an unknown job gives LlErrBadJob, and no exception
// leaves the engine.
template <typename F>
int withJob(int handle, F &&f)
{
    // Exceptions derived from std::exception become LlErrInternal, memory exhaustion included.
    try {
        Job *job = jobOf(handle);
        if (!job)
            return LlErrBadJob;
        return f(*job);
    } catch (const std::bad_alloc &) {
        return LlErrInternal;
    } catch (const std::exception &) {
        return LlErrInternal;
    }
}

template <typename F>
int whilePrinting(int handle, F &&f)
{
    // Idle, Failed and Ended all answer LlErrNotStarted.
    return withJob(handle, [&](Job &job) {
        if (job.state != Job::State::Started)
            return LlErrNotStarted;
        return f(job);
    });
}

// The type is stored as given; only an empty name is refused.
int define(int handle, bool field, const QString &name, const QString &contents, int type)
{
    return withJob(handle, [&](Job &job) {
        if (name.isEmpty())
            return LlErrBadArgument;
        (field ? job.fields : job.variables).define(name, contents, type);
        return LlOk;
    });
}

// The print server's printers in its order, the default one first.
QStringList printerNames()
{
    // The default printer moves to the front only when listed and not already first; a default
    // missing from the list is not added.
    QStringList names = spooler::Stampanti();
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty() && names.indexOf(def) > 0) {
        names.removeAll(def);
        names.prepend(def);
    }
    return names;
}

// Bits are tested in this order, so LlTypeDateDayNumber, which carries the date bit, is "data"; no
// known bit gives "testo".
QString typeName(int type)
{
    if (type & LlTypeNumeric)
        return QStringLiteral("numero");
    if (type & LlTypeDate)
        return QStringLiteral("data");
    if (type & LlTypeBoolean)
        return QStringLiteral("sì/no");
    return QStringLiteral("testo");
}

} // namespace

// The language argument is ignored.
int LlJobOpen(int /*language*/)
{
    try {
        auto &table = jobs();
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (!table[i]) {
                table[i] = std::make_unique<Job>();
                return int(i);
            }
        }
        return LlErrNoFreeJob;
    } catch (const std::exception &) {
        return LlErrInternal;
    }
}

// Destroying the Job closes its box; pages held by an open preview live on through their shared
// pointer.
int LlJobClose(int job)
{
    return withJob(job, [&](Job &) {
        // Indexes by the handle, since the Job reference dies with the reset.
        jobs()[std::size_t(job)].reset();
        return LlOk;
    });
}

int LlSetOption(int job, int option, LlParam value)
{
    return withJob(job, [&](Job &j) {
        j.options[option] = value;
        // Case sensitivity reaches both name tables at once; other options are only stored.
        if (option == LlOptVarsCaseSensitive) {
            j.fields.setCaseSensitive(value != 0);
            j.variables.setCaseSensitive(value != 0);
        }
        return LlOk;
    });
}

LlParam LlGetOption(int job, int option)
{
    Job *j = jobOf(job);
    if (!j)
        return LlErrBadJob;
    return j->option(option);
}

int LlSetDlgboxMode(int mode)
{
    g_dlgboxMode = mode;
    return LlOk;
}

int LlGetDlgboxMode() { return g_dlgboxMode; }

int LlSetDebug(int value)
{
    g_debug = value;
    return LlOk;
}

int LlGetDebug() { return g_debug; }

int LlSetNotificationCallback(int job, LlNotificationCallback callback)
{
    return withJob(job, [&](Job &j) {
        j.callback = std::move(callback);
        return LlOk;
    });
}

// Answers whatever the callback returns, unchanged.
LlParam LlNotify(int job, int code, LlParam parameter)
{
    Job *j = jobOf(job);
    if (!j)
        return LlErrBadJob;
    if (!j->callback)
        return 0;
    return j->callback(code, parameter);
}

int LlDefineVariableStart(int job)
{
    return withJob(job, [](Job &j) {
        j.variables.clear();
        return LlOk;
    });
}

int LlDefineFieldStart(int job)
{
    return withJob(job, [](Job &j) {
        j.fields.clear();
        return LlOk;
    });
}

int LlDefineVariableExt(int job, const QString &name, const QString &contents, int type, void *)
{
    return define(job, false, name, contents, type);
}

int LlDefineFieldExt(int job, const QString &name, const QString &contents, int type, void *)
{
    return define(job, true, name, contents, type);
}

// Starts a print, dropping any earlier project, pages and box; a print already running on the job
// is refused.
int LlPrintWithBoxStart(int job, int objectType, const QString &file, int destination, int boxType,
                        QWidget *window, const QString &title)
{
    return withJob(job, [&](Job &j) {
        if (j.state == Job::State::Started)
            return LlErrPrinting;
        // Set before any check, so every early return leaves a job whose print calls answer
        // LlErrNotStarted.
        j.state = Job::State::Failed;
        j.project.reset();
        j.pages.reset();
        j.closeBox();
        j.pageOpen = false;
        // Only the low 15 bits of the object type count, so 0x8002 is accepted as a list.
        if ((objectType & 0x7FFF) != LlProjectList ||
            (destination != LlDestPreview && destination != LlDestPrinter && destination != LlDestPdf))
            return LlErrBadArgument;
        const QString path = paths::toLocalPath(file);
        // The path must name an existing regular file, not a folder.
        if (file.isEmpty() || !QFileInfo(path).isFile())
            return LlErrProjectNotFound;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return LlErrProjectUnreadable;
        ReadError why;
        // The file is decoded as Windows-1252 and read against the job's current fields and
        // variables.
        std::optional<Project> project = readProject(win1252::decode(in.readAll()), j.fields, j.variables, &why);
        if (!project)
            return LlErrProjectUnreadable;

        j.project = std::make_unique<Project>(std::move(*project));
        // The pages take their size from the project.
        j.pages = std::make_shared<stampa::RecordedPages>(j.project->pageMm);
        j.fontMap.clear();
        j.measures.clear();
        // One page font and one measure per project font, at the same index.
        for (const stampa::FontSpec &f : j.project->fonts) {
            j.fontMap.push_back(j.pages->fontIndex(f));
            j.measures.emplace_back(f);
        }
        j.destination = destination;
        j.documentName = QFileInfo(path).fileName();
        j.window = window;
        // Created hidden; showBox brings it up at the first LlPrint or box text.
        if (boxType >= 0)
            j.box = new ProgressBox(window, title);
        // Reached only when every step above succeeded.
        j.state = Job::State::Started;
        return LlOk;
    });
}

// Print options are kept in any job state.
int LlPrintSetOption(int job, int index, LlParam value)
{
    return withJob(job, [&](Job &j) {
        j.printOptions[index] = value;
        return LlOk;
    });
}

LlParam LlPrintGetOption(int job, int index)
{
    Job *j = jobOf(job);
    if (!j)
        return LlErrBadJob;
    const auto it = j->printOptions.find(index);
    return it == j->printOptions.end() ? 0 : it->second;
}

int LlPrintSetOptionString(int job, int index, const QString &value)
{
    return withJob(job, [&](Job &j) {
        j.printStrings[index] = value;
        return LlOk;
    });
}

// An unknown job and an unset option both give an empty string.
QString LlPrintGetOptionString(int job, int index)
{
    Job *j = jobOf(job);
    if (!j)
        return {};
    const auto it = j->printStrings.find(index);
    return it == j->printStrings.end() ? QString() : it->second;
}

// Only while a print is started. Copies default to 1, LlCopiesHidden hides them, and any other
// value below 1 shows as 1.
int LlPrintOptionsDialog(int job, QWidget *window, const QString &title)
{
    return whilePrinting(job, [&](Job &j) {
        PrintOptionsDialog::Choice choice;
        choice.destination = j.destination;
        // operator[] leaves an empty printer and PDF entry in the map when none was set.
        choice.printer = j.printStrings[LlPrnOptStrPrinter];
        choice.pdfFile = j.printStrings[LlPrnOptStrPdfFile];
        const LlParam copies = j.printOptions.count(LlPrnOptCopies) ? j.printOptions[LlPrnOptCopies] : 1;
        choice.copiesHidden = copies == LlCopiesHidden;
        choice.copies = copies > 0 ? int(copies) : 1;
        PrintOptionsDialog dialog(window, title, choice, printerNames());
        // exec runs a nested event loop, in which other engine calls, LlJobClose among them, can
        // run.
        const int result = dialog.exec();
        // The job may have been closed while the dialog was open.
        if (jobOf(job) != &j)
            return LlErrBadJob;
        if (result != QDialog::Accepted)
            return LlErrCancelled;
        const PrintOptionsDialog::Choice c = dialog.choice();
        j.destination = c.destination;
        j.printStrings[LlPrnOptStrPrinter] = c.printer;
        j.printStrings[LlPrnOptStrPdfFile] = c.pdfFile;
        // Hidden copies leave the stored value, LlCopiesHidden itself, untouched.
        if (!c.copiesHidden)
            j.printOptions[LlPrnOptCopies] = c.copies;
        return LlOk;
    });
}

// The box may be null when boxType was negative or its window was deleted; the text is then
// dropped.
int LlPrintSetBoxText(int job, const QString &text, int percent)
{
    return whilePrinting(job, [&](Job &j) {
        j.showBox();
        if (j.box)
            j.box->setText(text, percent);
        return LlOk;
    });
}

// Every call records a new page and draws that page's texts; the list cursor goes back to the list
// top.
int LlPrint(int job)
{
    return whilePrinting(job, [&](Job &j) {
        j.showBox();
        j.openPage();
        return LlOk;
    });
}

// Fields before the first LlPrint answer LlErrNoPage.
int LlPrintFields(int job)
{
    return whilePrinting(job, [&](Job &j) {
        if (!j.pageOpen)
            return LlErrNoPage;
        return j.printFields();
    });
}

int LlPrintFieldsEnd(int job)
{
    // These projects have no footer: nothing is left to print.
    return whilePrinting(job, [&](Job &) { return LlOk; });
}

// The flag is ignored. The placeholder becomes the final count in every recorded text, so on a
// 3-page print each page's total reads 3.
int LlPrintEnd(int job, int)
{
    return whilePrinting(job, [&](Job &j) {
        j.pageOpen = false;
        j.closeBox();
        j.pages->replaceInTexts(kTotalPagesPlaceholder, QString::number(j.pages->pageCount()));
        // Ended is set before delivery, so a failed delivery still ends the print and allows a new
        // start.
        j.state = Job::State::Ended;
        return j.deliver();
    });
}

// Needs an ended preview print with at least one page; the file and path arguments are ignored.
int LlPreviewDisplay(int job, const QString &, const QString &, QWidget *window)
{
    return withJob(job, [&](Job &j) {
        if (j.state != Job::State::Ended || j.destination != LlDestPreview || !j.pages || j.pages->pageCount() == 0)
            return LlErrNoPreview;
        PreviewPlacement placement;
        // Zoom, width and height read 0 when unset, below their minimum, so the preview keeps its
        // own; left and top default to -1 because 0 is a valid position.
        placement.zoomPercent = int(j.option(LlOptPreviewZoom));
        placement.left = j.options.count(LlOptPreviewLeft) ? int(j.option(LlOptPreviewLeft)) : -1;
        placement.top = j.options.count(LlOptPreviewTop) ? int(j.option(LlOptPreviewTop)) : -1;
        placement.width = int(j.option(LlOptPreviewWidth));
        placement.height = int(j.option(LlOptPreviewHeight));
        // The pages stay with the preview even if the job goes meanwhile.
        QString caption = j.printStrings[LlPrnOptStrPreviewTitle];
        if (caption.isEmpty())
            caption = QStringLiteral("Anteprima di stampa");
        // The pages go over as a shared pointer.
        showPreview(j.pages, caption, placement, window);
        return LlOk;
    });
}

// Drops preview pages only; a later LlPreviewDisplay then answers LlErrNoPreview.
int LlPreviewDeleteFiles(int job, const QString &, const QString &)
{
    return withJob(job, [&](Job &j) {
        if (j.destination == LlDestPreview)
            j.pages.reset();
        return LlOk;
    });
}

// The pointer stays owned by the job and lasts until the next start, LlPreviewDeleteFiles or
// LlJobClose.
const stampa::RecordedPages *LlGetPrintedPages(int job)
{
    Job *j = jobOf(job);
    return j ? j->pages.get() : nullptr;
}

// The dialog opens in the folder of the current `file`; the type argument is ignored. The chosen
// name must be shorter than a positive bufferSize: with 10, 9 characters pass and 10 are refused.
// `file` is left unchanged on cancel or refusal.
int LlSelectFileDlgTitleEx(int job, QWidget *window, const QString &title, int, QString &file, int bufferSize, void *)
{
    return withJob(job, [&](Job &) {
        const QString chosen = QFileDialog::getOpenFileName(
            window, title.isEmpty() ? QStringLiteral("Apri progetto") : title, QFileInfo(file).path(),
            QStringLiteral("Progetti di stampa (*.lst);;Tutti i file (*)"));
        if (chosen.isEmpty())
            return LlErrCancelled;
        if (bufferSize > 0 && chosen.size() >= bufferSize)
            return LlErrBadArgument;
        file = chosen;
        return LlOk;
    });
}

// Refused while a print runs. A missing file opens the designer empty as a new project; each
// defined name is listed like "Totale (campo, numero)".
int LlDefineLayout(int job, QWidget *window, const QString &title, int objectType, const QString &file)
{
    return withJob(job, [&](Job &j) {
        if (j.state == Job::State::Started)
            return LlErrPrinting;
        if ((objectType & 0x7FFF) != LlProjectList || file.isEmpty())
            return LlErrBadArgument;
        const QString path = paths::toLocalPath(file);
        QString text;
        const bool exists = QFileInfo::exists(path);
        if (exists) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return LlErrDesignerFile;
            text = win1252::decode(in.readAll());
        }
        QStringList names;
        for (const Symbols::Defined &d : j.fields.defined())
            names << QStringLiteral("%1 (campo, %2)").arg(d.name, typeName(d.type));
        for (const Symbols::Defined &d : j.variables.defined())
            names << QStringLiteral("%1 (variabile, %2)").arg(d.name, typeName(d.type));
        showDesigner(window, title, path, text, !exists, names);
        return LlOk;
    });
}

// Reads with fresh, empty name tables, so the answer does not depend on any job's names; the
// reader's error text is returned when the text cannot be read.
std::optional<QString> LlCheckProjectText(const QString &text)
{
    Symbols fields, variables;
    ReadError why;
    if (readProject(text, fields, variables, &why))
        return std::nullopt;
    return why.text();
}

} // namespace melvorn::ll
