#pragma once

namespace melvorn {
class TDataModuleMelvorn;
class TFinestraFunzione;
} // namespace melvorn

// One creation function per feature window: the only place where the
// entry points meet the feature windows.
namespace melvorn::entry {

TFinestraFunzione *CreaZemGenQrForm(TDataModuleMelvorn &DataModule);
TFinestraFunzione *CreaZemLabelTermForm(TDataModuleMelvorn &DataModule);
TFinestraFunzione *CreaMelvornTimeForm(TDataModuleMelvorn &DataModule);
TFinestraFunzione *CreaZemListaForm(TDataModuleMelvorn &DataModule);
TFinestraFunzione *CreaZemXlsTemplateForm(TDataModuleMelvorn &DataModule);
TFinestraFunzione *CreaInizializzazioniForm(TDataModuleMelvorn &DataModule);
TFinestraFunzione *CreaPresenzeControlForm(TDataModuleMelvorn &DataModule);

} // namespace melvorn::entry
