#pragma once

#include "xlstemplates/DettaglioController.h"
#include "xlstemplates/ZemXlsWorkSheetsData.h"

namespace melvorn::xlstemplates {

// The rules of the worksheet grid, and the names a worksheet may take.
class TWorkSheetsController final : public TDettaglioController<TZemXlsWorkSheetsData, TZemXlsWorkSheetsDataAccess>
{
public:
    TWorkSheetsController(TKVTGrid &Griglia, db::Transaction &Scrittura, TTemplateController &Template);

    // Refuses a name used by another worksheet of the record's template, or
    // by a worksheet of another template of the same file (letter case
    // counts).
    void VerificaNome(const TZemXlsWorkSheetsData &Record);
};

} // namespace melvorn::xlstemplates
