#pragma once

#include "attendance/Orario.h"

#include <QString>

#include <array>
#include <optional>

namespace melvorn::attendance {

// The three schedules of a contract: ordinary working days, the extension
// around them within which overtime counts, holidays and weekends.
enum class TipoOrario { Std, Ecc, FeEcc };

// One kind of contract day: turn 1 and turn 2, each present or not.
class TOrarioGiorno
{
public:
    // Turno is 1 or 2; nullptr when the turn is absent.
    const TOrario *Orario(int Turno) const;
    void SetOrario(int Turno, std::optional<TOrario> Orario);

    int TotaleMinuti() const;
    double TotaleOre() const;
    // Both turns present and turn 1 does not end before turn 2 starts.
    bool Sovrapposti() const;

private:
    std::array<std::optional<TOrario>, 2> m_orari;
};

// The twelve "hh:nn" schedule texts of an employee.
struct TestiContratto
{
    QString IniStd1, FinStd1, IniStd2, FinStd2;
    QString IniEcc1, FinEcc1, IniEcc2, FinEcc2;
    QString IniFeEcc1, FinFeEcc1, IniFeEcc2, FinFeEcc2;
};

// An employee's contract schedule. Shared (std::shared_ptr) between the
// employee's composer and the shift calculator.
class TOrariContratto
{
public:
    explicit TOrariContratto(const TestiContratto &Testi);

    // nullptr when the contract has no turn of that kind.
    const TOrarioGiorno *Giorno(TipoOrario Tipo) const;

    // Throws AttendanceError with the first failing check.
    void Valida() const;

private:
    void caricaTurno(TipoOrario tipo, int turno, const QString &inizio, const QString &fine);

    std::array<std::optional<TOrarioGiorno>, 3> m_giorni;
    // Per kind and turn, the message about a text that is not a valid "hh:nn".
    std::array<std::array<QString, 2>, 3> m_testiErrati;
};

} // namespace melvorn::attendance
