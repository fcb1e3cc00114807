#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace melvorn::test {

// A Firebird server of our own on loopback: own folder, configuration,
// port, lock folder and security database, with a known SYSDBA password.
// Started and stopped by the tests that need two processes or a server.
class PrivateServer
{
public:
    static inline const QString kPassword = QStringLiteral("quartzfen");

    PrivateServer() = default;
    ~PrivateServer() { stop(); }

    // False with the reason when the server cannot run here (tests skip).
    bool start(QString *why);
    void stop();
    bool isRunning() const { return m_proc && m_proc->state() == QProcess::Running; }

    int port() const { return m_port; }
    // "localhost/<port>:<path>"
    QString connectionString(const QString &path) const;
    // A folder the server can create databases in.
    QString dataDir() const;

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_proc;
    int m_port = 0;
};

} // namespace melvorn::test
