/*
 * Runs an outside program through QProcess and collects how it went into an Esito. Standard input
 * comes from the null device, and the working folder is set when one is given. Extra "NAME=value"
 * entries are laid over the system environment, and standard output can be redirected with dup2 in
 * the child to a descriptor that is already open. The wait has no limit and is split into 50 ms
 * slices, with non-user events handled between slices when an application exists. When the start
 * fails, causaAvvio checks the folder and the program with access() to report a cause from the
 * system.
 */
#include "platform/Processo.h"

#include "platform/ErroreSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

namespace melvorn::processo {

namespace {

constexpr int kAttesaMs = 50;

// Why the program could not start, as far as the system tells: QProcess
// keeps only an English text.
QString causaAvvio(const QString &programma, const QString &cartella)
{
    // The working folder is checked first. It needs search permission, and its errno goes into a
    // sentence that names the folder.
    if (!cartella.isEmpty() && ::access(QFile::encodeName(cartella).constData(), X_OK) != 0)
        return sistema::frase(QStringLiteral("cartella di lavoro"), cartella, errno);
    // A name without '/' is looked up on PATH. A name with '/' is checked as it is given.
    const QString percorso =
        programma.contains(QLatin1Char('/')) ? programma : QStandardPaths::findExecutable(programma);
    if (percorso.isEmpty())
        return sistema::causa(ENOENT);
    if (::access(QFile::encodeName(percorso).constData(), X_OK) != 0)
        return sistema::causa(errno);
    // Both checks passed, so the system gives no cause and a general sentence is returned.
    return QStringLiteral("il programma non si è avviato");
}

} // namespace

Esito esegui(const QString &programma, const QStringList &argomenti, const Opzioni &opzioni)
{
    Esito esito;
    QProcess p;
    p.setProgram(programma);
    p.setArguments(argomenti);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!opzioni.cartella.isEmpty())
        p.setWorkingDirectory(opzioni.cartella);
    if (opzioni.descrittoreUscita >= 0) {
        // The child writes into the file already opened, never into whatever has its name.
        const int fd = opzioni.descrittoreUscita;
        p.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
    }
    if (!opzioni.ambiente.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &voce : opzioni.ambiente) {
            // Entries without '=', or with '=' first (an empty name), are skipped. "A=b=c" sets A
            // to "b=c".
            const qsizetype uguale = voce.indexOf(QLatin1Char('='));
            if (uguale > 0)
                env.insert(voce.left(uguale), voce.mid(uguale + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) {
        esito.erroreAvvio = causaAvvio(programma, opzioni.cartella);
        return esito;
    }
    esito.avviato = true;
    // waitForFinished keeps reading both pipes into the process's buffers.
    while (!p.waitForFinished(kAttesaMs)) {
        // waitForFinished also returns false once the process has stopped, so without this check
        // the loop could spin forever.
        if (p.state() == QProcess::NotRunning)
            break;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // A crash gives CrashExit, so terminato is false and riuscito() fails whatever the exit code.
    esito.terminato = p.exitStatus() == QProcess::NormalExit;
    esito.codiceUscita = p.exitCode();
    if (opzioni.descrittoreUscita < 0)
        esito.uscita = p.readAllStandardOutput();
    esito.errori = p.readAllStandardError();
    return esito;
}

} // namespace melvorn::processo
