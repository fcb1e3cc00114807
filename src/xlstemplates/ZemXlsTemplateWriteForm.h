#pragma once

#include "xlstemplates/ZemXlsTemplateData.h"
#include "xlstemplates/ZemXlsWriteForm.h"

namespace melvorn::xlstemplates {

// The edit dialog of one template ("Zem XLS Template - Utente: %s - Ditta: %s").
// OK runs the record's check, then OnCloseQuery; either failing keeps the
// dialog open.
class TZemXlsTemplateWriteForm final : public TZemXlsWriteFormDi<TZemXlsTemplateData>
{
    Q_OBJECT
public:
    explicit TZemXlsTemplateWriteForm(QWidget *parent = nullptr);

    // Caption and the table's structure. Throws db::DbError.
    void Imposta(TDataModuleMelvorn &DataModule);
};

} // namespace melvorn::xlstemplates
