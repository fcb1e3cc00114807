#pragma once

#include "dbutil/DBRecordLocker.h"
#include "dbutil/Transaction.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace melvorn::db {

class Database;

// Named application locks between users of one database ("situations"):
// a lock is the row of its name in SEMAFORI_SITUAZIONI, held locked in a
// concurrency, no-wait transaction. Every attempt is logged in SEMAFORI_LOG.
// One lock at a time per object; destruction releases it.
class TSemaforiSituazioni
{
public:
    TSemaforiSituazioni(Database &db, std::uint16_t operatore);
    TSemaforiSituazioni(const TSemaforiSituazioni &) = delete;
    TSemaforiSituazioni &operator=(const TSemaforiSituazioni &) = delete;

    // Takes the lock of the name (at most 30 characters; its row is created
    // when missing). False, at once, when another connection holds it. A lock
    // held by this object is released first. The detail (cut to 30
    // characters) goes to the log only.
    bool Occupa(const QString &nome, const QString &dettaglio);
    // Releases the held lock and stamps the release on its log row.
    void Libera();
    // Creates the tables and the generator that are missing.
    void CreaTabelle();

    // The last taking of the name in the log: while another connection
    // holds the lock, the one that holds it (every taking needs the previous
    // holder's release). None when the log has no taking of it.
    struct Occupante
    {
        std::uint16_t operatore = 0;
        QString dettaglio;
        QDateTime dataOra;
    };
    std::optional<Occupante> UltimoOccupante(const QString &nome);

    bool Occupato() const { return m_occupato; }
    // ID of the log row of the lock taken last (0 = none).
    std::int32_t IdLog() const { return m_idLog; }
    std::uint16_t Operatore() const { return m_operatore; }

private:
    EsitoBlocco tentaBlocco(const QString &nome);
    void creaNome(const QString &nome);
    std::int32_t scriviLog(const QString &nome, const QString &dettaglio, bool occupata);

    Database &m_db;
    Transaction m_transaction;
    TDBRecordLocker m_locker;
    std::uint16_t m_operatore;
    bool m_occupato = false;
    std::int32_t m_idLog = 0;
};

} // namespace melvorn::db
