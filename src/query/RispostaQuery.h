#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/MemTable.h"
#include "dbutil/RowStore.h"
#include "dbutil/Value.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace melvorn::db {
class Database;
class Transaction;
} // namespace melvorn::db

namespace melvorn::query {

// A column of an answer held in memory.
struct ColonnaRisposta
{
    QString Nome;
    db::FieldKind Tipo = db::FieldKind::String;
    int Larghezza = 0; // display width in characters
};

// The rows of a local table, in the table's order, as the answer shows them.
struct TabellaRisposta
{
    QString Nome; // "SUMPROG.DB"
    std::vector<ColonnaRisposta> Colonne;
    std::vector<std::vector<db::Value>> Righe;
};

// The answer of the query window, TabRispTmp: the rows of the statement the
// engine built, read in pages as the grid asks for them and kept packed (an
// answer may be read whole: a million rows must fit); or, in their place,
// the rows of a local table held in memory (the tables that running sums
// and integer parts fill). Columns are addressed by their place in the
// statement: two columns of one name stay two columns.
//
// A local table answers its own statement, "SELECT *" / "FROM "name"",
// until a new statement replaces it: closing and opening again reads it
// anew, sorted as the sort lines after it say ("ORDER BY", the column
// numbers with DESCENDING where asked), in the order the database would
// give: NULL first ascending and last descending, texts by their
// Windows-1252 bytes (trailing blanks ignored).
class TRispostaQuery final : public QObject
{
    Q_OBJECT
public:
    // Rows read at a time: the first page at Open, each page the grid asks for.
    static constexpr int RighePerPagina = 256;

    TRispostaQuery(db::Database &Database, db::Transaction &Transaction, QObject *parent = nullptr);
    ~TRispostaQuery() override;

    // The statement, one piece per line; used at the next Open.
    QStringList &SQL() { return m_sql; }
    const QStringList &SQL() const { return m_sql; }
    // A statement of the database in place of whatever the answer showed.
    void NuovoStatement(const QStringList &Righe);
    db::Transaction &Transaction() const { return *m_tr; }

    // Runs the statement and reads its first page. Throws db::DbError when
    // the statement fails (or its sort lines do not fit a local table); the
    // answer then stays closed.
    void Open();
    void Close();
    bool Active() const { return m_localeAttiva || m_attiva; }

    // Shows the table's rows in place of the statement's, and opens.
    void MostraTabella(TabellaRisposta Tabella);
    void MostraTabella(const db::MemTable &Righe);
    bool TabellaLocale() const { return m_locale.has_value(); }
    // The local table's name; empty for a statement.
    QString NomeTabellaLocale() const { return m_locale ? m_locale->Nome : QString(); }

    int FieldCount() const;
    QString FieldName(int campo) const;
    db::FieldKind FieldKind(int campo) const;
    int DisplayWidth(int campo) const;
    // Digits after the point of a BCD column (0 in a local table).
    int Decimali(int campo) const;

    // Rows read so far; a table in memory has them all.
    int RecordCount() const;
    bool TuttoLetto() const;
    // Reads up to massimo further rows of the statement; returns how many
    // came. A failure of the engine passes to the caller, the rows read stay.
    int CaricaRighe(int massimo);
    void CaricaTutto();

    // Throws std::out_of_range for a row not read or a column not there.
    db::Value Valore(int riga, int campo) const;
    QString TestoCampo(int riga, int campo) const;

signals:
    void StrutturaInCambio();
    void StrutturaCambiata();
    void RigheInArrivo(int prima, int ultima);
    void RigheArrivate();

private:
    void ApriLocale();
    void Svuota();

    db::Transaction *m_tr;
    QStringList m_sql;
    // The statement's answer: its cursor while rows remain, its rows.
    std::unique_ptr<db::Statement> m_cursore;
    db::RowStore m_righe;
    int m_righeAnnunciate = 0; // the rows the listeners know of
    bool m_attiva = false;
    bool m_fine = true;

    std::optional<TabellaRisposta> m_locale;
    bool m_localeAttiva = false;
    // The local rows in the order shown: indexes into m_locale->Righe.
    std::vector<int> m_ordine;
};

// The statement a local table answers: "SELECT *" and "FROM " + its name
// between double quotes.
QStringList StatementTabellaLocale(const QString &Nome);

} // namespace melvorn::query
