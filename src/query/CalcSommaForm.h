#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace melvorn::db {
class Transaction;
}

namespace melvorn::query {

// "Inserimento somma": a numeric field of the table to sum for every
// combination of the shown fields, and the title of the sum. Risultato is
// 1 after "Ok" with both given (ComboCampo, EditSomma), 2 otherwise.
class TCalcSommaForm final : public QDialog
{
    Q_OBJECT
public:
    // Lists the table's numeric fields by describing "SELECT * FROM" the
    // table, never running it. Throws db::DbError when it cannot.
    TCalcSommaForm(QWidget *Owner, const QString &NomeTabella, db::Transaction &Transazione);

    QComboBox *ComboCampo = nullptr;
    QLineEdit *EditSomma = nullptr;
    int Risultato = 2;
};

} // namespace melvorn::query
