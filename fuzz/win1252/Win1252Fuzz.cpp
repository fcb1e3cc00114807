// The Windows-1252 codec over any bytes, and over the same bytes taken as
// UTF-16 text (lone surrogates included).
//
// Properties: decoding gives one character per byte and encoding gives the
// bytes back; decodeInto gives what decode gives whatever the string held;
// encoding text gives one byte per character (a surrogate pair is one),
// the character's own byte when the code page has it and '?' otherwise.

#include "FuzzCheck.h"

#include "platform/Win1252.h"

#include <cstring>

namespace win1252 = melvorn::win1252;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *chars = reinterpret_cast<const char *>(data);
    const QByteArray bytes(chars, qsizetype(size));

    const QString decoded = win1252::decode(bytes);
    FUZZ_CHECK(decoded.size() == bytes.size());
    FUZZ_CHECK(win1252::encode(decoded) == bytes);
    for (QChar c : decoded)
        FUZZ_CHECK(win1252::canEncode(c));

    // A reused buffer, longer or shorter than the input.
    QString reused(qsizetype(size % 7) * 3, QLatin1Char('x'));
    win1252::decodeInto(chars, bytes.size(), reused);
    FUZZ_CHECK(reused == decoded);

    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);
    const QByteArray encoded = win1252::encode(text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++at) {
        FUZZ_CHECK(at < encoded.size());
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            FUZZ_CHECK(encoded[at] == '?');
            ++i;
        } else if (win1252::canEncode(c)) {
            FUZZ_CHECK(win1252::decode(encoded.constData() + at, 1) == QString(c));
        } else {
            FUZZ_CHECK(encoded[at] == '?');
        }
    }
    FUZZ_CHECK(at == encoded.size());
    return 0;
}
