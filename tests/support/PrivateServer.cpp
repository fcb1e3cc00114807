/*
 * Runs a Firebird server for tests in a temporary folder of its own. start() checks the installed
 * files, links or copies the server's modules into the folder, copies the security database and
 * writes a configuration for a free loopback port. It then sets the SYSDBA password through isql,
 * launches the server and polls the port until it accepts. Each failure goes through stop(), which
 * ends the process and removes the folder, so a failed or stopped server leaves no process or
 * folder behind and the next start() builds everything afresh.
 */
#include "support/PrivateServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace melvorn::test {

namespace {

const QString kFirebirdRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kServerBinary = QStringLiteral("/usr/sbin/firebird");
const QString kSecurityDb = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");

int freePort()
{
    // Port 0 makes the system pick a free loopback port; the probe closes when it goes out of
    // scope, leaving the port for the server to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

bool PrivateServer::start(QString *why)
{
    // The failing step's reason is returned only after the cleanup, and only when why is not null.
    auto fail = [&](const QString &reason) {
        if (why)
            *why = reason;
        stop();
        return false;
    };
    // All three must exist before anything is created, so a machine without the server gets a
    // reason to skip.
    for (const QString &needed : {kServerBinary, kSecurityDb, kFirebirdRoot + QStringLiteral("/plugins")})
        if (!QFileInfo::exists(needed))
            return fail(QStringLiteral("Firebird server not installed (%1 missing)").arg(needed));

    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/melvorn-fbsrv-XXXXXX"));
    if (!m_root->isValid())
        return fail(QStringLiteral("cannot create a temporary folder"));
    const QString root = m_root->path();
    // Symbolic links into the installed server folder are enough for these items.
    for (const char *item : {"plugins", "lib", "firebird.msg", "plugins.conf"}) {
        const QString name = QString::fromLatin1(item);
        if (!QFile::link(kFirebirdRoot + QLatin1Char('/') + name, root + QLatin1Char('/') + name))
            return fail(QStringLiteral("cannot link %1").arg(name));
    }
    // The character-set module is refused when it resolves outside the
    // server's root, so it is copied rather than linked.
    QDir(root).mkpath(QStringLiteral("intl"));
    for (const char *item : {"intl/libfbintl.so", "intl/fbintl.conf"}) {
        const QString name = QString::fromLatin1(item);
        if (!QFile::copy(kFirebirdRoot + QLatin1Char('/') + name, root + QLatin1Char('/') + name))
            return fail(QStringLiteral("cannot copy %1").arg(name));
    }
    QDir(root).mkpath(QStringLiteral("lock"));
    QDir(root).mkpath(QStringLiteral("data"));
    if (!QFile::copy(kSecurityDb, root + QStringLiteral("/security3.fdb")))
        return fail(QStringLiteral("cannot copy the security database"));
    QFile::setPermissions(root + QStringLiteral("/security3.fdb"), QFile::ReadOwner | QFile::WriteOwner);

    m_port = freePort();
    if (!m_port)
        return fail(QStringLiteral("no free port on loopback"));
    // The port also names the IPC channel, so two private servers on one machine keep theirs
    // apart.
    const QByteArray conf = QStringLiteral(
        "RemoteServicePort = %1\n"
        "RemoteBindAddress = 127.0.0.1\n"
        "IpcName = melvorn_%1\n"
        "SecurityDatabase = %2/security3.fdb\n"
        "ServerMode = Super\n"
        "AuthServer = Srp\n"
        "AuthClient = Srp\n"
        "UserManager = Srp\n"
        "WireCrypt = Enabled\n").arg(m_port).arg(root).toUtf8();
    if (!writeFile(root + QStringLiteral("/firebird.conf"), conf)
        || !writeFile(root + QStringLiteral("/databases.conf"),
                      QStringLiteral("security.db = %1/security3.fdb\n").arg(root).toUtf8()))
        return fail(QStringLiteral("cannot write the server configuration"));

    // FIREBIRD points both isql and the server at this folder's configuration; locks and temporary
    // files stay inside it too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root + QStringLiteral("/lock"));

    // SYSDBA gets a known Srp password through the embedded engine of a
    // process that reads our configuration.
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                            root + QStringLiteral("/security3.fdb")});
    if (!isql.waitForStarted(10000))
        return fail(QStringLiteral("isql-fb not available"));
    isql.write(QStringLiteral("CREATE OR ALTER USER SYSDBA PASSWORD '%1' USING PLUGIN Srp;\nCOMMIT;\nQUIT;\n")
                   .arg(kPassword).toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(30000) || isql.exitCode() != 0)
        return fail(QStringLiteral("cannot set the SYSDBA password: %1")
                        .arg(QString::fromLocal8Bit(isql.readAllStandardError())));
    // A zero exit code alone is not taken as success: any text on standard error also fails the
    // start.
    const QByteArray isqlErrors = isql.readAllStandardError();
    if (!isqlErrors.trimmed().isEmpty())
        return fail(QStringLiteral("cannot set the SYSDBA password: %1").arg(QString::fromLocal8Bit(isqlErrors)));

    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessEnvironment(env);
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->start(kServerBinary, {});
    if (!m_proc->waitForStarted(10000))
        return fail(QStringLiteral("the server did not start"));

    const QDeadlineTimer deadline(20000);
    // Each attempt waits up to 200 ms for a connection, then 50 ms, for 20 seconds in all; a
    // server that exits early reports its merged output instead.
    while (!deadline.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(200))
            return true;
        if (m_proc->state() != QProcess::Running)
            return fail(QStringLiteral("the server stopped: %1").arg(QString::fromLocal8Bit(m_proc->readAll())));
        QThread::msleep(50);
    }
    return fail(QStringLiteral("the server did not listen on port %1").arg(m_port));
}

void PrivateServer::stop()
{
    if (m_proc) {
        if (m_proc->state() != QProcess::NotRunning) {
            // The server sometimes sees the request only when its listener
            // wakes up, up to a minute later; its folder is thrown away anyway.
            m_proc->terminate();
            // Two seconds to exit on its own before it is killed.
            if (!m_proc->waitForFinished(2000)) {
                m_proc->kill();
                m_proc->waitForFinished(5000);
            }
        }
        m_proc.reset();
    }
    // The folder is removed even when no process was started, which is how fail() clears a
    // half-built one.
    m_root.reset();
}

QString PrivateServer::connectionString(const QString &path) const
{
    // Port 3051 and path /tmp/a.fdb give localhost/3051:/tmp/a.fdb.
    return QStringLiteral("localhost/%1:%2").arg(m_port).arg(path);
}

// Empty before start() and after stop(), when the folder is gone.
QString PrivateServer::dataDir() const { return m_root ? m_root->path() + QStringLiteral("/data") : QString(); }

} // namespace melvorn::test
