// The "hh:nn" reader of the working-time model over any text (UTF-8), and
// the writer over any minute count (the first four bytes).
//
// Properties: blank text is 0; otherwise a time comes back exactly when the
// trimmed text is a valid "hh:nn" (checked here with a pattern), and writing
// it again gives the same text; any minute count is written as its time of
// day, which reads back to the same minutes.

#include "FuzzCheck.h"

#include "attendance/Orario.h"

#include <QRegularExpression>

#include <cstring>
#include <optional>

using melvorn::attendance::MinutiGiorno;
using melvorn::attendance::TOrario;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression valid(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<int> minutes = TOrario::OraDaTesto(text);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        FUZZ_CHECK(minutes == 0);
    } else {
        FUZZ_CHECK(minutes.has_value() == valid.match(trimmed).hasMatch());
        if (minutes) {
            FUZZ_CHECK(*minutes >= 0 && *minutes < MinutiGiorno);
            FUZZ_CHECK(TOrario::TestoOra(*minutes) == trimmed);
        }
    }

    if (size >= sizeof(int)) {
        int any;
        std::memcpy(&any, data, sizeof any);
        const int timeOfDay = int(((long long)any % MinutiGiorno + MinutiGiorno) % MinutiGiorno);
        const QString written = TOrario::TestoOra(any);
        FUZZ_CHECK(valid.match(written).hasMatch());
        FUZZ_CHECK(TOrario::OraDaTesto(written) == timeOfDay);
    }
    return 0;
}
