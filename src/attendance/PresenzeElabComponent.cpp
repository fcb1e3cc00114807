/*
 * Checks the payroll month and drives the optional progress bar shared by the import and export
 * components; with no bar set, the progress calls do nothing.
 */
#include "attendance/PresenzeElabComponent.h"

#include "attendance/AttendanceError.h"
#include "scan/MelvornTimeConsolida.h"

namespace melvorn::attendance {

void TPresenzeElabComponent::VerificaPeriodo() const
{
    if (m_periodo.Anno() == 0)
        throw AttendanceError(QStringLiteral("Anno non specificato"));
    if (m_periodo.Mese() < 1 || m_periodo.Mese() > 12)
        throw AttendanceError(QStringLiteral("Mese non specificato"));
}

void TPresenzeElabComponent::ImpostaProgresso(int Massimo) const
{
    // The bar runs from 0 to Massimo in steps of 1, one step per AvanzaProgresso.
    if (m_barra)
        m_barra->Imposta(0, Massimo, 1);
}

void TPresenzeElabComponent::AvanzaProgresso() const
{
    if (m_barra)
        m_barra->Avanza();
}

} // namespace melvorn::attendance
