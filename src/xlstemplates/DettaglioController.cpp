/*
 * Generic rules for a detail grid, bound to one record type and its table access class. Rows are
 * identified by the grid's current ID and loaded through an access object made lazily on the
 * window's write transaction. Deletion checks look at the row's template through the template
 * controller's own access object. The definitions live in this file, so only the two explicit
 * instantiations at the end exist.
 */
#include "xlstemplates/DettaglioController.h"

#include "xlstemplates/TemplateController.h"
#include "xlstemplates/XlsTemplateError.h"
#include "xlstemplates/ZemXlsFieldData.h"
#include "xlstemplates/ZemXlsTemplateData.h"
#include "xlstemplates/ZemXlsWorkSheetsData.h"

namespace melvorn::xlstemplates {

template <class Record, class Accesso>
TDettaglioController<Record, Accesso>::TDettaglioController(TKVTGrid &Griglia, db::Transaction &Scrittura,
                                                            TTemplateController &Template, QString Nome,
                                                            QString NomeRiga)
    : TGridController(Griglia, Scrittura), m_template(Template), m_nome(std::move(Nome)),
      m_nomeRiga(std::move(NomeRiga))
{
}

template <class Record, class Accesso>
TDettaglioController<Record, Accesso>::~TDettaglioController() = default;

template <class Record, class Accesso>
Accesso &TDettaglioController<Record, Accesso>::AccessoDati()
{
    if (!m_accesso)
        m_accesso = std::make_unique<Accesso>(Scrittura());
    return *m_accesso;
}

template <class Record, class Accesso>
Record TDettaglioController<Record, Accesso>::NuovoRecord(std::int32_t IdTemplate)
{
    return AccessoDati().NuovoRecord(IdTemplate);
}

// HaRecord is tested first, so an empty grid reports no selection instead of searching for ID 0.
template <class Record, class Accesso>
void TDettaglioController<Record, Accesso>::CaricaCorrente(Record &R)
{
    if (!HaRecord())
        throw XlsTemplateError(QStringLiteral("Nessun record %1 selezionato").arg(m_nome));
    const std::int32_t id = IDCorrente();
    if (!AccessoDati().CaricaPerID(id, R))
        throw XlsTemplateError(QStringLiteral("Record %1 ID %2 non trovato in archivio").arg(m_nome).arg(id));
}

// Example: the current worksheet's template is stored with ATTIVO set and holds one worksheet, so
// deletion is refused. With two worksheets, an inactive template, or no template row found, the
// check passes.
template <class Record, class Accesso>
void TDettaglioController<Record, Accesso>::VerificaEliminazione()
{
    Record r;
    CaricaCorrente(r);
    TZemXlsTemplateData t;
    if (m_template.AccessoDati().CaricaPerID(r.IdTemplate, t) && t.IsAttivo()
        && AccessoDati().ContaPerTemplate(r.IdTemplate) == 1)
        throw XlsTemplateError(QStringLiteral("Il %1 corrente è l'ultimo del template corrente, che è ATTIVO.\r\n"
                                              "Un template ATTIVO non può rimanere senza %1")
                                   .arg(m_nomeRiga));
}

// Deletes by the current ID with no check of its own; VerificaEliminazione is a separate step.
template <class Record, class Accesso>
void TDettaglioController<Record, Accesso>::Elimina()
{
    AccessoDati().Elimina(IDCorrente());
}

template <class Record, class Accesso>
void TDettaglioController<Record, Accesso>::Salva(Record &R)
{
    SalvaORilancia([&] { AccessoDati().Salva(R); });
}

template class TDettaglioController<TZemXlsWorkSheetsData, TZemXlsWorkSheetsDataAccess>;
template class TDettaglioController<TZemXlsFieldData, TZemXlsFieldDataAccess>;

} // namespace melvorn::xlstemplates
