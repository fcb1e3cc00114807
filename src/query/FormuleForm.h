#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace melvorn::query {

class TListaCampi;

// Asks for a formula and the name of its answer column; the combo offers
// the fields of the list and starts on the current row's. Risultato is 1
// after OK with a formula, 2 otherwise.
class TFormuleForm final : public QDialog
{
    Q_OBJECT
public:
    TFormuleForm(QWidget *Owner, const TListaCampi &Lista, int RigaCorrente);

    QLineEdit *EditFormula = nullptr;
    QLineEdit *EditNomeCampoRisposta = nullptr;
    QComboBox *EditNomiCampi = nullptr;
    int Risultato = 2;
};

} // namespace melvorn::query
