/*
 * Asks for the first and last ID of a label run. ImpostaRange prefills both inputs, and accept
 * stores them only when both parse as integers and the last is not below the first; otherwise it
 * warns and the dialog stays open.
 */
#include "labels/ZemListaStampaDlgForm.h"

#include "platform/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::labels {

namespace {

QPushButton *pulsante(QWidget *parent, const char *nome, const QString &testo)
{
    auto *b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    // No button takes Enter by itself, so Enter in an input always reaches OK, the one default
    // button.
    b->setAutoDefault(false);
    return b;
}

// Zero shows as an empty input, so an unknown bound has to be typed; 7 shows as "7".
QString testoId(int id) { return id == 0 ? QString() : QString::number(id); }

} // namespace

TZemListaStampaDlgForm::TZemListaStampaDlgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZemListaStampaDlgForm"));
    setWindowTitle(QStringLiteral("Stampa"));

    auto *buttonIdInizio = pulsante(this, "ButtonIdInizio", QStringLiteral("ID Inizio"));
    auto *buttonIdFine = pulsante(this, "ButtonIdFine", QStringLiteral("ID Fine"));
    EditIdInizio = new QLineEdit(this);
    EditIdInizio->setObjectName(QStringLiteral("EditIdInizio"));
    EditIdFine = new QLineEdit(this);
    EditIdFine->setObjectName(QStringLiteral("EditIdFine"));
    auto *buttonOk = pulsante(this, "ButtonOk", QStringLiteral("OK"));
    buttonOk->setDefault(true);
    auto *buttonCancel = pulsante(this, "ButtonCancel", QStringLiteral("Cancel"));

    auto *campi = new QGridLayout;
    campi->addWidget(buttonIdInizio, 0, 0);
    campi->addWidget(EditIdInizio, 0, 1);
    campi->addWidget(buttonIdFine, 1, 0);
    campi->addWidget(EditIdFine, 1, 1);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(buttonOk);
    pulsanti->addWidget(buttonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addStretch(1);
    layout->addLayout(pulsanti);
    resize(300, 130);

    // The ID buttons only move the focus to their input.
    connect(buttonIdInizio, &QPushButton::clicked, EditIdInizio, [this] { EditIdInizio->setFocus(); });
    connect(buttonIdFine, &QPushButton::clicked, EditIdFine, [this] { EditIdFine->setFocus(); });
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TZemListaStampaDlgForm::ImpostaRange(int Primo, int Ultimo)
{
    EditIdInizio->setText(testoId(Primo));
    EditIdFine->setText(testoId(Ultimo));
}

void TZemListaStampaDlgForm::accept()
{
    bool ok = false;
    // toInt fails on empty or non-numeric text such as "" or "12a", and the dialog names the input
    // at fault.
    const int inizio = EditIdInizio->text().toInt(&ok);
    if (!ok) {
        messages::warning(QStringLiteral("ID Inizio non valido"), {}, this);
        return;
    }
    const int fine = EditIdFine->text().toInt(&ok);
    if (!ok) {
        messages::warning(QStringLiteral("ID Fine non valido"), {}, this);
        return;
    }
    // Equal bounds pass, so 5 to 5 is a one-ID range; 9 to 5 is refused.
    if (fine < inizio) {
        messages::warning(QStringLiteral("Range non valido"), {}, this);
        return;
    }
    // The results change only on success, so IdInizio and IdFine keep their old values after a
    // refused OK.
    m_IdInizio = inizio;
    m_IdFine = fine;
    QDialog::accept();
}

} // namespace melvorn::labels
