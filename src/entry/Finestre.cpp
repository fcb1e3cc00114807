/*
 * One factory per export. Each creates its feature window with new on the given data module and
 * returns it through the common TFinestraFunzione base. Here the window is neither shown nor
 * owned: the entry point that called the factory decides both. Adding a window means adding a
 * factory here and an export that passes it.
 */
#include "entry/Finestre.h"

#include "attendance/InizializzazioniForm.h"
#include "attendance/PresenzeControlForm.h"
#include "context/FinestraFunzione.h"
#include "labels/ZemGenQrForm.h"
#include "labels/ZemLabelTermForm.h"
#include "labels/ZemListaForm.h"
#include "scan/MelvornTimeForm.h"
#include "xlstemplates/ZemXlsTemplateForm.h"

namespace melvorn::entry {

TFinestraFunzione *CreaZemGenQrForm(TDataModuleMelvorn &DataModule)
{
    return new labels::TZemGenQrForm(DataModule);
}

TFinestraFunzione *CreaZemLabelTermForm(TDataModuleMelvorn &DataModule)
{
    return new labels::TZemLabelTermForm(DataModule);
}

TFinestraFunzione *CreaMelvornTimeForm(TDataModuleMelvorn &DataModule)
{
    return new scan::TMelvornTimeForm(DataModule);
}

TFinestraFunzione *CreaZemListaForm(TDataModuleMelvorn &DataModule)
{
    return new labels::TZemListaForm(DataModule);
}

TFinestraFunzione *CreaZemXlsTemplateForm(TDataModuleMelvorn &DataModule)
{
    return new xlstemplates::TZemXlsTemplateForm(DataModule);
}

TFinestraFunzione *CreaInizializzazioniForm(TDataModuleMelvorn &DataModule)
{
    return new attendance::TInizializzazioniForm(DataModule);
}

TFinestraFunzione *CreaPresenzeControlForm(TDataModuleMelvorn &DataModule)
{
    return new attendance::TPresenzeControlForm(DataModule);
}

} // namespace melvorn::entry
