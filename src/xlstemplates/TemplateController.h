#pragma once

#include "xlstemplates/GridController.h"

#include <memory>

namespace melvorn::xlstemplates {

class TFieldController;
class TWorkSheetsController;
class TZemXlsTemplateData;
class TZemXlsTemplateDataAccess;

// The rules of the template grid: an active template keeps at least one
// worksheet and one field, a template is deleted only when empty, and the
// templates of one file never share a worksheet name. Checks throw
// XlsTemplateError with the text the window shows; every read and write
// goes through the window's write transaction.
class TTemplateController final : public TGridController
{
public:
    TTemplateController(TKVTGrid &Griglia, db::Transaction &Scrittura);
    ~TTemplateController() override;

    void Collega(TWorkSheetsController &WorkSheets, TFieldController &Field);
    TWorkSheetsController &WorkSheets() const { return *m_workSheets; }
    TFieldController &Field() const { return *m_field; }

    // Made on first use, on the write transaction.
    TZemXlsTemplateDataAccess &AccessoDati();

    // A new record: ID from the generator, created now.
    TZemXlsTemplateData NuovoRecord();
    // The current template as stored: "Nessun record Template selezionato"
    // without rows, "Record Template ID %d non trovato in archivio" when
    // the row is gone.
    void CaricaCorrente(TZemXlsTemplateData &Record);
    // The current row's ATTIVO is 1.
    bool AttivoCorrente() const;
    // Refuses a template that still has worksheets or fields.
    void VerificaEliminazione();
    void Elimina();
    // Deactivating is always allowed; activating needs a worksheet and a
    // field. Returns whether the template is active now.
    bool VerificaAttivazione();
    // Stores the current template with ATTIVO inverted.
    void InvertiAttivo();
    // A copy of the current template (new ID, created now, every other
    // column kept) with copies of its fields, no worksheets. Returns the
    // copy's ID.
    std::int32_t Duplica();
    // Refuses a file whose other templates have a worksheet named like one
    // of the record's template.
    void VerificaConflittoFile(const TZemXlsTemplateData &Record);
    // A failure becomes "Errore durante il salvataggio delle modifiche"
    // + CR LF + its text.
    void Salva(TZemXlsTemplateData &Record);

private:
    TWorkSheetsController *m_workSheets = nullptr;
    TFieldController *m_field = nullptr;
    std::unique_ptr<TZemXlsTemplateDataAccess> m_accesso;
};

} // namespace melvorn::xlstemplates
