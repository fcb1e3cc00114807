/*
 * Converts between Windows-1252 bytes and UTF-16 through one 32-entry table covering bytes 0x80 to
 * 0x9F, with every other byte equal to its code point. Decoding maps byte by byte into a buffer of
 * the same length. Encoding goes the other way, using SSE2 blocks for runs of ASCII when they are
 * available. unencodable reports, each once, the characters that encode would turn into '?'.
 */
#include "platform/Win1252.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace melvorn::win1252 {
namespace {

constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t toUnicode(unsigned char b)
{
    // Byte 0x85 reads kHigh[5]; a byte below 0x80 or from 0xA0 up is returned unchanged as its
    // code point.
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
}

// Returns -1 when the character has no byte in the code page.
int toByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // The other characters are found by a linear search of the 32 entries, and their byte is 0x80
    // plus their index.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

void decodeInto(const char *data, qsizetype size, QString &out)
{
    // One UTF-16 unit per byte, so the string ends up exactly `size` units long and no byte is
    // ever lost.
    out.resize(size);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = toUnicode(src[i]);
}

QString decode(const char *data, qsizetype size)
{
    QString out;
    decodeInto(data, size, out);
    return out;
}

QByteArray encode(QStringView text)
{
    // At most one byte per UTF-16 unit, since a surrogate pair yields a single '?'; the unused
    // tail is cut off at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    const char16_t *src = text.utf16();
    const qsizetype size = text.size();
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
        qsizetype fine = size;
#ifdef __SSE2__
        // Sixteen characters at a time while they are ASCII: project files
        // and payroll lines are almost all ASCII.
        if (i + 16 <= size) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
            // ORing the two 8-unit halves and masking with 0xFF80 leaves every lane zero only when
            // all 16 units are below 0x80; packus then narrows them to the same byte values.
            const __m128i alti = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(alti, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n), _mm_packus_epi16(a, b));
                i += 16;
                n += 16;
                continue;
            }
            // A block with any non-ASCII unit goes through the scalar loop for those 16 units, and
            // the SIMD test resumes after it.
            fine = i + 16;
        }
#endif
        for (; i < fine; ++i) {
            const char16_t c = src[i];
            // Latin-1 outside the C1 range is the same byte.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                dst[n++] = char(c);
                continue;
            }
            // A pair straddling the block end is still joined, because the check is against
            // `size`; a lone surrogate finds no byte and becomes '?'.
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(src[i + 1]))
                ++i; // one character outside the BMP: one '?'
            const int b = toByte(c);
            dst[n++] = b < 0 ? '?' : char(b);
        }
    }
    out.truncate(n);
    return out;
}

bool canEncode(QChar c) { return toByte(c.unicode()) >= 0; }

QString unencodable(QStringView text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (canEncode(text[i]))
            continue;
        // A surrogate pair counts as one character of two units, so it is reported whole and
        // skipped as one.
        const qsizetype n = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size()
                                    && QChar::isLowSurrogate(text[i + 1].unicode())
                                ? 2
                                : 1;
        const QStringView c = text.sliced(i, n);
        if (!out.contains(c))
            out += c;
        i += n - 1;
    }
    return out;
}

} // namespace melvorn::win1252
