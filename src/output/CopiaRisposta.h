#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/Value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace melvorn::db {
class MemTable;
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::output {

// The answer of the query window as the exports read it: its statement,
// run in the answer's transaction (its database and parameters), or the
// rows of the local table that holds it in place of the statement (running
// sums and integer parts).
struct SorgenteRisposta
{
    QStringList Sql;
    db::Transaction *Transazione = nullptr;
    const db::MemTable *Tabella = nullptr;

    bool TabellaLocale() const { return Tabella != nullptr; }
};

// The export's own copy of the answer, read forward one row at a time, so
// that memory does not grow with the rows. Engine failures pass to the
// caller as db::DbError.
class TCopiaRisposta final
{
public:
    explicit TCopiaRisposta(const SorgenteRisposta &Sorgente);
    ~TCopiaRisposta();
    TCopiaRisposta(const TCopiaRisposta &) = delete;
    TCopiaRisposta &operator=(const TCopiaRisposta &) = delete;

    // The rows of the answer: the count of its select, or the local table's.
    std::int64_t ContaRecord();
    // Runs the statement (or stands before the local table's first row).
    void Apri();
    // Only describes the columns: the statement is prepared, not run.
    void Prepara();
    // Moves to the next row; false after the last.
    bool Prossimo();

    int NumeroCampi() const;
    QString NomeCampo(int Campo) const;
    db::FieldKind TipoCampo(int Campo) const;
    db::Value Valore(int Campo) const;
    // Characters of a text field, digits after the point of a BCD one, else 0.
    int Dimensione(int Campo) const;
    // A column the statement's table declares NOT NULL.
    bool Richiesto(int Campo) const;
    // The column's type as a column definition declares it ("VARCHAR(40)",
    // "NUMERIC(18,2)", "BLOB SUB_TYPE TEXT").
    QString TipoSql(int Campo) const;

private:
    SorgenteRisposta m_sorgente;
    std::unique_ptr<db::Statement> m_query;
    int m_riga = -1;
};

} // namespace melvorn::output
