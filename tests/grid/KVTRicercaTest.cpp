/*
 * Tests a search request that is written to XML rooted at KVTForm by ComeXML and read back from a
 * parsed element by CaricaXML. Requests are built field by field or loaded from text, and the
 * whole XML string is compared, so element order, escaping and which optional parts appear all
 * count. Loading is also checked: it must replace the old contents and fill the values a request
 * leaves out. A filter's class must come from its child elements. Position records must keep their
 * length limits without splitting a character.
 */
#include "grid/KVTRicerca.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a failing QString as quoted text rather than as raw bytes, which keeps
// whole-XML mismatches readable.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace melvorn::grid;

namespace {

// The searches of the attendance windows, as their callers build them.
void ricercaDiCodici(TKVTRicerca &r, const char *tabella, int situazioneForm, int situazioneGriglia,
                     const char *campo1, const char *etichetta1, const char *campo2, const char *etichetta2,
                     const char *ritorno)
{
    // The fixtures are ASCII literals, so Latin-1 conversion gives the same text.
    r.NomeTabella = QString::fromLatin1(tabella);
    // Every case expects 534 in its XML, so the project code is fixed here rather than taken from
    // the case.
    r.CodiceProgetto = 534;
    r.SituazioneForm = situazioneForm;
    r.SituazioneKVTGrid = situazioneGriglia;
    // The two fields come out as CampoRic elements in the order they are added.
    r.CampiRic.AggiungiCampo(QString::fromLatin1(campo1), QString::fromLatin1(etichetta1));
    r.CampiRic.AggiungiCampo(QString::fromLatin1(campo2), QString::fromLatin1(etichetta2));
    r.CampiRitorno << QString::fromLatin1(ritorno);
}

TEST(KVTRicerca, RequestsOfTheAttendanceSearches)
{
    // Each case holds the inputs of one caller and the full XML it must produce. The expected text
    // writes SituazioneKVTGrid before CodiceProgettoForm and SituazioneForm, whatever order the
    // fields were assigned in.
    struct Caso
    {
        const char *tabella;
        int situazioneForm, situazioneGriglia;
        const char *campo1, *etichetta1, *campo2, *etichetta2, *ritorno;
        const char *xml;
    } casi[] = {
        {"RET_VEICOLI", 10, 11, "CODICE", "Codice", "DESCRIZIONE", "Descrizione", "CODICE",
         "<KVTForm><NomeTabella>RET_VEICOLI</NomeTabella><CodiceProgetto>534</CodiceProgetto>"
         "<SituazioneKVTGrid>11</SituazioneKVTGrid><CodiceProgettoForm>0</CodiceProgettoForm>"
         "<SituazioneForm>10</SituazioneForm><CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta>"
         "</CampoRic><CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic></CampiRic>"
         "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></KVTForm>"},
        {"ZEMDIP_GIUST", 19, 20, "CODICE", "Codice", "DESCRIZIONE", "Descrizione", "CODICE",
         "<KVTForm><NomeTabella>ZEMDIP_GIUST</NomeTabella><CodiceProgetto>534</CodiceProgetto>"
         "<SituazioneKVTGrid>20</SituazioneKVTGrid><CodiceProgettoForm>0</CodiceProgettoForm>"
         "<SituazioneForm>19</SituazioneForm><CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta>"
         "</CampoRic><CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic></CampiRic>"
         "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></KVTForm>"},
        {"ZEMDIP", 15, 16, "COGNOME", "Cognome", "NOME", "Nome", "ID",
         "<KVTForm><NomeTabella>ZEMDIP</NomeTabella><CodiceProgetto>534</CodiceProgetto>"
         "<SituazioneKVTGrid>16</SituazioneKVTGrid><CodiceProgettoForm>0</CodiceProgettoForm>"
         "<SituazioneForm>15</SituazioneForm><CampiRic><CampoRic><Nome>COGNOME</Nome><Etichetta>Cognome</Etichetta>"
         "</CampoRic><CampoRic><Nome>NOME</Nome><Etichetta>Nome</Etichetta></CampoRic></CampiRic>"
         "<CampiRitorno><CampoRitorno>ID</CampoRitorno></CampiRitorno></KVTForm>"},
    };
    for (const Caso &c : casi) {
        // Names the table in any failure, since all three cases share the same assertions.
        SCOPED_TRACE(c.tabella);
        TKVTRicerca r;
        ricercaDiCodici(r, c.tabella, c.situazioneForm, c.situazioneGriglia, c.campo1, c.etichetta1, c.campo2,
                        c.etichetta2, c.ritorno);
        // The whole-string comparison also checks that no archive element appears when neither a
        // parameter nor a path is set.
        EXPECT_EQ(r.ComeXML(), QString::fromLatin1(c.xml));
    }
}

TEST(KVTRicerca, OptionalPartsAreLeftOut)
{
    TKVTRicerca vuota;
    // A default request still writes NomeTabella as an empty element and the four integers as 0,
    // but writes no CampiRic, CampiRitorno, filter or archive part.
    EXPECT_EQ(vuota.ComeXML(),
              QStringLiteral("<KVTForm><NomeTabella/><CodiceProgetto>0</CodiceProgetto><SituazioneKVTGrid>0</SituazioneKVTGrid>"
                             "<CodiceProgettoForm>0</CodiceProgettoForm><SituazioneForm>0</SituazioneForm></KVTForm>"));

    TKVTRicerca r;
    r.NomeTabella = QStringLiteral("CLIENTI");
    r.PercorsoArchivio = QStringLiteral("/dati/archivio.fdb");
    // An empty QString is passed as the label.
    r.CampiRic.AggiungiCampo(QStringLiteral("RAGSOC"), {}); // the label is the name
    EXPECT_EQ(r.ComeXML(),
              QStringLiteral("<KVTForm><PercorsoArchivio>/dati/archivio.fdb</PercorsoArchivio><NomeTabella>CLIENTI</NomeTabella>"
                             "<CodiceProgetto>0</CodiceProgetto><SituazioneKVTGrid>0</SituazioneKVTGrid>"
                             "<CodiceProgettoForm>0</CodiceProgettoForm><SituazioneForm>0</SituazioneForm>"
                             "<CampiRic><CampoRic><Nome>RAGSOC</Nome><Etichetta>RAGSOC</Etichetta></CampoRic></CampiRic>"
                             "</KVTForm>"));

    r.ParametroArchivio = QStringLiteral("Archivio"); // the parameter wins over the path
    // Only the prefix is checked: with a parameter set, PercorsoArchivio no longer follows
    // KVTForm.
    EXPECT_TRUE(r.ComeXML().startsWith(QStringLiteral("<KVTForm><ParametroArchivio>Archivio</ParametroArchivio><NomeTabella>")));
}

// Every part of a request, in the order the library reads it.
std::unique_ptr<TKVTRicerca> richiestaCompleta()
{
    // Fills every optional part of the request, so one output string covers every element the
    // writer can emit.
    auto r = std::make_unique<TKVTRicerca>();
    r->ParametroArchivio = QStringLiteral("Directory listino");
    r->NomeTabella = QStringLiteral("CLIENTI");
    r->CodiceProgetto = 534;
    r->SituazioneKVTGrid = 2;
    // A negative value checks that the sign survives both writing and loading (see the check after
    // the reload).
    r->CodiceProgettoForm = -3;
    r->SituazioneForm = 1;
    r->CampoFile = QStringLiteral("ALLEGATO");
    r->CampoFoto = QStringLiteral("FOTO");
    r->PosizionaCampo = std::make_unique<TKVTCampoPosList>();
    // The '<' in the value must come out escaped as &lt; in kRichiestaCompleta, while '>' is left
    // as it is.
    r->PosizionaCampo->Aggiungi(QStringLiteral("CODICE"), QStringLiteral("C<01>"));
    r->FocusIniziale = QStringLiteral("RAGSOC");
    // AggiungiCampo returns a reference to the stored field, so its decoding can be attached in
    // place. The '&' in the label must be written as &amp;.
    TKVTCampoRic &ragSoc = r->CampiRic.AggiungiCampo(QStringLiteral("RAGSOC"), QStringLiteral("Ragione sociale & C."));
    // This decoding has no Etichetta, so its Decodifica element starts directly with TabellaCol.
    ragSoc.Decodifica = std::make_unique<TKVTDecodifica>();
    ragSoc.Decodifica->TabellaCol = QStringLiteral("ZONE");
    ragSoc.Decodifica->CampoCol = QStringLiteral("CODICE");
    ragSoc.Decodifica->CampoDec = QStringLiteral("DESCRIZIONE");
    TKVTCampoRic &zona = r->CampiRic.AggiungiCampo(QStringLiteral("ZONA"), QStringLiteral("Zona"));
    zona.Decodifica = std::make_unique<TKVTDecodifica>();
    zona.Decodifica->Etichetta = QStringLiteral("Descrizione zona");
    zona.Decodifica->TabellaCol = QStringLiteral("ZONE");
    zona.Decodifica->CampoCol = QStringLiteral("CODICE");
    zona.Decodifica->CampoDec = QStringLiteral("DESCRIZIONE");
    // The nested search is written with the same layout as KVTForm under its own tag, so its unset
    // integers still appear as 0.
    zona.RicercaSecLiv = std::make_unique<TKVTRicercaSecLiv>();
    zona.RicercaSecLiv->ParametroArchivio = QStringLiteral("Archivio");
    zona.RicercaSecLiv->NomeTabella = QStringLiteral("ZONE");
    zona.RicercaSecLiv->CampiRic.AggiungiCampo(QStringLiteral("CODICE"), QStringLiteral("Codice"));
    zona.RicercaSecLiv->CampiRitorno << QStringLiteral("CODICE");
    // The request takes ownership of the filter through the move. Its two fields select the
    // CampoFiltro plus ValoreContenuto form in the output.
    auto filtro = std::make_unique<TKVTFiltroContaining>();
    filtro->CampoFiltro = QStringLiteral("RAGSOC");
    filtro->ValoreContenuto = QStringLiteral("Dell'Orto");
    r->Filtro = std::move(filtro);
    r->CampiRitorno << QStringLiteral("CODICE") << QStringLiteral("RAGSOC");
    return r;
}

// The exact text richiestaCompleta must produce. It is also the input of the reload, so one string
// checks both directions.
const QString kRichiestaCompleta = QStringLiteral(
    "<KVTForm><ParametroArchivio>Directory listino</ParametroArchivio><NomeTabella>CLIENTI</NomeTabella>"
    "<CodiceProgetto>534</CodiceProgetto><SituazioneKVTGrid>2</SituazioneKVTGrid>"
    "<CodiceProgettoForm>-3</CodiceProgettoForm><SituazioneForm>1</SituazioneForm>"
    "<CampoFile>ALLEGATO</CampoFile><CampoFoto>FOTO</CampoFoto>"
    "<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>C&lt;01></ValoreCampo></Campo></PosizionaCampo>"
    "<FocusIniziale>RAGSOC</FocusIniziale>"
    "<CampiRic>"
    "<CampoRic><Nome>RAGSOC</Nome><Etichetta>Ragione sociale &amp; C.</Etichetta>"
    "<Decodifica><TabellaCol>ZONE</TabellaCol><CampoCol>CODICE</CampoCol><CampoDec>DESCRIZIONE</CampoDec></Decodifica>"
    "</CampoRic>"
    "<CampoRic><Nome>ZONA</Nome><Etichetta>Zona</Etichetta>"
    "<Decodifica><Etichetta>Descrizione zona</Etichetta><TabellaCol>ZONE</TabellaCol><CampoCol>CODICE</CampoCol>"
    "<CampoDec>DESCRIZIONE</CampoDec></Decodifica>"
    "<RicercaSecLiv><ParametroArchivio>Archivio</ParametroArchivio><NomeTabella>ZONE</NomeTabella><CodiceProgetto>0</CodiceProgetto><SituazioneKVTGrid>0</SituazioneKVTGrid>"
    "<CodiceProgettoForm>0</CodiceProgettoForm><SituazioneForm>0</SituazioneForm>"
    "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta></CampoRic></CampiRic>"
    "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></RicercaSecLiv>"
    "</CampoRic>"
    "</CampiRic>"
    "<Filtro><CampoFiltro>RAGSOC</CampoFiltro><ValoreContenuto>Dell'Orto</ValoreContenuto></Filtro>"
    "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno><CampoRitorno>RAGSOC</CampoRitorno></CampiRitorno>"
    "</KVTForm>");

// Parses the text and loads it into a fresh request. A parse failure is reported with the text but
// does not stop the test, so the load still runs on whatever element the document holds.
std::unique_ptr<TKVTRicerca> carica(const QString &xml)
{
    QDomDocument documento;
    EXPECT_TRUE(documento.setContent(xml)) << xml.toStdString();
    auto r = std::make_unique<TKVTRicerca>();
    r->CaricaXML(documento.documentElement());
    return r;
}

TEST(KVTRicerca, EveryPartIsWrittenAndReadBack)
{
    const auto r = richiestaCompleta();
    // ASSERT, because the reload below compares against this same string.
    ASSERT_EQ(r->ComeXML(), kRichiestaCompleta);

    const auto letta = carica(kRichiestaCompleta);
    // Writing what was read must give the same text, so nothing is lost or reordered on the way
    // in.
    EXPECT_EQ(letta->ComeXML(), kRichiestaCompleta);
    EXPECT_EQ(letta->CodiceProgettoForm, -3);
    ASSERT_EQ(letta->CampiRic.Count(), 2);
    // The &amp; entity is decoded back to '&' on load.
    EXPECT_EQ(letta->CampiRic[0].Etichetta, QStringLiteral("Ragione sociale & C."));
    ASSERT_TRUE(letta->CampiRic[1].RicercaSecLiv);
    // The nested search reports its own tag, which is what places it under RicercaSecLiv on
    // writing.
    EXPECT_EQ(letta->CampiRic[1].RicercaSecLiv->NomeTag(), QStringLiteral("RicercaSecLiv"));
    ASSERT_TRUE(letta->PosizionaCampo);
    // The escaped &lt; comes back as '<'.
    EXPECT_EQ((*letta->PosizionaCampo)[0].ValoreCampo, QStringLiteral("C<01>"));

    // Loading replaces everything the search held.
    auto riusata = richiestaCompleta();
    QDomDocument piccola;
    piccola.setContent(QStringLiteral("<KVTForm><PercorsoArchivio>/x.fdb</PercorsoArchivio><NomeTabella>T</NomeTabella></KVTForm>"));
    // The full request is loaded with a document holding only a path and a table. The expected
    // output shows that every other part has been cleared, not kept from before.
    riusata->CaricaXML(piccola.documentElement());
    EXPECT_EQ(riusata->ComeXML(),
              QStringLiteral("<KVTForm><PercorsoArchivio>/x.fdb</PercorsoArchivio><NomeTabella>T</NomeTabella>"
                             "<CodiceProgetto>0</CodiceProgetto><SituazioneKVTGrid>0</SituazioneKVTGrid>"
                             "<CodiceProgettoForm>0</CodiceProgettoForm><SituazioneForm>0</SituazioneForm></KVTForm>"));
}

// A value of blanks only is kept: a plain text node of blanks would be
// dropped by the reader, and the request read back would differ.
TEST(KVTRicerca, AValueOfBlanksOnlyComesBackAsItWas)
{
    // The label is given as CDATA holding a space, a tab and a space.
    const auto r = carica(QStringLiteral("<KVTForm><NomeTabella>T</NomeTabella><CampiRic><CampoRic><Nome>A</Nome>"
                                         "<Etichetta><![CDATA[ \t ]]></Etichetta></CampoRic></CampiRic></KVTForm>"));
    ASSERT_EQ(r->CampiRic.Count(), 1);
    EXPECT_EQ(r->CampiRic[0].Etichetta, QStringLiteral(" \t "));
    const QString scritta = r->ComeXML();
    // The writer must use CDATA again for a value of blanks only.
    EXPECT_TRUE(scritta.contains(QStringLiteral("<Etichetta><![CDATA[ \t ]]></Etichetta>"))) << scritta.toStdString();
    // A second round trip of the written text must be stable.
    EXPECT_EQ(carica(scritta)->ComeXML(), scritta);
}

TEST(KVTRicerca, LoadingFillsWhatTheRequestLeavesOut)
{
    // Neither a parameter nor a path: the company's "Archivio".
    auto r = carica(QStringLiteral("<KVTForm><NomeTabella>T</NomeTabella><CodiceProgetto>5x</CodiceProgetto>"
                                   "<SituazioneForm>7</SituazioneForm></KVTForm>"));
    // A request with neither a parameter nor a path is given the parameter "Archivio" on load.
    EXPECT_EQ(r->ParametroArchivio, QStringLiteral("Archivio"));
    EXPECT_EQ(r->PercorsoArchivio, QString());
    // "5x" does not parse as an integer, so CodiceProgetto becomes 0 rather than 5.
    EXPECT_EQ(r->CodiceProgetto, 0); // not a number
    EXPECT_EQ(r->SituazioneForm, 7);
    // Parts missing from the request stay null or empty after loading.
    EXPECT_FALSE(r->PosizionaCampo);
    EXPECT_FALSE(r->Filtro);
    EXPECT_TRUE(r->CampiRitorno.isEmpty());

    // An old request naming the price-list database.
    r = carica(QStringLiteral("<KVTForm><IBDatabase>2</IBDatabase><PercorsoArchivio>/x.fdb</PercorsoArchivio></KVTForm>"));
    // IBDatabase 2 selects the "Directory listino" parameter and discards the path that came with
    // it.
    EXPECT_EQ(r->ParametroArchivio, QStringLiteral("Directory listino"));
    EXPECT_EQ(r->PercorsoArchivio, QString());

    r = carica(QStringLiteral("<KVTForm><IBDatabase>1</IBDatabase><PercorsoArchivio>/x.fdb</PercorsoArchivio></KVTForm>"));
    // IBDatabase 1 keeps the given path and sets no parameter.
    EXPECT_EQ(r->ParametroArchivio, QString());
    EXPECT_EQ(r->PercorsoArchivio, QStringLiteral("/x.fdb"));
}

TEST(KVTRicerca, TheFilterClassFollowsItsElements)
{
    struct Caso
    {
        const char *filtro;
        const char *xml; // as written back
    } casi[] = {
        {"<Filtro><QueryRaw>ATTIVO=1</QueryRaw></Filtro>", "<Filtro><QueryRaw>ATTIVO=1</QueryRaw></Filtro>"},
        {"<Filtro><CampoFiltro>ZONA</CampoFiltro><Query>SELECT CODICE FROM ZONE</Query></Filtro>",
         "<Filtro><CampoFiltro>ZONA</CampoFiltro><Query>SELECT CODICE FROM ZONE</Query></Filtro>"},
        {"<Filtro><ValoreContenuto>NORD</ValoreContenuto><CampoFiltro>ZONA</CampoFiltro></Filtro>",
         "<Filtro><CampoFiltro>ZONA</CampoFiltro><ValoreContenuto>NORD</ValoreContenuto></Filtro>"},
        {"<Filtro><CampoFiltro>ZONA</CampoFiltro></Filtro>", ""}, // names no filter
    };
    // The loaded requests name no archive, so loading adds ParametroArchivio "Archivio", and that
    // appears in every expected header.
    const QString testa = QStringLiteral("<KVTForm><ParametroArchivio>Archivio</ParametroArchivio><NomeTabella/>"
                                         "<CodiceProgetto>0</CodiceProgetto><SituazioneKVTGrid>0</SituazioneKVTGrid>"
                                         "<CodiceProgettoForm>0</CodiceProgettoForm><SituazioneForm>0</SituazioneForm>");
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.filtro);
        // Wraps the filter alone in a KVTForm, so everything else in the output comes from the
        // load defaults.
        const auto r = carica(QStringLiteral("<KVTForm>%1</KVTForm>").arg(QString::fromLatin1(c.filtro)));
        EXPECT_EQ(r->ComeXML(), testa + QString::fromLatin1(c.xml) + QStringLiteral("</KVTForm>"));
    }
}

TEST(KVTRicerca, PositionRecordsKeepTheirLengths)
{
    TKVTCampoPosList lista;
    // Over-long values: 40 name characters and 300 value characters.
    lista.Aggiungi(QString(40, QLatin1Char('N')), QString(300, QLatin1Char('v')));
    // Names are cut to 31 UTF-16 units and values to 255.
    EXPECT_EQ(lista[0].NomeCampo, QString(31, QLatin1Char('N')));
    EXPECT_EQ(lista[0].ValoreCampo, QString(255, QLatin1Char('v')));

    // A character outside the basic plane across the limit goes whole,
    // never half of it (half a pair does not read back).
    const QString faccina = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The name is 30 units plus a two-unit pair, which is 32, one over the limit of 31, so the
    // pair is dropped and 30 remain. The value is 254 plus 2, which is 256, so it drops back to
    // 254.
    lista.Aggiungi(QString(30, QLatin1Char('N')) + faccina, QString(254, QLatin1Char('v')) + faccina);
    EXPECT_EQ(lista[1].NomeCampo, QString(30, QLatin1Char('N')));
    EXPECT_EQ(lista[1].ValoreCampo, QString(254, QLatin1Char('v')));
    // 29 plus 2 is exactly 31, so the pair fits and is kept whole.
    lista.Aggiungi(QString(29, QLatin1Char('N')) + faccina, faccina);
    EXPECT_EQ(lista[2].NomeCampo, QString(29, QLatin1Char('N')) + faccina);
}

} // namespace
