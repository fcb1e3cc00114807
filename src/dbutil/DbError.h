#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace melvorn::db {

// A failure reported by the database engine (or by this layer while talking
// to it). Keeps the engine's codes and its message text.
class DbError : public std::runtime_error
{
public:
    DbError(QString call, QString message, std::vector<std::intptr_t> status = {},
            int sqlCode = 0, QString sqlState = {});

    const QString &call() const { return m_call; }        // what this layer was doing
    const QString &message() const { return m_message; }  // the engine's text, lines joined by '\n'
    int sqlCode() const { return m_sqlCode; }
    const QString &sqlState() const { return m_sqlState; }
    // First engine (gds) code of the status vector, 0 when none.
    std::intptr_t gdsCode() const;
    bool hasCode(std::intptr_t gds) const;
    // The whole status vector as the engine gave it.
    const std::vector<std::intptr_t> &status() const { return m_status; }

    // The database file does not exist (and nothing else went wrong).
    bool isFileMissing() const { return m_fileMissing; }
    void setFileMissing(bool missing) { m_fileMissing = missing; }
    // Another transaction holds the row, or the update conflicts with one.
    bool isLockConflict() const;
    // A primary or unique key already holds the value.
    bool isDuplicateKey() const;
    // Object (table, generator, ...) already exists.
    bool isAlreadyExists() const;

private:
    QString m_call;
    QString m_message;
    std::vector<std::intptr_t> m_status;
    int m_sqlCode = 0;
    QString m_sqlState;
    bool m_fileMissing = false;
};

// A text the connection's code page (Windows-1252) cannot hold, refused
// before a statement that writes sends it: stored, it would read back with
// "?" in place of those characters. message() names the field.
class TestoNonMemorizzabile : public DbError
{
public:
    TestoNonMemorizzabile(const QString &campo, const QString &caratteri);

    const QString &campo() const { return m_campo; }         // as the user knows it
    const QString &caratteri() const { return m_caratteri; } // each once

    // "Il campo "<campo>" contiene caratteri che il database non può memorizzare: <caratteri>"
    static QString frase(const QString &campo, const QString &caratteri);

private:
    QString m_campo;
    QString m_caratteri;
};

} // namespace melvorn::db
