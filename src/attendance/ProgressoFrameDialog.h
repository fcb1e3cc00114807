#pragma once

#include "scan/MelvornTimeConsolida.h"

namespace melvorn::dialogs {
class TFrameDialog;
}

namespace melvorn::attendance {

// The busy overlay's bar as the month's runs step it.
class TProgressoFrameDialog final : public scan::IProgresso
{
public:
    explicit TProgressoFrameDialog(dialogs::TFrameDialog &Frame) : m_frame(Frame) {}

    void Imposta(int Minimo, int Massimo, int Passo) override;
    void Avanza() override;

private:
    dialogs::TFrameDialog &m_frame;
    int m_posizione = 0;
    int m_passo = 1;
};

} // namespace melvorn::attendance
