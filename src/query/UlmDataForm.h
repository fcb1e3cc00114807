#pragma once

#include <QDialog>

namespace melvorn::dialogs {
class TEditData;
}

namespace melvorn::query {

// Asks for a date. Risultato is 1 after OK, 2 after Cancel.
class TUlmDataForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TUlmDataForm(QWidget *Owner);

    dialogs::TEditData *EditData1 = nullptr;
    int Risultato = 0;
};

} // namespace melvorn::query
