#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace melvorn::query {

// A long condition edited in a memo. Risultato is 1 after OK, 2 otherwise.
class TEditCondForm final : public QDialog
{
    Q_OBJECT
public:
    TEditCondForm(QWidget *Owner, const QString &Condizione);

    QPlainTextEdit *Memo1 = nullptr;
    int Risultato = 2;
};

} // namespace melvorn::query
