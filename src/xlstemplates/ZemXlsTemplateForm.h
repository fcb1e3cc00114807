#pragma once

#include "context/FinestraFunzione.h"

#include <memory>

namespace melvorn::xlstemplates {

// The spreadsheet import templates: the templates on top, the worksheets
// and the fields of the current template below, each grid with its
// commands and edit dialog. Every change is made in the window's write
// transaction, committed when the command succeeds. Its position is kept
// in STOPOS1 (project 534, situation 6).
class TZemXlsTemplateForm final : public TFinestraFunzione
{
    Q_OBJECT
public:
    explicit TZemXlsTemplateForm(TDataModuleMelvorn &DataModule, QWidget *parent = nullptr);
    ~TZemXlsTemplateForm() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Dati;
    std::unique_ptr<Dati> d;
};

} // namespace melvorn::xlstemplates
