/*
 * Tests TSofficeConvertTo, which turns a CSV file into an xls or xlsx sheet by running soffice.bin
 * from CartellaProgramma. The fixture writes a semicolon CSV into a temporary folder and points
 * the converter at the folder of the SofficeFinto in soffice, which records every argument list it
 * receives. The tests check the defaults, and that each failed check throws ErroreEsportazione
 * with its own message before any run. They also check the exact arguments of the two runs per
 * conversion, and that a failed run leaves an earlier output and the folder as they were. errore()
 * turns the thrown error into a string so EXPECT_EQ can compare messages.
 */
#include "output/ErroreEsportazione.h"
#include "output/SofficeConvertTo.h"
#include "support/FogliStandIn.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Google Test looks up PrintTo for values in failure output; this overload prints a QString as
// quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::output {
namespace {

// Runs the action and returns the ErroreEsportazione message it throws, or the fixed text "<nessun
// errore>" when it returns normally; any other exception type is not caught.
QString errore(const std::function<void()> &azione)
{
    try {
        azione();
    } catch (const ErroreEsportazione &e) {
        return e.message();
    }
    return QStringLiteral("<nessun errore>");
}

class SofficeConvertToTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lock file names built later in the tests (".~lock.<name>#") depend on these two file
        // names.
        input = dir.filePath(QStringLiteral("20240305101500123.csv"));
        output = dir.filePath(QStringLiteral("ARTICOLI.xlsx"));
        // CRLF line ends and a quoted field, so the input matches the separator ';' and the
        // delimiter '"' the converter passes on.
        ASSERT_TRUE(test::scriviFile(input, "A;B\r\n1;\"x\"\r\n"));
        // Converti looks for soffice.bin inside this folder, so the recording program is the one
        // that runs.
        conv.CartellaProgramma = soffice.cartella();
        conv.FormatoDestinazione = TSofficeConvertTo::Formato::Xlsx;
        conv.FileInput = input;
        conv.FileOutput = output;
    }

    // Every path in a test lives here; the listings of dir.path() expect only the input and
    // ARTICOLI.xlsx.
    QTemporaryDir dir;
    test::SofficeFinto soffice;
    TSofficeConvertTo conv;
    QString input;
    QString output;
};

TEST_F(SofficeConvertToTest, TheDefaultsAndTheOfficeSuiteOfThisMachine)
{
    // MELVORN_PROGRAMS_DIR is set to an empty value for the test, so both the default folder and
    // CartellaSofficeDaRegistro come out as the LibreOffice program folder.
    test::VariabileAmbiente programmi("MELVORN_PROGRAMS_DIR", QString());
    const TSofficeConvertTo nuovo;
    EXPECT_EQ(nuovo.CartellaProgramma, QStringLiteral("/usr/lib/libreoffice/program"));
    EXPECT_EQ(nuovo.FormatoDestinazione, TSofficeConvertTo::Formato::Xls);
    EXPECT_EQ(nuovo.Separatore, QLatin1Char(';'));
    EXPECT_EQ(nuovo.DelimitatoreTesto, QLatin1Char('"'));
    EXPECT_EQ(nuovo.PrimaRiga, 1);
    EXPECT_TRUE(nuovo.CampiTraVirgoletteTesto);
    EXPECT_EQ(nuovo.SetCaratteri, 76);
    EXPECT_EQ(CartellaSofficeDaRegistro(), QStringLiteral("/usr/lib/libreoffice/program"));
}

TEST_F(SofficeConvertToTest, EachCheckStopsWithItsMessage)
{
    const QString cartella = dir.filePath(QStringLiteral("nessuna"));
    const QString mancante = dir.filePath(QStringLiteral("manca.csv"));
    const QString lock = dir.filePath(QStringLiteral(".~lock.ARTICOLI.xlsx#"));
    const QString lockInput = dir.filePath(QStringLiteral(".~lock.20240305101500123.csv#"));
    struct Caso
    {
        std::function<void(TSofficeConvertTo &)> cambia;
        QString messaggio;
    } casi[] = {
        {[](TSofficeConvertTo &c) { c.CartellaProgramma.clear(); }, QStringLiteral("Directory bin LibreOffice non specificata")},
        {[&](TSofficeConvertTo &c) { c.CartellaProgramma = cartella; },
         QStringLiteral("Directory bin LibreOffice \"%1\" non trovata").arg(cartella)},
        {[](TSofficeConvertTo &c) { c.FileInput.clear(); }, QStringLiteral("File Input non specificato")},
        {[&](TSofficeConvertTo &c) { c.FileInput = mancante; }, QStringLiteral("File Input \"%1\" non trovato").arg(mancante)},
        {[&](TSofficeConvertTo &) { ASSERT_TRUE(test::scriviFile(lockInput, "x")); },
         QStringLiteral("File %1 aperto in un'altra sessione").arg(input)},
        {[](TSofficeConvertTo &c) { c.FileOutput.clear(); }, QStringLiteral("File Output non specificato")},
        {[&](TSofficeConvertTo &) {
             ASSERT_TRUE(test::scriviFile(output, "vecchio"));
             ASSERT_TRUE(test::scriviFile(lock, "x"));
         },
         QStringLiteral("File %1 aperto in un'altra sessione").arg(output)},
        {[](TSofficeConvertTo &c) { c.DelimitatoreTesto = QChar(); }, QStringLiteral("Text Delimiter non specificato")},
    };
    for (const Caso &caso : casi) {
        // Each case changes a fresh copy of the fixture's converter, so no change carries into the
        // next case.
        TSofficeConvertTo c = conv;
        caso.cambia(c);
        EXPECT_EQ(errore([&] { c.Converti(); }), caso.messaggio);
        // Locks are removed after each case so that later cases, which share the folder, are not
        // refused; the "vecchio" output written by one case stays.
        QFile::remove(lock);
        QFile::remove(lockInput);
    }
    // An empty call list shows that every failing check throws before the program is launched.
    EXPECT_TRUE(soffice.chiamate().isEmpty()) << "no check that fails runs the converter";

    // Without quoted fields as text no delimiter is needed.
    conv.DelimitatoreTesto = QChar();
    // Verifica runs the checks alone; the delimiter is required only while quoted fields are taken
    // as text.
    conv.CampiTraVirgoletteTesto = false;
    EXPECT_EQ(errore([&] { conv.Verifica(); }), QStringLiteral("<nessun errore>"));
}

// The converter writes into a working folder of ours beside the output,
// named "<lavoro>" here.
QStringList chiamate(const test::SofficeFinto &soffice)
{
    // Every argument list the program received, flattened one argument per entry, in call order
    // across all conversions.
    QStringList c = soffice.chiamate();
    // Only an argument ending in "/.melvorn-" plus 12 lowercase letters or digits plus ".d"
    // changes, e.g. "<dir>/.melvorn-ab12cd34ef56.d" becomes "<dir>/<lavoro>"; the input path ends
    // in ".csv" and stays.
    c.replaceInStrings(QRegularExpression(QStringLiteral("/\\.melvorn-[a-z0-9]{12}\\.d$")), QStringLiteral("/<lavoro>"));
    return c;
}

TEST_F(SofficeConvertToTest, TheConverterIsToldTheArgumentsOneByOneAndItsFileTakesTheOutputName)
{
    // An existing output file, so the test shows that a conversion replaces it.
    ASSERT_TRUE(test::scriviFile(output, "vecchio"));
    conv.Converti();
    // In the filter, 59 and 34 are the codes of the separator ';' and of the delimiter '"', 76 is
    // SetCaratteri, 1 is PrimaRiga and the last value is CampiTraVirgoletteTesto.
    const QStringList una = {QStringLiteral("-env:UserInstallation=file://<profilo>"),
                             QStringLiteral("--headless"),
                             QStringLiteral("--convert-to"),
                             QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
                             QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,76,1,0,0,true"),
                             QStringLiteral("--outdir"),
                             dir.filePath(QStringLiteral("<lavoro>")),
                             input,
                             QStringLiteral("==")};
    EXPECT_EQ(chiamate(soffice), una + una) << "the profile is set up, then the conversion runs";
    // The program writes its sheet into the working folder; the content arriving under
    // ARTICOLI.xlsx shows it was moved to the requested output name.
    EXPECT_EQ(test::leggiFile(output), "foglio xlsx\n");
    EXPECT_EQ(test::fileIn(dir.path()), (QStringList{QStringLiteral("20240305101500123.csv"),
                                                      QStringLiteral("ARTICOLI.xlsx")}))
        << "the working folder is gone";

    // XLS, another separator and delimiter, quoted fields not as text.
    TSofficeConvertTo xls = conv;
    xls.FormatoDestinazione = TSofficeConvertTo::Formato::Xls;
    // The working folder is made beside the output, so for this output it lies inside "con spazi",
    // as the expected --outdir shows.
    xls.FileOutput = dir.filePath(QStringLiteral("con spazi/Export finale.xls"));
    QDir().mkpath(dir.filePath(QStringLiteral("con spazi")));
    xls.Separatore = QLatin1Char('|');
    xls.DelimitatoreTesto = QLatin1Char('\'');
    xls.CampiTraVirgoletteTesto = false;
    xls.PrimaRiga = 2;
    xls.Converti();
    // Calls accumulate over both conversions; skipping the first two lists leaves only this
    // conversion's runs.
    const QStringList seconde = chiamate(soffice).mid(2 * una.size());
    ASSERT_EQ(seconde.size(), 2 * una.size());
    // Here '|' gives 124, '\'' gives 39, PrimaRiga gives 2 and the text flag becomes false; xls
    // maps to the "MS Excel 97" filter.
    EXPECT_EQ(seconde.mid(0, una.size()),
              (QStringList{QStringLiteral("-env:UserInstallation=file://<profilo>"), QStringLiteral("--headless"),
                           QStringLiteral("--convert-to"), QStringLiteral("xls:MS Excel 97"),
                           QStringLiteral("--infilter=Text - txt - csv (StarCalc):124,39,76,2,0,0,false"),
                           QStringLiteral("--outdir"), dir.filePath(QStringLiteral("con spazi/<lavoro>")), input,
                           QStringLiteral("==")}));
    EXPECT_EQ(test::leggiFile(xls.FileOutput), "foglio xls\n");
}

TEST_F(SofficeConvertToTest, ErrorOutputAnAbnormalEndOrNoFileFailTheConversion)
{
    ASSERT_TRUE(test::scriviFile(output, "vecchio"));
    struct Caso
    {
        test::SofficeFinto::Modo modo;
        QString messaggio;
    } casi[] = {
        {test::SofficeFinto::Modo::Errore, QStringLiteral("Error: source file could not be loaded")},
        {test::SofficeFinto::Modo::NessunFile, QStringLiteral("File Output \"%1\" non creato").arg(output)},
        {test::SofficeFinto::Modo::Codice, QStringLiteral("La conversione di LibreOffice è terminata con il codice di errore 3")},
    };
    for (const Caso &caso : casi) {
        // The same error text is given in every mode; only in Errore mode does it become the
        // message, with its trailing newline gone.
        soffice.imposta(caso.modo, QStringLiteral("Error: source file could not be loaded\n"));
        EXPECT_EQ(errore([&] { conv.Converti(); }), caso.messaggio);
        // The old output is written once before the loop, so each failing mode must leave it
        // untouched.
        EXPECT_EQ(test::leggiFile(output), "vecchio") << "an earlier file stays as it was";
        EXPECT_EQ(test::fileIn(dir.path()), (QStringList{QStringLiteral("20240305101500123.csv"),
                                                          QStringLiteral("ARTICOLI.xlsx")}))
            << "nothing half-made is left";
    }

    TSofficeConvertTo senzaProgramma = conv;
    // dir.path() exists, so the folder check passes, but it holds no soffice.bin, and the run
    // itself fails.
    senzaProgramma.CartellaProgramma = dir.path();
    // The launch failure gives "CreateProcess Error", CRLF, then the program's full path and the
    // reason.
    EXPECT_EQ(errore([&] { senzaProgramma.Converti(); }),
              QStringLiteral("CreateProcess Error\r\n") + dir.filePath(QStringLiteral("soffice.bin"))
                  + QStringLiteral(": cartella o file inesistente"));
}

} // namespace
} // namespace melvorn::output
