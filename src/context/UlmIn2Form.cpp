/*
 * A fixed-size dialog whose widgets all sit at set pixel positions: a sunken box holding a
 * word-wrapped label and two line edits side by side, with OK and Annulla buttons below it. Each
 * button stores its code in Risultato before closing the dialog. Showing the dialog centres it on
 * its screen and puts the cursor in Edit1.
 */
#include "context/UlmIn2Form.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace melvorn {

TUlmIn2Form::TUlmIn2Form(QWidget *Owner)
    : QDialog(Owner),
      Bevel1(new QFrame(this)),
      Label1(new QLabel(this)),
      Edit1(new QLineEdit(this)),
      Edit2(new QLineEdit(this)),
      OKBtn(new QPushButton(QStringLiteral("OK"), this)),
      CancelBtn(new QPushButton(QStringLiteral("Annulla"), this))
{
    setObjectName(QStringLiteral("UlmIn2Form"));
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(329, 148);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 313, 97);
    Label1->setGeometry(16, 24, 297, 32);
    Label1->setWordWrap(true);
    Edit1->setGeometry(16, 68, 217, 21);
    Edit2->setGeometry(248, 68, 57, 21);
    OKBtn->setGeometry(163, 115, 75, 25);
    CancelBtn->setGeometry(246, 115, 75, 25);
    // Enter in either edit presses OK.
    OKBtn->setDefault(true);

    // Risultato is written before accept() or reject(), so it is already set when exec() returns.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Risultato = 1;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        reject();
    });
}

void TUlmIn2Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring runs on every show, after the base handler; with no screen the position is left as
    // it is.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Edit1->setFocus();
}

} // namespace melvorn
