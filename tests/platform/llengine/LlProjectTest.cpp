/*
 * Tests readProject and LlCheckProjectText on .lst fixture texts read from MELVORN_LL_DATA and
 * decoded from Windows-1252. Read parses a text into its own field and variable tables, and the
 * tests then define values in those tables before evaluating the compiled expressions, since names
 * resolve only at evaluation. The tests check page size, list rectangle, header and data lines,
 * cells, fonts, free texts and layers for file versions 3 and 6. They also check that an edited
 * text still reads, and that each unreadable text yields a message naming its line.
 */
#include "platform/llengine/LlProject.h"

#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"

#include <QFile>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <gtest/gtest.h>

namespace melvorn::ll {
namespace {

// A missing file records a failure but still returns what readAll gives on an unopened file, an
// empty text, so the parse that follows fails as well.
QString fixture(const char *name)
{
    QFile f(QStringLiteral(MELVORN_LL_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return win1252::decode(f.readAll());
}

// Holds the tables the project's expressions were compiled against, so evaluation sees values
// defined in them after reading.
struct Read
{
    Symbols fields, variables;
    std::optional<Project> project;
    ReadError error;

    // When readProject fails, project stays empty and error carries the reason shown by the tests.
    explicit Read(const QString &text) { project = readProject(text, fields, variables, &error); }
    // Page 1 and total pages "9", as in "Pag. 1 di 9".
    EvalContext context() const { return EvalContext{&fields, &variables, 1, QStringLiteral("9")}; }
};

TEST(LlProjectTest, EveryFixtureReads)
{
    for (const char *name : {"Avanzato.lst", "AvanzatoOrizzontale.lst", "DueColonne.lst", "Memo.lst", "Standard.lst",
                             "Griglia.lst", "GrigliaOrizzontale.lst"}) {
        Read r(fixture(name));
        // The reader's error is printed when a fixture does not read.
        EXPECT_TRUE(r.project) << name << ": " << r.error.text().toStdString();
    }
}

TEST(LlProjectTest, AdvancedVersion3)
{
    Read r(fixture("Avanzato.lst"));
    ASSERT_TRUE(r.project);
    const Project &p = *r.project;
    EXPECT_EQ(p.fileVersion, 3);
    EXPECT_EQ(p.pageMm, QSizeF(210, 296.3));
    ASSERT_TRUE(p.list);
    // Coordinates in the file are thousandths of a millimetre, e.g.
    // Rect=(11600,27400,193600,269400) gives corners (11.6, 27.4) and (193.6, 269.4).
    EXPECT_EQ(p.list->rect, QRectF(QPointF(11.6, 27.4), QPointF(193.6, 269.4)));
    ASSERT_EQ(p.list->header.size(), 1u);
    ASSERT_EQ(p.list->data.size(), 2u);

    // the print font of the list, the bold font of the totals
    const LineSpec &detail = p.list->data[0];
    ASSERT_EQ(detail.cells.size(), 4u);
    // A cell's font.font is an index into p.fonts.
    EXPECT_EQ(p.fonts[std::size_t(detail.cells[0].font.font)],
              (stampa::FontSpec{QStringLiteral("Arial"), 10, false, false, false, false}));
    const LineSpec &totals = p.list->data[1];
    EXPECT_TRUE(p.fonts[std::size_t(totals.cells[2].font.font)].bold);

    const CellSpec &amount = detail.cells[2];
    // Width=30000 in the file becomes 30 mm.
    EXPECT_DOUBLE_EQ(amount.width, 30);
    EXPECT_EQ(amount.align, 2);
    EXPECT_FALSE(amount.wrap);
    EXPECT_TRUE(amount.lineRight);
    EXPECT_DOUBLE_EQ(amount.padLeft, 1);
    EXPECT_DOUBLE_EQ(amount.padTop, 0.5);
    EXPECT_TRUE(detail.frameLeft && detail.frameTop && detail.frameRight && detail.frameBottom);

    r.fields.define(QStringLiteral("IMPORTO"), QStringLiteral("1234,5"), LlTypeNumeric);
    r.fields.define(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), LlTypeText);
    // Totale.IMPORTO -0,004 rounds to "0,00" with no minus sign. TipoRiga "DETTAGLI" makes the
    // detail line's condition hold and the totals line's condition fail.
    r.fields.define(QStringLiteral("Totale.IMPORTO"), QStringLiteral("-0,004"), LlTypeNumeric);
    EXPECT_EQ(amount.text.text(r.context()), QStringLiteral("1.234,50"));
    EXPECT_TRUE(detail.condition.holds(r.context()));
    EXPECT_FALSE(totals.condition.holds(r.context()));
    EXPECT_EQ(totals.cells[2].text.text(r.context()), QStringLiteral("0,00"));
    // The first totals cell evaluates to a single blank.
    EXPECT_EQ(totals.cells[0].text.text(r.context()), QStringLiteral(" "));
    EXPECT_EQ(p.list->header[0].cells[1].text.text(r.context()), QStringLiteral("DESCRIZIONE"));

    // page number, title and notes; the layers' conditions
    ASSERT_EQ(p.texts.size(), 3u);
    EXPECT_EQ(p.texts[0].rect, QRectF(QPointF(161.6, 276.7), QPointF(188.5, 284.1)));
    // Page 1 through str$ with width 2 leaves two blanks after "n°".
    EXPECT_EQ(p.texts[0].paragraphs.at(0).text.text(r.context()), QStringLiteral("Pagina n°  1"));
    // Defined after reading and still seen, because names resolve at evaluation.
    r.variables.define(QStringLiteral("Titolo"), QStringLiteral("Ditta: ACME"), LlTypeText);
    EXPECT_EQ(p.texts[1].paragraphs.at(0).text.text(r.context()), QStringLiteral("Ditta: ACME"));
    EXPECT_EQ(p.layers.size(), 3u);
    EXPECT_TRUE(p.layers.at(1).holds(r.context()));
    EXPECT_FALSE(p.layers.at(2).holds(r.context()));
}

TEST(LlProjectTest, LandscapeAndOneColumnStandard)
{
    Read land(fixture("AvanzatoOrizzontale.lst"));
    ASSERT_TRUE(land.project);
    // The landscape fixture swaps the page sides, and the list rectangle has its coordinates
    // exchanged to match.
    EXPECT_EQ(land.project->pageMm, QSizeF(296.3, 210));
    EXPECT_EQ(land.project->list->rect, QRectF(QPointF(11.6, 27.4), QPointF(269.4, 193.6)));

    Read standard(fixture("Standard.lst"));
    ASSERT_TRUE(standard.project);
    const Project &p = *standard.project;
    EXPECT_EQ(p.pageMm, QSizeF(210, 296.9));
    EXPECT_TRUE(p.list->header.empty());
    ASSERT_EQ(p.list->data.size(), 1u);
    EXPECT_DOUBLE_EQ(p.list->data[0].cells.at(0).width, 269);
    EXPECT_EQ(p.fonts[std::size_t(p.list->data[0].cells[0].font.font)].family, QStringLiteral("Courier New"));
    EXPECT_EQ(p.fonts[std::size_t(p.list->data[0].cells[0].font.font)].points, 8);
    EXPECT_TRUE(p.texts.empty());
}

TEST(LlProjectTest, GridVersion6)
{
    Read r(fixture("Griglia.lst"));
    ASSERT_TRUE(r.project);
    const Project &p = *r.project;
    EXPECT_EQ(p.fileVersion, 6);
    EXPECT_EQ(p.pageMm, QSizeF(210, 296.9));
    // The rectangle is written here as position plus size, i.e. from (7.3, 21.2) to (202.3,
    // 278.8).
    EXPECT_EQ(p.list->rect, QRectF(7.3, 21.2, 195, 257.6));
    ASSERT_EQ(p.list->header.size(), 1u);
    ASSERT_EQ(p.list->data.size(), 1u);
    const CellSpec &body = p.list->data[0].cells.at(1);
    EXPECT_DOUBLE_EQ(body.width, 50);
    EXPECT_EQ(body.align, 0);
    EXPECT_TRUE(body.wrap);
    // This grid cell has lines on all four sides.
    EXPECT_TRUE(body.lineLeft && body.lineTop && body.lineRight && body.lineBottom);
    EXPECT_EQ(p.list->header[0].cells.at(1).align, 1);
    r.fields.define(QStringLiteral("DESCRIZIONE"), QStringLiteral("Vite"), LlTypeText);
    EXPECT_EQ(body.text.text(r.context()), QStringLiteral("Vite"));
    EXPECT_EQ(p.list->header[0].cells[1].text.text(r.context()), QStringLiteral("Descrizione"));

    ASSERT_EQ(p.texts.size(), 2u);
    EXPECT_EQ(p.texts[0].rect, QRectF(7.4, 7.7, 194.9, 10.4));
    ASSERT_EQ(p.texts[0].paragraphs.size(), 2u);
    EXPECT_EQ(p.texts[0].paragraphs[0].align, 1);
    EXPECT_EQ(p.texts[0].paragraphs[0].text.text(r.context()), QStringLiteral("Elenco articoli"));
    // a heading typed with double quotes inside stays as typed
    EXPECT_EQ(p.texts[0].paragraphs[1].text.text(r.context()), QStringLiteral(R"(Ditta "Rossi" srl)"));
    // The total pages "9" come from Read::context.
    EXPECT_EQ(p.texts[1].paragraphs.at(0).text.text(r.context()), QStringLiteral("Pag. 1 di 9"));
    EXPECT_EQ(p.texts[1].paragraphs.at(0).align, 2);
    EXPECT_TRUE(p.texts[1].condition.holds(r.context()));
}

TEST(LlProjectTest, EditedTextsStillRead)
{
    // after an edit: LF line ends, blanks instead of tabs, keys in another
    // order, a column's font of its own, a face name with a comma
    QString t = fixture("DueColonne.lst");
    // CRLF line ends become LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Tabs become four blanks.
    t.replace(QLatin1Char('\t'), QLatin1String("    "));
    // The Rect and FgColor keys swap places.
    t.replace(QStringLiteral(" Rect=(11600,27400,193600,269400)\n FgColor=(0,0,0)"),
              QStringLiteral(" FgColor=(0,0,0)\n Rect=(11600,27400,193600,269400)"));
    // Gives the first cell a font of its own, with a face name that holds a comma. The name is
    // taken whole as "Nimbus, Sans", and the color (255,0,0) becomes qRgb(255,0,0).
    t.replace(QStringLiteral("  ,Width=30000,Align=2,Separator=TRUE,"),
              QStringLiteral("  ,Width=30000,Align=2,Font={(255,0,0),9,-16,0,0,0,700,255,0,0,0,0,0,0,0,Nimbus, Sans},Separator=TRUE,"));
    Read r(t);
    ASSERT_TRUE(r.project) << r.error.text().toStdString();
    const CellSpec &cell = r.project->list->data.at(0).cells.at(0);
    EXPECT_EQ(r.project->fonts[std::size_t(cell.font.font)],
              (stampa::FontSpec{QStringLiteral("Nimbus, Sans"), 9, true, true, false, false}));
    EXPECT_EQ(cell.font.color, qRgb(255, 0, 0));
}

// LlCheckProjectText returns the reason for an unreadable text, or nothing for a good one, and
// lines are counted from 1. The cases are: an empty text without [Description], an unhandled
// FileVersion 4, a Rect of two numbers and a condition that does not compile. They continue with a
// stray "{", a missing "}" that leaves [Object] inside a block, an unknown cell element and a font
// with a non-number.
TEST(LlProjectTest, UnreadableTextsNameTheirLine)
{
    const QString good = fixture("DueColonne.lst");
    const struct
    {
        QString text;
        const char *expected;
    } cases[] = {
        {QString(), "manca la sezione [Description]"},
        {QStringLiteral("\x01\x02garbage\r\n"), "riga 1: riga non valida: \x01\x02garbage"},
        {QString(good).replace(QStringLiteral("FileVersion=3"), QStringLiteral("FileVersion=4")),
         "riga 4: versione del file 4 non gestita"},
        {QString(good).replace(QStringLiteral(" Rect=(11600,27400,193600,269400)"), QStringLiteral(" Rect=(11600,27400)")),
         "riga 117: valore non valido per Rect: (11600,27400)"},
        {QString(good).replace(QStringLiteral("  LCondition=TipoRiga='DETTAGLI'"), QStringLiteral("  LCondition=TipoRiga=")),
         "riga 147: espressione non valida (espressione incompleta alla posizione 10): TipoRiga="},
        {QString(good).replace(QStringLiteral(" [GroupColumnsX]\r\n  {"), QStringLiteral(" [GroupColumnsX]\r\n  {\r\n  {")),
         "riga 172: \"{\" senza il nome del blocco"},
        {QString(good).replace(QStringLiteral("  DataLineMustFollow=TRUE\r\n  }"), QStringLiteral("  DataLineMustFollow=TRUE")),
         "riga 173: sezione [Object] dentro un blocco senza \"{\""},
        {QString(good).replace(QStringLiteral(",Width=30000,"), QStringLiteral(",Larghezza,")),
         "riga 142: elemento non valido: Larghezza"},
        {QString(good).replace(QStringLiteral(" Font={(0,0,0),10,-16,0,0,0,400,0,0,0,0,0,0,0,0,Arial}"),
                               QStringLiteral(" Font={(0,0,0),dieci,Arial}")),
         "riga 129: carattere non valido: {(0,0,0),dieci,Arial}"},
    };
    for (const auto &c : cases) {
        const std::optional<QString> why = LlCheckProjectText(c.text);
        ASSERT_TRUE(why) << c.expected;
        EXPECT_EQ(why->toStdString(), c.expected);
    }
    // The unchanged fixture must pass the check.
    EXPECT_FALSE(LlCheckProjectText(good));
}

} // namespace
} // namespace melvorn::ll
