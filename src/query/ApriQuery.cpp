/*
 * Opens the query window on a table, using an attachment and transaction of its own built from the
 * caller's database and transaction parameters. The two shorter entry points forward to
 * ApriQuerySuTabella, passing the given user or user 0 and an empty record-return name.
 * ApriQuerySuTabella first resolves the INI file and the work and bin folders, then runs the
 * window modally. Database errors, ReportedError and standard exceptions end here, as a message
 * box or silently, instead of reaching the caller.
 */
#include "query/ApriQuery.h"

#include "context/ReportedError.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/FileRoutines.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "query/IBLQueryForm.h"
#include "query/MotoreQuery.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace melvorn::query {

namespace {

const QString kIniWindows = QStringLiteral("c:\\windows\\quorvel.ini");

QString PercorsoProgramma()
{
    // The program path is the host folder joined with the executable's bare file name;
    // PercorsoFileIni derives the INI path from it.
    return paths::joinPath(paths::hostDir(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// Prefers the error's own message and falls back to what() when that is empty, so the box never
// shows a blank reason.
QString motivo(const db::DbError &e) { return e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message(); }

} // namespace

// This is the same path that replaces the placeholder INI path in ApriQuerySuTabella, turned into
// a local path.
QString PercorsoIniCondiviso() { return paths::toLocalPath(dbutil::PercorsoFileIni(PercorsoProgramma())); }

void ApriQueryConUtente(const QString &NomeTabella, const db::Database &Database, db::TpbSet ParametriTransazione,
                        const QString &DirectoryBin, const QString &DirectoryLavoro, const QString &Ditta,
                        bool EseguiSubito, const QString &FileIni, qint32 NumeroUtente)
{
    ApriQuerySuTabella(NomeTabella, Database, ParametriTransazione, DirectoryBin, DirectoryLavoro, Ditta, EseguiSubito,
                       FileIni, NumeroUtente, QString());
}

void ApriQuery(const QString &NomeTabella, const db::Database &Database, db::TpbSet ParametriTransazione,
               const QString &DirectoryBin, const QString &DirectoryLavoro, const QString &Ditta, bool EseguiSubito,
               const QString &FileIni)
{
    ApriQuerySuTabella(NomeTabella, Database, ParametriTransazione, DirectoryBin, DirectoryLavoro, Ditta, EseguiSubito,
                       FileIni, 0, QString());
}

void ApriQuerySuTabella(const QString &NomeTabella, const db::Database &Database, db::TpbSet ParametriTransazione,
                        const QString &DirectoryBin, const QString &DirectoryLavoro, const QString &Ditta,
                        bool EseguiSubito, const QString &FileIni, qint32 NumeroUtente,
                        const QString &NomeRitornoRecord)
{
    try {
        // Declared in this order, they are let go window first, database last.
        db::Database database;
        try {
            // A fresh attachment with the caller's name, user and password; the window works on
            // this one, not on the caller's Database. A failure returns before any transaction
            // exists.
            database.attach(Database.name(), Database.user(), Database.password());
        } catch (const db::DbError &e) {
            messages::error(QStringLiteral("Impossibile aprire il database:\r\n") + motivo(e));
            return;
        }
        db::Transaction transazione(database, ParametriTransazione);
        TabellaQuery tabella;
        try {
            // The transaction must be started before the table is opened through it. If either
            // step fails, the error is shown with the table name, and returning destroys the
            // transaction and then the attachment.
            transazione.start();
            tabella = ApriTabella(transazione, NomeTabella);
        } catch (const db::DbError &e) {
            messages::error(QStringLiteral("Impossibile aprire la tabella %1:\r\n").arg(NomeTabella) + motivo(e));
            return;
        }

        QString ini = FileIni;
        // Only an exact, case-sensitive match of the placeholder path is replaced; any other path
        // is used as given.
        if (ini == kIniWindows)
            ini = dbutil::PercorsoFileIni(PercorsoProgramma());
        const IniFile file(paths::toLocalPath(ini));
        // An empty folder argument falls back to the company's INI section, and to "C:\WINDOWS"
        // when the key is missing there too.
        const QString lavoro = DirectoryLavoro.isEmpty()
            ? file.readString(Ditta, QStringLiteral("Directory di lavoro"), QStringLiteral("C:\\WINDOWS"))
            : DirectoryLavoro;
        const QString bin = DirectoryBin.isEmpty()
            ? file.readString(Ditta, QStringLiteral("Directory bin"), QStringLiteral("C:\\WINDOWS"))
            : DirectoryBin;

        std::unique_ptr<TIBLQueryForm> finestra = TIBLQueryForm::CreaConParametri(
            nullptr, NumeroUtente, database, transazione, Ditta, lavoro, bin, tabella);
        // These are assigned after creation and before exec runs the window modally.
        finestra->EseguiSubito = EseguiSubito;
        finestra->FileIni = ini;
        finestra->NomeRitornoRecord = NomeRitornoRecord;
        finestra->exec();
    } catch (const ReportedError &) {
        // The user has seen the message already; everything built is freed.
    } catch (const db::DbError &e) {
        // Database errors raised inside the window also land here, after unwinding has destroyed
        // the window, the transaction and the attachment.
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + motivo(e));
    } catch (const std::exception &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + QString::fromUtf8(e.what()));
    }
}

} // namespace melvorn::query
