#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace melvorn::test {

// Another user in a process of its own: melvorn-testpeer (see Peer.cpp),
// driven one command at a time. Every wait has a limit only so that a
// peer that hangs fails the test instead of blocking the run; a peer that
// does not answer within it is killed, so that it costs one limit only.
//
// Each peer has lock and temporary folders of its own for the embedded
// engine, as a workstation has. The engine keeps a database's lock table
// in a file of that folder, guarded by a process-shared mutex that is not
// robust: a process killed while holding it (any moment of a run) leaves
// it held, and every process that then attaches that database through the
// same folder, while the table is still open somewhere, waits for it for
// ever. No two processes of a test share the folder, so a killed run can
// stop neither the harness nor the next run.
class PeerProcess
{
public:
    // Host folder of the peer's workstation; empty for none.
    explicit PeerProcess(const QString &hostDir = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Sends a command (fields joined by tabs).
    void send(const QStringList &fields);
    // The next answer's fields; {"<no answer>", why} when the peer ended or
    // said nothing within the limit.
    QStringList next(int timeoutMs = kLimite);
    // Sends a command and returns its answer.
    QStringList ask(const QStringList &fields) { return send(fields), next(); }
    // Answers up to and including the first whose first field is `last`.
    QStringList until(const QString &last, int timeoutMs = kLimite);

    qint64 pid() const { return m_proc.processId(); }
    void kill(); // SIGKILL, and waits for the end
    bool finish(); // "esci" and waits; true when it ended normally

    static constexpr int kLimite = 90000; // ms for one answer

private:
    QTemporaryDir m_engineDir; // goes after the process has ended
    QProcess m_proc;
};

} // namespace melvorn::test
