#include "platform/MessageRecorder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test process gets its own Firebird lock and temp folders, so that
// parallel test processes never share engine state, and an offscreen
// QApplication, so that windows can be driven without a display.
int main(int argc, char **argv)
{
    QTemporaryDir engineDir(QDir::tempPath() + QStringLiteral("/melvorn-fb-XXXXXX"));
    if (engineDir.isValid()) {
        if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
            qputenv("FIREBIRD_LOCK", engineDir.path().toUtf8());
        if (!qEnvironmentVariableIsSet("FIREBIRD_TMP"))
            qputenv("FIREBIRD_TMP", engineDir.path().toUtf8());
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A message recorder's failure (an unscripted question) fails the running test.
    melvorn::messages::ScopedMessageRecorder::setFailureHandler(
        [](const QString &failure) { ADD_FAILURE() << failure.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
