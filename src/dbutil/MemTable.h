#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace melvorn::db {

class Statement;

struct MemField
{
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0;         // characters kept by a String field; 0 = no limit
    bool autoInc = false; // Integer field numbered 1, 2, ... on append
};

// A table held in memory: field definitions, rows of values, a current
// row with append / edit / post, locate and sort on one or several fields,
// and loading structure and rows from a cursor or another table.
class MemTable
{
public:
    MemTable() = default;

    // Structure (only while the table has no rows).
    void addField(const QString &name, FieldKind kind, int size = 0, bool autoInc = false);
    void clearFields();
    int fieldCount() const { return int(m_fields.size()); }
    const MemField &fieldDef(int index) const { return m_fields.at(size_t(index)); }
    int fieldIndex(const QString &name) const; // without regard to case; -1 when absent

    // Rows.
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const Value &value(int row, int field) const { return m_rows.at(size_t(row)).at(size_t(field)); }
    const Value &value(int row, const QString &field) const { return value(row, requireField(field)); }
    void emptyTable();

    // The current row (-1 when none).
    int current() const { return m_current; }
    bool setCurrent(int row);
    bool first() { return setCurrent(0); }
    bool next() { return setCurrent(m_current + 1); }
    bool eof() const { return m_current < 0 || m_current >= rowCount(); }

    // Editing: append() or edit() opens the buffer, setValue/setText fill
    // it, post() stores it (cutting texts to their size), cancel() drops it.
    void append();
    void edit();
    bool isEditing() const { return m_editing; }
    void setValue(int field, const Value &v);
    void setValue(const QString &field, const Value &v) { setValue(requireField(field), v); }
    // Assigns text as the field's own kind; empty text leaves it NULL.
    void setText(const QString &field, const QString &text);
    void post();
    void cancel();
    void deleteCurrent();
    // The current row's value, or the edit buffer's while editing.
    const Value &field(int index) const;
    const Value &field(const QString &name) const { return field(requireField(name)); }

    // First row (in the current order) whose fields equal the values; the
    // row becomes current. Texts may be compared without regard to case
    // and as prefixes.
    struct LocateOptions
    {
        bool caseInsensitive = false;
        bool partialKey = false;
    };
    std::optional<int> locate(const QStringList &fields, const std::vector<Value> &values,
                              LocateOptions options);
    std::optional<int> locate(const QStringList &fields, const std::vector<Value> &values)
    {
        return locate(fields, values, LocateOptions{});
    }

    // Stable sort on the fields (NULL first); one descending flag per field
    // (missing flags mean ascending).
    void sort(const QStringList &fields, const std::vector<bool> &descending = {},
              bool caseInsensitive = false);

    // Replaces structure and rows with those of an executed cursor (all
    // remaining rows are fetched) or of another table.
    void loadFrom(Statement &cursor);
    void loadFrom(const MemTable &other);

private:
    int requireField(const QString &name) const;
    Value fit(int field, const Value &v) const;

    std::vector<MemField> m_fields;
    std::vector<std::vector<Value>> m_rows;
    std::vector<Value> m_buffer;
    int m_current = -1;
    bool m_editing = false;
    bool m_appending = false;
    std::int64_t m_nextAutoInc = 1;
};

} // namespace melvorn::db
