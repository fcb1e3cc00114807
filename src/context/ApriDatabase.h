#pragma once

#include <QString>

class QWidget;

namespace melvorn::db {
class Database;
}

namespace melvorn {

// How ApriDatabase reaches the engine: attach and create under a database
// name. Both throw db::DbError. Tests put a recording one in its place.
class DatabaseConnector
{
public:
    virtual ~DatabaseConnector() = default;
    virtual void attach(db::Database &DB, const QString &Nome, const QString &User, const QString &Password) = 0;
    // Creates with page size 4096 and SQL dialect 3, leaving DB attached.
    virtual void create(db::Database &DB, const QString &Nome, const QString &User, const QString &Password) = 0;
};

// The Firebird client library.
DatabaseConnector &engineConnector();

// Default file name, user and password of the suite's databases.
inline const QString kNomeFileArchivio = QStringLiteral("archivio.fdb");
inline const QString kUtenteDefault = QStringLiteral("SYSDBA");
inline const QString kPasswordDefault = QStringLiteral("quartzfen");

// What the last ConnettiDatabase of an ApriDatabase ended with.
struct EsitoConnessione
{
    bool connesso = false;
    bool creato = false;
    // The engine refused for a reason other than a missing file (wrong
    // password, server down, file in use, alias): nothing was created.
    bool rifiutato = false;
    QString messaggioMotore;
};

enum class Creazione { SeMancante, Mai };

// Opens the database FileName (default "archivio.fdb") in Folder following
// Folder's dati.ini: server and alias, then the server's shared folder, then
// the folder itself (a network folder translated to the server's own path),
// then a server and drive letter asked of the user. A database is created
// only where the engine says that its file does not exist; when the last
// attempt was refused for another reason, the engine's message is shown.
// Folder ends with a separator. True when DB is attached on return.
bool ApriDatabase(db::Database &DB, const QString &Folder, const QString &FileName, const QString &User,
                  const QString &Password, QWidget *Owner = nullptr, DatabaseConnector *Connector = nullptr);

// Attaches DB to the database file Percorso the way ApriDatabase reaches it
// from the dati.ini beside it (its server and alias, then the file itself,
// then the file on that server), but never creating it and never asking.
// True when DB is attached; Esito keeps how the last attempt ended.
bool ApriDatabaseEsistente(db::Database &DB, const QString &Percorso, const QString &User, const QString &Password,
                           EsitoConnessione *Esito = nullptr);

// Attaches DB to Path, or Server:Path with Drive replacing the drive letter
// of a path of the form "X:..."; creates it (message "Effettuata creazione
// data base") when the engine says the file does not exist and creation is
// allowed.
bool ConnettiDatabase(db::Database &DB, const QString &Path, const QString &Server, const QString &Drive,
                      const QString &User, const QString &Password, Creazione creazione = Creazione::SeMancante,
                      DatabaseConnector *Connector = nullptr, EsitoConnessione *Esito = nullptr);

// Translates a network folder \\server\share\rest into the server's own
// path (server:X:\rest for a drive shared by its letter, server:
// PercorsoNelServer for a named share). True when a warning was shown and
// opening must stop.
bool ConvertiPercorsoRete(const QString &Folder, const QString &PercorsoNelServer, QString &Percorso,
                          bool &ShareConNome);

// The database file a stored path names: "archivio.fdb" in it when it names
// a folder (an existing one, or a path ending with a separator).
QString FileDatabase(const QString &Percorso);

// Server and drive letter from Folder's dati.ini; when there is no server,
// asks the user for them (dialog TUlmIn2Form) and writes them to dati.ini.
void ChiediServerDatabase(QString &Server, QString &Drive, const QString &Folder, QWidget *Owner,
                          QString &Risposta);

} // namespace melvorn
