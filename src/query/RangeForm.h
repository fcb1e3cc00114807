#pragma once

#include <QDialog>

class QLineEdit;

namespace melvorn::dialogs {
class TEditData;
}

namespace melvorn::query {

// Asks for the two ends of a range: dates (Tipo "Data") or values (Tipo
// "Valore"). Risultato is 1 after an OK on a good range, 2 after Cancel.
class TRangeForm final : public QDialog
{
    Q_OBJECT
public:
    TRangeForm(QWidget *Owner, const QString &Tipo);

    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    dialogs::TEditData *EditData1 = nullptr;
    dialogs::TEditData *EditData2 = nullptr;
    int Risultato = 0;

private:
    void OKBtnClick();
};

} // namespace melvorn::query
