#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::attendance {

// One justification code (a ZEMDIP_GIUST row, kept by the suite).
struct TZemDipGiustData
{
    QString Codice;
    QString Descrizione;
};

class TZemDipGiustDataList
{
public:
    void Clear() { m_items.clear(); }
    void Add(const TZemDipGiustData &Giustificativo) { m_items.push_back(Giustificativo); }
    int Count() const { return int(m_items.size()); }
    // Item by index; throws std::out_of_range past the end.
    const TZemDipGiustData &operator[](int Indice) const { return m_items.at(size_t(Indice)); }
    // The first item with exactly that code, or nullptr.
    const TZemDipGiustData *Cerca(const QString &Codice) const;

private:
    std::vector<TZemDipGiustData> m_items;
};

// Reads ZEMDIP_GIUST through the transaction it is given; the statement is
// prepared on first use and kept.
class TZemDipGiustDataAccess
{
public:
    explicit TZemDipGiustDataAccess(db::Transaction &Transaction);
    ~TZemDipGiustDataAccess();
    TZemDipGiustDataAccess(const TZemDipGiustDataAccess &) = delete;
    TZemDipGiustDataAccess &operator=(const TZemDipGiustDataAccess &) = delete;

    // True when the code exists; Record is then filled from its row.
    bool CaricaPerCodice(const QString &Codice, TZemDipGiustData &Record);

private:
    db::Transaction &m_tr;
    std::unique_ptr<db::Statement> m_perCodice;
};

} // namespace melvorn::attendance
