#pragma once

#include "xlstemplates/AccessoTabella.h"
#include "xlstemplates/ListaRecord.h"
#include "xlstemplates/RecordZemXls.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace melvorn::xlstemplates {

// One field of a template (a ZEMXLSFIELD row): which spreadsheet column
// feeds which target field, with an optional check.
class TZemXlsFieldData : public TRecordZemXls<TZemXlsFieldData>
{
public:
    static const QStringList &Colonne();
    // The caption of each column, as the edit dialog shows it.
    static const QHash<QString, QString> &Titoli();

    std::int32_t ID = 0;
    std::int32_t IdTemplate = 0;
    QString ColonnaAbbinataAlCampo; // the spreadsheet column
    QString CampoCollegato;         // the target field
    QString CellaVerifica;          // a cell to check
    QString ValoreVerifica;         // the value expected in it
    QString TipoCampo;
    std::int32_t ControlloDuplicaz = 0; // 0 or 1: duplicate check

    // NULL reads as 0 or empty; ID 0, IDTEMPLATE 0 and empty texts are
    // written as NULL, CONTROLLODUPLICAZ always as an integer.
    db::Value ValoreColonna(int Colonna) const;
    void ImpostaColonna(int Colonna, const db::Value &Valore);
};

class TZemXlsFieldDataList : public TListaRecord<TZemXlsFieldData>
{
};

// ZEMXLSFIELD through the transaction its owner gives; new IDs from
// IDZEMXLSFIELDCOUNTER.
class TZemXlsFieldDataAccess final : public TAccessoDettaglio<TZemXlsFieldData>
{
public:
    explicit TZemXlsFieldDataAccess(db::Transaction &Transaction);
};

} // namespace melvorn::xlstemplates
