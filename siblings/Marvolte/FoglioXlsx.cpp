/*
 * Writes one sheet through libxlsxwriter and puts the finished file in place. The constructor
 * opens a constant-memory workbook inside a working folder beside the target, with formats for
 * dates, times and both. Each write method checks the cell against the format's limits and turns
 * any library error into Errore, with an Italian cause. Concludi closes the workbook and, for XLS,
 * runs the office suite's converter on it. It then has the working folder give the file the
 * target's name. Concludi is the last call; cells go row by row in order.
 */
#include "FoglioXlsx.h"

#include "platform/ErroreSistema.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/ProgrammiEsterni.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cerrno>

namespace foglio {

namespace {

// XLS limits: 65536 rows including the header, and 256 columns. XLSX takes the library's row
// maximum and has no column check here.
constexpr std::int64_t kRigheXls = 65536;
constexpr int kColonneXls = 256;
// Counted in UTF-16 units, as QString::size counts them.
constexpr qsizetype kTestoMassimo = 32767; // characters a cell holds

QString nomeFormato(Formato f) { return f == Formato::Xls ? QStringLiteral("XLS") : QStringLiteral("XLSX"); }

// The library's own texts are English: the cause in Italian, from the
// system's code where the failure was the file system's.
QString causa(lxw_error esito, int codice)
{
    // File-system failures name the system's errno when one was set; any other failure reports the
    // library's numeric code.
    switch (esito) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("memoria insufficiente");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return codice != 0 ? melvorn::sistema::causa(codice) : QStringLiteral("errore di scrittura del file");
    default: return QStringLiteral("valore non accettato (codice %1)").arg(int(esito));
    }
}

// The text as UTF-8, cut to what a cell holds.
QByteArray testoCella(const QString &testo)
{
    if (testo.size() <= kTestoMassimo)
        return testo.toUtf8();
    // Cutting between the halves of a surrogate pair would leave half a character. So when unit
    // 32767 is a high surrogate, only 32766 units are kept.
    qsizetype fine = kTestoMassimo;
    if (testo[fine - 1].isHighSurrogate())
        --fine;
    return testo.left(fine).toUtf8();
}

} // namespace

void Avvisa(const QString &testo)
{
    // qobject_cast fails for a plain QCoreApplication or for none, and the text then goes to the
    // log instead of a box.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        melvorn::messages::error(testo);
    else
        qWarning("%s", qPrintable(testo));
}

// A folder where nothing can be made ends the sheet with the working
// folder's own Italian text.
TFoglio::TFoglio(const QString &Destinazione, Formato formato) try
    : m_destinazione(Destinazione), m_formato(formato), m_cartella(QFileInfo(Destinazione).absolutePath())
{
    // The workbook is always written as foglio.xlsx in the working folder; only Concludi gives it
    // the target's name.
    m_xlsx = m_cartella.filePath(QStringLiteral("foglio.xlsx"));
    // Constant-memory mode writes rows through temporary files, which are placed in the working
    // folder too.
    m_tmp = QFile::encodeName(m_cartella.percorso());
    lxw_workbook_options opzioni = {};
    opzioni.constant_memory = LXW_TRUE;
    opzioni.tmpdir = m_tmp.data();
    // Cleared so that causa sees only an errno set by the workbook's creation.
    errno = 0;
    m_libro = workbook_new_opt(QFile::encodeName(m_xlsx).constData(), &opzioni);
    if (!m_libro)
        throw Errore(QStringLiteral("Impossibile creare il foglio di calcolo \"%1\": %2")
                         .arg(Destinazione, causa(LXW_ERROR_CREATING_XLSX_FILE, errno)));
    m_foglio = workbook_add_worksheet(m_libro, nullptr);
    m_formatoData = workbook_add_format(m_libro);
    format_set_num_format(m_formatoData, "dd/mm/yyyy");
    m_formatoOra = workbook_add_format(m_libro);
    format_set_num_format(m_formatoOra, "hh:mm:ss");
    m_formatoDataOra = workbook_add_format(m_libro);
    format_set_num_format(m_formatoDataOra, "dd/mm/yyyy hh:mm:ss");
} catch (const melvorn::file::ErroreFile &e) {
    // The working folder's own failure is rethrown as Errore with its message unchanged.
    throw Errore(e.messaggio());
}

TFoglio::~TFoglio()
{
    // Concludi sets m_libro to null, so a concluded workbook is not freed here; one never
    // concluded is dropped without being written.
    if (m_libro)
        lxw_workbook_free(m_libro);
}

std::int64_t TFoglio::RigheMassime() const { return m_formato == Formato::Xls ? kRigheXls : LXW_ROW_MAX; }

// Every kind of cell: a number beyond the last column would be dropped by
// the conversion without a word.
void TFoglio::controllaCella(std::int64_t riga, int colonna) const
{
    // Rows count from 0 with the header at row 0. An XLS sheet takes rows 0 to 65535, so row 65536
    // throws, with the limit written with thousands grouping.
    if (riga >= RigheMassime())
        throw Errore(QStringLiteral("Un foglio %1 contiene al più %2 righe, intestazione compresa: i dati ne "
                                    "richiedono di più.\r\nNessun file è stato creato.")
                         .arg(nomeFormato(m_formato),
                              melvorn::format::formatFloat(QStringLiteral("###,###,##0"), double(RigheMassime()))));
    if (m_formato == Formato::Xls && colonna >= kColonneXls)
        throw Errore(QStringLiteral("Un foglio XLS contiene al più %1 colonne.\r\nNessun file è stato creato.")
                         .arg(kColonneXls));
}

void TFoglio::controlla(int esito) const
{
    // Any result other than LXW_NO_ERROR ends the sheet with an exception.
    if (esito != LXW_NO_ERROR)
        throw Errore(QStringLiteral("Errore nella scrittura del foglio di calcolo: %1").arg(causa(lxw_error(esito), errno)));
}

void TFoglio::Testo(std::int64_t riga, int colonna, const QString &testo)
{
    // Text longer than a cell holds is cut, not refused.
    controllaCella(riga, colonna);
    controlla(worksheet_write_string(m_foglio, lxw_row_t(riga), lxw_col_t(colonna), testoCella(testo).constData(),
                                     nullptr));
}

void TFoglio::Numero(std::int64_t riga, int colonna, double valore)
{
    controllaCella(riga, colonna);
    controlla(worksheet_write_number(m_foglio, lxw_row_t(riga), lxw_col_t(colonna), valore, nullptr));
}

void TFoglio::Booleano(std::int64_t riga, int colonna, bool valore)
{
    controllaCella(riga, colonna);
    controlla(worksheet_write_boolean(m_foglio, lxw_row_t(riga), lxw_col_t(colonna), valore ? 1 : 0, nullptr));
}

void TFoglio::Data(std::int64_t riga, int colonna, const QDate &data)
{
    // A date alone is a date-time with an invalid QTime, which selects the date-only format.
    DataOra(riga, colonna, data, QTime());
}

void TFoglio::Ora(std::int64_t riga, int colonna, const QTime &ora)
{
    controllaCella(riga, colonna);
    // Times are fractions of a day: 12:00:00 is 43200000 ms / 86400000 = 0.5.
    controlla(worksheet_write_number(m_foglio, lxw_row_t(riga), lxw_col_t(colonna),
                                     ora.msecsSinceStartOfDay() / 86400000.0, m_formatoOra));
}

void TFoglio::DataOra(std::int64_t riga, int colonna, const QDate &data, const QTime &ora)
{
    const bool conOra = ora.isValid();
    // The spreadsheet counts days from 1900: earlier dates stay text.
    if (data.year() < 1900) {
        // Such dates are written as text in the same dd/MM/yyyy shape, with the time appended when
        // it is valid.
        const QString testo = data.toString(QStringLiteral("dd/MM/yyyy"))
            + (conOra ? ora.toString(QStringLiteral(" HH:mm:ss")) : QString());
        Testo(riga, colonna, testo);
        return;
    }
    controllaCella(riga, colonna);
    // Without a time the cell holds midnight of that day.
    const QTime t = conOra ? ora : QTime(0, 0);
    // Milliseconds become fractional seconds: 10:15:30.250 gives second 30.25.
    lxw_datetime dt = {data.year(), data.month(), data.day(), t.hour(), t.minute(),
                       t.second() + t.msec() / 1000.0};
    controlla(worksheet_write_datetime(m_foglio, lxw_row_t(riga), lxw_col_t(colonna), &dt,
                                       conOra ? m_formatoDataOra : m_formatoData));
}

void TFoglio::Concludi()
{
    lxw_workbook *libro = m_libro;
    m_libro = nullptr; // closing frees it, whatever it gives
    errno = 0;
    const lxw_error chiuso = workbook_close(libro);
    if (chiuso != LXW_NO_ERROR)
        throw Errore(QStringLiteral("Impossibile scrivere il foglio di calcolo \"%1\": %2")
                         .arg(m_destinazione, causa(chiuso, errno)));
    QString fatto = m_xlsx;
    if (m_formato == Formato::Xls) {
        // XLS is made only by converting the finished XLSX with the office suite, so without the
        // suite no file is produced.
        const QString cartellaBin = melvorn::programmi::CartellaSoffice();
        if (cartellaBin.isEmpty())
            throw Errore(QStringLiteral("LibreOffice non trovato: impossibile creare il file XLS"));
        // The converter writes into the working folder, beside foglio.xlsx, a file with the same
        // base name and the xls extension.
        const melvorn::processo::Esito esito = melvorn::programmi::EseguiSoffice(
            cartellaBin, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls:MS Excel 97"),
                          QStringLiteral("--outdir"), m_cartella.percorso(), m_xlsx});
        const QString prefisso = QStringLiteral("Conversione in XLS non riuscita:\r\n");
        if (!esito.avviato)
            throw Errore(prefisso + QStringLiteral("impossibile avviare LibreOffice: ") + esito.erroreAvvio);
        // Anything on the converter's error stream counts as a failure, even with exit code 0.
        const QString errori = QString::fromLocal8Bit(esito.errori).trimmed();
        if (!errori.isEmpty())
            throw Errore(prefisso + errori);
        if (!esito.terminato || esito.codiceUscita != 0)
            throw Errore(prefisso + QStringLiteral("LibreOffice è terminato con il codice di errore %1")
                                        .arg(esito.codiceUscita));
        fatto = m_cartella.filePath(QStringLiteral("foglio.xls"));
        // A clean exit is not enough: the converted file must also be there.
        if (!QFileInfo(fatto).isFile())
            throw Errore(prefisso + QStringLiteral("LibreOffice non ha creato il file"));
    }
    try {
        // Only now does the target get its name, so any failure before this leaves the target
        // untouched.
        m_cartella.consegna(QFileInfo(fatto).fileName(), m_destinazione);
    } catch (const melvorn::file::ErroreFile &e) {
        throw Errore(e.messaggio());
    }
}

} // namespace foglio
