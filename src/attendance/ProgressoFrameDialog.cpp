/*
 * Adapts the busy overlay's bar to scan::IProgresso: Imposta sets range and start, and each Avanza
 * moves the position on by the stored step.
 */
#include "attendance/ProgressoFrameDialog.h"

#include "dialogs/FrameDialog.h"

#include <QProgressBar>

namespace melvorn::attendance {

void TProgressoFrameDialog::Imposta(int Minimo, int Massimo, int Passo)
{
    m_frame.BarraProgresso->setRange(Minimo, Massimo);
    m_posizione = Minimo;
    m_passo = Passo;
    m_frame.AggiornaProgresso(m_posizione);
}

void TProgressoFrameDialog::Avanza()
{
    m_posizione += m_passo;
    m_frame.AggiornaProgresso(m_posizione);
}

} // namespace melvorn::attendance
