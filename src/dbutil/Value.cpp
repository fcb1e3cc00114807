/*
 * Converts between the tagged Value variant and C++ and Qt types, and between the engine's
 * tick-based times and QTime or QDateTime. Each to* method switches on the alternative held.
 * Numeric conversions funnel through toInt64, which rounds decimals and doubles half away from
 * zero. Values with no sensible conversion give 0, empty text or a default object. toString gives
 * machine text with a dot decimal point and ISO dates, while displayText hands the user-facing
 * forms to the format helpers.
 */
#include "dbutil/Value.h"

#include "platform/Format.h"

#include <cmath>
#include <limits>

namespace melvorn::db {

Time Time::fromQTime(const QTime &t)
{
    // Milliseconds times ten: 12:00:00.500 is 43,200,500 ms, so 432,005,000 ticks.
    return Time{std::uint32_t(t.msecsSinceStartOfDay()) * 10u};
}

Time Time::fromHms(int h, int m, int s, int tenThousandths)
{
    // Example: 1:02:03 with 5 gives ((60 + 2) * 60 + 3) * 10000 + 5 = 37,230,005 ticks.
    return Time{std::uint32_t(((h * 60 + m) * 60 + s) * kTicksPerSecond + tenThousandths)};
}

// Integer division drops the last tick digit, so precision below a millisecond is lost.
QTime Time::toQTime() const { return QTime::fromMSecsSinceStartOfDay(int(ticks / 10)); }

Timestamp Timestamp::fromDateTime(const QDateTime &dt)
{
    return Timestamp{dt.date(), Time::fromQTime(dt.time())};
}

QDateTime Timestamp::toDateTime() const { return QDateTime(date, time.toQTime()); }

std::int64_t Timestamp::ticksTo(const Timestamp &later) const
{
    // Whole days come from Julian day numbers, so the sum stays in integers. From 23:00 to 01:00
    // the next day is 864,000,000 + 36,000,000 - 828,000,000 = 72,000,000 ticks, which is two
    // hours.
    const std::int64_t days = later.date.toJulianDay() - date.toJulianDay();
    return days * std::int64_t(kTicksPerDay) + std::int64_t(later.time.ticks) - std::int64_t(time.ticks);
}

namespace {

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

std::int64_t roundHalfAway(double v)
{
    const double r = std::round(v); // std::round rounds halves away from zero
    // The negated range test also catches NaN; out-of-range values and NaN become 0 rather than
    // overflowing the cast.
    if (!(r >= double(std::numeric_limits<std::int64_t>::min()) && r < double(std::numeric_limits<std::int64_t>::max())))
        return 0;
    return std::int64_t(r);
}

QString decimalText(const Decimal &d)
{
    if (d.scale <= 0)
        return QString::number(d.value);
    const std::int64_t p = pow10(d.scale);
    // The magnitude is taken in unsigned arithmetic, so the most negative int64 causes no signed
    // overflow.
    const std::uint64_t mag = d.value < 0 ? std::uint64_t(0) - std::uint64_t(d.value) : std::uint64_t(d.value);
    // The fractional part is padded with zeros to scale digits: value -12345 at scale 2 gives
    // "-123.45", and value 5 at scale 3 gives "0.005".
    QString s = QString::number(mag / std::uint64_t(p)) + QLatin1Char('.')
        + QString::number(mag % std::uint64_t(p)).rightJustified(d.scale, QLatin1Char('0'));
    return d.value < 0 ? QLatin1Char('-') + s : s;
}

} // namespace

double Decimal::toDouble() const { return double(value) / double(pow10(scale)); }

bool Value::toBool() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_v);
    case Type::Null: return false;
    // Other types go through toInt64, so a double 0.4 rounds to 0 and is false, while 0.5 rounds
    // to 1 and is true.
    default: return toInt64() != 0;
    }
}

std::int64_t Value::toInt64() const
{
    switch (type()) {
    case Type::Null: return 0;
    case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Type::Int: return std::get<std::int64_t>(m_v);
    case Type::Decimal: {
        const Decimal &d = std::get<Decimal>(m_v);
        if (d.scale <= 0)
            return d.value;
        const std::int64_t p = pow10(d.scale);
        // Rounds by the remainder. 1250 at scale 2 gives q 12 and r 50; since 2 * 50 >= 100, the
        // result is 13. -1250 gives -13, and 1249 gives 12.
        const std::int64_t q = d.value / p, r = d.value % p;
        if (2 * (r < 0 ? -r : r) >= p)
            return q + (d.value < 0 ? -1 : 1);
        return q;
    }
    case Type::Double: return roundHalfAway(std::get<double>(m_v));
    case Type::String: {
        const QString s = std::get<QString>(m_v).trimmed();
        bool ok = false;
        // Whole-number text is read exactly first. Text such as "2.5" falls through to the double
        // parse and rounds to 3, and text neither parse accepts gives 0.
        const qlonglong n = s.toLongLong(&ok);
        if (ok)
            return n;
        const double d = s.toDouble(&ok);
        return ok ? roundHalfAway(d) : 0;
    }
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Double: return std::get<double>(m_v);
    case Type::Decimal: return std::get<Decimal>(m_v).toDouble();
    case Type::String: return std::get<QString>(m_v).trimmed().toDouble();
    // Null, Bool and Int go through toInt64, as do the types it does not convert, which give 0.0.
    default: return double(toInt64());
    }
}

Decimal Value::toDecimal() const
{
    if (type() == Type::Decimal)
        return std::get<Decimal>(m_v);
    // Any fractional part of a double or a string is rounded away here, since the scale is 0.
    return Decimal{toInt64(), 0};
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Bool: return std::get<bool>(m_v) ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int: return QString::number(std::get<std::int64_t>(m_v));
    case Type::Decimal: return decimalText(std::get<Decimal>(m_v));
    // Up to 15 significant digits.
    case Type::Double: return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::String: return std::get<QString>(m_v);
    // Bytes are read as Latin-1, one character per byte.
    case Type::Bytes: return QString::fromLatin1(std::get<QByteArray>(m_v));
    case Type::Date: return std::get<QDate>(m_v).toString(Qt::ISODate);
    case Type::Time: return std::get<Time>(m_v).toQTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case Type::Timestamp: {
        const Timestamp &t = std::get<Timestamp>(m_v);
        return t.date.toString(Qt::ISODate) + QLatin1Char(' ') + t.time.toQTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    }
    return {};
}

QByteArray Value::toBytes() const
{
    if (type() == Type::Bytes)
        return std::get<QByteArray>(m_v);
    // Null gives empty bytes, because toString gives empty text for it.
    return toString().toUtf8();
}

QDate Value::toDate() const
{
    switch (type()) {
    case Type::Date: return std::get<QDate>(m_v);
    case Type::Timestamp: return std::get<Timestamp>(m_v).date;
    // Only ISO text is parsed; anything else gives an invalid date.
    case Type::String: return QDate::fromString(std::get<QString>(m_v).trimmed(), Qt::ISODate);
    default: return {};
    }
}

Time Value::toTime() const
{
    switch (type()) {
    case Type::Time: return std::get<Time>(m_v);
    case Type::Timestamp: return std::get<Timestamp>(m_v).time;
    case Type::String: return Time::fromQTime(QTime::fromString(std::get<QString>(m_v).trimmed(), Qt::ISODateWithMs));
    default: return {};
    }
}

Timestamp Value::toTimestamp() const
{
    switch (type()) {
    case Type::Timestamp: return std::get<Timestamp>(m_v);
    // A bare date becomes a timestamp at midnight.
    case Type::Date: return Timestamp{std::get<QDate>(m_v), Time{}};
    case Type::String: return Timestamp::fromDateTime(QDateTime::fromString(std::get<QString>(m_v).trimmed(), Qt::ISODateWithMs));
    default: return {};
    }
}

QString displayText(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return {};
    case Value::Type::Double:
    case Value::Type::Decimal: return format::floatToText(v.toDouble());
    case Value::Type::Date: return format::dateToText(v.toDate());
    case Value::Type::Time: return format::timeToText(v.toTime().toQTime());
    case Value::Type::Timestamp: return format::dateTimeToText(v.toTimestamp().toDateTime());
    // Capitalised here, unlike the lowercase machine text of toString.
    case Value::Type::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Binary contents are never shown, only this placeholder.
    case Value::Type::Bytes: return QStringLiteral("(BLOB)");
    default: return v.toString();
    }
}

} // namespace melvorn::db
