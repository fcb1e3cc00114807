/*
 * Prints query results through a report engine reached via TL6_. StampaReportLstAvanzato reads the
 * answer's source through TCopiaRisposta, defines one engine field per column, record by record,
 * with running totals, and ends in Anteprima. StampaReportLSTStandard prints page rows and line
 * rows read from two local tables. EditaReport opens the engine's layout designer and supplies the
 * same field definitions through callbacks. Each run makes its own engine with PreparaMotore and
 * points m_l6 at it only for that call.
 */
#include "output/StampaLst.h"

#include "dbutil/LocalTable.h"
#include "dbutil/MemTable.h"
#include "output/CopiaRisposta.h"
#include "output/TestoStampa.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QDate>
#include <QFile>

#include <cmath>
#include <map>

namespace melvorn::output {
namespace {

using db::FieldKind;

constexpr int kListe = 2; // the engine's object type of a list project

// Only these three kinds are summed and shown as whole numbers; other numeric kinds are shown as
// floating point.
bool Intero(FieldKind k) { return k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::LargeInt; }

// The engine's type of a field, and its contents: the field's text; a date
// its day number.
int TipoMotore(FieldKind k)
{
    // Numeric kinds are checked first, so any kind db::isNumericKind accepts is typed as a number.
    if (db::isNumericKind(k))
        return ll::LlTypeNumeric;
    if (k == FieldKind::Boolean)
        return ll::LlTypeBoolean;
    if (k == FieldKind::Date)
        return ll::LlTypeDateDayNumber;
    return ll::LlTypeText;
}

QString Contenuto(FieldKind k, const db::Value &v)
{
    // A date becomes its count of days from 1899-12-30, so a date three days after it gives "3"; a
    // null date gives empty text.
    if (k == FieldKind::Date)
        return v.isNull() ? QString() : QString::number(QDate(1899, 12, 30).daysTo(v.toDate()));
    return db::displayText(v);
}

QString TestoSomma(FieldKind k, long double somma)
{
    // Integer kinds are rounded to the nearest whole number, halves away from zero, so 12.5 gives
    // "13".
    return Intero(k) ? QString::number(qint64(std::llround(double(somma)))) : format::floatToText(double(somma));
}

// Lines of the text pages by page, in the order written.
struct TabellaLetta
{
    std::vector<db::LocalField> campi;
    std::vector<std::vector<db::Value>> righe;
};

TabellaLetta Leggi(const QString &Posizione)
{
    const QString locale = Posizione;
    // The path is split at its last backslash into the folder and the table name.
    const qsizetype barra = locale.lastIndexOf(QLatin1Char('\\'));
    db::LocalTable t(locale.left(barra), locale.mid(barra + 1));
    t.open();
    // The fields and all rows are copied out before the table is closed, so the result outlives
    // the table.
    TabellaLetta l{t.fields(), t.rows()};
    t.close();
    return l;
}

} // namespace

TStampaLst::TStampaLst(const DescrizioneRisposta &Risposta, QWidget *Finestra)
    : m_risposta(Risposta), m_finestra(Finestra)
{
    // A single record prints from its record table alone, whatever source the answer named.
    if (m_risposta.RecordSingolo)
        m_risposta.Sorgente = SorgenteRisposta{{}, nullptr, m_risposta.TabellaRecord};
}

TStampaLst::~TStampaLst() = default;

std::unique_ptr<TL6_> TStampaLst::PreparaMotore()
{
    auto l6 = std::make_unique<TL6_>();
    l6->SetButtons3D(false);
    l6->SetButtonsWithBitmaps(true);
    l6->SetDialogBoxMode(9);
    l6->SetMultipleTableLines(true);
    return l6;
}

bool TStampaLst::Totale(int Campo) const
{
    // Returns false for a single record and for an index past the fields. A negative index also
    // fails, because its size_t value lies past the end.
    return !m_risposta.RecordSingolo && size_t(Campo) < m_risposta.Campi.size() &&
           CodiceChiedeTotale(m_risposta.Campi[size_t(Campo)].Codice);
}

void TStampaLst::AzzeraSomme()
{
    // Zeroes the sums in place; the size set by m_somme.assign stays.
    std::fill(m_somme.begin(), m_somme.end(), 0.0L);
}

void TStampaLst::ReportDefineVariablesLSTAvanzata(QObject *, TL6_::LlParam, int, int &, int &, int &)
{
    // The engine sees the page numbering as the text "Si" or "No".
    const QString numera = NumeraPagine ? QStringLiteral("Si") : QStringLiteral("No");
    m_l6->LlDefineVariableExt(QStringLiteral("NumeraPagine"), numera, ll::LlTypeText);
    m_l6->LlDefineVariableExt(QStringLiteral("Titolo"), Titolo, ll::LlTypeText);
    m_l6->LlDefineVariableExt(QStringLiteral("Note"), Note, ll::LlTypeText);
}

void TStampaLst::ReportDefineFieldsLSTAvanzata(QObject *, TL6_::LlParam, int DesignMode, int &, int &, int &)
{
    // Type 1 layouts get only a sample text field, not the query's columns.
    if (TipoFileLST == 1) {
        m_l6->LlDefineFieldExt(QStringLiteral("Descrizione"), QStringLiteral("Riga di prova"), ll::LlTypeText);
        return;
    }
    const int campi = m_copia->NumeroCampi();
    for (int c = 0; c < campi; ++c) {
        const FieldKind k = m_copia->TipoCampo(c);
        // Past the last record every field is still defined, with empty contents, so the totals
        // row has the same fields as a record row.
        m_l6->LlDefineFieldExt(m_copia->NomeCampo(c), m_corrente ? Contenuto(k, m_copia->Valore(c)) : QString(),
                               TipoMotore(k));
    }
    // TipoRiga tells the layout whether the row is a record or the final totals row. With no
    // record left and no totals, it is not defined.
    if (m_corrente)
        m_l6->LlDefineFieldExt(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), ll::LlTypeText);
    else if (m_totali)
        m_l6->LlDefineFieldExt(QStringLiteral("TipoRiga"), QStringLiteral("TOTALI"), ll::LlTypeText);
    if (!m_totali)
        return;
    for (int c = 0; c < campi; ++c) {
        const FieldKind k = m_copia->TipoCampo(c);
        if (!db::isNumericKind(k) || !Totale(c))
            continue;
        const db::Value valore = m_corrente ? m_copia->Valore(c) : db::Value();
        // Each call adds the current record once. The call made before printing adds too, which is
        // why AzzeraSomme runs after Avvia. Null values add nothing.
        if (!valore.isNull())
            m_somme[size_t(c)] += Intero(k) ? (long double)(valore.toInt64()) : (long double)(valore.toDouble());
        m_l6->LlDefineFieldExt(QStringLiteral("Totale.") + m_copia->NomeCampo(c), TestoSomma(k, m_somme[size_t(c)]),
                               ll::LlTypeNumeric);
    }
    // In design mode the Totale fields are defined again, now with the current record's own value
    // rather than the running sum.
    if (DesignMode)
        for (int c = 0; c < campi; ++c)
            if (db::isNumericKind(m_copia->TipoCampo(c)) && Totale(c))
                m_l6->LlDefineFieldExt(QStringLiteral("Totale.") + m_copia->NomeCampo(c),
                                       m_corrente ? db::displayText(m_copia->Valore(c)) : QString(), ll::LlTypeNumeric);
}

// The end of a print that did not reach its printer or file, as the
// preview's own printing says it.
QString TStampaLst::TestoStampaFallita(int Codice)
{
    switch (Codice) {
    case ll::LlErrPrinter:
        return QStringLiteral("Stampa non riuscita sulla stampante %1")
            .arg(m_l6->LlPrintGetOptionString(ll::LlPrnOptStrPrinter));
    case ll::LlErrPdf:
        return QStringLiteral("Stampa non riuscita sul file %1:\r\n%2")
            .arg(m_l6->LlPrintGetOptionString(ll::LlPrnOptStrPdfFile),
                 m_l6->LlPrintGetOptionString(ll::LlPrnOptStrFailureCause));
    default:
        return QStringLiteral("Stampa non riuscita: errore %1 del motore di stampa").arg(Codice);
    }
}

bool TStampaLst::Avvia(const QString &File, int Destinazione)
{
    const int avvio =
        m_l6->LlPrintWithBoxStart(kListe, File, Destinazione, 2, m_finestra, QStringLiteral("Stampa in corso..."));
    // A missing or unusable project file only shows a message, and the options dialog still opens;
    // only that dialog's result decides whether printing goes on.
    if (avvio == ll::LlErrProjectNotFound)
        messages::information(QStringLiteral("Attenzione: file ") + File +
                              QStringLiteral(" non trovato, impossibile continuare"));
    else if (avvio != 0)
        messages::information(QStringLiteral("Attenzione: il file ") + File +
                              QStringLiteral(" non è un report valido per questa query\r\n"
                                             "Sugg.: controllare i campi con totali alla fine."));
    m_l6->LlPrintSetOption(0, -32768);
    return m_l6->LlPrintOptionsDialog(m_finestra, QStringLiteral("Configurazione parametri di stampa")) == 0;
}

void TStampaLst::Anteprima(int Destinazione, const QString &File)
{
    // Data left over at the end is printed again, one LlPrint each time, as long as the engine
    // answers LlWrnRepeatData.
    while (m_l6->LlPrintFieldsEnd() == ll::LlWrnRepeatData)
        m_l6->LlPrint();
    const int fine = m_l6->LlPrintEnd(0);
    // A failed end shows the reason and skips the preview.
    if (fine != 0) {
        messages::error(TestoStampaFallita(fine), {}, m_finestra);
        return;
    }
    if (Destinazione == ll::LlDestPreview) {
        m_l6->LlPreviewDisplay(File, QString(), m_finestra);
        // The preview's files are deleted after the display call.
        m_l6->LlPreviewDeleteFiles(File, QString());
    }
}

void TStampaLst::StampaReportLstAvanzato(int Destinazione, const QString &File)
{
    const std::unique_ptr<TL6_> l6 = PreparaMotore();
    // m_l6 borrows the engine owned by l6 and is cleared before return, so the callbacks find it
    // only while this print runs.
    m_l6 = l6.get();
    m_copia = std::make_unique<TCopiaRisposta>(m_risposta.Sorgente);
    // The records are counted before Apri, for the progress percentage.
    const std::int64_t record = m_copia->ContaRecord();
    m_copia->Apri();
    m_corrente = m_copia->Prossimo();
    m_totali = false;
    // Totals are printed only when some visible field's code asks for one.
    if (!m_risposta.RecordSingolo)
        for (const CampoRisposta &c : m_risposta.Campi)
            m_totali = m_totali || (c.Visibile && CodiceChiedeTotale(c.Codice));
    m_somme.assign(size_t(m_copia->NumeroCampi()), 0.0L);
    int v1 = 0, v2 = 0, v3 = 0;
    // The names are defined before Avvia starts the project; the sums this call adds are cleared
    // afterwards.
    ReportDefineVariablesLSTAvanzata(l6.get(), 0, 0, v1, v2, v3);
    ReportDefineFieldsLSTAvanzata(l6.get(), 0, 0, v1, v2, v3);
    if (Avvia(File, Destinazione)) {
        AzzeraSomme();
        l6->LlPrint();
        auto stampa = [&] {
            ReportDefineFieldsLSTAvanzata(l6.get(), 0, 0, v1, v2, v3);
            // Inside the repeat loop only the variables are defined again, so a record is never
            // added to the sums twice.
            while (l6->LlPrintFields() == ll::LlWrnRepeatData) {
                ReportDefineVariablesLSTAvanzata(l6.get(), 0, 0, v1, v2, v3);
                l6->LlPrint();
            }
        };
        for (std::int64_t n = 1; m_corrente; ++n) {
            // Progress is the share of records done: record 50 of 200 gives 25 percent, clamped to
            // 0..100.
            l6->LlPrintSetBoxText(QStringLiteral("Preparazione alla stampa in corso..."),
                                  int(std::clamp<long long>(std::llround(double(n) / double(record) * 100), 0, 100)));
            stampa();
            m_corrente = m_copia->Prossimo();
        }
        // After the last record, one more row with no current record carries the totals.
        if (m_totali)
            stampa();
        Anteprima(Destinazione, File);
    }
    m_l6 = nullptr;
    m_copia.reset();
    // A leftover of earlier versions, written by nothing any more.
    const QString vecchio = paths::toLocalPath(paths::joinPath(m_risposta.DirectoryLavoro,
                                                               QStringLiteral("Stampe\\KVTTemp.lst")));
    if (QFile::exists(vecchio))
        QFile::remove(vecchio);
}

void TStampaLst::DefineVars1(const std::vector<db::LocalField> &Campi, const std::vector<db::Value> &Riga)
{
    // Riga must hold at least as many values as Campi has fields.
    for (size_t c = 0; c < Campi.size(); ++c)
        m_l6->LlDefineVariableExt(Campi[c].name, Contenuto(Campi[c].kind, Riga[c]), TipoMotore(Campi[c].kind));
}

void TStampaLst::DefineFields1(const std::vector<db::LocalField> &Campi, const std::vector<db::Value> &Riga)
{
    for (size_t c = 0; c < Campi.size(); ++c)
        m_l6->LlDefineFieldExt(Campi[c].name, Contenuto(Campi[c].kind, Riga[c]), TipoMotore(Campi[c].kind));
}

void TStampaLst::StampaReportLSTStandard(int Destinazione, const QString &File, const QString &TabellaPagine,
                                         const QString &TabellaRighe)
{
    const TabellaLetta pagine = Leggi(TabellaPagine);
    const TabellaLetta righe = Leggi(TabellaRighe);
    const std::unique_ptr<TL6_> l6 = PreparaMotore();
    m_l6 = l6.get();
    l6->LlDefineVariableStart();
    l6->LlDefineFieldStart();
    // The first page row and the first line row define the names before Avvia; an empty table
    // defines nothing.
    if (!pagine.righe.empty())
        DefineVars1(pagine.campi, pagine.righe.front());
    if (!righe.righe.empty())
        DefineFields1(righe.campi, righe.righe.front());
    if (Avvia(File, Destinazione)) {
        // The lines of each page, read once in their order.
        std::map<qint64, std::vector<const std::vector<db::Value> *>> perPagina;
        for (const auto &r : righe.righe)
            perPagina[r[0].isNull() ? 0 : r[0].toInt64()].push_back(&r);
        // The total is at least 1, so an empty line table does not divide by zero.
        const double totale = std::max<double>(1, double(righe.righe.size()));
        std::int64_t k = 1;
        for (const auto &pagina : pagine.righe) {
            DefineVars1(pagine.campi, pagina);
            l6->LlPrint();
            // A page with no lines is still printed with its variables. Lines whose key matches no
            // page are never printed.
            const auto it = perPagina.find(pagina[0].isNull() ? 0 : pagina[0].toInt64());
            if (it == perPagina.end())
                continue;
            for (const auto *riga : it->second) {
                l6->LlPrintSetBoxText(QStringLiteral("Stampa in corso..."),
                                      int(std::clamp<long long>(std::llround(double(k) / totale * 100), 0, 100)));
                ++k;
                DefineFields1(righe.campi, *riga);
                while (l6->LlPrintFields() == ll::LlWrnRepeatData)
                    l6->LlPrint();
            }
        }
        Anteprima(Destinazione, File);
    }
    m_l6 = nullptr;
}

void TStampaLst::EditaReport(int Tipo, const QString &File, QWidget *Finestra)
{
    // Types other than 0 and 1 open nothing.
    if (Tipo != 0 && Tipo != 1)
        return;
    const std::unique_ptr<TL6_> l6 = PreparaMotore();
    m_l6 = l6.get();
    m_copia = std::make_unique<TCopiaRisposta>(m_risposta.Sorgente);
    m_copia->Apri();
    m_corrente = m_copia->Prossimo();
    m_totali = false;
    if (!m_risposta.RecordSingolo)
        for (const CampoRisposta &c : m_risposta.Campi)
            m_totali = m_totali || (c.Visibile && CodiceChiedeTotale(c.Codice));
    m_somme.assign(size_t(m_copia->NumeroCampi()), 0.0L);
    TipoFileLST = Tipo;
    // The designer calls these to learn the fields and variables; variables are asked for only
    // with type 0.
    l6->OnDefineFields = [this](QObject *s, TL6_::LlParam u, int d, int &a, int &b, int &c) {
        ReportDefineFieldsLSTAvanzata(s, u, d, a, b, c);
    };
    l6->OnDefineVariables = [this](QObject *s, TL6_::LlParam u, int d, int &a, int &b, int &c) {
        ReportDefineVariablesLSTAvanzata(s, u, d, a, b, c);
    };
    l6->EnableDefineFieldsEvent = true;
    l6->EnableDefineVariablesEvent = Tipo == 0;
    l6->LlDefineLayout(Finestra, QStringLiteral("Design Lists"), kListe, File);
    m_l6 = nullptr;
    m_copia.reset();
}

} // namespace melvorn::output
