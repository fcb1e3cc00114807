#pragma once

#include "dbutil/Database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace melvorn::test {

inline const QString kUser = QStringLiteral("SYSDBA");
inline const QString kPassword = QStringLiteral("quartzfen");

// A fresh embedded database in a temporary folder, removed afterwards.
class TempDatabase
{
public:
    explicit TempDatabase(const QString &fileName = QStringLiteral("test.fdb"));
    ~TempDatabase();

    const QString &path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    db::Database &db() { return *m_db; }

    // Runs statements one by one in a transaction of their own and commits.
    void exec(const QStringList &statements);
    void exec(const QString &statement) { exec(QStringList{statement}); }
    // The tables other programs create, from the shared schema file.
    void applyExternalTables();
    // A second, independent attachment to the same file.
    std::unique_ptr<db::Database> attachAnother() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<db::Database> m_db;
};

// A test with its own temporary database.
class DatabaseTest : public ::testing::Test
{
protected:
    TempDatabase tmp;
    db::Database &db() { return tmp.db(); }
};

} // namespace melvorn::test
