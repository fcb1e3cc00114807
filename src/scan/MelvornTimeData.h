#pragma once

#include "dbutil/Value.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::scan {

// One scan time (a MELVORNTIME row): the interval of one piece of work.
// Numbers start at 0, dates and timestamps without date ("not set"), texts
// empty. The scanned values and the customer name keep at most 64 characters.
class TMelvornTimeData
{
public:
    static constexpr int LunghezzaTesti = 64;

    std::int32_t ID = 0; // 0 = not yet saved
    QDate Data;
    std::int32_t Secondi = 0; // length of the interval
    db::Timestamp DataOraInizio;
    db::Timestamp DataOraFine;
    std::int32_t UserAutenticaz = 0;
    std::int32_t Flag1 = 0;
    std::int32_t IdCatenaApertura = 0;
    std::int32_t IdCatenaChiusura = 0;

    // Dato(1) to Dato(4): DATO1 to DATO4.
    const QString &Dato(int N) const { return m_dati.at(size_t(N - 1)); }
    void SetDato(int N, const QString &Valore);
    const QString &RagSoc() const { return m_ragSoc; }
    void SetRagSoc(const QString &Valore);

private:
    std::array<QString, 4> m_dati;
    QString m_ragSoc;
};

// Writes and reads MELVORNTIME through the transaction it is given;
// statements are prepared on first use and kept.
class TMelvornTimeAccess
{
public:
    explicit TMelvornTimeAccess(db::Transaction &Transaction);
    ~TMelvornTimeAccess();
    TMelvornTimeAccess(const TMelvornTimeAccess &) = delete;
    TMelvornTimeAccess &operator=(const TMelvornTimeAccess &) = delete;

    // UPDATE OR INSERT on the primary key; a record with ID 0 first takes
    // the next value of ID_MELVORNTIME_COUNTER.
    void Salva(TMelvornTimeData &Record);
    // MAX(DATAORA_FINE); false when the table holds no end at all.
    bool GetMaxDataOraFine(db::Timestamp &Valore);

private:
    struct Salvataggio;

    db::Transaction &m_tr;
    std::unique_ptr<db::Statement> m_generatore;
    std::unique_ptr<Salvataggio> m_salva;
    std::unique_ptr<db::Statement> m_maxFine;
};

} // namespace melvorn::scan
