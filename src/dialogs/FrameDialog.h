#pragma once

#include <QElapsedTimer>
#include <QFrame>

class QLabel;
class QProgressBar;

namespace melvorn::dialogs {

// The busy overlay: a 400 by 100 frame with a message and an optional
// progress bar, laid over a window during a long loop. The caller moves
// BarraProgresso (or calls AggiornaProgresso) and deletes the frame when done.
class TFrameDialog : public QFrame
{
    Q_OBJECT

public:
    explicit TFrameDialog(QWidget *parent = nullptr);

    // Shows the text and repaints it at once, so that it is visible while
    // the caller's loop keeps the thread busy.
    void SetTesto(const QString &Testo);
    void SetProgresso(bool Visibile);

    // For long loops: moves the bar and, at most about twenty times a
    // second (and always at the bar's maximum), repaints the overlay and
    // handles pending events other than user input, so that the window
    // stays drawn and can refuse to close while the loop runs.
    void AggiornaProgresso(int Posizione);

    static constexpr int IntervalloAggiornamentoMs = 50;

    QFrame *PanelClient = nullptr;
    QLabel *LabelTesto = nullptr;
    QProgressBar *BarraProgresso = nullptr;

private:
    QElapsedTimer m_ultimoAggiornamento;
};

// Creates the overlay on Parent, centred on it (left = Parent's width div 2
// - 200, top = Parent's height div 2 - 50), with the text and the bar shown
// or hidden, and shows it. The caller deletes it.
TFrameDialog *MostraFrameDialog(QWidget *Parent, const QString &Testo, bool ConProgresso);

} // namespace melvorn::dialogs
