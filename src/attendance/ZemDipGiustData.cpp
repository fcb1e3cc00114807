/*
 * Looks up justification codes: a list search by exact code, and a one-row read of ZEMDIP_GIUST by
 * CODICE through a statement prepared once per access object and reused for every call.
 */
#include "attendance/ZemDipGiustData.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

namespace melvorn::attendance {

const TZemDipGiustData *TZemDipGiustDataList::Cerca(const QString &Codice) const
{
    // Linear scan; with duplicate codes the first one added wins.
    for (const TZemDipGiustData &g : m_items)
        if (g.Codice == Codice)
            return &g;
    return nullptr;
}

TZemDipGiustDataAccess::TZemDipGiustDataAccess(db::Transaction &Transaction) : m_tr(Transaction) {}

TZemDipGiustDataAccess::~TZemDipGiustDataAccess() = default;

bool TZemDipGiustDataAccess::CaricaPerCodice(const QString &Codice, TZemDipGiustData &Record)
{
    // Prepared on the first call in the given transaction, then only bound again.
    if (!m_perCodice)
        m_perCodice = std::make_unique<db::Statement>(m_tr, QStringLiteral("SELECT * FROM ZEMDIP_GIUST WHERE CODICE=:CODICE"));
    db::Statement &st = *m_perCodice;
    st.param(QStringLiteral("CODICE")) = Codice;
    st.execute();
    const bool trovato = st.fetch();
    if (trovato) {
        Record.Codice = st.field(QStringLiteral("CODICE")).asString();
        Record.Descrizione = st.field(QStringLiteral("DESCRIZIONE")).asString();
    }
    // Closed whether or not a row came back; Record is untouched when none did.
    st.close();
    return trovato;
}

} // namespace melvorn::attendance
