#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace melvorn::test {

// A print server of our own (cupsd) for the tests: own folder, socket,
// spool and configuration, and a listener on loopback that stands for the
// printer: a raw queue added with addQueue() sends each job's data to it,
// and received() gives the bytes of every job in arrival order.
//
//   PrivateCups cups;
//   if (!cups.start(&why)) GTEST_SKIP() << why;
//   cups.use();                           // before the first print call
//   cups.addQueue(PrivateCups::kQueue);
//   ... print ...
//   cups.waitForReceived(3);              // delivery is asynchronous
//
// Each server has its own folder, socket and listener port, so parallel
// test processes never meet.
class PrivateCups
{
public:
    static inline const QString kQueue = QStringLiteral("Etichette");

    enum class Variant {
        RawData,   // the packaged data: queues take raw data
        NoRawData, // data whose types lack raw data: every queue refuses it
    };

    // A job as the server keeps it in its spool.
    struct Job
    {
        int id = 0;
        QString title;
        int state = 0; // 3 pending ... 7 canceled, 8 aborted, 9 completed
        bool finished() const { return state >= 7; }
        bool completed() const { return state == 9; }
        bool canceled() const { return state == 7; }
    };

    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Starts the server (the first time also its folder and the listener);
    // ready once its socket accepts. After stop() it starts again on the same
    // folder, queues, listener and spool. False with the reason when the
    // server cannot run here (tests then skip).
    bool start(QString *why, Variant variant = Variant::RawData);
    // Stops the server by its process id; the listener and what it received stay.
    void stop();
    bool isRunning() const;

    QString dir() const;
    QString socketPath() const; // what CUPS_SERVER names
    int listenerPort() const;
    QString listenerUri() const; // "socket://127.0.0.1:<port>"

    // Points the print calls of this process, and the programs it starts,
    // at this server: sets CUPS_SERVER and makes the client library let go
    // of the server it had in use. Call it on the thread that prints.
    void use() const;

    // Runs a command-line program of the print system against this server
    // (lpadmin, lp, cupsreject, cupsdisable, ...); false with its output
    // when it fails.
    bool run(const QString &program, const QStringList &arguments, QString *why = nullptr) const;
    // A raw queue (no driver) that prints to the listener.
    bool addQueue(const QString &name, QString *why = nullptr) const;

    // What the listener received: one item per connection, in arrival order.
    QList<QByteArray> received() const;
    // Waits until at least n connections have ended; false at the deadline.
    bool waitForReceived(int n, int msec = 10000) const;
    void clearReceived();

    // The jobs in the spool, by id.
    QList<Job> jobs() const;
    // Waits until the spool holds at least n jobs and all have finished.
    bool waitForJobs(int n, int msec = 10000) const;

private:
    struct Listener;
    bool prepareFolder(QString *why, Variant variant);
    QProcessEnvironment environment() const;

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_proc;
    std::unique_ptr<Listener> m_listener;
};

} // namespace melvorn::test
