#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace melvorn::stampa {
class RecordedPages;
}

// Our list print engine: jobs, options, the names a print defines, reading
// the list projects of file versions 3 and 6, pages recorded once and
// delivered to the preview, a printer or a PDF file, the print options
// dialog, the progress box and the designer.
//
// Every function works on a job handle (>= 0, several open at once), never
// throws and answers with one of the codes below. Everything runs on the
// user-interface thread.
namespace melvorn::ll {

// Codes the callers rely on.
inline constexpr int LlOk = 0;
inline constexpr int LlErrProjectNotFound = -22;
inline constexpr int LlErrLanguageFile = -101; // never given by this engine; kept for the callers' job check
inline constexpr int LlWrnRepeatData = -998;   // the record did not fit: print it again on the next page

// Our own codes, one per cause.
inline constexpr int LlErrBadJob = -1001;           // no open job has this handle
inline constexpr int LlErrNoFreeJob = -1002;        // every job handle is in use
inline constexpr int LlErrProjectUnreadable = -1003; // the project file is no list project we can read
inline constexpr int LlErrNotStarted = -1004;       // the job's print has not started, or its start failed
inline constexpr int LlErrNoPage = -1005;           // fields printed before the first LlPrint
inline constexpr int LlErrCancelled = -1006;        // the user cancelled a dialog
inline constexpr int LlErrPrinter = -1007;          // the printer could not take the pages
inline constexpr int LlErrPdf = -1008;              // the PDF file could not be written
inline constexpr int LlErrNoPreview = -1009;        // no pages were printed to the preview
inline constexpr int LlErrDesignerFile = -1010;     // the designer could not read the project file
inline constexpr int LlErrBadArgument = -1011;      // an argument out of range (object type, destination, empty name)
inline constexpr int LlErrPrinting = -1012;         // not allowed while a print runs on the job
inline constexpr int LlErrInternal = -1013;         // an unexpected failure (memory)

// Types of the defined names (the low bits may carry a variant).
inline constexpr int LlTypeText = 0x10000000;
inline constexpr int LlTypeNumeric = 0x08000000;
inline constexpr int LlTypeDate = 0x04000000; // contents: the day number, days since 30/12/1899
inline constexpr int LlTypeDateDayNumber = 0x04000002;
inline constexpr int LlTypeBoolean = 0x02000000;

// Object types.
inline constexpr int LlProjectList = 2;

// Destinations (print options of LlPrintWithBoxStart).
inline constexpr int LlDestPreview = 512;
inline constexpr int LlDestPrinter = 1;
inline constexpr int LlDestPdf = 2;

// Box types: any value >= 0 shows the progress box, from the first page or
// box text on (not while the options dialog is open).
inline constexpr int LlBoxNone = -1;

// Job options this engine acts on (every option is kept and read back).
inline constexpr int LlOptPreviewZoom = 25;    // percent, > 0
inline constexpr int LlOptPreviewLeft = 26;    // pixels, >= 0
inline constexpr int LlOptPreviewTop = 27;
inline constexpr int LlOptPreviewWidth = 28;   // pixels, > 0
inline constexpr int LlOptPreviewHeight = 29;
inline constexpr int LlOptVarsCaseSensitive = 46; // 0: names match whatever their letter case

// Print options.
inline constexpr int LlPrnOptCopies = 0;        // number of copies; LlCopiesHidden hides the choice
inline constexpr int LlCopiesHidden = -32768;
// Print options of our own, given as text.
inline constexpr int LlPrnOptStrPdfFile = 1;    // the file of the PDF destination
inline constexpr int LlPrnOptStrPrinter = 2;    // the printer of the printer destination (empty: the default)
inline constexpr int LlPrnOptStrPreviewTitle = 3; // the caption of the preview (empty: "Anteprima di stampa")
// Set by the engine when LlPrintEnd fails to write the PDF file: why, in Italian.
inline constexpr int LlPrnOptStrFailureCause = 4;

using LlParam = std::intptr_t;
// Receives the engine's notifications (code, parameter) and answers them.
using LlNotificationCallback = std::function<LlParam(int code, LlParam parameter)>;

// Jobs. The language is accepted and not used.
int LlJobOpen(int language);
int LlJobClose(int job);

// Options, kept by number. LlGetOption answers 0 for an option never set
// and LlErrBadJob for no job.
int LlSetOption(int job, int option, LlParam value);
LlParam LlGetOption(int job, int option);
// Process-wide dialog settings, kept and read back.
int LlSetDlgboxMode(int mode);
int LlGetDlgboxMode();
int LlSetDebug(int value);
int LlGetDebug();

int LlSetNotificationCallback(int job, LlNotificationCallback callback);
// Passes a notification to the job's callback; 0 when it has none.
LlParam LlNotify(int job, int code, LlParam parameter);

// Names. Start forgets every name defined so far; a name defined again
// takes the new contents.
int LlDefineVariableStart(int job);
int LlDefineFieldStart(int job);
int LlDefineVariableExt(int job, const QString &name, const QString &contents, int type, void *reserved = nullptr);
int LlDefineFieldExt(int job, const QString &name, const QString &contents, int type, void *reserved = nullptr);

// Printing. Start reads and compiles the project (LlErrProjectNotFound for
// a missing file, LlErrProjectUnreadable for one we cannot read); a job
// whose start failed draws nothing and its print calls answer
// LlErrNotStarted.
int LlPrintWithBoxStart(int job, int objectType, const QString &file, int destination, int boxType,
                        QWidget *window, const QString &title);
int LlPrintSetOption(int job, int index, LlParam value);
LlParam LlPrintGetOption(int job, int index);
int LlPrintSetOptionString(int job, int index, const QString &value);
QString LlPrintGetOptionString(int job, int index);
// Destination, printer and copies; LlOk on OK, LlErrCancelled on cancel.
int LlPrintOptionsDialog(int job, QWidget *window, const QString &title);
int LlPrintSetBoxText(int job, const QString &text, int percent);
// The first call opens page 1; each later one closes the page and opens the next.
int LlPrint(int job);
// Prints the data lines of the current record; LlWrnRepeatData when it does
// not fit on the page (nothing drawn), except on a page with no data line
// yet, where it is drawn cut at the list's bottom.
int LlPrintFields(int job);
int LlPrintFieldsEnd(int job);
// Ends the last page, fills in the page count and delivers the pages to
// the printer or the PDF file; preview pages wait for LlPreviewDisplay.
int LlPrintEnd(int job, int flag);

// The preview of the pages printed to the preview, modal to the window.
int LlPreviewDisplay(int job, const QString &file, const QString &path, QWidget *window);
int LlPreviewDeleteFiles(int job, const QString &file, const QString &path);
// The pages of the job's last print, or nullptr.
const stampa::RecordedPages *LlGetPrintedPages(int job);

// Designer. The file dialog puts the chosen file into `file`.
int LlSelectFileDlgTitleEx(int job, QWidget *window, const QString &title, int type, QString &file,
                           int bufferSize, void *reserved = nullptr);
// The designer on the project file, with the names defined on the job;
// it saves only a text this engine can read.
int LlDefineLayout(int job, QWidget *window, const QString &title, int objectType, const QString &file);

// Why this engine cannot print a project text, naming its line; nothing
// when it can.
std::optional<QString> LlCheckProjectText(const QString &text);

} // namespace melvorn::ll
