/*
 * Builds the text file of an answer. EsportaFileTesto counts the records, opens its own copy of
 * the answer and gives ScriviFileTesto a RigheTesto of callbacks over it. ScriviFileTesto writes
 * an optional header line, then one line per record whose cells come from Cella and are padded or
 * trimmed by AggiungiCella. Scrittura encodes each line as Windows-1252 with CR LF and confirms
 * the file at the end. One TestiValori serves all of a file's records, so each day's text is
 * formatted once.
 */
#include "output/FileTesto.h"

#include "dbutil/DbError.h"
#include "dbutil/TextRoutines.h"
#include "output/Avanzamento.h"
#include "output/CopiaRisposta.h"
#include "output/ErroreEsportazione.h"
#include "output/TestoRtf.h"
#include "output/TestoStampa.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"


#include <algorithm>
#include <limits>
#include <unordered_map>

namespace melvorn::output {

using db::FieldKind;

namespace {

constexpr int kLarghezzaDataOra = 19; // "dd/mm/yyyy hh:nn:ss"

QChar SostitutoSeparatore(QChar separatore)
{
    // The separator "," is replaced by ";", any other separator by ",".
    return separatore == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

// Appends the cell filled with blanks to the width (fixed width) or without its trailing blanks.
void AggiungiCella(QString &riga, const QString &testo, int larghezza, bool fissa)
{
    // Fixed width: "ab" at width 5 becomes "ab   "; a longer text is added whole, not cut here.
    if (fissa) {
        riga += testo;
        if (testo.size() < larghezza)
            riga += QString(larghezza - testo.size(), QLatin1Char(' '));
        return;
    }
    // Free width: only trailing blanks go; leading blanks stay.
    qsizetype fine = testo.size();
    while (fine > 0 && testo[fine - 1] == QLatin1Char(' '))
        --fine;
    riga += QStringView(testo).left(fine);
}

// The text of a value as the answer shows it. Dates repeat from row to
// row, so each day's text is kept for the rest of the file; a date-time is
// written from its own date and time, with no local-time conversion.
class TestiValori
{
public:
    QString testo(const db::Value &v)
    {
        switch (v.type()) {
        case db::Value::Type::Date: return data(v.toDate());
        case db::Value::Type::Timestamp: {
            const db::Timestamp t = v.toTimestamp();
            const QTime ora = t.time.toQTime();
            QString testo = data(t.date);
            // An invalid time, or exactly midnight, leaves the date alone.
            if (ora.isValid() && ora != QTime(0, 0))
                testo += QLatin1Char(' ') + format::timeToText(ora);
            return testo;
        }
        default: return db::displayText(v);
        }
    }

private:
    QString data(const QDate &giorno)
    {
        // Every invalid date shares one key.
        const qint64 chiave = giorno.isValid() ? giorno.toJulianDay() : std::numeric_limits<qint64>::min();
        const auto trovato = m_date.find(chiave);
        if (trovato != m_date.end())
            return trovato->second;
        // Past 20000 days kept, the cache is emptied and starts over, so its size stays bounded on
        // long files.
        if (m_date.size() > 20000)
            m_date.clear();
        return m_date.emplace(chiave, format::dateToText(giorno)).first->second;
    }

    std::unordered_map<qint64, QString> m_date;
};

// The file written whole: beside its name, which it takes at the end.
class Scrittura
{
public:
    // A failure to create the file comes out as ErroreEsportazione, and no Scrittura exists then.
    explicit Scrittura(const QString &file)
        : m_file(file::comeErrore<ErroreEsportazione>([&] { return file::FileIntero(file); }))
    {
    }
    void riga(const QString &testo)
    {
        file::comeErrore<ErroreEsportazione>([&] { m_file.scrivi(win1252::encode(testo) + "\r\n"); });
    }
    void chiudi()
    {
        file::comeErrore<ErroreEsportazione>([&] { m_file.conferma(); });
    }

private:
    file::FileIntero m_file;
};

} // namespace

QString CambiaEstensione(const QString &Nome, const QString &Estensione)
{
    // "a/b.txt" with ".csv" gives "a/b.csv"; in "dir.x/name" the last dot lies before the last
    // slash, so ".csv" is added: "dir.x/name.csv".
    const qsizetype punto = Nome.lastIndexOf(QLatin1Char('.'));
    const qsizetype barra = std::max(Nome.lastIndexOf(QLatin1Char('/')), Nome.lastIndexOf(QLatin1Char('\\')));
    return (punto > barra ? Nome.left(punto) : Nome) + Estensione;
}

QString EliminaACapo(const QString &Testo, const QString &Tag)
{
    // A text with no CR or LF is returned unchanged without building a copy.
    if (!Testo.contains(QLatin1Char('\r')) && !Testo.contains(QLatin1Char('\n')))
        return Testo;
    QString r;
    r.reserve(Testo.size());
    for (qsizetype i = 0; i < Testo.size(); ++i) {
        const QChar c = Testo[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < Testo.size() && Testo[i + 1] == QLatin1Char('\n'))
                ++i;
            r += Tag;
        } else if (c == QLatin1Char('\n')) {
            r += Tag;
        } else {
            r += c;
        }
    }
    return r;
}

int LarghezzaColonna(const CampoRisposta &Campo)
{
    // Larghezza 8 with the title "Importo totale" (14 characters) gives 14; a DateTime of width 10
    // gives 19.
    int larghezza = std::max(Campo.Larghezza, int(Campo.Etichetta.size()));
    if (Campo.Tipo == FieldKind::DateTime)
        larghezza = std::max(larghezza, kLarghezzaDataOra);
    return larghezza;
}

QString CodiceTipo(FieldKind Tipo, int Dimensione, bool Richiesto)
{
    QString codice;
    switch (Tipo) {
    case FieldKind::String: codice = QStringLiteral("A%1").arg(Dimensione); break;
    case FieldKind::SmallInt: codice = QStringLiteral("S"); break;
    case FieldKind::Integer:
    case FieldKind::LargeInt: codice = QStringLiteral("I"); break;
    case FieldKind::Float: codice = QStringLiteral("N"); break;
    case FieldKind::Bcd: codice = QStringLiteral("N%1").arg(Dimensione); break;
    case FieldKind::Date: codice = QStringLiteral("D"); break;
    case FieldKind::Time: codice = QStringLiteral("T"); break;
    case FieldKind::DateTime: codice = QStringLiteral("TS"); break;
    case FieldKind::Memo:
    case FieldKind::Blob: codice = QStringLiteral("M"); break;
    default: codice = QStringLiteral("X"); break;
    }
    // A required text field of 40 characters gives "*A40".
    return Richiesto ? QLatin1Char('*') + codice : codice;
}

namespace {

QString Cella(const db::Value &Valore, const CampoRisposta &Campo, const OpzioniFileTesto &Opzioni,
              TestiValori &Testi)
{
    const int larghezza = LarghezzaColonna(Campo);
    const int raggruppamento = CodiceRaggruppamento(Campo.Codice);
    const bool virgola = Campo.Tipo == FieldKind::Float || Campo.Tipo == FieldKind::Bcd;
    // Float and BCD fields whose grouping code is 1 or 2 are formatted by FormattaImporto or
    // FormattaIntero; a null gives an empty cell.
    if (virgola && (raggruppamento == 1 || raggruppamento == 2)) {
        if (Valore.isNull())
            return {};
        const double d = Valore.toDouble();
        const QString testo = raggruppamento == 1 ? dbutil::FormattaImporto(d) : dbutil::FormattaIntero(d);
        // Whole, never cut: a wider number pushes the line's later cells right.
        return testo.size() < larghezza ? dbutil::AllineaADestra(testo, larghezza) : testo;
    }
    QString testo = Testi.testo(Valore);
    // Other numeric kinds are written as displayed: no separator replacement, no cutting.
    if (db::isNumericKind(Campo.Tipo))
        return testo;
    // With UnaRigaPerRecord the separator is always ";", whatever Opzioni.Separatore says.
    const QChar separatore = Opzioni.UnaRigaPerRecord ? QLatin1Char(';') : Opzioni.Separatore;
    testo.replace(separatore, SostitutoSeparatore(separatore));
    if ((Campo.Tipo == FieldKind::Memo || Campo.Tipo == FieldKind::Blob) && Opzioni.MemoEstesi) {
        if (Opzioni.RTFInChiaro) {
            testo = EsportaRTFInChiaro(testo);
            // Replaced again because the plain text of the RTF can hold separators the raw text
            // did not.
            testo.replace(separatore, SostitutoSeparatore(separatore));
        }
        // A memo never holds a ";", whatever the separator.
        if (separatore != QLatin1Char(','))
            testo.replace(QLatin1Char(';'), QLatin1Char(','));
        // A tag wins over UnaRigaPerRecord; with neither, the memo keeps its line breaks.
        if (!Opzioni.TagACapo.isEmpty())
            testo = EliminaACapo(testo, Opzioni.TagACapo);
        else if (Opzioni.UnaRigaPerRecord)
            testo = EliminaACapo(testo, QStringLiteral(" "));
        return testo;
    }
    // Any other text: breaks become blanks, then it is cut to the column width, e.g. width 10
    // keeps the first 10 characters.
    return EliminaACapo(testo, QStringLiteral(" ")).left(larghezza);
}

} // namespace

QString CellaTesto(const db::Value &Valore, const CampoRisposta &Campo, const OpzioniFileTesto &Opzioni)
{
    // A fresh date cache per call, so one cell shares no state with another.
    TestiValori testi;
    return Cella(Valore, Campo, Opzioni, testi);
}

void ScriviFileTesto(const QString &File, const std::vector<CampoRisposta> &Campi, const OpzioniFileTesto &Opzioni,
                     RigheTesto &Righe)
{
    // UnaRigaPerRecord turns fixed width off.
    const bool fissa = Opzioni.LunghezzaFissa && !Opzioni.UnaRigaPerRecord;
    const QChar separatore = Opzioni.UnaRigaPerRecord ? QLatin1Char(';') : Opzioni.Separatore;
    const QChar sostituto = SostitutoSeparatore(separatore);
    const int campi = int(Campi.size());
    Scrittura file(File);

    if (!Opzioni.SaltaIntestazioni) {
        QString riga;
        for (int c = 0; c < campi; ++c) {
            const CampoRisposta &campo = Campi[size_t(c)];
            QString cella;
            if (Opzioni.QualificaCampi) {
                // A field with no code gets "X"; a required 40-character text titled "Nome" gives
                // "*A40_Nome".
                const QString codice = size_t(c) < Righe.Codici.size() ? Righe.Codici[size_t(c)] : QStringLiteral("X");
                cella = codice + QLatin1Char('_') + QString(campo.Etichetta).replace(separatore, sostituto);
            } else {
                AggiungiCella(cella, QString(campo.Nome).replace(separatore, sostituto).left(LarghezzaColonna(campo)),
                              LarghezzaColonna(campo), fissa);
                // A name that leaves an empty cell is skipped together with its separator.
                if (cella.isEmpty())
                    continue;
            }
            riga += cella;
            if (c < campi - 1)
                riga += separatore;
        }
        file.riga(riga);
    }

    std::int64_t record = 0;
    TestiValori testi;
    QString riga;
    while (Righe.Prossimo()) {
        riga.clear();
        for (int c = 0; c < campi; ++c) {
            const CampoRisposta &campo = Campi[size_t(c)];
            // Each cell is padded or trimmed to its column; the separator goes between cells,
            // never after the last.
            AggiungiCella(riga, Cella(Righe.Valore(c), campo, Opzioni, testi), LarghezzaColonna(campo), fissa);
            if (c < campi - 1)
                riga += separatore;
        }
        file.riga(riga);
        // Avanza is told the count after each line is written.
        if (Righe.Avanza)
            Righe.Avanza(++record);
    }
    // Reached only when every row was written; an exception from Prossimo or Valore skips it, and
    // the file never takes its name.
    file.chiudi();
}

void EsportaFileTesto(const DescrizioneRisposta &Risposta, const QString &File, const OpzioniFileTesto &Opzioni,
                      QWidget *Parent)
{
    std::int64_t totale = 0;
    // The total is counted first so that progress can be a percentage.
    try {
        TCopiaRisposta conteggio(Risposta.Sorgente);
        totale = conteggio.ContaRecord();
    } catch (const db::DbError &) {
        // The count's select may be refused where the answer's is not: read the answer through.
        TCopiaRisposta lettura(Risposta.Sorgente);
        // This fallback reads the whole answer once just to count it.
        lettura.Apri();
        while (lettura.Prossimo())
            ++totale;
    }
    TCopiaRisposta copia(Risposta.Sorgente);
    copia.Apri();
    // Columns are the fewer of the copy's fields and the described ones.
    const int campi = std::min(copia.NumeroCampi(), int(Risposta.Campi.size()));
    const std::vector<CampoRisposta> colonne(Risposta.Campi.begin(), Risposta.Campi.begin() + campi);

    Avanzamento avanzamento(Parent, 100);
    RigheTesto righe;
    righe.Prossimo = [&copia] { return copia.Prossimo(); };
    righe.Valore = [&copia](int c) { return copia.Valore(c); };
    for (int c = 0; c < campi; ++c)
        righe.Codici.push_back(CodiceTipo(copia.TipoCampo(c), copia.Dimensione(c), copia.Richiesto(c)));
    righe.Avanza = [&avanzamento, totale](std::int64_t n) {
        // 250 of 1000 gives 25; a total of 0 gives 0; the value never passes 100.
        avanzamento.avanza(totale > 0 ? int(std::min<std::int64_t>(100, n * 100 / totale)) : 0);
    };
    ScriviFileTesto(paths::toLocalPath(File), colonne, Opzioni, righe);
}

} // namespace melvorn::output
