/*
 * Implements an in-memory table: field definitions in m_fields, rows as vectors of Value in
 * m_rows, and a cursor m_current that is -1 or at rowCount when there is no current row. Changes
 * go through m_buffer: append() or edit() opens it, setValue/setText fill it, post() stores it
 * back (cutting texts and numbering auto-increment fields), and cancel() drops it. Moving the
 * cursor, locate and sort post a pending edit first, so the buffer is stored before rows move.
 * loadFrom rebuilds fields and rows from an executed Statement or from another MemTable.
 */
#include "dbutil/MemTable.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "platform/Format.h"

#include <algorithm>

namespace melvorn::db {

namespace {

bool isNumber(Value::Type t)
{
    return t == Value::Type::Int || t == Value::Type::Decimal || t == Value::Type::Double || t == Value::Type::Bool;
}

// -1, 0, 1; NULL sorts first.
int compareValues(const Value &a, const Value &b, bool caseInsensitive)
{
    // Two NULLs are equal, and a NULL is less than any other value.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const auto ta = a.type(), tb = b.type();
    if (isNumber(ta) && isNumber(tb)) {
        // Two Ints compare exactly as 64-bit integers; any other numeric pair, such as Int against
        // Decimal, goes through double.
        if (ta == Value::Type::Int && tb == Value::Type::Int)
            return a.toInt64() < b.toInt64() ? -1 : a.toInt64() > b.toInt64() ? 1 : 0;
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((ta == Value::Type::Date || ta == Value::Type::Timestamp)
        && (tb == Value::Type::Date || tb == Value::Type::Timestamp)) {
        // A positive distance from a to b means a is earlier, hence the inverted sign.
        const std::int64_t d = a.toTimestamp().ticksTo(b.toTimestamp());
        return d > 0 ? -1 : d < 0 ? 1 : 0;
    }
    if (ta == Value::Type::Time && tb == Value::Type::Time) {
        const auto x = a.toTime().ticks, y = b.toTime().ticks;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Any other pair, including mixed kinds such as a number against a string, is compared as
    // text.
    const int c = a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool matches(const Value &have, const Value &want, const MemTable::LocateOptions &o)
{
    // NULL matches only NULL.
    if (have.isNull() || want.isNull())
        return have.isNull() && want.isNull();
    // If either side is a string, both are compared as text; with partialKey the wanted text need
    // only be a prefix, so "Ros" matches "Rossi".
    if (have.type() == Value::Type::String || want.type() == Value::Type::String) {
        const auto cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString h = have.toString(), w = want.toString();
        return o.partialKey ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    }
    return compareValues(have, want, false) == 0;
}

} // namespace

void MemTable::addField(const QString &name, FieldKind kind, int size, bool autoInc)
{
    // Stored rows hold one value per existing field, so a new field would leave them short.
    if (!m_rows.empty())
        throw DbError(QStringLiteral("MemTable"), QStringLiteral("cannot change the fields of a table with rows"));
    m_fields.push_back(MemField{name, kind, size, autoInc});
}

void MemTable::clearFields()
{
    // Rows and buffer go first, so none are left with values for the removed fields.
    emptyTable();
    m_fields.clear();
}

int MemTable::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int MemTable::requireField(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("MemTable"), QStringLiteral("Campo %1 non trovato").arg(name));
    return i;
}

void MemTable::emptyTable()
{
    m_rows.clear();
    m_buffer.clear();
    m_current = -1;
    m_editing = m_appending = false;
    // Numbering of auto-increment fields restarts at 1.
    m_nextAutoInc = 1;
}

bool MemTable::setCurrent(int row)
{
    if (m_editing)
        post();
    // An out-of-range row leaves the cursor before the first row (-1) or just past the last, both
    // eof; with 3 rows, next() from row 2 sets 3 and returns false.
    if (row < 0 || row >= rowCount()) {
        m_current = row < 0 ? -1 : rowCount();
        return false;
    }
    m_current = row;
    return true;
}

void MemTable::append()
{
    if (m_editing)
        post();
    // One NULL per field; a pending edit was posted just before, so it is not lost.
    m_buffer.assign(m_fields.size(), Value());
    m_editing = m_appending = true;
}

void MemTable::edit()
{
    // A buffer already open, including one from append(), is kept as is.
    if (m_editing)
        return;
    if (eof())
        throw DbError(QStringLiteral("MemTable"), QStringLiteral("nessun record corrente"));
    m_buffer = m_rows[size_t(m_current)];
    m_editing = true;
    m_appending = false;
}

Value MemTable::fit(int field, const Value &v) const
{
    const MemField &f = m_fields.at(size_t(field));
    // Only String fields with a positive size are cut: with size 5, "Bologna" becomes "Bolog".
    if ((f.kind == FieldKind::String) && f.size > 0 && v.type() == Value::Type::String
        && v.toString().size() > f.size)
        return Value(v.toString().left(f.size));
    return v;
}

void MemTable::setValue(int field, const Value &v)
{
    // Writing without an open buffer starts editing the current row, which throws when there is
    // none.
    if (!m_editing)
        edit();
    m_buffer.at(size_t(field)) = v;
}

void MemTable::setText(const QString &name, const QString &text)
{
    const int i = requireField(name);
    // String and Memo keep an empty text as an empty string; any other kind becomes NULL.
    if (text.isEmpty() && m_fields[size_t(i)].kind != FieldKind::String && m_fields[size_t(i)].kind != FieldKind::Memo) {
        setValue(i, Value());
        return;
    }
    auto invalid = [&] {
        return DbError(QStringLiteral("MemTable"),
                       QStringLiteral("'%1' non è un valore valido per il campo %2").arg(text, m_fields[size_t(i)].name));
    };
    switch (m_fields[size_t(i)].kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt: {
        bool ok = false;
        // Text is trimmed and parsed as a 64-bit integer for every integer kind.
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw invalid();
        setValue(i, Value(n));
        break;
    }
    case FieldKind::Float:
    case FieldKind::Bcd: {
        const auto d = format::parseFloat(text.trimmed());
        if (!d)
            throw invalid();
        setValue(i, Value(*d));
        break;
    }
    case FieldKind::Date:
    case FieldKind::DateTime: {
        const QString t = text.trimmed();
        // The date is the text before the first space and the time whatever follows it.
        const auto d = format::parseDate(t.section(QLatin1Char(' '), 0, 0));
        if (!d)
            throw invalid();
        const QString timePart = t.section(QLatin1Char(' '), 1);
        // A Date field ignores any time part; a DateTime with no time part gets a default Time{}.
        if (m_fields[size_t(i)].kind == FieldKind::Date || timePart.isEmpty()) {
            setValue(i, m_fields[size_t(i)].kind == FieldKind::Date ? Value(*d) : Value(Timestamp{*d, Time{}}));
        } else {
            // "H:mm:ss" is tried first, then "H:mm", so "9:05" is accepted by the second.
            QTime tm = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
            if (!tm.isValid())
                tm = QTime::fromString(timePart, QStringLiteral("H:mm"));
            if (!tm.isValid())
                throw invalid();
            setValue(i, Value(Timestamp{*d, Time::fromQTime(tm)}));
        }
        break;
    }
    case FieldKind::Time: {
        QTime tm = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
        if (!tm.isValid())
            throw invalid();
        setValue(i, Value(Time::fromQTime(tm)));
        break;
    }
    case FieldKind::Boolean: {
        const QString t = text.trimmed().toLower();
        // Only "true", "1" or "s", in any case, give true; every other text, "false" or "yes"
        // included, gives false.
        setValue(i, Value(t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("s")));
        break;
    }
    // String, Memo and any other kind store the text unchanged; post() cuts it to size.
    default: setValue(i, Value(text)); break;
    }
}

void MemTable::post()
{
    if (!m_editing)
        return;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_buffer[i] = fit(int(i), m_buffer[i]);
        // The counter only fills NULLs on append; any non-NULL value, appended or edited, raises
        // it past itself, so posting 10 makes the next number 11.
        if (m_appending && m_fields[i].autoInc && m_buffer[i].isNull())
            m_buffer[i] = Value(m_nextAutoInc);
        if (m_fields[i].autoInc && !m_buffer[i].isNull())
            m_nextAutoInc = std::max(m_nextAutoInc, m_buffer[i].toInt64() + 1);
    }
    if (m_appending) {
        m_rows.push_back(std::move(m_buffer));
        // The appended row becomes current.
        m_current = rowCount() - 1;
    } else {
        m_rows[size_t(m_current)] = std::move(m_buffer);
    }
    m_buffer.clear();
    m_editing = m_appending = false;
}

void MemTable::cancel()
{
    m_buffer.clear();
    m_editing = m_appending = false;
}

void MemTable::deleteCurrent()
{
    // A pending edit is dropped, not posted.
    cancel();
    if (eof())
        return;
    m_rows.erase(m_rows.begin() + m_current);
    // Deleting the last row moves the cursor to the new last row, or to -1 when the table is now
    // empty.
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
}

const Value &MemTable::field(int index) const
{
    // While editing, values come from the buffer, even for an appended row not yet stored.
    if (m_editing)
        return m_buffer.at(size_t(index));
    if (eof())
        throw DbError(QStringLiteral("MemTable"), QStringLiteral("nessun record corrente"));
    return m_rows[size_t(m_current)].at(size_t(index));
}

std::optional<int> MemTable::locate(const QStringList &fields, const std::vector<Value> &values,
                                    LocateOptions options)
{
    if (m_editing)
        post();
    std::vector<int> idx;
    for (const QString &f : fields)
        idx.push_back(requireField(f));
    // Fields and values pair up by position.
    if (values.size() != idx.size())
        throw DbError(QStringLiteral("MemTable"), QStringLiteral("locate: one value per field"));
    // The scan runs in the current row order from the top; when nothing matches, the cursor is
    // left where it was.
    for (int r = 0; r < rowCount(); ++r) {
        bool all = true;
        for (size_t k = 0; k < idx.size() && all; ++k)
            all = matches(m_rows[size_t(r)][size_t(idx[k])], values[k], options);
        if (all) {
            m_current = r;
            return r;
        }
    }
    return std::nullopt;
}

void MemTable::sort(const QStringList &fields, const std::vector<bool> &descending, bool caseInsensitive)
{
    if (m_editing)
        post();
    std::vector<int> idx;
    for (const QString &f : fields)
        idx.push_back(requireField(f));
    // Stable sort, so rows with equal keys keep their previous relative order; a descending flag
    // negates that field's comparison.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const std::vector<Value> &a, const std::vector<Value> &b) {
        for (size_t k = 0; k < idx.size(); ++k) {
            int c = compareValues(a[size_t(idx[k])], b[size_t(idx[k])], caseInsensitive);
            if (k < descending.size() && descending[k])
                c = -c;
            if (c)
                return c < 0;
        }
        return false;
    });
    // The cursor returns to the first row after any reorder.
    m_current = m_rows.empty() ? -1 : 0;
}

void MemTable::loadFrom(Statement &cursor)
{
    clearFields();
    for (const ColumnInfo &c : cursor.columns()) {
        const FieldKind k = c.kind();
        // An alias takes precedence over the column name; only String fields take a size, from the
        // column length, and none is auto-increment.
        m_fields.push_back(MemField{c.alias.isEmpty() ? c.name : c.alias, k,
                                    k == FieldKind::String ? int(c.length) : 0, false});
    }
    const int n = fieldCount();
    while (cursor.fetch()) {
        std::vector<Value> row(static_cast<size_t>(n), Value());
        for (int i = 0; i < n; ++i)
            row[size_t(i)] = cursor.field(i).value();
        m_rows.push_back(std::move(row));
    }
    m_current = m_rows.empty() ? -1 : 0;
}

void MemTable::loadFrom(const MemTable &other)
{
    // Loading from itself would clear the table before copying it.
    if (&other == this)
        return;
    clearFields();
    m_fields = other.m_fields;
    m_rows = other.m_rows;
    // The counter is copied so appends continue the other table's numbering.
    m_nextAutoInc = other.m_nextAutoInc;
    m_current = m_rows.empty() ? -1 : 0;
}

} // namespace melvorn::db
