#pragma once

#include "dbutil/Transaction.h"

#include <QString>

namespace melvorn::db {
class Database;
}

// The ways into the query window. Each opens the window modally on a table
// of the caller's database: the window attaches to that database with the
// caller's name, user and password, reads in a transaction with the
// parameters of the caller's transaction, and lets both go when it closes.
// Nothing is returned to the caller, and no exception leaves these routines:
// a database or table that cannot be opened is shown with the engine's text.
namespace melvorn::query {

// From a grid with its user.
void ApriQueryConUtente(const QString &NomeTabella, const db::Database &Database, db::TpbSet ParametriTransazione,
                        const QString &DirectoryBin, const QString &DirectoryLavoro, const QString &Ditta,
                        bool EseguiSubito, const QString &FileIni, qint32 NumeroUtente);
// The same without a user (user number 0).
void ApriQuery(const QString &NomeTabella, const db::Database &Database, db::TpbSet ParametriTransazione,
               const QString &DirectoryBin, const QString &DirectoryLavoro, const QString &Ditta, bool EseguiSubito,
               const QString &FileIni);
// The shared opening. An INI path "c:\windows\quorvel.ini" stands for the
// shared INI file; an empty work or bin folder is read from the company's
// section of the INI file ("Directory di lavoro", "Directory bin").
void ApriQuerySuTabella(const QString &NomeTabella, const db::Database &Database, db::TpbSet ParametriTransazione,
                        const QString &DirectoryBin, const QString &DirectoryLavoro, const QString &Ditta,
                        bool EseguiSubito, const QString &FileIni, qint32 NumeroUtente,
                        const QString &NomeRitornoRecord);

// The local path of the shared INI file, worked out from the program's name.
QString PercorsoIniCondiviso();

} // namespace melvorn::query
