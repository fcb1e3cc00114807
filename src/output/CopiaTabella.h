#pragma once

#include <QString>

class QWidget;

// Copies of a query answer into tables: a new table of the answer's
// database ("IB") and local desktop tables ("Paradox").
namespace melvorn::output {

struct SorgenteRisposta;

// A table name that can go into a statement as it stands: a letter, then
// letters, digits, "_" or "$", 31 characters at most.
bool NomeTabellaValido(const QString &Nome);

// The "IB" export: the name checked, then, when a table of that name
// exists, a "TMP..." one dropped once the user agrees and any other
// refused; then the copy. Each change runs in a transaction of its own, so
// that the answer's stays open. True when the table was created and filled.
bool CreaCopiaTabellaExportFDB(const SorgenteRisposta &Risposta, const QString &NomeTabella,
                               QWidget *Parent = nullptr);

// The copy of the answer into a new table. "IB": a table of the answer's
// database with a column per field (name, type, size), then the answer's
// rows in one transaction; a failed copy drops the table, leaves its
// statement in "queryib.sql" in the current folder and says so. "Paradox":
// a local table NomeTabella in Cartella (created with its parents); date-times
// become dates, memos and blobs memos of 20 characters. "DBF" is refused:
// our local tables are Paradox only. True when the copy was made.
bool CreaCopiaTabellaExport(const SorgenteRisposta &Risposta, const QString &Tipo, const QString &NomeTabella,
                            const QString &Cartella = {}, QWidget *Parent = nullptr);

} // namespace melvorn::output
