#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <type_traits>
#include <variant>

namespace melvorn::db {

// Ticks are the engine's time unit: 1/10000 of a second.
inline constexpr std::uint32_t kTicksPerSecond = 10000;
inline constexpr std::uint32_t kTicksPerDay = 86400u * kTicksPerSecond;

// A time of day with the engine's precision.
struct Time
{
    std::uint32_t ticks = 0;

    static Time fromQTime(const QTime &t);
    static Time fromHms(int h, int m, int s, int tenThousandths = 0);
    QTime toQTime() const; // milliseconds precision
    bool operator==(const Time &) const = default;
};

// A date and time with the engine's precision; durations between two of
// them are exact (no floating-point days).
struct Timestamp
{
    QDate date;
    Time time;

    static Timestamp fromDateTime(const QDateTime &dt);
    QDateTime toDateTime() const;
    // Ticks from this moment to `later` (negative when `later` is earlier).
    std::int64_t ticksTo(const Timestamp &later) const;
    bool operator==(const Timestamp &) const = default;
};

// An exact decimal: value / 10^scale (NUMERIC and DECIMAL columns).
struct Decimal
{
    std::int64_t value = 0;
    int scale = 0; // digits after the decimal point (>= 0)

    double toDouble() const;
    bool operator==(const Decimal &) const = default;
};

// A typed value with NULL, as parameters take and fields give them.
class Value
{
public:
    enum class Type { Null, Bool, Int, Decimal, Double, String, Bytes, Date, Time, Timestamp };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_v(v) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T v) : m_v(std::int64_t(v)) {}
    Value(double v) : m_v(v) {}
    Value(Decimal v) : m_v(v) {}
    Value(const QString &v) : m_v(v) {}
    Value(const char *v) : m_v(QString::fromUtf8(v)) {}
    Value(const QByteArray &v) : m_v(v) {}
    Value(const QDate &v) : m_v(v) {}
    Value(Time v) : m_v(v) {}
    Value(const Timestamp &v) : m_v(v) {}
    Value(const QDateTime &v) : m_v(Timestamp::fromDateTime(v)) {}

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }

    bool toBool() const;
    std::int64_t toInt64() const;  // decimals and doubles rounded half away from zero
    double toDouble() const;
    Decimal toDecimal() const;     // non-decimals as scale 0 (doubles rounded)
    QString toString() const;      // plain text: '.' decimal point, ISO dates (not for display)
    QByteArray toBytes() const;
    QDate toDate() const;
    Time toTime() const;
    Timestamp toTimestamp() const;

    bool operator==(const Value &) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, Decimal, double, QString, QByteArray,
                 QDate, Time, Timestamp> m_v;
};

// A value's display text: NULL empty, floats with the decimal separator,
// dates dd/MM/yyyy, date-times with the time unless midnight.
QString displayText(const Value &v);

} // namespace melvorn::db
