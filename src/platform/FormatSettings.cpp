/*
 * Keeps one FormatSettings for the whole process; applying Italian settings restores its defaults.
 */
#include "platform/FormatSettings.h"

namespace melvorn::format {

FormatSettings &settings()
{
    static FormatSettings s;
    return s;
}

void applyItalianSettings() { settings() = FormatSettings{}; }

} // namespace melvorn::format
