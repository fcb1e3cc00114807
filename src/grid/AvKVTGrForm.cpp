/*
 * Builds the warning shown before a grid's layout is reset: a warning icon beside the message,
 * with OK and Cancel centred below it. OK sets Risultato to 1 and then accepts. Cancel only
 * rejects, so Risultato keeps its initial 2, and a caller reads it after exec returns.
 */
#include "grid/AvKVTGrForm.h"

#include "dialogs/DesktopCenter.h"
#include "platform/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace melvorn {

TAvKVTGrForm::TAvKVTGrForm(QWidget *parent)
    : QDialog(parent), BitBtn1(new QPushButton(QStringLiteral("OK"))), BitBtn2(new QPushButton(QStringLiteral("Cancel"))),
      Label1(new QLabel(messages::displayText(
          QStringLiteral("ATTENZIONE CON QUESTA OPERAZIONE SI PERDONO TUTTE LE PERSONALIZZAZIONI DELL'ASPETTO DELLA "
                         "GRIGLIA.\r\nPREMERE CANCEL SE NON SI STA CAPENDO COSA SI STA FACENDO"))))
{
    setObjectName(QStringLiteral("AvKVTGrForm"));
    setWindowTitle(QStringLiteral("Avviso"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    Label1->setObjectName(QStringLiteral("Label1"));
    // Cancel is the safe answer to a bare Enter.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setDefault(true);

    auto *Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *Image1 = new QLabel(Panel3);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto *avviso = new QHBoxLayout(Panel3);
    avviso->addWidget(Image1, 0, Qt::AlignTop);
    avviso->addWidget(Label1, 1);

    auto *Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *pulsanti = new QHBoxLayout(Panel2);
    pulsanti->addStretch(1);
    pulsanti->addWidget(BitBtn1);
    pulsanti->addWidget(BitBtn2);
    pulsanti->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel3, 1);
    layout->addWidget(Panel2);

    // Risultato is set before accept(), so it already holds 1 when exec returns to the caller.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        Risultato = 1;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog takes its final size from the laid-out contents before it is centred, so the
    // centring uses that size and not the default one.
    adjustSize();
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn
