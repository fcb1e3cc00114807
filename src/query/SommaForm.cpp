/*
 * Builds a dialog that lists the numeric columns of a query answer and adds up the chosen one over
 * every row. The calculate button runs Somma, which loads the whole answer and feeds each value of
 * the column to a SommaProgressiva, then shows the formatted total in an information message. The
 * dialog stays open for another column, and Close accepts it. The firm and folder arguments are
 * only stored.
 */
#include "query/SommaForm.h"

#include "dbutil/TextRoutines.h"
#include "dialogs/DesktopCenter.h"
#include "platform/Messages.h"
#include "query/CostruzioneDialoghi.h"
#include "query/Protetto.h"
#include "query/RispostaQuery.h"
#include "query/SommaProg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

TSommaForm::TSommaForm(QWidget *Owner, const QString &Ditta, const QString &DirectoryBin,
                       const QString &DirectoryLavoro, TRispostaQuery &Risposta)
    : QDialog(Owner), m_risposta(Risposta), m_ditta(Ditta), m_directoryBin(DirectoryBin),
      m_directoryLavoro(DirectoryLavoro)
{
    setObjectName(QStringLiteral("SommaForm"));
    setWindowTitle(QStringLiteral("Calcolo somma"));

    EditCampi = new QComboBox(this);
    EditCampi->setObjectName(QStringLiteral("EditCampi"));
    // The item's data is the column's place: two columns of one name stay apart.
    for (int campo = 0; campo < Risposta.FieldCount(); ++campo)
        if (db::isNumericKind(Risposta.FieldKind(campo)))
            EditCampi->addItem(Risposta.FieldName(campo), campo);
    // The index is 0 when at least one numeric column was listed and -1 otherwise; Somma and the
    // click handler both treat -1 as nothing chosen.
    EditCampi->setCurrentIndex(EditCampi->count() > 0 ? 0 : -1);
    ButtonCalcolaSomma = Pulsante(this, "ButtonCalcolaSomma", "&Calcola somma");
    BitBtn1 = Pulsante(this, "BitBtn1", "Chiudi");

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ButtonCalcolaSomma);
    pulsanti->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selezionare il campo da sommare:"), this));
    layout->addWidget(EditCampi);
    layout->addStretch(1);
    layout->addLayout(pulsanti);
    resize(360, 140);

    connect(ButtonCalcolaSomma, &QPushButton::clicked, this, [this] { Protetto(this, [this] { ButtonCalcolaSommaClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    dialogs::CentraSulDesktop(this);
}

double TSommaForm::Somma()
{
    if (EditCampi->currentIndex() < 0)
        return 0;
    // This is the column's place in the answer, not the combo index, because non-numeric columns
    // are skipped. With columns text, number, number, the items 0 and 1 carry 1 and 2.
    const int campo = EditCampi->currentData().toInt();
    // Called before RecordCount is read, so the loop takes its count after the load.
    m_risposta.CaricaTutto();
    SommaProgressiva somma;
    for (int riga = 0; riga < m_risposta.RecordCount(); ++riga)
        somma.Aggiungi(m_risposta.Valore(riga, campo));
    return somma.Valore();
}

void TSommaForm::ButtonCalcolaSommaClick()
{
    if (EditCampi->currentIndex() < 0)
        return;
    // The total is formatted by FormattaImporto before it is shown.
    messages::information(dbutil::FormattaImporto(Somma(), true), {}, this);
}

} // namespace melvorn::query
