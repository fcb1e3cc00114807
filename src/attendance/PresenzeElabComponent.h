#pragma once

#include "attendance/AnnoMese.h"

namespace melvorn::db {
class Transaction;
}

namespace melvorn::scan {
class IProgresso;
}

namespace melvorn::attendance {

// What the month's import and export have in common: the payroll month, the
// transaction the run lives in, and a progress bar stepped once per unit of
// work.
class TPresenzeElabComponent
{
public:
    explicit TPresenzeElabComponent(db::Transaction &Transaction) : m_tr(Transaction) {}
    virtual ~TPresenzeElabComponent() = default;
    TPresenzeElabComponent(const TPresenzeElabComponent &) = delete;
    TPresenzeElabComponent &operator=(const TPresenzeElabComponent &) = delete;

    db::Transaction &Transaction() const { return m_tr; }
    void SetPeriodo(const TAnnoMese &Periodo) { m_periodo = Periodo; }
    const TAnnoMese &Periodo() const { return m_periodo; }
    // nullptr for none.
    void SetProgressBar(scan::IProgresso *Barra) { m_barra = Barra; }

    // Throws AttendanceError "Anno non specificato" for year 0 and "Mese non
    // specificato" for a month outside 1 to 12.
    void VerificaPeriodo() const;

protected:
    void ImpostaProgresso(int Massimo) const;
    void AvanzaProgresso() const;

    db::Transaction &m_tr;
    TAnnoMese m_periodo{0, 0};

private:
    scan::IProgresso *m_barra = nullptr;
};

} // namespace melvorn::attendance
