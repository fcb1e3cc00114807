/*
 * Maps a ZEMXLSFIELD row onto TZemXlsFieldData by column position. Colonne lists the names, and
 * ValoreColonna and ImpostaColonna use the same positions, so the base class converters can walk
 * the list. Titoli supplies captions by name, and the access class ties the record to its table
 * and ID generator.
 */
#include "xlstemplates/ZemXlsFieldData.h"

namespace melvorn::xlstemplates {

// A name's position here is its case in the switches below. Reordering or inserting a name without
// changing both switches mismatches every later column.
const QStringList &TZemXlsFieldData::Colonne()
{
    static const QStringList colonne{QStringLiteral("ID"),
                                     QStringLiteral("IDTEMPLATE"),
                                     QStringLiteral("COLONNAABBINATAALCAMPO"),
                                     QStringLiteral("CAMPOCOLLEGATO"),
                                     QStringLiteral("CELLAVERIFICA"),
                                     QStringLiteral("VALOREVERIFICA"),
                                     QStringLiteral("TIPOCAMPO"),
                                     QStringLiteral("CONTROLLODUPLICAZ")};
    return colonne;
}

const QHash<QString, QString> &TZemXlsFieldData::Titoli()
{
    static const QHash<QString, QString> titoli{
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("IDTEMPLATE"), QStringLiteral("ID template")},
        {QStringLiteral("COLONNAABBINATAALCAMPO"), QStringLiteral("Colonna abbinata al campo")},
        {QStringLiteral("CAMPOCOLLEGATO"), QStringLiteral("Campo collegato")},
        {QStringLiteral("CELLAVERIFICA"), QStringLiteral("Cella verifica")},
        {QStringLiteral("VALOREVERIFICA"), QStringLiteral("Valore verifica")},
        {QStringLiteral("TIPOCAMPO"), QStringLiteral("Tipo campo")},
        {QStringLiteral("CONTROLLODUPLICAZ"), QStringLiteral("Controllo duplicaz.")},
    };
    return titoli;
}

// Example: an empty CampoCollegato goes out as NULL, and a ControlloDuplicaz of 0 as integer 0.
// Any index outside 0-7 gives an empty Value.
db::Value TZemXlsFieldData::ValoreColonna(int Colonna) const
{
    switch (Colonna) {
    case 0: return interoONull(ID);
    case 1: return interoONull(IdTemplate);
    case 2: return testoONull(ColonnaAbbinataAlCampo);
    case 3: return testoONull(CampoCollegato);
    case 4: return testoONull(CellaVerifica);
    case 5: return testoONull(ValoreVerifica);
    case 6: return testoONull(TipoCampo);
    case 7: return ControlloDuplicaz;
    default: return {};
    }
}

// NULL reads back as 0 or empty, so a NULL ID and an ID of 0 cannot be told apart. Indexes outside
// 0-7 are ignored.
void TZemXlsFieldData::ImpostaColonna(int Colonna, const db::Value &v)
{
    switch (Colonna) {
    case 0: ID = intero(v); break;
    case 1: IdTemplate = intero(v); break;
    case 2: ColonnaAbbinataAlCampo = testo(v); break;
    case 3: CampoCollegato = testo(v); break;
    case 4: CellaVerifica = testo(v); break;
    case 5: ValoreVerifica = testo(v); break;
    case 6: TipoCampo = testo(v); break;
    case 7: ControlloDuplicaz = intero(v); break;
    default: break;
    }
}

TZemXlsFieldDataAccess::TZemXlsFieldDataAccess(db::Transaction &Transaction)
    : TAccessoDettaglio(Transaction, QStringLiteral("ZEMXLSFIELD"), QStringLiteral("IDZEMXLSFIELDCOUNTER"))
{
}

} // namespace melvorn::xlstemplates
