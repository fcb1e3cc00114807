#include "xlstemplates/ZemXlsWorkSheetsWriteForm.h"

namespace melvorn::xlstemplates {

TZemXlsWorkSheetsWriteForm::TZemXlsWorkSheetsWriteForm(QWidget *parent) : TZemXlsWriteFormDi(parent)
{
    setObjectName(QStringLiteral("ZemXlsWorkSheetsWriteForm"));
}

void TZemXlsWorkSheetsWriteForm::Imposta(TDataModuleMelvorn &DataModule)
{
    Colonne c;
    c.nomi = TZemXlsWorkSheetsData::Colonne();
    c.titoli = TZemXlsWorkSheetsData::Titoli();
    // Saving goes by ID, and the template is the one the worksheet was made for.
    c.solaLettura = {QStringLiteral("ID"), QStringLiteral("IDTEMPLATE")};
    ImpostaTabella(DataModule, QStringLiteral("Zem XLS WorkSheets"), QStringLiteral("ZEMXLSWORKSHEETS"), c);
}

} // namespace melvorn::xlstemplates
