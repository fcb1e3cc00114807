/*
 * Reads a print's data from a select. LeggiRighe returns the column names, kinds, numeric flags
 * and every row as display text; LeggiColonne returns only the description, without executing.
 * Both prepare through the same helper in a read-only, no-wait transaction and roll it back at the
 * end, since nothing is written.
 */
#include "DatiStampa.h"

#include "dbutil/FieldKind.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <stdexcept>

namespace torb {

namespace db = melvorn::db;

int RigheStampa::Indice(const QString &Colonna) const
{
    // Case-insensitive, so "Codice" finds a column "CODICE". The first match wins, and -1 means
    // none.
    for (int i = 0; i < colonne.size(); ++i)
        if (colonne[i].compare(Colonna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// The select prepared in a read-only transaction, its columns described.
RigheStampa prepara(db::Statement &st, const QString &Select)
{
    // The text goes to the engine as the request gives it.
    st.setParseParams(false);
    st.setSql(Select);
    st.prepare();
    // Checked after prepare, so nothing but a select is ever executed.
    if (st.kind() != db::StatementKind::Select)
        throw std::runtime_error("the print's statement is not a select");
    RigheStampa out;
    for (const db::ColumnInfo &c : st.columns()) {
        // A column without an alias keeps its name.
        out.colonne << (c.alias.isEmpty() ? c.name : c.alias);
        out.tipi.push_back(c.kind());
        switch (c.kind()) {
        case db::FieldKind::SmallInt:
        case db::FieldKind::Integer:
        case db::FieldKind::LargeInt:
        case db::FieldKind::Float:
        case db::FieldKind::Bcd:
            // Only these five kinds count as numeric; dates, text and all other kinds get false.
            out.numeriche.push_back(true);
            break;
        default:
            out.numeriche.push_back(false);
        }
    }
    return out;
}

const db::TpbSet kLettura{db::Tpb::Concurrency, db::Tpb::Nowait, db::Tpb::Read};

} // namespace

RigheStampa LeggiRighe(db::Database &Database, const QString &Select)
{
    db::Transaction lettura(Database, kLettura);
    db::Statement st(lettura);
    RigheStampa out = prepara(st, Select);
    st.execute();
    const int n = st.columnCount();
    while (st.fetch()) {
        QStringList riga;
        riga.reserve(n);
        for (int i = 0; i < n; ++i)
            riga << st.field(i).displayText();
        out.righe.push_back(std::move(riga));
    }
    st.close();
    lettura.rollback();
    return out;
}

RigheStampa LeggiColonne(db::Database &Database, const QString &Select)
{
    db::Transaction lettura(Database, kLettura);
    db::Statement st(lettura);
    RigheStampa out = prepara(st, Select);
    // No execute: the prepared statement's description is enough for the columns.
    lettura.rollback();
    return out;
}

} // namespace torb
