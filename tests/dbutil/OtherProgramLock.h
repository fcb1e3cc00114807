/*
 * Forks a child process that opens the file and takes a shared or exclusive flock, so a test can
 * meet a lock held by another program. The child reports success through one pipe and keeps the
 * lock until the other pipe closes. The constructor waits for that report, so locked() is settled
 * when it returns. The destructor closes the release pipe, which lets the child exit, and then
 * reaps it.
 */
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace melvorn::test {

// Another program holding a file open: a child process keeps a lock on the
// file until this object is destroyed.
class LockInOtherProcess
{
public:
    LockInOtherProcess(const QString &path, bool exclusive)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        int release[2];
        // If a pipe cannot be made, m_pid stays -1, so locked() is false and the destructor does
        // nothing.
        if (::pipe(ready) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDONLY);
            // 'y' is sent only when both open and flock succeed; a missing file or a refused lock
            // both send 'n'.
            const char ok = (fd >= 0 && ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0) ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            char c;
            // Once the parent closes release[1], no write end is left open, because the child
            // closed its own copy. read then returns 0 and the child exits, which drops the lock.
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = 'n';
        // If fork fails (-1), or the child dies before writing, the read does not return 1 and
        // m_locked stays false.
        m_locked = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LockInOtherProcess()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    LockInOtherProcess(const LockInOtherProcess &) = delete;
    LockInOtherProcess &operator=(const LockInOtherProcess &) = delete;

    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

} // namespace melvorn::test
