#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace melvorn {

// Asks for the name of the computer that serves the database (Edit1) and
// its drive letter (Edit2). Risultato is 1 after OK, 2 after Cancel.
class TUlmIn2Form final : public QDialog
{
    Q_OBJECT
public:
    explicit TUlmIn2Form(QWidget *Owner = nullptr);

    QFrame *Bevel1;
    QLabel *Label1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    qint16 Risultato = 0;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace melvorn
