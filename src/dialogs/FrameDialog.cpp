/*
 * Builds the busy overlay with fixed geometry: a raised panel covering the frame, a centred
 * wrapping label, and a bar along its bottom edge that starts hidden. MostraFrameDialog creates
 * the overlay, places it over its parent, shows it and then sets its text.
 */
#include "dialogs/FrameDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace melvorn::dialogs {

TFrameDialog::TFrameDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameDialog"));
    setFixedSize(400, 100);

    PanelClient = new QFrame(this);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    PanelClient->setFrameShape(QFrame::Panel);
    PanelClient->setFrameShadow(QFrame::Raised);
    PanelClient->setAutoFillBackground(true);
    PanelClient->setGeometry(0, 0, 400, 100);

    LabelTesto = new QLabel(PanelClient);
    LabelTesto->setObjectName(QStringLiteral("LabelTesto"));
    LabelTesto->setGeometry(8, 8, 384, 84);
    LabelTesto->setAlignment(Qt::AlignCenter);
    LabelTesto->setWordWrap(true);

    BarraProgresso = new QProgressBar(PanelClient);
    BarraProgresso->setObjectName(QStringLiteral("BarraProgresso"));
    BarraProgresso->setGeometry(8, 78, 384, 16);
    BarraProgresso->setRange(0, 100);
    BarraProgresso->setTextVisible(false);
    BarraProgresso->hide();
}

void TFrameDialog::SetTesto(const QString &Testo)
{
    LabelTesto->setText(Testo);
    LabelTesto->repaint();
}

void TFrameDialog::SetProgresso(bool Visibile)
{
    BarraProgresso->setVisible(Visibile);
}

void TFrameDialog::AggiornaProgresso(int Posizione)
{
    // The first call, with the timer not yet started, always draws. After that it draws at most
    // once per interval, except at the maximum.
    const bool dovuto = !m_ultimoAggiornamento.isValid()
        || m_ultimoAggiornamento.elapsed() >= IntervalloAggiornamentoMs || Posizione >= BarraProgresso->maximum();
    if (!dovuto)
        return;
    BarraProgresso->setValue(Posizione);
    repaint();
    // User input is excluded, so clicks and keys are not handled during the caller's loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted only after a redraw, so the interval counts from the last drawn update.
    m_ultimoAggiornamento.start();
}

TFrameDialog *MostraFrameDialog(QWidget *Parent, const QString &Testo, bool ConProgresso)
{
    auto *frame = new TFrameDialog(Parent);
    // Parent is dereferenced here, so it must not be null; both halves use integer division.
    frame->move(Parent->width() / 2 - frame->width() / 2, Parent->height() / 2 - frame->height() / 2);
    frame->SetProgresso(ConProgresso);
    frame->show();
    frame->raise();
    // Set after show, so the immediate repaint draws on a visible widget.
    frame->SetTesto(Testo);
    return frame;
}

} // namespace melvorn::dialogs
