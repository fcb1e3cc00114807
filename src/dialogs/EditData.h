#pragma once

#include <QLineEdit>

namespace melvorn::dialogs {

// A single-line edit that guides the typing of a date as dd/mm/yyyy: after
// each released key it completes the day, the month and a two-digit year.
class TEditData : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEditData(QWidget *parent = nullptr);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace melvorn::dialogs
