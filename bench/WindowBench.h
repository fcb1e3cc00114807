#pragma once

// main() of a benchmark program that builds windows: an offscreen
// application, and the message boxes recorded so that none waits for a
// user; a message shown during the run fails it.
#include "platform/MessageRecorder.h"

#include "PlainFirebird.h"

#include <QApplication>

#include <cstdio>

namespace melvorn::bench {

inline int runWindowBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    messages::ScopedMessageRecorder recorder;
    if (const int failed = runBenchmarks(argc, argv))
        return failed;
    for (const messages::RecordedMessage &m : recorder.messages())
        std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
    return recorder.messages().empty() ? 0 : 1;
}

} // namespace melvorn::bench
