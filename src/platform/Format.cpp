/*
 * Formats and parses numbers and dates by pattern strings, taking the separators and the default
 * formats from settings(). A number becomes Digits, a decimal form with 15 significant digits from
 * to_chars. formatFloat rounds it half away from zero and lays it into the placeholders of a
 * NumberPattern parsed from the format; floatToText writes the same digits in a general form, with
 * E notation at the extremes. parseFloat checks the digit groups and rebuilds a C-style number for
 * from_chars, while formatDateTime walks its format in runs of one letter.
 */
#include "platform/Format.h"

#include "platform/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace melvorn::format {
namespace {

constexpr int kSignificantDigits = 15;

// |value| = 0.digits x 10^exponent; digits has no leading or trailing zeros
// and is empty for zero.
struct Digits
{
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }

    void stripTrailingZeros()
    {
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
    }

    // Rounds to `decimals` digits after the point, ties away from zero.
    void roundTo(int decimals)
    {
        // keep is the count of digits that survive, e.g. 2.345 to 2 decimals: digits "2345",
        // exponent 1, keep 3; the '5' rounds up to "235". With 99.96 to 1 decimal, the carry turns
        // "999" into "1000", stripped to "1" with exponent 3, that is 100.
        const int keep = exponent + decimals;
        if (keep >= int(digits.size()))
            return;
        // A value whose first digit lies more than one place past the last kept one becomes zero,
        // e.g. 0.0009 to 2 decimals; at keep 0, 0.006 still rounds up to 0.01.
        if (keep < 0) {
            digits.clear();
            return;
        }
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++exponent;
            } else {
                ++digits[i];
            }
        }
        stripTrailingZeros();
    }

    // The integer part's digits ("" for a value below 1).
    std::string integerPart() const
    {
        if (exponent <= 0)
            return {};
        std::string s = digits.substr(0, std::min<std::size_t>(exponent, digits.size()));
        // Pads with zeros when the exponent exceeds the digits, e.g. digits "12" with exponent 4
        // give "1200".
        s.resize(exponent, '0');
        return s;
    }

    // The first `count` digits after the decimal point.
    std::string fractionPart(int count) const
    {
        std::string s;
        for (int k = 0; k < count; ++k) {
            // Positions before the first digit give zeros, e.g. 0.05 (digits "5", exponent -1)
            // with count 2 gives "05".
            const int i = exponent + k;
            s += (i >= 0 && i < int(digits.size())) ? digits[i] : '0';
        }
        return s;
    }
};

Digits toDigits(double value)
{
    Digits d;
    // Set for -0.0 as well; the callers never print a sign for zero.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // "d.dddddddddddddde+xx": exactly 15 significant digits, locale free.
    char buf[64];
    // Precision 14 after the point gives 15 digits, e.g. 1234.5 as "1.23450000000000e+03": digits
    // "12345", exponent 3 + 1 = 4.
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   kSignificantDigits - 1).ptr;
    const std::string text(buf, end);
    const std::size_t e = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    d.stripTrailingZeros();
    return d;
}

std::optional<QString> nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return std::nullopt;
}

bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Copies the quoted text starting at fmt[i] (a quote) and moves i past it.
void copyQuoted(const QString &fmt, qsizetype &i, QString &out)
{
    // A quote with no closing one takes the rest of fmt.
    const QChar quote = fmt[i++];
    while (i < fmt.size() && fmt[i] != quote)
        out += fmt[i++];
    ++i;
}

// A numeric format string taken apart.
struct NumberPattern
{
    enum class Kind { Literal, IntegerDigit, Point, FractionDigit };
    struct Item { Kind kind; QString text; };

    std::vector<Item> items;
    bool grouping = false;
    int integerDigits = 0;    // placeholders before the point
    int minIntegerDigits = 0; // from the first '0' before the point
    int fractionDigits = 0;   // placeholders after the point
    int minFractionDigits = 0; // up to the last '0' after the point

    // Commas anywhere only switch grouping on and add no item, and points after the first are
    // dropped; e.g. ",0.00#" gives one integer placeholder (minimum 1) and three fraction
    // placeholders (minimum 2).
    explicit NumberPattern(const QString &fmt)
    {
        bool afterPoint = false;
        int firstZero = -1;
        for (qsizetype i = 0; i < fmt.size();) {
            const QChar c = fmt[i];
            if (isQuote(c)) {
                QString text;
                copyQuoted(fmt, i, text);
                items.push_back({Kind::Literal, text});
                continue;
            }
            ++i;
            if (c == QLatin1Char(',')) {
                grouping = true;
            } else if (c == QLatin1Char('.')) {
                if (!afterPoint)
                    items.push_back({Kind::Point, {}});
                afterPoint = true;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                const bool zero = c == QLatin1Char('0');
                if (afterPoint) {
                    items.push_back({Kind::FractionDigit, {}});
                    ++fractionDigits;
                    if (zero)
                        minFractionDigits = fractionDigits;
                } else {
                    if (zero && firstZero < 0)
                        firstZero = integerDigits;
                    items.push_back({Kind::IntegerDigit, {}});
                    ++integerDigits;
                }
            } else {
                items.push_back({Kind::Literal, QString(c)});
            }
        }
        // Placeholders from the first '0' onward are required, e.g. "#,##0" has four integer
        // placeholders and a minimum of 1.
        if (firstZero >= 0)
            minIntegerDigits = integerDigits - firstZero;
    }
};

// Appends integer digits [from, to) of `digits`, with the thousands
// separator between groups of three when grouping.
void appendInteger(const std::string &digits, std::size_t from, std::size_t to, bool grouping, QString &out)
{
    const QChar separator = settings().thousandSeparator;
    // A separator follows digit k when the count of digits to its right is a positive multiple of
    // three, e.g. "1234567" gives "1,234,567" with ',' as the separator.
    for (std::size_t k = from; k < to; ++k) {
        out += QLatin1Char(digits[k]);
        const std::size_t right = digits.size() - 1 - k;
        if (grouping && right > 0 && right % 3 == 0)
            out += separator;
    }
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

QString formatFloat(const QString &fmt, double value)
{
    if (const auto special = nonFinite(value))
        return *special;
    if (fmt.isEmpty())
        return floatToText(value);

    const NumberPattern pattern(fmt);
    Digits d = toDigits(value);
    // Rounding comes before the split into parts, so a carry can reach the integer part.
    d.roundTo(pattern.fractionDigits);

    std::string integer = d.integerPart();
    if (int(integer.size()) < pattern.minIntegerDigits)
        integer.insert(0, pattern.minIntegerDigits - integer.size(), '0');
    std::string fraction = d.fractionPart(pattern.fractionDigits);
    // Trailing zeros go only beyond the required fraction digits, e.g. 1.5 with "0.00#" gives
    // fraction "50".
    while (int(fraction.size()) > pattern.minFractionDigits && fraction.back() == '0')
        fraction.pop_back();

    QString out;
    // Checked after rounding, so -0.004 with "0.00" gives "0.00" with no sign.
    if (d.negative && !d.isZero())
        out += QLatin1Char('-');
    // Integer placeholders take the integer digits from the right; the first
    // one also takes every digit beyond them.
    const int extra = int(integer.size()) - pattern.integerDigits;
    int integerIndex = 0;
    std::size_t fractionIndex = 0;
    for (const NumberPattern::Item &item : pattern.items) {
        switch (item.kind) {
        case NumberPattern::Kind::Literal:
            out += item.text;
            break;
        case NumberPattern::Kind::IntegerDigit: {
            // e.g. integer "12345" with "#,##0": extra is 1, so the first placeholder writes "12",
            // the others "3", "4", "5", giving "12,345"; with integer "5", only the last
            // placeholder has a digit.
            const int last = extra + integerIndex; // index of this placeholder's digit
            const int first = integerIndex == 0 ? 0 : last;
            if (last >= 0)
                appendInteger(integer, std::max(first, 0), last + 1, pattern.grouping, out);
            ++integerIndex;
            break;
        }
        case NumberPattern::Kind::Point:
            // A pattern with no integer placeholders writes the whole integer part here, e.g. 12.5
            // with ".00" gives "12.50".
            if (pattern.integerDigits == 0)
                appendInteger(integer, 0, integer.size(), pattern.grouping, out);
            // The decimal separator is dropped when every fraction digit was trimmed, e.g. 3 with
            // "0.##" gives "3".
            if (!fraction.empty())
                out += settings().decimalSeparator;
            break;
        case NumberPattern::Kind::FractionDigit:
            if (fractionIndex < fraction.size())
                out += QLatin1Char(fraction[fractionIndex]);
            ++fractionIndex;
            break;
        }
    }
    return out;
}

QString formatN(double value, int decimals)
{
    // e.g. formatN(1234.5, 2) uses ",0.00" and gives "1,234.50" when the separators are ',' and
    // '.'.
    decimals = std::clamp(decimals, 0, 18);
    QString fmt = QStringLiteral(",0");
    if (decimals > 0)
        fmt += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return formatFloat(fmt, value);
}

QString floatToText(double value)
{
    if (const auto special = nonFinite(value))
        return *special;
    const Digits d = toDigits(value);
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const QChar point = settings().decimalSeparator;
    // Exponent is one more than the power of ten, so 0.0001 (exponent -3) stays plain, 0.00001
    // gives "1E-5", and 1e16 (exponent 17) gives "1E16".
    if (d.exponent > kSignificantDigits || d.exponent < -3) {
        out += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1)
            out += point + QString::fromLatin1(d.digits.substr(1));
        return out + QLatin1Char('E') + QString::number(d.exponent - 1);
    }
    const std::string integer = d.integerPart();
    out += integer.empty() ? QStringLiteral("0") : QString::fromLatin1(integer);
    // The count of digits past the integer part, e.g. 0.0012 (digits "12", exponent -2) gives 4
    // and "0.0012".
    const int decimals = int(d.digits.size()) - d.exponent;
    if (decimals > 0)
        out += point + QString::fromLatin1(d.fractionPart(decimals));
    return out;
}

std::optional<double> parseFloat(QStringView text)
{
    const FormatSettings &s = settings();
    text = text.trimmed();
    std::string plain; // the number in C form for from_chars
    qsizetype i = 0;
    // A leading '+' is dropped, since from_chars takes none.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        plain += text[i++] == QLatin1Char('-') ? "-" : "";

    // Integer part; with separators, the first group has 1-3 digits, the others 3.
    int group = 0;
    bool grouped = false;
    bool anyDigit = false;
    // A thousand separator equal to the decimal separator never counts as one; e.g. "1,234,567"
    // passes, while "1,23", "1,2345" and "1234,567" fail.
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 0x80) {
            plain += char(c.unicode());
            ++group;
            anyDigit = true;
            if (grouped && group > 3)
                return std::nullopt;
        } else if (c == s.thousandSeparator && c != s.decimalSeparator) {
            if (group == 0 || group > 3 || (grouped && group != 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (grouped && group != 3)
        return std::nullopt;
    if (i < text.size() && text[i] == s.decimalSeparator) {
        plain += '.';
        for (++i; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i) {
            plain += char(text[i].unicode());
            anyDigit = true;
        }
    }
    // At least one digit is needed in the integer or fraction part, so "-" and "." fail while ".5"
    // and "5." pass.
    if (!anyDigit)
        return std::nullopt;
    // An exponent needs at least one digit, so "1e" fails.
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            plain += char(text[i++].unicode());
        const qsizetype start = i;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i)
            plain += char(text[i].unicode());
        if (i == start)
            return std::nullopt;
    }
    // Any character left over rejects the whole text.
    if (i != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports a value out of range, e.g. "1e999", as an error, which gives nullopt.
    if (ec != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

QString formatDateTime(const QString &fmt, const QDate &date, const QTime &time)
{
    const FormatSettings &s = settings();
    // An invalid date is drawn as 30 December 1899 and an invalid time as midnight.
    const QDate d = date.isValid() ? date : QDate(1899, 12, 30);
    const QTime t = time.isValid() ? time : QTime(0, 0);
    QString out;
    QChar lastToken;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i];
        if (isQuote(c)) {
            copyQuoted(fmt, i, out);
            continue;
        }
        if (c == QLatin1Char('/') || c == QLatin1Char(':')) {
            out += c == QLatin1Char('/') ? s.dateSeparator : s.timeSeparator;
            ++i;
            continue;
        }
        qsizetype count = 1;
        // Runs compare case-insensitively, so "yyYY" is one run of four.
        while (i + count < fmt.size() && fmt[i + count].toUpper() == c.toUpper())
            ++count;
        const QString run = fmt.mid(i, count);
        i += count;
        // A run of non-letters such as "-" or spaces is copied as it is.
        if (!c.isLetter()) {
            out += run;
            continue;
        }
        QChar token = c.toUpper();
        // An M run right after an H run means minutes, e.g. "hh:mm"; lastToken only follows letter
        // runs, so the ':' between them does not break this, while "mm" on its own is the month.
        if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
            token = QLatin1Char('N');
        lastToken = token;
        // One letter gives the number unpadded, a longer run two digits, e.g. 7 as "7" or "07".
        const auto number = [&](int value) { out += count == 1 ? QString::number(value) : twoDigits(value); };
        switch (token.unicode()) {
        case 'Y':
            // One or two letters give the last two digits of the year, zero-padded; three or more
            // give the year padded to four digits.
            out += count <= 2 ? twoDigits(d.year() % 100)
                              : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'M':
        case 'D': // longer runs (names of days and months) are not supported
            if (count <= 2)
                number(token == QLatin1Char('M') ? d.month() : d.day());
            else
                out += run;
            break;
        case 'H': number(t.hour()); break;
        case 'N': number(t.minute()); break;
        case 'S': number(t.second()); break;
        case 'Z':
            // One Z gives the milliseconds unpadded, a longer run three digits.
            out += count == 1 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            break;
        default:
            out += run;
        }
    }
    return out;
}

QString formatDateTime(const QString &fmt, const QDateTime &dateTime)
{
    return formatDateTime(fmt, dateTime.date(), dateTime.time());
}

QString dateToText(const QDate &date) { return formatDateTime(settings().shortDateFormat, date); }

QString timeToText(const QTime &time) { return formatDateTime(settings().longTimeFormat, QDate(), time); }

QString dateTimeToText(const QDateTime &dateTime)
{
    const QTime time = dateTime.time();
    QString text = dateToText(dateTime.date());
    // The time is left out when it is invalid or exactly midnight.
    if (time.isValid() && time != QTime(0, 0))
        text += QLatin1Char(' ') + timeToText(time);
    return text;
}

std::optional<QDate> parseDate(QStringView text)
{
    const FormatSettings &s = settings();
    const QStringList parts = text.trimmed().toString().split(s.dateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    // Order of day, month and year from the short date format.
    const QString order = s.shortDateFormat.toUpper();
    const auto position = [&](QChar letter) { return order.indexOf(letter); };
    std::vector<std::pair<qsizetype, int>> fields = {
        {position(QLatin1Char('D')), 0}, {position(QLatin1Char('M')), 1}, {position(QLatin1Char('Y')), 2}};
    // Sorting by position in the format gives the order of the parts, e.g. "dd/MM/yyyy" puts day,
    // month and year first to last.
    std::sort(fields.begin(), fields.end());
    int values[3] = {0, 0, 0};
    int yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        const QString &part = parts[k];
        // Each part must be 1 to 4 ASCII digits.
        if (part.isEmpty() || part.size() > 4)
            return std::nullopt;
        for (QChar c : part)
            if (!c.isDigit() || c.unicode() >= 0x80)
                return std::nullopt;
        values[fields[k].second] = part.toInt();
        if (fields[k].second == 2)
            yearDigits = int(part.size());
    }
    int year = values[2];
    // A year of up to two digits below 50 goes to the 2000s and any other to the 1900s, e.g. "49"
    // gives 2049 and "50" gives 1950; three or four digits are used as written.
    if (yearDigits <= 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, values[1], values[0]);
    // QDate rejects impossible days such as 31 in February.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace melvorn::format
