// The search library's reading of a request text, which any program of the
// suite may hand it.
//
// Input: the request's bytes (UTF-8), as ShowKVTRicercheFormY receives them.
//
// Properties: reading never throws; an accepted request names only plain
// identifiers, so that its statement holds nothing but them, the keywords
// and parameters, whatever filters are in use; the request as our writer
// writes it back reads the same again and is accepted alike.

#include "FuzzCheck.h"

#include "RichiestaRicerca.h"

#include "grid/KVTRicerca.h"

#include <QRegularExpression>

#include <vector>

namespace {

using melvorn::grid::TKVTRicerca;

// A statement built of identifiers, commas, the search's keywords and
// its parameters only: no quote, comment, semicolon or parenthesis.
bool soloIdentificatori(const QString &sql)
{
    static const QRegularExpression forma(QStringLiteral(
        "^SELECT [A-Z][A-Z0-9_$]*(,[A-Z][A-Z0-9_$]*)* FROM [A-Z][A-Z0-9_$]*"
        "( WHERE [A-Z][A-Z0-9_$]* CONTAINING :(F[0-9]+|FILTRO)( AND [A-Z][A-Z0-9_$]* CONTAINING :(F[0-9]+|FILTRO))*)?"
        " ORDER BY [A-Z][A-Z0-9_$]*$"));
    return forma.match(sql).hasMatch();
}

void verificaIstruzioni(const TKVTRicerca &ricerca)
{
    int ritorno = -1;
    const QStringList colonne = kampel::ColonneRicerca(ricerca, ritorno);
    FUZZ_CHECK(!colonne.isEmpty());
    FUZZ_CHECK(ritorno == -1 || (ritorno >= 0 && ritorno < int(colonne.size())));
    const int filtri = ricerca.CampiRic.Count();
    // No filter, every filter, and every other one.
    for (int modo = 0; modo < 3; ++modo) {
        std::vector<bool> usati;
        for (int i = 0; i < filtri; ++i)
            usati.push_back(modo == 1 || (modo == 2 && i % 2 == 0));
        const QString sql = kampel::IstruzioneRicerca(ricerca, colonne, usati);
        FUZZ_CHECK(soloIdentificatori(sql));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString testo = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TKVTRicerca ricerca;
    QString motivo;
    const bool accettata = kampel::LeggiRichiesta(testo, ricerca, motivo);
    FUZZ_CHECK(accettata == motivo.isEmpty());
    if (accettata)
        verificaIstruzioni(ricerca);
    if (motivo == QLatin1String("Richiesta di ricerca non valida"))
        return 0;

    const QString scritta = ricerca.ComeXML();
    TKVTRicerca riletta;
    QString motivoRiletta;
    const bool accettataRiletta = kampel::LeggiRichiesta(scritta, riletta, motivoRiletta);
    FUZZ_CHECK(motivoRiletta == motivo);
    FUZZ_CHECK(accettataRiletta == accettata);
    FUZZ_CHECK(riletta.ComeXML() == scritta);
    return 0;
}
