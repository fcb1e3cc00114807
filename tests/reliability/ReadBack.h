#pragma once

#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/SelectRows.h"
#include "support/TempDatabase.h"

#include <QString>
#include <QStringList>

namespace melvorn::test {

// The rows of a select on a database (a path, or a server's connection
// string), read in an attachment of its own: values joined by '|', NULL
// written as "NULL".
inline QStringList rowsOf(const QString &database, const QString &sql)
{
    db::Database db;
    db.attach(database, kUser, kPassword);
    return selectRows(db, sql, QStringLiteral("NULL"));
}

// Runs statements one by one in a transaction of its own and commits.
inline void execOn(const QString &database, const QStringList &statements)
{
    db::Database db;
    db.attach(database, kUser, kPassword);
    db::runStatements(db, statements);
}

} // namespace melvorn::test
