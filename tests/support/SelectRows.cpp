/*
 * Runs one select in its own transaction and turns each fetched row into a single text.
 */
#include "support/SelectRows.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

namespace melvorn::test {

QStringList selectRows(db::Database &database, const QString &sql, const QString &nullText)
{
    db::Transaction tr(database);
    db::Statement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.fetch()) {
        QStringList fields;
        for (int i = 0; i < st.columnCount(); ++i)
            fields << (st.field(i).isNull() ? nullText : st.field(i).asString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace melvorn::test
