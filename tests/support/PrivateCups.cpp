/*
 * Runs a private cupsd for tests beside a loopback TCP listener that stands in for its printer.
 * prepareFolder writes the temporary folder and configuration, optionally a data folder without
 * the raw type, and starts the Listener thread; start() then launches the server there and polls
 * its Unix socket until it accepts. The listener thread stores each finished connection's bytes
 * under a mutex and signals the condition variable that waitForReceived waits on. jobs() decodes
 * the IPP attributes of the spooled job files.
 */
#include "support/PrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace melvorn::test {

namespace {

const QString kServer = QStringLiteral("/usr/sbin/cupsd");

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// cups-config --serverbin / --datadir, with the Debian paths when it is missing.
QString packagedDir(const char *option, const QString &fallback)
{
    QProcess p;
    p.start(QStringLiteral("cups-config"), {QString::fromLatin1(option)});
    // Falls back when the program is missing, fails, outlasts 5 seconds or prints only white
    // space.
    if (p.waitForFinished(5000) && p.exitCode() == 0) {
        const QString dir = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        if (!dir.isEmpty())
            return dir;
    }
    return fallback;
}

// The packaged data, its mime folder without the raw data type: linked
// entry by entry, mime.types copied without the type's rule.
bool dataWithoutRawType(const QString &packaged, const QString &target, QString *why)
{
    QDir().mkpath(target + QStringLiteral("/mime"));
    // Every top-level entry but mime becomes a symbolic link to the packaged one, so the data is
    // not copied.
    for (const QFileInfo &entry : QDir(packaged).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QLatin1String("mime"))
            continue;
        if (!QFile::link(entry.absoluteFilePath(), target + QLatin1Char('/') + entry.fileName())) {
            *why = QStringLiteral("cannot link %1").arg(entry.absoluteFilePath());
            return false;
        }
    }
    const QString mime = packaged + QStringLiteral("/mime");
    // Only plain files of mime are carried over; each is linked except mime.types, which is
    // rewritten.
    for (const QFileInfo &entry : QDir(mime).entryInfoList(QDir::Files)) {
        const QString copy = target + QStringLiteral("/mime/") + entry.fileName();
        if (entry.fileName() != QLatin1String("mime.types")) {
            if (!QFile::link(entry.absoluteFilePath(), copy)) {
                *why = QStringLiteral("cannot link %1").arg(entry.absoluteFilePath());
                return false;
            }
            continue;
        }
        QFile in(entry.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read %1").arg(entry.absoluteFilePath());
            return false;
        }
        QByteArray out;
        bool inRule = false; // the rule goes on while its lines end with '\'
        // A raw rule whose first line ends in '\' followed by a line without it: both lines are
        // dropped and inRule is cleared on the second, so the next line is kept again. A one-line
        // rule is set and cleared on the same line.
        for (const QByteArray &line : in.readAll().split('\n')) {
            if (line.startsWith("application/vnd.cups-raw"))
                inRule = true;
            if (!inRule)
                out += line + '\n';
            else if (!line.trimmed().endsWith('\\'))
                inRule = false;
        }
        if (!writeFile(copy, out)) {
            *why = QStringLiteral("cannot write %1").arg(copy);
            return false;
        }
    }
    return true;
}

// The IPP attributes of a spooled job file that name it.
PrivateCups::Job readJobFile(const QByteArray &b)
{
    PrivateCups::Job job;
    // Reads a big-endian 16-bit length at the given offset; callers check first that both bytes
    // are in range.
    auto u16 = [&](qsizetype at) { return (uchar(b[at]) << 8) | uchar(b[at + 1]); };
    qsizetype at = 8; // version, status and request id
    // Each attribute is a tag byte, a 2-byte name length, the name, a 2-byte value length and the
    // value; a truncated record stops the parse and keeps what was read.
    while (at < b.size()) {
        const uchar tag = uchar(b[at++]);
        if (tag == 0x03)
            break; // end of attributes
        if (tag < 0x10)
            continue; // a group starts
        if (at + 2 > b.size())
            break;
        const int nameLength = u16(at);
        at += 2;
        if (at + nameLength + 2 > b.size())
            break;
        const QByteArray name = b.mid(at, nameLength);
        at += nameLength;
        const int valueLength = u16(at);
        at += 2;
        if (at + valueLength > b.size())
            break;
        const QByteArray value = b.mid(at, valueLength);
        at += valueLength;
        // Only a 4-byte value is decoded, big-endian: bytes 00 00 00 05 give 5; any other length
        // gives 0.
        auto integer = [&] {
            return valueLength == 4 ? int((uchar(value[0]) << 24) | (uchar(value[1]) << 16) | (uchar(value[2]) << 8)
                                          | uchar(value[3]))
                                    : 0;
        };
        // Other attributes are skipped; a name that appears twice keeps its last value.
        if (name == "job-id")
            job.id = integer();
        else if (name == "job-name")
            job.title = QString::fromUtf8(value);
        else if (name == "job-state")
            job.state = integer();
    }
    return job;
}

} // namespace

// The printer: accepts one connection at a time on loopback, reads it to
// its end, keeps the bytes and closes it (the backend waits for that).
struct PrivateCups::Listener
{
    ~Listener() { stop(); }

    bool start(QString *why)
    {
        // Port 0 lets the kernel choose a free loopback port, which getsockname then reports, so
        // parallel servers get different ports.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
            *why = QStringLiteral("cannot listen on loopback: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        port = ntohs(addr.sin_port);
        thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        if (thread.joinable()) {
            // One byte makes wake[0] readable, which wait() treats as the stop signal in both the
            // accept loop and the read loop.
            const char c = 0;
            [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
            thread.join();
        }
        // Descriptors are closed only after the join, and set to -1 so that a second stop() does
        // nothing.
        for (int *f : {&fd, &wake[0], &wake[1]}) {
            if (*f >= 0)
                ::close(*f);
            *f = -1;
        }
    }

    // Waits for fd to be readable; false when stop() woke us.
    bool wait(int on) const
    {
        // Blocks with no timeout; when both descriptors are ready at once, the stop signal wins.
        pollfd fds[2] = {{on, POLLIN, 0}, {wake[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR)
                return false;
        return !(fds[1].revents & POLLIN);
    }

    void run()
    {
        while (wait(fd)) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            QByteArray data;
            char buffer[65536];
            bool whole = false;
            // Reads until the backend closes its side (read returns 0); the data is kept only
            // then.
            while (wait(c)) {
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    whole = n == 0;
                    break;
                }
                data.append(buffer, n);
            }
            ::close(c);
            // A read error or a stop in mid-connection ends the thread without keeping the partial
            // data.
            if (!whole)
                return;
            {
                std::lock_guard lock(mutex);
                jobs << data;
            }
            arrived.notify_all();
        }
    }

    int fd = -1;
    int wake[2] = {-1, -1};
    int port = 0;
    std::thread thread;
    // Guards jobs, which the thread appends to and the PrivateCups readers copy or clear.
    mutable std::mutex mutex;
    std::condition_variable arrived;
    QList<QByteArray> jobs;
};

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups()
{
    // The server goes down before the listener thread is joined; the temporary folder is removed
    // last, when the members are destroyed.
    stop();
    m_listener.reset();
}

bool PrivateCups::prepareFolder(QString *why, Variant variant)
{
    if (!QFileInfo::exists(kServer)) {
        *why = QStringLiteral("the print server is not installed (%1 missing)").arg(kServer);
        return false;
    }
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/melvorn-cups-XXXXXX"));
    if (!m_root->isValid()) {
        *why = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    const QString root = m_root->path();
    // Run as root the server starts its backends as another user, which
    // must pass through the folder to read the spooled data.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                    | QFile::ExeOther);
    for (const char *sub : {"etc", "spool/tmp", "cache", "state", "log"})
        QDir(root).mkpath(QString::fromLatin1(sub));

    QString dataDir = packagedDir("--datadir", QStringLiteral("/usr/share/cups"));
    // With NoRawData the server reads a data folder built inside the temporary root instead of the
    // packaged one.
    if (variant == Variant::NoRawData) {
        const QString own = root + QStringLiteral("/data");
        if (!dataWithoutRawType(dataDir, own, why))
            return false;
        dataDir = own;
    }
    // The server listens only on a Unix socket in the folder, lets every request through and keeps
    // job history, so jobs() can read finished states.
    const QByteArray cupsd = QStringLiteral(
        "Listen %1/cups.sock\n"
        "LogLevel warn\n"
        "Browsing No\n"
        "WebInterface No\n"
        "DefaultAuthType None\n"
        "MaxJobs 0\n"
        "MaxRequestSize 1m\n"
        "PreserveJobHistory Yes\n"
        "DirtyCleanInterval 0\n"
        "<Location />\n"
        "  Order allow,deny\n"
        "  Allow all\n"
        "</Location>\n"
        "<Policy default>\n"
        "  <Limit All>\n"
        "    Order deny,allow\n"
        "    Allow all\n"
        "  </Limit>\n"
        "</Policy>\n").arg(root).toUtf8();
    const QByteArray files = QStringLiteral(
        "ServerRoot %1/etc\n"
        "RequestRoot %1/spool\n"
        "TempDir %1/spool/tmp\n"
        "CacheDir %1/cache\n"
        "StateDir %1/state\n"
        "AccessLog %1/log/access_log\n"
        "ErrorLog %1/log/error_log\n"
        "PageLog %1/log/page_log\n"
        "ServerBin %2\n"
        "DataDir %3\n")
                                 .arg(root, packagedDir("--serverbin", QStringLiteral("/usr/lib/cups")), dataDir)
                                 .toUtf8();
    if (!writeFile(root + QStringLiteral("/etc/cupsd.conf"), cupsd)
        || !writeFile(root + QStringLiteral("/etc/cups-files.conf"), files)) {
        *why = QStringLiteral("cannot write the server configuration");
        return false;
    }
    // Made with the folder, so the listener and its port outlast stop() and later start() calls.
    m_listener = std::make_unique<Listener>();
    return m_listener->start(why);
}

bool PrivateCups::start(QString *why, Variant variant)
{
    QString reason;
    // Every failure stops any started process; the reason is stored only when why is not null.
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        stop();
        return false;
    };
    // A running server is reused as it is, whatever variant is asked for.
    if (isRunning())
        return true;
    // The folder is prepared only once, so the first variant stays; a failed preparation discards
    // folder and listener so the next call retries.
    if (!m_root && !prepareFolder(&reason, variant)) {
        m_listener.reset();
        m_root.reset();
        return fail(reason);
    }
    const QString root = m_root->path();
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps the server in the foreground so QProcess can track it.
    m_proc->start(kServer, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/etc/cupsd.conf"),
                            QStringLiteral("-s"), root + QStringLiteral("/etc/cups-files.conf")});
    if (!m_proc->waitForStarted(10000))
        return fail(QStringLiteral("the print server did not start"));
    const QDeadlineTimer deadline(20000);
    // Each attempt waits up to 200 ms plus 10 ms, for 20 seconds in all; an early exit reports
    // output and error log instead.
    while (!deadline.hasExpired()) {
        QLocalSocket s;
        s.connectToServer(socketPath());
        if (s.waitForConnected(200))
            return true;
        if (m_proc->state() != QProcess::Running) {
            QFile log(root + QStringLiteral("/log/error_log"));
            const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            return fail(QStringLiteral("the print server stopped: %1 %2")
                            .arg(QString::fromLocal8Bit(m_proc->readAll()), QString::fromLocal8Bit(logged)));
        }
        QThread::msleep(10);
    }
    return fail(QStringLiteral("the print server did not open %1").arg(socketPath()));
}

void PrivateCups::stop()
{
    if (!m_proc)
        return;
    if (m_proc->state() != QProcess::NotRunning) {
        // The server often sees the request only at its next second's tick;
        // what it has not written by then nobody reads.
        m_proc->terminate();
        // Gives the server 200 ms to exit on its own before killing it.
        if (!m_proc->waitForFinished(200)) {
            m_proc->kill();
            m_proc->waitForFinished(5000);
        }
    }
    // The folder and its spool stay as well, so a later start() reuses them.
    m_proc.reset();
}

bool PrivateCups::isRunning() const { return m_proc && m_proc->state() == QProcess::Running; }

QString PrivateCups::dir() const { return m_root ? m_root->path() : QString(); }

QString PrivateCups::socketPath() const { return dir() + QStringLiteral("/cups.sock"); }

int PrivateCups::listenerPort() const { return m_listener ? m_listener->port : 0; }

QString PrivateCups::listenerUri() const { return QStringLiteral("socket://127.0.0.1:%1").arg(listenerPort()); }

void PrivateCups::use() const
{
    const QByteArray server = QFile::encodeName(socketPath());
    qputenv("CUPS_SERVER", server);
    // The client library keeps the first server it was given.
    cupsSetServer(server.constData());
}

QProcessEnvironment PrivateCups::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    return env;
}

bool PrivateCups::run(const QString &program, const QStringList &arguments, QString *why) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // A program that runs past 30 seconds, crashes or exits non-zero counts as failed; its merged
    // output goes into why.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && why)
        *why = QStringLiteral("%1 %2 failed: %3 %4")
                   .arg(program, arguments.join(QLatin1Char(' ')), p.errorString(), QString::fromLocal8Bit(p.readAll()));
    return ok;
}

bool PrivateCups::addQueue(const QString &name, QString *why) const
{
    // With no model given the queue passes data through as is; -E after -p enables it and makes it
    // accept jobs.
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"), listenerUri(),
                                           QStringLiteral("-E")},
               why);
}

QList<QByteArray> PrivateCups::received() const
{
    if (!m_listener)
        return {};
    std::lock_guard lock(m_listener->mutex);
    // Returns a copy taken under the lock, so the caller can read it while the thread appends.
    return m_listener->jobs;
}

bool PrivateCups::waitForReceived(int n, int msec) const
{
    // Without a listener nothing can arrive, so only a wait for zero connections succeeds.
    if (!m_listener)
        return n <= 0;
    std::unique_lock lock(m_listener->mutex);
    // The predicate is checked before waiting and after each wakeup, so earlier arrivals count.
    return m_listener->arrived.wait_for(lock, std::chrono::milliseconds(msec),
                                        [&] { return m_listener->jobs.size() >= n; });
}

void PrivateCups::clearReceived()
{
    if (!m_listener)
        return;
    std::lock_guard lock(m_listener->mutex);
    m_listener->jobs.clear();
}

QList<PrivateCups::Job> PrivateCups::jobs() const
{
    QList<Job> out;
    if (!m_root)
        return out;
    // Only files named c followed by digits are read, in file-name order; unreadable ones are
    // skipped.
    static const QRegularExpression jobFile(QStringLiteral("^c(\\d+)$"));
    const QDir spool(dir() + QStringLiteral("/spool"));
    for (const QString &name : spool.entryList(QDir::Files, QDir::Name)) {
        if (!jobFile.match(name).hasMatch())
            continue;
        QFile f(spool.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out << readJobFile(f.readAll());
    }
    return out;
}

bool PrivateCups::waitForJobs(int n, int msec) const
{
    const QDeadlineTimer deadline(msec);
    for (;;) {
        const QList<Job> all = jobs();
        // With n of 0 and an empty spool this holds at once, since all_of is true for an empty
        // list.
        if (all.size() >= n && std::all_of(all.begin(), all.end(), [](const Job &j) { return j.finished(); }))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

} // namespace melvorn::test
