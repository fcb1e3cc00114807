#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

namespace melvorn::stampa {
class RecordedPages;
}

// Our second print engine: print jobs over the report descriptors shipped
// in the bin folder's "Report" (PeReport.h), reading local tables and
// showing the pages in a window of their own, from which the user prints
// or saves a PDF file.
//
// A job is opened on a descriptor, given the paths of its tables and the
// texts of its formulas, told where to show its output, started and closed.
// The calls never throw and everything runs on the user-interface thread.
// The callers do not look at the results: the engine shows its own
// failures (a table or a field missing, a path too long) through the
// message service, except that a job that cannot be opened only answers 0
// (the caller's message names the cause). Job 0 and a number no job has
// are refused: nothing happens and false is the answer.
namespace melvorn::pe {

// The table-location record: StructSize must be PETableLocationSize and
// Location a zero-terminated path (UTF-8) within its 256 bytes. A path
// that does not fit has no terminator there and is refused, never cut.
inline constexpr std::uint16_t PETableLocationSize = 258;
inline constexpr int PETableLocationLength = 256;
struct PETableLocation
{
    std::uint16_t StructSize = PETableLocationSize;
    char Location[PETableLocationLength] = {};
};
static_assert(sizeof(PETableLocation) == PETableLocationSize);

// Puts the path (folder and file as the system writes them) into the
// record; false when it does not fit (255 bytes at most), and then the
// record holds its first 256 bytes with no terminator, which
// PESetNthTableLocation refuses with a message.
bool PEImpostaPercorso(PETableLocation &location, const QString &path);

// PEOutputToWindow's value for "the window's default" (left, top, width, height).
inline constexpr int PEDefault = int(0x80000000u);

// Makes jobs possible; true. Jobs cannot be opened before it.
bool PEOpenEngine();
// Ends every job and the engine (until it is opened again); the windows stay open.
void PECloseEngine();

// A new job on the report file (a path as the system writes it, found
// whatever its letter case): a number from 1 to 32767, or 0 when the
// engine is not open, the file is missing or it is not one of our
// descriptors.
std::int16_t PEOpenPrintJob(const QString &reportFilePath);

// The path of table `tableN` (from 0) of the report. Refused, with a
// message, when the record is not a table location, its path is empty or
// does not fit, or the report has no such table; a job with a refused
// call does not start.
bool PESetNthTableLocation(std::int16_t printJob, std::int16_t tableN, const PETableLocation &location);

// The text of a formula of the report, given as one quoted text: '...',
// with '' for a quote inside ("'Asse X: Mese'" gives Asse X: Mese).
// Refused, with a message, for a formula the report does not have or a
// text that is not one quoted text.
bool PESetFormula(std::int16_t printJob, const QString &formulaName, const QString &formulaString);

// Shows the job's output in a window of its own titled `title`, at left,
// top, width and height (pixels on the screen, PEDefault for the window's
// own placement); the window style is not used. The window is a child
// window of `parentWindow`, or, without one, of the modal window active
// when the job starts, so that a modal dialog leaves it usable.
bool PEOutputToWindow(std::int16_t printJob, const QString &title, int left, int top, int width, int height,
                      std::uint32_t style, QWidget *parentWindow);

// Reads the job's tables whole (shared use, no lock kept), lays out the
// pages and opens the window: modeless, closed by the user, with its own
// copy of the pages. The work is done when the call returns, whether or
// not it was asked to wait. A job not told where to show its output shows
// it in the window's default placement, titled after the report file.
// False, after a message, when a table cannot be read.
bool PEStartPrintJob(std::int16_t printJob, bool waitUntilDone);

// Ends the job; its windows stay open.
bool PEClosePrintJob(std::int16_t printJob);

// The pages a window of the engine shows (text pages; the sheet of a
// chart), or nullptr for any other window.
std::shared_ptr<const stampa::RecordedPages> PEPagineFinestra(const QWidget *window);

} // namespace melvorn::pe
