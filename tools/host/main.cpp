// melvorn-host: the host program of this project. Prepares a demo
// environment, loads libmelvorn.so by file name, calls one of its entry
// points and runs until the last window closes. Without a display it runs
// offscreen, saves a PNG of every window the call opened and exits.

#include "entry/EntryPoints.h"
#include "host/DemoData.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>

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

void freeWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent())
            delete w;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("melvorn-host"));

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
    parser.addOptions({demoOption, entryOption, userOption, libraryOption});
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
    if (offscreen) {
        QCoreApplication::processEvents();
        const QString shots = env.hostDir + QStringLiteral("/screenshots");
        QDir().mkpath(shots);
        int n = 0;
        for (QWidget *w : windows) {
            const QString file = QStringLiteral("%1/%2-%3.png").arg(shots, entry).arg(++n);
            if (!w->grab().save(file)) {
                say(QStringLiteral("cannot write %1").arg(file));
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
