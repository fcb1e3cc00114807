/*
 * Lays a query answer out as fixed-width text lines and hands them to TGenTabStForm, which cuts
 * them into pages and writes the page and line tables. StampaTestoPE then points a report at those
 * two tables. GeneraPagineTesto opens a TCopiaRisposta over the answer or over its one-record
 * table and derives the columns with Colonne. It builds the heading and rule, then walks the
 * records once. Each record gives one line, or more when expanded memos wrap, and adds to the
 * running sums. A totals line follows when any visible column asks for one.
 */
#include "output/TestoStampa.h"

#include "dbutil/LocalTable.h"
#include "dbutil/MemTable.h"
#include "dbutil/TextRoutines.h"
#include "output/CopiaRisposta.h"
#include "output/DescrizioneRisposta.h"
#include "output/GenTabStForm.h"
#include "output/pe/PeEngine.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <algorithm>
#include <numeric>

namespace melvorn::output {
namespace {

using db::FieldKind;

// The minimum width of a date-time column, so the full date and time fit.
constexpr int kLarghezzaDataOra = 19; // "dd/MM/yyyy hh:nn:ss"

// Campo indexes the copy's fields in statement order. It stays valid after the columns are sorted
// by grid position.
struct Colonna
{
    int Campo = 0;
    QString Nome;
    FieldKind Tipo = FieldKind::Unknown;
    int Larghezza = 0;
    bool Visibile = true;
    int Raggruppamento = 0;
    bool Totale = false;
};

// Blobs count as memos: their display text is wrapped the same way.
bool IsMemo(FieldKind k) { return k == FieldKind::Memo || k == FieldKind::Blob; }

// Appends one cell and its "|", keeping the line within 137 characters: a
// text is cut, a number that no longer fits shows as "#".
void AggiungiCella(QString &Riga, const QString &Cella, int Larghezza, bool Numero, bool ADestra)
{
    // A number too long for its column becomes all "#" rather than being cut, so no truncated
    // digits ever show.
    QString testo = Numero && Cella.size() > Larghezza ? QString(Larghezza, QLatin1Char('#')) : Cella;
    // Right alignment of "12" at width 5 gives "   12".
    if (ADestra && testo.size() < Larghezza)
        testo = dbutil::AllineaADestra(testo, Larghezza);
    testo = dbutil::RiempiADestra(testo, Larghezza, QLatin1Char(' '));
    // The +1 is for the "|". With a 130-character line and a 10-wide cell, spazio is 137-1-130 =
    // 6, and the cell is squeezed into 6 characters.
    if (Riga.size() + testo.size() + 1 > LunghezzaMassimaRigaTesto) {
        const int spazio = int(LunghezzaMassimaRigaTesto - 1 - Riga.size());
        // Once the line is full, later cells are dropped entirely, separator included.
        if (spazio <= 0)
            return;
        if (Numero) {
            // The padding is trimmed so the fit is judged on the digits alone.
            const QString cifre = testo.trimmed();
            testo = cifre.size() > spazio ? QString(spazio, QLatin1Char('#'))
                    : ADestra             ? dbutil::AllineaADestra(cifre, spazio)
                                          : dbutil::RiempiADestra(cifre, spazio, QLatin1Char(' '));
        } else {
            testo = testo.left(spazio);
        }
    }
    Riga += testo + QLatin1Char('|');
}

// A memo's text wrapped at the width, empty lines included.
QStringList RigheMemo(const QString &Testo, int Larghezza)
{
    QStringList righe;
    if (Larghezza <= 0)
        return righe;
    QString riga;
    // SpezzaRiga returns the characters it consumed, and the loop stops when that is 0. An empty
    // text gives no lines.
    for (int inizio = 0, preso = 0; (preso = dbutil::SpezzaRiga(Testo, riga, inizio, Larghezza)) > 0; inizio += preso)
        righe << riga;
    return righe;
}

// The lines a memo gives: up to its last non-empty one.
int RigheUtili(const QStringList &Righe)
{
    // Trailing empty lines of a wrap add no print lines. An all-empty memo gives 0, and its record
    // still prints one line because the count starts at 1.
    for (int i = int(Righe.size()); i > 0; --i)
        if (!Righe[i - 1].isEmpty())
            return i;
    return 0;
}

std::vector<Colonna> Colonne(const DescrizioneRisposta &Risposta, const TCopiaRisposta &Copia, int Larghezza)
{
    std::vector<Colonna> colonne;
    // One-record view: columns come from the copy of the record table, all visible, with no
    // grouping or totals. Field 1, the value column, takes the chosen print width; the others are
    // at least as wide as their name.
    if (Risposta.RecordSingolo) {
        for (int campo = 0; campo < Copia.NumeroCampi(); ++campo) {
            Colonna c;
            c.Campo = campo;
            c.Nome = Copia.NomeCampo(campo);
            c.Tipo = Copia.TipoCampo(campo);
            c.Larghezza = campo == 1 ? Larghezza
                                     : std::max<int>(Risposta.TabellaRecord->fieldDef(campo).size, int(c.Nome.size()));
            colonne.push_back(c);
        }
        return colonne;
    }
    for (int campo = 0; campo < int(Risposta.Campi.size()); ++campo) {
        const CampoRisposta &r = Risposta.Campi[size_t(campo)];
        Colonna c;
        c.Campo = campo;
        c.Nome = r.Nome;
        c.Tipo = r.Tipo;
        // The width covers at least the label's length, while the heading prints the name cut to
        // that width.
        c.Larghezza = std::max(r.Larghezza, int(r.Etichetta.size()));
        if (r.Tipo == FieldKind::DateTime)
            c.Larghezza = std::max(c.Larghezza, kLarghezzaDataOra);
        c.Visibile = r.Visibile;
        c.Raggruppamento = CodiceRaggruppamento(r.Codice);
        c.Totale = CodiceChiedeTotale(r.Codice);
        colonne.push_back(c);
    }
    // Shown in the order the grid shows them.
    std::stable_sort(colonne.begin(), colonne.end(), [&Risposta](const Colonna &a, const Colonna &b) {
        return Risposta.Campi[size_t(a.Campo)].Posizione < Risposta.Campi[size_t(b.Campo)].Posizione;
    });
    return colonne;
}

QString CellaNumero(double Valore, int Raggruppamento)
{
    // Grouping 1 goes through FormattaImporto, anything else through FormattaIntero.
    return Raggruppamento == 1 ? dbutil::FormattaImporto(Valore) : dbutil::FormattaIntero(Valore);
}

} // namespace

std::unique_ptr<TGenTabStForm> GeneraPagineTesto(const DescrizioneRisposta &Risposta, const OpzioniTesto &Opzioni)
{
    SorgenteRisposta sorgente = Risposta.Sorgente;
    // The one-record view reads only the record table, with no statement.
    if (Risposta.RecordSingolo)
        sorgente = SorgenteRisposta{{}, nullptr, Risposta.TabellaRecord};
    TCopiaRisposta copia(sorgente);
    // The copy is opened before Colonne, which reads the copy's field count, names and types.
    copia.Apri();
    const std::vector<Colonna> colonne = Colonne(Risposta, copia, Opzioni.LarghezzaStampa);

    QString titoli = QStringLiteral("|");
    bool totali = false;
    for (const Colonna &c : colonne) {
        if (!c.Visibile)
            continue;
        AggiungiCella(titoli, c.Nome.left(c.Larghezza), c.Larghezza, false, false);
        totali = totali || c.Totale;
    }
    // The one-record view never totals, whatever its codes ask.
    totali = totali && !Risposta.RecordSingolo;
    // The rule is as long as the heading line, bars included.
    const QString regola(titoli.size(), QLatin1Char('-'));

    // The heading lines given to TGenTabStForm are title, notes, a blank line, the column titles
    // and the rule.
    auto pagine = std::make_unique<TGenTabStForm>(QStringList{Opzioni.Titolo, Opzioni.Note, QString(), titoli, regola},
                                                  Opzioni.NumeraPagine, Risposta.Ditta, Risposta.DirectoryLavoro);
    // One accumulator per answer field, in the statement's order.
    std::vector<long double> somme(size_t(copia.NumeroCampi()), 0.0L);
    std::vector<QStringList> memo(colonne.size());
    try {
        while (copia.Prossimo()) {
            // A record spans one line, or as many as its longest memo's useful lines.
            int righe = 1;
            for (size_t i = 0; i < colonne.size(); ++i) {
                memo[i].clear();
                // Memos are wrapped only with MemoEstesi; otherwise a memo prints on one line like
                // any other field.
                if (Opzioni.MemoEstesi && IsMemo(colonne[i].Tipo)) {
                    memo[i] = RigheMemo(db::displayText(copia.Valore(colonne[i].Campo)), colonne[i].Larghezza);
                    righe = std::max(righe, RigheUtili(memo[i]));
                }
            }
            for (int k = 0; k < righe; ++k) {
                QString riga = QStringLiteral("|");
                for (size_t i = 0; i < colonne.size(); ++i) {
                    const Colonna &c = colonne[i];
                    if (!c.Visibile)
                        continue;
                    if (Opzioni.MemoEstesi && IsMemo(c.Tipo)) {
                        AggiungiCella(riga, k < memo[i].size() ? memo[i][k] : QString(), c.Larghezza, false, false);
                    } else if (k > 0) {
                        AggiungiCella(riga, QString(), c.Larghezza, false, false);
                    } else {
                        const db::Value valore = copia.Valore(c.Campo);
                        // A float with grouping 1 or 2 is formatted and right-aligned. Anything
                        // else shows its display text with line breaks turned into spaces. Texts
                        // are cut to the width; numbers pass whole so AggiungiCella can replace
                        // them with "#".
                        if (c.Tipo == FieldKind::Float && (c.Raggruppamento == 1 || c.Raggruppamento == 2))
                            AggiungiCella(riga,
                                          valore.isNull() ? QString()
                                                          : CellaNumero(valore.toDouble(), c.Raggruppamento),
                                          c.Larghezza, true, true);
                        else
                            AggiungiCella(riga, dbutil::ACapoInSpazi(db::displayText(valore)).left(
                                                    db::isNumericKind(c.Tipo) ? -1 : c.Larghezza),
                                          c.Larghezza, db::isNumericKind(c.Tipo), false);
                    }
                }
                // Sums are added once per record, on its first line. Hidden columns are summed
                // too, though only visible ones print.
                if (k == 0 && totali)
                    for (const Colonna &c : colonne)
                        if (c.Totale && db::isNumericKind(c.Tipo)) {
                            const db::Value valore = copia.Valore(c.Campo);
                            if (!valore.isNull())
                                somme[size_t(c.Campo)] += valore.type() == db::Value::Type::Int
                                                              ? (long double)(valore.toInt64())
                                                              : (long double)(valore.toDouble());
                        }
                pagine->AggiungiRiga(riga);
            }
        }
        if (totali) {
            pagine->AggiungiRiga(regola);
            QString riga = QStringLiteral("|");
            // Every visible column gets a cell in the totals line, so its bars line up with the
            // heading.
            for (const Colonna &c : colonne) {
                if (!c.Visibile)
                    continue;
                const double somma = double(somme[size_t(c.Campo)]);
                if (c.Tipo == FieldKind::Float && (c.Raggruppamento == 1 || c.Raggruppamento == 2))
                    AggiungiCella(riga, CellaNumero(somma, c.Raggruppamento), c.Larghezza, true, true);
                else if (c.Tipo == FieldKind::Float || c.Tipo == FieldKind::Bcd)
                    // Shown with their decimals, as the detail lines show them.
                    AggiungiCella(riga, dbutil::FormattaImporto(somma), c.Larghezza, true, false);
                else
                    AggiungiCella(riga, dbutil::FormattaIntero(somma), c.Larghezza, true, false);
            }
            pagine->AggiungiRiga(riga);
        }
        // Closes the last page, so both tables are complete when the pages are returned.
        pagine->TerminaUltimaPagina();
    } catch (const db::LocalTableError &e) {
        // Table failures become ErroreTestoStampa with this prefix; a db::DbError from reading the
        // answer passes through untouched.
        throw ErroreTestoStampa(QStringLiteral("Impossibile scrivere le tabelle di stampa:\r\n") + e.message());
    }
    return pagine;
}

void StampaTestoPE(const TGenTabStForm &Pagine, const QString &DirectoryBin, const QString &NomeReport,
                   QWidget *Finestra)
{
    // A job of 0 means the report file could not be opened.
    const std::int16_t job = pe::PEOpenPrintJob(
        paths::joinPath(DirectoryBin, QStringLiteral("report\\") + NomeReport + QStringLiteral(".rpt")));
    if (job == 0)
        messages::information(QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato"));
    pe::PETableLocation testate, righe;
    pe::PEImpostaPercorso(testate, Pagine.PosizioneTestatT());
    pe::PEImpostaPercorso(righe, Pagine.PosizioneRigheT());
    // Table 0 takes the page headings, table 1 the lines.
    pe::PESetNthTableLocation(job, 0, testate);
    pe::PESetNthTableLocation(job, 1, righe);
    pe::PEOutputToWindow(job, QStringLiteral("STAMPA QUERY"), pe::PEDefault, pe::PEDefault, pe::PEDefault,
                         pe::PEDefault, 0, Finestra);
    pe::PEStartPrintJob(job, true);
    pe::PEClosePrintJob(job);
}

} // namespace melvorn::output
