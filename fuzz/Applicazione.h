#pragma once

// The application of a target that lays out or draws text: one for every
// input, offscreen unless told otherwise, with the Italian number and date
// formats; it stays until the process ends.

#include "platform/FormatSettings.h"

#include <QApplication>

namespace melvorn::fuzz {

inline void avviaApplicazione()
{
    static int argc = 1;
    static char nome[] = "fuzz";
    static char *argv[] = {nome, nullptr};
    static const bool avviata = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        melvorn::format::applyItalianSettings();
        return true;
    }();
    (void)avviata;
}

} // namespace melvorn::fuzz
