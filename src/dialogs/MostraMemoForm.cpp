/*
 * Builds an 800 by 600 read-only text viewer. The memo takes all the extra height, and a bottom
 * panel right-aligns a Chiudi button that closes the dialog. The window is centred on its screen.
 */
#include "dialogs/MostraMemoForm.h"

#include "dialogs/DesktopCenter.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::dialogs {

TMostraMemoForm::TMostraMemoForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MostraMemoForm"));
    setWindowTitle(QStringLiteral("MostraMemoForm"));
    resize(800, 600);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *panelBottom = new QWidget(this);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), panelBottom);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    // The button takes focus only by click and is not auto-default, so keyboard focus stays in the
    // memo and Enter does not press it.
    ButtonChiudi->setFocusPolicy(Qt::ClickFocus);
    ButtonChiudi->setAutoDefault(false);
    auto *bottomLayout = new QHBoxLayout(panelBottom);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(ButtonChiudi);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the memo all the space the button panel does not need.
    layout->addWidget(Memo, 1);
    layout->addWidget(panelBottom);

    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::close);
    CentraSulDesktop(this);
}

} // namespace melvorn::dialogs
