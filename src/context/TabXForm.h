#pragma once

#include "dbutil/Database.h"
#include "dbutil/MemTable.h"
#include "dbutil/Transaction.h"

#include <QObject>
#include <QString>

namespace melvorn {

// The call context of one entry-point call, never shown: the signed-in user
// and company, the host's users database, the company's main database with
// its transaction, and the in-memory settings. Feature windows read
// IBDatabase1 and Ditta directly.
class TTabXForm final : public QObject
{
    Q_OBJECT
public:
    // Opens (or creates) the users database <host>/user/user.fdb and creates
    // its table TABSCRIPT when missing. Throws ReportedError when the users
    // database cannot be opened (the message has been shown).
    explicit TTabXForm(QObject *AOwner = nullptr);
    ~TTabXForm() override;

    db::Database IBDatabase1;       // the company's main database
    db::Transaction IBTransaction1; // concurrency, no wait
    db::Database IBDatabaseUser;    // the host's users database
    db::Transaction TransazioneUser;
    db::MemTable MemTabX;
    QString Ditta; // the user's company, heading of the user's parameters

    // User. Reads name, password and company of user N (empty when unknown);
    // true when the user exists. Throws db::DbError when UTENTI cannot be read.
    bool SetUserPerNum(qint32 N);
    qint32 GetNumUser() const { return NumUser; }
    QString GetNomeUser() const { return NomeUser; }

    // In-memory settings, found by Nome (exact).
    QString GetV(const QString &Nome);
    void SetV(const QString &Nome, const QString &Testo);
    QString GetM(const QString &Nome);
    void SetM(const QString &Nome, const QString &Memo);
    // Adds a row, or updates the one with the same Tipo, Nome and Utente.
    // Values are given as text; an empty text leaves a number or date empty.
    void Inserisci(const QString &Tipo, const QString &Nome, const QString &Numero, const QString &Testo,
                   const QString &Data, const QString &Memo, const QString &Livello1, const QString &Livello2,
                   const QString &Utente);

    // Company parameters of the users database (TABQUORVEL).
    QString CaricaParametro(const QString &Parametro);
    // Writes one parameter of the user and rebuilds the user's INI text.
    // A failed write is shown, rolled back, and leaves the INI text alone.
    bool ScriviParametroQuorvel(const QString &Intestazione, const QString &Parametro, const QString &Valore);
    // Rebuilds UTENTI.QUORVEL of user N from TABQUORVEL.
    bool ScriviQuorvel(qint32 N);

    // Settings of the main database (TABX). SettaValoreTabX stores an
    // apostrophe as "´", commits retaining, and creates the generator
    // CODICETABXCOUNTER when it is missing; false when the write failed,
    // the engine's reason then in ErroreTabX. A write that conflicts with
    // another user's (a row he holds, or stored after IBTransaction1 began)
    // ends IBTransaction1, so that a new attempt starts from what is stored
    // now. A text the database cannot hold is not stored; the reason names
    // Campo (the input the user typed it in), or Nome when none is given.
    QString ValoreTabX(const QString &Nome, bool PerUtente = false);
    bool SettaValoreTabX(const QString &Nome, const QString &Testo, bool PerUtente = false,
                         const QString &Campo = {});
    const QString &ErroreTabX() const { return m_ErroreTabX; }

    // Writes the window's id into the host's window log row IdFinestra.
    bool ScritturaHandleDiApertura(qint32 IdFinestra, quint64 Handle);

    // Opens IBDatabase1 on the database file named by the in-memory setting
    // Nome (see ApriDatabase); shows "Errore apertura archivio" on failure.
    bool ConnettiDatabase1(const QString &Nome);

    void SetVerde(const QString &Path) { FileVerde = Path; }
    void SetRosso(const QString &Path) { FileRosso = Path; }
    const QString &GetFileVerde() const { return FileVerde; }
    const QString &GetFileRosso() const { return FileRosso; }

private:
    void RiavviaTransazioneUser();
    void CreaTabScriptSeManca();
    void AssicuraGeneratoreTabX();
    bool SalvataDaAltri(const QStringList &Condizione, const QString &Nome, bool PerUtente);
    void ChiudiTransazioneDopoConflitto();

    qint32 NumUser = 0;
    QString NomeUser;
    QString PwdUser;
    QString FileVerde;
    QString FileRosso;
    QString m_ErroreTabX;
};

} // namespace melvorn
