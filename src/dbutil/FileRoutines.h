#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// Folders and the shared INI files.
namespace melvorn::dbutil {

// A folder or file operation failed; the message is meant for the user.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Creates the folder (a path as the system writes it, see paths::toLocalPath)
// with all missing parent folders. The process's current folder is left as
// it is: it belongs to the host. Throws FileError when the folder cannot be
// created.
void CreaDirectory(const QString &Path);

// The path of the shared INI file: "c:\windows\quorvel.ini", or, when the
// folder of ExePath (the host program) holds a sub-folder "ini_log_err",
// the file "quorvel.ini" in that sub-folder. Callers map the text with
// paths::toLocalPath before opening it.
QString PercorsoFileIni(const QString &ExePath);

// The section names (user names) of host folder + "NOMIDIT\UTENTI.INI";
// empty when the file is missing.
QStringList LeggiUtentiIni();

} // namespace melvorn::dbutil
