#pragma once

#include "support/SelectRows.h"

#include <QString>

#include <string>
#include <vector>

namespace melvorn::test {

using Rows = std::vector<std::string>;

// The rows of a select in a transaction of its own, each row its values'
// plain text joined by '|', NULL written as "null".
inline Rows rows(db::Database &database, const QString &sql)
{
    Rows out;
    for (const QString &row : selectRows(database, sql, QStringLiteral("null")))
        out.push_back(row.toStdString());
    return out;
}

} // namespace melvorn::test
