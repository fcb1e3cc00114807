// The project writer without a database: widths in millimetres, the
// fitting to the page, and the shape of the text.
#include "output/ProgettoLst6.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace melvorn::test {
namespace {

using output::OpzioniLst;
using output::OrientamentoPagina;
using output::RigaAspettoLst;

TEST(ProgettoLst6Test, AStoredWidthBecomesWholeMillimetres)
{
    const struct
    {
        double pixel;
        int mm;
    } casi[] = {
        {0, 0}, {1, 0}, {2, 1}, {100, 26}, {737, 195}, {740, 196},
        {1062, 281}, {1064, 282}, {1066, 282}, {1068, 283},
        // A Float as stored: the pixels the grid applies first.
        {99.5, 26}, {736.6, 195}, {737.4, 195}, {739.5, 196},
        // None, or no sensible width: nothing.
        {-100, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e30, 568192525},
    };
    for (const auto &c : casi)
        EXPECT_EQ(output::LarghezzaMm(c.pixel), c.mm) << c.pixel;
    // Against the division itself, over every width a grid can have.
    for (int pixel = 0; pixel <= 32767; ++pixel)
        ASSERT_EQ(output::LarghezzaMm(pixel), int(std::nearbyint(pixel / 3.7795))) << pixel;
}

TEST(ProgettoLst6Test, ColumnsAreFittedToThePageWidth)
{
    const struct
    {
        std::vector<double> pixel;
        OrientamentoPagina pagina;
        bool forza;
        std::vector<int> mm;
    } casi[] = {
        {{}, OrientamentoPagina::Verticale, true, {}},
        {{737}, OrientamentoPagina::Verticale, false, {195}},
        {{740}, OrientamentoPagina::Verticale, false, {}},
        {{740}, OrientamentoPagina::Verticale, true, {195}},
        {{740, 100}, OrientamentoPagina::Orizzontale, false, {196, 26}},
        {{100, 200}, OrientamentoPagina::Verticale, false, {26, 53}},
        {{100, 200}, OrientamentoPagina::Verticale, true, {26, 169}},
        {{100, 737, 100}, OrientamentoPagina::Verticale, false, {26}},
        {{100, 737, 100}, OrientamentoPagina::Verticale, true, {26, 169}},
        // Exactly the page, then columns of no width still fit.
        {{737, 0, 1}, OrientamentoPagina::Verticale, false, {195, 0, 0}},
        {{737, 0, 1}, OrientamentoPagina::Verticale, true, {195, 0, 0}},
        // The edge of the landscape page: 282 mm fit, 283 do not.
        {{1066}, OrientamentoPagina::Orizzontale, false, {282}},
        {{1068}, OrientamentoPagina::Orizzontale, false, {}},
        {{1068}, OrientamentoPagina::Orizzontale, true, {282}},
        {{533, 533}, OrientamentoPagina::Orizzontale, false, {141, 141}},
        {{533, 537}, OrientamentoPagina::Orizzontale, false, {141}},
        {{533, 537}, OrientamentoPagina::Orizzontale, true, {141, 141}},
        {{100, 200, 300}, OrientamentoPagina::Orizzontale, true, {26, 53, 203}},
    };
    for (const auto &c : casi) {
        std::vector<RigaAspettoLst> righe;
        for (double p : c.pixel)
            righe.push_back({QStringLiteral("F"), QStringLiteral("T"), p});
        OpzioniLst o;
        o.Pagina = c.pagina;
        o.ForzaUltimaColonna = c.forza;
        EXPECT_EQ(output::LarghezzeStampate(righe, o), c.mm)
            << ::testing::PrintToString(c.pixel) << (c.pagina == OrientamentoPagina::Verticale ? " V" : " O")
            << (c.forza ? " forza" : "");
    }
}

TEST(ProgettoLst6Test, EveryColumnAddsTheSameLinesInBothOrientations)
{
    for (size_t n = 0; n <= 3; ++n) {
        std::vector<RigaAspettoLst> righe(n, RigaAspettoLst{QStringLiteral("CAMPO"), QStringLiteral("Titolo"), 100});
        const std::vector<int> larghezze(n, 26);
        OpzioniLst o;
        const QByteArray verticale = output::ScriviLst(o, righe, larghezze);
        o.Pagina = OrientamentoPagina::Orizzontale;
        const QByteArray orizzontale = output::ScriviLst(o, righe, larghezze);
        EXPECT_EQ(verticale.count("\r\n"), qsizetype(434 + 172 * n)) << n;
        EXPECT_EQ(verticale.count('\n'), verticale.count("\r\n"));
        EXPECT_TRUE(verticale.endsWith("}\r\n"));
        EXPECT_EQ(orizzontale.size(), verticale.size()) << n;
        EXPECT_EQ(orizzontale.count("\r\n"), verticale.count("\r\n"));
    }
}

TEST(ProgettoLst6Test, ValuesAreWrittenOnceAsTheyAre)
{
    // A value that looks like a key stays as it is; a character outside
    // the code page becomes "?"; a line break becomes a blank.
    OpzioniLst o;
    o.Intestazione1 = QStringLiteral("{{HEAD2}} \u4e2d\u2603 \"x\"");
    o.Intestazione2 = QStringLiteral("a\r\nb\rc\nd");
    const std::vector<RigaAspettoLst> righe{{QStringLiteral("{{N}}\n"), QStringLiteral("{{TEXT}}\r"), 100}};
    const QByteArray testo = output::ScriviLst(o, righe, {26});
    EXPECT_TRUE(testo.contains("\tText=((\"{{HEAD2}} ?? \" + '\"') + (\"x\" + '\"'))\r\n"));
    EXPECT_TRUE(testo.contains("\tText=\"a  b c d\"\r\n"));
    EXPECT_TRUE(testo.contains("\t\t Text={{N}} \r\n"));
    EXPECT_TRUE(testo.contains("\t\t Text=\"{{TEXT}} \"\r\n"));
    EXPECT_EQ(testo.count("\r\n"), 434 + 172);
}

TEST(ProgettoLst6Test, TitlesAndHeadingsPrintAsTypedWhateverQuotesTheyHold)
{
    // Between double quotes as they were, the first two read as expressions
    // (printing "Lordonetto" and "True"); the last is more quotes than a
    // chain of "+" may nest.
    for (const QString &typed : {QStringLiteral("Lordo\" + \"netto"), QStringLiteral("Listino\" = \"Listino"),
                                 QStringLiteral("\"x\""), QStringLiteral("\""), QStringLiteral("l'anno \"24"),
                                 QString(), QStringLiteral("\"a").repeated(300)}) {
        OpzioniLst o;
        o.Intestazione1 = typed;
        const std::vector<RigaAspettoLst> righe{{QStringLiteral("CODICE"), typed, 100}};
        ll::Symbols campi, variabili;
        ll::ReadError errore;
        const auto progetto =
            ll::readProject(win1252::decode(output::ScriviLst(o, righe, {26})), campi, variabili, &errore);
        ASSERT_TRUE(progetto && progetto->list) << errore.text().toStdString();
        const ll::EvalContext ctx{&campi, &variabili, 1, QStringLiteral("1")};
        EXPECT_EQ(progetto->list->header.at(0).cells.at(0).text.text(ctx), typed);
        QStringList scritti;
        for (const ll::TextSpec &t : progetto->texts)
            for (const ll::ParagraphSpec &p : t.paragraphs)
                scritti << p.text.text(ctx);
        EXPECT_TRUE(scritti.contains(typed)) << scritti.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
} // namespace melvorn::test
