/*
 * Holds one call's context: the users database and its transaction, the company's main database
 * with a concurrency transaction, and an in-memory settings table. The constructor opens the users
 * database and defines the settings columns. NumUser and Ditta, set by SetUserPerNum, key every
 * parameter read and write. Parameter writes go to TABQUORVEL and then rebuild the user's INI text
 * in UTENTI.QUORVEL. TABX writes reuse IBTransaction1's snapshot and check the latest committed
 * rows before inserting. After a conflict they end that transaction, so later calls see what is
 * stored now.
 */
#include "context/TabXForm.h"

#include "context/ApriDatabase.h"
#include "context/ReportedError.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <initializer_list>
#include <utility>

namespace melvorn {

namespace {

using Parametri = std::initializer_list<std::pair<const char *, db::Value>>;

// Binds each named value to the parameter of the same name; a name the statement lacks is left to
// db::Statement to handle.
void imposta(db::Statement &st, Parametri parametri)
{
    for (const auto &[nome, valore] : parametri)
        st.param(QString::fromLatin1(nome)) = valore;
}

// The first column of the first row, when there is one and it is not empty.
QString primoValore(db::Transaction &tr, const QStringList &sql, Parametri parametri)
{
    // Starts the transaction when it is idle, so callers can read right after a commit.
    tr.ensureStarted();
    db::Statement st(tr);
    st.setSql(sql);
    imposta(st, parametri);
    st.execute();
    // No row and a NULL first column both give an empty string. An empty stored text also comes
    // back empty, so callers cannot tell these cases apart.
    if (!st.fetch() || st.field(0).isNull())
        return {};
    return st.field(0).asString();
}

// Unlike primoValore, this does not start the transaction: callers run it inside a transaction
// they have already started or guarded.
void esegui(db::Transaction &tr, const QStringList &sql, Parametri parametri)
{
    db::Statement st(tr);
    st.setSql(sql);
    imposta(st, parametri);
    st.execute();
}

// An empty text is stored as NULL, not as an empty string.
db::Value testoONull(const QString &testo) { return testo.isEmpty() ? db::Value() : db::Value(testo); }

const QString kNome = QStringLiteral("Nome");
const QString kTesto = QStringLiteral("Testo");
const QString kMemo = QStringLiteral("Memo");

// A field of the first in-memory setting named Nome (exact); empty when none.
QString leggi(db::MemTable &tabella, const QString &Nome, const QString &campo)
{
    const auto riga = tabella.locate({kNome}, {db::Value(Nome)});
    return riga ? tabella.value(*riga, campo).toString() : QString();
}

void scrivi(db::MemTable &tabella, const QString &Nome, const QString &campo, const QString &valore)
{
    // Writing a name that has no row creates nothing; only Inserisci adds rows.
    if (!tabella.locate({kNome}, {db::Value(Nome)}))
        return;
    tabella.edit();
    tabella.setText(campo, valore);
    tabella.post();
}

// DDL run once by CreaTabScriptSeManca. Its primary key allows one script per project, form,
// context and user.
const QStringList kTabScript{
    QStringLiteral("CREATE TABLE TABSCRIPT("),
    QStringLiteral("PROGETTO VARCHAR(15) NOT NULL,"),
    QStringLiteral("SCRIPTFORM VARCHAR(15) NOT NULL,"),
    QStringLiteral("CONTESTO SMALLINT NOT NULL,"),
    QStringLiteral("UTENTE VARCHAR(15) NOT NULL,"),
    QStringLiteral("DESCRIZIONESITUAZIONE BLOB,"),
    QStringLiteral("SCRIPT BLOB,"),
    QStringLiteral("MODIFICATODAUTENTE SMALLINT,"),
    QStringLiteral("DATAULTIMAMODIFICA DATE,"),
    QStringLiteral("STATUS SMALLINT,"),
    QStringLiteral("CONSTRAINT ULMTAB_CHIAVEPRIMARIA PRIMARY KEY (PROGETTO,SCRIPTFORM,CONTESTO,UTENTE));"),
};

} // namespace

// IBDatabase1 and IBDatabaseUser are declared before their transactions, so each database exists
// when its transaction is bound to it. Neither database is open yet at this point.
TTabXForm::TTabXForm(QObject *AOwner)
    : QObject(AOwner),
      IBTransaction1(IBDatabase1, db::kConcurrencyNowait),
      TransazioneUser(IBDatabaseUser)
{
    setObjectName(QStringLiteral("TabXForm"));
    const QString host = paths::hostDir();
    SetVerde(paths::toLocalPath(paths::joinPath(host, QStringLiteral("Grafica\\Verde.bmp"))));
    SetRosso(paths::toLocalPath(paths::joinPath(host, QStringLiteral("Grafica\\Rosso.bmp"))));

    // The folder is created when missing, so that ApriDatabase can place user.fdb in it.
    const QString cartellaUtenti = paths::toLocalPath(paths::joinPath(host, QStringLiteral("user")));
    if (!QFileInfo(cartellaUtenti).isDir())
        QDir().mkpath(cartellaUtenti);
    // The error is shown first and then thrown as ReportedError, so whoever catches it shows
    // nothing more.
    if (!ApriDatabase(IBDatabaseUser, cartellaUtenti + QLatin1Char('/'), QStringLiteral("user.fdb"), {}, {})) {
        messages::error(QStringLiteral("Errore inizializzazione database utenti"));
        throw ReportedError(QStringLiteral("Errore inizializzazione database utenti"));
    }
    // Needs the users database open, so it must follow ApriDatabase.
    CreaTabScriptSeManca();

    MemTabX.addField(QStringLiteral("Codice"), db::FieldKind::Integer, 0, true);
    MemTabX.addField(QStringLiteral("Tipo"), db::FieldKind::String, 10);
    MemTabX.addField(kNome, db::FieldKind::String, 64);
    MemTabX.addField(QStringLiteral("Numero"), db::FieldKind::LargeInt);
    // No cut: a folder path may well be longer than TABX's 128 characters.
    MemTabX.addField(kTesto, db::FieldKind::String);
    MemTabX.addField(QStringLiteral("Data"), db::FieldKind::Date);
    MemTabX.addField(kMemo, db::FieldKind::Memo);
    MemTabX.addField(QStringLiteral("Livello1"), db::FieldKind::SmallInt);
    MemTabX.addField(QStringLiteral("Livello2"), db::FieldKind::SmallInt);
    MemTabX.addField(QStringLiteral("Utente"), db::FieldKind::SmallInt);
}

TTabXForm::~TTabXForm() = default;

// A name found in RDB$RELATIONS means the table exists. Only an empty result leads to CREATE.
void TTabXForm::CreaTabScriptSeManca()
{
    const QString trovata = primoValore(TransazioneUser,
                                        {QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"),
                                         QStringLiteral("WHERE RDB$RELATION_NAME='TABSCRIPT'")},
                                        {});
    if (!trovata.isEmpty())
        return;
    // The guard rolls back when execute throws, so a failed CREATE leaves no open work behind.
    try {
        db::TransactionGuard guard(TransazioneUser);
        db::Statement st(TransazioneUser);
        // The DDL is sent as written, without scanning it for parameters.
        st.setParseParams(false);
        st.setSql(kTabScript);
        st.execute();
        guard.commit();
    } catch (const db::DbError &e) {
        // The table may be created by someone else between the check and the CREATE, so "already
        // exists" is not reported.
        if (!e.isAlreadyExists()) // another user has just made it
            messages::error(QStringLiteral("Errore interno di CREATE: impossibile creare la tabella TABSCRIPT"));
    }
}

// Committing any active work and starting again gives later reads a fresh view of what other users
// have committed.
void TTabXForm::RiavviaTransazioneUser()
{
    if (TransazioneUser.isActive())
        TransazioneUser.commit();
    TransazioneUser.start();
}

// NumUser is set even when no such user exists, so later parameter reads use N anyway.
bool TTabXForm::SetUserPerNum(qint32 N)
{
    NumUser = N;
    const QStringList perCodice{QStringLiteral("SELECT NOMEUTENTE FROM UTENTI"), QStringLiteral("WHERE (CODICE=:CODICE)")};
    NomeUser = primoValore(TransazioneUser, perCodice, {{"CODICE", QString::number(N)}});
    // Looked up by the name just read. For an unknown user the name is empty and so is the
    // password.
    PwdUser = primoValore(TransazioneUser,
                          {QStringLiteral("SELECT PWDUTENTE FROM UTENTI"), QStringLiteral("WHERE (NOMEUTENTE=:NOMEUTENTE)")},
                          {{"NOMEUTENTE", NomeUser}});
    const QString nome = primoValore(TransazioneUser, perCodice, {{"CODICE", QString::number(N)}});
    // Ditta is read in a fresh transaction, after the previous reads are committed.
    RiavviaTransazioneUser();
    Ditta = primoValore(TransazioneUser,
                        {QStringLiteral("SELECT DITTA FROM UTENTI"), QStringLiteral("WHERE (NOMEUTENTE=:NOMEUTENTE)")},
                        {{"NOMEUTENTE", nome}});
    // Only the name decides success; an empty company still counts as a known user.
    return !NomeUser.isEmpty();
}

QString TTabXForm::GetV(const QString &Nome) { return leggi(MemTabX, Nome, kTesto); }

void TTabXForm::SetV(const QString &Nome, const QString &Testo) { scrivi(MemTabX, Nome, kTesto, Testo); }

QString TTabXForm::GetM(const QString &Nome) { return leggi(MemTabX, Nome, kMemo); }

void TTabXForm::SetM(const QString &Nome, const QString &Memo) { scrivi(MemTabX, Nome, kMemo, Memo); }

// Example: Utente "3" or " 3 " becomes the integer key 3, "abc" stays a text key, and "" becomes
// NULL. So rows match on the typed value, while a new row stores Utente exactly as given.
void TTabXForm::Inserisci(const QString &Tipo, const QString &Nome, const QString &Numero, const QString &Testo,
                          const QString &Data, const QString &Memo, const QString &Livello1,
                          const QString &Livello2, const QString &Utente)
{
    bool numero = false;
    const qlonglong utente = Utente.trimmed().toLongLong(&numero);
    const db::Value chiaveUtente = Utente.isEmpty() ? db::Value() : numero ? db::Value(utente) : db::Value(Utente);
    if (MemTabX.locate({QStringLiteral("Tipo"), kNome, QStringLiteral("Utente")},
                       {db::Value(Tipo), db::Value(Nome), chiaveUtente})) {
        MemTabX.edit();
    } else {
        MemTabX.append();
        MemTabX.setText(QStringLiteral("Tipo"), Tipo);
        MemTabX.setText(kNome, Nome);
        MemTabX.setText(QStringLiteral("Utente"), Utente);
    }
    MemTabX.setText(QStringLiteral("Numero"), Numero);
    MemTabX.setText(kTesto, Testo);
    MemTabX.setText(QStringLiteral("Data"), Data);
    MemTabX.setText(kMemo, Memo);
    MemTabX.setText(QStringLiteral("Livello1"), Livello1);
    MemTabX.setText(QStringLiteral("Livello2"), Livello2);
    MemTabX.post();
}

// Scoped to the current NumUser and to Ditta as the heading. Gives an empty string when the
// parameter is missing or NULL.
QString TTabXForm::CaricaParametro(const QString &Parametro)
{
    return primoValore(TransazioneUser,
                       {QStringLiteral("SELECT VALORE FROM TABQUORVEL WHERE"), QStringLiteral("(UTENTE=:UTENTE)AND"),
                        QStringLiteral("(INTESTAZIONE=:INTESTAZIONE)AND"), QStringLiteral("(PARAMETRO=:PARAMETRO)")},
                       {{"UTENTE", QString::number(NumUser)}, {"INTESTAZIONE", Ditta}, {"PARAMETRO", Parametro}});
}

bool TTabXForm::ScriviParametroQuorvel(const QString &Intestazione, const QString &Parametro,
                                       const QString &Valore)
{
    // The restart lets the existence check see rows other users committed. The guard then rolls
    // back any write that does not commit.
    RiavviaTransazioneUser();
    db::TransactionGuard guard(TransazioneUser);
    const QString utente = QString::number(NumUser);
    db::Statement cerca(TransazioneUser);
    cerca.setSql({QStringLiteral("SELECT * FROM TABQUORVEL WHERE"), QStringLiteral("(UTENTE=:UTENTE)AND"),
                  QStringLiteral("(INTESTAZIONE=:INTESTAZIONE)AND"), QStringLiteral("(PARAMETRO=:PARAMETRO)")});
    imposta(cerca, {{"UTENTE", utente}, {"INTESTAZIONE", Intestazione}, {"PARAMETRO", Parametro}});
    cerca.execute();
    const bool esiste = cerca.fetch();
    // Closed before the write runs on the same transaction.
    cerca.close();

    // A failed write is shown and rolled back (by the guard); the INI text stays as it was.
    auto scrivi = [&](const QStringList &sql, Parametri parametri, const QString &errore) {
        try {
            esegui(TransazioneUser, sql, parametri);
            guard.commit();
            return true;
        } catch (const db::TestoNonMemorizzabile &e) {
            // Only the value is typed; the user knows it by the parameter's name.
            messages::error(db::TestoNonMemorizzabile::frase(Parametro, e.caratteri()));
            return false;
        } catch (const db::DbError &e) {
            qWarning("melvorn: %s", e.what());
            messages::error(errore);
            return false;
        }
    };
    bool scritto = false;
    if (!esiste) {
        const QString massimo = primoValore(
            TransazioneUser,
            {QStringLiteral("SELECT MAX(PROGRESSIVO) FROM TABQUORVEL"), QStringLiteral("WHERE (UTENTE=:UTENTE)")},
            {{"UTENTE", utente}});
        // MAX over no rows gives an empty result, so the first parameter gets 1. With a largest
        // PROGRESSIVO of 7, the new row gets 8.
        const qint64 progressivo = massimo.isEmpty() ? 1 : massimo.toLongLong() + 1;
        scritto = scrivi({QStringLiteral("INSERT INTO TABQUORVEL (UTENTE,INTESTAZIONE,PARAMETRO,VALORE,"),
                          QStringLiteral("PROGRESSIVO) VALUES("), QStringLiteral(":UTENTE,"),
                          QStringLiteral(":INTESTAZIONE,"), QStringLiteral(":PARAMETRO,"), QStringLiteral(":VALORE,"),
                          QStringLiteral(":PROGRESSIVO)")},
                         {{"UTENTE", utente},
                          {"INTESTAZIONE", Intestazione},
                          {"PARAMETRO", Parametro},
                          {"VALORE", testoONull(Valore)},
                          {"PROGRESSIVO", QString::number(progressivo)}},
                         QStringLiteral("Errore interno di INSERT: impossibile aggiornare la tabella dei parametri"));
    } else {
        scritto = scrivi({QStringLiteral("UPDATE TABQUORVEL SET"), QStringLiteral("VALORE=:VALORE"),
                          QStringLiteral("WHERE (UTENTE=:UTENTE)AND"), QStringLiteral("(INTESTAZIONE=:INTESTAZIONE)AND"),
                          QStringLiteral("(PARAMETRO=:PARAMETRO)")},
                         {{"VALORE", testoONull(Valore)},
                          {"UTENTE", utente},
                          {"INTESTAZIONE", Intestazione},
                          {"PARAMETRO", Parametro}},
                         QStringLiteral("Errore interno di UPDATE: impossibile aggiornare la tabella dei parametri"));
    }
    if (!scritto)
        return false;
    // Runs only after a committed write and rebuilds the whole INI text from the table.
    return ScriviQuorvel(NumUser);
}

bool TTabXForm::ScriviQuorvel(qint32 N)
{
    const QString utente = QString::number(N);
    // Restarted so the rebuild reads every committed row, including the write just made.
    RiavviaTransazioneUser();
    db::TransactionGuard guard(TransazioneUser);
    db::Statement righe(TransazioneUser);
    // Ordering by INTESTAZIONE groups each heading's rows together, so one "[heading]" line opens
    // each group.
    righe.setSql({QStringLiteral("SELECT * FROM TABQUORVEL WHERE"), QStringLiteral("(UTENTE=:UTENTE)AND"),
                  QStringLiteral("(INTESTAZIONE IS NOT NULL)"),
                  QStringLiteral("ORDER BY INTESTAZIONE,PROGRESSIVO,UTENTE")});
    imposta(righe, {{"UTENTE", utente}});
    righe.execute();
    QString testo;
    QString ultimaIntestazione;
    while (righe.fetch()) {
        const QString intestazione = righe.field(QStringLiteral("INTESTAZIONE")).asString();
        const QString parametro = righe.field(QStringLiteral("PARAMETRO")).asString();
        QString riga;
        bool tieni = true;
        // Example: rows (A,p1,v1), (A,p2,v2), (B,p3,v3) give "[A]\np1=v1\np2=v2\n[B]\np3=v3\n". An
        // empty heading drops only the row that switches to it.
        if (intestazione != ultimaIntestazione) {
            if (!intestazione.isEmpty()) {
                riga = QLatin1Char('[') + intestazione + QStringLiteral("]\n");
                ultimaIntestazione = intestazione;
            } else {
                tieni = false;
            }
        }
        // A row with no parameter name still adds its heading line, followed by an empty line.
        if (!parametro.isEmpty())
            riga += parametro + QLatin1Char('=') + righe.field(QStringLiteral("VALORE")).asString();
        if (tieni)
            testo += riga + QLatin1Char('\n');
    }
    righe.close();
    try {
        esegui(TransazioneUser,
               {QStringLiteral("UPDATE UTENTI SET QUORVEL=:QUORVEL WHERE"), QStringLiteral("CODICE=:CODICE")},
               {{"QUORVEL", testoONull(testo)}, {"CODICE", utente}});
        guard.commit();
    } catch (const db::DbError &e) {
        qWarning("melvorn: %s", e.what());
        messages::error(QStringLiteral("Errore interno di UPDATE: impossibile aggiornare i parametri quorvel dell'utente"));
        return false;
    }
    return true;
}

QString TTabXForm::ValoreTabX(const QString &Nome, bool PerUtente)
{
    // The NOME filter is always applied. UTENTE is added only when PerUtente, so a shared read may
    // match a row of any user.
    QStringList sql{QStringLiteral("SELECT TESTO FROM TABX"), QStringLiteral("WHERE (NOME=:NOME)")};
    if (PerUtente)
        sql << QStringLiteral("AND(UTENTE=:UTENTE)");
    // Reads through IBTransaction1's snapshot, so rows other users committed after it began stay
    // hidden until the transaction ends.
    IBTransaction1.ensureStarted();
    db::Statement st(IBTransaction1);
    st.setSql(sql);
    st.param(QStringLiteral("NOME")) = Nome;
    if (PerUtente)
        st.param(QStringLiteral("UTENTE")) = NumUser;
    st.execute();
    if (!st.fetch() || st.field(0).isNull())
        return {};
    return st.field(0).asString();
}

bool TTabXForm::SettaValoreTabX(const QString &Nome, const QString &Testo, bool PerUtente, const QString &Campo)
{
    QStringList condizione{QStringLiteral("WHERE (NOME=:NOME)")};
    if (PerUtente)
        condizione << QStringLiteral("AND(UTENTE=:UTENTE)");
    QString testo = Testo;
    // Applied to both UPDATE and INSERT, so a value read back holds "´" wherever "'" was written.
    testo.replace(QLatin1Char('\''), QChar(0x00B4)); // peers read the apostrophe back as "´"
    try {
        IBTransaction1.ensureStarted();
        db::Statement cerca(IBTransaction1);
        cerca.setSql(QStringList{QStringLiteral("SELECT * FROM TABX")} + condizione);
        cerca.param(QStringLiteral("NOME")) = Nome;
        if (PerUtente)
            cerca.param(QStringLiteral("UTENTE")) = NumUser;
        cerca.execute();
        const bool esiste = cerca.fetch();
        cerca.close();
        // Missing from this view, but stored by another user since it began:
        // a second row would give the key two values.
        if (!esiste && SalvataDaAltri(condizione, Nome, PerUtente)) {
            qWarning("melvorn: TABX %s not stored: saved meanwhile by another user", qUtf8Printable(Nome));
            m_ErroreTabX = QStringLiteral("salvata nel frattempo da un altro utente");
            ChiudiTransazioneDopoConflitto();
            return false;
        }

        db::Statement scrivi(IBTransaction1);
        if (esiste) {
            scrivi.setSql(QStringList{QStringLiteral("UPDATE TABX SET TESTO=:TESTO")} + condizione);
            scrivi.param(QStringLiteral("TESTO")) = testo;
            if (PerUtente)
                scrivi.param(QStringLiteral("UTENTE")) = NumUser;
        } else {
            // May run CREATE GENERATOR in its own committed transaction. An error other than
            // "already exists" is rethrown and ends up in the catch below.
            AssicuraGeneratoreTabX();
            scrivi.setSql({QStringLiteral("INSERT INTO TABX (CODICE,NOME,TESTO,UTENTE) VALUES("),
                           QStringLiteral("GEN_ID(CODICETABXCOUNTER,1),"), QStringLiteral(":NOME,"),
                           QStringLiteral(":TESTO,"), QStringLiteral(":UTENTE)")});
            scrivi.param(QStringLiteral("TESTO")) = testoONull(testo);
            // A shared setting gets a NULL UTENTE.
            scrivi.param(QStringLiteral("UTENTE")) = PerUtente ? db::Value(NumUser) : db::Value();
        }
        scrivi.param(QStringLiteral("NOME")) = Nome;
        // Gives the name that an unstorable-text error reports: Campo, or Nome when Campo is
        // empty.
        scrivi.nominaCampo(QStringLiteral("TESTO"), Campo.isEmpty() ? Nome : Campo);
        scrivi.execute();
        // Commits the write while keeping IBTransaction1 open for the next call.
        IBTransaction1.commitRetaining();
        m_ErroreTabX.clear();
        return true;
    } catch (const db::DbError &e) {
        qWarning("melvorn: TABX %s not stored: %s", qUtf8Printable(Nome), e.what());
        // The engine's message is kept for ErroreTabX, or what() when that message is empty.
        m_ErroreTabX = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
        // Another user has the row, or saved it after this view began: the
        // view ends (as a save would end it) so that the next attempt, and
        // every later read, sees what is stored now instead of failing again.
        if (e.isLockConflict())
            ChiudiTransazioneDopoConflitto();
        return false;
    }
}

// A separate read-committed transaction sees rows committed after IBTransaction1 began. The guard
// ends it on return.
bool TTabXForm::SalvataDaAltri(const QStringList &Condizione, const QString &Nome, bool PerUtente)
{
    db::Transaction ultima(IBDatabase1, db::kReadCommittedNowait);
    db::TransactionGuard guard(ultima);
    db::Statement cerca(ultima);
    cerca.setSql(QStringList{QStringLiteral("SELECT 1 FROM TABX")} + Condizione);
    cerca.param(QStringLiteral("NOME")) = Nome;
    if (PerUtente)
        cerca.param(QStringLiteral("UTENTE")) = NumUser;
    cerca.execute();
    return cerca.fetch();
}

// The commit ends the stale snapshot. Its failure is only logged, since the caller already returns
// false.
void TTabXForm::ChiudiTransazioneDopoConflitto()
{
    try {
        IBTransaction1.commit();
    } catch (const db::DbError &e) {
        qWarning("melvorn: main transaction not ended after a conflict: %s", e.what());
    }
}

// The generator may be missing on databases that never had a TABX row. It is
// looked for in the running snapshot; when missing there it is made to start
// above the largest code, in a transaction of its own committed before the
// insert draws from it. Another user may have made it meanwhile.
void TTabXForm::AssicuraGeneratoreTabX()
{
    // Runs in IBTransaction1's snapshot, so a generator created by another user after it began is
    // not seen. The CREATE below then reports "already exists", which is ignored.
    db::Statement cerca(IBTransaction1, QStringLiteral(
        "SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='CODICETABXCOUNTER'"));
    cerca.execute();
    if (cerca.fetch())
        return;
    cerca.close();
    try {
        db::Transaction tr(IBDatabase1);
        db::TransactionGuard guard(tr);
        db::Statement massimo(tr, QStringLiteral("SELECT MAX(CODICE) FROM TABX"));
        massimo.execute();
        // START WITH uses the largest CODICE, or 0 when no row is fetched.
        const qint64 ultimo = massimo.fetch() ? massimo.field(0).asInt64() : 0;
        massimo.close();
        db::Statement crea(tr);
        crea.setParseParams(false);
        crea.setSql(QStringLiteral("CREATE GENERATOR CODICETABXCOUNTER START WITH %1").arg(ultimo));
        crea.execute();
        guard.commit();
    } catch (const db::DbError &e) {
        // Any other failure propagates to the caller.
        if (!e.isAlreadyExists())
            throw;
    }
}

bool TTabXForm::ScritturaHandleDiApertura(qint32 IdFinestra, quint64 Handle)
{
    try {
        RiavviaTransazioneUser();
        // Updates the log row for IdFinestra; a missing row updates nothing and still returns
        // true.
        esegui(TransazioneUser,
               {QStringLiteral("UPDATE NELPOLOGFUNZ SET HANDLEFINESTRA=:HANDLEFINESTRA"),
                QStringLiteral("WHERE IDFINESTRA=:IDFINESTRA")},
               {{"HANDLEFINESTRA", QString::number(Handle)}, {"IDFINESTRA", QString::number(IdFinestra)}});
        // Keeps TransazioneUser open after committing. A failure is only logged and returns false.
        TransazioneUser.commitRetaining();
        return true;
    } catch (const db::DbError &e) {
        qWarning("melvorn: window handle not written: %s", e.what());
        return false;
    }
}

bool TTabXForm::ConnettiDatabase1(const QString &Nome)
{
    const QFileInfo file(FileDatabase(GetV(Nome)));
    // The setting's path is split into folder and file name, the form ApriDatabase takes. An empty
    // or unknown setting resolves through FileDatabase.
    const bool ok = ApriDatabase(IBDatabase1, file.path() + QLatin1Char('/'), file.fileName(), {}, {});
    if (!ok)
        messages::error(QStringLiteral("Errore apertura archivio"));
    return ok;
}

} // namespace melvorn
