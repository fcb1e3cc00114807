/*
 * Implements named locks as row locks on SEMAFORI_SITUAZIONI, taken through a TDBRecordLocker
 * bound to one long-lived concurrency, no-wait transaction. Occupa releases any lock already held,
 * tries the lock in a fresh transaction, creates the name's row when it is missing and tries once
 * more, then logs the attempt. Libera rolls that transaction back and stamps the release time on
 * the log row. Name creation, logging and table creation each use short transactions committed at
 * once, so they survive the rollback that releases a lock.
 */
#include "dbutil/SemaforiSituazioni.h"

#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"

#include <ibase.h>
#include <iberror.h>

namespace melvorn::db {

namespace {

// Both columns are Varchar(30): Occupa refuses longer names and cuts longer details.
constexpr int kMaxNome = 30; // SEMAFORI_SITUAZIONI.NOMESITUAZIONE, SEMAFORI_LOG.SITUAZIONE
const QString kNomeCampo = QStringLiteral("NOMESITUAZIONE");

const QStringList kCreaSituazioni{
    QStringLiteral("CREATE TABLE SEMAFORI_SITUAZIONI("),
    QStringLiteral("NOMESITUAZIONE Varchar(30) NOT NULL,"),
    QStringLiteral("CONSTRAINT SEMAFORI_SITUAZIONI_PK PRIMARY KEY (NOMESITUAZIONE)"),
    QStringLiteral(")")};

const QStringList kCreaLog{
    QStringLiteral("CREATE TABLE SEMAFORI_LOG("),
    QStringLiteral("ID Integer NOT NULL,"),
    QStringLiteral("DATAORA Timestamp,"),
    QStringLiteral("OPERATORE Smallint,"),
    QStringLiteral("SITUAZIONE Varchar(30),"),
    QStringLiteral("DETTAGLIOSITUAZIONE Varchar(30),"),
    QStringLiteral("SITUAZIONEOCCUPATA Smallint,"),
    QStringLiteral("DATAORALIBERAZIONE Timestamp,"),
    QStringLiteral("CONSTRAINT SEMAFORI_LOG_PK PRIMARY KEY (ID)"),
    QStringLiteral(")")};

const QString kGeneratore = QStringLiteral("ID_SEMAFORI_LOG_COUNTER");

// Parameter parsing is off, so the DDL text reaches the engine exactly as written instead of being
// scanned for named parameters.
void run(Transaction &t, const QString &sql)
{
    Statement st(t, sql);
    st.setParseParams(false);
    st.execute();
}

} // namespace

TSemaforiSituazioni::TSemaforiSituazioni(Database &db, std::uint16_t operatore)
    : m_db(db), m_transaction(db, kConcurrencyNowait),
      m_locker(QStringLiteral("SEMAFORI_SITUAZIONI"), QStringList{kNomeCampo}), m_operatore(operatore)
{
    // The locker works inside m_transaction, whose rollback in Libera and tentaBlocco is what
    // gives the row lock up.
    m_locker.SetTransaction(m_transaction);
}

EsitoBlocco TSemaforiSituazioni::tentaBlocco(const QString &nome)
{
    // A fresh snapshot, so that a row committed a moment ago is seen.
    m_transaction.rollback();
    m_transaction.start();
    m_locker.Param(kNomeCampo) = nome;
    // Occupa treats NessunaRiga as a missing row and any outcome other than Bloccato as a lock
    // held elsewhere.
    return m_locker.Blocca();
}

void TSemaforiSituazioni::creaNome(const QString &nome)
{
    // A transaction of its own, committed at once, so the new row is visible to the fresh snapshot
    // that tentaBlocco takes next.
    Transaction t(m_db, kConcurrencyNowait);
    TransactionGuard guard(t);
    Statement ins(t, QStringLiteral("INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE)\nVALUES(:NOMESITUAZIONE)"));
    ins.param(kNomeCampo) = nome;
    try {
        ins.execute();
        guard.commit();
    } catch (const DbError &e) {
        // Another user is creating the same name: whoever then locks it holds it.
        if (!e.isLockConflict() && !e.hasCode(isc_unique_key_violation) && !e.hasCode(isc_no_dup))
            throw;
    }
}

bool TSemaforiSituazioni::Occupa(const QString &nome, const QString &dettaglio)
{
    if (nome.size() > kMaxNome)
        throw DbError(QStringLiteral("TSemaforiSituazioni"),
                      QStringLiteral("Il nome del semaforo supera i %1 caratteri: %2").arg(kMaxNome).arg(nome));
    // Releasing first stamps the release on the previous lock's log row before a new lock is
    // tried.
    if (m_occupato)
        Libera();
    EsitoBlocco esito = tentaBlocco(nome);
    if (esito == EsitoBlocco::NessunaRiga) {
        creaNome(nome);
        // Only one more attempt is made; a row that still cannot be locked counts as held by
        // someone else.
        esito = tentaBlocco(nome);
    }
    const QString dettaglioLog = dettaglio.left(kMaxNome);
    // Every outcome except Bloccato rolls back, logs a refused attempt (SITUAZIONEOCCUPATA 1) and
    // returns false.
    if (esito != EsitoBlocco::Bloccato) {
        m_transaction.rollback();
        scriviLog(nome, dettaglioLog, true);
        return false;
    }
    try {
        // m_idLog changes only when the lock is taken, so Libera stamps the row of the lock
        // actually held.
        m_idLog = scriviLog(nome, dettaglioLog, false);
    } catch (const DbError &) {
        // A lock whose taking is not logged is not kept.
        m_transaction.rollback();
        throw;
    }
    m_occupato = true;
    return true;
}

void TSemaforiSituazioni::Libera()
{
    const bool eraOccupato = m_occupato;
    // The flag is cleared before the rollback and the update, so the object counts as released
    // even if the update throws.
    m_occupato = false;
    m_transaction.rollback();
    // Without a held lock or a log id there is no log row to stamp.
    if (!eraOccupato || m_idLog == 0)
        return;
    Transaction t(m_db, kConcurrencyNowait);
    TransactionGuard guard(t);
    Statement upd(t, QStringLiteral("UPDATE SEMAFORI_LOG SET\nDATAORALIBERAZIONE=CURRENT_TIMESTAMP\nWHERE\n  ID=:ID"));
    upd.param(QStringLiteral("ID")) = m_idLog;
    upd.execute();
    guard.commit();
}

std::int32_t TSemaforiSituazioni::scriviLog(const QString &nome, const QString &dettaglio, bool occupata)
{
    // The new row's ID comes from the ID_SEMAFORI_LOG_COUNTER generator, read before the insert's
    // transaction opens.
    const std::int64_t id = LeggiGeneratore(kGeneratore, m_db, 1);
    Transaction t(m_db, kConcurrencyNowait);
    TransactionGuard guard(t);
    Statement ins(t, QStringList{QStringLiteral("INSERT INTO SEMAFORI_LOG("), QStringLiteral("ID,"),
                                 QStringLiteral("DATAORA,"), QStringLiteral("OPERATORE,"),
                                 QStringLiteral("SITUAZIONE,"), QStringLiteral("DETTAGLIOSITUAZIONE,"),
                                 QStringLiteral("SITUAZIONEOCCUPATA"), QStringLiteral(")"), QStringLiteral("VALUES("),
                                 QStringLiteral(":ID,"), QStringLiteral("CURRENT_TIMESTAMP,"),
                                 QStringLiteral(":OPERATORE,"), QStringLiteral(":SITUAZIONE,"),
                                 QStringLiteral(":DETTAGLIOSITUAZIONE,"), QStringLiteral(":SITUAZIONEOCCUPATA"),
                                 QStringLiteral(")")}
                         .join(QLatin1Char('\n')));
    ins.param(QStringLiteral("ID")) = id;
    ins.param(QStringLiteral("OPERATORE")) = m_operatore;
    ins.param(QStringLiteral("SITUAZIONE")) = nome;
    ins.param(QStringLiteral("DETTAGLIOSITUAZIONE")) = dettaglio;
    ins.param(QStringLiteral("SITUAZIONEOCCUPATA")) = occupata ? 1 : 0;
    ins.execute();
    guard.commit();
    // Narrowed to 32 bits to match the Integer ID column.
    return std::int32_t(id);
}

std::optional<TSemaforiSituazioni::Occupante> TSemaforiSituazioni::UltimoOccupante(const QString &nome)
{
    // Read committed, so the query sees takings committed by other connections up to this moment.
    Transaction t(m_db, kReadCommittedNowait);
    TransactionGuard guard(t);
    // Only successful takings (SITUAZIONEOCCUPATA=0) are considered, and the highest generator ID
    // among them is taken as the latest.
    Statement st(t, QStringLiteral("SELECT FIRST 1 OPERATORE, DETTAGLIOSITUAZIONE, DATAORA FROM SEMAFORI_LOG\n"
                                   "WHERE SITUAZIONE=:SITUAZIONE AND SITUAZIONEOCCUPATA=0\nORDER BY ID DESC"));
    st.param(QStringLiteral("SITUAZIONE")) = nome;
    st.execute();
    if (!st.fetch())
        return std::nullopt;
    Occupante o;
    o.operatore = std::uint16_t(st.field(0).asInt());
    o.dettaglio = st.field(1).asString();
    o.dataOra = st.field(2).asTimestamp().toDateTime();
    return o;
}

void TSemaforiSituazioni::CreaTabelle()
{
    // Each object's existence is checked once here. An object that another user creates after this
    // check is caught by the error cases inside create.
    bool situazioni = false, log = false, generatore = false;
    {
        Transaction t(m_db, kConcurrencyNowait);
        TransactionGuard guard(t);
        situazioni = EsisteTabellaTrans(QStringLiteral("SEMAFORI_SITUAZIONI"), t);
        log = EsisteTabellaTrans(QStringLiteral("SEMAFORI_LOG"), t);
        generatore = EsisteGeneratore(kGeneratore, t);
        guard.commit();
    }
    // Each object in a transaction of its own, committed at once.
    auto create = [&](const QString &ddl) {
        // A retry happens only after an index-creation error, for at most three attempts; any
        // other error not listed below is rethrown at once.
        for (int tentativo = 1;; ++tentativo) {
            Transaction t(m_db, kConcurrencyNowait);
            TransactionGuard guard(t);
            try {
                run(t, ddl);
                guard.commit();
                return;
            } catch (const DbError &e) {
                // Made meanwhile by another user: committed before (already
                // exists) or after our view began (a duplicate in the system
                // tables), or committed together with ours (a conflict).
                if (e.isAlreadyExists() || e.isLockConflict() || e.hasCode(isc_unique_key_violation)
                    || e.hasCode(isc_no_dup))
                    return;
                // A process killed while it committed a new table leaves the
                // engine's next table number unfit for an index: the commit
                // that takes it fails once ("cannot create index") and the
                // following one takes the next number.
                if (!e.hasCode(isc_idx_create_err) || tentativo == 3)
                    throw;
            }
        }
    };
    // Each missing object is created on its own; an object already present is skipped.
    if (!situazioni)
        create(kCreaSituazioni.join(QLatin1Char('\n')));
    if (!log)
        create(kCreaLog.join(QLatin1Char('\n')));
    if (!generatore)
        create(QStringLiteral("CREATE GENERATOR ") + kGeneratore);
}

} // namespace melvorn::db
