/*
 * Enforces the template grid's rules by combining its own access object with those of the
 * worksheet and field controllers linked through Collega. Checks load the current row by its ID
 * and count detail rows per template. Duplica and InvertiAttivo reload from the table and store
 * through Salva, so their failures come back as XlsTemplateError. Collega must run before any
 * method that calls WorkSheets() or Field(), which dereference the stored pointers.
 */
#include "xlstemplates/TemplateController.h"

#include "dbutil/Value.h"
#include "grid/IBQuery.h"
#include "xlstemplates/FieldController.h"
#include "xlstemplates/WorkSheetsController.h"
#include "xlstemplates/XlsTemplateError.h"
#include "xlstemplates/ZemXlsFieldData.h"
#include "xlstemplates/ZemXlsTemplateData.h"
#include "xlstemplates/ZemXlsWorkSheetsData.h"

#include <QDateTime>

#include <stdexcept>

namespace melvorn::xlstemplates {

TTemplateController::TTemplateController(TKVTGrid &Griglia, db::Transaction &Scrittura)
    : TGridController(Griglia, Scrittura)
{
}

TTemplateController::~TTemplateController() = default;

void TTemplateController::Collega(TWorkSheetsController &WorkSheets, TFieldController &Field)
{
    m_workSheets = &WorkSheets;
    m_field = &Field;
}

TZemXlsTemplateDataAccess &TTemplateController::AccessoDati()
{
    if (!m_accesso)
        m_accesso = std::make_unique<TZemXlsTemplateDataAccess>(Scrittura());
    return *m_accesso;
}

TZemXlsTemplateData TTemplateController::NuovoRecord() { return AccessoDati().NuovoRecord(); }

void TTemplateController::CaricaCorrente(TZemXlsTemplateData &Record)
{
    if (!HaRecord())
        throw XlsTemplateError(QStringLiteral("Nessun record Template selezionato"));
    const std::int32_t id = IDCorrente();
    if (!AccessoDati().CaricaPerID(id, Record))
        throw XlsTemplateError(QStringLiteral("Record Template ID %1 non trovato in archivio").arg(id));
}

// Reads ATTIVO from the grid's query row, not from the table, so it reflects the query as last
// opened. Returns false when there is no row or no ATTIVO column.
bool TTemplateController::AttivoCorrente() const
{
    const TIBQuery &q = Query();
    if (!q.Active() || q.RecNo() < 0 || q.FieldIndex(QStringLiteral("ATTIVO")) < 0)
        return false;
    return q.FieldByName(QStringLiteral("ATTIVO")).toInt64() == 1;
}

// Worksheets are counted before fields, so a template with both reports the worksheets.
void TTemplateController::VerificaEliminazione()
{
    TZemXlsTemplateData t;
    CaricaCorrente(t);
    if (WorkSheets().AccessoDati().ContaPerTemplate(t.ID) >= 1)
        throw XlsTemplateError(
            QStringLiteral("Il template corrente ha dei WorkSheets collegati. Eliminare prima i WorkSheets"));
    if (Field().AccessoDati().ContaPerTemplate(t.ID) >= 1)
        throw XlsTemplateError(QStringLiteral("Il template corrente ha dei Field collegati. Eliminare prima i Field"));
}

void TTemplateController::Elimina() { AccessoDati().Elimina(IDCorrente()); }

// Example: an inactive template with two worksheets and no field throws the field message. With
// one of each it returns false, and the caller may go on to activate it.
bool TTemplateController::VerificaAttivazione()
{
    TZemXlsTemplateData t;
    CaricaCorrente(t);
    if (t.IsAttivo())
        return true;
    if (WorkSheets().AccessoDati().ContaPerTemplate(t.ID) == 0)
        throw XlsTemplateError(QStringLiteral("Il template corrente non ha WorkSheets collegati"));
    if (Field().AccessoDati().ContaPerTemplate(t.ID) == 0)
        throw XlsTemplateError(QStringLiteral("Il template corrente non ha Field collegati"));
    return false;
}

// The stored row, not the grid's value, decides the new state.
void TTemplateController::InvertiAttivo()
{
    const std::int32_t id = IDCorrente();
    TZemXlsTemplateData t;
    if (!AccessoDati().CaricaPerID(id, t))
        throw XlsTemplateError(QStringLiteral("Record ID %1 non trovato in archivio").arg(id));
    if (t.IsAttivo())
        t.ImpostaDisattivo();
    else
        t.ImpostaAttivo();
    Salva(t);
}

// The fields are read before the copy is saved. ID 0 marks the copy and each field copy as new.
// The copy's ID, as Salva leaves it in the record, becomes every field's IDTEMPLATE and the return
// value. Each field goes through the field controller's Salva on the same write transaction.
std::int32_t TTemplateController::Duplica()
{
    const std::int32_t id = IDCorrente();
    TZemXlsTemplateData copia;
    if (!AccessoDati().CaricaPerID(id, copia))
        throw XlsTemplateError(QStringLiteral("Record ID %1 non trovato in archivio").arg(id));
    TZemXlsFieldDataList field;
    Field().AccessoDati().CaricaPerTemplate(id, field);
    copia.ID = 0;
    copia.DataOraCreazione = db::Timestamp::fromDateTime(QDateTime::currentDateTime());
    Salva(copia);
    for (int i = 0; i < field.Count(); ++i) {
        TZemXlsFieldData &f = field[i];
        f.ID = 0;
        f.IdTemplate = copia.ID;
        Field().Salva(f);
    }
    return copia.ID;
}

// Uses the worksheets stored for Record.ID, compared by exact string equality. Example: template 7
// with worksheet "Dati" is given a file whose template 9 also has "Dati", and it is refused. The
// record's own row in the file's list is skipped by ID.
void TTemplateController::VerificaConflittoFile(const TZemXlsTemplateData &Record)
{
    TZemXlsTemplateDataList stessoFile;
    AccessoDati().CaricaPerFile(Record.PercorsoENomeFile(), stessoFile);
    TZemXlsWorkSheetsDataList propri;
    WorkSheets().AccessoDati().CaricaPerTemplate(Record.ID, propri);
    for (const TZemXlsTemplateData &altro : stessoFile) {
        if (altro.ID == Record.ID)
            continue;
        TZemXlsWorkSheetsDataList suoi;
        WorkSheets().AccessoDati().CaricaPerTemplate(altro.ID, suoi);
        for (const TZemXlsWorkSheetsData &w : propri)
            for (const TZemXlsWorkSheetsData &a : suoi)
                if (w.NomeWorkSheet == a.NomeWorkSheet)
                    throw XlsTemplateError(QStringLiteral("L'utilizzo di nome e percorso file \"%1\" causa un conflitto "
                                                          "tra worksheets con lo stesso nome \"%2\"")
                                               .arg(Record.PercorsoENomeFile(), w.NomeWorkSheet));
    }
}

void TTemplateController::Salva(TZemXlsTemplateData &Record)
{
    SalvaORilancia([&] { AccessoDati().Salva(Record); });
}

} // namespace melvorn::xlstemplates
