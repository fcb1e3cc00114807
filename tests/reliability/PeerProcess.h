#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace melvorn::test {

// Another user in a process of its own: melvorn-testpeer (see Peer.cpp),
// driven one command at a time. Every wait has a limit only so that a
// peer that hangs fails the test instead of blocking the run.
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
    QStringList next(int timeoutMs = 120000);
    // Sends a command and returns its answer.
    QStringList ask(const QStringList &fields) { return send(fields), next(); }
    // Answers up to and including the first whose first field is `last`.
    QStringList until(const QString &last, int timeoutMs = 120000);

    qint64 pid() const { return m_proc.processId(); }
    void kill(); // SIGKILL, and waits for the end
    bool finish(); // "esci" and waits; true when it ended normally

private:
    QProcess m_proc;
};

} // namespace melvorn::test
