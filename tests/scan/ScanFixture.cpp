/*
 * Fills the MELVORNLOG table of a temporary database with scan events for consolidation tests,
 * then reads the results back as text. evento writes one row per call, numbered from the fixture's
 * own counter. catena builds a chain of such events. lavoro pairs an opening chain with a closing
 * chain, each pointing at the other through ID_CATENA_COLL. valore and tempi read results, and
 * consolida runs verification and consolidation on a chosen attachment and commits. SetUp creates
 * the external tables before any of these run.
 */
#include "scan/ScanFixture.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "scan/MelvornTimeConsolida.h"
#include "support/SelectRows.h"

namespace melvorn::test {

namespace {

// Empty text means unset, so it is stored as NULL rather than as an empty string.
db::Value nullSe(const QString &s) { return s.isEmpty() ? db::Value() : db::Value(s); }
// Zero means unset for integer fields and is stored as NULL, so an ID, flag or situation of 0
// cannot be written through evento.
db::Value nullSe(std::int32_t n) { return n == 0 ? db::Value() : db::Value(n); }

} // namespace

void ScanTest::SetUp() { tmp.applyExternalTables(); }

std::int32_t ScanTest::evento(const Evento &e)
{
    // IDs come from the fixture counter, not from the database generator: within one test the
    // first event gets 1, the second 2, and so on.
    const std::int32_t id = m_nextId++;
    db::Transaction tr(db());
    // Each event is committed in a transaction of its own, so reads made later in separate
    // transactions see it.
    db::TransactionGuard guard(tr);
    db::Statement st(tr, QStringLiteral(
        "INSERT INTO MELVORNLOG (ID, DATAORA, USER_AUTENTICAZ, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,"
        " TIPO_CATENA, ID_CATENA_COLL, FLAG1, CODICESITUAZIONE, CONTROLLOCODICE) VALUES (:ID, :DATAORA, :USR,"
        " :DATOINPUT, :STATUS, :POS, :CATENA, :TIPO, :COLL, :FLAG1, :SIT, :CTRL)"));
    st.param(QStringLiteral("ID")) = id;
    st.param(QStringLiteral("DATAORA")) = nullSe(e.dataOra);
    st.param(QStringLiteral("USR")) = nullSe(e.user);
    st.param(QStringLiteral("DATOINPUT")) = nullSe(e.datoInput);
    st.param(QStringLiteral("STATUS")) = nullSe(e.status);
    st.param(QStringLiteral("POS")) = nullSe(e.posizione);
    st.param(QStringLiteral("CATENA")) = nullSe(e.idCatena);
    st.param(QStringLiteral("TIPO")) = nullSe(e.tipo);
    st.param(QStringLiteral("COLL")) = nullSe(e.idCatenaColl);
    st.param(QStringLiteral("FLAG1")) = nullSe(e.flag1);
    st.param(QStringLiteral("SIT")) = nullSe(e.situazione);
    st.param(QStringLiteral("CTRL")) = nullSe(e.controllo);
    st.execute();
    guard.commit();
    return id;
}

void ScanTest::catena(std::int32_t idCatena, const QString &tipo, std::int32_t idCatenaColl, const QStringList &orari,
                      const QString &prefisso, std::int32_t situazione, const QString &controllo)
{
    for (qsizetype i = 0; i < orari.size(); ++i) {
        Evento e;
        e.idCatena = idCatena;
        e.tipo = tipo;
        // Positions and values are numbered from 1. Three times with prefix "V" give DATO1/V1,
        // DATO2/V2 and DATO3/V3, all in the same chain.
        e.posizione = QStringLiteral("DATO%1").arg(i + 1);
        e.dataOra = orari[i];
        e.datoInput = prefisso + QString::number(i + 1);
        e.idCatenaColl = idCatenaColl;
        e.situazione = situazione;
        e.controllo = controllo;
        evento(e);
    }
}

void ScanTest::lavoro(std::int32_t idApertura, const QString &inizio, std::int32_t idChiusura, const QString &fine)
{
    // Each chain names the other as its linked chain, and each holds exactly one event.
    catena(idApertura, QStringLiteral("APERTURA"), idChiusura, {inizio});
    catena(idChiusura, QStringLiteral("CHIUSURA"), idApertura, {fine});
}

QString ScanTest::valore(const QString &select)
{
    db::Transaction tr(db());
    db::Statement st(tr, select);
    st.execute();
    // A marker text is returned instead of a failure, so a test can compare directly with "no row"
    // or "NULL". Only the first column of the first row is read.
    if (!st.fetch())
        return QStringLiteral("no row");
    return st.field(0).isNull() ? QStringLiteral("NULL") : st.field(0).value().toString();
}

QStringList ScanTest::tempi()
{
    // NULL columns appear as "NULL" inside each row's text.
    return selectRows(db(), QStringLiteral(
        "SELECT ID_CATENA_APERTURA, ID_CATENA_CHIUSURA, DATA, SECONDI, DATAORA_INIZIO, DATAORA_FINE,"
        " USER_AUTENTICAZ, FLAG1, DATO1, DATO2, DATO3, DATO4, RAGSOC FROM MELVORNTIME ORDER BY ID"),
                      QStringLiteral("NULL"));
}

int ScanTest::consolida(db::Database &database)
{
    // A no-wait transaction reports a conflicting lock instead of waiting for it.
    db::Transaction tr(database, db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    scan::TMelvornTimeConsolida c(tr);
    // Verifica is called before Consolida on the same transaction, and the commit follows only
    // after both return. The result is Consolida's return value.
    c.Verifica();
    const int creati = c.Consolida();
    guard.commit();
    return creati;
}

} // namespace melvorn::test
