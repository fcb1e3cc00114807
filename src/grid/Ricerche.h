#pragma once

#include <QString>
#include <QtGlobal>

namespace melvorn::grid {

class TKVTRicerca;

// Shows a search in the company-registry library's window: ComeXML of the
// search, then MostraRicerche.
bool AvviaRicerca(const TKVTRicerca &Ricerca, qint32 NumUser, QString &Risultato);

// Loads the company-registry library for this one call and hands it the
// request. True whenever its search window was shown; Risultato is then the
// chosen record's value, empty when the user chose nothing. False, with a
// warning naming the file or the function, when the library or its export
// is missing; Risultato is then empty.
bool MostraRicerche(const QString &Richiesta, qint32 NumUser, QString &Risultato);

} // namespace melvorn::grid
