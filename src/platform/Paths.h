#pragma once

#include <QString>

// Where the Windows paths of the system live on Linux.
namespace melvorn::paths {

// Folder of the running program, or MELVORN_HOST_DIR when set; no trailing '/'.
QString hostDir();

// The folder that stands for the Windows folder ("c:\windows"):
// MELVORN_SYSTEM_DIR when set, else $XDG_CONFIG_HOME/melvorn, else
// ~/.config/melvorn. Created when missing, since the Windows folder always
// exists; no trailing '/'.
QString windowsDir();

// A Firebird connection string: "host:path" or "host/port:path", the host at
// least two characters long (a one-letter prefix is a drive letter).
bool isConnectionString(const QString &path);

// The local file for a path as the system writes it:
// - connection strings and drive-letter paths ("D:\dati\x.fdb", and any
//   "X:" path but the Windows folder) are returned unchanged: only the code
//   that handles drive letters deals with them;
// - "c:\windows" and what lies below it (any letter case) move into windowsDir();
// - '\' becomes '/', repeated separators become one;
// - every component that exists is spelled as it is on disk whatever the
//   letter case given ("report\x.LST" finds "Report/x.lst"); from the first
//   component that does not exist on, the spelling given is kept.
// Relative paths stay relative to the current folder.
QString toLocalPath(const QString &path);

// Folder and file name with one separator between them, whether or not the
// folder ends with '/' or '\'. An empty folder gives the name.
QString joinPath(const QString &folder, const QString &name);

} // namespace melvorn::paths
