#pragma once

#include "dialogs/AvanzamentoForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

namespace melvorn::output {

// The progress window of an export's long loop, repainted at most twenty
// times a second.
class Avanzamento
{
public:
    Avanzamento(QWidget *parent, int massimo) : m_form(parent)
    {
        m_form.BarraProgresso->setRange(0, massimo);
        m_form.show();
        m_tempo.start();
    }
    void avanza(int posizione)
    {
        if (m_tempo.elapsed() < 50)
            return;
        m_tempo.restart();
        m_form.BarraProgresso->setValue(posizione);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    dialogs::TAvanzamentoForm m_form;
    QElapsedTimer m_tempo;
};

} // namespace melvorn::output
