#pragma once

#include "dbutil/FieldKind.h"
#include "output/SofficeConvertTo.h"
#include "platform/Processo.h"

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// The spreadsheet roads of the query answer's export. The export dialog's
// handler calls them with what the dialog and the answer give; each shows
// its own messages.
namespace melvorn::output {

struct SorgenteRisposta;

// The dialog's results that the roads look at.
inline constexpr int kRisultatoEsporta = 1;
inline constexpr int kRisultatoApri = 8;
inline constexpr int kRisultatoUnione = 10;

enum class EsitoFoglio {
    Interrotta, // the export ends here (a converter missing, a failure of the road's own)
    Riuscita,   // the file is written; the export goes on
    Fallita,    // the converter failed (its message shown); the export goes on
};

// "Excel" and "ExcelX": the spreadsheet-export library runs the answer's
// select on the answer's database and writes CartellaExport + NomeFile (XLS,
// or XLSX when Xlsx). The preset template is handed over only for
// kRisultatoUnione. An answer held in a local table has no select to hand
// over: it is refused with a message and the export ends.
EsitoFoglio EsportaExcel(bool Xlsx, const SorgenteRisposta &Risposta, const QString &CartellaExport,
                         const QString &NomeFile, const QString &ExcelPreimpostato, int Risultato,
                         QWidget *Parent = nullptr);

// "ExcelL" (Numerico: the answer's number columns as numbers) and
// "ExcelLTesto": FileTesto, the answer's text file (";" between cells, one
// line per record, Windows-1252), becomes UTF-8 through the character
// converter (beside it, named after it + "utf8.csv") and then the XLS file
// FileXls through the CSV converter library; the text file and its UTF-8
// copy are removed. FileTesto lies in a folder of ours
// (file::CartellaDiLavoro): neither name may be one the user holds.
// TipiCampi: the kinds of the answer's fields in order.
EsitoFoglio EsportaExcelL(bool Numerico, const QString &FileTesto, const QString &FileXls,
                          const std::vector<db::FieldKind> &TipiCampi, int Risultato, QWidget *Parent = nullptr);

// The numeric columns CSVToXLSNum takes: the 0-based positions of the
// integer, float and BCD fields, each followed by ";" ("0;3;").
QString ColonneNumeriche(const std::vector<db::FieldKind> &TipiCampi);

// "LibreOfficeXLS" and "LibreOfficeXLSX": the answer written as a CSV file
// in CartellaExport, converted by the office suite of ProgrammaExcel (the
// spreadsheet program of the dialog) into FileOutput, the CSV removed. With
// Unione the CSV starts with the range line of the preset template's merge.
// False when the user declines to cut the rows to the format's limit.
// Throws ErroreEsportazione when the conversion fails (the caller shows its
// text and ends the export) and db::DbError when the answer cannot be read.
bool EsportaLibreOffice(TSofficeConvertTo::Formato Formato, const SorgenteRisposta &Risposta,
                        const QString &CartellaExport, const QString &FileOutput, const QString &ProgrammaExcel,
                        bool Unione, QWidget *Parent = nullptr);

// Runs Programma in Cartella with its standard output appended to
// FileUscita (created when missing; a link at its name is refused, its
// earlier content kept) and waits for its end; its error output comes back
// apart in the result. Throws ErroreEsportazione when the file cannot be
// opened or the program cannot start.
processo::Esito ExecuteCommandAndAppendToFile(const QString &Programma, const QStringList &Parametri,
                                              const QString &FileUscita, const QString &Cartella);

} // namespace melvorn::output
