// A failure of the system (a missing folder or file, a folder where a file
// is expected, a program that is not there) reaches the user as an Italian
// sentence naming the file or folder, never the C library's English text:
// a table of places, each message compared whole.

#include "FoglioXlsx.h"
#include "attendance/AttendanceError.h"
#include "attendance/TRORAPROFileWriter.h"
#include "dbutil/LocalTable.h"
#include "labels/LabelsError.h"
#include "labels/ModelloEtichetta.h"
#include "output/ErroreEsportazione.h"
#include "output/EsportaFoglio.h"
#include "platform/IniFile.h"
#include "platform/stampa/RecordedPages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace melvorn::test {
namespace {

struct LuogoErrore
{
    const char *nome;
    // Fails in the folder given (which holds a folder "cartella" and no
    // "manca"); the text the user would read.
    std::function<QString(const QDir &)> fallisce;
    const char *atteso; // %1: the folder given
};

void PrintTo(const LuogoErrore &l, std::ostream *os) { *os << l.nome; }

template <class Errore>
QString testo(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Errore &e) {
        if constexpr (requires { e.message(); })
            return QString(e.message());
        else
            return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nessun errore>");
}

const LuogoErrore kLuoghi[] = {
    {"IniFileThatIsAFolder",
     [](const QDir &d) { return testo<IniFileError>([&] { IniFile ini(d.filePath(QStringLiteral("cartella"))); }); },
     "Impossibile leggere il file \"%1/cartella\": il nome è quello di una cartella"},
    {"LabelTemplateMissing",
     [](const QDir &d) {
         return testo<labels::LabelsError>([&] { labels::CaricaRigheModello(d.filePath(QStringLiteral("ZemLista.txt"))); });
     },
     "Impossibile leggere il file \"%1/ZemLista.txt\": cartella o file inesistente"},
    {"PayrollFileInAMissingFolder",
     [](const QDir &d) {
         return testo<attendance::AttendanceError>(
             [&] { attendance::TTRORAPROFileWriter w(d.filePath(QStringLiteral("manca/ORARIO_0001234_032025.TXT"))); });
     },
     "Impossibile scrivere nella cartella \"%1/manca\": cartella o file inesistente"},
    {"PdfInAMissingFolder",
     [](const QDir &d) {
         stampa::RecordedPages pagine;
         pagine.newPage();
         QString perche;
         pagine.writePdf(d.filePath(QStringLiteral("manca/Stampa.pdf")), QStringLiteral("Stampa"), &perche);
         return perche;
     },
     // The cause alone: the print's message names the file before it.
     "cartella o file inesistente"},
    {"SpreadsheetOverAFolder",
     [](const QDir &d) {
         return testo<foglio::Errore>([&] {
             foglio::TFoglio f(d.filePath(QStringLiteral("cartella")), foglio::Formato::Xlsx);
             f.Concludi();
         });
     },
     "Impossibile scrivere il file \"%1/cartella\": il nome è quello di una cartella"},
    {"LocalTableWithoutItsMemoFile",
     [](const QDir &d) {
         db::LocalTable t(d.path(), QStringLiteral("LAVORO.DB"));
         t.createTable({{QStringLiteral("NOTE"), db::FieldKind::Memo, 10}});
         QFile::remove(d.filePath(QStringLiteral("LAVORO.MB")));
         return testo<db::LocalTableError>([&] {
             t.open();
             t.rows();
         });
     },
     "Impossibile aprire il file dei memo \"%1/LAVORO.MB\": cartella o file inesistente"},
    {"ConverterNotThere",
     [](const QDir &d) {
         return testo<output::ErroreEsportazione>([&] {
             output::ExecuteCommandAndAppendToFile(d.filePath(QStringLiteral("iconv")), {},
                                                   d.filePath(QStringLiteral("EXPORTutf8.csv")), d.path());
         });
     },
     "Impossibile avviare il programma \"%1/iconv\":\r\ncartella o file inesistente"},
};

class ErroriSistema : public ::testing::TestWithParam<LuogoErrore>
{
};

TEST_P(ErroriSistema, ReachTheUserAsAnItalianSentenceNamingTheFileOrFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cartella")));
    const QString atteso = QString::fromUtf8(GetParam().atteso);
    EXPECT_EQ(GetParam().fallisce(QDir(dir.path())),
              atteso.contains(QLatin1String("%1")) ? atteso.arg(dir.path()) : atteso);
}

INSTANTIATE_TEST_SUITE_P(Luoghi, ErroriSistema, ::testing::ValuesIn(kLuoghi),
                         [](const testing::TestParamInfo<LuogoErrore> &i) { return std::string(i.param.nome); });

} // namespace
} // namespace melvorn::test
