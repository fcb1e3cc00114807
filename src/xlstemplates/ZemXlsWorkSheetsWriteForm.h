#pragma once

#include "xlstemplates/ZemXlsWorkSheetsData.h"
#include "xlstemplates/ZemXlsWriteForm.h"

namespace melvorn::xlstemplates {

// The edit dialog of one worksheet ("Zem XLS WorkSheets - Utente: %s - Ditta: %s").
class TZemXlsWorkSheetsWriteForm final : public TZemXlsWriteFormDi<TZemXlsWorkSheetsData>
{
    Q_OBJECT
public:
    explicit TZemXlsWorkSheetsWriteForm(QWidget *parent = nullptr);

    // Caption and the table's structure. Throws db::DbError.
    void Imposta(TDataModuleMelvorn &DataModule);
};

} // namespace melvorn::xlstemplates
