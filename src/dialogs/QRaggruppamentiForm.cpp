/*
 * Builds the group-count dialog: a caption, two rows of a button beside a text field, a checkbox,
 * and OK and Cancel at the bottom. Every widget is created as a child of the dialog, so Qt deletes
 * them together. OK and Cancel only close the dialog with accept or reject. Whoever runs the
 * dialog fills the fields and reads them afterwards.
 */
#include "dialogs/QRaggruppamentiForm.h"

#include "dialogs/DesktopCenter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::dialogs {

TQRaggruppamentiForm::TQRaggruppamentiForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QRaggruppamentiForm"));
    setWindowTitle(QStringLiteral("QRaggruppamentiForm"));
    resize(701, 213);

    // Gives the widget an object name taken from a Latin-1 literal and hands the widget back. No
    // call here uses the returned value.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    Label1 = new QLabel(QStringLiteral("Conteggia i valori sul campo con il fuoco corrente per ogni combinazione "
                                       "di valori differenti sui campi selezionati"),
                        this);
    named(Label1, "Label1");
    Label1->setWordWrap(true);
    Button1 = new QPushButton(QStringLiteral("Campo con il fuoco corrente"), this);
    named(Button1, "Button1");
    // Button1 and Button2 must not become the default button, so that Enter goes to ButtonOk,
    // which is made the default below.
    Button1->setAutoDefault(false);
    EditCampoFuoco = new QLineEdit(this);
    named(EditCampoFuoco, "EditCampoFuoco");
    // The user cannot edit this field; only code fills it with the name of the field that has the
    // focus.
    EditCampoFuoco->setReadOnly(true);
    Button2 = new QPushButton(QStringLiteral("Nome colonna con conteggi"), this);
    named(Button2, "Button2");
    Button2->setAutoDefault(false);
    // "TOT" is the starting name of the count column, so OK works without the user typing a name.
    EditNomeConteggi = new QLineEdit(QStringLiteral("TOT"), this);
    named(EditNomeConteggi, "EditNomeConteggi");
    CheckBoxDeseleziona = new QCheckBox(QStringLiteral("Deseleziona tutti i campi"), this);
    named(CheckBoxDeseleziona, "CheckBoxDeseleziona");
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    named(ButtonOk, "ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(ButtonCancel, "ButtonCancel");

    auto *fields = new QGridLayout;
    fields->addWidget(Button1, 0, 0);
    fields->addWidget(EditCampoFuoco, 0, 1);
    fields->addWidget(Button2, 1, 0);
    fields->addWidget(EditNomeConteggi, 1, 1);
    // Only the text column stretches, so the two buttons keep their width when the dialog gets
    // wider.
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(fields);
    layout->addWidget(CheckBoxDeseleziona);
    // When the dialog is taller than its starting 213 pixels, this stretch pushes the OK/Cancel
    // row down to the bottom.
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    CentraSulDesktop(this);
}

} // namespace melvorn::dialogs
