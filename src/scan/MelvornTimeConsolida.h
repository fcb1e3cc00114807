#pragma once

#include "scan/MelvornLogData.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::scan {

class TMelvornTimeAccess;
class TMelvornControlAccess;
struct TMelvornControlData;

// A progress bar as the consolidation sees it; the window adapts its own.
class IProgresso
{
public:
    virtual ~IProgresso() = default;
    virtual void Imposta(int Minimo, int Massimo, int Passo) = 0;
    virtual void Avanza() = 0;
};

// Turns every closing chain not yet consolidated into one MELVORNTIME row.
//
// The whole run lives in the transaction it is given, which must be
// concurrency + no-wait (db::kConcurrencyNowait): the caller runs Verifica,
// asks the user, runs Consolida and commits; a rollback undoes everything.
// Verifica first takes the named lock "CONSOLIDAMENTO_MELVORNTIME" as a row
// lock of SEMAFORI_SITUAZIONI in that transaction, so a second run started
// meanwhile fails at once instead of writing every scan time twice; the lock
// goes with the transaction.
//
// Failures throw ScanError with the Italian text to show; other database
// failures pass as db::DbError.
class TMelvornTimeConsolida
{
public:
    static constexpr const char *NomeBlocco = "CONSOLIDAMENTO_MELVORNTIME";

    explicit TMelvornTimeConsolida(db::Transaction &Transaction);
    ~TMelvornTimeConsolida();
    TMelvornTimeConsolida(const TMelvornTimeConsolida &) = delete;
    TMelvornTimeConsolida &operator=(const TMelvornTimeConsolida &) = delete;

    // Stepped once per chain by Consolida; nullptr for none.
    void SetProgressBar(IProgresso *Barra) { m_barra = Barra; }

    // Takes the lock, opens the chain statement and returns the number of
    // chains to consolidate (also kept in CateneDaConsolidare).
    int Verifica();
    // Consolidates every chain Verifica found, in ascending ID_CATENA order;
    // returns the number of rows created (also kept in RecordCreati).
    int Consolida();

    int CateneDaConsolidare() const { return m_daConsolidare; }
    int RecordCreati() const { return m_creati; }

    // The customer name of an opening chain, or empty (see the .cpp).
    QString CaricaRagioneSociale(const TMelvornLogDataList &Apertura);

    // The length of the interval in whole seconds, from the engine's exact
    // ticks rounded up; 0 when either end is missing.
    static std::int32_t SecondiTra(const db::Timestamp &Da, const db::Timestamp &A);

private:
    void Blocca();
    void ConsolidaCatena(std::int32_t IdChiusura);
    bool TabelleClientiPresenti();

    db::Transaction &m_tr;
    IProgresso *m_barra = nullptr;
    std::unique_ptr<db::Statement> m_catene;
    std::unique_ptr<TMelvornLogAccess> m_logAccess;
    std::unique_ptr<TMelvornTimeAccess> m_timeAccess;
    int m_daConsolidare = 0;
    int m_creati = 0;
    std::unique_ptr<db::Statement> m_ordine;
    std::unique_ptr<db::Statement> m_cliente;
    std::unique_ptr<TMelvornControlAccess> m_controlAccess;
    // One-entry cache of the control row: its key, and the row when it exists.
    std::optional<std::pair<std::int32_t, QString>> m_chiaveControl;
    std::unique_ptr<TMelvornControlData> m_control;
    std::optional<bool> m_tabelleClienti;
    bool m_bloccato = false;
    bool m_verificato = false;
    TMelvornLogDataList m_chiusura;
    TMelvornLogDataList m_apertura;
};

} // namespace melvorn::scan
