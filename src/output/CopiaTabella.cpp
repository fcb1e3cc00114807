/*
 * Copies a query answer into a new table, either in the answer's own database or as a Paradox file
 * in a folder. CreaCopiaTabellaExportFDB uppercases and checks the name, and drops an existing
 * table only if its name starts with TMP and the user agrees; it then goes through
 * CreaCopiaTabellaExport to CopiaIB, while CreaCopiaTabellaExport can also lead to CopiaParadox.
 * CopiaIB creates the table and fills it in separate transactions, dropping it again if the
 * filling fails. CopiaParadox maps each column to a local field type and converts each value to
 * fit it.
 */
#include "output/CopiaTabella.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/FileRoutines.h"
#include "dbutil/LocalTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "output/CopiaRisposta.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace melvorn::output {
namespace {

const QString kErroreCopia = QStringLiteral("E' avvenuto un errore durante l'esportazione");

QString Identificatore(const QString &nome) { return db::NomeSQL(nome); }

// Falls back to the exception's own text when the engine left no message.
QString TestoErrore(const db::DbError &e) { return e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message(); }

// Leaves the statement that failed where the user's support can read it.
void SalvaStatement(const QString &testo)
{
    try {
        // A write failure is only logged, so the error message to the user still follows.
        file::scriviIntero(QDir::current().filePath(QStringLiteral("queryib.sql")), testo.toUtf8());
    } catch (const file::ErroreFile &e) {
        qWarning("melvorn: %s", qUtf8Printable(e.messaggio()));
    }
}

bool CopiaIB(const SorgenteRisposta &Risposta, const QString &Nome, QWidget *Parent)
{
    db::Database &database = Risposta.Transazione->database();
    TCopiaRisposta copia(Risposta);
    // Preparing is enough to learn the columns; the rows are read later, if at all.
    copia.Prepara();
    QStringList colonne;
    QStringList nomi;
    QStringList parametri;
    for (int c = 0; c < copia.NumeroCampi(); ++c) {
        colonne << Identificatore(copia.NomeCampo(c)) + QLatin1Char(' ') + copia.TipoSql(c);
        nomi << Identificatore(copia.NomeCampo(c));
        // Parameters are named :P0, :P1 and so on in column order, and bound by position below.
        parametri << QStringLiteral(":P%1").arg(c);
    }
    const QString crea = QStringLiteral("CREATE TABLE ") + Nome + QStringLiteral(" (") + colonne.join(QStringLiteral(", "))
                         + QLatin1Char(')');
    // The table is created and committed on its own, so the fill runs against a committed
    // definition and a failed fill can drop it.
    try {
        auto tr = db::CreaTransazioneNowait(database);
        db::Statement(*tr, crea).execute();
        tr->commit();
    } catch (const db::DbError &e) {
        qWarning("melvorn: %s", qPrintable(TestoErrore(e)));
        SalvaStatement(crea);
        messages::error(kErroreCopia, {}, Parent);
        return false;
    }

    QString inserisci;
    try {
        auto tr = db::CreaTransazioneNowait(database);
        // A statement answer is copied by the engine in one INSERT … SELECT; a local table has no
        // statement, so its rows are inserted one by one through parameters.
        if (!Risposta.TabellaLocale()) {
            inserisci = QStringLiteral("INSERT INTO ") + Nome + QLatin1Char(' ') + Risposta.Sql.join(QLatin1Char('\n'));
            db::Statement(*tr, inserisci).execute();
        } else {
            inserisci = QStringLiteral("INSERT INTO ") + Nome + QStringLiteral(" (") + nomi.join(QStringLiteral(", "))
                        + QStringLiteral(") VALUES (") + parametri.join(QStringLiteral(", ")) + QLatin1Char(')');
            db::Statement st(*tr, inserisci);
            // For a local table Apri only moves before the first row.
            copia.Apri();
            while (copia.Prossimo()) {
                // Every parameter is overwritten for each row before execute, so no value carries
                // over from the previous row.
                for (int c = 0; c < copia.NumeroCampi(); ++c)
                    st.param(c) = copia.Valore(c);
                st.execute();
            }
        }
        tr->commit();
        return true;
    } catch (const db::DbError &e) {
        qWarning("melvorn: %s", qPrintable(TestoErrore(e)));
    }
    // No half-filled table is left behind.
    try {
        auto tr = db::CreaTransazioneNowait(database);
        db::Statement(*tr, QStringLiteral("DROP TABLE ") + Nome).execute();
        tr->commit();
    } catch (const db::DbError &e) {
        qWarning("melvorn: the table %s could not be dropped: %s", qPrintable(Nome), qPrintable(TestoErrore(e)));
    }
    // The statement saved is the insert, which is empty only if creating the transaction itself
    // failed.
    SalvaStatement(inserisci);
    messages::error(kErroreCopia, {}, Parent);
    return false;
}

db::LocalField CampoParadox(const TCopiaRisposta &copia, int c)
{
    db::LocalField f;
    f.name = copia.NomeCampo(c);
    f.kind = copia.TipoCampo(c);
    switch (f.kind) {
    // Text widths are clamped to 1–255: a 0-width column becomes 1, a 400-width one 255.
    case db::FieldKind::String: f.size = std::clamp(copia.Dimensione(c), 1, 255); break;
    case db::FieldKind::Bcd: f.size = std::clamp(copia.Dimensione(c), 0, 18); break;
    // Date-time columns are stored as dates; ValoreParadox keeps only the date of each timestamp.
    case db::FieldKind::DateTime: f.kind = db::FieldKind::Date; break;
    case db::FieldKind::Memo:
    case db::FieldKind::Blob:
        f.kind = db::FieldKind::Memo;
        // Memo and binary columns both become memo fields of size 20.
        f.size = 20;
        break;
    case db::FieldKind::Unknown:
        f.kind = db::FieldKind::String;
        f.size = 255;
        break;
    default: break;
    }
    return f;
}

db::Value ValoreParadox(const db::Value &v, const db::LocalField &f)
{
    if (v.isNull())
        return v;
    if (f.kind == db::FieldKind::Date && v.type() == db::Value::Type::Timestamp)
        return v.toTimestamp().date;
    // Text and memo fields receive each value's display text, whatever its source type.
    if (f.kind == db::FieldKind::Memo || f.kind == db::FieldKind::String)
        return db::displayText(v);
    return v;
}

bool CopiaParadox(const SorgenteRisposta &Risposta, const QString &Nome, const QString &Cartella, QWidget *Parent)
{
    try {
        dbutil::CreaDirectory(Cartella);
        TCopiaRisposta copia(Risposta);
        copia.Apri();
        std::vector<db::LocalField> campi;
        for (int c = 0; c < copia.NumeroCampi(); ++c)
            campi.push_back(CampoParadox(copia, c));
        // A name without a dot gets the .DB extension: CLIENTI becomes CLIENTI.DB, while
        // CLIENTI.TXT is kept.
        const QString file = Nome.contains(QLatin1Char('.')) ? Nome : Nome + QStringLiteral(".DB");
        // Held exclusively, the copy replaces a table of the name whole when
        // it closes; a copy that fails leaves the earlier one.
        db::LocalTable tabella(Cartella, file);
        tabella.createTableExclusive(campi);
        std::vector<db::Value> riga(campi.size());
        // One row buffer is reused for every appended row.
        while (copia.Prossimo()) {
            for (size_t c = 0; c < campi.size(); ++c)
                riga[c] = ValoreParadox(copia.Valore(int(c)), campi[c]);
            tabella.appendRow(riga);
        }
        tabella.close();
        return true;
    } catch (const db::LocalTableError &e) {
        messages::error(kErroreCopia + QStringLiteral(":\r\n") + e.message(), {}, Parent);
    } catch (const dbutil::FileError &e) {
        messages::error(kErroreCopia + QStringLiteral(":\r\n") + e.message(), {}, Parent);
    }
    return false;
}

} // namespace

bool NomeTabellaValido(const QString &Nome)
{
    // One letter followed by at most 30 letters, digits, underscores or dollar signs, so 31
    // characters at most: TMP_1 passes, 1ABC does not.
    static const QRegularExpression kNome(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    return kNome.match(Nome).hasMatch();
}

bool CreaCopiaTabellaExportFDB(const SorgenteRisposta &Risposta, const QString &NomeTabella, QWidget *Parent)
{
    // Uppercased first, so the existence check and the TMP test see the name as it will be
    // created.
    const QString nome = NomeTabella.toUpper();
    if (!NomeTabellaValido(nome)) {
        messages::warning(QStringLiteral("Nome tabella \"%1\" non valido: sono ammessi al più 31 caratteri, una "
                                         "lettera seguita da lettere, cifre, \"_\" o \"$\"")
                              .arg(NomeTabella),
                          {}, Parent);
        return false;
    }
    if (!Risposta.Transazione) {
        messages::error(kErroreCopia, {}, Parent);
        return false;
    }
    db::Database &database = Risposta.Transazione->database();
    if (db::EsisteTabella(nome, database)) {
        // Only names starting with TMP may replace an existing table, and only after confirmation.
        if (!nome.startsWith(QStringLiteral("TMP"))) {
            messages::warning(QStringLiteral("La tabella esiste già: impossibile procedere.\r\rAssegnare un altro nome "
                                             "(si consigliano nomi che iniziano con \"TMP\""),
                              {}, Parent);
            return false;
        }
        if (!messages::confirm(QStringLiteral("La tabella esiste già.\rEssendo che il nome inizia con \"TMP\", può "
                                              "essere sovrascritta: procedo con sovrascrittura?"),
                               {}, Parent))
            return false;
        // The old table is dropped and committed before the copy begins, so a later failure leaves
        // neither table.
        try {
            auto tr = db::CreaTransazioneNowait(database);
            db::Statement(*tr, QStringLiteral("DROP TABLE ") + nome).execute();
            tr->commit();
        } catch (const db::DbError &e) {
            messages::error(QStringLiteral("Fallita eliminazione tabella:\r") + TestoErrore(e), {}, Parent);
            return false;
        }
    }
    // CreaCopiaTabellaExport validates the name again, now already uppercased.
    return CreaCopiaTabellaExport(Risposta, QStringLiteral("IB"), nome, {}, Parent);
}

bool CreaCopiaTabellaExport(const SorgenteRisposta &Risposta, const QString &Tipo, const QString &NomeTabella,
                            const QString &Cartella, QWidget *Parent)
{
    if (Tipo == QStringLiteral("IB")) {
        // Called directly, the name is not uppercased; the pattern accepts either case.
        if (!NomeTabellaValido(NomeTabella)) {
            messages::warning(QStringLiteral("Nome tabella \"%1\" non valido").arg(NomeTabella), {}, Parent);
            return false;
        }
        if (!Risposta.Transazione) {
            messages::error(kErroreCopia, {}, Parent);
            return false;
        }
        return CopiaIB(Risposta, NomeTabella, Parent);
    }
    if (Tipo == QStringLiteral("Paradox"))
        return CopiaParadox(Risposta, NomeTabella, paths::toLocalPath(Cartella), Parent);
    // For DBF the user is only told that it cannot be done; any other type returns false with no
    // message.
    if (Tipo == QStringLiteral("DBF"))
        messages::error(QStringLiteral("Esportazione in tabelle dBASE non disponibile: le tabelle locali si scrivono "
                                       "solo in formato Paradox"),
                        {}, Parent);
    return false;
}

} // namespace melvorn::output
