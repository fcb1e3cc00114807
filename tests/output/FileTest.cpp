/*
 * Tests the export file helpers: the Excel column letters, the semicolon-separated writer's
 * cleaning of values, its append and overwrite modes and its open failures, and the static helpers
 * that test, copy, move and delete files or tell whether one is in use. Every test works inside a
 * QTemporaryDir, so its files go when that object is destroyed. The writer is driven in the order
 * Apri, then ImpostaValore and ScriviRiga, then Chiudi. Its file is read back with test::leggiFile
 * only after Chiudi.
 */
#include "output/ErroreEsportazione.h"
#include "output/File.h"
#include "output/FileCSV.h"
#include "output/SofficeConvertTo.h"
#include "support/FogliStandIn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <sys/file.h>
#include <unistd.h>

// gtest picks up this overload for QString, so a failed comparison prints the text in quotes
// instead of its raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::output {
namespace {

TEST(ColonnaExcelTest, ColumnLetters)
{
    // Letters count from 1 with no zero digit: 27 = 1*26 + 1 gives "AA", 52 = 1*26 + 26 gives "AZ"
    // and 702 = 26*26 + 26 gives "ZZ". Zero and negative numbers give an empty string.
    const std::pair<int, const char *> casi[] = {{-3, ""},  {0, ""},    {1, "A"},    {26, "Z"},     {27, "AA"},
                                                 {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto &[numero, lettere] : casi)
        EXPECT_EQ(ColonnaExcel(numero), QString::fromLatin1(lettere)) << numero;
}

TEST(FileCSVWriteTest, ValuesNeverHoldTheSeparatorOrALineBreak)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("prova.csv"));
    {
        TFileCSVWrite csv(nome);
        csv.Apri(true);
        // The default cleaning turns the separator ";" into ",".
        csv.ImpostaValore(0, QStringLiteral("a;b;;c"));
        // Each line break becomes one space: CR LF counts once, while the closing LF CR counts as
        // two breaks and leaves two trailing spaces.
        csv.ImpostaValore(2, QStringLiteral("uno\r\ndue\nTre\rquattro\n\r"));
        // Setting index 2 makes the row three values long, with index 1 empty.
        EXPECT_EQ(csv.NumeroValori(), 3);
        csv.ScriviRiga();
        // The values stay for the next line; the line grows with empty values.
        csv.ImpostaValore(4, QStringLiteral("è \"€\""));
        csv.ScriviRiga();
        // Cleaning happens when a value is set, not when a row is written. So the third line still
        // holds the kept memo with spaces rather than "<br>", and keeps the ";" of "x|y;z" because
        // ";" is no longer the separator.
        csv.Separatore = QLatin1Char('|');
        csv.SostituzioneSeparatore = QStringLiteral("/");
        csv.SostituzioneACapo = QStringLiteral("<br>");
        csv.ImpostaValore(0, QStringLiteral("x|y;z\r\n"));
        csv.ScriviRiga();
        EXPECT_EQ(csv.RigheScritte(), 3);
        csv.Chiudi();
    }
    // Each row ends in CR LF and the file is compared as UTF-8 bytes; quotes and non-ASCII
    // characters pass unchanged.
    EXPECT_EQ(test::leggiFile(nome), QStringLiteral("a,b,,c;;uno due Tre quattro  \r\n"
                                          "a,b,,c;;uno due Tre quattro  ;;è \"€\"\r\n"
                                          "x/y;z<br>||uno due Tre quattro  ||è \"€\"\r\n")
                               .toUtf8());

    // Without overwrite the file grows at its end; with it, it starts again.
    TFileCSVWrite altro(nome);
    altro.Apri(false);
    // The counter restarts at zero on each Apri, even when the file already holds lines.
    EXPECT_EQ(altro.RigheScritte(), 0);
    altro.ImpostaValore(0, QStringLiteral("in coda"));
    altro.ScriviRiga();
    altro.Chiudi();
    EXPECT_TRUE(test::leggiFile(nome).endsWith("è \"€\"\r\nin coda\r\n"));
    TFileCSVWrite nuovo(nome);
    // Opening with overwrite and closing without a row leaves an empty file.
    nuovo.Apri(true);
    nuovo.Chiudi();
    EXPECT_EQ(test::leggiFile(nome), QByteArray());
}

TEST(FileCSVWriteTest, AFileThatCannotBeWrittenIsAnError)
{
    QTemporaryDir dir;
    // The parent folder "manca" does not exist, so the file cannot be created.
    TFileCSVWrite csv(dir.filePath(QStringLiteral("manca/prova.csv")));
    try {
        csv.Apri(true);
        FAIL() << "opened";
    } catch (const ErroreEsportazione &e) {
        // The message names the missing folder, not the file.
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere nella cartella \"%1\": cartella o file inesistente")
                                   .arg(dir.filePath(QStringLiteral("manca"))));
    }
    // After a failed Apri, writing a row throws too instead of being lost silently.
    EXPECT_THROW(csv.ScriviRiga(), ErroreEsportazione);
}

TEST(FileTest, ExistsCopyDeleteAndMove)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    ASSERT_TRUE(test::scriviFile(a, "alfa"));
    ASSERT_TRUE(test::scriviFile(b, "vecchio contenuto"));
    EXPECT_TRUE(TDirectory::Exists(dir.path()));
    EXPECT_FALSE(TDirectory::Exists(a));
    // An existing file and an empty path are both not directories.
    EXPECT_FALSE(TDirectory::Exists(QString()));
    EXPECT_TRUE(TFile::Exists(a));
    EXPECT_FALSE(TFile::Exists(dir.path()));
    // A backslash separator and an upper-case name still find a.txt.
    EXPECT_TRUE(TFile::Exists(dir.path() + QStringLiteral("\\A.TXT"))) << "found whatever the letter case";

    EXPECT_TRUE(TFile::Copy(a, b));
    EXPECT_EQ(test::leggiFile(b), "alfa");
    // A failed copy returns false and leaves the target as it was.
    EXPECT_FALSE(TFile::Copy(dir.filePath(QStringLiteral("nessuno")), b));
    EXPECT_EQ(test::leggiFile(b), "alfa");
    EXPECT_FALSE(TFile::Copy(a, dir.filePath(QStringLiteral("manca/b.txt"))));

    // A bare name stays in the file's folder and replaces what is there.
    ASSERT_TRUE(test::scriviFile(b, "vecchio"));
    TFile::Move(a, QStringLiteral("b.txt"));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(test::leggiFile(b), "alfa");
    // Moving a file onto itself keeps the file and its content.
    TFile::Move(b, b);
    EXPECT_EQ(test::leggiFile(b), "alfa");

    // A move that fails leaves the file where it was and names both.
    const QString altrove = dir.filePath(QStringLiteral("manca/c.txt"));
    try {
        TFile::Move(b, altrove);
        FAIL() << "moved";
    } catch (const ErroreEsportazione &e) {
        // The reason follows the two paths after a CR LF.
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile spostare il file \"%1\" in \"%2\":\r\ncartella o file inesistente")
                                   .arg(b, altrove));
    }
    EXPECT_EQ(test::leggiFile(b), "alfa");

    EXPECT_TRUE(TFile::Delete(b));
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(TFile::Delete(b));
}

TEST(FileTest, AFileIsInUseWhileSomeoneLocksItOrTheOfficeSuiteHasItOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Export.xlsx"));
    EXPECT_FALSE(TFile::IsInUse(file)) << "a file that does not exist";
    ASSERT_TRUE(test::scriviFile(file, "x"));
    EXPECT_FALSE(TFile::IsInUse(file));

    // A shared flock held by this same process is enough to count as in use; closing the
    // descriptor releases it.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_TRUE(TFile::IsInUse(file));
    ::close(fd);
    EXPECT_FALSE(TFile::IsInUse(file));

    const QString lock = dir.filePath(QStringLiteral(".~lock.Export.xlsx#"));
    // An office-suite lock file named ".~lock.<name>#" in the same folder marks the named file as
    // in use.
    ASSERT_TRUE(test::scriviFile(lock, ",utente,macchina,12.03.2024 10:15,file:///home/utente/.config/libreoffice/4;"));
    EXPECT_TRUE(TFile::IsInUse(file));
    // The lock file itself is not in use, since no lock file names it.
    EXPECT_FALSE(TFile::IsInUse(dir.filePath(QStringLiteral(".~lock.Export.xlsx#")))) << "only the file it names";
    QFile::remove(lock);
    EXPECT_FALSE(TFile::IsInUse(file));
}

} // namespace
} // namespace melvorn::output
