#pragma once

class QDialog;
class QLineEdit;
class QString;

namespace melvorn::query {

// Lays out a dialog that asks for one value: caption "Dialog", the label,
// the edit (focused when shown), OKBtn and CancelBtn, which set Risultato
// to 1 and 2 and close.
void CostruisciDialogoUnValore(QDialog *Dialogo, const QString &Etichetta, QLineEdit *Edit, int &Risultato);

} // namespace melvorn::query
