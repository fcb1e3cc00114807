#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/Transaction.h"
#include "dbutil/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// Free database routines shared by every feature: transactions from
// parameter sets, existence tests, record counts, generator values and SQL
// literals. Failures of the engine pass to the caller as DbError.
namespace melvorn::db {

class Database;
class Statement;

// ---------------------------------------------------------------- transactions

// Rolls T back when it is active and gives it the parameters of the set.
void ImpostaParametriTransazione(Transaction &t, TpbSet bits);
// A new transaction on db with the set, already started; the caller owns it.
std::unique_ptr<Transaction> CreaTransazione(Database &db, TpbSet bits);
// CreaTransazione with concurrency and nowait (132).
std::unique_ptr<Transaction> CreaTransazioneNowait(Database &db);
// A read transaction (concurrency and nowait), not started.
std::unique_ptr<Transaction> CreaTransazioneLettura(Database &db);

// ---------------------------------------------------------------- scripts

// Runs the statements one by one, as written (no :NAME parameters), in a
// transaction of its own. Each is committed before the next, which may use
// what it made (DDL); a failure passes to the caller and stops the rest.
void runStatements(Database &db, const QStringList &statements);

// ---------------------------------------------------------------- existence

// Names are compared exactly, so callers pass them in upper case.
// In T, which is started when needed and stays active.
bool EsisteTabellaTrans(const QString &tabella, Transaction &t);
// In a transaction of its own with the default parameters.
bool EsisteTabella(const QString &tabella, Database &db);
// In a read transaction of its own, rolled back afterwards.
bool TabellaEsistente(Database &db, const QString &tabella);
bool TabellaEsistenteTrans(Transaction &t, const QString &tabella);
bool EsisteGeneratore(const QString &generatore, Transaction &t);

// ---------------------------------------------------------------- counts

// Rows of a select text, counted in T.
std::int64_t ContaRecordSQL(const QString &select, Transaction &t);
std::int64_t ContaRecordQuery(const QStringList &righe, Transaction &t);
// Rows of a table, in a read transaction of its own (rolled back) or in T.
std::int64_t ContaRecord(Database &db, const QString &tabella);
std::int64_t ContaRecordTrans(Transaction &t, const QString &tabella);
// Rows the statement would return with the parameter values it holds now,
// counted in the statement's own transaction. The values are bound to the
// counting statement, never written into its text.
std::int64_t ContaRecordConParametri(Statement &st);

// ---------------------------------------------------------------- generators

// GEN_ID(generatore, passo) in a transaction of its own, ended afterwards.
std::int64_t LeggiGeneratore(const QString &generatore, Database &db, std::int64_t passo);
// The same in a read transaction rolled back afterwards (the generator keeps
// its step). Throws DbError when the value does not fit 32 bits.
std::int32_t LeggiGenID(Database &db, const QString &generatore, std::int64_t passo);

// ---------------------------------------------------------------- literals

// 'mm/dd/yyyy'
QString DataSQL(const QDate &d);
// A text between apostrophes, each apostrophe inside doubled. With NomeSQL,
// the one way a text that is not bound as a parameter enters a statement.
QString TestoSQL(const QString &s);
// A name between double quotes, each double quote inside doubled: the name
// exactly as given (letter case included), whatever it holds.
QString NomeSQL(const QString &nome);
// A value as SQL text: NULL; dates 'mm/dd/yyyy', times 'hh:nn:ss.zzz', date-times
// 'mm/dd/yyyy hh:nn:ss.zzz'; floating-point numbers bare with a decimal point;
// everything else as text between apostrophes (TestoSQL).
QString LetteraleSQL(const Value &v);

// The system's field-type code of a field kind (9 string, 3 small integer,
// 1 integer, 4 float, 7 BCD, 5 date, 6 time, 8 date-time, 12 blob and memo,
// 2 large integer, 0 anything else).
int TipoCampoDaFieldType(FieldKind kind);

} // namespace melvorn::db
