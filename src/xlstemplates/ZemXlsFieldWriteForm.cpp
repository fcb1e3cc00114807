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
    c.titoli = {
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("IDTEMPLATE"), QStringLiteral("ID template")},
        {QStringLiteral("COLONNAABBINATAALCAMPO"), QStringLiteral("Colonna abbinata al campo")},
        {QStringLiteral("CAMPOCOLLEGATO"), QStringLiteral("Campo collegato")},
        {QStringLiteral("CELLAVERIFICA"), QStringLiteral("Cella verifica")},
        {QStringLiteral("VALOREVERIFICA"), QStringLiteral("Valore verifica")},
        {QStringLiteral("TIPOCAMPO"), QStringLiteral("Tipo campo")},
        {QStringLiteral("CONTROLLODUPLICAZ"), QStringLiteral("Controllo duplicaz.")},
    };
    c.caselle = {QStringLiteral("CONTROLLODUPLICAZ")};
    c.solaLettura = {QStringLiteral("ID"), QStringLiteral("IDTEMPLATE")};
    ImpostaTabella(DataModule, QStringLiteral("Zem XLS Field"), QStringLiteral("ZEMXLSFIELD"), c);
}

} // namespace melvorn::xlstemplates
