#pragma once

#include "attendance/Orario.h"
#include "scan/MelvornLogData.h"

#include <QDate>
#include <QString>

#include <memory>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::attendance {

// The clock readings of one employee and day: each confirmed opening event
// (DATO1 of an "APERTURA" chain whose DATOINPUT is the employee's user
// name) with the closing event of its linked chain. Reads through the
// transaction it is given; statements are prepared on first use and kept.
class TRilevazioniLoader
{
public:
    explicit TRilevazioniLoader(db::Transaction &Transaction);
    ~TRilevazioniLoader();
    TRilevazioniLoader(const TRilevazioniLoader &) = delete;
    TRilevazioniLoader &operator=(const TRilevazioniLoader &) = delete;

    // Opens the readings of the day, by time, and reads the first.
    void Apri(const QString &NomeUtente, const QDate &Data);
    bool Eof() const { return m_eof; }
    void Avanti();
    void Chiudi();

    // The current reading: the times of day of the opening and of the
    // closing event in whole minutes; Fine is 0 while the work is open.
    const TOrario &Rilevazione() const { return m_rilevazione; }

private:
    void leggiCorrente();

    db::Transaction &m_tr;
    std::unique_ptr<db::Statement> m_letture;
    std::unique_ptr<scan::TMelvornLogColonne> m_colonne;
    scan::TMelvornLogAccess m_logAccess;
    scan::TMelvornLogData m_apertura;
    scan::TMelvornLogDataList m_chiusura;
    TOrario m_rilevazione;
    bool m_eof = true;
};

} // namespace melvorn::attendance
