#pragma once

#include "xlstemplates/GridController.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace melvorn::xlstemplates {

class TTemplateController;

// The rules the worksheet and field grids share. Their checks look at the
// template the detail row belongs to (its IDTEMPLATE), which the template
// grid may have left already. Nome is the grid's name in the messages
// ("WorkSheets"), NomeRiga a row's ("worksheet").
template <class Record, class Accesso>
class TDettaglioController : public TGridController
{
public:
    TDettaglioController(TKVTGrid &Griglia, db::Transaction &Scrittura, TTemplateController &Template, QString Nome,
                         QString NomeRiga);
    ~TDettaglioController() override;

    // Made on first use, on the write transaction.
    Accesso &AccessoDati();

    // A new record of the template, with its ID from the generator.
    Record NuovoRecord(std::int32_t IdTemplate);
    // The current row as stored: "Nessun record <Nome> selezionato"
    // without rows, "Record <Nome> ID %d non trovato in archivio" when the
    // row is gone.
    void CaricaCorrente(Record &R);
    // Refuses the last row of an active template.
    void VerificaEliminazione();
    void Elimina();
    // A failure becomes "Errore durante il salvataggio delle modifiche"
    // + CR LF + its text.
    void Salva(Record &R);

protected:
    TTemplateController &m_template;

private:
    QString m_nome;
    QString m_nomeRiga;
    std::unique_ptr<Accesso> m_accesso;
};

} // namespace melvorn::xlstemplates
