/*
 * Locks one row by running a prepared UPDATE that sets each key column to itself, filtered on the
 * key parameters' values. The statement is built and prepared on first use from the table name and
 * key list given at construction, and then kept. SetTransaction moves an existing statement to the
 * new transaction.
 */
#include "dbutil/DBRecordLocker.h"

#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"

namespace melvorn::db {

TDBRecordLocker::TDBRecordLocker(QString nomeTabella, QStringList campiChiave)
    : m_nomeTabella(std::move(nomeTabella)), m_campiChiave(std::move(campiChiave))
{
}

void TDBRecordLocker::SetTransaction(Transaction &t)
{
    m_transaction = &t;
    if (m_statement)
        m_statement->setTransaction(t);
}

Statement &TDBRecordLocker::statement()
{
    if (m_statement)
        return *m_statement;
    if (!m_transaction)
        throw DbError(QStringLiteral("TDBRecordLocker"), QStringLiteral("nessuna transazione impostata"));
    // For keys ID and ANNO the text becomes UPDATE T SET / ID=ID / , / ANNO=ANNO / WHERE / ID=:ID
    // / AND / ANNO=:ANNO, one piece per line.
    QStringList lines{QStringLiteral("UPDATE ") + m_nomeTabella + QStringLiteral(" SET")};
    for (int i = 0; i < m_campiChiave.size(); ++i) {
        if (i > 0)
            lines << QStringLiteral(",");
        lines << m_campiChiave[i] + QLatin1Char('=') + m_campiChiave[i];
    }
    lines << QStringLiteral("WHERE");
    for (int i = 0; i < m_campiChiave.size(); ++i) {
        if (i > 0)
            lines << QStringLiteral("AND");
        lines << m_campiChiave[i] + QStringLiteral("=:") + m_campiChiave[i];
    }
    auto st = std::make_unique<Statement>(*m_transaction, lines.join(QLatin1Char('\n')));
    st->prepare();
    m_statement = std::move(st);
    return *m_statement;
}

ParamRef TDBRecordLocker::Param(const QString &name) { return statement().param(name); }

EsitoBlocco TDBRecordLocker::Blocca()
{
    Statement &st = statement();
    try {
        st.execute();
    } catch (const DbError &e) {
        // Only lock, update-conflict and deadlock errors become Fallito; anything else is rethrown
        // unchanged.
        if (e.isLockConflict())
            return EsitoBlocco::Fallito;
        throw;
    }
    return st.rowsAffected() > 0 ? EsitoBlocco::Bloccato : EsitoBlocco::NessunaRiga;
}

} // namespace melvorn::db
