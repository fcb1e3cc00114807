/*
 * Writes a company's ZEMDIP_PRESENZE records of one month as fixed-width Windows-1252 lines ending
 * in CRLF. Riga builds one line field by field, checking each value and throwing
 * TValoreNonEsportabile on the first one that cannot be written; testata writes the head shared by
 * both kinds, then corpoGiornaliero or corpoMensile follows by TipoRecord. Esporta reads the month
 * in a fixed order, hands each record to ScriviRecord, rewords a refusal with the employee's name
 * when ZEMDIP has one, and calls Chiudi only after the last row.
 */
#include "attendance/TRORAPROFileWriter.h"

#include "attendance/AnnoMese.h"
#include "attendance/Orario.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Format.h"
#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace melvorn::attendance {

namespace {

// Powers of ten from 10^0 to 10^15: a value fits w digits when it is below kPotenze[w], so widths
// above 15 cannot be used here.
constexpr std::array<std::int64_t, 16> kPotenze = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000};

// Builds one record left to right; a value that does not fit throws before
// the caller writes anything.
class Riga
{
public:
    explicit Riga(const TZemDipPresenzeData &r) : m_r(r) { m_buf.reserve(TTRORAPROFileWriter::LunghezzaRecord); }

    // Windows-1252 bytes first, then cut or padded: the width is in bytes.
    void testo(const QString &v, int w, const char *campo)
    {
        const QByteArray b = win1252::encode(v);
        // A longer text is cut at w bytes and only the kept bytes are checked; for example "Città"
        // in width 7 is five bytes followed by two blanks.
        const qsizetype n = std::min<qsizetype>(b.size(), w);
        const QByteArrayView scritto(b.constData(), n);
        verificaByte(scritto, campo);
        m_buf.append(b.constData(), n);
        spazi(int(w - n));
    }

    void carattere(QChar c, const char *campo)
    {
        // A null character stands for an empty field and writes one blank.
        if (c.isNull()) {
            m_buf.append(' ');
            return;
        }
        const QByteArray b = win1252::encode(QStringView(&c, 1));
        verificaByte(b, campo);
        m_buf.append(b);
    }

    void cifre(std::int64_t v, int w, const char *campo)
    {
        // Example in width 5: 42 gives 00042, 99999 is written as it is, and 100000 reaches
        // kPotenze[5] and is refused.
        if (v < 0)
            rifiuta(campo, QStringLiteral("il valore %1 è negativo").arg(v));
        if (v >= kPotenze[size_t(w)])
            rifiuta(campo, QStringLiteral("il valore %1 supera le %2 cifre").arg(v).arg(w));
        scriviCifre(v, w);
    }

    // A digit text: blanks around it dropped, '0' added on the left.
    void cifre(const QString &v, int w, const char *campo)
    {
        // Example in width 4: " 12 " gives 0012 and an empty text gives 0000; "1 2" is refused,
        // since inner blanks stay after trimming.
        const QString t = v.trimmed();
        for (QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                rifiuta(campo, QStringLiteral("il valore \"%1\" non è composto da sole cifre").arg(v));
        if (t.size() > w)
            rifiuta(campo, QStringLiteral("il valore %1 supera le %2 cifre").arg(t).arg(w));
        m_buf.append(QByteArray(w - t.size(), '0'));
        m_buf.append(t.toLatin1());
    }

    // W digits with D implied decimals: rounded up from one half in the last
    // place, capped at all nines.
    void numero(double v, int w, int d, const char *campo)
    {
        if (std::isnan(v))
            rifiuta(campo, QStringLiteral("il valore non è un numero"));
        // Example with d 2: 8.125 becomes 812.5 + 0.5 = 813, written 00813 in width 5. A small
        // negative such as -0.004 gives -0.4 + 0.5, truncated to 0, and is written as zero.
        double n = std::trunc(v * double(kPotenze[size_t(d)]) + 0.5);
        // Negative infinity is refused here; positive infinity is capped below.
        if (n < 0)
            rifiuta(campo, QStringLiteral("il valore %1 è negativo").arg(format::floatToText(v)));
        // Width 5 caps at 99999, which is 999.99 with two decimals.
        const double massimo = double(kPotenze[size_t(w)] - 1);
        if (n > massimo)
            n = massimo;
        scriviCifre(std::int64_t(n), w);
    }

    void data(const QDate &v)
    {
        // An invalid date, such as a null one, writes eight zeros.
        if (!v.isValid()) {
            m_buf.append("00000000", 8);
            return;
        }
        scriviCifre(v.year(), 4);
        scriviCifre(v.month(), 2);
        scriviCifre(v.day(), 2);
    }

    // A stored "hh:nn" as "hhnn"; empty as "0000".
    void ora(const QString &v, const char *campo)
    {
        // "08:30" gives 510 minutes, written 0830.
        const std::optional<int> minuti = TOrario::OraDaTesto(v);
        if (!minuti)
            rifiuta(campo, QStringLiteral("il valore \"%1\" non è un orario valido").arg(v));
        scriviCifre(*minuti / 60, 2);
        scriviCifre(*minuti % 60, 2);
    }

    void spazi(int n) { m_buf.append(n, ' '); }
    void fineRiga() { m_buf.append("\r\n", 2); }
    const QByteArray &bytes() const { return m_buf; }

private:
    // Writes the lowest w decimal digits of v, zero-padded on the left, so any higher digits are
    // dropped; cifre and numero keep v within w digits beforehand.
    void scriviCifre(std::int64_t v, int w)
    {
        char cifre[16];
        for (int i = w - 1; i >= 0; --i) {
            cifre[i] = char('0' + v % 10);
            v /= 10;
        }
        m_buf.append(cifre, w);
    }

    // A line break would split the record over two lines of the file; any
    // other control character, or a byte Windows-1252 leaves undefined, is
    // no text the payroll service can read (a NUL or 0x1A ends its reading).
    void verificaByte(QByteArrayView b, const char *campo) const
    {
        for (const char c : b) {
            const auto u = static_cast<unsigned char>(c);
            if (u == '\r' || u == '\n')
                rifiuta(campo, QStringLiteral("il valore contiene un a capo"));
            if (u < 0x20 || u == 0x7F || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
                rifiuta(campo, QStringLiteral("il valore contiene il carattere non stampabile 0x%1")
                                   .arg(QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'))));
        }
    }

    // The refusal carries the record's matricola and a message naming the field and the reason.
    [[noreturn]] void rifiuta(const char *campo, const QString &motivo) const
    {
        throw TValoreNonEsportabile(m_r.MatricolaDipe,
                                    QStringLiteral("Campo %1: %2").arg(QLatin1String(campo), motivo));
    }

    const TZemDipPresenzeData &m_r;
    QByteArray m_buf;
};

// Field names for refusal messages, picked by the same index as the arrays the loops below write.
constexpr const char *kEntrata[] = {"ORARIO_ENTRATA_1", "ORARIO_ENTRATA_2", "ORARIO_ENTRATA_3", "ORARIO_ENTRATA_4"};
constexpr const char *kUscita[] = {"ORARIO_USCITA_1", "ORARIO_USCITA_2", "ORARIO_USCITA_3", "ORARIO_USCITA_4"};
constexpr const char *kOreGiust[] = {"ORE_GIUST_1", "ORE_GIUST_2", "ORE_GIUST_3", "ORE_GIUST_4", "ORE_GIUST_5", "ORE_GIUST_6"};
constexpr const char *kCodGiust[] = {"COD_GIUST_1", "COD_GIUST_2", "COD_GIUST_3", "COD_GIUST_4", "COD_GIUST_5", "COD_GIUST_6"};
constexpr const char *kCaricaCalendGiu[] = {"CARICA_CALEND_GIU_1", "CARICA_CALEND_GIU_2", "CARICA_CALEND_GIU_3",
                                            "CARICA_CALEND_GIU_4", "CARICA_CALEND_GIU_5", "CARICA_CALEND_GIU_6"};

// The head shared by both record kinds: company, INAIL and qualification characters, matricola,
// fiscal code, record type and pay period, 38 bytes when each single character takes one byte.
void testata(Riga &riga, const TZemDipPresenzeData &r)
{
    riga.testo(r.CodiceDitta, 7, "CODICE_DITTA");
    riga.carattere(r.InailDipe, "INAIL_DIPE");
    riga.carattere(r.QualificaDipe, "QUALIFICA_DIPE");
    riga.carattere(r.Qualifica2Dipe, "QUALIFICA2_DIPE");
    riga.cifre(r.MatricolaDipe, 5, "MATRICOLA_DIPE");
    riga.testo(r.CodiceFiscaleDip, 16, "CODICE_FISCALE_DIP");
    riga.carattere(r.TipoRecord, "TIPO_RECORD");
    riga.cifre(r.PeriodoPagheAnno, 4, "PERIODO_PAGHE_ANNO");
    riga.cifre(r.PeriodoPagheMese, 2, "PERIODO_PAGHE_MESE");
}

// Day, in and out times of each shift slot, hours, justification codes with their hours, calendar
// flags and the remaining fields, ending with seven blanks.
void corpoGiornaliero(Riga &riga, const TZemDipPresenzeData &r)
{
    riga.data(r.DataGiorno);
    for (size_t i = 0; i < size_t(TZemDipPresenzeData::NumeroTurni); ++i) {
        riga.ora(r.OrarioEntrata[i], kEntrata[i]);
        riga.ora(r.OrarioUscita[i], kUscita[i]);
    }
    riga.numero(r.OreTeoriche, 5, 2, "ORE_TEORICHE");
    riga.numero(r.OreLavorate, 5, 2, "ORE_LAVORATE");
    for (size_t i = 0; i < size_t(TZemDipPresenzeData::NumeroGiustificativi); ++i) {
        riga.testo(r.CodGiust[i], 4, kCodGiust[i]);
        riga.numero(r.OreGiust[i], 5, 2, kOreGiust[i]);
    }
    for (size_t i = 0; i < r.CaricaCalendGiu.size(); ++i)
        riga.carattere(r.CaricaCalendGiu[i], kCaricaCalendGiu[i]);
    riga.testo(r.TipoGiorno, 2, "TIPO_GIORNO");
    riga.testo(r.CampoSpeciale, 15, "CAMPO_SPECIALE");
    riga.carattere(r.FlagImport, "FLAG_IMPORT");
    riga.numero(r.OreContratto, 5, 2, "ORE_CONTRATTO");
    riga.numero(r.PercPartTime, 5, 2, "PERC_PART_TIME");
    riga.cifre(r.CodiceCantiere, 2, "CODICE_CANTIERE");
    riga.testo(r.CodFiscaleFiglio, 16, "COD_FISCALE_FIGLIO");
    riga.spazi(7);
}

// After the head, 163 bytes when each single character takes one byte: 98 of fields and 65 blanks.
void corpoMensile(Riga &riga, const TZemDipPresenzeData &r)
{
    riga.cifre(r.Progressivo, 8, "PROGRESSIVO");
    riga.testo(r.CodGiustMensile, 4, "COD_GIUST_MENSILE");
    riga.numero(r.TotOreGiustMensile, 5, 2, "TOT_ORE_GIUST_MENSILE");
    riga.testo(r.DescrGiustificativo, 30, "DESCR_GIUSTIFICATIVO");
    riga.data(r.DataFineGiust);
    riga.carattere(r.PrefissoVoce, "PREFISSO_VOCE");
    riga.testo(r.CodiceVoce, 4, "CODICE_VOCE");
    riga.carattere(r.SuffissoVoce, "SUFFISSO_VOCE");
    riga.numero(r.OgVoce, 7, 2, "OG_VOCE");
    riga.numero(r.CuVoce, 15, 5, "CU_VOCE");
    riga.numero(r.ImportoVoce, 15, 5, "IMPORTO_VOCE");
    riga.spazi(65);
}

// The employee as the suite knows him, for a refusal's message; empty when
// no ZEMDIP row matches the record.
QString nomeDipendente(db::Transaction &tr, const TZemDipPresenzeData &r)
{
    // The first ZEMDIP row by ID with the record's company, matricola and fiscal code; a null
    // CODICE_FISCALE matches an empty one through COALESCE.
    db::Statement st(tr);
    st.setSql(QStringList{
        QStringLiteral("SELECT COGNOME, NOME FROM ZEMDIP"),
        QStringLiteral("WHERE CODICE_DITTA=:CODICE_DITTA AND MATRICOLA=:MATRICOLA"),
        QStringLiteral("  AND COALESCE(CODICE_FISCALE, '')=:CODICE_FISCALE"),
        QStringLiteral("ORDER BY ID")});
    st.param(QStringLiteral("CODICE_DITTA")) = r.CodiceDitta;
    st.param(QStringLiteral("MATRICOLA")) = r.MatricolaDipe;
    st.param(QStringLiteral("CODICE_FISCALE")) = r.CodiceFiscaleDip;
    st.execute();
    if (!st.fetch())
        return {};
    const QString cognome = st.field(0).asString().trimmed();
    const QString nome = st.field(1).asString().trimmed();
    // With both names empty the trimmed result is empty, and the caller then keeps the original
    // refusal.
    return (cognome + QLatin1Char(' ') + nome).trimmed();
}

} // namespace

// Keeps matricola and detail apart so Esporta can word the message again with the name.
TValoreNonEsportabile::TValoreNonEsportabile(std::int32_t Matricola, const QString &Dettaglio)
    : AttendanceError(QStringLiteral("Dipendente matricola %1 - %2").arg(Matricola).arg(Dettaglio)),
      m_matricola(Matricola),
      m_dettaglio(Dettaglio)
{
}

TTRORAPROFileWriter::TTRORAPROFileWriter(const QString &FileName) : m_fileName(FileName)
{
    // The file is opened here; opening, each write and the final confirmation all pass through
    // file::comeErrore with AttendanceError.
    m_file = file::comeErrore<AttendanceError>([&] { return std::make_unique<file::FileIntero>(FileName); });
}

TTRORAPROFileWriter::~TTRORAPROFileWriter() = default;

void TTRORAPROFileWriter::ScriviRecord(const TZemDipPresenzeData &Record)
{
    // The whole line is built before anything is written, so a refused value leaves no partial
    // line in the file.
    const QByteArray riga = TTRORAPROFileWriter::Record(Record);
    file::comeErrore<AttendanceError>([&] { m_file->scrivi(riga); });
}

void TTRORAPROFileWriter::Chiudi()
{
    file::comeErrore<AttendanceError>([&] { m_file->conferma(); });
}

QString TTRORAPROFileWriter::NomeFile(const QString &CodiceDitta, const TAnnoMese &Periodo)
{
    // The code becomes part of the file name, so a path separator is refused; the name is
    // ORARIO_<code>_<MM><YYYY>.TXT, with the month padded to two digits and the year to four.
    if (CodiceDitta.contains(QLatin1Char('/')) || CodiceDitta.contains(QLatin1Char('\\')))
        throw AttendanceError(QStringLiteral("Codice ditta \"%1\" non utilizzabile nel nome del file").arg(CodiceDitta));
    return QStringLiteral("ORARIO_%1_%2%3.TXT")
        .arg(CodiceDitta)
        .arg(Periodo.Mese(), 2, 10, QLatin1Char('0'))
        .arg(Periodo.Anno(), 4, 10, QLatin1Char('0'));
}

QByteArray TTRORAPROFileWriter::Record(const TZemDipPresenzeData &Record)
{
    // A record of any other type gets only the head and CRLF.
    Riga riga(Record);
    testata(riga, Record);
    if (Record.TipoRecord == TZemDipPresenzeData::TipoGiornaliero)
        corpoGiornaliero(riga, Record);
    else if (Record.TipoRecord == TZemDipPresenzeData::TipoMensile)
        corpoMensile(riga, Record);
    riga.fineRiga();
    return riga.bytes();
}

int TTRORAPROFileWriter::Esporta(db::Transaction &Transaction, const QString &CodiceDitta, const TAnnoMese &Periodo,
                                 const QString &FileName, const std::function<void()> &Passo)
{
    // The file is opened before the query runs, so a file that cannot be opened stops the export
    // first.
    TTRORAPROFileWriter writer(FileName);
    db::Statement st(Transaction);
    // PROGRESSIVO orders the monthly records, ID two employees with one number.
    st.setSql(QStringList{
        QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  ZEMDIP_PRESENZE"),
        QStringLiteral("WHERE"), QStringLiteral("  CODICE_DITTA=:CODICE_DITTA"), QStringLiteral("  AND"),
        QStringLiteral("  PERIODO_PAGHE_ANNO=:PERIODO_PAGHE_ANNO"), QStringLiteral("  AND"),
        QStringLiteral("  PERIODO_PAGHE_MESE=:PERIODO_PAGHE_MESE"), QStringLiteral("ORDER BY"),
        QStringLiteral("  MATRICOLA_DIPE,"), QStringLiteral("  TIPO_RECORD,"), QStringLiteral("  DATA_GIORNO,"),
        QStringLiteral("  PROGRESSIVO,"), QStringLiteral("  ID")});
    st.param(QStringLiteral("CODICE_DITTA")) = CodiceDitta;
    st.param(QStringLiteral("PERIODO_PAGHE_ANNO")) = Periodo.Anno();
    st.param(QStringLiteral("PERIODO_PAGHE_MESE")) = Periodo.Mese();
    st.execute();
    // Columns are mapped once from the executed statement and reused for every row.
    const TZemDipPresenzeColonne colonne(st);
    TZemDipPresenzeData r;
    int scritti = 0;
    while (st.fetch()) {
        r.CaricaDaCampi(st, colonne);
        try {
            writer.ScriviRecord(r);
        } catch (const TValoreNonEsportabile &e) {
            const QString nome = nomeDipendente(Transaction, r);
            if (nome.isEmpty())
                throw;
            throw AttendanceError(
                QStringLiteral("Dipendente %1 (matricola %2) - %3").arg(nome).arg(e.Matricola()).arg(e.Dettaglio()));
        }
        ++scritti;
        // Passo is optional and runs once per written record.
        if (Passo)
            Passo();
    }
    st.close();
    // Chiudi runs only when every row was written; any exception leaves before it.
    writer.Chiudi();
    // The count of records written; zero when the month has none, and the file is confirmed all
    // the same.
    return scritti;
}

} // namespace melvorn::attendance
