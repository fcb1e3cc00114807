/*
 * Tests number, date and time formatting and parsing in melvorn::format under the Italian
 * settings. formatFloat takes a picture string built from 0, #, comma grouping and quoted
 * literals; formatN fixes the number of decimals; floatToText and parseFloat convert to and from
 * plain text; formatDateTime, parseDate and the text helpers handle dates. Every separator comes
 * from settings(), which the fixture resets before and after each test, so a test that changes
 * them cannot leak into the next.
 */
#include "platform/Format.h"

#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace melvorn::format {
namespace {

class FormatTest : public ::testing::Test
{
protected:
    // Both hooks reset the shared settings: SetUp guards against an earlier test that changed
    // them, and TearDown guards against this one.
    void SetUp() override { applyItalianSettings(); }
    void TearDown() override { applyItalianSettings(); }
};

struct NumberCase
{
    const char *fmt;
    double value;
    const char *expected;
};

TEST_F(FormatTest, FormatFloat)
{
    // A comma before the decimal point turns on grouping of thousands. A '#' shows a digit only
    // when it is significant, which is why ',#' and '#.##' with zero both give an empty string.
    const NumberCase cases[] = {
        // record counts
        {"###,###,##0", 0, "0"},
        {"###,###,##0", 7, "7"},
        {"###,###,##0", 1234, "1.234"},
        {"###,###,##0", 1234567, "1.234.567"},
        {"###,###,##0", 1234567890, "1.234.567.890"},
        {"###,###,##0", -1234567, "-1.234.567"},
        {"###,###,##0", 1234.5, "1.235"},
        {"###,##0", 65536, "65.536"},
        {"###,##0", 1048576, "1.048.576"},
        {",#", 0, ""},
        {",#", 1234, "1.234"},
        // amounts and hours
        {",0.00", 0, "0,00"},
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", -1234.5, "-1.234,50"},
        {",0.00", 999.995, "1.000,00"},
        {",0.00", 123456789012.345, "123.456.789.012,35"},
        {"0.##", 0, "0"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 1.234, "1,23"},
        {"0.##", 8.999, "9"},
        {"#.##", 0.5, ",5"},
        {"#.##", 0, ""},
        {"0.000", 1.0005, "1,001"},
        // ties away from zero after rounding to 15 significant digits
        {",0.00", 0.125, "0,13"},
        {",0.00", -0.125, "-0,13"},
        {",0.00", 1.005, "1,01"},
        {"0.##", 2.005, "2,01"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"0.0000000000000000", 0.1 + 0.2, "0,3000000000000000"},
        // a value that rounds to zero has no sign
        {",0.00", -0.001, "0,00"},
        {"0", -0.4, "0"},
        {"0", 1e15, "1000000000000000"},
        {"00000", 42, "00042"},
        // literal text
        {"0 \"ore\"", 7.5, "8 ore"},
        {"'EUR '#,##0.00", -5, "-EUR 5,00"},
        {"", 1.5, "1,5"},
        {"0", std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const NumberCase &c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.fmt), c.value), QString::fromUtf8(c.expected))
            << "format " << c.fmt << " value " << c.value;
}

TEST_F(FormatTest, FormatN)
{
    // formatN always groups thousands and rounds the same way as formatFloat; for example,
    // -1234567.005 with 2 decimals gives -1.234.567,01.
    struct Case { double value; int decimals; const char *expected; };
    const Case cases[] = {
        {1234.5, 2, "1.234,50"},
        {0, 2, "0,00"},
        {0.125, 2, "0,13"},
        {-1234567.005, 2, "-1.234.567,01"},
        {1234.5, 0, "1.235"},
        {-0.4, 0, "0"},
        {999999.999, 2, "1.000.000,00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatN(c.value, c.decimals), QString::fromUtf8(c.expected)) << c.value << " %." << c.decimals << "n";
}

TEST_F(FormatTest, FloatToTextAndBack)
{
    struct Case { double value; const char *expected; };
    const Case cases[] = {
        {0, "0"},
        {1.5, "1,5"},
        {-1234.5, "-1234,5"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {-2.5e20, "-2,5E20"},
        {0.0001, "0,0001"},
        {0.000015, "1,5E-5"},
    };
    // floatToText writes at most 15 significant digits and, in the cases shown, uses an exponent
    // from 1e15 up and for 0.000015, so 0.1 + 0.2 prints as 0,3. The loop checks that parsing the
    // text and printing it again gives the same text.
    for (const Case &c : cases) {
        const QString text = floatToText(c.value);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.value;
        const auto back = parseFloat(text);
        ASSERT_TRUE(back.has_value()) << c.expected;
        EXPECT_EQ(floatToText(*back), text); // 15 digits: the text, not the double, round-trips
    }
}

TEST_F(FormatTest, ParseFloat)
{
    struct Case { const char *text; double expected; };
    // Dots are accepted only as thousands separators between full groups of three digits before
    // the decimal comma. An exponent may follow, written with either E or e.
    const Case good[] = {
        {"1.234,5", 1234.5},
        {" -1.234.567,89 ", -1234567.89},
        {"1234,5", 1234.5},
        {",5", 0.5},
        {"+3", 3},
        {"12,", 12},
        {"1,5E3", 1500},
        {"1e-5", 1e-5},
    };
    for (const Case &c : good) {
        const auto v = parseFloat(QString::fromUtf8(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.expected) << c.text;
    }
    // "1.5" is refused rather than read as 15.
    for (const char *bad : {"", " ", "-", ",", "1.5", "1.23", "1234.567", ".123", "1..234", "1.2345",
                            "1,2,3", "12a", "abc", "1,5E", "1 000"})
        EXPECT_FALSE(parseFloat(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST_F(FormatTest, FormatDateTime)
{
    // One fixed moment with single-digit fields, so each case shows whether a token pads: 5 March
    // 2024, 07:08:09.045.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    struct Case { const char *fmt; const char *expected; };
    // Tokens are read without regard to case, and nn always gives minutes. The y and yyy cases
    // show that a run shorter than four letters still gives two digits or four depending on its
    // length.
    const Case cases[] = {
        {"dd/MM/yyyy", "05/03/2024"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"mm/dd/yyyy", "03/05/2024"},
        {"d/m/yy", "5/3/24"},
        {"y", "24"},
        {"yyy", "2024"},
        {"hh:nn", "07:08"},
        {"hh:nn:ss", "07:08:09"},
        {"h:n:s", "7:8:9"},
        {"hh:nn:ss.zzz", "07:08:09.045"},
        {"z", "45"},
        {"mm/dd/yyyy hh:nn:ss.zzz", "03/05/2024 07:08:09.045"},
        {"yyyymmdd", "20240305"},
        {"yyyymmddhhnnsszzz", "20240305070809045"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 07:08:09"},
        // m right after an h token means minutes
        {"hh:mm", "07:08"},
        {"hhmm", "0708"},
        {"mm hh mm", "03 07 08"},
        {"\"ore\" hh 'e' nn", "ore 07 e 08"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.fmt), when), QString::fromUtf8(c.expected)) << c.fmt;

    // An invalid date prints as 30/12/1899 at midnight. A separate date and time can also be
    // passed instead of a QDateTime.
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), QDate()), QStringLiteral("30/12/1899 00:00"));
    EXPECT_EQ(formatDateTime(QStringLiteral("hh:nn"), QDate(2024, 1, 1), QTime(23, 59)), QStringLiteral("23:59"));
}

TEST_F(FormatTest, SeparatorsComeFromTheSettings)
{
    // Each function reads the separators at call time, so changing settings() here changes the
    // very next result.
    settings().decimalSeparator = QLatin1Char('.');
    settings().thousandSeparator = QLatin1Char(',');
    settings().dateSeparator = QLatin1Char('-');
    settings().timeSeparator = QLatin1Char('.');
    EXPECT_EQ(formatFloat(QStringLiteral(",0.00"), 1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(floatToText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(parseFloat(QStringLiteral("1,234.5")), 1234.5);
    EXPECT_EQ(formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), QDateTime(QDate(2024, 3, 5), QTime(7, 8))),
              QStringLiteral("05-03-2024 07.08"));
}

TEST_F(FormatTest, DateAndTimeTexts)
{
    EXPECT_EQ(dateToText(QDate(2024, 12, 1)), QStringLiteral("01/12/2024"));
    EXPECT_EQ(timeToText(QTime(7, 5, 3)), QStringLiteral("07:05:03"));
    // dateTimeToText leaves out the time when it is exactly midnight, and otherwise shows it with
    // seconds.
    EXPECT_EQ(dateTimeToText(QDateTime(QDate(2024, 12, 1), QTime(0, 0))), QStringLiteral("01/12/2024"));
    EXPECT_EQ(dateTimeToText(QDateTime(QDate(2024, 12, 1), QTime(18, 30))), QStringLiteral("01/12/2024 18:30:00"));
}

TEST_F(FormatTest, ParseDate)
{
    struct Case { const char *text; QDate expected; };
    // With the Italian settings only '/' separates the parts. A two-digit year is read as the
    // cases show (24 gives 2024, 75 gives 1975), and an impossible date such as 29/02/2023 gives
    // no value.
    const Case cases[] = {
        {"5/3/2024", QDate(2024, 3, 5)},
        {"05/03/24", QDate(2024, 3, 5)},
        {" 31/12/1999 ", QDate(1999, 12, 31)},
        {"1/1/75", QDate(1975, 1, 1)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"29/02/2023", QDate()},
        {"5/3", QDate()},
        {"5/3/2024/1", QDate()},
        {"a/3/2024", QDate()},
        {"5-3-2024", QDate()},
        {"", QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDate(QString::fromUtf8(c.text)).value_or(QDate()), c.expected) << c.text;

    // Day and month order follows shortDateFormat, so with month first 3/5/2024 reads as 5 March.
    settings().shortDateFormat = QStringLiteral("MM/dd/yyyy");
    EXPECT_EQ(parseDate(QStringLiteral("3/5/2024")), QDate(2024, 3, 5));
}

} // namespace
} // namespace melvorn::format
