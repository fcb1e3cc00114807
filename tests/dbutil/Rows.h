#pragma once

#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace melvorn::test {

using Rows = std::vector<std::string>;

// The rows of a select in a transaction of its own, each row its values'
// plain text joined by '|', NULL written as "null".
inline Rows rows(db::Database &database, const QString &sql)
{
    db::Transaction tr(database);
    db::Statement st(tr, sql);
    st.execute();
    Rows out;
    while (st.fetch()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.field(i).isNull() ? QStringLiteral("null") : st.field(i).value().toString());
        out.push_back(row.join(QLatin1Char('|')).toStdString());
    }
    return out;
}

} // namespace melvorn::test
