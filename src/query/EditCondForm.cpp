/*
 * Builds the dialog that edits a query condition as free text: the memo starts with the given
 * condition, and the OK/Cancel row from PulsantiOkAnnulla gets the address of Risultato.
 */
#include "query/EditCondForm.h"

#include "dialogs/DesktopCenter.h"
#include "query/CostruzioneDialoghi.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace melvorn::query {

TEditCondForm::TEditCondForm(QWidget *Owner, const QString &Condizione) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EditCondForm"));
    setWindowTitle(QStringLiteral("EDITAZIONE CONDIZIONE QUERY"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(Condizione);
    auto *layout = new QVBoxLayout(this);
    // Stretch 1 gives the memo all extra height when the dialog is resized, and the buttons keep
    // their natural size.
    layout->addWidget(Memo1, 1);
    layout->addLayout(PulsantiOkAnnulla(this, "ButtonOK", "ButtonCancel", &Risultato));
    Memo1->setFocus();
    resize(600, 300);
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn::query
