#pragma once

#include "query/CostruttoreSql.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Field-list editing apart from the dialogs that ask for it: the conditions
// the window's keys and commands write, the rows of a joined table, and the
// removal of a joined table.
namespace melvorn::query {

class TListaCampi;
class TMotoreQuery;

inline const QString MessaggioQueryBloccata =
    QStringLiteral("Attenzione: operazione non possibile, la Query è bloccata!");

// The rows the field keys act on: fields of the tables.
inline bool RigaDiCampo(int Mostra) { return Mostra == mostra::Nascosto || mostra::Mostrata(Mostra); }
// Date, time and date-time fields: their values go between apostrophes.
bool TipoTemporale(int Tipo);
// Date and date-time fields: the range and value dialogs ask for dates.
bool TipoConDate(int Tipo);

// F3: a shown field is hidden and a hidden one shown; other kinds stay.
int MostraInvertito(int Mostra);
// F4: a bracket opened in front (ApriEditor: the cell editor opens to go
// on typing), or closed at the end of a condition that opens with one.
QString ConParentesi(const QString &Condizione, bool &ApriEditor);

// A plain number: digits with an optional sign and at most one decimal
// mark, "." or ",", and no thousands separators.
std::optional<double> NumeroSemplice(const QString &Testo);
// A typed value between apostrophes, each apostrophe inside doubled.
QString ValoreTesto(const QString &Valore);
// A typed value as a number is written: a decimal comma becomes a point;
// any other text stays as typed (a field name compares with that field).
QString ValoreNumero(const QString &Valore);

// F6: the condition of a range on the field. Dates count when the field is
// a date, time or date-time field; values are numbers for numeric fields,
// texts otherwise. None when nothing was filled.
struct ValoriRange
{
    QString DaData, AData;
    QString DaValore, AValore;
};
std::optional<QString> CondizioneRange(const QString &Nome, int Tipo, const ValoriRange &Valori);
// F10: the field equal to the value.
QString CondizioneValore(const QString &Nome, int Tipo, const QString &Valore);
// F7: "(CALC (formula) AS name)", without " AS name" when no name is given.
QString CondizioneFormula(const QString &Formula, const QString &NomeRisposta);
// COUNT and SUM: "(CALC (COUNT(field)) AS name)".
QString CondizioneConteggio(const QString &Funzione, const QString &Campo, const QString &Nome);
// F9: the editor's text with its line breaks taken out.
QString SenzaACapo(const QString &Testo);

// Select and deselect all: every row of kind Da becomes of kind A.
void CambiaMostraTutti(TListaCampi &Lista, int Da, int A);

// F8: the names of the date and date-time fields of the list (rows of kind
// 0 and 1), in list order; every table described afresh, once.
QStringList CampiData(TMotoreQuery &Motore, const std::vector<RigaCampo> &Righe);

// ---------------------------------------------------------------- joined tables

// The join modes in the order the add-table dialog offers them.
enum class ModalitaJoin { Left, Right, LeftCondizioniPrima };

// A link: a field of the list's side (CODICE or A.CODICE) equal to a field
// of the joined table (bare name).
struct CoppiaCollegamento
{
    QString CampoPrincipale;
    QString CampoCollegato;
    bool operator==(const CoppiaCollegamento &) const = default;
};

// The alias of the next joined table: the letter after the one the last
// row carries ("A." gives "B."), "A." when the last row carries none.
QString ProssimoAlias(const std::vector<RigaCampo> &Righe);
// A LEFT-joined table of that name and folder is in the list already.
bool TabellaGiaPresente(const std::vector<RigaCampo> &Righe, const QString &Tabella, const QString &Percorso);
// The rows that join the table with that alias ("B."): the header, one link
// per pair and one shown field per chosen field, numbered from Numero on.
std::vector<RigaCampo> RigheTabellaAggiunta(int Numero, const QString &Tabella, const QString &Alias,
                                            ModalitaJoin Modalita, const std::vector<CoppiaCollegamento> &Coppie,
                                            const QStringList &Campi);

// The joined tables a removal can offer: the headers of LEFT joins.
QStringList TestateLeft(const std::vector<RigaCampo> &Righe);
// The table of that header is linked to from another row of the list (a
// condition that starts with one of its links' alias and a point).
bool TabellaCollegata(const std::vector<RigaCampo> &Righe, const QString &Testata);
// Deletes the headers of that name and the rows of their alias.
void EliminaTabella(TListaCampi &Lista, const QString &Testata);

// ---------------------------------------------------------------- side-by-side queries

// Adds a query beside the first (a locked list): the first query's shown
// fields become of kind 6, and after the last row come a header (the main
// table, kind 9, "UNION") and a copy of the first query up to its lock row,
// which gets "UNION" (joined tables' headers copied as they are). False,
// with nothing added, when no row is shown. Writes only while the list is
// loading.
bool AggiungiUnioneQuery(TListaCampi &Lista, const QString &NomeTabella);
// Removes the last query set beside: its lock row and the rows back to the
// lock row before it. When no query is left beside the first, its shown
// fields go back to kind 1. Returns whether a query beside the first is
// left.
bool EliminaUltimaQueryAffiancata(TListaCampi &Lista);

} // namespace melvorn::query
