#include "support/TempDatabase.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "schema/ExternalTables.h"

namespace melvorn::test {

TempDatabase::TempDatabase(const QString &fileName)
    : m_dir(QDir::tempPath() + QStringLiteral("/melvorn-db-XXXXXX")),
      m_path(m_dir.filePath(fileName)),
      m_db(std::make_unique<db::Database>())
{
    m_db->create(m_path, kUser, kPassword);
}

TempDatabase::~TempDatabase() { m_db.reset(); }

void TempDatabase::exec(const QStringList &statements)
{
    db::Transaction tr(*m_db);
    db::TransactionGuard guard(tr);
    for (const QString &sql : statements) {
        db::Statement st(tr, sql);
        st.setParseParams(false);
        st.execute();
        // DDL must be committed before later statements can use it.
        tr.commitRetaining();
    }
    guard.commit();
}

void TempDatabase::applyExternalTables() { exec(schema::externalTablesStatements()); }

std::unique_ptr<db::Database> TempDatabase::attachAnother() const
{
    auto other = std::make_unique<db::Database>();
    other->attach(m_path, kUser, kPassword);
    return other;
}

} // namespace melvorn::test
