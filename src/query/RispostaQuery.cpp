#include "query/RispostaQuery.h"

namespace melvorn::query {

TRispostaQuery::TRispostaQuery(db::Database &Database, db::Transaction &Transaction, QObject *parent)
    : QObject(parent), m_query(Database, Transaction)
{
    connect(&m_query, &TIBQuery::StrutturaInCambio, this, &TRispostaQuery::StrutturaInCambio);
    connect(&m_query, &TIBQuery::StrutturaCambiata, this, &TRispostaQuery::StrutturaCambiata);
    connect(&m_query, &TIBQuery::RigheInArrivo, this, &TRispostaQuery::RigheInArrivo);
    connect(&m_query, &TIBQuery::RigheArrivate, this, &TRispostaQuery::RigheArrivate);
}

TRispostaQuery::~TRispostaQuery()
{
    // The query closes silently: whoever listened is going too.
    disconnect(&m_query, nullptr, this, nullptr);
}

void TRispostaQuery::Open()
{
    if (Active())
        return;
    m_query.Open();
}

void TRispostaQuery::Close()
{
    if (m_locale) {
        emit StrutturaInCambio();
        m_locale.reset();
        emit StrutturaCambiata();
    }
    m_query.Close();
}

void TRispostaQuery::MostraTabella(db::MemTable Righe)
{
    m_query.Close();
    emit StrutturaInCambio();
    m_locale = std::move(Righe);
    emit StrutturaCambiata();
}

int TRispostaQuery::FieldCount() const { return m_locale ? m_locale->fieldCount() : m_query.FieldCount(); }

QString TRispostaQuery::FieldName(int campo) const
{
    return m_locale ? m_locale->fieldDef(campo).name : m_query.FieldName(campo);
}

db::FieldKind TRispostaQuery::FieldKind(int campo) const
{
    return m_locale ? m_locale->fieldDef(campo).kind : m_query.Field(campo).kind();
}

int TRispostaQuery::DisplayWidth(int campo) const
{
    if (!m_locale)
        return m_query.Field(campo).displayWidth();
    const db::MemField &f = m_locale->fieldDef(campo);
    return db::displayWidthOf(f.kind, unsigned(f.size), 0);
}

int TRispostaQuery::RecordCount() const { return m_locale ? m_locale->rowCount() : m_query.RecordCount(); }

bool TRispostaQuery::TuttoLetto() const { return m_locale || m_query.TuttoLetto(); }

int TRispostaQuery::CaricaRighe(int massimo) { return m_locale ? 0 : m_query.CaricaRighe(massimo); }

void TRispostaQuery::CaricaTutto()
{
    if (!m_locale)
        m_query.CaricaTutto();
}

const db::Value &TRispostaQuery::Valore(int riga, int campo) const
{
    return m_locale ? m_locale->value(riga, campo) : m_query.Valore(riga, campo);
}

QString TRispostaQuery::TestoCampo(int riga, int campo) const
{
    return m_locale ? db::displayText(m_locale->value(riga, campo)) : m_query.TestoCampo(riga, campo);
}

} // namespace melvorn::query
