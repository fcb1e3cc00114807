#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/LocalTable.h"

#include <QString>

#include <vector>

namespace melvorn::output {

struct DescrizioneRisposta;

// The chart's work table, "GRAFTMP.DB" in the work folder's
// "QUERY\RISPTMP\GRAFTMP": one row per answer row and series, with the
// label (Descrizione1), the series name (Descrizione2) and the value.
inline const QString NomeTabellaGrafico = QStringLiteral("GRAFTMP.DB");
inline const QString CartellaTabellaGrafico = QStringLiteral("QUERY\\RISPTMP\\GRAFTMP");
const std::vector<db::LocalField> &CampiTabellaGrafico();

// Fields that can label the x axis: texts, dates and times, numbers.
bool CampoDescrizioneGrafico(db::FieldKind Tipo);
// Fields whose values can be plotted: integers of every size, floats, BCD.
bool CampoValoreGrafico(db::FieldKind Tipo);

// The layout file of a chart kind: the item of "Tipo grafico (valori x/y)"
// or, with extra series, of "Tipo grafico (valori x/y/z)", horizontal or
// vertical ("QGr01N.RPT"); empty for an item that does not exist.
QString LayoutGrafico(bool ValoriXYZ, int Tipo, bool Verticale);

// The label of the n-th row (from 1) of an answer of `Righe` rows in the
// answer's own order: the counter padded to 2, 3 or 4 digits as the rows
// are fewer than 100, 1000 or more, a point, then the text ("007.Roma").
QString EtichettaOriginale(int Riga, int Righe, const QString &Testo);

// Appends to the open table one pass over the whole answer per series: the
// value field first, then each extra field in order. The label is the x
// field's text, or with Originale the counter label above; the series is
// the field's name; a NULL value counts 0. Reads every row of the answer
// first (an engine failure passes as db::DbError); a table failure passes
// as db::LocalTableError.
void RiempiTabellaGrafico(db::LocalTable &Tabella, const DescrizioneRisposta &Risposta, int CampoX, int CampoY,
                          const std::vector<int> &CampiAggiunti, bool Originale);

} // namespace melvorn::output
