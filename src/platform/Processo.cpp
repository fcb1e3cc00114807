#include "platform/Processo.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace melvorn::processo {

namespace {

constexpr int kAttesaMs = 50;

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
    if (!opzioni.fileUscita.isEmpty())
        p.setStandardOutputFile(opzioni.fileUscita, QIODevice::Append);
    if (!opzioni.ambiente.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &voce : opzioni.ambiente) {
            const qsizetype uguale = voce.indexOf(QLatin1Char('='));
            if (uguale > 0)
                env.insert(voce.left(uguale), voce.mid(uguale + 1));
        }
        p.setProcessEnvironment(env);
    }
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(-1)) {
        esito.erroreAvvio = p.errorString();
        return esito;
    }
    esito.avviato = true;
    // waitForFinished keeps reading both pipes into the process's buffers.
    while (!p.waitForFinished(kAttesaMs)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    esito.terminato = p.exitStatus() == QProcess::NormalExit;
    esito.codiceUscita = p.exitCode();
    if (opzioni.fileUscita.isEmpty())
        esito.uscita = p.readAllStandardOutput();
    esito.errori = p.readAllStandardError();
    return esito;
}

} // namespace melvorn::processo
