/*
 * Builds the formula-entry dialog: one line edit for the formula, one for the name of the answer
 * column, an editable combo of field names and a fixed reference panel of operators and functions.
 * The combo lists only the list rows whose Mostra is Mostrato or Nascosto, and it preselects the
 * name of RigaCorrente when that index is valid. "Aggiungi campo alla formula" appends the combo
 * text to the formula. The OK handler only sets Risultato to 1 when a formula is present.
 */
#include "query/FormuleForm.h"

#include "dialogs/DesktopCenter.h"
#include "platform/Messages.h"
#include "query/CostruzioneDialoghi.h"
#include "query/ListaCampi.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::query {

namespace {

// The fixed panel of operators and functions, one label per text.
QFrame *PannelloOperatori(QWidget *parent)
{
    auto *pannello = new QFrame(parent);
    pannello->setObjectName(QStringLiteral("PanelOperatori"));
    pannello->setFrameShape(QFrame::StyledPanel);
    auto *griglia = new QGridLayout(pannello);
    // Each inner list is one grid row with its caption in column 0. The "Funzioni:" row is the
    // widest and fills columns 0 to 7, which is why the notes below span eight columns.
    const std::vector<QStringList> righe = {
        {QStringLiteral("Operatori")},
        {QStringLiteral("fra numeri:"), QStringLiteral("x+y"), QStringLiteral("x-y"), QStringLiteral("x/y"),
         QStringLiteral("x*y")},
        {QStringLiteral("fra date:"), QStringLiteral("x+n"), QStringLiteral("x-n")},
        {QStringLiteral("fra stringhe:"), QStringLiteral("x+y")},
        {QStringLiteral("Funzioni:"), QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
         QStringLiteral("MAX"), QStringLiteral("AVG"), QStringLiteral("UPPER()"), QStringLiteral("SUMNOGROUP")},
        {QStringLiteral("Funzioni procedurali:*"), QStringLiteral("SOMMAPROG"), QStringLiteral("INTEROKVT")},
    };
    // riga keeps counting after the operator rows, so the notes start on row 6, just below the six
    // rows above.
    int riga = 0;
    for (const QStringList &testi : righe) {
        for (int c = 0; c < testi.size(); ++c)
            griglia->addWidget(new QLabel(testi[c], pannello), riga, c);
        ++riga;
    }
    const QStringList note = {
        QStringLiteral("Parametri SOMMAPROG: (CampoDaSommare,CampoOrdinamento1,..CampoOrdinamentoN)"),
        QStringLiteral("* Le funzioni procedurali non sono implementate avvalendosi del solo motore"),
        QStringLiteral("SQL. Presentano pertanto dei limiti:"),
        QStringLiteral("- Non sono abbinabili ad altre funzioni in una espressione;"),
        QStringLiteral("- Il campo a cui si applica la funzione procedurale deve risultare"),
        QStringLiteral("selezionato;"),
        QStringLiteral("- In generale si consiglia di usare una funzione procedurale da sola "),
        QStringLiteral("nell'ambito di una query e usare altre funzioni nelle query successive."),
    };
    // Each note line gets its own row spanning eight columns, so the long sentences are not
    // squeezed into the width of column 0.
    for (const QString &nota : note)
        griglia->addWidget(new QLabel(nota, pannello), riga++, 0, 1, 8);
    return pannello;
}

} // namespace

TFormuleForm::TFormuleForm(QWidget *Owner, const TListaCampi &Lista, int RigaCorrente) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormuleForm"));
    setWindowTitle(QStringLiteral("Inserisci Formule"));

    EditFormula = new QLineEdit(this);
    EditFormula->setObjectName(QStringLiteral("EditFormula"));
    EditNomeCampoRisposta = new QLineEdit(this);
    EditNomeCampoRisposta->setObjectName(QStringLiteral("EditNomeCampoRisposta"));
    EditNomiCampi = new QComboBox(this);
    EditNomiCampi->setObjectName(QStringLiteral("EditNomiCampi"));
    EditNomiCampi->setEditable(true);
    QStringList nomi;
    for (int i = 0; i < Lista.Righe(); ++i) {
        const RigaCampo r = Lista.Riga(i);
        // Only rows marked Mostrato or Nascosto become choices. Rows with any other Mostra value
        // are left out.
        if (r.Mostra == mostra::Mostrato || r.Mostra == mostra::Nascosto)
            nomi << r.Nome;
    }
    EditNomiCampi->addItems(nomi);
    // An index out of range, such as -1, leaves the combo text empty instead of reading a row that
    // does not exist.
    EditNomiCampi->setCurrentText(RigaCorrente >= 0 && RigaCorrente < Lista.Righe() ? Lista.Riga(RigaCorrente).Nome
                                                                                     : QString());
    QPushButton *aggiungi = Pulsante(this, "ButtonAggiungiCampo", "Aggiungi campo alla formula");

    auto *campi = new QGridLayout;
    campi->addWidget(new QLabel(QStringLiteral("Formula:"), this), 0, 0);
    campi->addWidget(EditFormula, 0, 1, 1, 2);
    campi->addWidget(new QLabel(QStringLiteral("Nome campo di risposta:"), this), 1, 0);
    campi->addWidget(EditNomeCampoRisposta, 1, 1, 1, 2);
    campi->addWidget(EditNomiCampi, 2, 1);
    campi->addWidget(aggiungi, 2, 2);
    campi->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addWidget(PannelloOperatori(this));
    // done(Risultato) runs on both paths. An empty formula warns and then closes with Risultato
    // unchanged. A non-empty one sets it to 1 first.
    layout->addLayout(PulsantiOkAnnulla(this, "OKBtn", "CancelBtn", &Risultato, [this] {
        if (EditFormula->text().isEmpty())
            messages::warning(QStringLiteral("Formula non impostata!"), {}, this);
        else
            Risultato = 1;
        done(Risultato);
    }));
    // Focus goes to the formula, the one field OK requires.
    EditFormula->setFocus();

    // The field name is added at the end of the text, not at the cursor: formula "x+" with field
    // "PREZZO" becomes "x+PREZZO".
    connect(aggiungi, &QPushButton::clicked, this,
            [this] { EditFormula->setText(EditFormula->text() + EditNomiCampi->currentText()); });
    dialogs::CentraSulDesktop(this);
}

} // namespace melvorn::query
