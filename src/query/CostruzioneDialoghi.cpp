/*
 * Builds the pieces the query dialogs share: named push buttons, an OK/Annulla row whose clicks
 * store a result and close the dialog with it, and the layout of a one-value dialog that puts
 * these together.
 */
#include "query/CostruzioneDialoghi.h"

#include "dialogs/DesktopCenter.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

QPushButton *Pulsante(QWidget *Genitore, const char *Nome, const char *Testo)
{
    auto *p = new QPushButton(QString::fromUtf8(Testo), Genitore);
    p->setObjectName(QString::fromLatin1(Nome));
    // With autoDefault off, a focused button does not become the default for Enter.
    p->setAutoDefault(false);
    return p;
}

QHBoxLayout *PulsantiOkAnnulla(QDialog *Dialogo, const char *NomeOk, const char *NomeAnnulla, int *Risultato,
                               std::function<void()> Ok)
{
    QPushButton *ok = Pulsante(Dialogo, NomeOk, "OK");
    ok->setDefault(true);
    QPushButton *annulla = Pulsante(Dialogo, NomeAnnulla, "Annulla");
    // Without a custom action, OK writes 1 into Risultato and closes the dialog with result 1.
    if (!Ok) {
        Ok = [Dialogo, Risultato] {
            *Risultato = 1;
            Dialogo->done(1);
        };
    }
    // Dialogo is the context object, so both connections end when it is destroyed; Risultato must
    // stay valid while the buttons can be clicked.
    QObject::connect(ok, &QPushButton::clicked, Dialogo, std::move(Ok));
    QObject::connect(annulla, &QPushButton::clicked, Dialogo, [Dialogo, Risultato] {
        if (Risultato)
            *Risultato = 2;
        Dialogo->done(2);
    });
    // The row is returned without a parent, so the caller must add it to a layout.
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    return pulsanti;
}

void CostruisciDialogoUnValore(QDialog *Dialogo, const QString &Etichetta, QLineEdit *Edit, int &Risultato)
{
    Dialogo->setWindowTitle(QStringLiteral("Dialog"));
    auto *etichetta = new QLabel(Etichetta, Dialogo);
    etichetta->setObjectName(QStringLiteral("Label1"));
    auto *layout = new QVBoxLayout(Dialogo);
    layout->addWidget(etichetta);
    layout->addWidget(Edit);
    layout->addLayout(PulsantiOkAnnulla(Dialogo, "OKBtn", "CancelBtn", &Risultato));
    Edit->setFocus();
    Dialogo->resize(329, 120);
    dialogs::CentraSulDesktop(Dialogo);
}

} // namespace melvorn::query
