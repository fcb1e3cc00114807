#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace melvorn::grid {
class TKVTRicerca;
}

// The search request as the search window reads it: the text comes from
// outside (any program of the suite may call the library), so nothing of it
// reaches a statement unless it is a plain identifier.
namespace kampel {

// Reads the request text ("KVTForm" element) into Ricerca; false, with the
// user's message in Motivo, when it is no request or asks for what the
// window cannot show (names that are not plain identifiers, filters other
// than "containing", no field at all).
bool LeggiRichiesta(const QString &Testo, melvorn::grid::TKVTRicerca &Ricerca, QString &Motivo);

// The columns the window shows, upper-cased: the search fields, then the
// first return field when it is none of them (its index in ColonnaRitorno,
// -1 without one).
QStringList ColonneRicerca(const melvorn::grid::TKVTRicerca &Ricerca, int &ColonnaRitorno);

// The search's statement over Colonne: search field i filters by the
// parameter :Fi when FiltriUsati[i], the request's "containing" filter by
// :FILTRO; ordered by the first column.
QString IstruzioneRicerca(const melvorn::grid::TKVTRicerca &Ricerca, const QStringList &Colonne,
                          const std::vector<bool> &FiltriUsati);

} // namespace kampel
