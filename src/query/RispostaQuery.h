#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/MemTable.h"
#include "dbutil/Value.h"
#include "grid/IBQuery.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace melvorn::db {
class Database;
class Transaction;
} // namespace melvorn::db

namespace melvorn::query {

// The answer of the query window, TabRispTmp: the rows of the statement the
// engine built, read in pages as the grid asks for them; or, in their place,
// the rows of a table held in memory (the local tables that running sums
// and integer parts fill). Columns are addressed by their place in the
// statement: two columns of one name stay two columns.
class TRispostaQuery final : public QObject
{
    Q_OBJECT
public:
    TRispostaQuery(db::Database &Database, db::Transaction &Transaction, QObject *parent = nullptr);
    ~TRispostaQuery() override;

    // The statement, one piece per line; used at the next Open.
    QStringList &SQL() { return m_query.SQL; }
    const QStringList &SQL() const { return m_query.SQL; }
    db::Transaction &Transaction() const { return m_query.Transaction(); }

    // Runs the statement and reads its first page. Throws db::DbError when
    // the statement fails; the answer then stays closed.
    void Open();
    void Close();
    bool Active() const { return m_locale.has_value() || m_query.Active(); }

    // Shows these rows in place of the statement's until the next Close.
    void MostraTabella(db::MemTable Righe);
    bool TabellaLocale() const { return m_locale.has_value(); }

    int FieldCount() const;
    QString FieldName(int campo) const;
    db::FieldKind FieldKind(int campo) const;
    int DisplayWidth(int campo) const;

    // Rows read so far; a table in memory has them all.
    int RecordCount() const;
    bool TuttoLetto() const;
    // Reads up to massimo further rows of the statement; returns how many
    // came. A failure of the engine passes to the caller, the rows read stay.
    int CaricaRighe(int massimo);
    void CaricaTutto();

    const db::Value &Valore(int riga, int campo) const;
    QString TestoCampo(int riga, int campo) const;

signals:
    void StrutturaInCambio();
    void StrutturaCambiata();
    void RigheInArrivo(int prima, int ultima);
    void RigheArrivate();

private:
    TIBQuery m_query;
    std::optional<db::MemTable> m_locale;
};

} // namespace melvorn::query
