/*
 * Turns the field list into SQL through TCostruttoreSql, runs it into a TRispostaQuery, and copies
 * answers into database tables for successor levels and for linked stored queries. Field types
 * come from two caches: Descrivi's per-table descriptions, and TabelleDeiNomi's alias-to-table
 * map, which is rebuilt when the list's version changes. NuoveDescrizioni is called after each
 * change of level or base table, before statements are built again. Database errors are caught and
 * kept in m_errore, and the routine answers false. Routines that show their own message set
 * m_erroreMostrato, so EseguiInterrogazione adds the generic syntax warning only when none was
 * shown. Lists with queries set beside are split into segments; each is built on its own and
 * joined by UnisciSegmenti.
 */
#include "query/MotoreQuery.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/TextRoutines.h"
#include "dbutil/Transaction.h"
#include "platform/Messages.h"
#include "dbutil/FileRoutines.h"
#include "dbutil/LocalTable.h"
#include "platform/Paths.h"
#include "query/CodiciRaggruppa.h"
#include "query/ListaCampi.h"
#include "query/RispostaQuery.h"
#include "query/SommaProg.h"
#include "query/StoricoQuery.h"

#include <QSet>

namespace melvorn::query {

TabellaQuery ApriTabella(db::Transaction &Transazione, const QString &Nome)
{
    // The statement is only prepared, to read column descriptions; nothing is fetched, and an
    // unknown table makes the prepare fail.
    db::Statement st(Transazione, QStringLiteral("SELECT * FROM ") + db::NomeSQL(Nome));
    st.prepare();
    return {Nome, st.columns()};
}

QStringList TabelleUtente(db::Transaction &Transazione)
{
    // User tables only: system relations and views are left out. TRIM strips the padding of stored
    // names, and ORDER BY 1 sorts by name.
    db::Statement st(Transazione, QStringList{QStringLiteral("SELECT TRIM(RDB$RELATION_NAME)"),
                                              QStringLiteral("FROM RDB$RELATIONS"),
                                              QStringLiteral("WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"),
                                              QStringLiteral("ORDER BY 1")});
    st.execute();
    QStringList nomi;
    while (st.fetch())
        nomi << st.field(0).asString();
    return nomi;
}

QStringList CampiTabella(db::Transaction &Transazione, const QString &Tabella)
{
    // Columns come in their defined order; the table name is bound as a parameter.
    db::Statement st(Transazione, QStringList{QStringLiteral("SELECT TRIM(RDB$FIELD_NAME)"),
                                              QStringLiteral("FROM RDB$RELATION_FIELDS"),
                                              QStringLiteral("WHERE RDB$RELATION_NAME = :TABELLA"),
                                              QStringLiteral("ORDER BY RDB$FIELD_POSITION")});
    st.param(QStringLiteral("TABELLA")) = db::Value(Tabella);
    st.execute();
    QStringList campi;
    while (st.fetch())
        campi << st.field(0).asString();
    // Every table has a field: none means no table, and the engine says so.
    if (campi.isEmpty())
        ApriTabella(Transazione, Tabella);
    return campi;
}

QString NomeRispostaSuccessiva(qint32 Utente, int Livello)
{
    // Both numbers are left-padded to four places with '0': user 7 at level 2 gives
    // "TMP_RSUCC0007_0002".
    return QStringLiteral("TMP_RSUCC") + dbutil::RiempiASinistra(QString::number(Utente), 4, QLatin1Char('0'))
        + QLatin1Char('_') + dbutil::RiempiASinistra(QString::number(Livello), 4, QLatin1Char('0'));
}

TMotoreQuery::TMotoreQuery(qint32 NumeroUtente, db::Transaction &Transazione, TListaCampi &Lista, QString NomeTabella,
                           int Livello, QString Ditta, QString DirectoryLavoro, QString DirectoryBin)
    : m_utente(NumeroUtente), m_tr(Transazione), m_lista(Lista), m_nomeTabella(std::move(NomeTabella)),
      m_livello(Livello), m_ditta(std::move(Ditta)), m_directoryLavoro(std::move(DirectoryLavoro)),
      m_directoryBin(std::move(DirectoryBin))
{
}

TMotoreQuery::~TMotoreQuery() = default;

void TMotoreQuery::RiempiTabIntTmp(TListaCampi &Lista, const TabellaQuery &Tabella)
{
    // Appendi needs the loading flag; the guard restores the earlier value when the routine
    // returns. Numbers start at 1, and every column starts shown.
    TListaCampi::Caricamento caricamento(Lista);
    Lista.Svuota();
    int numero = 0;
    for (const db::ColumnInfo &c : Tabella.Campi)
        Lista.Appendi({++numero, c.name, mostra::Mostrato, QString()});
}

// The catalogue's folder (Percorso, after the archive name) named where a
// local answer table lived; the answer table lives on the database here.
bool TMotoreQuery::TestQueryCollegate(TListaCampi &Lista, const QString &)
{
    bool risultato = true;
    for (const RigaCampo &r : Lista.TutteLeRighe()) {
        // Only headers with this placeholder name stand for a linked stored query; every other row
        // is skipped.
        if (!mostra::Testata(r.Mostra) || r.Nome != QLatin1String("XXXXXXXX.XXX"))
            continue;
        QString testo = r.Condizione.left(4);
        // At most four leading zeros are stripped: "0012" gives 12, and "0000" gives an empty
        // text, which is rejected below.
        for (int zeri = 0; zeri < 4 && testo.startsWith(QLatin1Char('0')); ++zeri)
            testo.remove(0, 1);
        bool numero = false;
        const int codice = testo.toInt(&numero);
        // A code that is no number, or that the catalogue lacks, has no table to fill.
        if (!numero || testo.isEmpty()) {
            // A failed row marks the result false but does not stop the scan; the message is shown
            // once, after the loop.
            risultato = false;
            continue;
        }
        try {
            // A separate no-wait transaction reads the catalogue row and is rolled back once
            // TABELLA has been read.
            db::Transaction tr(m_tr.database(), db::kConcurrencyNowait);
            tr.start();
            db::Statement st(tr, QStringList{QStringLiteral("SELECT * FROM \"STOQUER\""),
                                             QStringLiteral("WHERE CODICE=:CODICE")});
            st.param(QStringLiteral("CODICE")) = db::Value(codice);
            st.execute();
            if (!st.fetch()) {
                risultato = false;
                continue;
            }
            QString tabella;
            const std::vector<db::ColumnInfo> &colonne = st.columns();
            // TABELLA is found by name, ignoring case, rather than by position.
            for (size_t c = 0; c < colonne.size(); ++c)
                if (colonne[c].name.compare(QLatin1String("TABELLA"), Qt::CaseInsensitive) == 0)
                    tabella = st.field(int(c)).asString().trimmed();
            tr.rollback();
            if (tabella.isEmpty()) {
                risultato = false;
                continue;
            }
            // A table that already exists is kept as it is and is not refilled.
            if (db::EsisteTabella(tabella.toUpper(), m_tr.database()))
                continue;
            QStringList ultima;
            if (!OttieniUltimaRisposta(codice, ultima)) {
                risultato = false;
                continue;
            }
            CreaTabellaDaSelect(ultima, tabella);
        } catch (const db::DbError &e) {
            m_errore = e.message();
            risultato = false;
        }
    }
    if (!risultato)
        messages::error(QStringLiteral("Errore di esecuzione query collegate"), {}, m_genitore);
    return risultato;
}

bool TMotoreQuery::OttieniUltimaRisposta(int Codice, QStringList &Select)
{
    // m_tabellaBase is saved here and restored on both success and failure, and the descriptions
    // are renewed to match.
    const QString tabellaPrima = m_tabellaBase;
    bool riuscita = true;
    try {
        std::vector<RigaCampo> righe = RecuperaQuery(m_tr.database(), 0, Codice);
        if (righe.empty())
            throw db::DbError(QStringLiteral("OttieniUltimaRisposta"), QStringLiteral("no stored query %1").arg(Codice));
        m_tabellaBase = m_nomeTabella;
        // Walks the chain of successor queries: level 0 reads the main table, and each later
        // stored query reads the table the level before it filled. The loop ends when
        // NumeroRigaSuccessiva gives 0, leaving Select with the last level's statement.
        for (int livello = 0;; ++livello) {
            NuoveDescrizioni();
            Select = StatementDi(righe, m_tabellaBase);
            db::Transaction tr(m_tr.database());
            tr.start();
            // The prepare makes an invalid level fail before any table is built from it.
            db::Statement(tr, Select).prepare();
            const double prossimo = NumeroRigaSuccessiva(righe, NomeQuerySuccessiva);
            if (prossimo == 0)
                break;
            // The code and the level each keep two digits: code 123 at level 0 gives "RSUCC2300".
            const QString rsucc = QStringLiteral("RSUCC%1%2")
                                      .arg(Codice % 100, 2, 10, QLatin1Char('0'))
                                      .arg(livello % 100, 2, 10, QLatin1Char('0'));
            CreaTabellaDaSelect(Select, rsucc);
            righe = RecuperaQuery(m_tr.database(), CodiceLivelli, prossimo);
            m_tabellaBase = rsucc;
        }
    } catch (const db::DbError &e) {
        m_errore = e.message();
        riuscita = false;
    }
    m_tabellaBase = tabellaPrima;
    NuoveDescrizioni();
    if (!riuscita)
        messages::error(QStringLiteral("Errore in esecuzione della query collegata"), {}, m_genitore);
    return riuscita;
}

namespace {

// The answer's column names as a table can take them: each once, quoted.
QStringList NomiColonneUnici(const QStringList &Nomi)
{
    QStringList out;
    QSet<QString> usati;
    for (int i = 0; i < Nomi.size(); ++i) {
        // Names are upper-cased; an empty one becomes CAMPO plus its position, and repeats gain
        // _2, _3: ["A", "a", ""] gives A, A_2, CAMPO3, each quoted.
        const QString base = Nomi[i].isEmpty() ? QStringLiteral("CAMPO%1").arg(i + 1) : Nomi[i].toUpper();
        QString nome = base;
        for (int n = 2; usati.contains(nome); ++n)
            nome = base + QLatin1Char('_') + QString::number(n);
        usati.insert(nome);
        out << db::NomeSQL(nome);
    }
    return out;
}

QString TipoDaKind(const ColonnaRisposta &c)
{
    switch (c.Tipo) {
    // A text column gets at least width 1; SmallInt widens to INTEGER, and any kind not listed
    // becomes DOUBLE PRECISION.
    case db::FieldKind::String: return QStringLiteral("VARCHAR(%1)").arg(std::max(1, c.Larghezza));
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer: return QStringLiteral("INTEGER");
    case db::FieldKind::LargeInt: return QStringLiteral("BIGINT");
    case db::FieldKind::Date: return QStringLiteral("DATE");
    case db::FieldKind::Time: return QStringLiteral("TIME");
    case db::FieldKind::DateTime: return QStringLiteral("TIMESTAMP");
    case db::FieldKind::Memo: return QStringLiteral("BLOB SUB_TYPE TEXT");
    case db::FieldKind::Blob: return QStringLiteral("BLOB");
    case db::FieldKind::Boolean: return QStringLiteral("BOOLEAN");
    default: return QStringLiteral("DOUBLE PRECISION");
    }
}

// Drops the table when it exists and creates it with the columns, each
// step committed.
void CreaTabellaRisposta(db::Database &Db, const QString &Tabella, const QStringList &Colonne)
{
    // An existing table of that name is dropped, so an older answer is replaced, not appended to.
    if (db::EsisteTabella(Tabella, Db))
        db::runStatements(Db, {QStringLiteral("DROP TABLE ") + db::NomeSQL(Tabella)});
    db::runStatements(Db, {QStringLiteral("CREATE TABLE ") + db::NomeSQL(Tabella) + QStringLiteral(" (")
                           + Colonne.join(QStringLiteral(", ")) + QLatin1Char(')')});
}

} // namespace

QStringList TMotoreQuery::StatementDi(const std::vector<RigaCampo> &Righe, const QString &Tabella)
{
    const TCostruttoreSql costruttore = Costruttore(Tabella);
    const std::vector<Segmento> segmenti = SegmentiAffiancati(Righe);
    // One segment is built as a whole; with several, each is built from its own rows and the parts
    // are joined.
    if (segmenti.size() < 2)
        return costruttore.Costruisci(Righe).Righe;
    std::vector<QStringList> parti;
    for (const Segmento &s : segmenti)
        parti.push_back(costruttore.Costruisci(RigheTra(Righe, s.Primo, s.Ultimo)).Righe);
    return UnisciSegmenti(parti);
}

void TMotoreQuery::CreaRispostaSuccessiva(const QStringList &Select, int Livello)
{
    CreaTabellaDaSelect(Select, NomeRispostaSuccessiva(m_utente, Livello));
}

void TMotoreQuery::CreaTabellaDaSelect(const QStringList &Select, const QString &tabella)
{
    db::Database &database = m_tr.database();
    std::vector<db::ColumnInfo> colonne;
    {
        db::Transaction tr(database);
        tr.start();
        db::Statement st(tr, Select);
        st.prepare();
        colonne = st.columns();
    }
    QStringList nomi;
    // Columns take the select's aliases, made unique and quoted, so the table and the insert list
    // name them alike.
    for (const db::ColumnInfo &c : colonne)
        nomi << c.alias;
    nomi = NomiColonneUnici(nomi);
    QStringList definizioni;
    for (size_t c = 0; c < colonne.size(); ++c)
        definizioni << nomi[int(c)] + QLatin1Char(' ') + colonne[c].ddlType();
    CreaTabellaRisposta(database, tabella, definizioni);
    db::Transaction tr(database);
    db::TransactionGuard guardia(tr);
    db::Statement st(tr, QStringList{QStringLiteral("INSERT INTO ") + db::NomeSQL(tabella) + QStringLiteral(" (")
                                         + nomi.join(QStringLiteral(", ")) + QLatin1Char(')')}
                             + Select);
    // Parameter parsing is off, so the copied select text reaches the engine as it stands.
    st.setParseParams(false);
    st.execute();
    // The copy is committed only after the insert has run.
    guardia.commit();
}

void TMotoreQuery::CreaRispostaSuccessiva(TRispostaQuery &Risposta, int Livello)
{
    // An answer that is not a local table is rebuilt from its SQL; a local one is copied value by
    // value.
    if (!Risposta.TabellaLocale()) {
        CreaRispostaSuccessiva(Risposta.SQL(), Livello);
        return;
    }
    QStringList nomi;
    for (int c = 0; c < Risposta.FieldCount(); ++c)
        nomi << Risposta.FieldName(c);
    nomi = NomiColonneUnici(nomi);
    QStringList definizioni, segnaposti;
    for (int c = 0; c < Risposta.FieldCount(); ++c) {
        definizioni << nomi[c] + QLatin1Char(' ')
                + TipoDaKind({nomi[c], Risposta.FieldKind(c), Risposta.DisplayWidth(c)});
        segnaposti << QStringLiteral("?");
    }
    const QString tabella = NomeRispostaSuccessiva(m_utente, Livello);
    db::Database &database = m_tr.database();
    CreaTabellaRisposta(database, tabella, definizioni);
    db::Transaction tr(database);
    db::TransactionGuard guardia(tr);
    db::Statement st(tr, QStringLiteral("INSERT INTO ") + db::NomeSQL(tabella) + QStringLiteral(" (")
                             + nomi.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                             + segnaposti.join(QStringLiteral(", ")) + QLatin1Char(')'));
    // One prepared insert with positional parameters is run once per record, and all records are
    // committed together at the end.
    for (int r = 0; r < Risposta.RecordCount(); ++r) {
        for (int c = 0; c < Risposta.FieldCount(); ++c)
            st.param(c) = Risposta.Valore(r, c);
        st.execute();
    }
    guardia.commit();
}

bool TMotoreQuery::ModificaStoQuerySucc(const std::vector<RigaCampo> &Righe, int Livello)
{
    const int livelloPrima = m_livello;
    std::vector<RigaCampo> righe = Righe;
    try {
        // From Livello on, each level's answer is written to its table, then the next stored query
        // is prepared against that table to check it still runs. Starting at 0, level 0 reads the
        // main table into the _0000 table, and the next query is checked against _0000.
        for (int livello = Livello;; ++livello) {
            const double prossimo = NumeroRigaSuccessiva(righe, NomeQuerySuccessiva);
            if (prossimo == 0)
                break;
            m_livello = livello;
            NuoveDescrizioni();
            // Level 0 reads the main table; level n reads the answer table of level n-1.
            const QString tabella = livello == 0 ? m_nomeTabella : NomeRispostaSuccessiva(m_utente, livello - 1);
            CreaRispostaSuccessiva(StatementDi(righe, tabella), livello);
            righe = RecuperaQuery(m_tr.database(), CodiceLivelli, prossimo);
            // The level's own statement must still run on the new answer.
            m_livello = livello + 1;
            NuoveDescrizioni();
            db::Transaction tr(m_tr.database());
            tr.start();
            db::Statement(tr, StatementDi(righe, NomeRispostaSuccessiva(m_utente, livello))).prepare();
        }
    } catch (const db::DbError &e) {
        m_errore = e.message();
        // m_livello is restored on both paths, with fresh descriptions, so later builds use the
        // caller's level.
        m_livello = livelloPrima;
        NuoveDescrizioni();
        return false;
    }
    m_livello = livelloPrima;
    NuoveDescrizioni();
    return true;
}

void TMotoreQuery::ValidazioneNuovaRisposta(db::Database &Db, qint32 Codice1, double Codice2, int Livello)
{
    const std::vector<RigaCampo> salvate = RecuperaQuery(Db, Codice1, Codice2);
    const std::vector<RigaCampo> righe = m_lista.TutteLeRighe();
    // An unchanged list asks nothing and saves nothing.
    if (salvate == righe)
        return;
    if (!messages::confirm(QStringLiteral("Aggiornare lo storico interrogazioni?"), {}, m_genitore))
        return;
    // The new rows are stored before the chain is checked; if the chain fails and the user agrees,
    // the old rows are stored again.
    SalvaQuerySuStorico(Db, Codice1, Codice2, righe);
    if (ModificaStoQuerySucc(righe, Livello))
        return;
    if (!messages::confirm(QStringLiteral("Attenzione: non è possibile eseguire le modifiche apportate;"
                                          "Ripristino la query iniziale cancellando tali cambiamenti?"),
                           {}, m_genitore))
        return;
    SalvaQuerySuStorico(Db, Codice1, Codice2, salvate);
    // Sostituisci refuses outside loading, hence the guard around it.
    TListaCampi::Caricamento caricamento(m_lista);
    m_lista.Sostituisci(salvate);
}

int TMotoreQuery::EstraiPosizioneOrdinamento(int Codice) { return query::EstraiPosizioneOrdinamento(Codice); }

int TMotoreQuery::TipoRaggruppamento(int Campo) const
{
    // A field out of range has code 0.
    return Campo >= 0 && size_t(Campo) < Raggruppa.size() ? CodiceTipoRaggruppamento(Raggruppa[size_t(Campo)]) : 0;
}

void TMotoreQuery::AggTipoRaggruppamento(int Campo, QChar Cifra)
{
    if (Campo < 0)
        return;
    // Raggruppa grows with zero codes so any field from 0 up can be set: size 3 with Campo 5
    // becomes size 6.
    if (size_t(Campo) >= Raggruppa.size())
        Raggruppa.resize(size_t(Campo) + 1, 0);
    Raggruppa[size_t(Campo)] = CodiceConTipoRaggruppamento(Raggruppa[size_t(Campo)], Cifra);
}

bool TMotoreQuery::ControlloSuTotali(int Campo) const
{
    return Campo >= 0 && size_t(Campo) < Raggruppa.size() && CodiceTotale(Raggruppa[size_t(Campo)]);
}

TCostruttoreSql TMotoreQuery::Costruttore(const QString &Tabella)
{
    // The builder's callback captures this, so the builder must not outlive the engine.
    return TCostruttoreSql(Tabella, [this](const QString &Nome) { return DescriviCampo(Nome); });
}

const TMotoreQuery::Descrizione &TMotoreQuery::Descrivi(const QString &Tabella)
{
    auto it = m_descrizioni.find(Tabella);
    if (it != m_descrizioni.end())
        return it->second;
    // The first request for a table opens it and caches its fields by upper-cased name, with a
    // length only for text fields.
    Descrizione campi;
    try {
        for (const db::ColumnInfo &c : ApriTabella(m_tr, Tabella).Campi) {
            const db::FieldKind kind = c.kind();
            campi.insert(c.name.toUpper(), {TipoCampoDaKind(kind), kind == db::FieldKind::String ? int(c.length) : 0});
        }
    } catch (const db::DbError &) {
        // An unknown table has no fields: its names are of no known type,
        // and the statement that names it fails with the run's message.
    }
    // A table that failed to open is cached with no fields, so later lookups give the default
    // InfoCampo until the cache is cleared.
    return m_descrizioni.emplace(Tabella, std::move(campi)).first->second;
}

const QHash<QString, QString> &TMotoreQuery::TabelleDeiNomi()
{
    // The map is rebuilt only when the list's version has moved since the last build.
    if (m_versioneNomi == m_lista.Versione())
        return m_tabelleDeiNomi;
    m_tabelleDeiNomi.clear();
    QString tabella;
    bool testata = false;
    for (int i = 0; i < m_lista.Righe(); ++i) {
        const RigaCampo r = m_lista.Riga(i);
        if (mostra::Testata(r.Mostra)) {
            // Each header sets the table for the qualified names below it: under "CLIENTI = B",
            // the name "B.NOME" maps to CLIENTI.
            tabella = r.Nome.section(QStringLiteral(" = "), 0, 0);
            testata = true;
        }
        // A name above every header has no table.
        if (NomeQualificato(r.Nome) && !m_tabelleDeiNomi.contains(r.Nome))
            m_tabelleDeiNomi.insert(r.Nome, testata ? tabella : QString());
    }
    m_versioneNomi = m_lista.Versione();
    return m_tabelleDeiNomi;
}

InfoCampo TMotoreQuery::DescriviCampo(const QString &Nome)
{
    QString tabella, campo;
    if (NomeQualificato(Nome)) {
        const QHash<QString, QString> &tabelle = TabelleDeiNomi();
        const auto it = tabelle.constFind(Nome);
        // A qualified name with no table, or an unknown one, gives the default InfoCampo.
        if (it == tabelle.constEnd() || it->isEmpty())
            return {};
        tabella = *it;
        // The alias and its point are dropped: "B.NOME" is looked up as NOME.
        campo = Nome.mid(2);
    } else {
        // An unqualified name belongs to the base table when one is set, else to the main table at
        // level 0 or to the previous level's answer table.
        if (!m_tabellaBase.isEmpty())
            tabella = m_tabellaBase;
        else
            tabella = m_livello == 0 ? m_nomeTabella : NomeRispostaSuccessiva(m_utente, m_livello - 1);
        campo = Nome;
    }
    return Descrivi(tabella).value(campo.toUpper());
}

bool TMotoreQuery::EseguiInterrogazione(int Livello, TListaCampi &Lista, const QString &NomeTabella,
                                        TRispostaQuery &Risposta, bool Affiancata, const ArchivioQuery &Archivio)
{
    // Level and table are set and the descriptions renewed before any statement is built, so types
    // are read from the right table.
    m_livello = Livello;
    m_nomeTabella = NomeTabella;
    NuoveDescrizioni();
    m_errore.clear();
    m_erroreMostrato = false;
    const QString tabella = Livello == 0 ? NomeTabella : NomeRispostaSuccessiva(m_utente, Livello - 1);
    const std::vector<RigaCampo> righe = Lista.TutteLeRighe();
    bool riuscita = false;
    if (Affiancata)
        riuscita = EseguiUnione(righe, Risposta, tabella);
    else if (!righe.empty())
        riuscita = Interroga(righe.front().Numero, righe.back().Numero, Lista, Risposta, tabella);
    if (!riuscita) {
        // On failure the answer is closed; the generic warning appears only when no specific
        // message was shown already.
        Risposta.Close();
        if (!m_erroreMostrato)
            messages::warning(MessaggioSintassi, {}, m_genitore);
        return false;
    }
    if (!SoloCostruzione)
        Raggruppa.resize(size_t(Risposta.FieldCount()), 0);
    AspettoStorico.clear();
    if (Archivio.Attivo && !SoloCostruzione) {
        std::vector<RigaAspetto> aspetto;
        try {
            if (EsisteAspettoCompatibile(Archivio, Risposta, aspetto))
                RecuperaAspettodaStorico(Risposta, aspetto);
        } catch (const db::DbError &e) {
            // The answer stands; only its stored look is lost.
            messages::error(e.message(), {}, m_genitore);
        }
    }
    return true;
}

bool TMotoreQuery::EsisteAspettoCompatibile(const ArchivioQuery &Archivio, const TRispostaQuery &Risposta,
                                            std::vector<RigaAspetto> &Righe)
{
    Righe = RecuperaAspetto(m_tr.database(), Archivio.Codice1, Archivio.Codice2);
    // The stored look fits only with one row per field of the answer.
    if (Righe.empty() || Righe.size() != size_t(Risposta.FieldCount()))
        return false;
    for (const RigaAspetto &r : Righe)
        if (r.NCampo < 1 || r.NCampo > Risposta.FieldCount()
            || r.NomeCampo != Risposta.FieldName(r.NCampo - 1).left(r.NomeCampo.size()))
            return false;
    return true;
}

void TMotoreQuery::InizializzaRaggruppa(const std::vector<RigaAspetto> &Righe)
{
    // Every code is cleared, and the vector holds at least 256 entries before the stored codes go
    // in at their 1-based NCampo.
    Raggruppa.assign(std::max<size_t>(Raggruppa.size(), 256), 0);
    for (const RigaAspetto &r : Righe)
        if (r.NCampo >= 1 && size_t(r.NCampo) <= Raggruppa.size())
            Raggruppa[size_t(r.NCampo - 1)] = r.Raggruppa;
}

void TMotoreQuery::RecuperaAspettodaStorico(TRispostaQuery &Risposta, const std::vector<RigaAspetto> &Righe)
{
    InizializzaRaggruppa(Righe);
    // Codes beyond the answer's fields are dropped before the ORDER BY lines are worked out.
    Raggruppa.resize(size_t(Risposta.FieldCount()));
    const QStringList ordinamento = RigheOrderBy(Raggruppa);
    if (!ordinamento.isEmpty()) {
        Risposta.Close();
        Risposta.SQL() << ordinamento;
        try {
            Risposta.Open();
        } catch (const db::DbError &) {
            // The answer goes back to its own order.
            TogliOrderBy(Risposta.SQL());
            Risposta.Open();
            throw;
        }
        // Set only when the ordered answer opened.
        OrderByAggiunto = true;
    }
    AspettoStorico = Righe;
}

bool TMotoreQuery::Interroga(int Primo, int Ultimo, TListaCampi &Lista, TRispostaQuery &Risposta,
                             const QString &Tabella)
{
    OrderByAggiunto = false;
    // Only the rows numbered from Primo to Ultimo are built.
    const std::vector<RigaCampo> righe = RigheTra(Lista.TutteLeRighe(), Primo, Ultimo);
    const StatementQuery st = Costruttore(Tabella).Costruisci(righe);
    // Copying the statement runs nothing: the procedures are left out.
    if (SoloCostruzione || !(st.SommaProg || st.Intero))
        return ApriRisposta(Risposta, st.Righe);
    Risposta.NuovoStatement(st.Righe);
    if (st.SommaProg && !EseguiSommaProg(Risposta, righe))
        return false;
    // Running sums come first; when they leave the answer showing a local table, the integer parts
    // are read from that table.
    return !st.Intero || EseguiIntero(Risposta, righe);
}

bool TMotoreQuery::EseguiSommaProg(TRispostaQuery &Risposta, const std::vector<RigaCampo> &Righe)
{
    return EseguiProcedura(Procedura::SommaProg, Risposta, Righe);
}

bool TMotoreQuery::EseguiIntero(TRispostaQuery &Risposta, const std::vector<RigaCampo> &Righe)
{
    return EseguiProcedura(Procedura::Intero, Risposta, Righe);
}

bool TMotoreQuery::EseguiProcedura(Procedura P, TRispostaQuery &Risposta, const std::vector<RigaCampo> &Righe)
{
    // The rows to copy: the local table the answer already shows, or its statement.
    std::vector<ColonnaRisposta> colonne;
    std::vector<db::ColumnInfo> descrizioni;
    std::unique_ptr<db::Statement> cursore;
    // A local answer that is open is read row by row from itself; any other answer is read through
    // a cursor on its SQL.
    const bool locale = Risposta.TabellaLocale() && Risposta.Active();
    if (locale) {
        for (int c = 0; c < Risposta.FieldCount(); ++c)
            colonne.push_back({Risposta.FieldName(c), Risposta.FieldKind(c), Risposta.DisplayWidth(c)});
    } else {
        try {
            cursore = std::make_unique<db::Statement>(m_tr, Risposta.SQL());
            cursore->prepare();
            descrizioni = cursore->columns();
        } catch (const db::DbError &e) {
            m_errore = e.message();
            return false;
        }
        for (const db::ColumnInfo &c : descrizioni)
            colonne.push_back(ColonnaDaDescrizione(c));
    }

    std::vector<ColonnaProcedura> nuove;
    try {
        // ColonneProcedura may reject the rows with its own message, which is shown here rather
        // than stored in m_errore.
        nuove = ColonneProcedura(P, Righe, colonne);
    } catch (const ErroreProcedura &e) {
        messages::warning(e.Messaggio(), {}, m_genitore);
        m_erroreMostrato = true;
        return false;
    }

    try {
        if (!locale) {
            // Sorted on the running sums' list when it works; else as it comes.
            const QString ordinamento = P == Procedura::SommaProg ? OrdinamentoSommaProg(Righe) : QString();
            bool ordinato = false;
            if (!ordinamento.isEmpty()) {
                auto ordinata = std::make_unique<db::Statement>(
                    m_tr, Risposta.SQL() + QStringList{QStringLiteral("ORDER BY"), ordinamento});
                try {
                    ordinata->execute();
                    cursore = std::move(ordinata);
                    ordinato = true;
                } catch (const db::DbError &) {
                    messages::warning(QStringLiteral("Errore impostazioni campi ordinamento! Verificare e correggere"), {},
                                      m_genitore);
                }
            }
            // With no ordering, or an ordering that failed after its warning, the cursor on the
            // plain SQL runs instead.
            if (!ordinato)
                cursore->execute();
        }

        std::vector<ColonnaRisposta> colonneTabella = colonne;
        std::vector<db::LocalField> campi;
        for (size_t c = 0; c < colonne.size(); ++c)
            campi.push_back(CampoLocale(colonne[c], c < descrizioni.size() ? &descrizioni[c] : nullptr));
        for (const ColonnaProcedura &n : nuove) {
            // Each procedure column is appended as a Float after the original columns.
            colonneTabella.push_back({n.Nome, db::FieldKind::Float, db::displayWidthOf(db::FieldKind::Float, 0, 0)});
            campi.push_back({n.Nome, db::FieldKind::Float, 0});
        }
        TTabellaProcedura tabella(paths::joinPath(m_directoryLavoro, CartellaProcedura(P)), TabellaProcedura(P),
                                  std::move(colonneTabella), campi);
        const size_t n = colonne.size();
        std::vector<SommaProgressiva> somme(nuove.size());
        // The local row count is read once, before the loop starts.
        const int righeLocali = locale ? Risposta.RecordCount() : 0;
        for (int r = 0;; ++r) {
            std::vector<db::Value> riga;
            riga.reserve(n + nuove.size());
            if (locale) {
                if (r >= righeLocali)
                    break;
                for (size_t c = 0; c < n; ++c)
                    riga.push_back(Risposta.Valore(r, int(c)));
            } else {
                if (!cursore->fetch())
                    break;
                for (size_t c = 0; c < n; ++c)
                    riga.push_back(cursore->field(int(c)).value());
            }
            for (size_t k = 0; k < nuove.size(); ++k) {
                // Campo points into the row's original columns, which always come before the
                // appended ones.
                const db::Value &v = riga[size_t(nuove[k].Campo)];
                if (P == Procedura::SommaProg) {
                    // A sum carries on across rows in fetch order: values 5, 3 and 2 give 5, 8 and
                    // 10.
                    somme[k].Aggiungi(v);
                    riga.push_back(somme[k].Valore());
                } else {
                    riga.push_back(ParteIntera(v));
                }
            }
            tabella.Aggiungi(std::move(riga));
        }
        // The cursor is released before the finished table replaces the answer.
        cursore.reset();
        Risposta.MostraTabella(tabella.Chiudi());
    } catch (const db::DbError &e) {
        m_errore = e.message();
        return false;
    } catch (const db::LocalTableError &e) {
        messages::error(e.message(), {}, m_genitore);
        m_erroreMostrato = true;
        return false;
    } catch (const dbutil::FileError &e) {
        messages::error(e.message(), {}, m_genitore);
        m_erroreMostrato = true;
        return false;
    }
    return true;
}

bool TMotoreQuery::ApriRisposta(TRispostaQuery &Risposta, const QStringList &Righe)
{
    Risposta.NuovoStatement(Righe);
    // When only building, the statement is written to the memo and nothing is opened.
    if (SoloCostruzione) {
        ScriviMemo(RigheMemo(Righe));
        return true;
    }
    try {
        Risposta.Open();
    } catch (const db::DbError &e) {
        m_errore = e.message();
        return false;
    }
    return true;
}

bool TMotoreQuery::EseguiUnione(const std::vector<RigaCampo> &Righe, TRispostaQuery &Risposta, const QString &Tabella)
{
    OrderByAggiunto = false;
    const TCostruttoreSql costruttore = Costruttore(Tabella);
    std::vector<QStringList> segmenti;
    for (const Segmento &s : SegmentiAffiancati(Righe)) {
        const StatementQuery st = costruttore.Costruisci(RigheTra(Righe, s.Primo, s.Ultimo));
        if (!SoloCostruzione) {
            // Running sums and integer parts belong to one answer, not to a union.
            if (st.SommaProg || st.Intero)
                return false;
            try {
                // Each segment is prepared on its own, so a bad segment fails before the union is
                // opened.
                db::Statement(m_tr, st.Righe).prepare();
            } catch (const db::DbError &e) {
                m_errore = e.message();
                return false;
            }
        }
        segmenti.push_back(st.Righe);
    }
    return ApriRisposta(Risposta, UnisciSegmenti(segmenti));
}

} // namespace melvorn::query
