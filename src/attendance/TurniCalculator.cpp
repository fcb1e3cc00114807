/*
 * Fits one clock reading into a contract's two shifts. CalcolaFeriale and CalcolaFestivo reset the
 * results and pick the per-shift Std and Ecc schedules; calcola then tries shift 1, then 2,
 * building ordered ranges for each (extension before, standard, extension after) and looking for
 * the entry in them. The chosen shift's ends are rounded by the params' step and tolerance, and
 * ripartisci splits the shift into lateness and overtime against the standard schedule. Results
 * stay in members until the next Calcola call.
 */
#include "attendance/TurniCalculator.h"

#include "attendance/AttendanceError.h"

#include <algorithm>

namespace melvorn::attendance {

namespace {

bool rangeValido(int inizio, int fine)
{
    return TOrario(inizio, fine).Valido();
}

// Both shift slots are set, each to nullptr when the day is missing, so later code only tests slot
// pointers.
void turniDi(const TOrarioGiorno *giorno, std::array<const TOrario *, 2> &turni)
{
    for (int t = 1; t <= 2; ++t)
        turni[size_t(t - 1)] = giorno ? giorno->Orario(t) : nullptr;
}

} // namespace

void TTurniCalculatorParams::Verifica() const
{
    // Step and tolerance are both zero (no rounding) or both set; step 15 with tolerance 0 throws.
    if ((MinutiStep == 0) != (MinutiTolleranza == 0))
        throw AttendanceError(QStringLiteral("Configurazione minuti tolleranza/step incompleta"));
    // Tolerance 7 with step 15 passes; tolerance 20 with step 15 throws.
    if (MinutiTolleranza > MinutiStep)
        throw AttendanceError(QStringLiteral("I minuti tolleranza configurati non possono superare i minuti step"));
}

TTurniCalculator::TTurniCalculator(const TTurniCalculatorParams *Params,
                                   std::shared_ptr<const TOrariContratto> Contratto)
    : m_params(Params), m_contratto(std::move(Contratto))
{
}

int TTurniCalculator::OrdinarieMinuti() const
{
    return std::max(0, m_turno.DurataMinuti() - m_straordinario);
}

void TTurniCalculator::azzera()
{
    // Reset at each calculation so values from an earlier reading do not carry over.
    m_turno = TOrario();
    m_turnoScelto = 1;
    m_ritardo = 0;
    m_straordinario = 0;
}

bool TTurniCalculator::CalcolaFeriale(const TOrario &Rilevazione)
{
    azzera();
    turniDi(m_contratto ? m_contratto->Giorno(TipoOrario::Std) : nullptr, m_std);
    turniDi(m_contratto ? m_contratto->Giorno(TipoOrario::Ecc) : nullptr, m_ecc);
    return calcola(Rilevazione.Inizio(), Rilevazione.Fine());
}

bool TTurniCalculator::CalcolaFestivo(const TOrario &Rilevazione)
{
    azzera();
    const TOrarioGiorno *festivo = m_contratto ? m_contratto->Giorno(TipoOrario::FeEcc) : nullptr;
    if (!festivo)
        return false;
    // Holidays have no standard shift, so ripartisci counts every minute of the fitted shift as
    // overtime.
    turniDi(nullptr, m_std);
    turniDi(festivo, m_ecc);
    return calcola(Rilevazione.Inizio(), Rilevazione.Fine());
}

bool TTurniCalculator::calcola(int entrata, int uscita)
{
    std::optional<int> inizio;
    // Shift 2 is tried only when the entry fits no range of shift 1; the first shift that fits is
    // kept.
    for (int turno = 1; turno <= 2 && !inizio; ++turno) {
        costruisciRanges(turno);
        inizio = cercaInizio(entrata);
        if (inizio)
            m_turnoScelto = turno;
    }
    if (!inizio)
        return false;
    m_turno.SetInizio(*inizio);
    // The exit is searched only in the chosen shift's ranges; cercaFine returns the reading
    // unchanged when no range holds it.
    m_turno.SetFine(cercaFine(uscita));
    // An end that TOrario rejects against the rounded start makes the reading not fit.
    if (!m_turno.Valido())
        return false;
    ripartisci();
    return true;
}

void TTurniCalculator::costruisciRanges(int turno)
{
    // Ranges are built in time order: the extension before the standard start, the standard shift,
    // then the extension after its end, each extension piece only when TOrario accepts it.
    m_ranges.Clear();
    const TOrario *s = m_std[size_t(turno - 1)];
    const TOrario *e = m_ecc[size_t(turno - 1)];
    if (!e) {
        if (s)
            m_ranges.Add(*s);
        return;
    }
    if (!s) {
        m_ranges.Add(*e);
        return;
    }
    if (rangeValido(e->Inizio(), s->Inizio()))
        m_ranges.Add(TOrario(e->Inizio(), s->Inizio()));
    m_ranges.Add(*s);
    if (rangeValido(s->Fine(), e->Fine()))
        m_ranges.Add(TOrario(s->Fine(), e->Fine()));
}

std::optional<int> TTurniCalculator::cercaInizio(int entrata) const
{
    if (m_ranges.IsEmpty())
        return std::nullopt;
    // An entry earlier than every range starts at the first range's start, without rounding.
    if (entrata < m_ranges[0].Inizio())
        return m_ranges[0].Inizio();
    for (const TOrario &range : m_ranges)
        if (range.Contains(entrata))
            return ArrotondaInizio(range, entrata);
    // An entry after the ranges, or between two of them, fits nowhere in this shift.
    return std::nullopt;
}

int TTurniCalculator::cercaFine(int uscita) const
{
    // Never empty here: calcola reaches this only after cercaInizio found a start, which needs at
    // least one range.
    const TOrario &ultimo = m_ranges[m_ranges.Count() - 1];
    if (uscita > ultimo.Fine())
        return ultimo.Fine();
    // Searched from the last range backward, so the latest range holding the exit rounds it.
    for (int i = m_ranges.Count() - 1; i >= 0; --i)
        if (m_ranges[i].Contains(uscita))
            return ArrotondaFine(m_ranges[i], uscita);
    return uscita;
}

int TTurniCalculator::ArrotondaInizio(const TOrario &R, int T) const
{
    return arrotonda(R, T, +1);
}

int TTurniCalculator::ArrotondaFine(const TOrario &R, int T) const
{
    return arrotonda(R, T, -1);
}

// Walks the slots of R from its start (verso +1) or back from its end
// (verso -1): T within the tolerance of a slot's edge goes to that edge,
// else T within the slot goes to its other edge. Slots never run past the
// day: a slot that would end after 23:59 or before 00:00 does not exist.
int TTurniCalculator::arrotonda(const TOrario &r, int t, int verso) const
{
    // Without params, or with step and tolerance both zero, the time stays as read.
    if (!m_params || !m_params->ArrotondamentoAttivo())
        return t;
    const int step = verso * m_params->MinutiStep;
    const int tolleranza = verso * m_params->MinutiTolleranza;
    const auto tra = [t](int bordo, int altro) { return std::min(bordo, altro) <= t && t <= std::max(bordo, altro); };
    // Example, range 08:00–17:00 (480–1020), step 15, tolerance 7: start 485 lies in 480..487 and
    // rounds back to 480; start 490 misses the tolerance but lies in 480..495, so it rounds up to
    // 495 (08:15).
    for (int bordo = verso > 0 ? r.Inizio() : r.Fine(); r.Contains(bordo); bordo += step) {
        if (tra(bordo, bordo + tolleranza))
            return bordo;
        const int altro = bordo + step;
        if (tra(bordo, altro) && altro >= 0 && altro < MinutiGiorno)
            return altro;
    }
    // A T that no slot reached stays unrounded.
    return t;
}

// Lateness and overtime are clipped to the shift, so that a shift lying
// wholly inside the extension never counts more than its own length.
void TTurniCalculator::ripartisci()
{
    // Uses the schedules of the shift that calcola chose.
    const TOrario *s = m_std[size_t(m_turnoScelto - 1)];
    const TOrario *e = m_ecc[size_t(m_turnoScelto - 1)];
    const int inizio = m_turno.Inizio();
    const int fine = m_turno.Fine();
    // No standard shift for this turn: the whole fitted shift is overtime.
    if (!s) {
        m_straordinario = m_turno.DurataMinuti();
        return;
    }
    const int fineRitardo = std::min(inizio, s->Fine());
    const int fineAnticipo = std::min(s->Inizio(), fine);
    // Lateness runs from the standard start to the entry (at most the standard end): Std
    // 08:00–17:00 with entry 08:15 gives 15. Otherwise an early entry counts as overtime up to the
    // standard start, but only when an extension exists.
    if (rangeValido(s->Inizio(), fineRitardo))
        m_ritardo = fineRitardo - s->Inizio();
    else if (e && rangeValido(inizio, fineAnticipo))
        m_straordinario = fineAnticipo - inizio;
    // Time past the standard end adds to early overtime: an exit at 18:30 adds 90. Taking the
    // later of the standard end and the entry keeps time before the entry out of the count.
    const int inizioProtratto = std::max(s->Fine(), inizio);
    if (e && rangeValido(inizioProtratto, fine))
        m_straordinario += fine - inizioProtratto;
}

} // namespace melvorn::attendance
