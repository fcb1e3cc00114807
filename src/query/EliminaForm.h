#pragma once

#include <QDialog>

class QComboBox;

namespace melvorn::query {

class TListaCampi;

// Asks which joined table to remove: the combo offers the headers of the
// LEFT joins of the list. Risultato is 1 after OK, 2 otherwise.
class TEliminaForm final : public QDialog
{
    Q_OBJECT
public:
    TEliminaForm(QWidget *Owner, const TListaCampi &Lista);

    QComboBox *EditNomeTabella = nullptr;
    int Risultato = 2;
};

} // namespace melvorn::query
