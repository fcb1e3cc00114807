// melvorn-host: the host program of this project. Prepares a demo
// environment, loads libmelvorn.so by file name, calls one of its entry
// points and runs until the last window closes. Without a display it runs
// offscreen, saves a PNG of every window the call opened and exits (with
// --wait it runs on there too). SIGTERM and SIGINT close the windows as the
// user would, so that nothing is lost, and end it with status 0.

#include "entry/EntryPoints.h"
#include "host/DemoData.h"
#include "platform/TraduzioniQt.h"
#include "platform/ScritturaFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void say(const QString &text) { std::fprintf(stderr, "melvorn-host: %s\n", qUtf8Printable(text)); }

// Offscreen nobody can answer a box: its text goes to the terminal and the
// box is closed as if cancelled.
void closeModalBoxes()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        say(QStringLiteral("[%1] %2").arg(box->windowTitle(), box->text()));
    else
        say(QStringLiteral("closing dialog \"%1\"").arg(modal->windowTitle()));
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

QList<QWidget *> openWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            windows << w;
    return windows;
}

// The suite keeps its sibling libraries beside the host program, where the
// library looks first: the demo's host folder gets links to those of this
// build. A file of the user's own in their place is left alone.
void linkSiblings(const QString &hostDir)
{
    const QDir built(QStringLiteral(MELVORN_SIBLINGS_DIR));
    for (const QFileInfo &library : built.entryInfoList({QStringLiteral("lib*.so")}, QDir::Files)) {
        const QString link = hostDir + QLatin1Char('/') + library.fileName();
        const QFileInfo present(link);
        if (present.isSymLink())
            QFile::remove(link);
        else if (present.exists())
            continue;
        if (!QFile::link(library.absoluteFilePath(), link))
            say(QStringLiteral("cannot link %1 into %2").arg(library.fileName(), hostDir));
    }
}

// The write end of the pipe that wakes the event loop on a signal.
int g_signalPipe = -1;

extern "C" void onQuitSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe, &byte, 1);
    errno = saved;
}

// SIGTERM and SIGINT only wake the event loop; there the windows are closed
// as by the user (layouts and positions saved, connections detached) and
// the program ends with status 0. A second signal ends it at once.
//
// The database client installs a handler of its own for both signals on
// its first call, which shuts every connection down and leaves the program
// running: every action then fails with "connection shutdown". It keeps
// the handler it finds and calls it besides its own, so ours must be the
// one in place after the client's: claim() puts it back whenever another
// has taken its place.
class QuitOnSignals final : public QObject
{
public:
    // A signal ignored when the program started (a background job's SIGINT)
    // stays ignored.
    explicit QuitOnSignals(const std::vector<int> &numbers) : m_numbers(numbers)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("pipe2 failed");
        m_read = fds[0];
        g_signalPipe = fds[1];
        m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { received(); });
        m_retry.setInterval(200);
        connect(&m_retry, &QTimer::timeout, this, [this] { closeAll(); });
        claim();
    }

    void claim()
    {
        for (const int number : m_numbers) {
            struct sigaction current {};
            ::sigaction(number, nullptr, &current);
            if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == &onQuitSignal)
                continue;
            struct sigaction ours {};
            ours.sa_handler = &onQuitSignal;
            ours.sa_flags = SA_RESTART;
            sigemptyset(&ours.sa_mask);
            ::sigaction(number, &ours, nullptr);
        }
    }

private:
    void received()
    {
        char numbers[16];
        const ssize_t n = ::read(m_read, numbers, sizeof numbers);
        if (n <= 0)
            return;
        if (m_closing) {
            say(QStringLiteral("signal %1 again: ending at once").arg(int(numbers[n - 1])));
            ::signal(int(numbers[n - 1]), SIG_DFL);
            ::raise(int(numbers[n - 1]));
            return;
        }
        m_closing = true;
        say(QStringLiteral("signal %1: closing the windows").arg(int(numbers[n - 1])));
        closeAll();
    }

    // A dialog is answered Cancel first: it runs a loop of its own inside
    // its window. A window busy with a run refuses to close: it is asked
    // again until the run is over.
    void closeAll()
    {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            m_retry.start();
            return;
        }
        bool open = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !w->close())
                open = true;
        if (open) {
            m_retry.start();
            return;
        }
        m_retry.stop();
        QCoreApplication::exit(0);
    }

    std::vector<int> m_numbers;
    int m_read = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
    bool m_closing = false;
};

void freeWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent())
            delete w;
}

// SIGTERM, and SIGINT unless the program was started with it ignored.
std::vector<int> quitSignals()
{
    std::vector<int> numbers{SIGTERM};
    struct sigaction current {};
    if (::sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler != SIG_IGN)
        numbers.push_back(SIGINT);
    return numbers;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> toQuitOn = quitSignals();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("melvorn-host"));
    // Qt's own buttons and dialogs in Italian, as the suite's users read them.
    melvorn::traduzioni::assicuraQtItaliano();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens a feature window of libmelvorn.so on a demo environment."));
    parser.addHelpOption();
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Folder of the demo environment (prepared when missing)."),
                                        QStringLiteral("folder"));
    const QCommandLineOption entryOption(QStringLiteral("entry"), QStringLiteral("Entry point to call."),
                                         QStringLiteral("name"), QStringLiteral("ShowPresenzeControlFormX"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("User number."), QStringLiteral("N"),
                                        QString::number(melvorn::demo::kDemoUser));
    const QCommandLineOption libraryOption(QStringLiteral("library"), QStringLiteral("Path of libmelvorn.so."),
                                           QStringLiteral("path"), QStringLiteral(MELVORN_DEFAULT_LIBRARY));
    const QCommandLineOption waitOption(QStringLiteral("wait"),
                                        QStringLiteral("Without a display too, run until the windows close or a "
                                                       "SIGTERM or SIGINT arrives, instead of saving pictures."));
    parser.addOptions({demoOption, entryOption, userOption, libraryOption, waitOption});
    parser.process(app);

    if (!parser.isSet(demoOption)) {
        say(QStringLiteral("--demo <folder> is required"));
        return 2;
    }
    const QString entry = parser.value(entryOption);
    bool known = false;
    for (const char *name : melvorn::entry::kEntryPoints)
        known = known || entry == QLatin1String(name);
    bool userOk = false;
    const qint32 user = parser.value(userOption).toInt(&userOk);
    if (!known || !userOk) {
        say(known ? QStringLiteral("--user takes a number") : QStringLiteral("unknown entry point %1").arg(entry));
        return 2;
    }

    melvorn::demo::DemoEnvironment env;
    qint32 idFinestra = 0;
    try {
        env = melvorn::demo::prepareDemo(parser.value(demoOption));
        idFinestra = melvorn::demo::addWindowLogRow(env.usersDatabase, user, entry);
    } catch (const std::exception &e) {
        say(QStringLiteral("cannot prepare the demo: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    // The library takes this folder for the host program's own.
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(env.hostDir));
    linkSiblings(env.hostDir);
    // Before the library: the demo's preparation has used the database
    // client already, whose handlers ours replace.
    QuitOnSignals quitOnSignals(toQuitOn);

    const QString library = parser.value(libraryOption);
    void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        say(QStringLiteral("cannot load %1: %2").arg(library, QString::fromLocal8Bit(dlerror())));
        return 1;
    }
    auto call = reinterpret_cast<melvorn::entry::EntryPoint>(dlsym(handle, entry.toLatin1().constData()));
    if (!call) {
        say(QStringLiteral("%1 has no function %2").arg(library, entry));
        return 1;
    }

    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    QTimer boxCloser;
    if (offscreen) {
        QObject::connect(&boxCloser, &QTimer::timeout, &closeModalBoxes);
        boxCloser.start(50);
    }

    const std::int32_t result = call(user, idFinestra);
    // In case the call was the client's first.
    quitOnSignals.claim();
    const QList<QWidget *> windows = openWindows();
    say(QStringLiteral("%1(%2, %3) returned %4; window log %3 holds handle \"%5\"")
            .arg(entry)
            .arg(user)
            .arg(idFinestra)
            .arg(result)
            .arg(melvorn::demo::windowHandle(env.usersDatabase, idFinestra)));
    if (windows.isEmpty()) {
        say(QStringLiteral("no window opened"));
        freeWindows();
        return 1;
    }

    int exitCode = 0;
    if (offscreen && !parser.isSet(waitOption)) {
        QCoreApplication::processEvents();
        const QString shots = env.hostDir + QStringLiteral("/screenshots");
        QDir().mkpath(shots);
        int n = 0;
        for (QWidget *w : windows) {
            const QString file = QStringLiteral("%1/%2-%3.png").arg(shots, entry).arg(++n);
            try {
                melvorn::file::FileIntero png(file);
                if (!w->grab().save(&png.dispositivo(), "PNG"))
                    throw melvorn::file::ErroreFile(QStringLiteral("Impossibile scrivere il file \"%1\"").arg(file), 0);
                png.conferma();
            } catch (const melvorn::file::ErroreFile &e) {
                say(e.messaggio());
                exitCode = 1;
                continue;
            }
            say(QStringLiteral("\"%1\" saved as %2").arg(w->windowTitle(), file));
        }
        for (QWidget *w : windows)
            w->close();
    } else {
        exitCode = app.exec();
    }
    freeWindows();
    return exitCode;
}
