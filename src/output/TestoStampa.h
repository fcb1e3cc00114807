#pragma once

#include <QString>

#include <memory>

class QWidget;

// Printing a query answer as text pages (report kinds 1 and 2): the answer
// laid out as fixed-width lines with "|" between the columns, memo texts
// over several lines, a totals line, cut into pages by TGenTabStForm.
namespace melvorn::output {

struct DescrizioneRisposta;
class TGenTabStForm;

// The answer column's sort and totals code: whether it asks for a total,
// and how its digits are grouped (0 as they come, 1 two decimals, 2 none).
inline bool CodiceChiedeTotale(int Codice) { return (Codice / 10) % 10 == 1; }
inline int CodiceRaggruppamento(int Codice) { return Codice % 10; }

// A line holds at most this many characters.
inline constexpr int LunghezzaMassimaRigaTesto = 137;

struct OpzioniTesto
{
    QString Titolo;
    QString Note;
    bool NumeraPagine = true;
    bool MemoEstesi = false;
    // The one-record view's value column, 45 to 100.
    int LarghezzaStampa = 100;
};

// Lays the answer (or its one-record view, never with totals) out into the
// text pages, written and closed when it returns. Throws
// ErroreTestoStampa, and db::DbError when the answer cannot be read.
std::unique_ptr<TGenTabStForm> GeneraPagineTesto(const DescrizioneRisposta &Risposta, const OpzioniTesto &Opzioni);

// Kind 2: the pages through our second print engine with the report
// bin folder + "report\" + name + ".rpt", shown in a window "STAMPA QUERY"
// of the parent. A report that cannot be opened shows
// "ATTENZIONE: directory bin errata o CRW non inizializzato".
void StampaTestoPE(const TGenTabStForm &Pagine, const QString &DirectoryBin, const QString &NomeReport,
                   QWidget *Finestra);

} // namespace melvorn::output
