/*
 * Builds the dialog that asks which joined table to remove. Its combo lists what TestateLeft takes
 * from all the rows of the list, and the OK/Cancel row gets the address of Risultato.
 */
#include "query/EliminaForm.h"

#include "dialogs/DesktopCenter.h"
#include "query/CostruzioneDialoghi.h"
#include "query/ListaCampi.h"
#include "query/ModificaLista.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace melvorn::query {

TEliminaForm::TEliminaForm(QWidget *Owner, const TListaCampi &Lista) : QDialog(Owner)
{
    setObjectName(QStringLiteral("EliminaForm"));
    setWindowTitle(QStringLiteral("Elimina tabella collegata"));

    EditNomeTabella = new QComboBox(this);
    EditNomeTabella->setObjectName(QStringLiteral("EditNomeTabella"));
    EditNomeTabella->addItems(TestateLeft(Lista.TutteLeRighe()));
    // Index -1 leaves no table preselected, so OK without a choice gives an empty current text
    // rather than the first table.
    EditNomeTabella->setCurrentIndex(-1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Tabella da eliminare"), this));
    layout->addWidget(EditNomeTabella);
    layout->addLayout(PulsantiOkAnnulla(this, "OKBtn", "CancelBtn", &Risultato));
    resize(320, 110);
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn::query
