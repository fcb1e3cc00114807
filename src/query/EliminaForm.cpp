#include "query/EliminaForm.h"

#include "dialogs/DesktopCenter.h"
#include "query/ListaCampi.h"
#include "query/ModificaLista.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TEliminaForm::TEliminaForm(QWidget *Owner, const TListaCampi &Lista) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EliminaForm"));
    setWindowTitle(QStringLiteral("Elimina tabella collegata"));

    EditNomeTabella = new QComboBox(this);
    EditNomeTabella->setObjectName(QStringLiteral("EditNomeTabella"));
    EditNomeTabella->addItems(TestateLeft(Lista.TutteLeRighe()));
    EditNomeTabella->setCurrentIndex(-1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto *annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("CancelBtn"));
    annulla->setAutoDefault(false);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tabella da eliminare"), this));
    layout->addWidget(EditNomeTabella);
    layout->addLayout(pulsanti);

    connect(ok, &QPushButton::clicked, this, [this] {
        Risultato = 1;
        done(Risultato);
    });
    connect(annulla, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        done(Risultato);
    });
    resize(320, 110);
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn::query
