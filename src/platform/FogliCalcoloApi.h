#pragma once

#include <cstdint>

// The exports of the suite's spreadsheet libraries, found by name. Texts are
// UTF-8 and zero-terminated.
namespace melvorn::sibling {

// "Marvolte.dll": ExportXlsAnsi (XLS) and ExportXlsXAnsi (XLSX) run the
// select read-only on the database of that path and write its answer as one
// sheet, exportFolder + fileName. 1 on success, -1 on failure after the
// library's own message.
using ExportXlsFn = std::int32_t (*)(const char *sql, const char *databasePath, const char *exportFolder,
                                     const char *fileName, const char *presetTemplate);

// "Zorquantelin.dll": a CSV file (CR LF lines, no quoting) as an XLS sheet,
// every cell text, or a number in the listed columns ("0;3;", 0-based) when
// it reads as one. 1 on success, -1 on failure after the library's own message.
using CSVToXLSFn = std::int32_t (*)(const char *csvFile, const char *xlsFile, const char *separator);
using CSVToXLSNumFn = std::int32_t (*)(const char *csvFile, const char *xlsFile, const char *separator,
                                       const char *numericColumns);

inline constexpr const char *kMarvolte = "Marvolte.dll";
inline constexpr const char *kExportXlsAnsi = "ExportXlsAnsi";
inline constexpr const char *kExportXlsXAnsi = "ExportXlsXAnsi";
inline constexpr const char *kZorquantelin = "Zorquantelin.dll";
inline constexpr const char *kCSVToXLS = "CSVToXLS";
inline constexpr const char *kCSVToXLSNum = "CSVToXLSNum";

} // namespace melvorn::sibling
