// libMarvolte.so: our build of the suite's spreadsheet-export library. Its
// two exports run a select on a company database and write its answer as
// one sheet, XLSX or XLS.

#include "FoglioXlsx.h"

#include "context/ApriDatabase.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/FogliCalcoloApi.h"
#include "platform/Paths.h"

#include <QString>

#include <cstdint>
#include <type_traits>

namespace marvolte {

namespace {

// Return codes for the caller: 1 on success, -1 on any failure.
constexpr std::int32_t kFatto = 1;
constexpr std::int32_t kFallito = -1;

void scriviCella(foglio::TFoglio &foglio, std::int64_t riga, int colonna, const melvorn::db::FieldRef &campo)
{
    using melvorn::db::FieldKind;
    // A null leaves the cell empty; the row index still moves on for the next row.
    if (campo.isNull())
        return;
    switch (campo.info().kind()) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    // Every numeric kind is written as a double.
    case FieldKind::Bcd: foglio.Numero(riga, colonna, campo.asDouble()); break;
    case FieldKind::Date: foglio.Data(riga, colonna, campo.asDate()); break;
    // The time goes through toQTime because the sheet takes a QTime.
    case FieldKind::Time: foglio.Ora(riga, colonna, campo.asTime().toQTime()); break;
    case FieldKind::DateTime: {
        const melvorn::db::Timestamp t = campo.asTimestamp();
        foglio.DataOra(riga, colonna, t.date, t.time.toQTime());
        break;
    }
    case FieldKind::Boolean: foglio.Booleano(riga, colonna, campo.asBool()); break;
    case FieldKind::Blob: break; // binary data has no cell
    // Every other kind, text and any kind not listed, is written as its string.
    default: foglio.Testo(riga, colonna, campo.asString()); break;
    }
}

std::int32_t Esporta(foglio::Formato formato, const QString &sql, const QString &percorsoDatabase,
                     const QString &cartella, const QString &nomeFile)
{
    namespace db = melvorn::db;
    db::Database database;
    melvorn::EsitoConnessione esito;
    // Opens with the default user and password; on failure the message carries the engine's own
    // text.
    if (!melvorn::ApriDatabaseEsistente(database, percorsoDatabase, melvorn::kUtenteDefault,
                                        melvorn::kPasswordDefault, &esito)) {
        foglio::Avvisa(QStringLiteral("Impossibile aprire il database \"%1\":\r\n%2")
                           .arg(percorsoDatabase, esito.messaggioMotore));
        return kFallito;
    }
    // Read-only: the library writes nothing into the database.
    db::Transaction tr(database, db::TpbSet{db::Tpb::Concurrency, db::Tpb::Nowait, db::Tpb::Read});
    db::Statement st(tr, sql);
    // Only a statement the engine reports as a select is run, so any other kind of text is refused
    // before execute.
    if (st.kind() != db::StatementKind::Select) {
        foglio::Avvisa(QStringLiteral("L'istruzione da esportare non è una SELECT"));
        return kFallito;
    }
    st.execute();
    // The folder is turned into a local path before the file name is joined to it.
    const QString destinazione = melvorn::paths::joinPath(melvorn::paths::toLocalPath(cartella), nomeFile);
    // The sheet is created only after the query has run, so a failing query makes no working
    // folder.
    foglio::TFoglio foglio(destinazione, formato);
    const int colonne = st.columnCount();
    for (int c = 0; c < colonne; ++c)
        foglio.Testo(0, c, st.column(c).alias);
    // Rows are written in fetch order, as constant-memory mode needs. More rows than the format
    // holds stop the export with the sheet's Errore.
    for (std::int64_t riga = 1; st.fetch(); ++riga)
        for (int c = 0; c < colonne; ++c)
            scriviCella(foglio, riga, c, st.field(c));
    // Without this call the destructor drops the workbook and nothing reaches the destination.
    foglio.Concludi();
    return kFatto;
}

std::int32_t Chiamata(foglio::Formato formato, const char *sql, const char *databasePath, const char *exportFolder,
                      const char *fileName)
{
    // A null argument fails at once, with no message shown.
    if (!sql || !databasePath || !exportFolder || !fileName)
        return kFallito;
    const QString fallita = QStringLiteral("Esportazione nel foglio di calcolo non riuscita:\r\n");
    try {
        return Esporta(formato, QString::fromUtf8(sql), QString::fromUtf8(databasePath),
                       QString::fromUtf8(exportFolder), QString::fromUtf8(fileName));
    } catch (const foglio::Errore &e) {
        foglio::Avvisa(e.messaggio());
    } catch (const melvorn::db::DbError &e) {
        // The database's own message is preferred; what() is used only when that message is empty.
        foglio::Avvisa(fallita + (e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message()));
    } catch (const std::exception &e) {
        foglio::Avvisa(fallita + QString::fromUtf8(e.what()));
    }
    return kFallito;
}

} // namespace

} // namespace marvolte

// The preset template is not merged: the answer always goes to a sheet of its own.
extern "C" __attribute__((visibility("default"))) std::int32_t
ExportXlsAnsi(const char *sql, const char *databasePath, const char *exportFolder, const char *fileName,
              const char * /*presetTemplate*/)
{
    // The two exports differ only in format and share the same signature type.
    static_assert(std::is_same_v<decltype(&ExportXlsAnsi), melvorn::sibling::ExportXlsFn>);
    return marvolte::Chiamata(foglio::Formato::Xls, sql, databasePath, exportFolder, fileName);
}

extern "C" __attribute__((visibility("default"))) std::int32_t
ExportXlsXAnsi(const char *sql, const char *databasePath, const char *exportFolder, const char *fileName,
               const char * /*presetTemplate*/)
{
    static_assert(std::is_same_v<decltype(&ExportXlsXAnsi), melvorn::sibling::ExportXlsFn>);
    return marvolte::Chiamata(foglio::Formato::Xlsx, sql, databasePath, exportFolder, fileName);
}
