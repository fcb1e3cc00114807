#pragma once

#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <QString>
#include <QStringList>

namespace melvorn::test {

// The rows of a select in a transaction of its own, each row its values'
// plain text joined by '|', NULL written as "null".
inline QStringList rows(db::Database &database, const QString &sql)
{
    db::Transaction tr(database);
    db::Statement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.fetch()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.field(i).isNull() ? QStringLiteral("null") : st.field(i).value().toString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace melvorn::test
