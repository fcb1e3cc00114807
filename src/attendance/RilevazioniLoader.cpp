/*
 * Reads one employee's readings for a day as a cursor: Apri runs the query and loads the first
 * row, Avanti the next, Eof tells when the rows are over, and Chiudi closes. Each row becomes a
 * TOrario whose start is the opening event and whose end is the first event of its linked chain.
 * The statement and its column map are built on the first Apri and reused for later days.
 */
#include "attendance/RilevazioniLoader.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <QStringList>

namespace melvorn::attendance {

namespace {

constexpr std::uint32_t kTicksPerMinuto = 60 * db::kTicksPerSecond;

// Whole minutes of a time of day; seconds are dropped.
int minuti(const db::Time &Ora)
{
    // Integer division drops the seconds: 08:30:45 gives 510.
    return int(Ora.ticks / kTicksPerMinuto);
}

} // namespace

TRilevazioniLoader::TRilevazioniLoader(db::Transaction &Transaction) : m_tr(Transaction), m_logAccess(Transaction) {}

TRilevazioniLoader::~TRilevazioniLoader() = default;

void TRilevazioniLoader::Apri(const QString &NomeUtente, const QDate &Data)
{
    if (!m_letture) {
        auto st = std::make_unique<db::Statement>(m_tr);
        st->setSql(QStringList{
            QStringLiteral("SELECT"),
            QStringLiteral("  *"),
            QStringLiteral("FROM"),
            QStringLiteral("  MELVORNLOG"),
            QStringLiteral("WHERE"),
            QStringLiteral("  DATOINPUT=:DATOINPUT"),
            QStringLiteral("  AND"),
            QStringLiteral("  STATUS=:STATUS"),
            QStringLiteral("  AND"),
            QStringLiteral("  CLASS_IN_CATENA=:CLASS_IN_CATENA"),
            QStringLiteral("  AND"),
            QStringLiteral("  ID_CATENA IS NOT NULL"),
            QStringLiteral("  AND"),
            QStringLiteral("  TIPO_CATENA=:TIPO_CATENA"),
            QStringLiteral("  AND"),
            QStringLiteral("  DATAORA>=CAST(:DATA_INIZIO AS DATE)"),
            QStringLiteral("  AND"),
            QStringLiteral("  DATAORA<CAST(:DATA_FINE AS DATE)"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("  DATAORA"),
        });
        st->prepare();
        m_colonne = std::make_unique<scan::TMelvornLogColonne>(*st);
        m_letture = std::move(st);
    }
    db::Statement &st = *m_letture;
    // Closed before the parameters are rebound for the new day.
    st.close();
    st.param(QStringLiteral("DATOINPUT")) = NomeUtente;
    st.param(QStringLiteral("STATUS")) = scan::TMelvornLogData::NomeStatus(scan::TMelvornLogData::StatusConfermato);
    st.param(QStringLiteral("CLASS_IN_CATENA")) = scan::TMelvornLogData::NomeClassInCatena(1);
    st.param(QStringLiteral("TIPO_CATENA")) = scan::TMelvornLogData::NomeTipoCatena(scan::TMelvornLogData::TipoApertura);
    st.param(QStringLiteral("DATA_INIZIO")) = Data;
    // The half-open range from Data to the next day takes every time of that day.
    st.param(QStringLiteral("DATA_FINE")) = Data.addDays(1);
    st.execute();
    m_eof = false;
    leggiCorrente();
}

void TRilevazioniLoader::Avanti()
{
    // Past the end it does nothing and Rilevazione stays empty.
    if (!m_eof)
        leggiCorrente();
}

void TRilevazioniLoader::Chiudi()
{
    if (m_letture)
        m_letture->close();
    m_eof = true;
}

void TRilevazioniLoader::leggiCorrente()
{
    // Cleared first, so at the end, or with no closing event, Fine stays 0.
    m_rilevazione = TOrario();
    if (!m_letture->fetch()) {
        m_eof = true;
        return;
    }
    m_apertura.CaricaDaCampi(*m_letture, *m_colonne);
    m_rilevazione.SetInizio(minuti(m_apertura.OraDataOra()));
    // The closing event is the first of the linked chain by ID, so that a
    // chain of several events always gives the same end.
    m_chiusura.Clear();
    // An IdCatenaColl of 0 means no linked chain; a chain that loads nothing also leaves the work
    // open.
    if (m_apertura.IdCatenaColl != 0 && m_logAccess.CaricaCatena(m_apertura.IdCatenaColl, m_chiusura))
        m_rilevazione.SetFine(minuti(m_chiusura[0].OraDataOra()));
}

} // namespace melvorn::attendance
