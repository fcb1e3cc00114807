#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace melvorn::dialogs {

// The group-count options of the query tool: the query window fills
// EditCampoFuoco and reads EditNomeConteggi and CheckBoxDeseleziona after OK.
class TQRaggruppamentiForm : public QDialog
{
    Q_OBJECT

public:
    explicit TQRaggruppamentiForm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;
    QLineEdit *EditCampoFuoco = nullptr;
    QPushButton *Button2 = nullptr;
    QLineEdit *EditNomeConteggi = nullptr;
    QCheckBox *CheckBoxDeseleziona = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
};

} // namespace melvorn::dialogs
