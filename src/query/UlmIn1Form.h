#pragma once

#include <QDialog>

class QLineEdit;

namespace melvorn::query {

// Asks for one value. Risultato is 1 after OK, 2 after Cancel.
class TUlmIn1Form final : public QDialog
{
    Q_OBJECT
public:
    explicit TUlmIn1Form(QWidget *Owner);

    QLineEdit *Edit1 = nullptr;
    int Risultato = 0;
};

} // namespace melvorn::query
