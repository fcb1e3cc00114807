#pragma once

#include <QChar>
#include <QIODevice>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The reading of the converter's CSV files, apart from the sheet it fills.
namespace zorquantelin {

// "0;3;": the 0-based columns whose values are numbers.
QSet<int> ColonneNumeriche(const QString &elenco);

// One non-empty cell: its text, and its number when its column is numeric
// and the text reads as one.
using CellaCsv = std::function<void(std::int64_t riga, int colonna, const QString &testo, std::optional<double> numero)>;

// Reads UTF-8 lines (CR LF or LF, no quoting; a byte-order mark at the
// start is no part of the first cell) split at the separator. False when
// the device fails in the middle.
bool LeggiCsv(QIODevice &csv, QChar separatore, const QSet<int> &numeriche, const CellaCsv &cella);

} // namespace zorquantelin
