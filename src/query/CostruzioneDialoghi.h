#pragma once

#include <functional>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// Pieces that the query tool's dialogs share.
namespace melvorn::query {

// A command button that Enter does not press.
QPushButton *Pulsante(QWidget *Genitore, const char *Nome, const char *Testo);

// "OK" (the default button) and "Annulla" at the bottom right, named as
// given. OK runs Ok, by default Risultato 1 and close; Annulla sets
// Risultato 2 (when given) and closes.
QHBoxLayout *PulsantiOkAnnulla(QDialog *Dialogo, const char *NomeOk, const char *NomeAnnulla, int *Risultato,
                               std::function<void()> Ok = {});

// Lays out a dialog that asks for one value: caption "Dialog", the label,
// the edit (focused when shown), OKBtn and CancelBtn.
void CostruisciDialogoUnValore(QDialog *Dialogo, const QString &Etichetta, QLineEdit *Edit, int &Risultato);

} // namespace melvorn::query
