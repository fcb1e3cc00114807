#pragma once

#include "dbutil/Statement.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace melvorn::db {

class Transaction;

// What an attempt to lock a row found.
enum class EsitoBlocco { NessunaRiga = 0, Fallito = 1, Bloccato = 2 };

// Locks one row of a table by updating its key columns to themselves in the
// given transaction: while that transaction is open, the same attempt from
// any other transaction fails at once when it is a no-wait one.
class TDBRecordLocker
{
public:
    TDBRecordLocker(QString nomeTabella, QStringList campiChiave);

    void SetTransaction(Transaction &t);
    Transaction *transaction() const { return m_transaction; }

    // The lock statement's parameter for a key column; the caller sets the
    // key values through it before Blocca.
    ParamRef Param(const QString &name);
    // Bloccato when the row was updated (now locked), NessunaRiga when no row
    // matched, Fallito when another transaction holds the row. Any other
    // failure passes to the caller.
    EsitoBlocco Blocca();

private:
    Statement &statement();

    QString m_nomeTabella;
    QStringList m_campiChiave;
    Transaction *m_transaction = nullptr;
    std::unique_ptr<Statement> m_statement; // made on first use
};

} // namespace melvorn::db
