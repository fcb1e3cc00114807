/*
 * Connects a db::Database to the suite's archive as a folder's dati.ini directs. ApriDatabase
 * tries, in turn, a server alias, the server's shared folder, the folder itself (translated by
 * ConvertiPercorsoRete when it is a network path) and finally a server asked of the user through
 * ChiediServerDatabase. Every attempt goes through ConnettiDatabase, which decides whether a
 * missing file may be created. The attempts share one EsitoConnessione, so the refusal message
 * reflects only the last attempt. ApriDatabaseEsistente follows the same order but never creates a
 * file or asks the user.
 */
#include "context/ApriDatabase.h"

#include "context/UlmIn2Form.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace melvorn {

namespace {

const QString kSezione = QStringLiteral("CONFIG");
const QString kNomeServer = QStringLiteral("Nome Server");
const QString kAlias = QStringLiteral("Alias");
const QString kPercorsoDatabase = QStringLiteral("PercorsoDatabase");
const QString kPercorsoNelServer = QStringLiteral("Percorso Nel Server");
const QString kLetteraDisco = QStringLiteral("Lettera Disco Server");
const QString kBackslash = QStringLiteral("\\");

class EngineConnector final : public DatabaseConnector
{
public:
    void attach(db::Database &DB, const QString &Nome, const QString &User, const QString &Password) override
    {
        DB.attach(Nome, User, Password);
    }
    void create(db::Database &DB, const QString &Nome, const QString &User, const QString &Password) override
    {
        DB.create(Nome, User, Password, 4096, 3);
    }
};

// The dati.ini beside the database, in the form the local file system takes.
QString datiIni(const QString &Folder) { return paths::toLocalPath(paths::joinPath(Folder, QStringLiteral("dati.ini"))); }

// The connection file is read as Windows reads it: a value in double quotes
// loses them (Nome Server="srv" names srv).
IniFile leggiDatiIni(const QString &Folder) { return IniFile(datiIni(Folder), IniFile::Quotes::Strip); }

// "C:\dati" is a drive path; "\\srv\x" and a one-character text are not.
bool isDrivePath(const QString &path)
{
    return path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':');
}

// A share path (\\server\share\...) names no file this system can create:
// the engine would take it for a file name in the current folder.
bool isSharePath(const QString &name) { return name.startsWith(QLatin1String("\\\\")); }

} // namespace

// A function-local static: built on the first call and shared by every caller that passes no
// connector.
DatabaseConnector &engineConnector()
{
    static EngineConnector engine;
    return engine;
}

bool ConnettiDatabase(db::Database &DB, const QString &Path, const QString &Server, const QString &Drive,
                      const QString &User, const QString &Password, Creazione creazione,
                      DatabaseConnector *Connector, EsitoConnessione *Esito)
{
    DatabaseConnector &conn = Connector ? *Connector : engineConnector();
    EsitoConnessione esito;
    // A failed detach is only logged, so the new attach still runs.
    if (DB.isConnected()) {
        try {
            DB.detach();
        } catch (const db::DbError &e) {
            qWarning("melvorn: detach before a new connection failed: %s", e.what());
        }
    }
    // An empty user or password falls back to the suite defaults.
    const QString user = User.isEmpty() ? kUtenteDefault : User;
    const QString password = Password.isEmpty() ? kPasswordDefault : Password;
    QString nome = Path;
    // Only the first character of Drive is used, and only when Path begins "X:". For example, Path
    // "C:\dati\archivio.fdb", Server "srv" and Drive "D" give "srv:D:\dati\archivio.fdb".
    if (!Server.isEmpty()) {
        QString path = Path;
        if (!Drive.isEmpty() && isDrivePath(path))
            path[0] = Drive[0];
        nome = Server + QLatin1Char(':') + path;
    }

    bool mancante = false;
    try {
        conn.attach(DB, nome, user, password);
        esito.connesso = true;
    } catch (const db::DbError &e) {
        mancante = e.isFileMissing();
        esito.messaggioMotore = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
        // Creation is tried only when the engine reports a missing file, creation is allowed and
        // the name is not a share path; in every other case the failure counts as a refusal.
        esito.rifiutato = !mancante || creazione == Creazione::Mai || isSharePath(nome);
    }
    if (!esito.connesso && !esito.rifiutato) {
        try {
            conn.create(DB, nome, user, password);
            esito.connesso = esito.creato = true;
            messages::information(QStringLiteral("Effettuata creazione data base"));
        } catch (const db::DbError &e) {
            esito.messaggioMotore = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
        }
    }
    // Esito is overwritten with this call's outcome alone.
    if (Esito)
        *Esito = esito;
    return esito.connesso;
}

bool ConvertiPercorsoRete(const QString &Folder, const QString &PercorsoNelServer, QString &Percorso,
                          bool &ShareConNome)
{
    // Trace for "\\srv\C\dati\": the server is "srv", the rest is "C\dati\" and the share is "C".
    QString s = Folder.mid(2);
    const QString server = s.section(kBackslash, 0, 0);
    s = s.mid(server.size() + 1);
    const QString share = s.section(kBackslash, 0, 0);
    // A share name longer than one character is a named share, not a drive letter. With
    // PercorsoNelServer "D:\arch" the result is "srv:D:\arch". ShareConNome is only ever set to
    // true, so the caller must start it at false.
    if (share.size() > 1) {
        ShareConNome = true;
        if (PercorsoNelServer.isEmpty()) {
            messages::warning(
                QStringLiteral("Attenzione: il disco con gli archivi è stato condiviso in rete con un nome - ") + share
                + QStringLiteral(" - e non con la lettera che lo identifica. Si consiglia di correggere la "
                                 "condivisione oppure ")
                + QStringLiteral("di correggere manualmente la sezione Percorso Nel Server nel file Dati.ini accanto "
                                 "al database"));
            // Percorso is left untouched when this returns true.
            return true;
        }
        s = server + QLatin1Char(':') + PercorsoNelServer;
    } else {
        // For a drive share, "srv:C\dati\" becomes "srv:C:\dati\": a colon is inserted before the
        // first backslash.
        s = server + QLatin1Char(':') + s;
        const qsizetype slash = s.indexOf(kBackslash);
        if (slash >= 0)
            s.insert(slash, QLatin1Char(':'));
    }
    Percorso = s;
    return false;
}

void ChiediServerDatabase(QString &Server, QString &Drive, const QString &Folder, QWidget *Owner,
                          QString &Risposta)
{
    IniFile ini = leggiDatiIni(Folder);
    Server = ini.readString(kSezione, kNomeServer);
    Drive = ini.readString(kSezione, kLetteraDisco);
    // The user is asked only when dati.ini names no server; otherwise the stored drive letter is
    // returned as read.
    if (Server.isEmpty()) {
        messages::information(QStringLiteral("Non trovato dati.ini"));
        TUlmIn2Form dialog(Owner);
        dialog.setWindowTitle(QStringLiteral("Non trovato dati.ini"));
        dialog.Label1->setText(messages::displayText(
            QStringLiteral("Inserire il nome del computer e la lettera della sua\r\n"
                           "unità disco dove risulta ospitato (o sarà ospitato) il database")));
        dialog.Label1->setFont(QFont(QStringLiteral("Arial"), 8));
        dialog.Label1->move(dialog.Label1->x(), dialog.Label1->y() - 10);
        dialog.Edit1->clear();
        dialog.exec();
        // Only Risultato 1 is taken as confirmation; any other result leaves Server empty. Write
        // errors are shown, but the typed values are still returned.
        if (dialog.Risultato == 1) {
            Server = dialog.Edit1->text();
            Drive = dialog.Edit2->text();
            try {
                ini.writeString(kSezione, kNomeServer, Server);
                // An empty drive letter is not written, so one already stored stays.
                if (!Drive.isEmpty())
                    ini.writeString(kSezione, kLetteraDisco, Drive);
                ini.save();
            } catch (const IniFileError &e) {
                messages::error(QString::fromUtf8(e.what()));
            } catch (const std::invalid_argument &e) {
                messages::error(QString::fromUtf8(e.what()));
            }
        }
    }
    Risposta = Server;
}

bool ApriDatabase(db::Database &DB, const QString &Folder, const QString &FileName, const QString &User,
                  const QString &Password, QWidget *Owner, DatabaseConnector *Connector)
{
    const QString nomeFile = FileName.isEmpty() ? kNomeFileArchivio : FileName;
    QString dir = Folder;
    const IniFile ini = leggiDatiIni(Folder);
    const QString server = ini.readString(kSezione, kNomeServer);
    const QString alias = ini.readString(kSezione, kAlias);
    const QString percorsoDatabase = ini.readString(kSezione, kPercorsoDatabase);

    EsitoConnessione esito;
    // Every attempt writes into the same esito, so after the chain it holds the last attempt's
    // outcome.
    auto connetti = [&](const QString &path, const QString &srv, const QString &drive, Creazione creazione) {
        return ConnettiDatabase(DB, path, srv, drive, User, Password, creazione, Connector, &esito);
    };

    bool ok = false;
    // A failed alias attempt falls through to the remaining routes.
    if (!server.isEmpty() && !alias.isEmpty())
        ok = connetti(server + QLatin1Char(':') + alias, {}, {}, Creazione::Mai); // an alias is never created
    if (!ok && !percorsoDatabase.isEmpty()) {
        // Server "srv" and PercorsoDatabase "arch" give "\\srv\arch\archivio.fdb".
        dir = QStringLiteral("\\\\") + server + kBackslash + percorsoDatabase;
        if (!dir.endsWith(kBackslash))
            dir += kBackslash;
        ok = connetti(paths::joinPath(dir, nomeFile), {}, {}, Creazione::SeMancante);
    } else if (!ok) {
        bool stop = false;
        bool conNome = false;
        // Any "\\" in Folder marks it as a network path; otherwise dir stays Folder.
        if (Folder.contains(QLatin1String("\\\\")))
            stop = ConvertiPercorsoRete(Folder, ini.readString(kSezione, kPercorsoNelServer), dir, conNome);
        if (!stop)
            ok = connetti(paths::joinPath(dir, nomeFile), {}, {}, Creazione::SeMancante);
        // A named share that was translated yet still failed stops here instead of asking the
        // user.
        if (!stop && conNome && !ok) {
            messages::error(QStringLiteral("Errore: nonostante le configurazioni, il particolare percorso di rete "
                                           "sta rendendo impossibile l'attivazione del database"));
            stop = true;
        }
        // The answer is combined with dir as it stands: dir "C:\dati\", server "srv" and drive "D"
        // give "srv:D:\dati\archivio.fdb".
        if (!ok && !stop) {
            QString srv, drive, risposta;
            ChiediServerDatabase(srv, drive, Folder, Owner, risposta);
            if (srv.isEmpty())
                messages::error(QStringLiteral("Apertura / creazione del database non riuscita!"));
            else
                ok = connetti(paths::joinPath(dir, nomeFile), srv, drive, Creazione::SeMancante);
        }
    }
    // When creation failed or the user gave no server, there is no refusal and this message is not
    // shown.
    if (!ok && esito.rifiutato)
        messages::error(QStringLiteral("Impossibile aprire il database:\r\n") + esito.messaggioMotore);
    return ok;
}

bool ApriDatabaseEsistente(db::Database &DB, const QString &Percorso, const QString &User, const QString &Password,
                           EsitoConnessione *Esito)
{
    // dati.ini is read from the folder of the resolved file, not from Percorso itself.
    const QString file = FileDatabase(Percorso);
    const IniFile ini = leggiDatiIni(QFileInfo(file).path());
    const QString server = ini.readString(kSezione, kNomeServer);
    const QString alias = ini.readString(kSezione, kAlias);
    EsitoConnessione esito;
    auto connetti = [&](const QString &path, const QString &srv, const QString &drive) {
        return ConnettiDatabase(DB, path, srv, drive, User, Password, Creazione::Mai, nullptr, &esito);
    };
    // The alias is tried only when both server and alias are set; every attempt forbids creation
    // and uses the engine connector.
    bool ok = !server.isEmpty() && !alias.isEmpty() && connetti(server + QLatin1Char(':') + alias, {}, {});
    if (!ok)
        ok = connetti(file, {}, {});
    // The last attempt reuses the same file path, prefixed with the server and using its stored
    // drive letter.
    if (!ok && !server.isEmpty())
        ok = connetti(file, server, ini.readString(kSezione, kLetteraDisco));
    if (Esito)
        *Esito = esito;
    return ok;
}

QString FileDatabase(const QString &Percorso)
{
    const QString local = paths::toLocalPath(Percorso);
    if (local.isEmpty())
        return local;
    // The trailing separator is checked on Percorso before conversion, so a folder that does not
    // exist yet, such as "X:\nuova\", still gets the archive name.
    const bool cartella = Percorso.endsWith(QLatin1Char('\\')) || Percorso.endsWith(QLatin1Char('/'))
        || QFileInfo(local).isDir();
    return cartella ? paths::joinPath(local, kNomeFileArchivio) : local;
}

} // namespace melvorn
