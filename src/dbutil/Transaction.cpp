/*
 * Wraps an engine transaction handle kept in Impl. start builds the parameter block from the
 * TpbSet and opens the handle on the database's attachment; commit and rollback first drop the
 * cursors of the statements registered here, then end the handle. Each Transaction registers with
 * its database when built and deregisters when destroyed, at which point it also unhooks its
 * statements and rolls back if still active. forget is the path that never throws, used when the
 * database detaches. TransactionGuard starts the transaction and rolls it back on scope exit
 * unless its commit succeeded.
 */
#include "dbutil/Transaction.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/FbImpl.h"

#include <QtGlobal>

namespace melvorn::db {

// Bit 0 and bits above 20 are ignored. Example: kConcurrencyNowait has bits 2 and 7 (4 + 128 =
// 132), giving the version byte and then items 2 and 7.
QByteArray TpbSet::bytes() const
{
    QByteArray out;
    if (!m_bits)
        return out;
    out.append(char(isc_tpb_version3));
    for (unsigned i = 1; i <= 20; ++i)
        if (m_bits & (1u << i))
            out.append(char(i)); // isc_tpb_consistency (1) .. isc_tpb_no_auto_undo (20)
    return out;
}

Transaction::Transaction(Database &db, TpbSet params)
    : m_db(&db), m_params(params), m_impl(std::make_unique<Impl>())
{
    db.m_impl->transactions.insert(this);
}

Transaction::~Transaction()
{
    // A destructor must not throw, so a failed rollback is only logged.
    if (isActive()) {
        try {
            rollback();
        } catch (const DbError &e) {
            qWarning("melvorn: rollback of an abandoned transaction failed: %s", e.what());
        }
    }
    // Statements still bound here lose their pointer, so none of them reaches a destroyed
    // transaction.
    for (Statement *s : m_impl->statements)
        s->m_tr = nullptr;
    if (m_db)
        m_db->m_impl->transactions.erase(this);
}

void Transaction::setParams(TpbSet params)
{
    if (isActive())
        rollback();
    m_params = params;
}

bool Transaction::isActive() const { return m_impl->tra != nullptr; }

void Transaction::start()
{
    if (isActive())
        throw DbError(QStringLiteral("start transaction"), QStringLiteral("transaction already active"));
    if (!m_db || !m_db->isConnected())
        throw DbError(QStringLiteral("start transaction"), QStringLiteral("database not connected"));
    const QByteArray tpb = m_params.bytes();
    fb::Status st;
    m_impl->tra = m_db->m_impl->att->startTransaction(
        &st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    // Clearing the handle keeps isActive false after a failed start, so start can be called again.
    if (st.failed()) {
        m_impl->tra = nullptr;
        st.raise("start transaction");
    }
}

void Transaction::endCursors()
{
    for (Statement *s : m_impl->statements)
        s->dropCursor();
}

void Transaction::commit()
{
    if (!isActive())
        throw DbError(QStringLiteral("commit"), QStringLiteral("transaction not active"));
    // Cursors are dropped before the handle ends. The retaining variants skip this step and keep
    // both the handle and its cursors.
    endCursors();
    fb::Status st;
    m_impl->tra->commit(&st);
    st.check("commit"); // still active when the commit failed
    m_impl->tra = nullptr;
}

void Transaction::commitRetaining()
{
    if (!isActive())
        throw DbError(QStringLiteral("commit retaining"), QStringLiteral("transaction not active"));
    fb::Status st;
    m_impl->tra->commitRetaining(&st);
    st.check("commit retaining");
}

void Transaction::rollback()
{
    if (!isActive())
        return;
    endCursors();
    fb::Status st;
    m_impl->tra->rollback(&st);
    if (st.failed()) {
        // The handle is no use after a failed rollback (lost connection).
        m_impl->tra->release();
        m_impl->tra = nullptr;
        st.raise("rollback");
    }
    m_impl->tra = nullptr;
}

void Transaction::rollbackRetaining()
{
    if (!isActive())
        throw DbError(QStringLiteral("rollback retaining"), QStringLiteral("transaction not active"));
    fb::Status st;
    m_impl->tra->rollbackRetaining(&st);
    st.check("rollback retaining");
}

void Transaction::forget()
{
    // Unlike rollback, a failure here is logged and never thrown, and the handle is cleared either
    // way.
    if (isActive()) {
        endCursors();
        fb::Status st;
        m_impl->tra->rollback(&st);
        if (st.failed()) {
            qWarning("melvorn: rollback at detach failed");
            m_impl->tra->release();
        }
        m_impl->tra = nullptr;
    }
}

TransactionGuard::~TransactionGuard()
{
    // A commit that threw leaves m_done false, so that work is rolled back here.
    if (!m_done && m_tr.isActive()) {
        try {
            m_tr.rollback();
        } catch (const DbError &e) {
            qWarning("melvorn: rollback failed: %s", e.what());
        }
    }
}

void TransactionGuard::commit()
{
    m_tr.commit();
    // Set only after commit returns, so a throwing commit still counts as not done.
    m_done = true;
}

} // namespace melvorn::db
