// libZorquantelin.so: our build of the suite's CSV converter. Its two
// exports turn a UTF-8 CSV file (CR LF lines, no quoting) into an XLS sheet.

#include "FoglioXlsx.h"
#include "LetturaCsv.h"

#include "platform/ErroreSistema.h"
#include "platform/FogliCalcoloApi.h"
#include "platform/Paths.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <type_traits>

namespace zorquantelin {

namespace {

// The caller's result codes: 1 for a written sheet, -1 for any failure.
constexpr std::int32_t kFatto = 1;
constexpr std::int32_t kFallito = -1;

std::int32_t Converti(const QString &fileCsv, const QString &fileXls, const QString &separatore,
                      const QSet<int> &numeriche)
{
    // Opened by the system call itself: a failure keeps its code for an Italian cause.
    const QString locale = melvorn::paths::toLocalPath(fileCsv);
    // O_CLOEXEC keeps the descriptor out of child processes; errno is read right after the failed
    // call, before anything else can change it.
    const int fd = ::open(QFile::encodeName(locale).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        foglio::Avvisa(melvorn::sistema::frase(QStringLiteral("Impossibile leggere il file"), locale, errno));
        return kFallito;
    }
    QFile csv;
    // AutoCloseHandle hands the descriptor to the QFile, which closes it when csv goes out of
    // scope, on every return path.
    csv.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // Only the first character separates: ",;" splits at commas, and an empty separator means a
    // semicolon.
    const QChar sep = separatore.isEmpty() ? QLatin1Char(';') : separatore.front();
    foglio::TFoglio foglio(melvorn::paths::toLocalPath(fileXls), foglio::Formato::Xls);
    // Cells go to the sheet as they are read; a cell in a numeric column whose text does not parse
    // as a number is written as text.
    const bool letto = LeggiCsv(csv, sep, numeriche,
                                [&](std::int64_t riga, int colonna, const QString &testo, std::optional<double> numero) {
                                    if (numero)
                                        foglio.Numero(riga, colonna, *numero);
                                    else
                                        foglio.Testo(riga, colonna, testo);
                                });
    if (!letto) {
        foglio::Avvisa(QStringLiteral("Impossibile leggere il file \"%1\"").arg(fileCsv));
        return kFallito;
    }
    // Reached only after a complete read; a read failure returns before Concludi.
    foglio.Concludi();
    return kFatto;
}

std::int32_t Chiamata(const char *csvFile, const char *xlsFile, const char *separator, const char *numericColumns)
{
    // Null paths or a null separator fail without a warning; a null column list only means there
    // are no numeric columns.
    if (!csvFile || !xlsFile || !separator)
        return kFallito;
    // foglio::Errore carries its own message; any other standard exception is shown after a
    // generic prefix.
    try {
        return Converti(QString::fromUtf8(csvFile), QString::fromUtf8(xlsFile), QString::fromUtf8(separator),
                        ColonneNumeriche(numericColumns ? QString::fromUtf8(numericColumns) : QString()));
    } catch (const foglio::Errore &e) {
        foglio::Avvisa(e.messaggio());
    } catch (const std::exception &e) {
        foglio::Avvisa(QStringLiteral("Conversione nel foglio di calcolo non riuscita:\r\n") + QString::fromUtf8(e.what()));
    }
    return kFallito;
}

} // namespace

} // namespace zorquantelin

extern "C" __attribute__((visibility("default"))) std::int32_t CSVToXLS(const char *csvFile, const char *xlsFile,
                                                                        const char *separator)
{
    // The build fails unless this export has exactly the function-pointer type that the shared API
    // header declares for it.
    static_assert(std::is_same_v<decltype(&CSVToXLS), melvorn::sibling::CSVToXLSFn>);
    // With no column list, every cell is written as text.
    return zorquantelin::Chiamata(csvFile, xlsFile, separator, nullptr);
}

extern "C" __attribute__((visibility("default"))) std::int32_t
CSVToXLSNum(const char *csvFile, const char *xlsFile, const char *separator, const char *numericColumns)
{
    static_assert(std::is_same_v<decltype(&CSVToXLSNum), melvorn::sibling::CSVToXLSNumFn>);
    return zorquantelin::Chiamata(csvFile, xlsFile, separator, numericColumns);
}
