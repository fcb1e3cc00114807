/*
 * Reads and writes the stored-query archive. It supplies the SQL that creates STOINT and STOASP,
 * reads and replaces field-list and layout rows keyed by Codice1 and Codice2, picks numbers for
 * new successive levels, and removes a level with the link that leads to it. Each public function
 * opens its own NOWAIT transaction. Saves delete the codes' rows, reinsert them and commit through
 * a TransactionGuard; reads roll back. The unnamed-namespace helpers take the caller's transaction
 * so that several steps share one commit.
 */
#include "query/StoricoQuery.h"

#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <algorithm>

namespace melvorn::query {

namespace {

// What the archive's columns hold.
constexpr int LunghezzaNome = 27;
// Both limits match the VarChar(27) and VarChar(255) columns created below and must change with
// them.
constexpr int LunghezzaCondizione = 255;

// The lines are the CREATE header, the column lines and a quoted primary-key constraint that
// closes both brackets. Each column line must therefore end with a comma.
QStringList Creazione(const QString &Tabella, const QStringList &Campi, const QString &Chiave)
{
    QStringList righe{QStringLiteral("CREATE TABLE ") + Tabella + QStringLiteral(" (")};
    righe << Campi;
    righe << QStringLiteral("CONSTRAINT \"") + Tabella + QStringLiteral("_CHIAVEPRIMARIA\" PRIMARY KEY (") + Chiave
            + QStringLiteral("))");
    return righe;
}

// Removes every row of the two codes from the given table, inside the caller's transaction.
void CancellaCodici(db::Transaction &Tr, const QString &Tabella, qint32 Codice1, double Codice2)
{
    db::Statement st(Tr, QStringList{QStringLiteral("DELETE FROM ") + db::NomeSQL(Tabella),
                                     QStringLiteral("WHERE (Codice1=:C1)AND"), QStringLiteral("(Codice2=:C2)")});
    st.param(QStringLiteral("C1")) = db::Value(Codice1);
    st.param(QStringLiteral("C2")) = db::Value(Codice2);
    st.execute();
}

void InserisciRighe(db::Transaction &Tr, qint32 Codice1, double Codice2, const std::vector<RigaCampo> &Righe)
{
    // One statement is reused and its parameters are reset for each row. Rows keep their own
    // Numero, so two rows with the same Numero under the same codes break the primary key
    // Codice1,Codice2,Numero.
    db::Statement st(Tr, QStringList{QStringLiteral("INSERT INTO ") + db::NomeSQL(TabellaStoInt)
                                         + QStringLiteral(" (CODICE1,CODICE2,NUMERO,NOME,MOSTRA,CONDIZIONE) VALUES("),
                                     QStringLiteral(":C1,:C2,:NUMERO,:NOME,:MOSTRA,:CONDIZIONE)")});
    for (const RigaCampo &r : Righe) {
        st.param(QStringLiteral("C1")) = db::Value(Codice1);
        st.param(QStringLiteral("C2")) = db::Value(Codice2);
        st.param(QStringLiteral("NUMERO")) = db::Value(r.Numero);
        st.param(QStringLiteral("NOME")) = db::Value(r.Nome);
        st.param(QStringLiteral("MOSTRA")) = db::Value(r.Mostra);
        st.param(QStringLiteral("CONDIZIONE")) = db::Value(r.Condizione);
        st.execute();
    }
}

std::vector<RigaCampo> LeggiQuery(db::Transaction &Tr, qint32 Codice1, double Codice2)
{
    db::Statement st(Tr, QStringList{QStringLiteral("SELECT NUMERO, NOME, MOSTRA, CONDIZIONE FROM ")
                                         + db::NomeSQL(TabellaStoInt),
                                     QStringLiteral("WHERE (Codice1=:C1)AND (Codice2=:C2)"),
                                     QStringLiteral("ORDER BY NUMERO")});
    st.param(QStringLiteral("C1")) = db::Value(Codice1);
    st.param(QStringLiteral("C2")) = db::Value(Codice2);
    st.execute();
    std::vector<RigaCampo> righe;
    while (st.fetch())
        righe.push_back({int(st.field(0).asInt()), st.field(1).asString(), int(st.field(2).asInt()),
                         st.field(3).asString()});
    return righe;
}

} // namespace

QStringList CreazioneStoInt()
{
    return Creazione(TabellaStoInt,
                     {QStringLiteral("Codice1 INTEGER Not Null,"), QStringLiteral("Codice2 Float Not Null,"),
                      QStringLiteral("Numero INTEGER Not Null,"), QStringLiteral("Nome VarChar(27),"),
                      QStringLiteral("Mostra INTEGER,"), QStringLiteral("Condizione VarChar(255),")},
                     QStringLiteral("Codice1,Codice2,Numero"));
}

QStringList CreazioneStoAsp()
{
    return Creazione(TabellaStoAsp,
                     {QStringLiteral("Codice1 INTEGER Not Null,"), QStringLiteral("Codice2 Float Not Null,"),
                      QStringLiteral("NCampo INTEGER Not Null,"), QStringLiteral("NomeCampo VarChar(27),"),
                      QStringLiteral("Dim INTEGER,"), QStringLiteral("Vis INTEGER,"), QStringLiteral("Pos INTEGER,"),
                      QStringLiteral("Raggruppa INTEGER,")},
                     QStringLiteral("Codice1,Codice2,NCampo"));
}

void CreaTabelleStorico(db::Database &Db)
{
    // Only the tables that are missing are created; the lines of each table are joined into one
    // statement.
    for (const auto &[tabella, righe] : {std::pair{TabellaStoInt, CreazioneStoInt()},
                                         std::pair{TabellaStoAsp, CreazioneStoAsp()}}) {
        if (!db::EsisteTabella(tabella, Db))
            db::runStatements(Db, {righe.join(QLatin1Char('\n'))});
    }
}

void ControllaLunghezze(const std::vector<RigaCampo> &Righe)
{
    for (const RigaCampo &r : Righe) {
        // The whole list is checked before any transaction opens, so one overlong row means
        // nothing is written. Sizes count UTF-16 units.
        if (r.Nome.size() > LunghezzaNome || r.Condizione.size() > LunghezzaCondizione)
            throw ErroreStorico(
                QStringLiteral("Impossibile salvare la query nello storico: il campo %1 supera la lunghezza consentita")
                    .arg(r.Nome));
    }
}

std::vector<RigaCampo> RecuperaQuery(db::Database &Db, qint32 Codice1, double Codice2)
{
    db::Transaction tr(Db, db::kConcurrencyNowait);
    tr.start();
    std::vector<RigaCampo> righe = LeggiQuery(tr, Codice1, Codice2);
    // Rolled back because nothing was written.
    tr.rollback();
    return righe;
}

void SalvaQuerySuStorico(db::Database &Db, qint32 Codice1, double Codice2, const std::vector<RigaCampo> &Righe)
{
    ControllaLunghezze(Righe);
    db::Transaction tr(Db, db::kConcurrencyNowait);
    db::TransactionGuard guardia(tr);
    // Deleting before inserting also drops stored rows that are no longer in the list.
    CancellaCodici(tr, TabellaStoInt, Codice1, Codice2);
    InserisciRighe(tr, Codice1, Codice2, Righe);
    guardia.commit();
}

double SalvaNuovoLivello(db::Database &Db, const std::vector<RigaCampo> &Righe)
{
    ControllaLunghezze(Righe);
    // tentato is the last number that failed. Taking max(massimo, tentato) + 1 moves past it even
    // when MAX does not see the other user's row. MAX 4, a collision on 5, MAX still 4 next time:
    // the retry uses 6.
    double tentato = 0;
    // Each conflict is a number someone else holds: bounded by the users at work.
    for (int tentativo = 0;; ++tentativo) {
        db::Transaction tr(Db, db::kConcurrencyNowait);
        db::TransactionGuard guardia(tr);
        // The next free number, read in the transaction that inserts.
        db::Statement st(tr, QStringList{QStringLiteral("SELECT MAX(Codice2) FROM ") + db::NomeSQL(TabellaStoInt),
                                         QStringLiteral("WHERE Codice1=2000")});
        st.execute();
        // With no levels, MAX is NULL, so the first number is 1.
        const double massimo = st.fetch() && !st.field(0).isNull() ? st.field(0).asDouble() : 0;
        const double numero = std::max(massimo, tentato) + 1;
        try {
            InserisciRighe(tr, CodiceLivelli, numero, Righe);
            guardia.commit();
            return numero;
        } catch (const db::DbError &e) {
            // Other errors are rethrown at once. A conflict on the attempt with tentativo 100 is
            // rethrown, which allows 101 attempts.
            if (!(e.isDuplicateKey() || e.isLockConflict()) || tentativo >= 100)
                throw;
            // The next iteration starts a new transaction and guard.
            tentato = numero;
        }
    }
}

std::vector<RigaAspetto> RecuperaAspetto(db::Database &Db, qint32 Codice1, double Codice2)
{
    db::Transaction tr(Db, db::kConcurrencyNowait);
    tr.start();
    // Codice1 and Codice2 are fixed by the WHERE, so the order is NCampo.
    db::Statement st(tr, QStringList{QStringLiteral("SELECT NCampo, NomeCampo, Dim, Vis, Pos, Raggruppa FROM ")
                                         + db::NomeSQL(TabellaStoAsp),
                                     QStringLiteral("WHERE (Codice1=:C1)AND"), QStringLiteral("(Codice2=:C2)"),
                                     QStringLiteral("ORDER BY CODICE1,CODICE2,NCampo")});
    st.param(QStringLiteral("C1")) = db::Value(Codice1);
    st.param(QStringLiteral("C2")) = db::Value(Codice2);
    st.execute();
    std::vector<RigaAspetto> righe;
    while (st.fetch())
        righe.push_back({int(st.field(0).asInt()), st.field(1).asString(), int(st.field(2).asInt()),
                         int(st.field(3).asInt()), int(st.field(4).asInt()), int(st.field(5).asInt())});
    return righe;
}

void SalvaAspettoSuStorico(db::Database &Db, qint32 Codice1, double Codice2, const std::vector<RigaAspetto> &Righe)
{
    // Layout rows are not length-checked; only the name is cut, below.
    db::Transaction tr(Db, db::kConcurrencyNowait);
    db::TransactionGuard guardia(tr);
    CancellaCodici(tr, TabellaStoAsp, Codice1, Codice2);
    db::Statement st(tr, QStringList{QStringLiteral("INSERT INTO ") + db::NomeSQL(TabellaStoAsp)
                                         + QStringLiteral(" (CODICE1,CODICE2,NCAMPO,NOMECAMPO,DIM,VIS,POS,RAGGRUPPA)"),
                                     QStringLiteral("VALUES(:C1,:C2,:NCAMPO,:NOME,:DIM,:VIS,:POS,:RAGGRUPPA)")});
    for (const RigaAspetto &r : Righe) {
        st.param(QStringLiteral("C1")) = db::Value(Codice1);
        st.param(QStringLiteral("C2")) = db::Value(Codice2);
        st.param(QStringLiteral("NCAMPO")) = db::Value(r.NCampo);
        // An answer column's name may be longer than the archive keeps.
        st.param(QStringLiteral("NOME")) = db::Value(r.NomeCampo.left(LunghezzaNome));
        st.param(QStringLiteral("DIM")) = db::Value(r.Dim);
        st.param(QStringLiteral("VIS")) = db::Value(r.Vis);
        st.param(QStringLiteral("POS")) = db::Value(r.Pos);
        st.param(QStringLiteral("RAGGRUPPA")) = db::Value(r.Raggruppa);
        st.execute();
    }
    guardia.commit();
}

void EliminaLivello(db::Database &Db, double Livello, qint32 PrimaCodice1, double PrimaCodice2)
{
    db::Transaction tr(Db, db::kConcurrencyNowait);
    db::TransactionGuard guardia(tr);
    // The list is read in the deleting transaction, so removing the link and the level commit
    // together. Every "QUERY SUCCESSIVA" row whose number equals Livello is dropped.
    std::vector<RigaCampo> prima = LeggiQuery(tr, PrimaCodice1, PrimaCodice2);
    std::erase_if(prima, [Livello](const RigaCampo &r) {
        return r.Nome == NomeQuerySuccessiva && r.Condizione.toDouble() == Livello;
    });
    // The list is rewritten whole, with each row keeping its Numero, so gaps remain: rows 1, 2, 3
    // without 2 are stored as 1, 3.
    CancellaCodici(tr, TabellaStoInt, PrimaCodice1, PrimaCodice2);
    InserisciRighe(tr, PrimaCodice1, PrimaCodice2, prima);
    // The level's list and layout both live under CodiceLivelli with the level as Codice2.
    CancellaCodici(tr, TabellaStoInt, CodiceLivelli, Livello);
    CancellaCodici(tr, TabellaStoAsp, CodiceLivelli, Livello);
    guardia.commit();
}

// The first row with Mostra Successiva and the given name wins. Its trimmed condition is parsed,
// and text that is not a number gives 0.
double NumeroRigaSuccessiva(const std::vector<RigaCampo> &Righe, const QString &Nome)
{
    for (const RigaCampo &r : Righe)
        if (r.Mostra == mostra::Successiva && r.Nome == Nome)
            return r.Condizione.trimmed().toDouble();
    return 0;
}

} // namespace melvorn::query
