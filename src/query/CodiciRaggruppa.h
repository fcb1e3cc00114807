#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

// The sort and totals code of an answer column, Raggruppa: five decimal
// digits d1 d2 d3 d4 d5 (filled with zeros on the left, 1011 reads
// "01011"): d1 1 when the sort key is descending (every key column carries
// it), d2 d3 the column's place in the sort key (01 to 31, 00 = not in it),
// d4 1 when the column asks for a total, d5 how its digits are grouped on
// screen (0 as they come, 1 two decimals, 2 none).
namespace melvorn::query {

// Columns a sort key holds at most.
inline constexpr int MassimoChiave = 31;

// The five digits of a code, and a code from five digits.
QString CifreCodice(int Codice);
int CodiceDaCifre(const QString &Cifre);

// d2 d3 as a number: 0 when the column is not in the key.
int EstraiPosizioneOrdinamento(int Codice);
bool CodiceDecrescente(int Codice);
bool CodiceTotale(int Codice);
int CodiceTipoRaggruppamento(int Codice);
// The code with d5 set to the digit.
int CodiceConTipoRaggruppamento(int Codice, QChar Cifra);
// The code with its place in the key (0 = none) and, in the key, the
// direction; d4 as asked, d5 kept.
int CodiceAggiornato(int Codice, int Posizione, bool Decrescente, bool Totale);

// The lines that sort the answer on the key the codes give (one code per
// answer column, in the statement's order): "ORDER BY", then each key
// column's number (from 1) on a line of its own in key order, every one but
// the last followed by ", " (" DESCENDING, " for a descending key), then
// the line "DESCENDING" for a descending key. Empty when no column is in
// the key.
QStringList RigheOrderBy(const std::vector<int> &Codici);
// Takes the sort lines off the end of a statement: the last line "ORDER BY"
// and every line after it. False when there is none.
bool TogliOrderBy(QStringList &Sql);

} // namespace melvorn::query
