/*
 * Drives a test peer running as a child process, one line at a time: each command is its fields
 * joined by tabs plus a newline, and each answer is a line split on tabs with backslash escapes
 * undone. The constructor gives the peer a private engine folder, starts it and expects "pronto"
 * first. `next` waits for a whole line and kills the peer once its limit passes. `until` gathers
 * answers up to a chosen first field.
 */
#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace melvorn::test {

namespace {

// Turns "\r", "\n" and "\t" escapes into CR, LF and tab, and any other escaped character into
// itself, so "a\\b" gives "a\b". A backslash at the very end is kept.
QString unescaped(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        out += c == QLatin1Char('r') ? QChar(u'\r') : c == QLatin1Char('n') ? QChar(u'\n') : c == QLatin1Char('t') ? QChar(u'\t') : c;
    }
    return out;
}

} // namespace

PeerProcess::PeerProcess(const QString &hostDir)
    : m_engineDir(QDir::tempPath() + QStringLiteral("/melvorn-peer-fb-XXXXXX"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!hostDir.isEmpty())
        env.insert(QStringLiteral("MELVORN_HOST_DIR"), hostDir);
    EXPECT_TRUE(m_engineDir.isValid());
    // Both variables point at the folder of this peer alone, so a killed peer leaves its held lock
    // mutex where no other process looks.
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_engineDir.path());
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_engineDir.path());
    m_proc.setProcessEnvironment(env);
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(QStringLiteral(MELVORN_PEER), {});
    const QStringList ready = next();
    EXPECT_EQ(ready, QStringList{QStringLiteral("pronto")});
}

PeerProcess::~PeerProcess()
{
    if (m_proc.state() != QProcess::NotRunning)
        kill();
}

void PeerProcess::send(const QStringList &fields)
{
    m_proc.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    m_proc.waitForBytesWritten(10000);
}

QStringList PeerProcess::next(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_proc.canReadLine()) {
        if (m_proc.state() == QProcess::NotRunning)
            return {QStringLiteral("<no answer>"), QStringLiteral("the peer ended")};
        if (deadline.hasExpired()) {
            kill();
            return {QStringLiteral("<no answer>"), QStringLiteral("nothing within %1 ms").arg(timeoutMs)};
        }
        // Waiting at most a second per pass lets the loop notice soon that the peer ended or the
        // deadline passed.
        m_proc.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    QString line = QString::fromUtf8(m_proc.readLine());
    // Drops the '\n'. `readLine` returns a whole line here because `canReadLine` held.
    line.chop(1);
    QStringList fields;
    for (const QString &f : line.split(QLatin1Char('\t')))
        fields << unescaped(f);
    return fields;
}

QStringList PeerProcess::until(const QString &last, int timeoutMs)
{
    QStringList all;
    for (;;) {
        const QStringList a = next(timeoutMs);
        all << a.join(QLatin1Char('\t'));
        // Stopping on "<no answer>" keeps a dead or silent peer from looping here forever.
        if (a.value(0) == last || a.value(0) == QLatin1String("<no answer>"))
            return all;
    }
}

void PeerProcess::kill()
{
    m_proc.kill();
    m_proc.waitForFinished(30000);
}

bool PeerProcess::finish()
{
    send({QStringLiteral("esci")});
    if (!m_proc.waitForFinished(60000)) {
        kill();
        return false;
    }
    return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
}

} // namespace melvorn::test
