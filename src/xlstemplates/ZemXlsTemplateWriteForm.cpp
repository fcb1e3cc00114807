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
    c.titoli = {
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("NOMETEMPLATE"), QStringLiteral("Nome template")},
        {QStringLiteral("DATAORACREAZIONE"), QStringLiteral("Data-ora creazione")},
        {QStringLiteral("PERCORSOENOMEFILE"), QStringLiteral("Percorso e nome file")},
        {QStringLiteral("TIPO"), QStringLiteral("Tipo")},
        {QStringLiteral("ATTIVO"), QStringLiteral("Attivo")},
        {QStringLiteral("NOMETABELLAFB"), QStringLiteral("Nome tabella FB")},
        {QStringLiteral("TABELLACONIDCHIAVEPRIMARIA"), QStringLiteral("Tabella con ID chiave primaria")},
        {QStringLiteral("NOMECAMPOIDCHIAVEPRIMARIA"), QStringLiteral("Nome campo ID chiave primaria")},
        {QStringLiteral("NOMEGENERATOREAPPOGGIO"), QStringLiteral("Nome generatore appoggio")},
        {QStringLiteral("RIGAINIZIODATI"), QStringLiteral("Riga inizio dati")},
        {QStringLiteral("COLONNACONTROLLOFINEDATI"), QStringLiteral("Colonna controllo fine dati")},
        {QStringLiteral("CAMPOCONNOMEFILE"), QStringLiteral("Campo con nome file")},
        {QStringLiteral("CAMPOCONNOMESHEET"), QStringLiteral("Campo con nome sheet")},
    };
    c.caselle = {QStringLiteral("ATTIVO"), QStringLiteral("TABELLACONIDCHIAVEPRIMARIA")};
    // Saving goes by ID: a typed one would overwrite another template.
    c.solaLettura = {QStringLiteral("ID")};
    ImpostaTabella(DataModule, QStringLiteral("Zem XLS Template"), QStringLiteral("ZEMXLSTEMPLATE"), c);
}

} // namespace melvorn::xlstemplates
