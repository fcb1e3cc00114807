#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/Value.h"
#include "output/DescrizioneRisposta.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// The text file of a query answer's export: one line per record, cells
// between separators, Windows-1252, CR LF.
namespace melvorn::output {

// The name with its extension (from the last '.' of its last part)
// replaced by Estensione, or Estensione added.
QString CambiaEstensione(const QString &Nome, const QString &Estensione);

// Line breaks (CR LF, LF and CR) each replaced by Tag.
QString EliminaACapo(const QString &Testo, const QString &Tag);

struct OpzioniFileTesto
{
    QChar Separatore = QLatin1Char(';');
    bool LunghezzaFissa = false;
    bool SaltaIntestazioni = false;
    // The typed header: each field's type code, "_", its title.
    bool QualificaCampi = false;
    // Memo and blob cells whole (else cut as any text).
    bool MemoEstesi = false;
    bool RTFInChiaro = false;
    // Replaces each line break of a whole memo; empty keeps them.
    QString TagACapo;
    // The spreadsheet converter reads one line per record: no line break
    // inside a cell (a memo's becomes the tag, else a blank).
    bool UnaRigaPerRecord = false;
};

// Width of a field's column: its display width or its title's length,
// whichever is larger; 19 at least for a date-time, so that its seconds fit.
int LarghezzaColonna(const CampoRisposta &Campo);
// The typed header's code of a field: "A40", "S", "I", "N", "N2", "D", "T",
// "TS", "M", "X", with "*" before it for a required field. Dimensione: the
// characters of a text, the decimals of a BCD field.
QString CodiceTipo(db::FieldKind Tipo, int Dimensione, bool Richiesto);

// The text of one cell, before the padding. A number keeps every character
// (a fixed-width line then stands wider than its columns); any other cell
// has the separator in use replaced ("," or, for the separator ",", ";").
QString CellaTesto(const db::Value &Valore, const CampoRisposta &Campo, const OpzioniFileTesto &Opzioni);

// The rows to write: Prossimo moves to the next (false after the last),
// Valore reads a field of it (the fields of Campi, in their order).
struct RigheTesto
{
    std::function<bool()> Prossimo;
    std::function<db::Value(int)> Valore;
    // The typed header's codes, one per field (used with QualificaCampi).
    std::vector<QString> Codici;
    // Told the number of records written so far.
    std::function<void(std::int64_t)> Avanza;
};

// Writes the file under a temporary name beside it and gives it its name
// once whole: a failure leaves an earlier file of that name as it was.
// Throws ErroreEsportazione when the file cannot be written; a failure of
// Prossimo or Valore passes through.
void ScriviFileTesto(const QString &File, const std::vector<CampoRisposta> &Campi, const OpzioniFileTesto &Opzioni,
                     RigheTesto &Righe);

// The new export's text file: its own copy of the answer (or of the local
// table that holds it), counted, then read forward and written as above,
// under a progress window of Parent. db::DbError passes to the caller.
void EsportaFileTesto(const DescrizioneRisposta &Risposta, const QString &File, const OpzioniFileTesto &Opzioni,
                      QWidget *Parent);

} // namespace melvorn::output
