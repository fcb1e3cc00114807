/*
 * Turns a stored decimal text into a minute count, falling back to Default when Qt's parse fails
 * (empty text included) or the number leaves 0–65535.
 */
#include "attendance/TabXHelper.h"

#include <limits>

namespace melvorn::attendance {

quint16 TTabXHelper::MinutiDaTesto(const QString &Testo, quint16 Default)
{
    bool ok = false;
    const qlonglong minuti = Testo.trimmed().toLongLong(&ok, 10);
    if (!ok || minuti < 0 || minuti > std::numeric_limits<quint16>::max())
        return Default;
    return quint16(minuti);
}

} // namespace melvorn::attendance
