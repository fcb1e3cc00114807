/*
 * Checks the file helpers in three parts. CreaDirectory builds nested folders from a path with
 * backslash or slash separators, leaves the working directory alone, accepts an existing folder
 * given in another letter case, and throws FileError on failure. PercorsoFileIni returns a fixed
 * path unless a folder called ini_log_err, in any case, sits beside the executable. LeggiUtentiIni
 * lists the section names of nomidit/utenti.ini under the folder named by MELVORN_HOST_DIR.
 * ScopedEnv puts that variable back after the test.
 */
#include "dbutil/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace melvorn::dbutil {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    // Whether the variable was set is read before qputenv, so the destructor can tell "restore"
    // from "remove".
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        m_old = qEnvironmentVariable(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        // A variable that was absent is unset rather than set to empty, since an empty value still
        // counts as set.
        if (m_wasSet)
            qputenv(m_name, m_old.toLocal8Bit());
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QString m_old;
};

TEST(FileRoutinesTest, CreaDirectoryCreatesParentsAndKeepsTheCurrentFolder)
{
    QTemporaryDir root;
    const QString before = QDir::currentPath();
    // The tail uses backslashes on a slash-separated root, so mixed separators must be accepted.
    const QString target = root.path() + QStringLiteral("\\QUERY\\RISPTMP\\SUMPROG");
    CreaDirectory(target);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("QUERY/RISPTMP/SUMPROG"))).isDir());
    EXPECT_EQ(QDir::currentPath(), before);
    // An existing folder is fine, whatever the letter case given.
    CreaDirectory(root.path() + QStringLiteral("/query/risptmp/sumprog"));
    // A single QUERY entry shows that the lower-case call reused the existing tree instead of
    // making a second one.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("QUERY")});
}

TEST(FileRoutinesTest, CreaDirectoryReportsFailures)
{
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("occupato")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        // The parent is a plain file, so no folder can be made under it; the message quotes the
        // whole path as given.
        CreaDirectory(file.fileName() + QStringLiteral("/sotto"));
        FAIL() << "no error";
    } catch (const FileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile creare la cartella \"%1/sotto\"").arg(file.fileName()));
    }
    EXPECT_THROW(CreaDirectory(QStringLiteral("D:\\dati")), FileError);
    EXPECT_THROW(CreaDirectory(QString()), FileError);
}

TEST(FileRoutinesTest, PercorsoFileIni)
{
    QTemporaryDir host;
    const QString exe = host.filePath(QStringLiteral("melvorn-host"));
    // With no ini_log_err folder beside the executable, the fixed Windows path comes back.
    EXPECT_EQ(PercorsoFileIni(exe), QStringLiteral("c:\\windows\\quorvel.ini"));
    // A file of that name is not the folder.
    QFile file(host.filePath(QStringLiteral("ini_log_err")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(PercorsoFileIni(exe), QStringLiteral("c:\\windows\\quorvel.ini"));
    ASSERT_TRUE(file.remove());
    // The folder exists only in upper case, yet it is found, and the returned path spells it in
    // lower case.
    ASSERT_TRUE(QDir(host.path()).mkdir(QStringLiteral("INI_LOG_ERR")));
    EXPECT_EQ(PercorsoFileIni(exe), host.filePath(QStringLiteral("ini_log_err/quorvel.ini")));
}

TEST(FileRoutinesTest, LeggiUtentiIni)
{
    QTemporaryDir host;
    ScopedEnv env("MELVORN_HOST_DIR", host.path());
    // With no nomidit folder, the result is an empty list rather than an error.
    EXPECT_TRUE(LeggiUtentiIni().isEmpty());
    ASSERT_TRUE(QDir(host.path()).mkdir(QStringLiteral("nomidit")));
    QFile ini(host.filePath(QStringLiteral("nomidit/utenti.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // CRLF line ends; the key line is skipped and the sections come back in file order.
    ini.write("[01MARIO]\r\nA=1\r\n[02ANNA]\r\n");
    ini.close();
    EXPECT_EQ(LeggiUtentiIni(), (QStringList{QStringLiteral("01MARIO"), QStringLiteral("02ANNA")}));
}

} // namespace
} // namespace melvorn::dbutil
