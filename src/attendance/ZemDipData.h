#pragma once

#include "attendance/AttendanceError.h"
#include "attendance/OrariContratto.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::attendance {

// One employee (a ZEMDIP row, kept by the suite). NULL reads as 0 or empty.
struct TZemDipData
{
    std::int32_t Id = 0;
    std::int32_t Matricola = 0; // employee number
    QString NomeUtente;         // what the scanner writes into DATOINPUT
    QString Cognome;
    QString Nome;
    QString CodiceFiscale;
    QString CodiceDitta;        // payroll company code
    QString InailDip;
    QString Qualifica;
    QString Qualifica2;
    QString Status;
    TestiContratto Orari;       // INISTD1 ... FINFEECC2, "hh:nn"

    // Only the exact text "sospeso" suspends; any other status is active.
    bool Sospeso() const;
    // "Cognome Nome", or the one that is set, or empty.
    QString NomeCompleto() const;
    // A new contract from the schedule texts (not yet validated).
    std::shared_ptr<const TOrariContratto> Contratto() const;
};

class TZemDipDataList
{
public:
    void Clear() { m_items.clear(); }
    void Add(const TZemDipData &Dipendente) { m_items.push_back(Dipendente); }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Item by index; throws std::out_of_range past the end.
    const TZemDipData &operator[](int Indice) const { return m_items.at(size_t(Indice)); }
    std::vector<TZemDipData>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TZemDipData>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<TZemDipData> m_items;
};

// The employees could not be read whole (a row the engine cannot hand
// over, such as a text it cannot transliterate): message() is the engine's
// text followed by the employees that could not be read, where known.
class TDipendentiNonLeggibili : public AttendanceError
{
public:
    using AttendanceError::AttendanceError;
};

// Reads ZEMDIP through the transaction it is given (started when needed).
class TZemDipDataAccess
{
public:
    explicit TZemDipDataAccess(db::Transaction &Transaction) : m_tr(Transaction) {}

    // Every employee, by COGNOME and NOME, appended to List; all of them or,
    // failing that, none. A row that cannot be read throws
    // TDipendentiNonLeggibili, any other failure db::DbError.
    void CaricaTutti(TZemDipDataList &List);

private:
    db::Transaction &m_tr;
};

} // namespace melvorn::attendance
