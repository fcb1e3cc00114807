/*
 * Builds the export progress dialog: a frame fills it without margins and holds a 0 to 100 bar
 * that starts empty and shows no text. The dialog is then centred on its screen.
 */
#include "dialogs/AvanzamentoForm.h"

#include "dialogs/DesktopCenter.h"

#include <QFrame>
#include <QProgressBar>
#include <QVBoxLayout>

namespace melvorn::dialogs {

TAvanzamentoForm::TAvanzamentoForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AvanzamentoForm"));
    setWindowTitle(QStringLiteral("Avanzamento"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(700, 55);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    BarraProgresso = new QProgressBar(Panel1);
    BarraProgresso->setObjectName(QStringLiteral("BarraProgresso"));
    BarraProgresso->setRange(0, 100);
    BarraProgresso->setValue(0);
    BarraProgresso->setTextVisible(false);

    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(BarraProgresso);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    // Called after the resize, since centring uses the window's current size.
    CentraSulDesktop(this);
}

} // namespace melvorn::dialogs
