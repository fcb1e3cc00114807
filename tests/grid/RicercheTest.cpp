/*
 * Tests the search-window bridge in grid. MostraRicerche takes an XML request, and AvviaRicerca
 * builds one from a TKVTRicerca. Both load a library from the folder named by MELVORN_HOST_DIR,
 * call its entry function, and return the chosen value through an out string. Each test gets its
 * own empty host folder and message recorder and installs one of the test libraries. It then
 * checks the boolean result, the out value, the recorded warnings and, for the recording library,
 * the exact calls the library received.
 */
#include "grid/KVTRicerca.h"
#include "grid/Ricerche.h"
#include "platform/MessageRecorder.h"
#include "support/SiblingStandIn.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace melvorn;
using messages::Kind;
using messages::RecordedMessage;

namespace {

// A host folder of its own, where the library looks for libKampel.so first.
class RicercheTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so host.path() already names the test's own folder; the
    // destructor removes the variable so no later test sees it.
    RicercheTest() { qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path())); }
    ~RicercheTest() override { qunsetenv("MELVORN_HOST_DIR"); }

    // Removed with the fixture, taking the installed library with it.
    QTemporaryDir host;
    // Collects every message shown while the test runs, so tests can compare the whole list.
    messages::ScopedMessageRecorder recorder;
};

// Vehicle search request whose values reappear field by field in the XML expected in
// TheLibraryGetsTheRequestAndGivesTheChosenValue.
std::unique_ptr<grid::TKVTRicerca> ricercaVeicoli()
{
    auto r = std::make_unique<grid::TKVTRicerca>();
    r->NomeTabella = QStringLiteral("RET_VEICOLI");
    r->CodiceProgetto = 534;
    r->SituazioneForm = 10;
    r->SituazioneKVTGrid = 11;
    r->CampiRic.AggiungiCampo(QStringLiteral("CODICE"), QStringLiteral("Codice"));
    r->CampiRic.AggiungiCampo(QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione"));
    r->CampiRitorno << QStringLiteral("CODICE");
    return r;
}

TEST_F(RicercheTest, MissingLibraryIsReported)
{
    QString risultato = QStringLiteral("prima");
    EXPECT_FALSE(grid::MostraRicerche(QStringLiteral("<KVTForm/>"), 1, risultato));
    // On failure the out value is cleared, not left as "prima".
    EXPECT_EQ(risultato, QString());
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{
                                       {Kind::Warning, QStringLiteral("Attenzione"),
                                        QStringLiteral("Attenzione: file \"Kampel.dll\" mancante")}}));
}

TEST_F(RicercheTest, MissingFunctionIsReported)
{
    // Installs a library that lacks the ShowKVTRicercheFormY function.
    ASSERT_TRUE(test::installaKampel(test::kKampelSenzaFunzione, host.path()));
    QString risultato = QStringLiteral("prima");
    EXPECT_FALSE(grid::AvviaRicerca(*ricercaVeicoli(), 1, risultato));
    EXPECT_EQ(risultato, QString());
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Attenzione: funzione \"ShowKVTRicercheFormY\" non trovata nel file \"Kampel.dll\"")}}));
}

TEST_F(RicercheTest, TheLibraryGetsTheRequestAndGivesTheChosenValue)
{
    ASSERT_TRUE(test::installaKampel(test::kKampelRegistra, host.path()));
    // Records each call in the host folder and answers with the value given here, changed later
    // with setResult.
    test::KampelRegistra kampel(host.path(), QStringLiteral("AB123CD"));
    auto ricerca = ricercaVeicoli();
    QString risultato;
    EXPECT_TRUE(grid::AvviaRicerca(*ricerca, 7, risultato));
    EXPECT_EQ(risultato, QStringLiteral("AB123CD"));

    // Nothing chosen: still shown, the result empty.
    kampel.setResult({});
    EXPECT_TRUE(grid::AvviaRicerca(*ricerca, 7, risultato));
    EXPECT_EQ(risultato, QString());

    // Texts travel as UTF-8 both ways.
    kampel.setResult(QStringLiteral("Citroën Jumper"));
    // A non-ASCII label checks the request's encoding as well as the result's.
    ricerca->CampiRic[1].Etichetta = QStringLiteral("Descrizione più lunga");
    EXPECT_TRUE(grid::AvviaRicerca(*ricerca, 7, risultato));
    EXPECT_EQ(risultato, QStringLiteral("Citroën Jumper"));

    const QString richiesta = QStringLiteral(
        "<KVTForm><NomeTabella>RET_VEICOLI</NomeTabella><CodiceProgetto>534</CodiceProgetto>"
        "<SituazioneKVTGrid>11</SituazioneKVTGrid><CodiceProgettoForm>0</CodiceProgettoForm>"
        "<SituazioneForm>10</SituazioneForm><CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta>"
        "</CampoRic><CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>%1</Etichetta></CampoRic></CampiRic>"
        "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></KVTForm>");
    // Per call the library logs the user passed in (7), a zero and a result buffer of 65536,
    // followed by the request XML on its own line.
    const QString chiamata = QStringLiteral("user=7 zero=0 resultSize=65536\n");
    // Three calls in order; only the third carries the changed label, and CodiceProgettoForm,
    // never set, travels as 0.
    EXPECT_EQ(kampel.calls(), chiamata + richiesta.arg(QStringLiteral("Descrizione")) + QLatin1Char('\n') + chiamata
                                  + richiesta.arg(QStringLiteral("Descrizione")) + QLatin1Char('\n') + chiamata
                                  + richiesta.arg(QStringLiteral("Descrizione più lunga")) + QLatin1Char('\n'));
    // Successful calls, even with an empty result, show no message.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(RicercheTest, TheLibraryIsLoadedAnewForEveryCall)
{
    // Freed after each call: a library replaced in the host folder is the
    // one the next call finds.
    ASSERT_TRUE(test::installaKampel(test::kKampelSenzaFunzione, host.path()));
    QString risultato;
    // The library without the function fails with exactly one warning.
    EXPECT_FALSE(grid::MostraRicerche(QStringLiteral("<KVTForm/>"), 1, risultato));
    ASSERT_EQ(recorder.messages().size(), 1u);

    // Replacing the file only works for the next call if the first library was not kept loaded.
    ASSERT_TRUE(test::installaKampel(test::kKampelRegistra, host.path()));
    test::KampelRegistra kampel(host.path(), QStringLiteral("X"));
    EXPECT_TRUE(grid::MostraRicerche(QStringLiteral("<KVTForm/>"), 1, risultato));
    EXPECT_EQ(risultato, QStringLiteral("X"));
}

} // namespace
