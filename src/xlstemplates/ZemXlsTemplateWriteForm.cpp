/*
 * Sets up the template edit dialog over ZEMXLSTEMPLATE: the record's columns and captions, two
 * flag columns shown as check boxes, and ID shown but never written.
 */
#include "xlstemplates/ZemXlsTemplateWriteForm.h"

namespace melvorn::xlstemplates {

TZemXlsTemplateWriteForm::TZemXlsTemplateWriteForm(QWidget *parent) : TZemXlsWriteFormDi(parent)
{
    setObjectName(QStringLiteral("ZemXlsTemplateWriteForm"));
}

void TZemXlsTemplateWriteForm::Imposta(TDataModuleMelvorn &DataModule)
{
    Colonne c;
    c.nomi = TZemXlsTemplateData::Colonne();
    c.titoli = TZemXlsTemplateData::Titoli();
    // These two columns are written into the row as 1 when ticked and 0 when not.
    c.caselle = {QStringLiteral("ATTIVO"), QStringLiteral("TABELLACONIDCHIAVEPRIMARIA")};
    // Saving goes by ID: a typed one would overwrite another template.
    c.solaLettura = {QStringLiteral("ID")};
    ImpostaTabella(DataModule, QStringLiteral("Zem XLS Template"), QStringLiteral("ZEMXLSTEMPLATE"), c);
}

} // namespace melvorn::xlstemplates
