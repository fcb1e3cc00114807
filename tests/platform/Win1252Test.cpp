/*
 * Checks the Windows-1252 conversions. decode and encode round-trip all 256 bytes, and each byte
 * decodes to the character listed for it. Characters outside the code page encode as one '?' each,
 * with a surrogate pair or a lone surrogate counted as one character, and unencodable lists those
 * characters once each in order of first appearance. Long texts also encode the same wherever an
 * odd character stands.
 */
#include "platform/Win1252.h"

#include <gtest/gtest.h>

namespace melvorn::win1252 {
namespace {

// All 256 byte values in order; Qt::Uninitialized skips zero-filling because every slot is then
// written.
QByteArray allBytes()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

TEST(Win1252, AllBytesRoundTrip)
{
    const QByteArray bytes = allBytes();
    const QString text = decode(bytes);
    // One character per byte, so no byte is dropped or expanded, and every decoded character is
    // reported encodable.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(encode(text), bytes);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(canEncode(text[i])) << i;
}

TEST(Win1252, BytesMapToTheirCodePoints)
{
    // Each byte is decoded alone through the pointer-and-length overload and must give exactly the
    // single character in its row.
    struct Case { unsigned char byte; char16_t unicode; };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F},
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E},
        {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030},
        {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C},
        {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC},
        {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D},
        {0x9E, 0x017E}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xB4, 0x00B4}, {0xE0, 0x00E0}, {0xE8, 0x00E8}, {0xFF, 0x00FF},
    };
    for (const Case &c : cases) {
        const char b = char(c.byte);
        EXPECT_EQ(decode(&b, 1), QString(QChar(c.unicode))) << int(c.byte);
    }
}

TEST(Win1252, UnmappableCharactersBecomeQuestionMarks)
{
    // U+0100 and U+4E2D are outside the code page; U+1F600 is one character
    // outside the BMP (two UTF-16 units) and must give a single '?'.
    const QString text = QStringLiteral("perch\u00e9 \u20ac \u0100\u4e2d ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("!");
    // The text gives "perch", one byte for the accented letter, one for the euro sign, then '?'
    // for each unmappable character.
    EXPECT_EQ(encode(text), QByteArray("perch\xe9 \x80 ?? ?!"));
    EXPECT_FALSE(canEncode(QChar(0x0100)));
}

// A fully encodable text gives an empty result even if it holds a literal '?'. A character seen
// twice is listed once, and a lone high surrogate is listed as itself.
TEST(Win1252, UnencodableListsWhatWouldBecomeQuestionMarksOnce)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("perch\u00e9 \u20ac ?"), QString()},
        {QStringLiteral("\u0416TEST\u20ac\u0416\u4e2d"), QStringLiteral("\u0416\u4e2d")},
        {emoji + QStringLiteral("a") + emoji, emoji},
        {QString(QChar(0xD800)) + QStringLiteral("a"), QString(QChar(0xD800))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unencodable(c.text), c.expected) << c.text.toStdString();
}

TEST(Win1252, LoneSurrogateBecomesOneQuestionMark)
{
    // A lone high surrogate and a lone low surrogate each become their own '?'.
    const QString text = QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00);
    EXPECT_EQ(encode(text), QByteArray("?a?"));
}

TEST(Win1252, LongTextsEncodeTheSameWhereverTheOddCharacterStands)
{
    // Long ASCII runs go sixteen characters at a time: an accented letter,
    // an unmappable one or a pair of surrogates at any place must come out
    // as in a short text, the pair across the edge of a run included.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        QString odd;
        QByteArray bytes;
    } odds[] = {{QStringLiteral("\u00e9"), "\xe9"}, {QStringLiteral("\u20ac"), "\x80"},
                {QStringLiteral("\u4e2d"), "?"}, {emoji, "?"}, {QString(QChar(0xDC00)), "?"}};
    for (const auto &o : odds) {
        // The ASCII line is 52 characters, so insertion points 0 to 40 put the odd character in
        // every place of the first two sixteen-character runs and past them; the expected bytes
        // are the two ASCII halves around the odd character's own bytes.
        for (int at = 0; at <= 40; ++at) {
            const QString ascii = QStringLiteral("Riga di testo ASCII lunga, oltre i sedici caratteri.");
            const QString text = ascii.left(at) + o.odd + ascii.mid(at);
            const QByteArray bytes = ascii.left(at).toLatin1() + o.bytes + ascii.mid(at).toLatin1();
            EXPECT_EQ(encode(text), bytes) << at;
        }
    }
}

} // namespace
} // namespace melvorn::win1252
