/*
 * Tests IniFile, which loads a whole INI file into memory and answers readString, sections, keys,
 * hasSection and hasKey without regard to case. Changes are written back only on save. A rewrite
 * keeps unrelated lines, comments and the existing spelling of names, writes every line end as
 * CRLF, and keeps the encoding the file was read in. A failed save throws IniFileError and leaves
 * the old file in place. Each test gets its own QTemporaryDir, so files never collide between
 * tests.
 */
#include "platform/IniFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace melvorn {
namespace {

class IniFileTest : public ::testing::Test
{
protected:
    QString pathOf(const QString &name) const { return dir.filePath(name); }

    // Writes raw bytes so each test controls the exact encoding and line ends. The file closes
    // when f goes out of scope, before its path is handed to IniFile.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(pathOf(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    static QByteArray read(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Created for each test and removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

// A file as found in the field: mixed line ends, comments, a key before any
// section, blanks around names and values, paths with backslashes.
const QByteArray kSample =
    "; archivi della ditta\r\n"
    "orfana=1\r\n"
    "[Archivio]\r\n"
    "Nome Server = server01\r\n"
    "Path=c:\\dati\\ditta1\\archivio.fdb\n"
    "Cartella=c:\\dati\\\r\n"
    "\r\n"
    "[ditta1]\n"
    "Filtro=ANNO=2024 AND MESE=3\r\n"
    "strana riga senza uguale\r\n"
    "Vuota=\r\n";

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase)
{
    const IniFile ini(write(QStringLiteral("dati.ini"), kSample));
    struct Case { const char *section, *key, *expected; };
    // Section and key names are trimmed and compared without case. A key before the first section
    // and a line without '=' cannot be read as keys, and only the first '=' splits a line, as
    // Filtro shows.
    const Case cases[] = {
        {"Archivio", "Nome Server", "server01"},
        {"ARCHIVIO", "nome server", "server01"},
        {" archivio ", "PATH", "c:\\dati\\ditta1\\archivio.fdb"},
        {"Archivio", "Cartella", "c:\\dati\\"},
        {"DITTA1", "filtro", "ANNO=2024 AND MESE=3"},
        {"ditta1", "Vuota", ""},
        {"Archivio", "orfana", "<def>"},
        {"ditta1", "strana riga senza uguale", "<def>"},
        {"Manca", "Path", "<def>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<def>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    // sections and keys return names in file order, spelled as on disk rather than as in the
    // query.
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Archivio"), QStringLiteral("ditta1")}));
    EXPECT_EQ(ini.keys(QStringLiteral("archivio")),
              QStringList({QStringLiteral("Nome Server"), QStringLiteral("Path"), QStringLiteral("Cartella")}));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("DITTA1")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("orfana")));
    EXPECT_TRUE(ini.hasKey(QStringLiteral("ditta1"), QStringLiteral("VUOTA")));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("ditta1"), QStringLiteral("Path")));
}

TEST_F(IniFileTest, RewriteKeepsOtherLinesAndSpelling)
{
    // Writing through a differently cased name updates the existing key in place and keeps 'Nome
    // Server' as spelled. A new key goes at the end of its section, before the blank line, and a
    // new section goes at the end of the file. Only the rewritten line loses its blanks around
    // '='.
    IniFile ini(write(QStringLiteral("dati.ini"), kSample));
    ini.writeString(QStringLiteral("ARCHIVIO"), QStringLiteral("nome server"), QStringLiteral("server02"));
    ini.writeString(QStringLiteral("archivio"), QStringLiteral("Nuova Chiave"), QStringLiteral("d:\\x\\"));
    ini.writeString(QStringLiteral("Ditta2"), QStringLiteral("Programma"), QStringLiteral("a=b"));
    ini.save();
    EXPECT_EQ(read(ini.path()),
              QByteArray("; archivi della ditta\r\n"
                         "orfana=1\r\n"
                         "[Archivio]\r\n"
                         "Nome Server=server02\r\n"
                         "Path=c:\\dati\\ditta1\\archivio.fdb\r\n"
                         "Cartella=c:\\dati\\\r\n"
                         "Nuova Chiave=d:\\x\\\r\n"
                         "\r\n"
                         "[ditta1]\r\n"
                         "Filtro=ANNO=2024 AND MESE=3\r\n"
                         "strana riga senza uguale\r\n"
                         "Vuota=\r\n"
                         "[Ditta2]\r\n"
                         "Programma=a=b\r\n"));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndSaveCreatesItInWindows1252)
{
    const QString path = pathOf(QStringLiteral("quorvel.ini"));
    // A missing file is not an error: it reads as empty until save creates it.
    IniFile ini(path);
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("x"));

    ini.writeString(QStringLiteral("Società"), QStringLiteral("Note"), QStringLiteral("perché € \u4e2d"));
    ini.save();
    // Characters outside Windows-1252 are saved as '?', so the Chinese character cannot be read
    // back, while the accented letters and the euro sign survive.
    EXPECT_EQ(read(path), QByteArray("[Societ\xe0]\r\nNote=perch\xe9 \x80 ?\r\n"));

    const IniFile reread(path);
    EXPECT_EQ(reread.readString(QStringLiteral("SOCIETÀ"), QStringLiteral("note")), QStringLiteral("perché € ?"));
    // Only the target file is left in the folder, so save leaves no temporary or backup file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("quorvel.ini")));
}

TEST_F(IniFileTest, RejectsWhatTheFormatCannotHold)
{
    IniFile ini(pathOf(QStringLiteral("x.ini")));
    // Each of these would produce text that reads back differently: a line break in a value, ']'
    // in a section name, '=' in a key, or a blank key. Nothing from the refused writes is kept.
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\r\nb")), std::invalid_argument);
    EXPECT_THROW(ini.writeString(QStringLiteral("S]"), QStringLiteral("K"), QStringLiteral("v")), std::invalid_argument);
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral("K=1"), QStringLiteral("v")), std::invalid_argument);
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("v")), std::invalid_argument);
    EXPECT_TRUE(ini.sections().isEmpty());
}

TEST_F(IniFileTest, FailedSaveThrowsAndLeavesTheOldFile)
{
    // A folder that does not exist makes save throw IniFileError instead of dropping the change
    // without notice.
    IniFile missingFolder(pathOf(QStringLiteral("manca/x.ini")));
    missingFolder.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_THROW(missingFolder.save(), IniFileError);

    // A write that fails half-way (file size limit) must not replace the old file.
    const QString path = write(QStringLiteral("dati.ini"), "[S]\r\nK=old\r\n");
    IniFile ini(path);
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QString(100000, QLatin1Char('x')));
    // A 4096-byte file size limit makes the write of the 100000-character value fail part-way.
    // SIGXFSZ is ignored so the process gets a write error instead of being killed. Both the limit
    // and the handler are restored before the checks.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(ini.save(), IniFileError);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(read(path), QByteArray("[S]\r\nK=old\r\n"));
    // The lone remaining file shows that no partly written copy was left next to the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("dati.ini")));
}

// The same text in each encoding Windows reads an INI file in: the values
// come out alike, and a rewrite keeps the encoding and its mark.
struct CasoCodifica
{
    const char *nome;
    IniFile::Encoding codifica;
    // Builds the bytes of a text in this encoding, mark included. It produces both the input file
    // and the expected output.
    QByteArray (*codifica_)(const QString &);
};

// Puts a byte order mark in front of the text as encoded by Qt.
QByteArray conMarca(const char *marca, QStringConverter::Encoding codifica, const QString &testo)
{
    return QByteArray(marca) + QStringEncoder(codifica)(testo);
}

const CasoCodifica kCodifiche[] = {
    {"Windows1252", IniFile::Encoding::Windows1252, [](const QString &t) { return win1252::encode(t); }},
    {"Utf8WithBom", IniFile::Encoding::Utf8, [](const QString &t) { return conMarca("\xEF\xBB\xBF", QStringConverter::Utf8, t); }},
    {"Utf16LeWithBom", IniFile::Encoding::Utf16LE, [](const QString &t) { return conMarca("\xFF\xFE", QStringConverter::Utf16LE, t); }},
    {"Utf16BeWithBom", IniFile::Encoding::Utf16BE, [](const QString &t) { return conMarca("\xFE\xFF", QStringConverter::Utf16BE, t); }},
};

TEST_F(IniFileTest, ReadsEveryEncodingWithAByteOrderMarkAndWritesItBackSo)
{
    const QString testo = QStringLiteral("[CONFIG]\r\nNome Server=srv\r\nPercorsoDatabase=d:\\dati\\società\r\n"
                                         "Nota=€\r\n");
    // The same file name is rewritten on each pass, so each encoding starts from fresh bytes.
    for (const CasoCodifica &c : kCodifiche) {
        SCOPED_TRACE(c.nome);
        const QString path = write(QStringLiteral("dati.ini"), c.codifica_(testo));
        IniFile ini(path);
        // The encoding is detected from the mark when the file is opened, and bytes without a mark
        // are taken as Windows-1252.
        EXPECT_EQ(ini.encoding(), c.codifica);
        EXPECT_EQ(ini.readString(QStringLiteral("config"), QStringLiteral("NOME SERVER")), QStringLiteral("srv"));
        EXPECT_EQ(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("PercorsoDatabase")),
                  QStringLiteral("d:\\dati\\società"));
        EXPECT_EQ(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("Nota")), QStringLiteral("€"));

        ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("Alias"), QStringLiteral("ditta1"));
        ini.save();
        // The new key is appended with CRLF, and the whole file is encoded again with the same
        // mark.
        EXPECT_EQ(read(path), c.codifica_(testo + QStringLiteral("Alias=ditta1\r\n")));
    }
}

TEST_F(IniFileTest, EnclosingQuotesGoOnlyWhenAskedAndOnlyOnePair)
{
    const QString path = write(QStringLiteral("dati.ini"), "[CONFIG]\r\nA=\"srv\"\r\nB=\"\"x\"\"\r\nC=\"\r\n"
                                                           "D=\"a\" b\r\nE = \"  spazi  \" \r\nF=\"\"\r\n");
    struct Caso { const char *chiave, *comeScritto, *senzaVirgolette; };
    // Strip removes only one pair of quotes that opens and closes the trimmed value. An unmatched
    // quote, or one that does not end the value, stays, as C and D show. Without Strip the trimmed
    // value is returned as written.
    const Caso casi[] = {
        {"A", "\"srv\"", "srv"},
        {"B", "\"\"x\"\"", "\"x\""},
        {"C", "\"", "\""},
        {"D", "\"a\" b", "\"a\" b"},
        {"E", "\"  spazi  \"", "  spazi  "},
        {"F", "\"\"", ""},
    };
    const IniFile comeScritto(path);
    const IniFile senza(path, IniFile::Quotes::Strip);
    for (const Caso &c : casi) {
        const QString chiave = QString::fromLatin1(c.chiave);
        EXPECT_EQ(comeScritto.readString(QStringLiteral("CONFIG"), chiave), QString::fromLatin1(c.comeScritto)) << c.chiave;
        EXPECT_EQ(senza.readString(QStringLiteral("CONFIG"), chiave), QString::fromLatin1(c.senzaVirgolette)) << c.chiave;
    }
}

TEST_F(IniFileTest, UnreadableFileThrows)
{
    QDir(dir.path()).mkdir(QStringLiteral("cartella.ini"));
    // A folder where the file should be cannot be read, so the constructor throws; a missing file,
    // by contrast, does not.
    EXPECT_THROW(IniFile(pathOf(QStringLiteral("cartella.ini"))), IniFileError);
}

} // namespace
} // namespace melvorn
