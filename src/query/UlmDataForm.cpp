/*
 * Builds the date prompt: a TEditData child goes, with its prompt text and Risultato, to
 * CostruisciDialogoUnValore, which builds the dialog around it.
 */
#include "query/UlmDataForm.h"

#include "dialogs/EditData.h"
#include "query/CostruzioneDialoghi.h"

namespace melvorn::query {

TUlmDataForm::TUlmDataForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("UlmDataForm"));
    EditData1 = new dialogs::TEditData(this);
    EditData1->setObjectName(QStringLiteral("EditData1"));
    CostruisciDialogoUnValore(this, QStringLiteral("Inserisci la data:"), EditData1, Risultato);
}

} // namespace melvorn::query
