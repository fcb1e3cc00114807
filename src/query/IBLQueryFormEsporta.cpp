// Exporting the answer from the query window: the window hands its answer
// to the export and keeps its running mark.
#include "query/IBLQueryForm.h"

#include "output/EsportaRisposta.h"
#include "query/ApriQuery.h"
#include "query/Protetto.h"
#include "query/RispostaQuery.h"

namespace melvorn::query {

void TIBLQueryForm::ButtonEsportaClick()
{
    db::MemTable locale;
    output::EsportazioneRisposta e;
    e.Finestra = this;
    e.Risposta = DescrizioneStampa(locale);
    // A local table's rows still go into a new table of the window's database.
    e.Risposta.Sorgente.Transazione = &TabRispTmp().Transaction();
    e.Contesto = m_contesto.get();
    e.FileIni = PercorsoIniCondiviso();
    e.InCorso = &EsportazioneInCorso;
    e.CaricaParametro = [this](const QString &Nome) { return CaricaParametro(Nome, QString()); };
    // A failure of the new export is shown before the older export is offered.
    if (!Protetto(this, [&] { output::EsportaNuovo(e); }))
        Protetto(this, [&] { output::EsportaVecchio(e); });
}

} // namespace melvorn::query
