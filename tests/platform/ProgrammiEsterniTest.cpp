/*
 * Checks how external programs are found and run. Windows program paths become programs of the
 * same base name in the folder named by MELVORN_PROGRAMS_DIR, and the office suite's program
 * folder is reached by following links from its launchers. The converter is run through a
 * throwaway profile with a locale taken from the format settings. Processes are run with both
 * output channels drained, standard output optionally sent to an appended file, and a start
 * failure reported. Each case sets MELVORN_PROGRAMS_DIR through a VariabileAmbiente object made in
 * the block or loop iteration that needs it.
 */
#include "platform/FormatSettings.h"
#include "platform/Processo.h"
#include "platform/ProgrammiEsterni.h"
#include "platform/ScritturaFile.h"
#include "support/FogliStandIn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failed expectations as quoted UTF-8 text instead of raw
// object bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::programmi {
namespace {

using test::VariabileAmbiente;

// Makes the parent folders, writes a tiny shell script by default and gives it owner read, write
// and execute bits, so that lookups treating the name as an installed program find it. An ASSERT
// failure here returns from crea only, not from the calling test.
void crea(const QString &file, const QByteArray &testo = "#!/bin/sh\nexit 0\n")
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testo);
    f.close();
    // Permissions are set after closing, and only owner bits are given, so group and others get
    // none.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ProgrammiEsterniTest, WindowsNamesBecomeTheProgramsFoundHere)
{
    // Three program folders: every program, only the suite's general launcher, and an empty one
    // for the not-found cases.
    QTemporaryDir tutti, soloSoffice, nessuno;
    for (const char *nome : {"localc", "soffice", "iconv"})
        crea(tutti.filePath(QString::fromLatin1(nome)));
    crea(soloSoffice.filePath(QStringLiteral("soffice")));
    // Each case names the folder MELVORN_PROGRAMS_DIR points to, the Windows-style name passed in
    // and the path expected back. The rows cover forward and back slashes, any letter case, a
    // drive letter, a bare name with ".exe", and a path that is not Windows-style and comes back
    // unchanged. The folder is held by reference; the QTemporaryDir objects outlive the array.
    struct Caso
    {
        const QTemporaryDir &cartella;
        QString programma;
        QString atteso;
    } casi[] = {
        {tutti, kScalcWindows, tutti.filePath(QStringLiteral("localc"))},
        {tutti, QStringLiteral("c:/program files/libreoffice/program/SCALC.EXE"), tutti.filePath(QStringLiteral("localc"))},
        {tutti, QStringLiteral("D:\\LibreOffice 7\\program\\scalc.exe"), tutti.filePath(QStringLiteral("localc"))},
        {tutti, QStringLiteral("C:\\Program Files\\LibreOffice\\program\\soffice.exe"), tutti.filePath(QStringLiteral("soffice"))},
        {tutti, QStringLiteral("iconv.exe"), tutti.filePath(QStringLiteral("iconv"))},
        // The suite without a spreadsheet launcher of its own opens files through soffice.
        {soloSoffice, kScalcWindows, soloSoffice.filePath(QStringLiteral("soffice"))},
        // Nothing found: a name that does not exist, so that checks of its presence fail.
        {nessuno, kScalcWindows, nessuno.filePath(QStringLiteral("localc"))},
        {nessuno, QStringLiteral("ICONV.EXE"), nessuno.filePath(QStringLiteral("iconv"))},
        {nessuno, QStringLiteral("/opt/calc/bin/calc"), QStringLiteral("/opt/calc/bin/calc")},
    };
    // The variable is set anew for every case before the lookup, and the program name is streamed
    // so a failure shows which row broke.
    for (const Caso &c : casi) {
        VariabileAmbiente dir("MELVORN_PROGRAMS_DIR", c.cartella.path());
        EXPECT_EQ(ProgrammaLocale(c.programma), c.atteso) << c.programma.toStdString();
    }
}

// The Debian layout: /usr/bin/soffice a link into the program folder, a
// spreadsheet launcher beside it (a link, or a script of its own).
TEST(ProgrammiEsterniTest, TheProgramFolderIsFoundThroughTheLinks)
{
    // Builds the layout under a temporary root: a program folder with soffice.bin and soffice,
    // bin/soffice as a relative link into it and bin/localc as a link to that link, and
    // script/localc as a script of its own whose sibling soffice is an absolute link into the
    // program folder.
    QTemporaryDir root;
    const QString programma = root.filePath(QStringLiteral("lib/libreoffice/program"));
    crea(programma + QStringLiteral("/soffice.bin"));
    crea(programma + QStringLiteral("/soffice"));
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString script = root.filePath(QStringLiteral("script"));
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::link(QStringLiteral("../lib/libreoffice/program/soffice"), bin + QStringLiteral("/soffice")));
    ASSERT_TRUE(QFile::link(QStringLiteral("soffice"), bin + QStringLiteral("/localc")));
    crea(script + QStringLiteral("/localc"));
    ASSERT_TRUE(QFile::link(programma + QStringLiteral("/soffice"), script + QStringLiteral("/soffice")));

    // The launcher link is followed through two hops: bin/localc to bin/soffice, then on into the
    // program folder.
    EXPECT_EQ(CartellaSofficeBin(bin + QStringLiteral("/localc")), programma);
    EXPECT_EQ(CartellaSofficeBin(bin + QStringLiteral("/soffice")), programma);
    EXPECT_EQ(CartellaSofficeBin(bin), programma);
    // The script launcher is not a link, so the folder is found through the soffice link beside
    // it.
    EXPECT_EQ(CartellaSofficeBin(script + QStringLiteral("/localc")), programma);
    EXPECT_EQ(CartellaSofficeBin(programma), programma);
    // A path under which nothing exists gives back its own folder; an empty path gives an empty
    // result.
    EXPECT_EQ(CartellaSofficeBin(root.filePath(QStringLiteral("altrove/localc"))), root.filePath(QStringLiteral("altrove")));
    EXPECT_EQ(CartellaSofficeBin(QString()), QString());
    {
        VariabileAmbiente dir("MELVORN_PROGRAMS_DIR", bin);
        EXPECT_EQ(CartellaSoffice(), programma);
    }
    {
        // A programs folder that does not exist leaves CartellaSoffice with an empty result.
        VariabileAmbiente dir("MELVORN_PROGRAMS_DIR", script + QStringLiteral("/vuota"));
        EXPECT_EQ(CartellaSoffice(), QString());
    }
    // The office suite this machine has (libreoffice-calc-nogui).
    VariabileAmbiente dir("MELVORN_PROGRAMS_DIR", QString());
    EXPECT_EQ(CartellaSoffice(), QStringLiteral("/usr/lib/libreoffice/program"));
}

TEST(ProgrammiEsterniTest, TheConverterRunsAgainAfterSettingUpItsFreshProfile)
{
    // SofficeFinto records each call it receives, the profile paths it was given and the LC_ALL it
    // ran under.
    test::SofficeFinto soffice;
    const processo::Esito esito = EseguiSoffice(soffice.cartella(), {QStringLiteral("--headless"), QStringLiteral("a b.csv")});
    EXPECT_TRUE(esito.riuscito());
    // One expected call is the profile option first, then the arguments as given (the space in "a
    // b.csv" stays in one argument), then "=="; the converter is expected to be called exactly
    // twice with these.
    const QStringList una = {QStringLiteral("-env:UserInstallation=file://<profilo>"), QStringLiteral("--headless"),
                             QStringLiteral("a b.csv"), QStringLiteral("==")};
    EXPECT_EQ(soffice.chiamate(), una + una);
    const QStringList profili = soffice.profili();
    // Both calls of one run share a single profile in the temporary folder, named with the
    // melvorn-soffice- prefix, and it is removed once the run ends.
    ASSERT_EQ(profili.size(), 2);
    EXPECT_EQ(profili[0], profili[1]);
    EXPECT_TRUE(profili[0].startsWith(QDir::tempPath() + QStringLiteral("/melvorn-soffice-"))) << profili[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(profili[0])) << "the profile is removed";
    // With the Italian settings applied, the converter runs under it_IT.UTF-8.
    EXPECT_EQ(soffice.lcAll(), QStringLiteral("it_IT.UTF-8"));

    // A second run has a profile of its own.
    format::settings().decimalSeparator = QLatin1Char('.');
    EseguiSoffice(soffice.cartella(), {QStringLiteral("--headless")});
    // The Italian settings are put back before any expectation, so an ASSERT failure below cannot
    // leave a dot separator for later tests.
    format::applyItalianSettings();
    // A dot as decimal separator switches the converter's locale to en_US.UTF-8.
    EXPECT_EQ(soffice.lcAll(), QStringLiteral("en_US.UTF-8"));
    // Two profiles per run make four; the third belongs to the second run and differs from the
    // first run's.
    ASSERT_EQ(soffice.profili().size(), 4);
    EXPECT_NE(soffice.profili()[2], profili[0]);
}

// Both outputs are read while the program runs: each far beyond what a
// pipe holds, written in turns.
TEST(ProgrammiEsterniTest, ProgramsWithLargeOutputsOnBothChannelsEnd)
{
    // 2000 lines of 100 zero-padded digits plus a newline, alternately on each channel: 2000 × 101
    // = 202000 bytes per channel. A runner reading one channel only until exit would leave the
    // child blocked on the other full pipe, and the exit code 4 would never come back.
    const processo::Esito esito = processo::esegui(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("for i in $(seq 1 2000); do printf '%0100d\\n' $i; printf '%0100d\\n' $i >&2; done; exit 4")});
    ASSERT_TRUE(esito.avviato);
    EXPECT_TRUE(esito.terminato);
    EXPECT_EQ(esito.codiceUscita, 4);
    EXPECT_EQ(esito.uscita.size(), 2000 * 101);
    EXPECT_EQ(esito.errori.size(), 2000 * 101);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("uscita.txt"));
    crea(file, "prima\n");
    // Second run: working folder set to the temporary folder and standard output sent to a file
    // opened for appending, while standard error is still captured in errori.
    processo::Opzioni opzioni;
    opzioni.cartella = dir.path();
    file::FileInCoda uscita(file);
    opzioni.descrittoreUscita = uscita.descrittore();
    const processo::Esito accodato =
        processo::esegui(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("pwd; echo guasto >&2")}, opzioni);
    EXPECT_TRUE(accodato.riuscito());
    EXPECT_EQ(accodato.errori, QByteArray("guasto\n"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The pwd line lands after the file's existing "prima" line, showing both the working folder
    // and the append.
    EXPECT_EQ(f.readAll(), "prima\n" + QFile::encodeName(dir.path()) + "\n");

    // A program that does not exist is not started, and the start error text is filled in.
    const processo::Esito mancante = processo::esegui(dir.filePath(QStringLiteral("nessuno")), {});
    EXPECT_FALSE(mancante.avviato);
    EXPECT_FALSE(mancante.erroreAvvio.isEmpty());
}

} // namespace
} // namespace melvorn::programmi
