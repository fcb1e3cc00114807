#pragma once

#include "xlstemplates/DettaglioController.h"
#include "xlstemplates/ZemXlsFieldData.h"

namespace melvorn::xlstemplates {

// The rules of the field grid.
class TFieldController final : public TDettaglioController<TZemXlsFieldData, TZemXlsFieldDataAccess>
{
public:
    TFieldController(TKVTGrid &Griglia, db::Transaction &Scrittura, TTemplateController &Template);
};

} // namespace melvorn::xlstemplates
