#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace melvorn {

// The warning before a grid's layout is reset: Risultato is 1 after OK,
// 2 otherwise.
class TAvKVTGrForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAvKVTGrForm(QWidget *parent = nullptr);

    int Risultato = 2;

    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QLabel *Label1;
};

} // namespace melvorn
