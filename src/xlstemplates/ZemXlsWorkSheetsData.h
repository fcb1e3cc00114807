#pragma once

#include "xlstemplates/AccessoTabella.h"
#include "xlstemplates/ListaRecord.h"
#include "xlstemplates/RecordZemXls.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace melvorn::xlstemplates {

// One worksheet of a template (a ZEMXLSWORKSHEETS row): its name in the file.
class TZemXlsWorkSheetsData : public TRecordZemXls<TZemXlsWorkSheetsData>
{
public:
    static const QStringList &Colonne();
    // The caption of each column, as the edit dialog shows it.
    static const QHash<QString, QString> &Titoli();

    std::int32_t ID = 0;
    std::int32_t IdTemplate = 0; // the template's ID
    QString NomeWorkSheet;

    // Throws XlsTemplateError "Nome worksheet non impostato".
    void Verifica() const;

    // NULL reads as 0 or empty; ID 0, IDTEMPLATE 0 and an empty name are
    // written as NULL.
    db::Value ValoreColonna(int Colonna) const;
    void ImpostaColonna(int Colonna, const db::Value &Valore);
};

class TZemXlsWorkSheetsDataList : public TListaRecord<TZemXlsWorkSheetsData>
{
};

// ZEMXLSWORKSHEETS through the transaction its owner gives; new IDs from
// IDZEMXLSWORKSHEETSCOUNTER.
class TZemXlsWorkSheetsDataAccess final : public TAccessoDettaglio<TZemXlsWorkSheetsData>
{
public:
    explicit TZemXlsWorkSheetsDataAccess(db::Transaction &Transaction);
};

} // namespace melvorn::xlstemplates
