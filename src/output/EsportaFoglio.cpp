/*
 * Writes a query answer into spreadsheet files in three ways. EsportaExcel has a dynamically
 * loaded library rerun the answer's select on the database file. EsportaExcelL converts a text
 * file to UTF-8 with an external converter, then to XLS with a second library. EsportaLibreOffice
 * writes a CSV row by row from a TCopiaRisposta and hands it to TSofficeConvertTo.
 * ExecuteCommandAndAppendToFile runs the external converter with its output appended to a file,
 * turning a file or start failure into ErroreEsportazione. Each way shows its own messages and
 * returns an EsitoFoglio or bool that tells the caller whether to go on.
 */
#include "output/EsportaFoglio.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "output/Avanzamento.h"
#include "output/CopiaRisposta.h"
#include "output/ErroreEsportazione.h"
#include "output/File.h"
#include "output/FileCSV.h"
#include "platform/FogliCalcoloApi.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ProgrammiEsterni.h"
#include "platform/ScritturaFile.h"
#include "platform/SiblingLibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>

namespace melvorn::output {

namespace {

// Shown after the two library routes, on success as information (EsportaExcel) or as a warning
// (EsportaExcelL), and on any failure.
const QString kFatto = QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!");
const QString kErrore = QStringLiteral("ERRORE NELL' EXPORT SU FILE EXCEL!!!");

// Row limits of the XLS and XLSX formats: EsportaLibreOffice asks before cutting a longer answer
// to them and uses them for the merge range's last row.
constexpr std::int64_t kRigheXls = 65536;
constexpr std::int64_t kRigheXlsx = 1048576;

// Removes a file when the scope ends, whatever ends it.
class FileTemporaneo
{
public:
    // Holds only the path: the file need not exist yet, and a file already gone at destruction
    // just makes QFile::remove return false.
    explicit FileTemporaneo(QString percorso) : m_percorso(std::move(percorso)) {}
    ~FileTemporaneo() { QFile::remove(m_percorso); }
    FileTemporaneo(const FileTemporaneo &) = delete;
    FileTemporaneo &operator=(const FileTemporaneo &) = delete;

private:
    QString m_percorso;
};

// The database file to hand to the spreadsheet-export library: the answer's
// database name when it is a file here, else the server's name for it.
// False (Percorso: what could be learnt) when neither is a file.
bool PercorsoDatabase(db::Transaction &Transazione, QString &Percorso)
{
    // The connection's own name is tried first, as a local path; only when that is not a file is
    // the server asked.
    Percorso = Transazione.database().name();
    if (QFileInfo(paths::toLocalPath(Percorso)).isFile())
        return true;
    try {
        // In Firebird, MON$DATABASE has one row for the attached database, and MON$DATABASE_NAME
        // is its file as the server sees it.
        db::Statement st(Transazione, QStringList{QStringLiteral("SELECT MON$DATABASE_NAME AS FILENAME"),
                                                  QStringLiteral("FROM MON$DATABASE")});
        st.execute();
        if (!st.fetch() || st.field(0).isNull())
            return false;
        Percorso = st.field(0).asString().trimmed();
    } catch (const db::DbError &e) {
        qWarning("melvorn: the database's file name could not be read: %s", e.what());
        return false;
    }
    // True only when the server's name is a file here; Percorso keeps that name either way, so the
    // warning shows it.
    return QFileInfo(Percorso).isFile();
}

// A value of the answer as the office suite's CSV filter reads it.
QString TestoCsv(const db::Value &v, db::FieldKind kind)
{
    // NULL becomes an empty cell, whatever the kind.
    if (v.isNull())
        return {};
    switch (kind) {
    // Integer kinds go out as plain digits with no grouping: 1234567 stays 1234567.
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::LargeInt: return QString::number(v.toInt64());
    case db::FieldKind::Float:
    case db::FieldKind::Bcd: return format::floatToText(v.toDouble());
    // Dates and times are written year first, with a 24-hour clock.
    case db::FieldKind::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case db::FieldKind::Time: return v.toTime().toQTime().toString(QStringLiteral("HH:mm:ss"));
    case db::FieldKind::DateTime: {
        const db::Timestamp t = v.toTimestamp();
        return t.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
            + t.time.toQTime().toString(QStringLiteral("HH:mm:ss"));
    }
    // Any other kind is quoted, with inner quotes doubled: ab"c becomes "ab""c", so a separator or
    // quote inside the value stays in one cell.
    default: {
        QString testo = db::displayText(v);
        testo.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + testo + QLatin1Char('"');
    }
    }
}

QString TestoEsito(const processo::Esito &esito)
{
    // The program's error output, decoded in the local 8-bit code page, wins over the exit status
    // whenever it has any text.
    const QString errori = QString::fromLocal8Bit(esito.errori).trimmed();
    if (!errori.isEmpty())
        return errori;
    if (!esito.terminato)
        return QStringLiteral("il programma si è interrotto in modo anomalo");
    return QStringLiteral("il programma è terminato con il codice di errore %1").arg(esito.codiceUscita);
}

} // namespace

EsitoFoglio EsportaExcel(bool Xlsx, const SorgenteRisposta &Risposta, const QString &CartellaExport,
                         const QString &NomeFile, const QString &ExcelPreimpostato, int Risultato, QWidget *Parent)
{
    // An answer held in a local table has no select the library could rerun, so it is refused
    // before the library is loaded.
    if (Risposta.TabellaLocale()) {
        messages::warning(QStringLiteral("Esportazione non disponibile per una risposta con somme progressive o "
                                         "parti intere: usare un altro formato"),
                          {}, Parent);
        return EsitoFoglio::Interrotta;
    }
    // The ANSI entry points; Xlsx picks the XLSX one.
    const char *funzione = Xlsx ? sibling::kExportXlsXAnsi : sibling::kExportXlsAnsi;
    sibling::Library libreria(QString::fromLatin1(sibling::kMarvolte));
    if (!libreria.isLoaded()) {
        messages::error(QStringLiteral("Non trovato il file Marvolte.dll"), {}, Parent);
        return EsitoFoglio::Interrotta;
    }
    // symbol() gives null for a missing name, and that is checked before any call.
    const auto esporta = reinterpret_cast<sibling::ExportXlsFn>(libreria.symbol(funzione));
    if (!esporta) {
        messages::error(QStringLiteral("Non trovata funzione %1 nel file Marvolte.dll").arg(QLatin1String(funzione)),
                        {}, Parent);
        return EsitoFoglio::Interrotta;
    }

    bool riuscita = false;
    QString percorso;
    // After a path failure the warning is shown, riuscita stays false, kErrore follows, and the
    // result is Fallita, so the caller goes on.
    if (!PercorsoDatabase(*Risposta.Transazione, percorso)) {
        messages::warning(QStringLiteral("Impossibile stabilire correttamente il percorso del database.\r"
                                         "Percorso di riferimento:\r")
                              + percorso + QStringLiteral("\r\r") + QStringLiteral("NOTA: verificare la configurazione di dati.ini"),
                          {}, Parent);
    } else {
        const QString estensione = Xlsx ? QStringLiteral("xlsx") : QStringLiteral("xls");
        // Each argument lives in a local QByteArray, so the pointers handed over stay valid until
        // the call returns.
        const QByteArray sql = Risposta.Sql.join(QLatin1Char('\n')).toUtf8();
        const QByteArray database = percorso.toUtf8();
        const QByteArray cartella = CartellaExport.toUtf8();
        const QByteArray nome = NomeFile.toUtf8();
        // The template is passed only for a merge; any other result hands over an empty string.
        const QByteArray modello = (Risultato == kRisultatoUnione ? ExcelPreimpostato : QString()).toUtf8();
        const QString accesso = QStringLiteral("Errore nell'accesso alla DLL esterna per la creazione del file ") + estensione;
        try {
            // A non-negative return counts as success; exceptions that escape the library are
            // caught here and end as kErrore.
            riuscita = esporta(sql.constData(), database.constData(), cartella.constData(), nome.constData(),
                               modello.constData())
                >= 0;
        } catch (const std::exception &e) {
            messages::error(accesso + QStringLiteral("\r\r") + QString::fromUtf8(e.what()), {}, Parent);
        } catch (...) {
            messages::error(accesso, {}, Parent);
        }
    }
    // Success is announced only for a plain export; for open or merge the caller goes straight on.
    if (!riuscita)
        messages::error(kErrore, {}, Parent);
    else if (Risultato == kRisultatoEsporta)
        messages::information(kFatto, {}, Parent);
    return riuscita ? EsitoFoglio::Riuscita : EsitoFoglio::Fallita;
}

// The positions are 0-based indexes into TipiCampi, each ended by ';'. Integer, String, Bcd gives
// "0;2;", and no numeric field gives an empty string.
QString ColonneNumeriche(const std::vector<db::FieldKind> &TipiCampi)
{
    QString colonne;
    for (size_t i = 0; i < TipiCampi.size(); ++i)
        if (db::isNumericKind(TipiCampi[i]))
            colonne += QString::number(i) + QLatin1Char(';');
    return colonne;
}

EsitoFoglio EsportaExcelL(bool Numerico, const QString &FileTesto, const QString &FileXls,
                          const std::vector<db::FieldKind> &TipiCampi, int Risultato, QWidget *Parent)
{
    // Both names come from FileTesto's local form: for lavoro/A.csv the UTF-8 copy is
    // lavoro/Autf8.csv.
    const QFileInfo testo(paths::toLocalPath(FileTesto));
    const QDir cartella = testo.absoluteDir();
    const QString utf8 = cartella.filePath(testo.completeBaseName() + QStringLiteral("utf8.csv"));
    const QString xls = paths::toLocalPath(FileXls);
    // The text file and its UTF-8 copy serve only this road.
    const FileTemporaneo via1(testo.absoluteFilePath());
    const FileTemporaneo via2(utf8);

    // A fresh UTF-8 file: the converter appends.
    QFile::remove(utf8);
    QString motivo;
    try {
        // iconv writes the converted text to its standard output, which lands in utf8. A file or
        // start failure comes as ErroreEsportazione; a run that ends badly comes as an Esito,
        // which TestoEsito turns into text.
        const processo::Esito esito = ExecuteCommandAndAppendToFile(
            programmi::ProgrammaLocale(QStringLiteral("iconv.exe")),
            {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
             testo.absoluteFilePath()},
            utf8, cartella.path());
        if (!esito.riuscito())
            motivo = TestoEsito(esito);
    } catch (const ErroreEsportazione &e) {
        motivo = e.message();
    }
    // Either kind of failure ends the road with Interrotta after one message naming FileTesto and
    // the reason.
    if (!motivo.isEmpty()) {
        messages::error(QStringLiteral("Conversione in UTF-8 del file \"%1\" non riuscita:\r\n\r\n%2")
                            .arg(FileTesto, motivo),
                        {}, Parent);
        return EsitoFoglio::Interrotta;
    }

    // The numeric entry point takes a fourth argument, the column list; the other takes only
    // source, target and separator.
    const char *funzione = Numerico ? sibling::kCSVToXLSNum : sibling::kCSVToXLS;
    sibling::Library libreria(QString::fromLatin1(sibling::kZorquantelin));
    if (!libreria.isLoaded()) {
        messages::warning(QStringLiteral("Attenzione: file \"Zorquantelin.dll\" mancante"), {}, Parent);
        return EsitoFoglio::Interrotta;
    }
    void *simbolo = libreria.symbol(funzione);
    if (!simbolo) {
        messages::warning(QStringLiteral("Attenzione: funzione \"%1\" non trovata nel file \"Zorquantelin.dll\"")
                              .arg(QLatin1String(funzione)),
                          {}, Parent);
        return EsitoFoglio::Interrotta;
    }
    const QByteArray da = utf8.toUtf8();
    const QByteArray a = xls.toUtf8();
    const char *separatore = ";";
    // The column list's temporary QByteArray lives until the end of this full expression, so its
    // pointer stays valid through the call.
    const std::int32_t risultato =
        Numerico ? reinterpret_cast<sibling::CSVToXLSNumFn>(simbolo)(da.constData(), a.constData(), separatore,
                                                                   ColonneNumeriche(TipiCampi).toUtf8().constData())
                 : reinterpret_cast<sibling::CSVToXLSFn>(simbolo)(da.constData(), a.constData(), separatore);
    // Only a return of exactly 1 counts as success.
    const bool riuscita = risultato == 1;
    if (!riuscita)
        messages::error(kErrore, {}, Parent);
    else if (Risultato != kRisultatoApri)
        messages::warning(kFatto, {}, Parent);
    return riuscita ? EsitoFoglio::Riuscita : EsitoFoglio::Fallita;
}

bool EsportaLibreOffice(TSofficeConvertTo::Formato Formato, const SorgenteRisposta &Risposta,
                        const QString &CartellaExport, const QString &FileOutput, const QString &ProgrammaExcel,
                        bool Unione, QWidget *Parent)
{
    const bool xls = Formato == TSofficeConvertTo::Formato::Xls;
    TSofficeConvertTo convertitore;
    // An empty ProgrammaExcel leaves CartellaProgramma empty.
    convertitore.CartellaProgramma =
        ProgrammaExcel.isEmpty() ? QString() : programmi::CartellaSofficeBin(programmi::ProgrammaLocale(ProgrammaExcel));
    convertitore.FormatoDestinazione = Formato;
    convertitore.FileOutput = FileOutput;
    // The CSV lives in a folder of ours in the export folder: a run killed
    // before the end leaves nothing that stays there.
    const file::CartellaDiLavoro lavoro = file::comeErrore<ErroreEsportazione>(
        [&] { return file::CartellaDiLavoro(paths::toLocalPath(CartellaExport)); });
    // The name is the current time down to milliseconds, so two exports in the same second still
    // get different CSV files.
    convertitore.FileInput =
        lavoro.filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".csv"));

    // Counting comes before Apri, so the user can decline the cut before the answer is opened or
    // any row is written.
    TCopiaRisposta copia(Risposta);
    const std::int64_t conteggio = copia.ContaRecord();
    const std::int64_t limite = xls ? kRigheXls : kRigheXlsx;
    std::int64_t massimo = conteggio;
    // For example, 70,000 records for XLS exceed 65,536, so the user is asked, and on yes massimo
    // becomes 65,536. For XLSX the same records go through whole.
    if (conteggio > limite) {
        const QString domanda =
            QStringLiteral("Ci sono %1 record da esportare. Il formato %2 può gestire fino a %3 righe: continuare lo "
                           "stesso?")
                .arg(format::formatFloat(QStringLiteral("###,###,##0"), double(conteggio)),
                     xls ? QStringLiteral("XLS") : QStringLiteral("XLSX"),
                     format::formatFloat(QStringLiteral("###,##0"), double(limite)));
        if (!messages::confirmWarning(domanda, {}, Parent))
            return false;
        massimo = limite;
    }
    copia.Apri();
    const int campi = copia.NumeroCampi();
    // The progress range is clamped to int, because the counts are 64-bit.
    Avanzamento avanzamento(Parent, int(std::min<std::int64_t>(massimo, std::numeric_limits<int>::max())));

    {
        // The writer is scoped to this block, so it is gone after Chiudi and before Converti reads
        // its file.
        TFileCSVWrite csv(convertitore.FileInput);
        csv.Apri(true);
        if (Unione) {
            // The last row of the range is limite - 1 when rows were cut (65,535 for XLS), else
            // conteggio + 2. For example, 100 records end the range at row 102, in the column
            // ColonnaExcel gives for the field count.
            const std::int64_t ultima = massimo < conteggio ? limite - 1 : conteggio + 2;
            csv.ImpostaValore(0, QStringLiteral("A2:%1%2").arg(ColonnaExcel(campi)).arg(ultima));
            csv.ScriviRiga();
        }
        std::vector<db::FieldKind> tipi;
        // The kinds are collected with the header names, so each value below is formatted by
        // TestoCsv without asking the copy again.
        for (int c = 0; c < campi; ++c) {
            csv.ImpostaValore(c, copia.NomeCampo(c));
            tipi.push_back(copia.TipoCampo(c));
        }
        csv.ScriviRiga();
        // The loop stops at the cut or at the answer's end, whichever comes first.
        for (std::int64_t riga = 0; riga < massimo && copia.Prossimo(); ++riga) {
            avanzamento.avanza(int(riga));
            for (int c = 0; c < campi; ++c)
                csv.ImpostaValore(c, TestoCsv(copia.Valore(c), tipi[size_t(c)]));
            csv.ScriviRiga();
        }
        csv.Chiudi();
    }
    // Converti runs only once the CSV is closed; a conversion failure leaves as ErroreEsportazione
    // instead of returning true.
    convertitore.Converti();
    return true;
}

processo::Esito ExecuteCommandAndAppendToFile(const QString &Programma, const QStringList &Parametri,
                                              const QString &FileUscita, const QString &Cartella)
{
    // Opening the output file inside comeErrore turns an open failure into ErroreEsportazione. The
    // descriptor stays open while esegui waits for the program, and is closed after.
    const processo::Esito esito = file::comeErrore<ErroreEsportazione>([&] {
        file::FileInCoda uscita(FileUscita);
        processo::Opzioni opzioni;
        opzioni.cartella = Cartella;
        opzioni.descrittoreUscita = uscita.descrittore();
        processo::Esito fatto = processo::esegui(Programma, Parametri, opzioni);
        uscita.chiudi();
        return fatto;
    });
    // Only a failed start throws; a program that started and then failed is returned for the
    // caller to judge, as EsportaExcelL does with riuscito().
    if (!esito.avviato)
        throw ErroreEsportazione(
            QStringLiteral("Impossibile avviare il programma \"%1\":\r\n%2").arg(Programma, esito.erroreAvvio));
    return esito;
}

} // namespace melvorn::output
