/*
 * Carries an engine failure with its status vector, SQL code and SQLSTATE, and answers questions
 * about it by scanning that vector for gds codes. A single walker skips string items and stops at
 * the end marker or at a truncated pair, and the code lookups and the category tests all rest on
 * it. TestoNonMemorizzabile reuses the same base with a fixed call name and a ready-made Italian
 * message.
 */
#include "dbutil/DbError.h"

#include <ibase.h>
#include <iberror.h>


namespace melvorn::db {

// what() gives the message, or the call name when the message is empty.
DbError::DbError(QString call, QString message, std::vector<std::intptr_t> status, int sqlCode,
                 QString sqlState)
    : std::runtime_error((message.isEmpty() ? call : message).toStdString()),
      m_call(std::move(call)), m_message(std::move(message)), m_status(std::move(status)),
      m_sqlCode(sqlCode), m_sqlState(std::move(sqlState))
{
}

TestoNonMemorizzabile::TestoNonMemorizzabile(const QString &campo, const QString &caratteri)
    : DbError(QStringLiteral("execute"), frase(campo, caratteri)), m_campo(campo), m_caratteri(caratteri)
{
}

QString TestoNonMemorizzabile::frase(const QString &campo, const QString &caratteri)
{
    return QStringLiteral("Il campo \"%1\" contiene caratteri che il database non può memorizzare: %2")
        .arg(campo, caratteri);
}

namespace {

// "Sequence ... already exists" (isc_dyn_dup_generator, absent from the client header).
constexpr std::intptr_t kDupGenerator = 336068862L;

// Calls f(kind, value) for each item of a status vector.
template <typename F>
void forEachItem(const std::vector<std::intptr_t> &v, F f)
{
    for (size_t i = 0; i < v.size();) {
        const std::intptr_t kind = v[i];
        if (kind == isc_arg_end)
            return;
        // A cstring item takes three slots (kind, length, pointer), unlike the two taken by every
        // other kind.
        if (kind == isc_arg_cstring) {
            i += 3;
            continue;
        }
        if (i + 1 >= v.size())
            return;
        f(kind, v[i + 1]);
        i += 2;
    }
}

} // namespace

std::intptr_t DbError::gdsCode() const
{
    std::intptr_t first = 0;
    forEachItem(m_status, [&](std::intptr_t kind, std::intptr_t value) {
        // For {gds, A, gds, B, end} this keeps A, while hasCode(B) would still be true.
        if (!first && kind == isc_arg_gds)
            first = value;
    });
    return first;
}

bool DbError::hasCode(std::intptr_t gds) const
{
    bool found = false;
    forEachItem(m_status, [&](std::intptr_t kind, std::intptr_t value) {
        if (kind == isc_arg_gds && value == gds)
            found = true;
    });
    return found;
}

bool DbError::isLockConflict() const
{
    // Each code is searched anywhere in the vector, not only in first position.
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool DbError::isDuplicateKey() const { return hasCode(isc_unique_key_violation); }

bool DbError::isAlreadyExists() const
{
    // Firebird 3 reports CREATE TABLE/GENERATOR of an existing name with
    // SQLSTATE 42S01 (table) or the "already exists" codes below.
    return m_sqlState == QLatin1String("42S01") || hasCode(isc_dyn_dup_table)
        || hasCode(isc_dsql_duplicate_spec) || hasCode(isc_no_dup) || hasCode(kDupGenerator);
}

} // namespace melvorn::db
