/*
 * Time-of-day ranges in whole minutes and lists of them. Every stored end is first reduced to [0,
 * MinutiGiorno), and 0 doubles as "not set", so Valido rejects a range starting or ending at
 * midnight as incomplete. The static helpers convert between QTime, minute counts and "hh:nn"
 * text; TOrarioList sorts, sums and checks its ranges for pairwise overlap.
 */
#include "attendance/Orario.h"

#include "attendance/AttendanceError.h"

#include <QTime>

#include <algorithm>
#include <cstdlib>

namespace melvorn::attendance {

namespace {

int oraDelGiorno(int minuti)
{
    // % keeps the sign of the dividend, so a negative count is shifted up: -30 gives 1410 (23:30),
    // and 1500 gives 60.
    const int resto = minuti % MinutiGiorno;
    return resto < 0 ? resto + MinutiGiorno : resto;
}

} // namespace

TOrario::TOrario(int Inizio, int Fine)
    : m_inizio(oraDelGiorno(Inizio)), m_fine(oraDelGiorno(Fine))
{
}

void TOrario::SetInizio(int Minuti)
{
    m_inizio = oraDelGiorno(Minuti);
}

void TOrario::SetFine(int Minuti)
{
    m_fine = oraDelGiorno(Minuti);
}

int TOrario::DurataMinuti() const
{
    return std::abs(m_fine - m_inizio);
}

double TOrario::Durata() const
{
    return DurataMinuti() / 60.0;
}

bool TOrario::Contains(int T) const
{
    return m_inizio <= T && T <= m_fine;
}

bool TOrario::Valido(QString *Messaggio) const
{
    QString errore;
    // Checks run in this order and only the first failing one is reported; Messaggio is
    // overwritten, and emptied when the range is valid.
    if (m_inizio == 0)
        errore = QStringLiteral("Range orario incompleto (inizio non valorizzato)");
    else if (m_fine == 0)
        errore = QStringLiteral("Range orario incompleto (fine non valorizzata)");
    else if (m_fine == m_inizio)
        errore = QStringLiteral("Tempo inferiore al minuto tra inizio e fine (%1)").arg(TestoOra(m_inizio));
    else if (m_fine < m_inizio)
        errore = QStringLiteral("Range non valido (%1 - %2)").arg(TestoOra(m_inizio), TestoOra(m_fine));
    if (Messaggio)
        *Messaggio = errore;
    return errore.isEmpty();
}

void TOrario::Valida() const
{
    QString errore;
    if (!Valido(&errore))
        throw AttendanceError(errore);
}

int TOrario::MinutiDi(const QTime &Ora)
{
    // An invalid QTime gives 0, the "not set" value.
    return Ora.isValid() ? Ora.hour() * 60 + Ora.minute() : 0;
}

QString TOrario::TestoOra(int Minuti)
{
    const int m = oraDelGiorno(Minuti);
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> TOrario::OraDaTesto(const QString &Testo)
{
    const QString t = Testo.trimmed();
    // Blank gives 0 rather than nothing, so callers can tell an unset time from a malformed one.
    if (t.isEmpty())
        return 0;
    // Each part must be exactly two digits: "7:30" and "07:3" are rejected here, "24:00" and
    // "12:60" below.
    if (t.size() != 5 || t[2] != QLatin1Char(':'))
        return std::nullopt;
    for (int i : {0, 1, 3, 4})
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    const int ore = t.mid(0, 2).toInt();
    const int minuti = t.mid(3, 2).toInt();
    if (ore > 23 || minuti > 59)
        return std::nullopt;
    return ore * 60 + minuti;
}

bool TOrarioList::Sovrapposti() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        for (size_t j = i + 1; j < m_items.size(); ++j)
            if (m_items[i].Inizio() <= m_items[j].Fine() && m_items[j].Inizio() <= m_items[i].Fine())
                return true;
    return false;
}

void TOrarioList::Ordina()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const TOrario &a, const TOrario &b) { return a.Inizio() < b.Inizio(); });
}

int TOrarioList::TotaleMinuti() const
{
    int totale = 0;
    for (const TOrario &o : m_items)
        totale += o.DurataMinuti();
    return totale;
}

double TOrarioList::TotaleOre() const
{
    return TotaleMinuti() / 60.0;
}

} // namespace melvorn::attendance
