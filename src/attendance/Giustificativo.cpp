/*
 * Holds minute totals per justification code and merges entries that share the same admitted code.
 */
#include "attendance/Giustificativo.h"

namespace melvorn::attendance {

TGiustificativo::TGiustificativo(const QString &Codice, int Minuti)
    : m_codice(CodiceAmmesso(Codice)), m_minuti(Minuti)
{
}

QString TGiustificativo::CodiceAmmesso(const QString &Codice)
{
    return Codice.size() <= LunghezzaMassimaCodice ? Codice : QString();
}

void TGiustificativoMap::Add(const QString &Codice, int Minuti)
{
    if (Minuti == 0)
        return;
    // Codes are cut to their admitted form before matching, so overlong codes all sum under the
    // empty code: Add("ABCDE", 30) then Add("VWXYZ", 15) leave one empty-code entry of 45.
    const QString codice = TGiustificativo::CodiceAmmesso(Codice);
    for (TGiustificativo &g : m_lista) {
        if (g.Codice() == codice) {
            g.AggiungiMinuti(Minuti);
            return;
        }
    }
    m_lista.emplace_back(codice, Minuti);
}

void TGiustificativoMap::AddLista(const TGiustificativoList &Lista)
{
    for (const TGiustificativo &g : Lista)
        Add(g.Codice(), g.Minuti());
}

} // namespace melvorn::attendance
