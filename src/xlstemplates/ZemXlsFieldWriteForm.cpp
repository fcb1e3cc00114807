/*
 * Configures the field edit dialog. Column names and captions come from TZemXlsFieldData,
 * CONTROLLODUPLICAZ is listed in caselle, ID and IDTEMPLATE are read-only, and ImpostaTabella
 * builds it over ZEMXLSFIELD.
 */
#include "xlstemplates/ZemXlsFieldWriteForm.h"

namespace melvorn::xlstemplates {

TZemXlsFieldWriteForm::TZemXlsFieldWriteForm(QWidget *parent) : TZemXlsWriteFormDi(parent)
{
    setObjectName(QStringLiteral("ZemXlsFieldWriteForm"));
}

void TZemXlsFieldWriteForm::Imposta(TDataModuleMelvorn &DataModule)
{
    Colonne c;
    c.nomi = TZemXlsFieldData::Colonne();
    c.titoli = TZemXlsFieldData::Titoli();
    c.caselle = {QStringLiteral("CONTROLLODUPLICAZ")};
    c.solaLettura = {QStringLiteral("ID"), QStringLiteral("IDTEMPLATE")};
    ImpostaTabella(DataModule, QStringLiteral("Zem XLS Field"), QStringLiteral("ZEMXLSFIELD"), c);
}

} // namespace melvorn::xlstemplates
