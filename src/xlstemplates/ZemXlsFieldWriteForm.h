#pragma once

#include "xlstemplates/ZemXlsFieldData.h"
#include "xlstemplates/ZemXlsWriteForm.h"

namespace melvorn::xlstemplates {

// The edit dialog of one field ("Zem XLS Field - Utente: %s - Ditta: %s");
// the record has no check of its own.
class TZemXlsFieldWriteForm final : public TZemXlsWriteFormDi<TZemXlsFieldData>
{
    Q_OBJECT
public:
    explicit TZemXlsFieldWriteForm(QWidget *parent = nullptr);

    // Caption and the table's structure. Throws db::DbError.
    void Imposta(TDataModuleMelvorn &DataModule);
};

} // namespace melvorn::xlstemplates
