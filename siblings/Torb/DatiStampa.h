#pragma once

#include "dbutil/FieldKind.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace melvorn::db {
class Database;
}

namespace torb {

// The rows of the print's select, as text.
struct RigheStampa
{
    QStringList colonne;         // the names the select gives its columns
    std::vector<bool> numeriche; // right-aligned in a table
    std::vector<melvorn::db::FieldKind> tipi;
    std::vector<QStringList> righe;

    // The column's position, without regard to case; -1 when absent.
    int Indice(const QString &Colonna) const;
};

// Runs the select in a read-only transaction, so that a request never
// changes data. Throws db::DbError from the engine, std::runtime_error when
// the statement is not a select.
RigheStampa LeggiRighe(melvorn::db::Database &Database, const QString &Select);
// The columns of the select alone: prepared, not run.
RigheStampa LeggiColonne(melvorn::db::Database &Database, const QString &Select);

} // namespace torb
