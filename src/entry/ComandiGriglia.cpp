// The grid's popup reaches the query window and the grid print job through
// commands that the grid offers and the library fills here, once, when it
// is loaded.
#include "grid/ComandiGriglia.h"
#include "grid/KVTGrid.h"
#include "output/StampaGriglia.h"
#include "query/ApriQuery.h"

namespace melvorn::entry {

namespace {

const bool kComandiImpostati = [] {
    grid::ImpostaComandoQuery([](const grid::RichiestaQuery &r) {
        query::ApriQueryConUtente(r.Tabella, *r.Database, r.ParametriTransazione, r.DirectoryBin, r.DirectoryLavoro,
                                  r.Ditta, r.EseguiSubito, r.FileIni, r.Utente);
    });
    grid::ImpostaComandoStampa([](const grid::RichiestaStampa &r) {
        output::StampaGriglia(r.CodiceProgetto, r.Situazione, r.Utente, r.TabellaPrincipale, r.SQL, r.DirectoryBin,
                              r.DatabaseTabelle, r.Font, r.Griglia);
    });
    return true;
}();

} // namespace

} // namespace melvorn::entry
