#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace melvorn {

// Asks which user's layout of the grid to copy. The list offers the users
// that have one; another number may be typed. "Conferma" takes only a whole
// number that a user number can be (a small integer).
class TAcqAspettoDaKVTGridForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAcqAspettoDaKVTGridForm(QWidget *parent = nullptr);

    // The text of ComboUtente.
    QString UtenteScelto() const;
    // The chosen user's number; empty when the text is none.
    std::optional<int> NumeroUtente() const;

    // Runs on "Conferma" with the chosen number; false keeps the dialog open.
    std::function<bool(int Utente)> Conferma;

    QLabel *Label1;
    QComboBox *ComboUtente;
    QPushButton *ButtonConferma;
    QPushButton *ButtonAnnulla;
};

} // namespace melvorn
