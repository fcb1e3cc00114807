#include "platform/ScritturaFile.h"

#include "platform/ErroreSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace melvorn::file {

namespace {

const QString kScrivereFile = QStringLiteral("Impossibile scrivere il file");
const QString kScrivereCartella = QStringLiteral("Impossibile scrivere nella cartella");
const QByteArray kPrefisso = ".melvorn-";
const QByteArray kSuffissoCartella = ".d";
// A folder is swept at most this often by one process: a run that writes
// thousands of files into it does not read it thousands of times.
constexpr auto kIntervalloPulizia = std::chrono::seconds(1);

ErroreFile errore(const QString &azione, const QString &percorso, int codice)
{
    return ErroreFile(sistema::frase(azione, percorso, codice), codice);
}

QByteArray nativo(const QString &percorso) { return QFile::encodeName(percorso); }

int apriCartella(const QString &cartella)
{
    return ::open(nativo(cartella.isEmpty() ? QStringLiteral(".") : cartella).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Closes the descriptor keeping errno, which the caller reports.
void chiudiFd(int &fd)
{
    if (fd < 0)
        return;
    const int codice = errno;
    ::close(fd);
    errno = codice;
    fd = -1;
}

using Chiave = std::pair<dev_t, ino_t>;

Chiave chiave(const struct stat &st) { return {st.st_dev, st.st_ino}; }

// The lock files of this process's live runs. A sweep leaves them alone
// even where the file system's locks do not tell apart two descriptors of
// one process (over the network they become record locks).
std::mutex g_mutex;
std::set<Chiave> g_vivi;
std::map<std::pair<QString, Chiave>, std::chrono::steady_clock::time_point> g_pulite;

void registra(int fd, bool vivo)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    const std::lock_guard<std::mutex> guardia(g_mutex);
    if (vivo)
        g_vivi.insert(chiave(st));
    else
        g_vivi.erase(chiave(st));
}

bool vivoQui(const struct stat &st)
{
    const std::lock_guard<std::mutex> guardia(g_mutex);
    return g_vivi.count(chiave(st)) > 0;
}

// The name in the folder is still the file of the descriptor.
bool stessoFile(int cartella, const QByteArray &nome, int fd)
{
    struct stat aperto, nominato;
    return ::fstat(fd, &aperto) == 0 && ::fstatat(cartella, nome.constData(), &nominato, AT_SYMLINK_NOFOLLOW) == 0
        && aperto.st_dev == nominato.st_dev && aperto.st_ino == nominato.st_ino;
}

QByteArray nuovoNome()
{
    static constexpr char kCifre[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray nome = kPrefisso;
    for (int i = 0; i < 12; ++i)
        nome += kCifre[QRandomGenerator::system()->bounded(int(sizeof(kCifre) - 1))];
    return nome;
}

// The names in a folder, read before any is removed.
std::vector<QByteArray> nomiIn(int cartella)
{
    std::vector<QByteArray> nomi;
    const int fd = ::openat(cartella, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nomi;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return nomi;
    }
    while (const dirent *voce = ::readdir(dir)) {
        const QByteArray nome(voce->d_name);
        if (nome != "." && nome != "..")
            nomi.push_back(nome);
    }
    ::closedir(dir);
    return nomi;
}

// Removes a folder and all it holds without following a link inside it.
void rimuoviAlbero(int cartella, const QByteArray &nome)
{
    const int fd = ::openat(cartella, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            ::unlinkat(cartella, nome.constData(), 0);
        return;
    }
    for (const QByteArray &dentro : nomiIn(fd)) {
        struct stat st;
        if (::fstatat(fd, dentro.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            rimuoviAlbero(fd, dentro);
        else
            ::unlinkat(fd, dentro.constData(), 0);
    }
    ::close(fd);
    ::unlinkat(cartella, nome.constData(), AT_REMOVEDIR);
}

// What runs that ended before finishing left in the folder: each run's
// lock file (a file written whole is its own) and its working folder. A
// live run holds its lock; one whose lock can be taken is dead.
void pulisci(int cartella)
{
    struct stat st;
    if (::fstat(cartella, &st) != 0)
        return;
    char collegamento[64];
    std::snprintf(collegamento, sizeof collegamento, "/proc/self/fd/%d", cartella);
    char percorso[4096];
    const ssize_t n = ::readlink(collegamento, percorso, sizeof percorso);
    const auto chiaveCartella = std::make_pair(n > 0 ? QString::fromLocal8Bit(percorso, int(n)) : QString(), chiave(st));
    {
        const auto ora = std::chrono::steady_clock::now();
        const std::lock_guard<std::mutex> guardia(g_mutex);
        const auto trovata = g_pulite.find(chiaveCartella);
        if (trovata != g_pulite.end() && ora - trovata->second < kIntervalloPulizia)
            return;
        g_pulite[chiaveCartella] = ora;
    }
    for (const QByteArray &nome : nomiIn(cartella)) {
        if (!nome.startsWith(kPrefisso) || nome.endsWith(kSuffissoCartella))
            continue;
        int fd = ::openat(cartella, nome.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd = ::openat(cartella, nome.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat blocco;
        if (::fstat(fd, &blocco) == 0 && S_ISREG(blocco.st_mode) && !vivoQui(blocco)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stessoFile(cartella, nome, fd)) {
            rimuoviAlbero(cartella, nome + kSuffissoCartella);
            ::unlinkat(cartella, nome.constData(), 0);
        }
        ::close(fd);
    }
}

// A run's lock file in the folder, new, locked and still under its name
// (a sweep may take a file in the instant before its lock). -1 with errno.
int creaBlocco(int cartella, QByteArray &nome)
{
    for (int tentativo = 0; tentativo < 64; ++tentativo) {
        nome = nuovoNome();
        const int fd = ::openat(cartella, nome.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Where the file system has no locks, a sweep cannot take it either.
        const bool preso = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (preso && stessoFile(cartella, nome, fd)) {
            registra(fd, true);
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// A new file with no name in the folder, locked, for a run that a kill
// must leave no trace of; -1 where the file system (or a missing /proc, to
// name it at the end) does not allow one.
int apriSenzaNome(int cartella)
{
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    const int fd = ::openat(cartella, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    ::flock(fd, LOCK_EX);
    registra(fd, true);
    return fd;
}

// Gives the file of `fd`, made without a name, a name of ours in the folder
// (held by the lock it already has). False with errno.
bool nomina(int fd, int cartella, QByteArray &nome)
{
    char proprio[64];
    std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", fd);
    for (int tentativo = 0; tentativo < 64; ++tentativo) {
        const QByteArray nuovo = nuovoNome();
        if (::linkat(AT_FDCWD, proprio, cartella, nuovo.constData(), AT_SYMLINK_FOLLOW) == 0) {
            nome = nuovo;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Puts the finished file of `fd` (named `da` in the folder `daCartella`,
// or still without a name when `da` is empty) at `percorso`: the
// permissions of the file it replaces, synced, renamed over the name, the
// folder synced. Throws naming `percorso`.
void metti(int fd, int daCartella, QByteArray &da, const QString &percorso)
{
    const QFileInfo info(percorso);
    int cartella = apriCartella(info.absolutePath());
    if (cartella < 0)
        throw errore(kScrivereCartella, info.absolutePath(), errno);
    const QByteArray a = nativo(info.fileName());
    try {
        struct stat prima;
        if (::fstatat(cartella, a.constData(), &prima, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(prima.st_mode))
                throw errore(kScrivereFile, percorso, EISDIR);
            if (S_ISREG(prima.st_mode) && ::fchmod(fd, prima.st_mode & 07777) != 0)
                throw errore(kScrivereFile, percorso, errno);
        }
        if (::fsync(fd) != 0)
            throw errore(kScrivereFile, percorso, errno);
        if (da.isEmpty() && !nomina(fd, daCartella, da))
            throw errore(kScrivereFile, percorso, errno);
        if (::renameat(daCartella, da.constData(), cartella, a.constData()) != 0)
            throw errore(kScrivereFile, percorso, errno);
        // Not every file system syncs a folder; the rename is made either way.
        ::fsync(cartella);
    } catch (const ErroreFile &) {
        chiudiFd(cartella);
        throw;
    }
    chiudiFd(cartella);
}

// The new file of a FileIntero as a device.
class Dispositivo final : public QIODevice
{
public:
    Dispositivo(int fd, std::function<bool(const char *, qint64)> scrivi) : m_fd(fd), m_scrivi(std::move(scrivi))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && ::lseek(m_fd, pos, SEEK_SET) == pos; }
    qint64 size() const override
    {
        struct stat st;
        return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dati, qint64 lunghezza) override { return m_scrivi(dati, lunghezza) ? lunghezza : -1; }

private:
    int m_fd;
    std::function<bool(const char *, qint64)> m_scrivi;
};

} // namespace

ErroreFile::ErroreFile(const QString &messaggio, int codice)
    : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio), m_codice(codice)
{
}

// ---------------------------------------------------------------- written whole

struct FileIntero::Impl
{
    QString percorso;
    int cartella = -1;
    int fd = -1;
    QByteArray nuovo; // the new file's name until it takes the file's; empty while it has none
    int erroreScrittura = 0;
    std::unique_ptr<Dispositivo> dispositivo;

    ~Impl()
    {
        dispositivo.reset();
        if (fd >= 0) {
            if (!nuovo.isEmpty())
                ::unlinkat(cartella, nuovo.constData(), 0);
            registra(fd, false);
            chiudiFd(fd);
        }
        chiudiFd(cartella);
    }

    // Straight to the file.
    bool scriviFd(const char *dati, qint64 lunghezza)
    {
        if (erroreScrittura != 0)
            return false;
        while (lunghezza > 0) {
            const ssize_t n = ::write(fd, dati, size_t(std::min<qint64>(lunghezza, qint64(1) << 30)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                erroreScrittura = n < 0 ? errno : EIO;
                return false;
            }
            dati += n;
            lunghezza -= n;
        }
        return true;
    }

    // Small pieces (a line each) gather first.
    bool scrivi(const char *dati, qint64 lunghezza)
    {
        if (attesa.size() + lunghezza > kAttesaMassima && !svuota())
            return false;
        if (lunghezza >= kAttesaMassima)
            return scriviFd(dati, lunghezza);
        attesa.append(dati, lunghezza);
        return true;
    }

    bool svuota()
    {
        const bool fatto = scriviFd(attesa.constData(), attesa.size());
        attesa.clear();
        return fatto;
    }

    static constexpr qint64 kAttesaMassima = 1 << 16;
    QByteArray attesa;
};

FileIntero::FileIntero(const QString &percorso) : d(std::make_unique<Impl>())
{
    d->percorso = percorso;
    const QFileInfo info(percorso);
    const QString cartella = info.absolutePath();
    if (info.fileName().isEmpty())
        throw errore(kScrivereFile, percorso, EISDIR);
    d->cartella = apriCartella(cartella);
    if (d->cartella < 0)
        throw errore(kScrivereCartella, cartella, errno);
    struct stat st;
    if (::fstatat(d->cartella, nativo(info.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(st.st_mode))
        throw errore(kScrivereFile, percorso, EISDIR);
    pulisci(d->cartella);
    // Unnamed until it is whole, where the file system allows: a kill leaves nothing.
    d->fd = apriSenzaNome(d->cartella);
    if (d->fd < 0)
        d->fd = creaBlocco(d->cartella, d->nuovo);
    if (d->fd < 0)
        throw errore(kScrivereCartella, cartella, errno);
}

FileIntero::~FileIntero() = default;

const QString &FileIntero::percorso() const { return d->percorso; }

void FileIntero::scrivi(const char *dati, qint64 lunghezza)
{
    if (d->fd < 0 || !d->scrivi(dati, lunghezza))
        throw errore(kScrivereFile, d->percorso, d->erroreScrittura != 0 ? d->erroreScrittura : EBADF);
}

QIODevice &FileIntero::dispositivo()
{
    if (!d->dispositivo)
        d->dispositivo = std::make_unique<Dispositivo>(
            d->fd, [impl = d.get()](const char *dati, qint64 lunghezza) {
                return impl->svuota() && impl->scriviFd(dati, lunghezza);
            });
    return *d->dispositivo;
}

void FileIntero::conferma()
{
    if (d->fd >= 0)
        d->svuota();
    if (d->fd < 0 || d->erroreScrittura != 0)
        throw errore(kScrivereFile, d->percorso, d->erroreScrittura != 0 ? d->erroreScrittura : EBADF);
    metti(d->fd, d->cartella, d->nuovo, d->percorso);
    d->dispositivo.reset();
    registra(d->fd, false);
    chiudiFd(d->fd);
    chiudiFd(d->cartella);
}

void scriviIntero(const QString &percorso, const QByteArray &dati)
{
    FileIntero file(percorso);
    file.scrivi(dati);
    file.conferma();
}

QByteArray leggiIntero(const QString &percorso)
{
    const auto fallito = [&percorso](int codice) {
        return errore(QStringLiteral("Impossibile leggere il file"), percorso, codice);
    };
    int fd = ::open(nativo(percorso).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw fallito(errno);
    QByteArray dati;
    char blocco[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, blocco, sizeof blocco);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const ErroreFile e = fallito(errno);
            chiudiFd(fd);
            throw e;
        }
        if (n == 0)
            break;
        dati.append(blocco, n);
    }
    chiudiFd(fd);
    return dati;
}

// ---------------------------------------------------------------- appended to

FileInCoda::FileInCoda(const QString &percorso) : m_percorso(percorso)
{
    // Non-blocking only to open: a pipe planted at the name must not hang us.
    m_fd = ::open(nativo(percorso).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    const auto collegamento = [&percorso] { return errore(kScrivereFile, percorso, ELOOP); };
    const auto nonFile = [&percorso] {
        return ErroreFile(QStringLiteral("Impossibile scrivere il file \"%1\": il nome non è quello di un file").arg(percorso),
                          EINVAL);
    };
    if (m_fd < 0) {
        if (errno == ENXIO)
            throw nonFile();
        throw errore(kScrivereFile, percorso, errno);
    }
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        const ErroreFile e = errore(kScrivereFile, percorso, errno);
        chiudiFd(m_fd);
        throw e;
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
        chiudiFd(m_fd);
        throw S_ISREG(st.st_mode) ? collegamento() : nonFile();
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

FileInCoda::~FileInCoda() { chiudiFd(m_fd); }

void FileInCoda::scrivi(const QByteArray &dati)
{
    const char *p = dati.constData();
    qint64 resto = dati.size();
    while (resto > 0) {
        const ssize_t n = m_fd < 0 ? -1 : ::write(m_fd, p, size_t(std::min<qint64>(resto, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw errore(kScrivereFile, m_percorso, m_fd < 0 ? EBADF : n < 0 ? errno : EIO);
        p += n;
        resto -= n;
    }
}

void FileInCoda::chiudi()
{
    if (m_fd < 0)
        return;
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        throw errore(kScrivereFile, m_percorso, errno);
}

// ---------------------------------------------------------------- working folder

CartellaDiLavoro::CartellaDiLavoro(const QString &cartella)
{
    m_cartellaFd = apriCartella(cartella);
    if (m_cartellaFd < 0)
        throw errore(kScrivereCartella, cartella, errno);
    pulisci(m_cartellaFd);
    m_bloccoFd = creaBlocco(m_cartellaFd, m_blocco);
    if (m_bloccoFd < 0 || ::mkdirat(m_cartellaFd, (m_blocco + kSuffissoCartella).constData(), 0700) != 0) {
        const ErroreFile e = errore(kScrivereCartella, cartella, errno);
        if (m_bloccoFd >= 0) {
            ::unlinkat(m_cartellaFd, m_blocco.constData(), 0);
            registra(m_bloccoFd, false);
        }
        chiudiFd(m_bloccoFd);
        chiudiFd(m_cartellaFd);
        throw e;
    }
    m_percorso = QDir(cartella.isEmpty() ? QStringLiteral(".") : cartella)
                     .absoluteFilePath(QFile::decodeName(m_blocco + kSuffissoCartella));
}

CartellaDiLavoro::~CartellaDiLavoro()
{
    // The folder first: a lock file without its folder is never left.
    rimuoviAlbero(m_cartellaFd, m_blocco + kSuffissoCartella);
    ::unlinkat(m_cartellaFd, m_blocco.constData(), 0);
    registra(m_bloccoFd, false);
    chiudiFd(m_bloccoFd);
    chiudiFd(m_cartellaFd);
}

QString CartellaDiLavoro::filePath(const QString &nome) const { return QDir(m_percorso).filePath(nome); }

void CartellaDiLavoro::consegna(const QString &nome, const QString &destinazione) const
{
    const int lavoro = apriCartella(m_percorso);
    if (lavoro < 0)
        throw errore(kScrivereFile, destinazione, errno);
    int fd = ::openat(lavoro, nativo(nome).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    try {
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
            throw errore(kScrivereFile, destinazione, errno);
        if (!S_ISREG(st.st_mode))
            throw errore(kScrivereFile, destinazione, EINVAL);
        QByteArray daNome = nativo(nome);
        metti(fd, lavoro, daNome, destinazione);
    } catch (const ErroreFile &) {
        chiudiFd(fd);
        ::close(lavoro);
        throw;
    }
    chiudiFd(fd);
    ::close(lavoro);
}

} // namespace melvorn::file
