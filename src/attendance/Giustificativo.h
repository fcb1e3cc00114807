#pragma once

#include <QString>

#include <vector>

namespace melvorn::attendance {

// Hours under one justification code, held in whole minutes so that sums
// are exact; they become hours only when a record is filled.
class TGiustificativo
{
public:
    // The payroll file carries codes of at most this many characters.
    static constexpr int LunghezzaMassimaCodice = 4;

    TGiustificativo(const QString &Codice, int Minuti);

    // The code as an entry keeps it: empty when longer than the maximum.
    static QString CodiceAmmesso(const QString &Codice);

    // Empty when the code given was longer than LunghezzaMassimaCodice.
    const QString &Codice() const { return m_codice; }
    int Minuti() const { return m_minuti; }
    void AggiungiMinuti(int Minuti) { m_minuti += Minuti; }

private:
    QString m_codice;
    int m_minuti = 0;
};

using TGiustificativoList = std::vector<TGiustificativo>;

// Sums minutes by code over a list, keeping the order in which codes first
// came in.
class TGiustificativoMap
{
public:
    // 0 minutes are ignored; otherwise they go to the entry with exactly that
    // code (case-sensitive), or to a new entry at the end.
    void Add(const QString &Codice, int Minuti);
    void AddLista(const TGiustificativoList &Lista);
    void Clear() { m_lista.clear(); }

    const TGiustificativoList &Lista() const { return m_lista; }

private:
    TGiustificativoList m_lista;
};

} // namespace melvorn::attendance
