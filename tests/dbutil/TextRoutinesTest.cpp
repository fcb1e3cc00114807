/*
 * Table-driven tests of the text helpers. They cover padding, removing blanks and line ends,
 * taking one separated field, swapping day and month in quoted SQL date literals, collecting
 * digits, breaking text into lines, and right-aligning and formatting numbers with '.' for
 * thousands and ',' for decimals. The righe helper drives SpezzaRiga in a loop the way a caller
 * would.
 */
#include "dbutil/TextRoutines.h"

#include <QStringList>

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
    // Text longer than the width is returned whole, and a width of 0 or below leaves the text
    // unchanged.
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
    // Trailing spaces and tabs go and inner ones stay, and text made only of blanks becomes empty.
    EXPECT_EQ(TogliSpaziFinali(QStringLiteral("  a b \t  ")), QStringLiteral("  a b \t"));
    EXPECT_EQ(TogliSpaziFinali(QStringLiteral("   ")), QString());
    // Only spaces are removed here; the tab is kept.
    EXPECT_EQ(TogliSpazi(QStringLiteral(" a b\tc ")), QStringLiteral("ab\tc"));
    // Each \r and each \n becomes one space, so \r\n gives two.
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
    // Fields are counted from 1. The field number is a quint8, so 255 is the largest that can be
    // asked for.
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
    // Only quoted literals of the form day/month/year with one or two digits each side have their
    // first two parts swapped: '25/12/24' gives '12/25/24'. Leading zeros are kept as written:
    // '01/2/2024' gives '2/01/2024'.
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
        {"X = 'ab/cd/24'", "X = 'ab/cd/24'"},
        {"X = ' 5/3/2024'", "X = ' 5/3/2024'"},
        {"", ""},
        {"/", "/"},
        // Only whole literals: slashes between the apostrophes of two
        // literals, or of doubled apostrophes inside one, are no date.
        {"(N='x''/12/2024'' OR ''1''=''1')", "(N='x''/12/2024'' OR ''1''=''1')"},
        {"(N='''/1/''')", "(N='''/1/''')"},
        {"(N='a''b/c''d')", "(N='a''b/c''d')"},
        {"(A='1'/2/'2024')", "(A='1'/2/'2024')"},
        {"(N='''5/3/2024''')", "(N='''5/3/2024''')"},
        {"(N='it''s' OR D='5/3/2024')", "(N='it''s' OR D='3/5/2024')"},
        // an apostrophe inside a quoted name opens nothing
        {"(\"it's\" = '5/3/2024')", "(\"it's\" = '3/5/2024')"},
        {"(\"5/3/2024\" = 1)", "(\"5/3/2024\" = 1)"},
        // a literal never closed is no literal
        {"(N='5/3/2024", "(N='5/3/2024"},
        {"(D='5/3/2024') OR N='x", "(D='3/5/2024') OR N='x"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ConvertiDateSQL(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(TextRoutinesTest, CifreInIntero)
{
    // Digits are collected and all other characters skipped, so "1a2" gives 12. No digits gives 0,
    // and so does a 14-digit run.
    EXPECT_EQ(CifreInIntero(QStringLiteral("05/")), 5);
    EXPECT_EQ(CifreInIntero(QStringLiteral("1a2")), 12);
    EXPECT_EQ(CifreInIntero(QStringLiteral("ab")), 0);
    EXPECT_EQ(CifreInIntero(QString()), 0);
    EXPECT_EQ(CifreInIntero(QStringLiteral("99999999999999")), 0);
}

// Every line SpezzaRiga gives for the text, until it has taken it all.
QStringList righe(const QString &testo, int larghezza)
{
    // Calls SpezzaRiga from each start position until the whole text is taken, and collects the
    // lines.
    QStringList out;
    int inizio = 0;
    QString riga;
    while (inizio < testo.size()) {
        const int presi = SpezzaRiga(testo, riga, inizio, larghezza);
        // Without this check, a call that takes nothing would loop for ever.
        if (presi <= 0) {
            ADD_FAILURE() << "no progress at " << inizio;
            break;
        }
        out << riga;
        // The start advances by what SpezzaRiga consumed, which can include a blank or a line end
        // that is not in riga.
        inizio += presi;
    }
    return out;
}

TEST(TextRoutinesTest, SpezzaRigaBreaksAtBlanksAndLineEnds)
{
    const struct
    {
        const char *testo;
        int larghezza;
        QStringList righe;
    } casi[] = {
        {"uno due tre", 7, {"uno due", "tre"}},
        {"uno due tre", 6, {"uno", "due", "tre"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        // Each line end ends a line and takes exactly its own characters.
        {"a\r\nb\nc\rd", 10, {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", 10, {"a", "", "b"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        // A full line takes the blank or line end that follows it.
        {"abcd efgh", 4, {"abcd", "efgh"}},
        {"abcd\r\nefgh", 4, {"abcd", "efgh"}},
        // A blank that does not fit before a long word.
        {"ab abcdefgh", 5, {"ab", "abcde", "fgh"}},
        {" abcdefgh", 4, {"abcd", "efgh"}},
        {"", 5, {}},
    };
    for (const auto &c : casi)
        EXPECT_EQ(righe(QString::fromUtf8(c.testo), c.larghezza), c.righe) << c.testo << " " << c.larghezza;

    // A memo of 250 characters in lines of 100.
    QString memo;
    // Each word with its blank is 10 characters: "parola" plus three digits, then a space.
    for (int i = 0; i < 25; ++i)
        memo += QStringLiteral("parola%1 ").arg(i, 3, 10, QLatin1Char('0'));
    memo.chop(1);
    memo += QStringLiteral(" fine");
    // 25 words and their blanks make 249 characters, so left(250) ends with the blank before
    // "fine".
    const QStringList memoRighe = righe(memo.left(250), 100);
    ASSERT_EQ(memoRighe.size(), 3);
    EXPECT_EQ(memoRighe[0].size(), 99); // ten words of 9 and the blanks between them
    EXPECT_TRUE(memoRighe[0].endsWith(QStringLiteral("parola009")));
    // The first two lines each consume their trailing blank. The third, 50 characters, keeps its
    // final blank, so joining with single blanks gives back the 250 characters.
    EXPECT_EQ(memoRighe.join(QLatin1Char(' ')), memo.left(250));

    // Counts from the given start up to a blank or line end, capped at the third argument. At the
    // end of the text it gives 0.
    EXPECT_EQ(LunghezzaParola(QStringLiteral("abc def"), 0, 10), 3);
    EXPECT_EQ(LunghezzaParola(QStringLiteral("abcdef"), 1, 3), 3);
    EXPECT_EQ(LunghezzaParola(QStringLiteral("ab\ncd"), 0, 10), 2);
    EXPECT_EQ(LunghezzaParola(QStringLiteral("ab"), 2, 10), 0);
}

TEST(TextRoutinesTest, AlignAndNumbers)
{
    // Shorter text is padded on the left. Longer text keeps its leftmost characters. A width of 0
    // or below gives an empty string.
    EXPECT_EQ(AllineaADestra(QStringLiteral("12"), 5), QStringLiteral("   12"));
    EXPECT_EQ(AllineaADestra(QStringLiteral("123456"), 4), QStringLiteral("1234"));
    EXPECT_EQ(AllineaADestra(QStringLiteral("12"), 0), QString());
    EXPECT_EQ(AllineaADestra(QStringLiteral("12"), -3), QString());
    const struct
    {
        double valore;
        const char *intero, *importo, *importoZero;
    } casi[] = {
        {1234.4, "1.234", "1.234,40", "1.234,40"},
        {-1234567.125, "-1.234.567", "-1.234.567,13", "-1.234.567,13"},
        {0.5, "1", "0,50", "0,50"},
        {0, "", "", "0,00"},
        {0.001, "0", "0,00", "0,00"},
    };
    for (const auto &c : casi) {
        EXPECT_EQ(FormattaIntero(c.valore), QString::fromUtf8(c.intero)) << c.valore;
        EXPECT_EQ(FormattaImporto(c.valore), QString::fromUtf8(c.importo)) << c.valore;
        EXPECT_EQ(FormattaImporto(c.valore, true), QString::fromUtf8(c.importoZero)) << c.valore;
    }
}

} // namespace
} // namespace melvorn::dbutil
