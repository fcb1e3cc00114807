/*
 * Maps paths written Windows-style to local paths. Connection strings and drive-letter paths pass
 * through unchanged. A "c:\windows" prefix is redirected to the per-user folder from windowsDir().
 * Other paths get '/' separators, and each component is matched on disk without regard to letter
 * case. hostDir and windowsDir read an environment override first, and joinPath joins with one
 * separator.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace melvorn::paths {
namespace {

QString withoutTrailingSlash(QString path)
{
    // A lone "/" is kept, so the root never becomes empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString fromEnvironment(const char *name)
{
    return withoutTrailingSlash(qEnvironmentVariable(name));
}

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

bool isDrivePath(const QString &path)
{
    // Only an ASCII letter followed by ':' counts, so "C:foo" is a drive path and a non-ASCII
    // letter is not.
    return path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == QLatin1Char(':');
}

// Length of the "c:\windows" prefix when the path starts with it, else 0.
qsizetype windowsPrefixLength(const QString &path)
{
    static const QString prefix = QStringLiteral("c:\\windows");
    if (path.size() < prefix.size())
        return 0;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        // Either separator matches a separator in the prefix, and letters compare lower-cased:
        // "C:/Windows/x" gives 10, while "c:\windowsxp" gives 0 because the next character is no
        // separator.
        const bool same = isSeparator(prefix[i]) ? isSeparator(path[i])
                                                 : path[i].toLower() == prefix[i];
        if (!same)
            return 0;
    }
    if (path.size() > prefix.size() && !isSeparator(path[prefix.size()]))
        return 0;
    return prefix.size();
}

bool existsOnDisk(const QString &path)
{
    const QFileInfo info(path);
    // A dangling symbolic link counts as existing, so its name is kept as written.
    return info.exists() || info.isSymLink();
}

// The entry of `folder` named like `name` whatever its letter case; empty when none.
QString findEntry(const QString &folder, const QString &name)
{
    // An empty folder means the current directory, for relative paths. Sorting by name makes the
    // choice among names that differ only in case the same on every call.
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

// `path` uses '/' only; `base` is the already resolved part before it.
QString resolveCase(const QString &base, const QString &path)
{
    QString result = base;
    bool missing = false;
    // SkipEmptyParts collapses "a//b" into a/b.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString folder = result;
        if (!result.isEmpty() && !result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        // Once a component is not found, later ones are appended as written, since there is no
        // folder left to list. "." and ".." stay literal, and a name that exists in its exact case
        // skips the listing.
        if (missing || part == QLatin1String(".") || part == QLatin1String("..")
            || existsOnDisk(result + part)) {
            result += part;
            continue;
        }
        const QString found = findEntry(folder, part);
        missing = found.isEmpty();
        result += missing ? part : found;
    }
    // A trailing slash in the input is kept in the result.
    if (path.endsWith(QLatin1Char('/')) && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

} // namespace

QString hostDir()
{
    // Falls back from the environment to the application's folder, and to /proc/self/exe when no
    // QCoreApplication exists.
    const QString fromEnv = fromEnvironment("MELVORN_HOST_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString windowsDir()
{
    QString dir = fromEnvironment("MELVORN_SYSTEM_DIR");
    if (dir.isEmpty()) {
        const QString config = fromEnvironment("XDG_CONFIG_HOME");
        dir = (config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config)
            + QStringLiteral("/melvorn");
    }
    // The folder is created on every call; the result of mkpath is not checked.
    QDir().mkpath(dir);
    return dir;
}

bool isConnectionString(const QString &path)
{
    // A host name, an optional "/segment", then ':'. The length test rules out a drive letter,
    // since "C:" matches with length 2, while "db:" has length 3 and counts.
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*(/[A-Za-z0-9._-]+)?:"));
    const QRegularExpressionMatch m = host.match(path);
    return m.hasMatch() && m.capturedLength() > 2;
}

QString toLocalPath(const QString &path)
{
    if (path.isEmpty() || isConnectionString(path))
        return path;
    const qsizetype windows = windowsPrefixLength(path);
    if (windows > 0) {
        // "c:\windows\App.ini" leaves "/App.ini", which is resolved under windowsDir();
        // "c:\windows" alone gives windowsDir() itself.
        QString rest = path.mid(windows);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return resolveCase(windowsDir(), rest);
    }
    // Drive letters other than the redirected prefix come back unchanged, backslashes included.
    if (isDrivePath(path))
        return path;
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute path is resolved from "/", a relative one from the current directory.
    return resolveCase(local.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString(), local);
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    // Leading separators of the name are dropped and one '/' is added unless the folder already
    // ends in a separator: ("a", "\\b") gives "a/b". An empty folder returns the name unchanged.
    qsizetype skip = 0;
    while (skip < name.size() && isSeparator(name[skip]))
        ++skip;
    const QString rest = name.mid(skip);
    return isSeparator(folder.back()) ? folder + rest : folder + QLatin1Char('/') + rest;
}

} // namespace melvorn::paths
