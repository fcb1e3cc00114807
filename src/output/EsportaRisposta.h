#pragma once

#include "output/DescrizioneRisposta.h"

#include <QString>

#include <functional>

class QWidget;

namespace melvorn {
class TTabXForm;
}

// The export of a query answer from its window: the export dialog, then the
// text file, the new table or the spreadsheet roads, and the spreadsheet
// program opened on the result.
namespace melvorn::output {

// What the query window gives its export.
struct EsportazioneRisposta
{
    QWidget *Finestra = nullptr;
    // The answer; a local table's rows (running sums, integer parts) in
    // Risposta.Sorgente.Tabella.
    DescrizioneRisposta Risposta;
    // The window's call context (settings through its parameters), or none
    // (settings in FileIni, the shared INI file).
    TTabXForm *Contesto = nullptr;
    QString FileIni;
    // The export's file name; empty: the table's name + ".CSV".
    QString NomeExport;
    // The window's running mark: set while the text file is written.
    bool *InCorso = nullptr;
    // The window's reading of a parameter ("Programma riferimento Excel").
    std::function<QString(const QString &)> CaricaParametro;
};

// The export. Failures of its own are shown and end it; a failure of the
// database or of the file passes to the caller as an exception, with the
// mark cleared, the progress window closed and an earlier file left as it
// was.
void EsportaNuovo(const EsportazioneRisposta &E);
// The older export, run when the new one failed: the text file only, from
// the rows the window holds.
void EsportaVecchio(const EsportazioneRisposta &E);

} // namespace melvorn::output
