#pragma once

#include "query/CostruttoreSql.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace melvorn::db {
class Database;
class Transaction;
} // namespace melvorn::db

namespace melvorn::query {

// The stored-query archive on the window's database: field lists in
// "STOINT", answer layouts in "STOASP", both under two codes (Codice1 0 with
// the window's Codice2 is the stored query, 2000 the levels of a successive
// chain). Every save replaces the rows of its codes in a transaction of its
// own and commits it: a failure leaves the stored rows as they were.

inline const QString TabellaStoInt = QStringLiteral("STOINT");
inline const QString TabellaStoAsp = QStringLiteral("STOASP");
inline constexpr qint32 CodiceLivelli = 2000;
inline constexpr qint32 CodiceSenzaAspetto = 1000;
inline const QString NomeQuerySuccessiva = QStringLiteral("QUERY SUCCESSIVA");
inline const QString NomeQueryPrecedente = QStringLiteral("QUERY PRECEDENTE");

// A list or layout that the archive cannot hold; the message is the user's.
class ErroreStorico : public std::runtime_error
{
public:
    explicit ErroreStorico(const QString &Messaggio)
        : std::runtime_error(Messaggio.toStdString()), m_messaggio(Messaggio)
    {
    }
    const QString &Messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};

// One row of a stored answer layout.
struct RigaAspetto
{
    int NCampo = 0; // from 1, the column's place in the statement
    QString NomeCampo;
    int Dim = 0;
    int Vis = 1;
    int Pos = 0;
    int Raggruppa = 0;
    bool operator==(const RigaAspetto &) const = default;
};

// The statement lines that create the tables.
QStringList CreazioneStoInt();
QStringList CreazioneStoAsp();
// Creates the tables that are missing.
void CreaTabelleStorico(db::Database &Db);

// Throws ErroreStorico when a row does not fit the archive's columns.
void ControllaLunghezze(const std::vector<RigaCampo> &Righe);

// The stored rows of the codes, in Numero order (none: empty).
std::vector<RigaCampo> RecuperaQuery(db::Database &Db, qint32 Codice1, double Codice2);
// Replaces the stored rows of the codes with these. Throws ErroreStorico
// (nothing touched) or db::DbError (nothing changed).
void SalvaQuerySuStorico(db::Database &Db, qint32 Codice1, double Codice2, const std::vector<RigaCampo> &Righe);
// Stores a new successive level under the next free number of Codice1 2000
// and returns that number (the first is 1). The rows are inserted in the
// transaction that read the maximum; a number another user takes meanwhile
// makes it try the next one.
double SalvaNuovoLivello(db::Database &Db, const std::vector<RigaCampo> &Righe);

std::vector<RigaAspetto> RecuperaAspetto(db::Database &Db, qint32 Codice1, double Codice2);
void SalvaAspettoSuStorico(db::Database &Db, qint32 Codice1, double Codice2, const std::vector<RigaAspetto> &Righe);

// Removes a level (its list and layout) and the "QUERY SUCCESSIVA" row that
// leads to it from the list of the level before (PrimaCodice1/2), in one
// transaction.
void EliminaLivello(db::Database &Db, double Livello, qint32 PrimaCodice1, double PrimaCodice2);

// The number of a "QUERY SUCCESSIVA" / "QUERY PRECEDENTE" row's condition;
// 0 when the list has no such row.
double NumeroRigaSuccessiva(const std::vector<RigaCampo> &Righe, const QString &Nome);

} // namespace melvorn::query
