#pragma once

#include "attendance/OrariContratto.h"
#include "attendance/Orario.h"

#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>

namespace melvorn::attendance {

// Rounding of clock readings: a step in minutes and a tolerance around it.
struct TTurniCalculatorParams
{
    quint16 MinutiStep = 0;
    quint16 MinutiTolleranza = 0;

    // Both zero means no rounding; only one of them zero is an error.
    bool ArrotondamentoAttivo() const { return MinutiStep > 0 && MinutiTolleranza > 0; }
    // Throws AttendanceError when the pair cannot be used.
    void Verifica() const;
};

// Fits one clock reading into an employee's contract schedule, rounds its
// ends and splits the shift into ordinary hours, overtime and lateness.
class TTurniCalculator
{
public:
    explicit TTurniCalculator(const TTurniCalculatorParams *Params = nullptr,
                              std::shared_ptr<const TOrariContratto> Contratto = {});

    // Not owned; without params nothing is rounded.
    void SetParams(const TTurniCalculatorParams *Params) { m_params = Params; }
    void SetContratto(std::shared_ptr<const TOrariContratto> Contratto) { m_contratto = std::move(Contratto); }

    // Working day: the Std and Ecc schedules. True when the reading fits.
    bool CalcolaFeriale(const TOrario &Rilevazione);
    // Holiday or weekend: the Fe.Ecc schedule. False at once without one.
    bool CalcolaFestivo(const TOrario &Rilevazione);

    // Results of the last successful calculation.
    const TOrario &Turno() const { return m_turno; }
    int TurnoScelto() const { return m_turnoScelto; }
    int RitardoMinuti() const { return m_ritardo; }
    int StraordinarioMinuti() const { return m_straordinario; }
    // The shift's length less overtime, never below 0.
    int OrdinarieMinuti() const;
    double Ritardo() const { return m_ritardo / 60.0; }
    double Straordinario() const { return m_straordinario / 60.0; }
    double Ordinarie() const { return OrdinarieMinuti() / 60.0; }

    // Rounding of a start T inside range R to the slots of R's start, and
    // of an end T to the slots of R's end.
    int ArrotondaInizio(const TOrario &R, int T) const;
    int ArrotondaFine(const TOrario &R, int T) const;

private:
    void azzera();
    bool calcola(int entrata, int uscita);
    void costruisciRanges(int turno);
    std::optional<int> cercaInizio(int entrata) const;
    int cercaFine(int uscita) const;
    int arrotonda(const TOrario &r, int t, int verso) const;
    void ripartisci();

    const TTurniCalculatorParams *m_params = nullptr;
    std::shared_ptr<const TOrariContratto> m_contratto;
    TOrario m_turno;
    std::array<const TOrario *, 2> m_std{};
    std::array<const TOrario *, 2> m_ecc{};
    int m_turnoScelto = 1;
    TOrarioList m_ranges;
    int m_ritardo = 0;
    int m_straordinario = 0;
};

} // namespace melvorn::attendance
