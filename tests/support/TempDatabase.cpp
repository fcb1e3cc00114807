/*
 * Creates an embedded database file inside a fresh temporary folder, and runs statements and opens
 * further attachments on that same file. Every one of these uses the fixed test user and password.
 */
#include "support/TempDatabase.h"

#include "dbutil/DbRoutines.h"
#include "schema/ExternalTables.h"

namespace melvorn::test {

TempDatabase::TempDatabase(const QString &fileName)
    : m_dir(QDir::tempPath() + QStringLiteral("/melvorn-db-XXXXXX")),
      m_path(m_dir.filePath(fileName)),
      m_db(std::make_unique<db::Database>())
{
    m_db->create(m_path, kUser, kPassword);
}

// The database is released in the destructor body, before any member goes, so it is closed before
// the temporary folder is removed.
TempDatabase::~TempDatabase() { m_db.reset(); }

void TempDatabase::exec(const QStringList &statements) { db::runStatements(*m_db, statements); }

void TempDatabase::applyExternalTables() { exec(schema::externalTablesStatements()); }

std::unique_ptr<db::Database> TempDatabase::attachAnother() const
{
    auto other = std::make_unique<db::Database>();
    // The new attachment is separate from m_db, so each has its own transactions on the one file.
    other->attach(m_path, kUser, kPassword);
    return other;
}

} // namespace melvorn::test
