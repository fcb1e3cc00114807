/*
 * Carries out the folder and file checks and the copy, delete, rename and in-use test of the
 * export roads, each first turning the given path into the system's form through locale. Copy and
 * the cross-device branch of Move share copia, which reads the whole source and writes it as the
 * destination, turning a file error into a reason text rather than an exception. Move tries one
 * rename and falls back to copying only when rename reports EXDEV. IsInUse looks for a lock file
 * beside the target, then tries an exclusive lock that does not wait.
 */
#include "output/File.h"

#include "output/ErroreEsportazione.h"
#include "platform/ErroreSistema.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace melvorn::output {

namespace {

QString locale(const QString &percorso) { return paths::toLocalPath(percorso); }

// The source's bytes as the whole destination (file::FileIntero). False
// with the Italian reason.
bool copia(const QString &sorgente, const QString &destinazione, QString &motivo)
{
    try {
        // The source is read whole before scriviIntero is called, so an unreadable source fails
        // before the destination is touched.
        file::scriviIntero(destinazione, file::leggiIntero(sorgente));
        return true;
    } catch (const file::ErroreFile &e) {
        motivo = e.messaggio();
        return false;
    }
}

} // namespace

bool TDirectory::Exists(const QString &Cartella)
{
    // An empty name is false without asking the file system.
    return !Cartella.isEmpty() && QFileInfo(locale(Cartella)).isDir();
}

bool TFile::Exists(const QString &File)
{
    return !File.isEmpty() && QFileInfo(locale(File)).isFile();
}

bool TFile::Copy(const QString &Sorgente, const QString &Destinazione)
{
    QString motivo;
    return copia(locale(Sorgente), locale(Destinazione), motivo);
}

bool TFile::Delete(const QString &File)
{
    return QFile::remove(locale(File));
}

void TFile::Move(const QString &File, const QString &NuovoNome)
{
    const QString da = locale(File);
    // A name with '/' or '\' is a path; a bare name stays in File's folder: "/tmp/a.txt" renamed
    // "RISP.CSV" gives "/tmp/RISP.CSV".
    const QString nome = NuovoNome.contains(QLatin1Char('/')) || NuovoNome.contains(QLatin1Char('\\'))
        ? locale(NuovoNome)
        : QFileInfo(da).dir().filePath(NuovoNome);
    if (QFileInfo(da).absoluteFilePath() == QFileInfo(nome).absoluteFilePath())
        return;
    // One step where the two lie on one file system; else a copy, and the
    // source goes only once the copy is in place.
    if (std::rename(QFile::encodeName(da).constData(), QFile::encodeName(nome).constData()) == 0)
        return;
    // errno is saved at once; motivo starts as the system's reason, and copia replaces it with its
    // own when the copy fails too.
    const int errore = errno;
    QString motivo = sistema::causa(errore);
    // Any error other than EXDEV throws at once; after a good copy the source's removal is not
    // checked.
    if (errore == EXDEV && copia(da, nome, motivo)) {
        QFile::remove(da);
        return;
    }
    throw ErroreEsportazione(
        QStringLiteral("Impossibile spostare il file \"%1\" in \"%2\":\r\n%3").arg(File, NuovoNome, motivo));
}

bool TFile::IsInUse(const QString &File)
{
    const QString percorso = locale(File);
    const QFileInfo info(percorso);
    if (!info.isFile())
        return false;
    // For "RISP.CSV" the lock file looked for is ".~lock.RISP.CSV#".
    if (QFileInfo::exists(info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#'))))
        return true;
    const int fd = ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened for reading counts as in use.
    if (fd < 0)
        return true;
    // LOCK_NB answers at once: a lock held elsewhere fails instead of waiting.
    const bool libero = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // releases the lock
    return !libero;
}

} // namespace melvorn::output
