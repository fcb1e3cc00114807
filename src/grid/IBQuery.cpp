/*
 * Runs the grid's select through one db::Statement kept open as a cursor and stores the fetched
 * values in pages of RighePerPagina rows, each page a flat row-major run. Open executes the
 * cursor, then resets fields and paging between StrutturaInCambio and StrutturaCambiata, and reads
 * one page. CaricaRighe, Locate and the grid add pages later, announcing each batch with
 * RigheInArrivo and RigheArrivate. Display formats are kept by upper-case name and copied per
 * field index at each Open, so a format set while closed still applies.
 */
#include "grid/IBQuery.h"

#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "platform/Format.h"

#include <limits>
#include <stdexcept>

namespace melvorn {

TIBQuery::TIBQuery(db::Database &Database, db::Transaction &Transaction, QObject *parent)
    : QObject(parent), m_db(&Database), m_tr(&Transaction)
{
}

TIBQuery::~TIBQuery()
{
    if (m_attiva)
        Svuota();
}

void TIBQuery::SetGriglia(TKVTGrid *griglia) { m_griglia = griglia; }

// An aliased column is known by its alias, so FieldIndex and the stored formats match the name the
// statement gives it.
QString TIBQuery::FieldName(int campo) const
{
    const db::ColumnInfo &c = Field(campo);
    return c.alias.isEmpty() ? c.name : c.alias;
}

int TIBQuery::FieldIndex(const QString &nome) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The format is kept by name even when the field is absent, so it applies at the next Open; a
// field in the open answer changes at once and the view is told.
void TIBQuery::SetDisplayFormat(const QString &campo, const QString &formato)
{
    m_formati.insert(campo.toUpper(), formato);
    const int i = FieldIndex(campo);
    if (i >= 0) {
        m_formatiCampi[size_t(i)] = formato;
        emit CampoCambiato(i);
    }
}

QString TIBQuery::DisplayFormat(const QString &campo) const { return m_formati.value(campo.toUpper()); }

void TIBQuery::Open()
{
    if (m_attiva)
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    if (TKVTGrid *griglia = m_griglia.data())
        griglia->PrimaDiAprire();

    // The cursor is built and executed in a local first: when execute throws, nothing has been
    // emitted and the query keeps its closed state.
    auto cursore = std::make_unique<db::Statement>(*m_tr);
    cursore->setSql(SQL);
    cursore->execute();

    emit StrutturaInCambio();
    m_cursore = std::move(cursore);
    m_campi = m_cursore->columns();
    m_formatiCampi.assign(m_campi.size(), QString());
    for (int i = 0; i < FieldCount(); ++i)
        m_formatiCampi[size_t(i)] = DisplayFormat(FieldName(i));
    m_pagine.clear();
    m_righe = 0;
    m_riga = -1;
    m_fine = false;
    m_attiva = true;
    emit StrutturaCambiata();

    // A failure on the first page discards the half-built answer, so Open leaves the query closed
    // before rethrowing.
    try {
        CaricaRighe(RighePerPagina);
    } catch (const db::DbError &) {
        Svuota();
        throw;
    }
    // The row is set directly, not through SetRecNo, so AfterScroll runs once, after AfterOpen and
    // the grid's DopoAperto.
    if (m_righe > 0)
        m_riga = 0;
    if (AfterOpen)
        AfterOpen(*this);
    if (TKVTGrid *griglia = m_griglia.data())
        griglia->DopoAperto();
    if (m_riga >= 0 && AfterScroll)
        AfterScroll(*this);
}

void TIBQuery::Close()
{
    if (!m_attiva)
        return;
    if (BeforeClose)
        BeforeClose(*this);
    Svuota();
    if (AfterClose)
        AfterClose(*this);
}

void TIBQuery::Svuota()
{
    emit StrutturaInCambio();
    m_cursore.reset();
    m_campi.clear();
    m_formatiCampi.clear();
    m_pagine.clear();
    m_righe = 0;
    m_riga = -1;
    m_fine = true;
    m_attiva = false;
    emit StrutturaCambiata();
}

int TIBQuery::CaricaRighe(int massimo)
{
    if (TuttoLetto() || massimo <= 0)
        return 0;
    const size_t campi = m_campi.size();
    const size_t valoriPerPagina = size_t(RighePerPagina) * campi;
    // Rows land in the pages beyond m_righe, where nobody looks, and count
    // only once the grid has been told they are coming.
    return db::fetchRows(
        *m_cursore, massimo, m_fine,
        [&] {
            // A new page starts when the last one is full: with 3 fields a page holds 768 values,
            // so the 257th row opens page 1.
            if (m_pagine.empty() || m_pagine.back().size() >= valoriPerPagina) {
                m_pagine.emplace_back();
                m_pagine.back().reserve(valoriPerPagina);
            }
            std::vector<db::Value> &pagina = m_pagine.back();
            for (size_t c = 0; c < campi; ++c)
                pagina.push_back(m_cursore->field(int(c)).value());
        },
        [&](int lette) {
            // The range is announced before m_righe grows: with 256 rows held and 100 new, it is
            // 256..355.
            emit RigheInArrivo(m_righe, m_righe + lette - 1);
            m_righe += lette;
            emit RigheArrivate();
        });
}

void TIBQuery::CaricaTutto() { CaricaRighe(std::numeric_limits<int>::max()); }

// Row r sits in page r/256 at offset (r%256)·fields+field: row 300, field 2 of 4 gives page 1,
// index 44·4+2 = 178.
const db::Value &TIBQuery::Valore(int riga, int campo) const
{
    if (riga < 0 || riga >= m_righe || campo < 0 || campo >= FieldCount())
        throw std::out_of_range("TIBQuery::Valore");
    const size_t campi = m_campi.size();
    return m_pagine[size_t(riga / RighePerPagina)][size_t(riga % RighePerPagina) * campi + size_t(campo)];
}

QString TIBQuery::TestoCampo(int riga, int campo) const
{
    const db::Value &v = Valore(riga, campo);
    const QString &formato = m_formatiCampi[size_t(campo)];
    // Only numbers, dates, times and timestamps use the format; any other type, or no format,
    // gives the plain display text.
    if (!formato.isEmpty()) {
        switch (v.type()) {
        case db::Value::Type::Int:
        case db::Value::Type::Decimal:
        case db::Value::Type::Double: return format::formatFloat(formato, v.toDouble());
        case db::Value::Type::Date: return format::formatDateTime(formato, v.toDate());
        case db::Value::Type::Time: return format::formatDateTime(formato, QDate(), v.toTime().toQTime());
        case db::Value::Type::Timestamp: return format::formatDateTime(formato, v.toTimestamp().toDateTime());
        default: break;
        }
    }
    return db::displayText(v);
}

void TIBQuery::SetRecNo(int riga)
{
    // -1 clears the current row; asking for the row already current does nothing, so AfterScroll
    // runs only on a real change.
    if (riga < -1 || riga >= m_righe || riga == m_riga)
        return;
    m_riga = riga;
    emit RigaCorrenteCambiata(riga);
    if (AfterScroll)
        AfterScroll(*this);
}

const db::Value &TIBQuery::FieldByName(const QString &nome) const
{
    const int campo = FieldIndex(nome);
    if (campo < 0)
        throw std::out_of_range("TIBQuery::FieldByName: " + nome.toStdString());
    // With no current row m_riga is -1, so Valore throws out_of_range here too.
    return Valore(m_riga, campo);
}

bool TIBQuery::Locate(const QString &campo, const db::Value &valore)
{
    const int c = FieldIndex(campo);
    if (!m_attiva || c < 0)
        return false;
    // riga keeps its value across the loop, so each newly read page is scanned from where the
    // previous scan stopped; the loop ends when CaricaRighe reads nothing more.
    int riga = 0;
    do {
        for (; riga < m_righe; ++riga)
            if (Valore(riga, c) == valore) {
                SetRecNo(riga);
                return true;
            }
    } while (CaricaRighe(RighePerPagina) > 0);
    return false;
}

} // namespace melvorn
