#include "output/CopiaRisposta.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

namespace melvorn::output {

TCopiaRisposta::TCopiaRisposta(const SorgenteRisposta &Sorgente) : m_sorgente(Sorgente) {}

TCopiaRisposta::~TCopiaRisposta() = default;

std::int64_t TCopiaRisposta::ContaRecord()
{
    if (m_sorgente.Tabella)
        return m_sorgente.Tabella->rowCount();
    return db::ContaRecordSQL(m_sorgente.Sql.join(QLatin1Char('\n')), *m_sorgente.Transazione);
}

void TCopiaRisposta::Apri()
{
    m_riga = -1;
    if (m_sorgente.Tabella)
        return;
    m_query = std::make_unique<db::Statement>(*m_sorgente.Transazione, m_sorgente.Sql);
    m_query->execute();
}

bool TCopiaRisposta::Prossimo()
{
    if (m_sorgente.Tabella)
        return ++m_riga < m_sorgente.Tabella->rowCount();
    return m_query && m_query->fetch();
}

int TCopiaRisposta::NumeroCampi() const
{
    if (m_sorgente.Tabella)
        return m_sorgente.Tabella->fieldCount();
    return m_query ? m_query->columnCount() : 0;
}

QString TCopiaRisposta::NomeCampo(int Campo) const
{
    if (m_sorgente.Tabella)
        return m_sorgente.Tabella->fieldDef(Campo).name;
    return m_query->column(Campo).alias;
}

db::FieldKind TCopiaRisposta::TipoCampo(int Campo) const
{
    if (m_sorgente.Tabella)
        return m_sorgente.Tabella->fieldDef(Campo).kind;
    return m_query->column(Campo).kind();
}

db::Value TCopiaRisposta::Valore(int Campo) const
{
    if (m_sorgente.Tabella)
        return m_sorgente.Tabella->value(m_riga, Campo);
    return m_query->field(Campo).value();
}

} // namespace melvorn::output
