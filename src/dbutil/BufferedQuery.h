#pragma once

#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace melvorn::db {

class Transaction;

// The statements that write a buffered query's edited or appended row back.
// Their :NAME parameters take the row's field of the same name.
struct UpdateSql
{
    QStringList modifySql;
    QStringList insertSql;
};

// A select whose rows are held in memory; the current row can be edited, or
// a row appended, and posted through the update object's statements.
class BufferedQuery
{
public:
    explicit BufferedQuery(Transaction &tr);

    Transaction &transaction() const { return m_select.transaction(); }
    void setSql(const QStringList &lines);
    const QString &sql() const { return m_select.sql(); }
    // Not owned; must outlive the posts that use it.
    void setUpdateObject(UpdateSql *update) { m_update = update; }

    // The answer's columns (prepares the select; nothing is run).
    const std::vector<ColumnInfo> &columns() { return m_select.columns(); }

    // Runs the select and reads every row; the first becomes current.
    void open();
    void close(); // drops the rows and an unposted edit
    bool isOpen() const { return m_open; }

    int rowCount() const { return m_rows.rowCount(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool first();
    bool next();
    bool eof() const { return m_rows.eof(); }
    // Posts a pending edit, then makes the row current; false when there
    // is no such row.
    bool setCurrent(int row);
    int current() const { return m_rows.current(); }
    // A stored row's value, whatever row is current (not the edit buffer).
    const Value &value(int row, int field) const { return m_rows.value(row, field); }
    int fieldIndex(const QString &name) const { return m_rows.fieldIndex(name); }

    // The current row's value, or the edit buffer's while editing.
    const Value &field(const QString &name) const { return m_rows.field(name); }

    void edit();
    void append();
    bool isEditing() const { return m_rows.isEditing(); }
    void setValue(const QString &name, const Value &v) { m_rows.setValue(name, v); }
    // Runs the modify statement (edited row) or the insert statement (new
    // row); the row is kept only when the statement succeeded, otherwise
    // the edit stays open and the error passes to the caller.
    void post();
    void cancel() { m_rows.cancel(); }

private:
    void requireOpen() const;

    Statement m_select;
    MemTable m_rows;
    UpdateSql *m_update = nullptr;
    bool m_open = false;
    bool m_appending = false;
};

// Fills the update object from the query's fields, in field order: kind
// "UPDATE" (any case) gives modifySql = UPDATE "table" / SET / NAME=:NAME,
// ... (no WHERE: the caller appends its own); kind "INSERT" gives insertSql =
// INSERT INTO "table" / ( / NAME, ... / ) / VALUES / ( / :NAME, ... / ).
// Any other kind changes nothing.
void ImpostaUpdateSQL(BufferedQuery &query, const QString &tabella, const QString &tipo, UpdateSql &update);

} // namespace melvorn::db
