#pragma once

#include <QString>
#include <QStringList>

namespace melvorn::db {
class Database;
}

namespace melvorn::test {

// The rows of a select, read in a transaction of its own: each row its
// values' text joined by '|', NULL written as nullText.
QStringList selectRows(db::Database &database, const QString &sql, const QString &nullText);

} // namespace melvorn::test
