/*
 * Keeps the two popup commands in function-local statics, each created at its first use; setting a
 * command replaces the previous one, and the getters return the stored function, which may be
 * empty.
 */
#include "grid/ComandiGriglia.h"

namespace melvorn::grid {

namespace {

ComandoQuery &query()
{
    static ComandoQuery comando;
    return comando;
}

ComandoStampa &stampa()
{
    static ComandoStampa comando;
    return comando;
}

} // namespace

void ImpostaComandoQuery(ComandoQuery Comando) { query() = std::move(Comando); }
void ImpostaComandoStampa(ComandoStampa Comando) { stampa() = std::move(Comando); }
const ComandoQuery &ComandoQueryImpostato() { return query(); }
const ComandoStampa &ComandoStampaImpostato() { return stampa(); }

} // namespace melvorn::grid
