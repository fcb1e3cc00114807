/*
 * Maps a template worksheet record to and from ZEMXLSWORKSHEETS columns by their position in
 * Colonne, checks its name before saving, and binds the record class to its table and ID counter.
 */
#include "xlstemplates/ZemXlsWorkSheetsData.h"

#include "xlstemplates/XlsTemplateError.h"

namespace melvorn::xlstemplates {

const QStringList &TZemXlsWorkSheetsData::Colonne()
{
    // This order is the index that ValoreColonna and ImpostaColonna switch on: 0 is ID, 1
    // IDTEMPLATE, 2 NOMEWORKSHEET.
    static const QStringList colonne{QStringLiteral("ID"), QStringLiteral("IDTEMPLATE"),
                                     QStringLiteral("NOMEWORKSHEET")};
    return colonne;
}

const QHash<QString, QString> &TZemXlsWorkSheetsData::Titoli()
{
    static const QHash<QString, QString> titoli{
        {QStringLiteral("ID"), QStringLiteral("ID")},
        {QStringLiteral("IDTEMPLATE"), QStringLiteral("ID template")},
        {QStringLiteral("NOMEWORKSHEET"), QStringLiteral("Nome worksheet")},
    };
    return titoli;
}

void TZemXlsWorkSheetsData::Verifica() const
{
    // Only emptiness is checked, so a name made of blanks passes.
    if (NomeWorkSheet.isEmpty())
        throw XlsTemplateError(QStringLiteral("Nome worksheet non impostato"));
}

db::Value TZemXlsWorkSheetsData::ValoreColonna(int Colonna) const
{
    switch (Colonna) {
    case 0: return interoONull(ID);
    case 1: return interoONull(IdTemplate);
    case 2: return testoONull(NomeWorkSheet);
    // An index past the three columns gives a default-constructed Value, and ImpostaColonna
    // ignores such an index.
    default: return {};
    }
}

void TZemXlsWorkSheetsData::ImpostaColonna(int Colonna, const db::Value &v)
{
    switch (Colonna) {
    case 0: ID = intero(v); break;
    case 1: IdTemplate = intero(v); break;
    case 2: NomeWorkSheet = testo(v); break;
    default: break;
    }
}

TZemXlsWorkSheetsDataAccess::TZemXlsWorkSheetsDataAccess(db::Transaction &Transaction)
    : TAccessoDettaglio(Transaction, QStringLiteral("ZEMXLSWORKSHEETS"), QStringLiteral("IDZEMXLSWORKSHEETSCOUNTER"))
{
}

} // namespace melvorn::xlstemplates
