// The grid's popup reaches the query window through a command that the
// grid offers and the library fills here, once, when it is loaded.
#include "grid/ComandiGriglia.h"
#include "query/ApriQuery.h"

namespace melvorn::entry {

namespace {

const bool kComandiImpostati = [] {
    grid::ImpostaComandoQuery([](const grid::RichiestaQuery &r) {
        query::ApriQueryConUtente(r.Tabella, *r.Database, r.ParametriTransazione, r.DirectoryBin, r.DirectoryLavoro,
                                  r.Ditta, r.EseguiSubito, r.FileIni, r.Utente);
    });
    return true;
}();

} // namespace

} // namespace melvorn::entry
