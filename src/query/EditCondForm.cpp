#include "query/EditCondForm.h"

#include "dialogs/DesktopCenter.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TEditCondForm::TEditCondForm(QWidget *Owner, const QString &Condizione) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EditCondForm"));
    setWindowTitle(QStringLiteral("EDITAZIONE CONDIZIONE QUERY"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(Condizione);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setAutoDefault(false);
    auto *annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("ButtonCancel"));
    annulla->setAutoDefault(false);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(pulsanti);
    Memo1->setFocus();

    connect(ok, &QPushButton::clicked, this, [this] {
        Risultato = 1;
        done(Risultato);
    });
    connect(annulla, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        done(Risultato);
    });
    resize(600, 300);
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn::query
