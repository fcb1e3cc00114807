/*
 * Keeps the whole answer of a select in memory and writes edits back one row at a time. open()
 * runs the select, copies every row into the in-memory table and closes the cursor, so navigation
 * and editing never touch the engine until a post. Moving to another row or appending first posts
 * any pending edit. post() runs the update object's insert or modify text in the select's
 * transaction, binding each parameter by name from the row's fields, and ImpostaUpdateSQL builds
 * those texts from the query's columns.
 */
#include "dbutil/BufferedQuery.h"

#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Transaction.h"

namespace melvorn::db {

namespace {

// Aliased columns are known by their alias, so generated texts and parameter matching use the name
// the row holds.
QString fieldName(const ColumnInfo &c) { return c.alias.isEmpty() ? c.name : c.alias; }

} // namespace

BufferedQuery::BufferedQuery(Transaction &tr) : m_select(tr) {}

void BufferedQuery::setSql(const QStringList &lines)
{
    close();
    m_select.setSql(lines);
}

void BufferedQuery::open()
{
    // Closing first drops the rows and any unposted edit left from a previous open.
    close();
    m_select.execute();
    m_rows.loadFrom(m_select);
    m_select.close();
    m_open = true;
}

void BufferedQuery::close()
{
    m_select.close();
    m_rows.clearFields();
    m_open = false;
    m_appending = false;
}

void BufferedQuery::requireOpen() const
{
    if (!m_open)
        throw DbError(QStringLiteral("BufferedQuery"), QStringLiteral("la query non è aperta"));
}

bool BufferedQuery::first()
{
    requireOpen();
    post();
    return m_rows.first();
}

bool BufferedQuery::next()
{
    requireOpen();
    post();
    return m_rows.next();
}

bool BufferedQuery::setCurrent(int row)
{
    requireOpen();
    post();
    return m_rows.setCurrent(row);
}

void BufferedQuery::edit()
{
    requireOpen();
    // A second edit() keeps the pending one, including an append, which stays an insert.
    if (isEditing())
        return;
    m_rows.edit();
    m_appending = false;
}

void BufferedQuery::append()
{
    requireOpen();
    post();
    m_rows.append();
    m_appending = true;
}

void BufferedQuery::post()
{
    if (!isEditing())
        return;
    if (!m_update)
        throw DbError(QStringLiteral("BufferedQuery"), QStringLiteral("nessun oggetto di aggiornamento"));
    Statement write(transaction());
    write.setSql(m_appending ? m_update->insertSql : m_update->modifySql);
    const QStringList names = write.paramNames();
    for (int i = 0; i < names.size(); ++i) {
        // Parameters are matched by name, in the order the statement lists them; a name with no
        // field throws before anything is executed.
        const int f = m_rows.fieldIndex(names[i]);
        if (f < 0)
            throw DbError(QStringLiteral("BufferedQuery"),
                          QStringLiteral("nessun campo per il parametro %1").arg(names[i]));
        write.param(i) = m_rows.field(f);
    }
    write.execute();
    // The buffered row changes only after execute() returned, so a failed write leaves the edit
    // open to retry or cancel.
    m_rows.post();
    m_appending = false;
}

void ImpostaUpdateSQL(BufferedQuery &query, const QString &tabella, const QString &tipo, UpdateSql &update)
{
    const QString kind = tipo.toUpper();
    if (kind != QLatin1String("UPDATE") && kind != QLatin1String("INSERT"))
        return;
    QStringList names;
    for (const ColumnInfo &c : query.columns())
        names << fieldName(c);
    const QString table = NomeSQL(tabella);

    // One line per field, a comma after all but the last.
    auto listed = [&](const QString &pattern) {
        QStringList lines;
        for (int i = 0; i < names.size(); ++i)
            lines << pattern.arg(names[i]) + (i + 1 < names.size() ? QStringLiteral(",") : QString());
        return lines;
    };
    // With fields A and B and table T this gives UPDATE "T" / SET / A=:A, / B=:B; only the table
    // goes through NomeSQL, and field names are written bare.
    if (kind == QLatin1String("UPDATE")) {
        update.modifySql = QStringList{QStringLiteral("UPDATE ") + table, QStringLiteral("SET")}
                           + listed(QStringLiteral("%1=:%1"));
    } else {
        update.insertSql = QStringList{QStringLiteral("INSERT INTO ") + table, QStringLiteral("(")}
                           + listed(QStringLiteral("%1"))
                           + QStringList{QStringLiteral(")"), QStringLiteral("VALUES"), QStringLiteral("(")}
                           + listed(QStringLiteral(":%1")) + QStringList{QStringLiteral(")")};
    }
}

} // namespace melvorn::db
