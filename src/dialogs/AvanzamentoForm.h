#pragma once

#include <QDialog>

class QFrame;
class QProgressBar;

namespace melvorn::dialogs {

// The progress window of the export: the caller shows it and moves the bar.
class TAvanzamentoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAvanzamentoForm(QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QProgressBar *BarraProgresso = nullptr;
};

} // namespace melvorn::dialogs
