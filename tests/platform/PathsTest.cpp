/*
 * Tests how melvorn::paths turns Windows-style paths into local ones. A path under c:\windows maps
 * into the system folder, existing components are matched without regard to case, and connection
 * strings and other drive paths pass unchanged. It also covers the host and Windows folder lookups
 * driven by environment variables, and joinPath. EnvVar sets a variable for one scope and restores
 * it, and the fixture builds a small tree of real files for the case matching to find.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace melvorn::paths {
namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar
{
public:
    // Remembers whether the variable existed, so the destructor can unset it again instead of
    // leaving it set to an empty value.
    EnvVar(const char *name, const std::optional<QString> &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            qputenv(m_name, m_old->toLocal8Bit());
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QString> m_old;
};

class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Doppio and doppio differ only in case, for the exact-match rule. Each file is created
        // empty, after its folders.
        for (const char *file : {"host/Report/ZemLista.TXT", "host/Dati.ini", "host/bin/Report/KVTTemp.lst",
                                 "host/Doppio/a", "host/doppio/b", "system/quorvel.ini"}) {
            const QString path = root.filePath(QString::fromLatin1(file));
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        host = root.filePath(QStringLiteral("host"));
        system = root.filePath(QStringLiteral("system"));
    }

    QTemporaryDir root;
    QString host;
    QString system;
};

TEST_F(PathsTest, MapsWindowsStylePaths)
{
    // The system folder comes from MELVORN_SYSTEM_DIR, so c:\windows maps to the fixture's system
    // folder.
    const EnvVar sys("MELVORN_SYSTEM_DIR", root.filePath(QStringLiteral("system")));
    struct Case { QString given, expected; };
    // Existing components take their spelling on disk; from the first missing one onward
    // everything stays as given, so \report\Nuova\Stampa.Lst becomes /Report/Nuova/Stampa.Lst.
    // Doubled separators collapse, and c:\windowsx shows the match needs a whole component.
    const Case cases[] = {
        // the Windows folder, any letter case
        {QStringLiteral("c:\\windows\\quorvel.ini"), system + QStringLiteral("/quorvel.ini")},
        {QStringLiteral("C:\\WINDOWS\\QUORVEL.INI"), system + QStringLiteral("/quorvel.ini")},
        {QStringLiteral("c:/Windows/Nuovo.ini"), system + QStringLiteral("/Nuovo.ini")},
        {QStringLiteral("c:\\windows"), system},
        {QStringLiteral("c:\\windows\\"), system + QStringLiteral("/")},
        // existing components found whatever their case; new ones as given
        {host + QStringLiteral("\\report\\zemlista.txt"), host + QStringLiteral("/Report/ZemLista.TXT")},
        {host + QStringLiteral("\\BIN\\report\\KVTTemp.LST"), host + QStringLiteral("/bin/Report/KVTTemp.lst")},
        {host + QStringLiteral("/dati.INI"), host + QStringLiteral("/Dati.ini")},
        {host + QStringLiteral("\\report\\Nuova\\Stampa.Lst"), host + QStringLiteral("/Report/Nuova/Stampa.Lst")},
        {host + QStringLiteral("\\\\report\\\\"), host + QStringLiteral("/Report/")},
        // an exact match wins over another spelling
        {host + QStringLiteral("/doppio/b"), host + QStringLiteral("/doppio/b")},
        {host + QStringLiteral("/Doppio/a"), host + QStringLiteral("/Doppio/a")},
        // passed unchanged
        {QStringLiteral("server01:c:\\dati\\ditta1.fdb"), QStringLiteral("server01:c:\\dati\\ditta1.fdb")},
        {QStringLiteral("localhost/3051:/tmp/x.fdb"), QStringLiteral("localhost/3051:/tmp/x.fdb")},
        {QStringLiteral("d:\\dati\\ditta1.fdb"), QStringLiteral("d:\\dati\\ditta1.fdb")},
        {QStringLiteral("c:\\dati\\ditta1.fdb"), QStringLiteral("c:\\dati\\ditta1.fdb")},
        {QStringLiteral("c:\\windowsx\\a.ini"), QStringLiteral("c:\\windowsx\\a.ini")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toLocalPath(c.given), c.expected) << c.given.toStdString();
}

TEST_F(PathsTest, RelativePathsStayRelative)
{
    const QString old = QDir::currentPath();
    // Relative paths are matched against the current folder, so the test moves into the host
    // folder and back.
    ASSERT_TRUE(QDir::setCurrent(host));
    EXPECT_EQ(toLocalPath(QStringLiteral("report\\ZEMLISTA.txt")), QStringLiteral("Report/ZemLista.TXT"));
    EXPECT_EQ(toLocalPath(QStringLiteral("user\\user.fdb")), QStringLiteral("user/user.fdb"));
    // '..' stays in the result, yet the components after it are still matched on disk.
    EXPECT_EQ(toLocalPath(QStringLiteral("bin\\..\\Report\\zemlista.txt")), QStringLiteral("bin/../Report/ZemLista.TXT"));
    QDir::setCurrent(old);
}

TEST_F(PathsTest, ConnectionStringsNeedAHostOfTwoCharacters)
{
    // A host of at least two characters must come before ':', so a drive letter like c: is not
    // one, and neither is a path that starts with '/'.
    EXPECT_TRUE(isConnectionString(QStringLiteral("db:/srv/x.fdb")));
    EXPECT_TRUE(isConnectionString(QStringLiteral("192.168.1.10/3050:c:\\x.fdb")));
    EXPECT_FALSE(isConnectionString(QStringLiteral("c:\\x.fdb")));
    EXPECT_FALSE(isConnectionString(QStringLiteral("/srv/db:x.fdb")));
    EXPECT_FALSE(isConnectionString(QStringLiteral("x.fdb")));
}

TEST_F(PathsTest, HostAndWindowsFolders)
{
    {
        // A trailing slash in MELVORN_HOST_DIR is dropped. Without the variable, the program's own
        // folder is used.
        const EnvVar hostVar("MELVORN_HOST_DIR", host + QStringLiteral("/"));
        EXPECT_EQ(hostDir(), host);
    }
    {
        const EnvVar hostVar("MELVORN_HOST_DIR", std::nullopt);
        EXPECT_EQ(hostDir(), QCoreApplication::applicationDirPath());
    }
    const QString config = root.filePath(QStringLiteral("config"));
    {
        // With no system folder set, windowsDir falls back to XDG_CONFIG_HOME/melvorn and creates
        // it, then to HOME/.config/melvorn. MELVORN_SYSTEM_DIR wins whenever it is set.
        const EnvVar sys("MELVORN_SYSTEM_DIR", std::nullopt);
        const EnvVar xdg("XDG_CONFIG_HOME", config);
        EXPECT_EQ(windowsDir(), config + QStringLiteral("/melvorn"));
        EXPECT_TRUE(QFileInfo(config + QStringLiteral("/melvorn")).isDir());
    }
    {
        const EnvVar sys("MELVORN_SYSTEM_DIR", std::nullopt);
        const EnvVar xdg("XDG_CONFIG_HOME", std::nullopt);
        const EnvVar home("HOME", root.path());
        EXPECT_EQ(windowsDir(), root.path() + QStringLiteral("/.config/melvorn"));
    }
    const EnvVar sys("MELVORN_SYSTEM_DIR", system);
    EXPECT_EQ(windowsDir(), system);
}

TEST(JoinPath, OneSeparatorWhateverTheFolderEndsWith)
{
    // joinPath leaves exactly one separator between the parts and keeps backslashes as given. An
    // empty folder returns the name alone.
    EXPECT_EQ(joinPath(QStringLiteral("/a/b"), QStringLiteral("x.txt")), QStringLiteral("/a/b/x.txt"));
    EXPECT_EQ(joinPath(QStringLiteral("/a/b/"), QStringLiteral("x.txt")), QStringLiteral("/a/b/x.txt"));
    EXPECT_EQ(joinPath(QStringLiteral("c:\\bin\\"), QStringLiteral("Report\\x.lst")), QStringLiteral("c:\\bin\\Report\\x.lst"));
    EXPECT_EQ(joinPath(QStringLiteral("/a"), QStringLiteral("/x.txt")), QStringLiteral("/a/x.txt"));
    EXPECT_EQ(joinPath(QString(), QStringLiteral("x.txt")), QStringLiteral("x.txt"));
}

} // namespace
} // namespace melvorn::paths
