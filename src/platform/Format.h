#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// Numbers, dates and times to and from text with the system's format strings
// and the process-wide FormatSettings (never the C or Qt locale).
//
// Rounding: a double is first rounded to 15 significant decimal digits, then
// to the digits shown with ties away from zero (0.125 -> "0,13", 1.005 ->
// "1,01", -2.5 with "0" -> "-3"). A value that rounds to zero has no sign.
namespace melvorn::format {

// Numeric format strings:
//   0  digit, shown as 0 when the value has none there
//   #  digit, shown only when the value has one there
//   .  decimal separator (the first '.'; later ones are ignored); no
//      separator is shown when no decimal digit is
//   ,  anywhere in the format: thousands grouping of the integer part
//   "x" or 'x'  literal text; any other character is copied as it stands
// A value with more integer digits than placeholders shows them all; with
// only '#' placeholders a zero integer part shows nothing (",#" of 0 is "").
// Sections separated by ';' are not supported. An empty format gives
// floatToText(). Infinite and NaN values give "INF", "-INF", "NAN".
QString formatFloat(const QString &fmt, double value);

// The "%.<decimals>n" conversion: grouped integer part, always that many
// decimals ("%.2n" of 1234.5 is "1.234,50").
QString formatN(double value, int decimals);

// Display text of a float: up to 15 significant digits, the settings' decimal
// separator, no grouping; scientific form ("1,5E-5", "1E20") when the value
// is below 0.0001 or has more than 15 integer digits.
QString floatToText(double value);

// Reads a number written with the settings' separators: optional blanks and
// sign, the thousands separator only between groups of three integer digits,
// the decimal separator, an optional exponent ("1,5E3"). Empty when the text
// is no number.
std::optional<double> parseFloat(QStringView text);

// Date and time format strings (letters in any case):
//   d dd        day without / with leading zero
//   m mm        month; minutes when right after an h or hh token
//   yy yyyy     two- / four-digit year (y counts as yy, yyy as yyyy)
//   h hh        hour 0-23
//   n nn        minutes
//   s ss        seconds
//   z zzz       milliseconds without / with leading zeros
//   /  :        the settings' date and time separators
//   "x" or 'x'  literal text; other characters and letters are copied
// An invalid date stands for day zero, 30/12/1899; an invalid time for 00:00.
QString formatDateTime(const QString &fmt, const QDate &date, const QTime &time = QTime(0, 0));
QString formatDateTime(const QString &fmt, const QDateTime &dateTime);

// The settings' short date format, long time format, and both joined by a
// blank (the time left out when it is midnight).
QString dateToText(const QDate &date);
QString timeToText(const QTime &time);
QString dateTimeToText(const QDateTime &dateTime);

// Reads a date written in the order of the short date format with the date
// separator ("5/3/2024", "05/03/24"); a two-digit year below 50 is 20yy,
// otherwise 19yy. Empty when the text is no valid date.
std::optional<QDate> parseDate(QStringView text);

} // namespace melvorn::format
