/*
 * Reads an answer row by row from one of two sources, a local in-memory table or a statement run
 * in the answer's transaction, and every member branches on which one is set. Apri or Prepara must
 * come first: both move the row to before the first, and for a statement they create it, either
 * executed or only prepared. Prossimo then advances, and the column members describe the current
 * source. TipoSql turns that description into a column type for a table definition.
 */
#include "output/CopiaRisposta.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <algorithm>

namespace melvorn::output {

namespace {
// The engine's codes of a fixed-length text and a single-precision float.
constexpr int kSqlText = 452;
constexpr int kSqlFloat = 482;
} // namespace

TCopiaRisposta::TCopiaRisposta(const SorgenteRisposta &Sorgente) : m_sorgente(Sorgente) {}

TCopiaRisposta::~TCopiaRisposta() = default;

std::int64_t TCopiaRisposta::ContaRecord()
{
    if (m_sorgente.Tabella)
        return m_sorgente.Tabella->rowCount();
    // The statement's lines are joined with newlines and counted in the answer's transaction,
    // independently of m_query.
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

void TCopiaRisposta::Prepara()
{
    m_riga = -1;
    if (m_sorgente.Tabella)
        return;
    m_query = std::make_unique<db::Statement>(*m_sorgente.Transazione, m_sorgente.Sql);
    m_query->prepare();
}

bool TCopiaRisposta::Prossimo()
{
    // m_riga starts at -1, so the first call moves to row 0; with 0 rows it returns false at once.
    if (m_sorgente.Tabella)
        return ++m_riga < m_sorgente.Tabella->rowCount();
    // Without a prior Apri or Prepara there is no statement, and the answer reports no rows.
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

int TCopiaRisposta::Dimensione(int Campo) const
{
    if (m_sorgente.Tabella) {
        const db::MemField &f = m_sorgente.Tabella->fieldDef(Campo);
        return f.kind == db::FieldKind::String ? f.size : 0;
    }
    const db::ColumnInfo &c = m_query->column(Campo);
    switch (c.kind()) {
    case db::FieldKind::String: return int(c.length);
    // Negating the scale gives the digits after the point: a scale of -2 yields 2.
    case db::FieldKind::Bcd: return -c.scale;
    default: return 0;
    }
}

bool TCopiaRisposta::Richiesto(int Campo) const
{
    // Columns of a local table are never reported as required.
    return !m_sorgente.Tabella && !m_query->column(Campo).nullable;
}

QString TCopiaRisposta::TipoSql(int Campo) const
{
    const db::FieldKind kind = TipoCampo(Campo);
    int lunghezza = Dimensione(Campo);
    int cifre = 18;
    if (!m_sorgente.Tabella) {
        const db::ColumnInfo &c = m_query->column(Campo);
        if (c.sqlType == kSqlText)
            return QStringLiteral("CHAR(%1)").arg(std::max(1u, c.length));
        // Precision follows the column's length: up to 2 gives 4 digits, up to 4 gives 9, longer
        // gives 18; a local table keeps 18.
        cifre = c.length <= 2 ? 4 : c.length <= 4 ? 9 : 18;
        if (c.sqlType == kSqlFloat)
            return QStringLiteral("FLOAT");
    }
    switch (kind) {
    // A text field with no known length becomes VARCHAR(255); one of 40 becomes VARCHAR(40).
    case db::FieldKind::String: return QStringLiteral("VARCHAR(%1)").arg(lunghezza > 0 ? lunghezza : 255);
    case db::FieldKind::SmallInt: return QStringLiteral("SMALLINT");
    case db::FieldKind::Integer: return QStringLiteral("INTEGER");
    case db::FieldKind::LargeInt: return QStringLiteral("BIGINT");
    case db::FieldKind::Float: return QStringLiteral("DOUBLE PRECISION");
    case db::FieldKind::Bcd: return QStringLiteral("NUMERIC(%1,%2)").arg(cifre).arg(lunghezza);
    case db::FieldKind::Date: return QStringLiteral("DATE");
    case db::FieldKind::Time: return QStringLiteral("TIME");
    case db::FieldKind::DateTime: return QStringLiteral("TIMESTAMP");
    case db::FieldKind::Memo: return QStringLiteral("BLOB SUB_TYPE TEXT");
    case db::FieldKind::Blob: return QStringLiteral("BLOB");
    case db::FieldKind::Boolean: return QStringLiteral("BOOLEAN");
    case db::FieldKind::Unknown: break;
    }
    // Unknown kinds fall back to a 255-character text column.
    return QStringLiteral("VARCHAR(255)");
}

} // namespace melvorn::output
