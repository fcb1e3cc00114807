/*
 * Keeps one process-wide table of numbered print jobs. Each job holds a report descriptor, the
 * table paths and formula texts it was given, and where its output goes. Callers open a job with
 * PEOpenPrintJob and fill it through PESetNthTableLocation, PESetFormula and PEOutputToWindow.
 * PEStartPrintJob then reads the tables and opens a modeless text preview or a ChartWindow. A
 * refused setter marks the job so that it never starts, and failures while starting are shown as
 * messages and answered false. Closing a job or the engine only drops the job record; windows
 * already shown keep their own data.
 */
#include "output/pe/PeEngine.h"

#include "output/pe/PeChart.h"
#include "output/pe/PeChartWindow.h"
#include "output/pe/PeReport.h"
#include "output/pe/PeTables.h"
#include "output/pe/PeTextPages.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/RecordedPages.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <map>
#include <optional>

namespace melvorn::pe {
namespace {

// Where the output window appears; PEDefault in a coordinate keeps the window's own placement.
// Through QPointer a destroyed parent widget reads as null.
struct Output
{
    QString title;
    int left = PEDefault;
    int top = PEDefault;
    int width = PEDefault;
    int height = PEDefault;
    QPointer<QWidget> parent;
};

// One open print job; tables maps a table index (from 0) to the path exactly as it was given.
struct Job
{
    QString file; // as the caller named it
    ReportDescriptor report;
    std::map<int, QString> tables;
    std::map<QString, QString> formulas; // by name in lower case
    std::optional<Output> output;
    bool refused = false; // a call on the job was refused: it does not start
};

// open gates PEOpenPrintJob; last is the most recently issued job number, and the search for the
// next free number starts from it.
struct Engine
{
    bool open = false;
    std::map<std::int16_t, Job> jobs;
    std::int16_t last = 0;
};

Engine &engine()
{
    // A function-local static: it is created on first use and shared by every call.
    static Engine e;
    return e;
}

Job *findJob(std::int16_t number)
{
    auto found = engine().jobs.find(number);
    return found == engine().jobs.end() ? nullptr : &found->second;
}

QWidget *parentOf(const Job &job)
{
    // A parent that was given but has since been destroyed reads as null here, so the active modal
    // widget is used instead; that widget may itself be null.
    if (job.output && job.output->parent)
        return job.output->parent;
    return QApplication::activeModalWidget();
}

// The report's name in messages.
QString reportName(const Job &job) { return QFileInfo(paths::toLocalPath(job.file)).fileName(); }

// Sets the flag that makes PEStartPrintJob answer false for this job, and shows the reason at
// once.
void refuse(Job &job, const QString &message)
{
    job.refused = true;
    messages::warning(message, {}, parentOf(job));
}

// The text of a formula that is one quoted text; nothing otherwise.
std::optional<QString> quotedText(const QString &formula)
{
    // For example, 'It''s' gives It's, while 'a'b' gives nothing because its inner quote stands
    // alone.
    const QString f = formula.trimmed();
    if (f.size() < 2 || !f.startsWith(QLatin1Char('\'')) || !f.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    QString out;
    out.reserve(f.size());
    for (qsizetype i = 1; i < f.size() - 1; ++i) {
        if (f[i] == QLatin1Char('\'')) {
            // An inner quote must be doubled. A lone quote, or one right before the closing quote,
            // means the formula is not a single text.
            if (i + 1 >= f.size() - 1 || f[i + 1] != QLatin1Char('\''))
                return std::nullopt;
            // Skips the second quote of a pair so that only one is copied.
            ++i;
        }
        out += f[i];
    }
    return out;
}

// Holds the pages a preview shows for as long as the preview lives.
class PagesHolder final : public QObject
{
public:
    // Parented to the preview, so it is deleted with it; PEPagineFinestra finds it among the
    // preview's children.
    PagesHolder(std::shared_ptr<const stampa::RecordedPages> pages, QObject *parent)
        : QObject(parent), pages(std::move(pages))
    {
        setObjectName(QStringLiteral("PaginePE"));
    }
    std::shared_ptr<const stampa::RecordedPages> pages;
};

void place(QWidget &window, const Output &output)
{
    // A position is applied only when both coordinates are given, and a size only when both
    // dimensions are given and positive.
    if (output.left != PEDefault && output.top != PEDefault)
        window.move(output.left, output.top);
    if (output.width != PEDefault && output.height != PEDefault && output.width > 0 && output.height > 0)
        window.resize(output.width, output.height);
}

QString formula(const Job &job, const char *name)
{
    // PESetFormula stores names trimmed and in lower case, so the lookup lowercases as well.
    const auto found = job.formulas.find(QString::fromLatin1(name).toLower());
    return found == job.formulas.end() ? QString() : found->second;
}

void start(Job &job)
{
    // Every table the descriptor declares must have been set. The first missing one aborts the
    // start with a PeError before any window is made.
    for (int n = 0; n < job.report.tableCount(); ++n)
        if (!job.tables.count(n))
            throw PeError(QStringLiteral("Tabella %1 del report %2 non indicata").arg(n).arg(reportName(job)));
    // Without PEOutputToWindow, all placement defaults and the title is the report file's name
    // without its last extension: "Vendite.rpt" gives "Vendite".
    const Output output = job.output.value_or(Output{QFileInfo(reportName(job)).completeBaseName()});
    QWidget *parent = parentOf(job);
    QDialog *window = nullptr;
    if (job.report.kind == ReportKind::Text) {
        // Text reports read tables 0 and 1. The holder made next keeps a shared reference to the
        // pages for as long as the preview exists.
        std::shared_ptr<const stampa::RecordedPages> pages =
            layoutTextSheets(readTextSheets(job.tables.at(0), job.tables.at(1)));
        auto *preview = new stampa::TAnteprimaForm(*pages, output.title, false, parent);
        new PagesHolder(std::move(pages), preview);
        window = preview;
    } else {
        ChartTexts texts{formula(job, "Titolo"), formula(job, "DescrizioneX"), formula(job, "DescrizioneY"),
                         formula(job, "DescrizioneZ")};
        window = new ChartWindow(job.report.chart, readChartData(job.tables.at(0)), std::move(texts), output.title,
                                 parent);
    }
    // Deleted when the user closes it and modeless, so the call returns with the window open; the
    // window never touches the job record.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    place(*window, output);
    window->show();
}

} // namespace

bool PEImpostaPercorso(PETableLocation &location, const QString &path)
{
    // For example, a 255-byte UTF-8 path keeps byte 255 as its terminator and fits. A 256-byte or
    // longer path fills all 256 bytes with no terminator and gives false.
    const QByteArray bytes = path.toUtf8();
    location.StructSize = PETableLocationSize;
    std::memset(location.Location, 0, sizeof location.Location);
    const bool fits = bytes.size() < PETableLocationLength;
    std::memcpy(location.Location, bytes.constData(), std::size_t(std::min<qsizetype>(bytes.size(), PETableLocationLength)));
    return fits;
}

bool PEOpenEngine()
{
    engine().open = true;
    return true;
}

void PECloseEngine()
{
    engine().jobs.clear();
    engine().open = false;
}

std::int16_t PEOpenPrintJob(const QString &reportFilePath)
{
    Engine &e = engine();
    // A closed engine or an empty path gives 0 without any message.
    if (!e.open || reportFilePath.isEmpty())
        return 0;
    const std::optional<ReportDescriptor> report = readDescriptor(paths::toLocalPath(reportFilePath));
    if (!report)
        return 0;
    // Numbers run from 1 to 32767 and wrap from 32767 back to 1, skipping those in use, so 0 is
    // never issued. 32767 tries visit every number once, so 0 here means all are taken.
    for (int tries = 0; tries < 32767; ++tries) {
        e.last = std::int16_t(e.last == 32767 ? 1 : e.last + 1);
        if (!e.jobs.count(e.last)) {
            Job job;
            job.file = reportFilePath;
            job.report = *report;
            e.jobs.emplace(e.last, std::move(job));
            return e.last;
        }
    }
    return 0;
}

bool PESetNthTableLocation(std::int16_t printJob, std::int16_t tableN, const PETableLocation &location)
{
    Job *job = findJob(printJob);
    if (!job)
        return false;
    // tableCount comes from the descriptor; an index outside it is refused and the job is marked.
    if (tableN < 0 || tableN >= job->report.tableCount()) {
        refuse(*job, QStringLiteral("Il report %1 non ha la tabella %2").arg(reportName(*job)).arg(tableN));
        return false;
    }
    if (location.StructSize != PETableLocationSize) {
        refuse(*job, QStringLiteral("Posizione della tabella %1 del report %2 non valida").arg(tableN).arg(reportName(*job)));
        return false;
    }
    // No zero byte in the buffer means the path filled it entirely; the message shows the 256
    // bytes that were read.
    const void *end = std::memchr(location.Location, 0, sizeof location.Location);
    if (!end) {
        refuse(*job, QStringLiteral("Percorso della tabella %1 troppo lungo (al massimo %2 byte):\r\n%3...")
                         .arg(tableN)
                         .arg(PETableLocationLength - 1)
                         .arg(QString::fromUtf8(location.Location, PETableLocationLength)));
        return false;
    }
    const QString path = QString::fromUtf8(location.Location);
    // A path of only blanks is refused, but a non-blank path is stored untrimmed.
    if (path.trimmed().isEmpty()) {
        refuse(*job, QStringLiteral("Percorso della tabella %1 del report %2 vuoto").arg(tableN).arg(reportName(*job)));
        return false;
    }
    // A later call for the same table replaces the earlier path.
    job->tables[tableN] = path;
    return true;
}

bool PESetFormula(std::int16_t printJob, const QString &formulaName, const QString &formulaString)
{
    Job *job = findJob(printJob);
    if (!job)
        return false;
    // Names match regardless of case and surrounding blanks. Text reports have no formula names,
    // so every name is refused for them.
    const bool known = job->report.formulaNames().contains(formulaName.trimmed(), Qt::CaseInsensitive);
    if (!known) {
        refuse(*job, QStringLiteral("Il report %1 non ha la formula \"%2\"").arg(reportName(*job), formulaName));
        return false;
    }
    const std::optional<QString> text = quotedText(formulaString);
    if (!text) {
        refuse(*job, QStringLiteral("Formula \"%1\" non valida: %2").arg(formulaName, formulaString));
        return false;
    }
    // Stored under the trimmed lower-case name that formula() looks up; a repeated name replaces
    // the earlier text.
    job->formulas[formulaName.trimmed().toLower()] = *text;
    return true;
}

bool PEOutputToWindow(std::int16_t printJob, const QString &title, int left, int top, int width, int height,
                      std::uint32_t style, QWidget *parentWindow)
{
    Q_UNUSED(style) // window styles are the platform's: our windows look as the system's others
    Job *job = findJob(printJob);
    if (!job)
        return false;
    // Replaces any earlier output settings for the job.
    job->output = Output{title, left, top, width, height, parentWindow};
    return true;
}

bool PEStartPrintJob(std::int16_t printJob, bool waitUntilDone)
{
    Q_UNUSED(waitUntilDone) // the pages are ready and shown when the call returns
    Job *job = findJob(printJob);
    // The refused flag is never cleared, so a job with a refused call stays unstartable even after
    // a later call succeeds.
    if (!job || job->refused)
        return false;
    // A PeError carries its own message and is shown as a warning; any other std::exception is
    // reported as an error with its what() text.
    try {
        start(*job);
        return true;
    } catch (const PeError &e) {
        messages::warning(e.message(), {}, parentOf(*job));
    } catch (const std::exception &e) {
        messages::error(QStringLiteral("Stampa non riuscita:\r\n%1").arg(QString::fromLocal8Bit(e.what())), {},
                        parentOf(*job));
    }
    return false;
}

bool PEClosePrintJob(std::int16_t printJob)
{
    // Only the job's record is dropped; windows already shown hold their own data and stay open.
    return engine().jobs.erase(printJob) > 0;
}

std::shared_ptr<const stampa::RecordedPages> PEPagineFinestra(const QWidget *window)
{
    if (!window)
        return nullptr;
    // A chart window returns its cached sheet, building it on first request; a text preview is
    // recognised by its PagesHolder child.
    if (const auto *chart = qobject_cast<const ChartWindow *>(window))
        return chart->sheet();
    for (QObject *child : window->children())
        if (const auto *holder = dynamic_cast<const PagesHolder *>(child))
            return holder->pages;
    return nullptr;
}

} // namespace melvorn::pe
