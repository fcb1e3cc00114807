#pragma once

#include <QString>

#include <optional>
#include <vector>

class QTime;

namespace melvorn::attendance {

// Minutes in a day; a time of day is a whole number of minutes in [0, MinutiGiorno).
inline constexpr int MinutiGiorno = 24 * 60;

// A range of two times of day in whole minutes. A value of 0 (midnight)
// means "not set", as it does in the employee table.
class TOrario
{
public:
    TOrario() = default;
    TOrario(int Inizio, int Fine);

    int Inizio() const { return m_inizio; }
    int Fine() const { return m_fine; }
    // Any minute count is reduced to its time of day.
    void SetInizio(int Minuti);
    void SetFine(int Minuti);

    // Length in minutes and in hours (|Fine - Inizio|).
    int DurataMinuti() const;
    double Durata() const;
    // Inizio <= T <= Fine.
    bool Contains(int T) const;

    // Throws AttendanceError with the first failing check.
    void Valida() const;
    // Same checks without throwing; the failing message goes to Messaggio.
    bool Valido(QString *Messaggio = nullptr) const;

    // Time of day of a clock value, seconds and milliseconds dropped.
    static int MinutiDi(const QTime &Ora);
    // "hh:nn".
    static QString TestoOra(int Minuti);
    // Reads a stored "hh:nn" text: empty (or blank) is 0, anything that is
    // not a valid "hh:nn" time gives nothing.
    static std::optional<int> OraDaTesto(const QString &Testo);

    friend bool operator==(const TOrario &, const TOrario &) = default;

private:
    int m_inizio = 0;
    int m_fine = 0;
};

// A list of ranges (readings or calculated shifts).
class TOrarioList
{
public:
    void Add(const TOrario &Orario) { m_items.push_back(Orario); }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const TOrario &operator[](int Indice) const { return m_items[size_t(Indice)]; }
    std::vector<TOrario>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TOrario>::const_iterator end() const { return m_items.end(); }

    // Two different items overlap as closed ranges (touching ends count).
    bool Sovrapposti() const;
    // By Inizio; equal starts keep their order.
    void Ordina();
    int TotaleMinuti() const;
    double TotaleOre() const;

private:
    std::vector<TOrario> m_items;
};

} // namespace melvorn::attendance
