#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace melvorn::dialogs {

// Shows the text of a memo field; the caller sets the caption and the text.
class TMostraMemoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TMostraMemoForm(QWidget *parent = nullptr);

    QPlainTextEdit *Memo = nullptr;
    QPushButton *ButtonChiudi = nullptr;
};

} // namespace melvorn::dialogs
