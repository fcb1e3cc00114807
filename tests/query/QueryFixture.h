#pragma once

#include "query/CostruttoreSql.h"
#include "support/TempDatabase.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::query {
inline void PrintTo(const RigaCampo &r, std::ostream *os)
{
    *os << '{' << r.Numero << ", " << r.Nome.toStdString() << ", " << r.Mostra << ", " << r.Condizione.toStdString() << '}';
}
class TRispostaQuery;
} // namespace melvorn::query

namespace melvorn::test {

// A few orders with their customers, agents and zones, and the answer table
// of a successive query of user 7.
void CreaTabelleOrdini(TempDatabase &tmp);

// The rows of an answer, each its cells' text joined by '|' (all rows read).
QStringList RigheRisposta(query::TRispostaQuery &risposta);

} // namespace melvorn::test
