/*
 * Builds a dialog that turns a chosen date field into an SQL EXTRACT of its year or month, under a
 * chosen answer name. The constructor lays out the field combo, the Anno/Mese radio group and the
 * name edit. Picking a radio item fills an empty name with that item's word. Ok checks the three
 * inputs in order and stops at the first missing one with a warning. Only when all three are set
 * does it write Testo, set Risultato to 1 and close.
 */
#include "query/RaggMesiForm.h"

#include "dialogs/DesktopCenter.h"
#include "dialogs/RadioGroup.h"
#include "platform/Messages.h"
#include "query/CostruzioneDialoghi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TRaggMesiForm::TRaggMesiForm(QWidget *Owner, const QStringList &NomiCampi) : QDialog(Owner)
{
    setObjectName(QStringLiteral("RaggMesiForm"));
    setWindowTitle(QStringLiteral("Estrazione anni e mesi"));

    EditNomiCampi = new QComboBox(this);
    EditNomiCampi->setObjectName(QStringLiteral("EditNomiCampi"));
    EditNomiCampi->addItems(NomiCampi);
    // An empty list leaves no current item, so Ok finds an empty field and warns.
    EditNomiCampi->setCurrentIndex(NomiCampi.isEmpty() ? -1 : 0);
    ButtonSelezioneCampo = Pulsante(this, "ButtonSelezioneCampo", "Selezione campo data");
    RadioGroup1 = new dialogs::TRadioGroup(QStringLiteral("Dato da estrarre:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->SetItems({QStringLiteral("Anno"), QStringLiteral("Mese")});
    EditNomeCampoRisposta = new QLineEdit(this);
    EditNomeCampoRisposta->setObjectName(QStringLiteral("EditNomeCampoRisposta"));

    auto *campi = new QGridLayout;
    campi->addWidget(ButtonSelezioneCampo, 0, 0);
    campi->addWidget(EditNomiCampi, 0, 1);
    campi->addWidget(RadioGroup1, 1, 0, 1, 2);
    campi->addWidget(new QLabel(QStringLiteral("Nome campo di risposta:"), this), 2, 0);
    campi->addWidget(EditNomeCampoRisposta, 2, 1);
    campi->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addLayout(PulsantiOkAnnulla(this, "OKBtn", "CancelBtn", &Risultato, [this] { Ok(); }));
    resize(380, 200);

    // The button only moves focus to the combo; it selects nothing itself.
    connect(ButtonSelezioneCampo, &QPushButton::clicked, this, [this] { EditNomiCampi->setFocus(); });
    connect(RadioGroup1, &dialogs::TRadioGroup::ItemScelto, this, [this](int indice) {
        // A name the user typed is kept; only an empty one takes the default word.
        if (EditNomeCampoRisposta->text().isEmpty())
            EditNomeCampoRisposta->setText(indice == 0 ? QStringLiteral("Anno") : QStringLiteral("Mese"));
    });
    dialogs::CentraSulDesktop(this);
}

void TRaggMesiForm::Ok()
{
    const QString campo = EditNomiCampi->currentText();
    const QString nome = EditNomeCampoRisposta->text();
    if (campo.isEmpty()) {
        messages::warning(QStringLiteral("Selezionare un campo data!"), {}, this);
        return;
    }
    if (RadioGroup1->ItemIndex() < 0) {
        messages::warning(QStringLiteral("Selezionare il dato da estrarre!"), {}, this);
        return;
    }
    if (nome.isEmpty()) {
        messages::warning(QStringLiteral("Impostare il nome del campo di risposta!"), {}, this);
        return;
    }
    const QString parte = RadioGroup1->ItemIndex() == 0 ? QStringLiteral("YEAR") : QStringLiteral("MONTH");
    // Example: field DATA, Mese and name M give "(EXTRACT (MONTH from DATA)) AS M"; the field and
    // the name go in as typed.
    Testo = QStringLiteral("(EXTRACT (") + parte + QStringLiteral(" from ") + campo + QStringLiteral(")) AS ") + nome;
    Risultato = 1;
    done(1);
}

} // namespace melvorn::query
