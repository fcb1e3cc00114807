#pragma once

#include "dbutil/Statement.h"
#include "query/CostruttoreSql.h"
#include "query/StoricoQuery.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace melvorn::db {
class Database;
class Transaction;
} // namespace melvorn::db

namespace melvorn::query {

class TListaCampi;
class TRispostaQuery;
enum class Procedura;

// The table a query window is opened on: its name and its fields.
struct TabellaQuery
{
    QString Nome;
    std::vector<db::ColumnInfo> Campi;
};
// Describes the table (SELECT * FROM "Nome", prepared, never run). Throws
// db::DbError when the table cannot be read.
TabellaQuery ApriTabella(db::Transaction &Transazione, const QString &Nome);
// The names of the database's own tables (no system tables, no views), in
// alphabetical order.
QStringList TabelleUtente(db::Transaction &Transazione);
// The names of a table's fields in field order. Throws db::DbError with the
// engine's text when there is no such table.
QStringList CampiTabella(db::Transaction &Transazione, const QString &Tabella);

// The stored-query archive of a window: off in every window the system
// opens; its codes and table name travel with the run.
struct ArchivioQuery
{
    bool Attivo = false;
    qint32 Codice1 = 0;
    double Codice2 = 0;
    QString Nome;
};

inline const QString MessaggioSintassi =
    QStringLiteral("Si prega di verificare la sintassi delle condizioni o dei collegamenti");

// The answer table of a successive query: "TMP_RSUCC" + user + "_" + level,
// both with four digits.
QString NomeRispostaSuccessiva(qint32 Utente, int Livello);

// The query engine: fills the field list from a table, builds the statement
// of the field list (or the UNION of its side-by-side queries), runs it on
// the answer and tells whether it worked. Knows the field types of the
// tables in the query, each described once per run.
class TMotoreQuery
{
public:
    // Transazione: the window's transaction on its database, in which the
    // answer runs and the tables are described.
    TMotoreQuery(qint32 NumeroUtente, db::Transaction &Transazione, TListaCampi &Lista, QString NomeTabella,
                 int Livello, QString Ditta, QString DirectoryLavoro, QString DirectoryBin);
    virtual ~TMotoreQuery();
    TMotoreQuery(const TMotoreQuery &) = delete;
    TMotoreQuery &operator=(const TMotoreQuery &) = delete;

    // Build-only: the next run writes the statement to the memo instead of
    // running it. The window's run command clears it.
    bool SoloCostruzione = false;
    // An ORDER BY was added to the answer's statement after the run.
    bool OrderByAggiunto = false;
    // The sort and totals code of each answer column, by its place in the
    // statement; as many as the answer has columns (CodiciRaggruppa.h).
    std::vector<int> Raggruppa;

    // The digits of a column's code, by the column's place (from 0); a
    // column beyond the answer's reads 0.
    static int EstraiPosizioneOrdinamento(int Codice);
    int TipoRaggruppamento(int Campo) const;
    void AggTipoRaggruppamento(int Campo, QChar Cifra);
    bool ControlloSuTotali(int Campo) const;

    // One row per field of the table, in field order: Numero 1, 2, ...,
    // Mostra 1, no condition.
    void RiempiTabIntTmp(TListaCampi &Lista, const TabellaQuery &Tabella);
    // Brings the stored queries linked into the list up to date: for each
    // header "XXXXXXXX.XXX", the table STOQUER names for the code its
    // condition starts with is made from the chain's answer when missing.
    // True when every one could; else shows "Errore di esecuzione query
    // collegate".
    bool TestQueryCollegate(TListaCampi &Lista, const QString &NomeArchivio);
    // Builds and runs the query of the list, or the UNION of its queries
    // when it holds side-by-side ones. On failure shows MessaggioSintassi,
    // leaves the answer closed and returns false.
    bool EseguiInterrogazione(int Livello, TListaCampi &Lista, const QString &NomeTabella, TRispostaQuery &Risposta,
                              bool Affiancata, const ArchivioQuery &Archivio = {});
    // The statement of the rows whose Numero lies between Primo and Ultimo,
    // opened on the answer (or written to the memo); false when it fails.
    // Running sums and integer parts are filled after it (not in build-only
    // mode), the answer then showing their local table.
    bool Interroga(int Primo, int Ultimo, TListaCampi &Lista, TRispostaQuery &Risposta, const QString &Tabella);
    // Running sums of the rows' SOMMAPROG expressions, integer parts of
    // their INTEROKVT ones: the answer's statement (or local table) copied
    // into "SUMPROG.DB" / "INTERO.DB" under the work folder with the new
    // columns, which the answer then shows. False when it could not be done:
    // a bad expression or a failing local table is shown here, a failing
    // statement is left to the caller (UltimoErrore).
    bool EseguiSommaProg(TRispostaQuery &Risposta, const std::vector<RigaCampo> &Righe);
    bool EseguiIntero(TRispostaQuery &Risposta, const std::vector<RigaCampo> &Righe);
    // The statement of the rows over Tabella, side-by-side queries joined
    // by UNION; running sums and integer parts left out.
    QStringList StatementDi(const std::vector<RigaCampo> &Righe, const QString &Tabella);
    // Makes the answer table of a successive level anew ("TMP_RSUCC" + user
    // + "_" + level) with the columns of the statement, made unique, and
    // fills it with one INSERT ... SELECT, each step committed in a
    // transaction of its own. Throws db::DbError.
    void CreaRispostaSuccessiva(const QStringList &Select, int Livello);
    void CreaTabellaDaSelect(const QStringList &Select, const QString &Tabella);
    // Runs the stored query of the code and its successive levels, each
    // level's answer kept in its "RSUCC" table; Select is the last level's
    // statement. False (shown) when a level fails.
    bool OttieniUltimaRisposta(int Codice, QStringList &Select);
    // The answer's rows into the level's table: its statement, or row by
    // row when it shows a local table.
    void CreaRispostaSuccessiva(TRispostaQuery &Risposta, int Livello);
    // Runs the stored successive levels again after the list of level
    // Livello changed (Righe): each level's answer table made anew from the
    // one before. False when a level cannot run any more.
    bool ModificaStoQuerySucc(const std::vector<RigaCampo> &Righe, int Livello);
    // On closing with a changed list that has stored levels: asks to store
    // it, stores it and runs the levels again; when they no longer run,
    // offers to put the stored list back. Throws ErroreStorico (a row that
    // does not fit, nothing stored) and db::DbError.
    void ValidazioneNuovaRisposta(db::Database &Db, qint32 Codice1, double Codice2, int Livello);

    // The stored answer layout (archive on): after a successful run, when
    // the layout stored under the archive's codes names the answer's
    // columns, its codes and sort are applied and its rows kept here for
    // the window; else empty.
    std::vector<RigaAspetto> AspettoStorico;
    bool EsisteAspettoCompatibile(const ArchivioQuery &Archivio, const TRispostaQuery &Risposta,
                                  std::vector<RigaAspetto> &Righe);
    // The codes from the rows, the answer sorted again on their key.
    void RecuperaAspettodaStorico(TRispostaQuery &Risposta, const std::vector<RigaAspetto> &Righe);
    // Every code 0, then each row's Raggruppa at its NCampo.
    void InizializzaRaggruppa(const std::vector<RigaAspetto> &Righe);

    // The field's type code (0 when it is not found) and declared length.
    // Each table is described once and kept until the next run or
    // NuoveDescrizioni.
    int DeterminaTipoCampo(const QString &Nome) { return DescriviCampo(Nome).Tipo; }
    InfoCampo DescriviCampo(const QString &Nome);
    // The level whose answer table unqualified names are looked up in.
    void ImpostaLivello(int Livello)
    {
        m_livello = Livello;
        NuoveDescrizioni();
    }
    // The next look-up describes its table afresh.
    void NuoveDescrizioni() { m_descrizioni.clear(); }

    // The statement of the last build-only run, apostrophes doubled.
    const QStringList &Memo() const { return m_memo; }
    // The engine's text of the last failure.
    const QString &UltimoErrore() const { return m_errore; }
    // The widget messages are shown over.
    void SetGenitoreMessaggi(QWidget *Genitore) { m_genitore = Genitore; }

protected:
    virtual void ScriviMemo(const QStringList &Righe) { m_memo = Righe; }

private:
    // A table's fields by their upper-case name.
    using Descrizione = QHash<QString, InfoCampo>;

    TCostruttoreSql Costruttore(const QString &Tabella);
    const Descrizione &Descrivi(const QString &Tabella);
    // The table of the nearest header above the first row of a qualified
    // name, for every such name of the list.
    const QHash<QString, QString> &TabelleDeiNomi();
    bool EseguiUnione(const std::vector<RigaCampo> &Righe, TRispostaQuery &Risposta, const QString &Tabella);
    bool EseguiProcedura(Procedura P, TRispostaQuery &Risposta, const std::vector<RigaCampo> &Righe);
    // Puts the statement into the answer and opens it, or into the memo.
    bool ApriRisposta(TRispostaQuery &Risposta, const QStringList &Righe);

    qint32 m_utente;
    db::Transaction &m_tr;
    TListaCampi &m_lista;
    QString m_nomeTabella;
    int m_livello;
    QString m_ditta;
    QString m_directoryLavoro;
    QString m_directoryBin;
    QWidget *m_genitore = nullptr;
    std::map<QString, Descrizione> m_descrizioni;
    QHash<QString, QString> m_tabelleDeiNomi;
    QString m_tabellaBase; // the table of unqualified names while a chain runs
    quint64 m_versioneNomi = ~quint64(0); // of the list m_tabelleDeiNomi was worked out from
    QStringList m_memo;
    QString m_errore;
    bool m_erroreMostrato = false; // the failure's own message has been shown
};

} // namespace melvorn::query
