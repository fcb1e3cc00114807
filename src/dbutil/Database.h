#pragma once

#include <QString>

#include <memory>

namespace melvorn::db {

class Transaction;
class Statement;

// One attachment to a Firebird database through fbclient.
// A path with no host opens the file in-process (embedded engine);
// "host:path" and "host/port:path" go through a server.
// Texts travel as WIN1252 (lc_ctype), always with SQL dialect 3.
class Database
{
public:
    Database();
    ~Database(); // rolls back open transactions and detaches
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void attach(const QString &name, const QString &user, const QString &password);
    // Creates the database (and stays attached to it) with the given page
    // size, SQL dialect and DEFAULT CHARACTER SET WIN1252.
    void create(const QString &name, const QString &user, const QString &password,
                int pageSize = 4096, int dialect = 3);
    void detach();
    void drop(); // deletes the database file; detaches

    bool isConnected() const;
    const QString &name() const { return m_name; }
    const QString &user() const { return m_user; }
    const QString &password() const { return m_password; }

    struct Impl;
    Impl &impl() const { return *m_impl; }

private:
    void closeDependents();

    std::unique_ptr<Impl> m_impl;
    QString m_name;
    QString m_user;
    QString m_password;

    friend class Transaction;
    friend class Statement;
};

} // namespace melvorn::db
