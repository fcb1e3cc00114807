#pragma once

#include <QString>

namespace melvorn::db {
class LocalTable;
}

// Choosing and removing the local work tables.
namespace melvorn::dbutil {

inline const QString StatoNonEsiste = QStringLiteral("Non Esiste");
inline const QString StatoEsisteLibera = QStringLiteral("Esiste Libera");
inline const QString StatoEsisteOccupata = QStringLiteral("Esiste Occupata");

// Finds a usable work table starting from the table's current name and
// returns the state of that first name:
// - "Non Esiste": the file is missing; the table is left as it was;
// - "Esiste Libera": the table is now open exclusively and empty;
// - "Esiste Occupata": it could not be opened exclusively (or emptied); the
//   table now names the first numbered name (NomeTabellaSuccessiva) that is
//   free, open exclusively and empty, or absent, closed and ready to be
//   created.
QString StatoTabella(db::LocalTable &Table);

// The next numbered table name: TMP05.DB gives TMP06.DB, TMP99.DB gives
// TMP100.DB; a name not ending in two digits keeps its first five characters
// (before ".DB") and gets "01": RISPTAB.DB gives RISPT01.DB.
QString NomeTabellaSuccessiva(const QString &Name);

// When the table's file name differs from Name (without regard to case),
// closes the table and deletes it when it exists; otherwise does nothing.
void ChiudiEliminaTabella(db::LocalTable &Table, const QString &Name);

} // namespace melvorn::dbutil
