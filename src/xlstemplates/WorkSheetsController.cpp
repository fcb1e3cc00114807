/*
 * Checks a worksheet name in two passes. The first compares it with the other worksheets of its
 * own template; the second with every worksheet of the other templates stored with the same file
 * path.
 */
#include "xlstemplates/WorkSheetsController.h"

#include "xlstemplates/TemplateController.h"
#include "xlstemplates/XlsTemplateError.h"
#include "xlstemplates/ZemXlsTemplateData.h"

namespace melvorn::xlstemplates {

TWorkSheetsController::TWorkSheetsController(TKVTGrid &Griglia, db::Transaction &Scrittura,
                                             TTemplateController &Template)
    : TDettaglioController(Griglia, Scrittura, Template, QStringLiteral("WorkSheets"), QStringLiteral("worksheet"))
{
}

void TWorkSheetsController::VerificaNome(const TZemXlsWorkSheetsData &Record)
{
    TZemXlsWorkSheetsDataList stessoTemplate;
    AccessoDati().CaricaPerTemplate(Record.IdTemplate, stessoTemplate);
    // Skipping the record's own ID lets an edited worksheet keep its name.
    for (const TZemXlsWorkSheetsData &w : stessoTemplate)
        if (w.ID != Record.ID && w.NomeWorkSheet == Record.NomeWorkSheet)
            throw XlsTemplateError(QStringLiteral("Il nome worksheet \"%1\" è già stato usato nel record ID %2")
                                       .arg(Record.NomeWorkSheet)
                                       .arg(w.ID));

    TZemXlsTemplateData proprio;
    // When the record's template is not stored, only the first pass applies.
    if (!m_template.AccessoDati().CaricaPerID(Record.IdTemplate, proprio))
        return;
    TZemXlsTemplateDataList stessoFile;
    m_template.AccessoDati().CaricaPerFile(proprio.PercorsoENomeFile(), stessoFile);
    // Example: templates 3 and 5 share a file, and 5 already has a worksheet "Dati". A worksheet
    // of 3 named "Dati" is refused, and the message names template 5 and the file path.
    for (const TZemXlsTemplateData &altro : stessoFile) {
        if (altro.ID == proprio.ID)
            continue;
        TZemXlsWorkSheetsDataList suoi;
        AccessoDati().CaricaPerTemplate(altro.ID, suoi);
        for (const TZemXlsWorkSheetsData &w : suoi)
            if (w.NomeWorkSheet == Record.NomeWorkSheet)
                throw XlsTemplateError(
                    QStringLiteral("Il nome worksheet \"%1\" è già stato usato nel template record ID %2 che è "
                                   "collegato allo stesso file del template corrente (\"%3\")")
                        .arg(Record.NomeWorkSheet)
                        .arg(altro.ID)
                        .arg(proprio.PercorsoENomeFile()));
    }
}

} // namespace melvorn::xlstemplates
