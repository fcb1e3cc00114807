#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace melvorn::db {

class Database;
class Transaction;

// A statement's text with its :NAME parameters turned into positional ones.
struct ParsedSql
{
    QString sql;                // the text with every :NAME replaced by '?'
    std::vector<QString> names; // one per '?', upper-cased; empty for a '?' of the source
};

// Finds :NAME parameters outside string literals, comments and quoted
// identifiers. Names are compared without regard to case; the same name
// may appear several times and then stands for one value.
ParsedSql parseNamedParameters(const QString &sql);

// What describe says of one column of an answer (or one parameter).
struct ColumnInfo
{
    QString name;     // the column's name in its table (or the expression's name)
    QString alias;    // the name the answer gives it
    QString relation; // table or view, empty for expressions
    QString owner;
    int sqlType = 0;  // SQL_* code without the nullable bit
    int subType = 0;
    int scale = 0;    // engine scale: <= 0, digits after the point negated
    unsigned length = 0;
    unsigned charSet = 0;
    bool nullable = true;

    // "TABLE.COLUMN", empty for expressions.
    QString origin() const;
    FieldKind kind() const;
    int displayWidth() const;
    // The column's type as CREATE TABLE writes it ("VARCHAR(40)",
    // "NUMERIC(18,2)", "BLOB SUB_TYPE TEXT"...).
    QString ddlType() const;
};

enum class StatementKind { Unknown, Select, SelectForUpdate, Insert, Update, Delete, Ddl, ExecProcedure, Other };

class Statement;

// One parameter of a statement; setting it sets every place the name appears.
class ParamRef
{
public:
    ParamRef(Statement &st, int index) : m_st(&st), m_index(index) {}
    const QString &name() const;
    const Value &value() const;
    bool isNull() const { return value().isNull(); }
    void set(const Value &v);
    void setNull() { set(Value()); }
    ParamRef &operator=(const Value &v)
    {
        set(v);
        return *this;
    }

private:
    Statement *m_st;
    int m_index;
};

// One column of the current row. Reads straight from the fetch buffer.
class FieldRef
{
public:
    FieldRef(const Statement &st, int index) : m_st(&st), m_index(index) {}
    int index() const { return m_index; }
    const ColumnInfo &info() const;

    bool isNull() const;
    std::int32_t asInt() const;     // 0 for NULL; decimals rounded
    std::int64_t asInt64() const;
    double asDouble() const;
    QString asString() const;       // text columns as stored; other types as Value::toString
    QDate asDate() const;
    Time asTime() const;
    Timestamp asTimestamp() const;
    bool asBool() const;
    QByteArray asBytes() const;     // blobs and text as bytes
    Value value() const;            // NULL, or the value in its column's own type
    // The value's display text: NULL empty, floats with the decimal
    // separator, dates dd/MM/yyyy, date-times with the time unless midnight.
    QString displayText() const;

private:
    const Statement *m_st;
    int m_index;
};

// A prepared statement executed in a transaction. A select opens a cursor
// that fetches one row at a time.
class Statement
{
public:
    explicit Statement(Transaction &tr);
    Statement(Transaction &tr, const QString &sql);
    // The lines joined by line breaks.
    Statement(Transaction &tr, const QStringList &lines) : Statement(tr) { setSql(lines); }
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Transaction &transaction() const { return *m_tr; }
    Database &database() const;
    // Moves the statement to another transaction of the same database.
    void setTransaction(Transaction &tr);

    // When off, the text goes to the engine as it is (for PSQL bodies).
    void setParseParams(bool on);
    bool parseParams() const { return m_parse; }
    void setSql(const QString &sql);
    void setSql(const QStringList &lines) { setSql(lines.join(QLatin1Char('\n'))); }
    const QString &sql() const { return m_sql; }

    // Prepares (starting the transaction when needed). Done by execute().
    void prepare();
    bool isPrepared() const;
    StatementKind kind();

    int paramCount();
    QStringList paramNames();
    bool hasParam(const QString &name);
    ParamRef param(const QString &name); // throws DbError for an unknown name
    ParamRef param(int index);
    const ColumnInfo &paramInfo(int index);
    void clearParams();
    // The name the user knows a parameter's value by (an input's caption),
    // for the refusal below; without one the parameter's own name is used.
    void nominaCampo(const QString &param, const QString &campo);

    // A select opens its cursor (before the first row); anything else runs.
    // A statement that writes (insert, update, delete, procedure) refuses a
    // text the code page cannot hold with TestoNonMemorizzabile, before
    // anything is sent: stored, it would read back changed.
    void execute();
    // Next row of the open cursor; false at the end (the cursor stays open until close()).
    bool fetch();
    bool isOpen() const;
    bool eof() const { return m_eof; }
    void close();
    // Rows changed by the last insert, update or delete.
    std::int64_t rowsAffected();

    int columnCount();
    const ColumnInfo &column(int index);
    const std::vector<ColumnInfo> &columns();
    int columnIndex(const QString &name); // by alias, without regard to case; -1 when absent
    FieldRef field(int index) { return FieldRef(*this, index); }
    FieldRef field(const QString &name); // throws DbError for an unknown name

    struct Impl;
    Impl &impl() const { return *m_impl; }

private:
    void unprepare();
    void dropCursor(); // the transaction ended under an open cursor
    void forget();     // the database detached

    Transaction *m_tr;
    QString m_sql;
    bool m_parse = true;
    bool m_eof = true;
    QHash<QString, QString> m_nomiCampi; // by upper-cased parameter name
    std::unique_ptr<Impl> m_impl;

    friend class ParamRef;
    friend class FieldRef;
    friend class Transaction;
    friend class Database;
};

// Reads a page of an open cursor: fetches up to `max` further rows, handing
// each to `keep`, then tells `announce` how many came (when any), also when
// the engine fails, whose error then passes on. At the cursor's end or a
// failure the cursor is closed and `ended` set. Returns how many rows came.
int fetchRows(Statement &cursor, int max, bool &ended, const std::function<void()> &keep,
              const std::function<void(int)> &announce);

} // namespace melvorn::db
