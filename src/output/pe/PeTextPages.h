#pragma once

#include <QSizeF>
#include <QStringList>

#include <memory>
#include <vector>

namespace melvorn::stampa {
class RecordedPages;
}

// Text pages: a table of pages (NumeroPagina) and a table of their lines
// (NumeroPagina, NumeroRiga, Descrizione), printed one A4 landscape sheet
// per page row in "Courier New", 137 characters a line.
namespace melvorn::pe {

inline constexpr int TextColumns = 137;
inline constexpr double TextMaxPoints = 9;
inline constexpr double TextMinPoints = 1;
inline constexpr double TextMarginMm = 10;
inline const QSizeF TextSheetMm{297, 210};

// The lines of each sheet: one per page row in NumeroPagina order, its
// lines in NumeroRiga order. Lines of a page with no page row are not
// printed. Throws PeError (PeTables.h).
std::vector<QStringList> readTextSheets(const QString &pagesLocation, const QString &linesLocation);

// The size for a sheet of `lines` lines: the largest, in tenths of a
// point, up to TextMaxPoints, at which TextColumns characters and the
// lines fit within the margins (never below TextMinPoints).
double textPoints(int lines);

// The sheets as pages: each line a text at the sheet's left margin, one
// line spacing below the one before.
std::shared_ptr<stampa::RecordedPages> layoutTextSheets(const std::vector<QStringList> &sheets);

} // namespace melvorn::pe
