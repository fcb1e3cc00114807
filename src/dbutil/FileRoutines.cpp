/*
 * Resolves and creates folders and reads the shared INI data. Paths arrive as system-style text
 * and are mapped with paths::toLocalPath before the file system is touched. A folder that cannot
 * be created is reported as a FileError carrying an Italian message for the user.
 */
#include "dbutil/FileRoutines.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace melvorn::dbutil {

namespace {

// An ASCII letter followed by a colon; the check on 0x80 rejects accented letters.
bool isDrivePath(const QString &path)
{
    return path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == QLatin1Char(':');
}

} // namespace

FileError::FileError(const QString &message) : std::runtime_error(message.toStdString()) {}

void CreaDirectory(const QString &Path)
{
    // The checks run on the mapped path, and isDir confirms that a folder now exists there.
    const QString local = paths::toLocalPath(Path);
    // A drive letter other than the Windows folder's has no place on this system.
    if (local.isEmpty() || isDrivePath(local) || !QDir().mkpath(local) || !QFileInfo(local).isDir())
        throw FileError(QStringLiteral("Impossibile creare la cartella \"%1\"").arg(Path));
}

QString PercorsoFileIni(const QString &ExePath)
{
    QString folder = ExePath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Keeps the text up to the last slash, so "C:\prog\host.exe" gives "C:/prog/"; with no slash
    // it becomes empty and the fallback is returned.
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')) + 1);
    const QString iniFolder = paths::joinPath(folder, QStringLiteral("ini_log_err"));
    if (!folder.isEmpty() && QFileInfo(paths::toLocalPath(iniFolder)).isDir())
        return paths::joinPath(iniFolder, QStringLiteral("quorvel.ini"));
    return QStringLiteral("c:\\windows\\quorvel.ini");
}

QStringList LeggiUtentiIni()
{
    const QString path = paths::toLocalPath(paths::joinPath(paths::hostDir(), QStringLiteral("NOMIDIT\\UTENTI.INI")));
    return IniFile(path).sections();
}

} // namespace melvorn::dbutil
