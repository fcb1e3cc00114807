// A recording stand-in of the suite's spreadsheet libraries, built only for
// tests and put in place as libMarvolte.so or libZorquantelin.so. Each call
// appends its function's name and its texts, one a line, to the file named
// by FOGLI_STANDIN_LOG, keeps a copy of the CSV file it is given beside that
// file (".csv"), and returns FOGLI_STANDIN_RESULT (1 when unset).

#include "platform/FogliCalcoloApi.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace {

std::int32_t registra(const char *funzione, std::initializer_list<const char *> testi, const char *csv)
{
    const char *log = std::getenv("FOGLI_STANDIN_LOG");
    if (log) {
        if (std::FILE *f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", funzione);
            for (const char *t : testi)
                std::fprintf(f, "%s\n", t ? t : "<null>");
            std::fclose(f);
        }
    }
    if (log && csv) {
        std::FILE *in = std::fopen(csv, "rb");
        std::FILE *out = std::fopen((std::string(log) + ".csv").c_str(), "wb");
        if (in && out) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
                std::fwrite(buf, 1, n, out);
        }
        if (in)
            std::fclose(in);
        if (out)
            std::fclose(out);
    }
    const char *risultato = std::getenv("FOGLI_STANDIN_RESULT");
    return risultato ? std::int32_t(std::atoi(risultato)) : 1;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t
ExportXlsAnsi(const char *sql, const char *databasePath, const char *exportFolder, const char *fileName,
              const char *presetTemplate)
{
    static_assert(std::is_same_v<decltype(&ExportXlsAnsi), melvorn::sibling::ExportXlsFn>);
    return registra("ExportXlsAnsi", {sql, databasePath, exportFolder, fileName, presetTemplate}, nullptr);
}

extern "C" __attribute__((visibility("default"))) std::int32_t
ExportXlsXAnsi(const char *sql, const char *databasePath, const char *exportFolder, const char *fileName,
               const char *presetTemplate)
{
    static_assert(std::is_same_v<decltype(&ExportXlsXAnsi), melvorn::sibling::ExportXlsFn>);
    return registra("ExportXlsXAnsi", {sql, databasePath, exportFolder, fileName, presetTemplate}, nullptr);
}

extern "C" __attribute__((visibility("default"))) std::int32_t CSVToXLS(const char *csvFile, const char *xlsFile,
                                                                        const char *separator)
{
    static_assert(std::is_same_v<decltype(&CSVToXLS), melvorn::sibling::CSVToXLSFn>);
    return registra("CSVToXLS", {csvFile, xlsFile, separator}, csvFile);
}

extern "C" __attribute__((visibility("default"))) std::int32_t
CSVToXLSNum(const char *csvFile, const char *xlsFile, const char *separator, const char *numericColumns)
{
    static_assert(std::is_same_v<decltype(&CSVToXLSNum), melvorn::sibling::CSVToXLSNumFn>);
    return registra("CSVToXLSNum", {csvFile, xlsFile, separator, numericColumns}, csvFile);
}
