#pragma once

#include <QString>

// Folder and file operations of the export roads. Paths are taken as the
// system writes them (paths::toLocalPath).
namespace melvorn::output {

class TDirectory final
{
public:
    static bool Exists(const QString &Cartella);
};

class TFile final
{
public:
    static bool Exists(const QString &File);
    // Copies Sorgente over Destinazione, which is replaced only once the
    // copy is whole. True on success.
    static bool Copy(const QString &Sorgente, const QString &Destinazione);
    static bool Delete(const QString &File);
    // Gives File the name NuovoNome (a name in File's folder, or a path)
    // when the two differ, replacing a file of that name. File goes only
    // once it stands under the new name; a failure throws ErroreEsportazione
    // naming both files and leaves File where it was.
    static void Move(const QString &File, const QString &NuovoNome);
    // True when the file exists and someone holds it: it cannot be read, an
    // exclusive lock (flock) on it cannot be had, or the office suite's lock
    // file ".~lock.<name>#" lies beside it.
    static bool IsInUse(const QString &File);
};

} // namespace melvorn::output
