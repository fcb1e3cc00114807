/*
 * Lays out a one-value dialog by hand: a label, the given edit, and an OK/Annulla row. A click
 * stores 1 or 2 in the caller's int and closes the dialog with that value.
 */
#include "query/DialogoUnValore.h"

#include "dialogs/DesktopCenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

void CostruisciDialogoUnValore(QDialog *Dialogo, const QString &Etichetta, QLineEdit *Edit, int &Risultato)
{
    Dialogo->setWindowTitle(QStringLiteral("Dialog"));
    auto *etichetta = new QLabel(Etichetta, Dialogo);
    etichetta->setObjectName(QStringLiteral("Label1"));
    auto *ok = new QPushButton(QStringLiteral("OK"), Dialogo);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto *annulla = new QPushButton(QStringLiteral("Annulla"), Dialogo);
    annulla->setObjectName(QStringLiteral("CancelBtn"));
    // Annulla does not become the default on focus, which leaves Enter to OK.
    annulla->setAutoDefault(false);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(Dialogo);
    layout->addWidget(etichetta);
    layout->addWidget(Edit);
    layout->addLayout(pulsanti);
    Edit->setFocus();

    // Risultato is captured by reference, so the int must outlive the dialog's use. With Dialogo
    // as context, the connections end when the dialog is destroyed.
    QObject::connect(ok, &QPushButton::clicked, Dialogo, [Dialogo, &Risultato] {
        Risultato = 1;
        Dialogo->done(Risultato);
    });
    QObject::connect(annulla, &QPushButton::clicked, Dialogo, [Dialogo, &Risultato] {
        Risultato = 2;
        Dialogo->done(Risultato);
    });
    Dialogo->resize(329, 120);
    dialogs::CentraSulDesktop(Dialogo);
}

} // namespace melvorn::query
