#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>

class QIODevice;

// The two ways the system writes a file, so that a link planted at a name
// (a shared folder, a folder the label printer reads) never sends the
// write elsewhere:
// - a file written whole is made beside its name and renamed over it: a
//   link at the name is replaced, what it points to is untouched;
// - a file appended to is opened without following a link at its name: a
//   link there is refused.
// What a run makes beside the user's files carries a name of our own
// (".melvorn-" and a random tag) and stays locked while the run lives; the
// next write in that folder removes what dead runs left, never what a live
// run (here or on another workstation) still holds.
namespace melvorn::file {

// A file or folder operation failed: the Italian sentence for the user,
// naming the file or folder, and the system's code.
class ErroreFile : public std::runtime_error
{
public:
    ErroreFile(const QString &messaggio, int codice);
    const QString &messaggio() const { return m_messaggio; }
    int codice() const { return m_codice; }

private:
    QString m_messaggio;
    int m_codice;
};

// Runs `fare`; a file failure comes out as an E, the error of the caller's
// layer, with the same Italian text. A value `fare` makes is handed back
// as it is (not copied).
template <class E, class F>
decltype(auto) comeErrore(F &&fare)
{
    try {
        return std::forward<F>(fare)();
    } catch (const ErroreFile &e) {
        throw E(e.messaggio());
    }
}

// A file written whole. The constructor makes the new file beside the name;
// conferma() syncs it to the disk, gives it the permissions of the file it
// replaces and renames it over the name, so that a crash leaves the earlier
// file or the whole new one. Without conferma() (a failure, an exception)
// the new file goes and the earlier one stays. Throws ErroreFile: naming the
// folder when no file can be made in it (missing, read-only, ...), naming
// the file when it cannot be written or put in place.
class FileIntero
{
public:
    explicit FileIntero(const QString &percorso);
    ~FileIntero();
    FileIntero(const FileIntero &) = delete;
    FileIntero &operator=(const FileIntero &) = delete;

    const QString &percorso() const;
    void scrivi(const char *dati, qint64 lunghezza);
    void scrivi(const QByteArray &dati) { scrivi(dati.constData(), dati.size()); }
    // The new file as a device, for writers that take one (images, PDF). A
    // write that fails there makes conferma() throw.
    QIODevice &dispositivo();
    void conferma();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The bytes as the whole file: FileIntero, written and confirmed.
void scriviIntero(const QString &percorso, const QByteArray &dati);

// The whole content of a file; ErroreFile ("Impossibile leggere il file
// ...") naming it when it cannot be read.
QByteArray leggiIntero(const QString &percorso);

// A file appended to: opened at its end, created when missing, never
// through a link. A link at the name, or anything but a plain file, is
// refused with ErroreFile naming the file; so is a folder that cannot be
// written.
class FileInCoda
{
public:
    explicit FileInCoda(const QString &percorso);
    ~FileInCoda();
    FileInCoda(const FileInCoda &) = delete;
    FileInCoda &operator=(const FileInCoda &) = delete;

    // Open for writing at the end, closed on exec.
    int descrittore() const { return m_fd; }
    void scrivi(const QByteArray &dati);
    // Throws ErroreFile when what was written did not reach the file.
    void chiudi();

private:
    QString m_percorso;
    int m_fd = -1;
};

// A folder of our own beside the files of a folder, for outside programs
// and libraries that make files of their own choosing: they write there,
// and consegna() puts a finished file in place by the rule of files written
// whole. The folder goes, with all it holds, when this object does; one
// left by a killed run goes at the next write in the folder.
class CartellaDiLavoro
{
public:
    // Throws ErroreFile naming `cartella` when nothing can be made in it.
    explicit CartellaDiLavoro(const QString &cartella);
    ~CartellaDiLavoro();
    CartellaDiLavoro(const CartellaDiLavoro &) = delete;
    CartellaDiLavoro &operator=(const CartellaDiLavoro &) = delete;

    const QString &percorso() const { return m_percorso; }
    QString filePath(const QString &nome) const;
    // Syncs the file `nome` of this folder and renames it over destinazione
    // (a path in the folder this one stands in), with the permissions of the
    // file replaced there. Throws ErroreFile naming destinazione.
    void consegna(const QString &nome, const QString &destinazione) const;

private:
    int m_cartellaFd = -1; // the folder this one stands in
    int m_bloccoFd = -1;   // the lock that tells a live run
    QByteArray m_blocco;   // the lock file's name there
    QString m_percorso;
};

} // namespace melvorn::file
