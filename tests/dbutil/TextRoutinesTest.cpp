#include "dbutil/TextRoutines.h"

#include <gtest/gtest.h>

namespace melvorn::dbutil {
namespace {

struct FillCase
{
    const char *s;
    int len;
    char ch;
    const char *left;
    const char *right;
};

TEST(TextRoutinesTest, FillToWidthNeverCuts)
{
    const FillCase cases[] = {
        {"7", 3, '0', "007", "700"},   {"1234", 3, '0', "1234", "1234"}, {"abc", 3, ' ', "abc", "abc"},
        {"", 2, '*', "**", "**"},      {"x", 0, '0', "x", "x"},          {"x", -1, '0', "x", "x"},
    };
    for (const FillCase &c : cases) {
        const QString s = QString::fromUtf8(c.s);
        EXPECT_EQ(RiempiASinistra(s, c.len, QLatin1Char(c.ch)), QString::fromUtf8(c.left)) << c.s << " " << c.len;
        EXPECT_EQ(RiempiADestra(s, c.len, QLatin1Char(c.ch)), QString::fromUtf8(c.right)) << c.s << " " << c.len;
    }
}

TEST(TextRoutinesTest, BlanksAndLineBreaks)
{
    EXPECT_EQ(TogliSpaziFinali(QStringLiteral("  a b \t  ")), QStringLiteral("  a b \t"));
    EXPECT_EQ(TogliSpaziFinali(QStringLiteral("   ")), QString());
    EXPECT_EQ(TogliSpazi(QStringLiteral(" a b\tc ")), QStringLiteral("ab\tc"));
    EXPECT_EQ(ACapoInSpazi(QStringLiteral("riga uno\r\nriga due\nfine\r")),
              QStringLiteral("riga uno  riga due fine "));
}

struct FieldCase
{
    const char *s;
    int n;
    const char *sep;
    const char *expected;
};

TEST(TextRoutinesTest, EstraiCampo)
{
    const FieldCase cases[] = {
        {"a; b;c", 1, ";", "a"},
        {"a; b;c", 2, ";", "b"},          // the blank is removed
        {"a; b;c", 3, ";", "c"},
        {"a; b;c", 4, ";", ""},           // beyond the last field
        {"a; b;c", 0, ";", "a; b;c"},     // the whole text, blanks kept
        {"a;;c", 2, ";", ""},
        {";x", 1, ";", ""},
        {"uno due", 1, ";", "unodue"},     // no separator: the whole text without blanks
        {"a::b::c", 2, "::", ":b"},        // only one character of a longer separator is skipped
        {"a::b::c", 3, "::", ":c"},
        {"a;b", 2, "", ""},
        {"a b", 1, "", "ab"},
        {"x;y", 255, ";", ""},
    };
    for (const FieldCase &c : cases)
        EXPECT_EQ(EstraiCampo(QString::fromUtf8(c.s), quint8(c.n), QString::fromUtf8(c.sep)),
                  QString::fromUtf8(c.expected))
            << c.s << " field " << c.n;
}

TEST(TextRoutinesTest, ConvertiDateSQL)
{
    const std::pair<const char *, const char *> cases[] = {
        {"DATA = '5/3/2024'", "DATA = '3/5/2024'"},
        {"DATA = '25/12/24' AND X = 1", "DATA = '12/25/24' AND X = 1"},
        {"D >= '25/12/2024' AND D <= '31/1/2025' AND N = 2", "D >= '12/25/2024' AND D <= '1/31/2025' AND N = 2"},
        {"D = '1/12/24' OR D = '01/2/2024'", "D = '12/1/24' OR D = '2/01/2024'"},
        // at the very start and end of the text
        {"'5/3/2024'", "'3/5/2024'"},
        {"'25/12/24'", "'12/25/24'"},
        {"D = '25/12/24'", "D = '12/25/24'"},
        {"'1/2/34'", "'2/1/34'"},
        // not date literals
        {"A / B + C / D", "A / B + C / D"},
        {"X = 'a/b'", "X = 'a/b'"},
        {"X = '25/12'", "X = '25/12'"},
        {"X = '25-12-2024'", "X = '25-12-2024'"},
        {"X = '123/4/5678'", "X = '123/4/5678'"},
        {"", ""},
        {"/", "/"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ConvertiDateSQL(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(TextRoutinesTest, CifreInIntero)
{
    EXPECT_EQ(CifreInIntero(QStringLiteral("05/")), 5);
    EXPECT_EQ(CifreInIntero(QStringLiteral("1a2")), 12);
    EXPECT_EQ(CifreInIntero(QStringLiteral("ab")), 0);
    EXPECT_EQ(CifreInIntero(QString()), 0);
    EXPECT_EQ(CifreInIntero(QStringLiteral("99999999999999")), 0);
}

} // namespace
} // namespace melvorn::dbutil
