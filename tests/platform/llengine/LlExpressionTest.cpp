/*
 * Tests Expression compiling and evaluation against two Symbols tables, one of fields and one of
 * variables, holding Italian-formatted values, and also fstrFormat's mask conversion. SetUp
 * applies the Italian settings before it defines any value. The eval helper compiles a text
 * against both tables, then evaluates it with a chosen page number and the total-pages text "7".
 * The cases cover name lookup, Fstr$ and str$ masks with their rounding, page functions,
 * operators, quoting and compile errors with their positions. They also cover nesting limits,
 * blank expressions, names defined after compiling, and letter case.
 */
#include "platform/llengine/LlExpression.h"

#include "platform/FormatSettings.h"
#include "platform/llengine/LlEngine.h"

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <gtest/gtest.h>

namespace melvorn::ll {
namespace {

class LlExpressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Applied first, so every expected result below is read with the decimal comma and dot
        // grouping of these settings, e.g. "1.234,57".
        format::applyItalianSettings();
        fields.define(QStringLiteral("IMPORTO"), QStringLiteral("1234,565"), LlTypeNumeric);
        fields.define(QStringLiteral("NEGATIVO"), QStringLiteral("-1234,5"), LlTypeNumeric);
        fields.define(QStringLiteral("ZERO"), QStringLiteral("0"), LlTypeNumeric);
        fields.define(QStringLiteral("GRANDE"), QStringLiteral("1.234.567,5"), LlTypeNumeric);
        fields.define(QStringLiteral("DESCR"), QStringLiteral("Vite M6"), LlTypeText);
        fields.define(QStringLiteral("DATA"), QStringLiteral("45000"), LlTypeDateDayNumber);
        // A date field with no contents, expected to evaluate to an empty text.
        fields.define(QStringLiteral("SENZADATA"), QString(), LlTypeDateDayNumber);
        fields.define(QStringLiteral("ATTIVO"), QStringLiteral("True"), LlTypeBoolean);
        fields.define(QStringLiteral("TipoRiga"), QStringLiteral("DETTAGLI"), LlTypeText);
        // The dotted name is defined whole as a single field, so "Totale.IMPORTO" must resolve as
        // one name.
        fields.define(QStringLiteral("Totale.IMPORTO"), QStringLiteral("10,45"), LlTypeNumeric);
        variables.define(QStringLiteral("NumeraPagine"), QStringLiteral("Si"), LlTypeText);
        variables.define(QStringLiteral("Titolo"), QStringLiteral("Ditta: ACME"), LlTypeText);
    }

    // A compile failure is reported with its reason through ADD_FAILURE and returns an empty text,
    // so even a case expecting "" fails when the text does not compile.
    QString eval(const QString &text, int page = 3)
    {
        QString why;
        const std::optional<Expression> e = Expression::compile(text, fields, variables, &why);
        if (!e) {
            ADD_FAILURE() << text.toStdString() << ": " << why.toStdString();
            return {};
        }
        // The last argument is the total-pages text, which is why TotalPages$() yields "7" in
        // "Pag. 2 di 7".
        return e->text(EvalContext{&fields, &variables, page, QStringLiteral("7")});
    }

    Symbols fields;
    Symbols variables;
};

TEST_F(LlExpressionTest, ValuesAndMasks)
{
    // Rounding goes half away from zero: 1234,565 to two decimals gives "1.234,57", -0.005 gives
    // "-0,01" and -2.5 with no decimals gives "-3". A mask without '&' prints zero as "", while
    // the '&' mask prints "0,00". A non-numeric value such as DESCR formats as zero, and undefined
    // names give "".
    const struct
    {
        const char *expression;
        // Page number handed to eval for this case only.
        int page;
        const char *expected;
    } cases[] = {
        // names: contents as given, dates by their day number
        {"IMPORTO", 1, "1234,565"},
        {"DESCR", 1, "Vite M6"},
        {"DATA", 1, "15/03/2023"},
        {"SENZADATA", 1, ""},
        {"ATTIVO", 1, "True"},
        {"Totale.IMPORTO", 1, "10,45"},
        {"Titolo", 1, "Ditta: ACME"},
        {"NonDefinito", 1, ""},
        {"Totale.NONDEFINITO", 1, ""},
        // masks of grouping 0, 1 and 2: positive, negative, zero, rounding
        {R"(Fstr$(IMPORTO,"---,---,---,--&.##",1))", 1, "1.234,57"},
        {R"(Fstr$(NEGATIVO,"---,---,---,--&.##",1))", 1, "-1.234,50"},
        {R"(Fstr$(ZERO,"---,---,---,--&.##",1))", 1, "0,00"},
        {R"(Fstr$(-0.001,"---,---,---,--&.##",1))", 1, "0,00"},
        {R"(Fstr$(0.005,"---,---,---,--&.##",1))", 1, "0,01"},
        {R"(Fstr$(-0.005,"---,---,---,--&.##",1))", 1, "-0,01"},
        {R"(Fstr$(GRANDE,"---,---,---,--&.##",1))", 1, "1.234.567,50"},
        {R"(Fstr$(Totale.IMPORTO,"---,---,---,--&.#",1))", 1, "10,5"},
        {R"(Fstr$(0.5,"---,---,---,--&.######",1))", 1, "0,500000"},
        {R"(Fstr$(2.25,"---,---,---,--&.####",1))", 1, "2,2500"},
        {R"(Fstr$(GRANDE,"---,---,---,---",1))", 1, "1.234.568"},
        {R"(Fstr$(-2.5,"---,---,---,---",1))", 1, "-3"},
        {R"(Fstr$(ZERO,"---,---,---,---",1))", 1, ""},
        {R"(Fstr$(999,"---,---,---,---",1))", 1, "999"},
        {R"(Fstr$(12345678901234,"---,---,---,---",1))", 1, "12.345.678.901.234"},
        {R"(Fstr$(DESCR,"---,---,---,--&.##",1))", 1, "0,00"},
        // str$: blanks on the left up to the width
        {"str$(Page(),2,0)", 1, " 1"},
        {"str$(Page(),2,0)", 12, "12"},
        {"str$(Page(),2,0)", 123, "123"},
        {R"("Pagina n° "+str$(Page(),2,0))", 3, "Pagina n°  3"},
        {"str$(3.14159,8,2)", 1, "    3,14"},
        {"str$(-2.5,0,0)", 1, "-3"},
        // pages
        {"Page$()", 4, "4"},
        {R"("Pag. "+Page$()+" di "+TotalPages$())", 2, "Pag. 2 di 7"},
        // operators and constants
        {R"(DESCR+" x")", 1, "Vite M6 x"},
        {"1 + 2", 1, "3"},
        {"IMPORTO + 1", 1, "1235,565"},
        {"-IMPORTO", 1, "-1234,565"},
        {"TipoRiga='DETTAGLI'", 1, "True"},
        {"TipoRiga='TOTALI'", 1, "False"},
        {"TipoRiga<>'TOTALI'", 1, "True"},
        {"Page() = 1", 1, "True"},
        {"Page() = 1", 2, "False"},
        {"Page() <> 1", 2, "True"},
        {R"(NumeraPagine="Si")", 1, "True"},
        {"(1+2)=3", 1, "True"},
        {"TRUE", 1, "True"},
        {"False", 1, "False"},
        // texts: double or single quotes; one that does not parse keeps what is between its double quotes
        {"'uno'", 1, "uno"},
        {R"("Ditta "Rossi" srl")", 1, R"(Ditta "Rossi" srl)"},
        {R"("")", 1, ""},
        {R"(" ")", 1, " "},
    };
    // On failure the expression text is streamed, so the failing case is named.
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromUtf8(c.expression), c.page), QString::fromUtf8(c.expected)) << c.expression;
}

TEST_F(LlExpressionTest, TextsThatAreNoExpression)
{
    // In order: Fstr$ without its mask, an unknown function, a trailing operator, an unclosed
    // quote, two adjacent names, the '<' operator, an unclosed parenthesis and Page with an
    // argument.
    const char *bad[] = {
        R"(Fstr$(IMPORTO))", "Somma(1,2)", "1 +", R"("non chiuso)", "IMPORTO IMPORTO", "IMPORTO < 2", "(1+2", "Page(1)",
    };
    for (const char *b : bad) {
        QString why;
        EXPECT_FALSE(Expression::compile(QString::fromUtf8(b), fields, variables, &why)) << b;
        // Each refusal must also fill in a reason.
        EXPECT_FALSE(why.isEmpty()) << b;
    }
    QString why;
    // "IMPORTO + " is 10 characters long, and the reported position 11 is the one just past its
    // end.
    Expression::compile(QStringLiteral("IMPORTO + "), fields, variables, &why);
    EXPECT_EQ(why, QStringLiteral("espressione incompleta alla posizione 11"));
}

TEST_F(LlExpressionTest, DeepNestingIsRefused)
{
    // Four shapes of depth 1000: parentheses, chained unary minus, a long chain of '+', and nested
    // str$ calls. The last shape is unclosed, yet it must still be refused for nesting rather than
    // for the missing parentheses.
    for (const QString &deep : {QString(1000, QLatin1Char('(')) + QStringLiteral("1") + QString(1000, QLatin1Char(')')),
                                QString(1000, QLatin1Char('-')) + QStringLiteral("1"),
                                QStringLiteral("1") + QStringLiteral("+1").repeated(1000),
                                QStringLiteral("str$(").repeated(1000) + QStringLiteral("1")}) {
        QString why;
        EXPECT_FALSE(Expression::compile(deep, fields, variables, &why));
        EXPECT_TRUE(why.startsWith(QStringLiteral("espressione troppo annidata"))) << why.toStdString();
    }
    // A chain of 150 additions still compiles and yields 151, so the nesting limit for '+' chains
    // lies between 150 and 1000.
    EXPECT_EQ(eval(QStringLiteral("1") + QStringLiteral("+1").repeated(150)), QStringLiteral("151"));
}

TEST_F(LlExpressionTest, EmptyExpressionIsEmptyTextAndHolds)
{
    // Blanks only, and no reason pointer is passed.
    const std::optional<Expression> e = Expression::compile(QStringLiteral("  "), fields, variables);
    ASSERT_TRUE(e);
    const EvalContext c{&fields, &variables, 1, {}};
    EXPECT_EQ(e->text(c), QString());
    // An empty expression used as a condition counts as true.
    EXPECT_TRUE(e->holds(c));
}

// Names are resolved at evaluation, not at compile time. CODICE and Nota are undefined when
// compiled, so the first result is just the literal " ".
TEST_F(LlExpressionTest, NamesCompiledOnceSeeEveryNewDefinition)
{
    const std::optional<Expression> e =
        Expression::compile(QStringLiteral(R"(CODICE+" "+Nota)"), fields, variables);
    ASSERT_TRUE(e);
    const EvalContext c{&fields, &variables, 1, {}};
    EXPECT_EQ(e->text(c), QStringLiteral(" "));
    fields.define(QStringLiteral("CODICE"), QStringLiteral("A1"), LlTypeText);
    variables.define(QStringLiteral("Nota"), QStringLiteral("prima"), LlTypeText);
    EXPECT_EQ(e->text(c), QStringLiteral("A1 prima"));
    variables.define(QStringLiteral("Nota"), QStringLiteral("dopo"), LlTypeText);
    EXPECT_EQ(e->text(c), QStringLiteral("A1 dopo"));
    // a field hides a variable of the same name
    fields.define(QStringLiteral("Nota"), QStringLiteral("campo"), LlTypeText);
    // The same compiled expression sees the field that now shares the variable's name.
    EXPECT_EQ(e->text(c), QStringLiteral("A1 campo"));
    // With the fields cleared, the variable "Nota", still "dopo", shows through again.
    fields.clear();
    EXPECT_EQ(e->text(c), QStringLiteral(" dopo"));
}

// Letter case is a setting of each Symbols table. While f is case-sensitive, "importo" does not
// find "IMPORTO" and evaluates to empty.
TEST_F(LlExpressionTest, LetterCaseOfNames)
{
    Symbols f, v;
    f.setCaseSensitive(true);
    f.define(QStringLiteral("IMPORTO"), QStringLiteral("5"), LlTypeNumeric);
    const std::optional<Expression> e = Expression::compile(QStringLiteral("importo"), f, v);
    ASSERT_TRUE(e);
    const EvalContext c{&f, &v, 1, {}};
    EXPECT_EQ(e->text(c), QString());
    f.setCaseSensitive(false);
    f.define(QStringLiteral("Importo"), QStringLiteral("6"), LlTypeNumeric);
    const std::optional<Expression> again = Expression::compile(QStringLiteral("importo"), f, v);
    ASSERT_TRUE(again);
    // The earlier context c still points at f and v, so it sees the definition made after the
    // switch.
    EXPECT_EQ(again->text(c), QStringLiteral("6"));
}

// '-' becomes '#', and '&' and each '#' after the point become '0'. Other characters, here '%',
// the blank and 'x', are each quoted as literals.
TEST(LlFstrFormatTest, MaskAsNumberFormat)
{
    EXPECT_EQ(fstrFormat(QStringLiteral("---,---,---,--&.##")), QStringLiteral("###,###,###,##0.00"));
    EXPECT_EQ(fstrFormat(QStringLiteral("---,---,---,---")), QStringLiteral("###,###,###,###"));
    EXPECT_EQ(fstrFormat(QStringLiteral("&.&% x")), QStringLiteral(R"(0.0"%"" ""x")"));
}

} // namespace
} // namespace melvorn::ll
