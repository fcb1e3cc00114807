#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace melvorn::db {

class Database;

// The 20 standard transaction parameters, numbered as the engine numbers
// its isc_tpb_* items.
enum class Tpb : std::uint8_t {
    Consistency = 1, Concurrency, Shared, Protected, Exclusive, Wait, Nowait, Read, Write,
    LockRead, LockWrite, VerbTime, CommitTime, IgnoreLimbo, ReadCommitted, Autocommit,
    RecVersion, NoRecVersion, RestartRequests, NoAutoUndo
};

// A set of parameters: bit i (value 1 << i) stands for Tpb(i).
// 0 is the engine's default (concurrency, wait, write).
class TpbSet
{
public:
    constexpr TpbSet() = default;
    constexpr explicit TpbSet(std::uint32_t bits) : m_bits(bits) {}
    constexpr TpbSet(std::initializer_list<Tpb> items)
    {
        for (Tpb t : items)
            m_bits |= 1u << unsigned(t);
    }
    constexpr bool has(Tpb t) const { return m_bits & (1u << unsigned(t)); }
    constexpr std::uint32_t bits() const { return m_bits; }
    constexpr bool operator==(const TpbSet &) const = default;

    // The transaction parameter block: version byte and one item per set
    // bit in bit order; empty for the default set.
    QByteArray bytes() const;

private:
    std::uint32_t m_bits = 0;
};

inline constexpr TpbSet kConcurrencyNowait{Tpb::Concurrency, Tpb::Nowait}; // 132
inline constexpr TpbSet kReadCommittedNowait{Tpb::ReadCommitted, Tpb::RecVersion, Tpb::Nowait};

// A transaction on one database. Not started at construction.
// Rolled back when it dies (or its database detaches) while still active.
class Transaction
{
public:
    explicit Transaction(Database &db, TpbSet params = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Database &database() const { return *m_db; }
    TpbSet params() const { return m_params; }
    // Rolls back an active transaction first.
    void setParams(TpbSet params);

    void start();
    void ensureStarted()
    {
        if (!isActive())
            start();
    }
    bool isActive() const;

    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    struct Impl;
    Impl &impl() const { return *m_impl; }

private:
    void endCursors();
    void forget(); // the database detached under us

    Database *m_db;
    TpbSet m_params;
    std::unique_ptr<Impl> m_impl;

    friend class Database;
    friend class Statement;
};

// Commits on request, rolls back otherwise: every write path uses one.
class TransactionGuard
{
public:
    explicit TransactionGuard(Transaction &tr) : m_tr(tr) { m_tr.ensureStarted(); }
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    Transaction &m_tr;
    bool m_done = false;
};

} // namespace melvorn::db
