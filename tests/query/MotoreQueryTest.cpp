// The query engine on a small database of orders: for each field list the
// statement's lines, compared whole, and the rows it gives.
#include "query/MotoreQuery.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/MessageRecorder.h"
#include "query/ListaCampi.h"
#include "query/QueryFixture.h"
#include "query/RispostaQuery.h"
#include "support/SelectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// Tail shared by the expected contains-matches on text fields: the field is cast to 256
// characters, upper-cased and compared with LIKE against the upper-cased value between percent
// signs. For example "((UPPER (CAST(XX.CLIENTE" + C256 + "rossi%')))" reads "((UPPER
// (CAST(XX.CLIENTE AS CHARACTER(256)) ) LIKE UPPER('%rossi%')))". Memo fields use another form,
// with no cast.
const QString C256 = QStringLiteral(" AS CHARACTER(256)) ) LIKE UPPER('%");

// One table-driven case holds three things: the rows to load into the field list, the statement
// lines the engine must write, and the rows it must return, with each row's values joined by '|'.
struct Caso
{
    // Becomes the test's name through the instantiation lambda. It must therefore be unique among
    // the cases and hold only letters, digits and underscores, as gtest requires for parameter
    // names.
    const char *nome;
    // Appended in this order. Each RigaCampo reads as number, name, mostra value and condition,
    // the same order the comparisons further down use.
    std::vector<RigaCampo> lista;
    // Compared whole with risposta.SQL(). It is left empty when a case stops before any statement
    // can be checked.
    QStringList sql;
    // A value the answer leaves empty shows as nothing between bars, as in "5|" or "4||".
    QStringList righe;           // in any order
    // The run must then return false, leave the answer inactive and record a single syntax
    // warning.
    bool fallisce = false;       // the engine refuses the statement
    // Passed as the last argument of EseguiInterrogazione. It is set only for the union cases,
    // whose rows split into several queries.
    bool affiancata = false;
    // Passed both to the engine's constructor and to EseguiInterrogazione.
    int livello = 0;
    // First argument of the engine's constructor.
    qint32 utente = 0;
};

// gtest finds this overload by argument-dependent lookup and uses it when a case fails, so the
// report names the case instead of dumping the struct's bytes.
void PrintTo(const Caso &c, std::ostream *os) { *os << c.nome; }

// Header row of a joined table: "CLIENTI = A" with this mostra value becomes LEFT JOIN "CLIENTI"
// with alias A. It has to come before the link row that uses alias A.
const RigaCampo testataClienti{10, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}};
// Link row: its name and condition give the join's ON clause, A.CODICE equal to the main table's
// CODCLI, written as "ON ((A.CODICE=XX.CODCLI))".
const RigaCampo collegamentoClienti{11, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")};

// Every case reads the ORDINI table under alias XX. The expected rows follow the data that
// CreaTabelleOrdini puts into the fresh database each case gets.
const Caso kCasi[] = {
    {"PlainList",
     {{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, ""}, {3, "STATO", 0, ""}},
     {"SELECT", "XX.CODICE,", "XX.CLIENTE", "FROM ", "\"ORDINI\" XX "},
     {"1|Rossi Mario", "2|D'ANGELO CLIENTE", "3|Bianchi", "4|Calcio Club", "5|Verdi"}},
    {"ContainsOnText",
     {{1, "CODICE", 1, ""}, {2, "CLIENTE", 0, "rossi"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((UPPER (CAST(XX.CLIENTE" + C256 + "rossi%')))"},
     {"1"}},
    // The value is compared in upper case too: the memo holds "nota rossi".
    {"ContainsOnMemo",
     {{1, "CODICE", 1, ""}, {2, "NOTE", 0, "ROSSI"}, {3, "CLIENTE", 0, "d'angelo"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ", "((UPPER(XX.NOTE) LIKE UPPER('%ROSSI%'))) and",
      "((UPPER (CAST(XX.CLIENTE" + C256 + "d''angelo%')))"},
     {"2"}},
    {"ContainsOnMemoInLowerCase",
     {{1, "CODICE", 1, ""}, {2, "NOTE", 0, "urgente"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ", "((UPPER(XX.NOTE) LIKE UPPER('%urgente%')))"},
     {"1"}},
    {"ContainsOnAJoinedField",
     {{1, "CODICE", 1, ""}, {2, "CODCLI", 0, ""}, testataClienti, collegamentoClienti,
      {12, "A.RAGSOC", 1, "rossi"}},
     {"SELECT", "XX.CODICE,", "A.RAGSOC", "FROM ", "\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI))", "WHERE ", "((UPPER (CAST(A.RAGSOC" + C256 + "rossi%')))"},
     {"1|Rossi S.p.A.", "2|Rossi S.p.A."}},
    // Longer than 256 characters: cast to the declared length.
    {"ContainsOnALongText",
     {{1, "CODICE", 1, ""}, {2, "DESCRIZIONE", 0, "finale"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((UPPER (CAST(XX.DESCRIZIONE AS CHARACTER(400)) ) LIKE UPPER('%finale%')))"},
     {"1"}},
    {"ContainsWithAnApostrophe",
     {{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, "d'angelo"}},
     {"SELECT", "XX.CODICE,", "XX.CLIENTE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((UPPER (CAST(XX.CLIENTE" + C256 + "d''angelo%')))"},
     {"2|D'ANGELO CLIENTE"}},
    // The value of a contains-match is never taken for the field's name.
    {"ContainsValueIsTheFieldName",
     {{1, "CODICE", 1, ""}, {2, "STATO", 0, "STATO"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ", "((UPPER (CAST(XX.STATO" + C256 + "STATO%')))"},
     {"2"}},
    // Day-first dates become month-first; every DATA gets its prefix.
    {"BracketWithDates",
     {{1, "CODICE", 1, ""}, {2, "DATA", 0, "(DATA >= '1/6/2023' AND DATA <= '31/12/2023')"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((XX.DATA >= '6/1/2023' AND XX.DATA <= '12/31/2023'))"},
     {"2"}},
    {"BracketWithAPointStaysAsWritten",
     {{1, "CODICE", 1, ""}, {2, "PREZZO_MINIMO", 0, "(PREZZO_MINIMO > 4.5)"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ", "((PREZZO_MINIMO > 4.5))"},
     {"1", "2"}},
    // Only the name itself gets the prefix: not the same word in a literal.
    {"NameInsideALiteral",
     {{1, "CODICE", 1, ""}, {2, "STATO", 0, "(STATO = 'STATO')"}, {3, "CLIENTE", 0, "(CLIENTE='D''ANGELO CLIENTE')"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ", "((XX.STATO = 'STATO')) and",
      "((XX.CLIENTE='D''ANGELO CLIENTE'))"},
     {"2"}},
    {"CalcioAndCalcoloAreSearches",
     {{1, "CODICE", 1, ""}, {2, "CLIENTE", 0, "calcio"}, {3, "NOTE", 0, "calcolo"}},
     {"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((UPPER (CAST(XX.CLIENTE" + C256 + "calcio%'))) and", "((UPPER(XX.NOTE) LIKE UPPER('%calcolo%')))"},
     {"4"}},
    // MIN and SUM inside names are no aggregates.
    {"FormulaOnPrezzoMinimo",
     {{1, "CODICE", 1, ""}, {2, "PREZZO_MINIMO", 0, "(CALC (PREZZO_MINIMO*CONSUMO) AS COSTO)"}},
     {"SELECT", "XX.CODICE,", " (PREZZO_MINIMO*CONSUMO) AS COSTO", "FROM ", "\"ORDINI\" XX "},
     {"1|55", "2|140", "3|15", "4|7", "5|2"}},
    {"Count",
     {{1, "CODICE", 0, "(CALC (COUNT(CODICE)) AS TOT)"}, {2, "CODCLI", 1, ""}},
     {"SELECT", " (COUNT(CODICE)) AS TOT,", "XX.CODCLI", "FROM ", "\"ORDINI\" XX ", "GROUP BY", "XX.CODCLI"},
     {"2|1", "1|2", "1|3", "1|9"}},
    {"SumWithBlanksBeforeTheBracket",
     {{1, "CODCLI", 1, ""}, {2, "CONSUMO", 0, "(Calc (Sum (CONSUMO)) as Tot)"}},
     {"SELECT", "XX.CODCLI,", " (Sum (CONSUMO)) as Tot", "FROM ", "\"ORDINI\" XX ", "GROUP BY", "XX.CODCLI"},
     {"1|30", "2|5", "3|7", "9|1"}},
    // Goes into the list as written and groups; the engine knows no such function.
    {"SumNoGroup",
     {{1, "CODCLI", 1, ""}, {2, "IMPORTO", 0, "(CALC (SUMNOGROUP(IMPORTO)) AS S)"}},
     {"SELECT", "XX.CODCLI,", " (SUMNOGROUP(IMPORTO)) AS S", "FROM ", "\"ORDINI\" XX ", "GROUP BY", "XX.CODCLI"},
     {},
     true},
    {"ExtractWithoutAggregate",
     {{1, "CODICE", 1, ""}, {2, "DATA", 0, "(EXTRACT (YEAR from DATA)) AS Anno"}},
     {"SELECT", "XX.CODICE,", "(EXTRACT (YEAR FROM DATA)) AS ANNO", "FROM ", "\"ORDINI\" XX "},
     {"1|2023", "2|2023", "3|2024", "4|2024", "5|2024"}},
    // A count per customer and year: the year is grouped by its expression.
    {"ExtractWithCount",
     {{1, "CODCLI", 1, ""}, {2, "DATA", 0, "(EXTRACT (YEAR from DATA)) AS Anno"},
      {3, "CODICE", 0, "(CALC (COUNT(CODICE)) AS TOT)"}},
     {"SELECT", "XX.CODCLI,", "(EXTRACT (YEAR FROM DATA)) AS ANNO,", " (COUNT(CODICE)) AS TOT", "FROM ",
      "\"ORDINI\" XX ", "GROUP BY", "XX.CODCLI,", "(EXTRACT (YEAR FROM DATA))"},
     {"1|2023|2", "2|2024|1", "3|2024|1", "9|2024|1"}},
    // The AS of a CAST inside the item is no alias: the group keeps the whole item.
    {"ExtractOverACastWithCount",
     {{1, "CODCLI", 1, ""}, {2, "DATA", 0, "(EXTRACT (YEAR from CAST(DATA AS TIMESTAMP)))"},
      {3, "CODICE", 0, "(CALC (COUNT(CODICE)) AS TOT)"}},
     {"SELECT", "XX.CODCLI,", "(EXTRACT (YEAR FROM CAST(DATA AS TIMESTAMP))),", " (COUNT(CODICE)) AS TOT", "FROM ",
      "\"ORDINI\" XX ", "GROUP BY", "XX.CODCLI,", "(EXTRACT (YEAR FROM CAST(DATA AS TIMESTAMP)))"},
     {"1|2023|2", "2|2024|1", "3|2024|1", "9|2024|1"}},
    {"ExtractHoldingAnAggregate",
     {{1, "CODCLI", 1, ""}, {2, "DATA", 0, "(EXTRACT (YEAR from MAX(DATA))) AS ULTIMO"}},
     {"SELECT", "XX.CODCLI,", "(EXTRACT (YEAR FROM MAX(DATA))) AS ULTIMO", "FROM ", "\"ORDINI\" XX ", "GROUP BY",
      "XX.CODCLI"},
     {"1|2023", "2|2024", "3|2024", "9|2024"}},
    // Nothing to group by: no GROUP BY line of its own.
    {"AggregateAlone",
     {{1, "CODICE", 0, ""}, {2, "DATA", 0, "(EXTRACT (YEAR from MAX(DATA))) AS ULTIMO"}},
     {"SELECT", "(EXTRACT (YEAR FROM MAX(DATA))) AS ULTIMO", "FROM ", "\"ORDINI\" XX "},
     {"2024"}},
    {"ExtractAndCountBesideAJoin",
     {{1, "CODCLI", 1, ""}, {2, "DATA", 0, "(EXTRACT (YEAR from DATA)) AS ANNO"},
      {3, "CODICE", 0, "(CALC (COUNT(CODICE)) AS CODICE)"}, testataClienti, collegamentoClienti},
     {"SELECT", "XX.CODCLI,", "(EXTRACT (YEAR FROM XX.DATA)) AS ANNO,", " (COUNT(XX.CODICE)) AS CODICE", "FROM ",
      "\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A", "ON ((A.CODICE=XX.CODCLI))", "GROUP BY", "XX.CODCLI,",
      "(EXTRACT (YEAR FROM XX.DATA))"},
     {"1|2023|2", "2|2024|1", "3|2024|1", "9|2024|1"}},
    {"OneLeftJoin",
     {{1, "CODICE", 1, ""}, {2, "CODCLI", 0, ""}, testataClienti, collegamentoClienti, {12, "A.RAGSOC", 1, ""}},
     {"SELECT", "XX.CODICE,", "A.RAGSOC", "FROM ", "\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI))"},
     {"1|Rossi S.p.A.", "2|Rossi S.p.A.", "3|Bianchi Srl", "4|Calcio Club", "5|"}},
    {"TwoLeftJoins",
     {{1, "CODICE", 1, ""}, testataClienti, collegamentoClienti, {12, "A.RAGSOC", 1, ""},
      {13, "AGENTI = B", 9, ""}, {14, "B.CODICE", 8, "CODAGE"}, {15, "B.NOME", 1, ""}},
     {"SELECT", "XX.CODICE,", "A.RAGSOC,", "B.NOME", "FROM ", "(\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI)))", "LEFT JOIN \"AGENTI\"  B", "ON ((B.CODICE=XX.CODAGE))"},
     {"1|Rossi S.p.A.|Neri", "2|Rossi S.p.A.|Gialli", "3|Bianchi Srl|Neri", "4|Calcio Club|", "5||Gialli"}},
    // A link to a field of another joined table is written as it stands.
    {"ThreeLeftJoins",
     {{1, "CODICE", 1, ""}, testataClienti, collegamentoClienti, {12, "A.RAGSOC", 0, ""},
      {13, "AGENTI = B", 9, ""}, {14, "B.CODICE", 8, "CODAGE"}, {15, "B.NOME", 1, ""},
      {16, "ZONE = C", 9, ""}, {17, "C.CODICE", 8, "B.ZONA"}, {18, "C.DESCRIZIONE", 1, ""}},
     {"SELECT", "XX.CODICE,", "B.NOME,", "C.DESCRIZIONE", "FROM ", "((\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI)))", "LEFT JOIN \"AGENTI\"  B", "ON ((B.CODICE=XX.CODAGE)))",
      "LEFT JOIN \"ZONE\"  C", "ON ((C.CODICE=B.ZONA))"},
     {"1|Neri|Nord Italia", "2|Gialli|Sud Italia", "3|Neri|Nord Italia", "4||", "5|Gialli|Sud Italia"}},
    {"RightJoin",
     {{1, "CODICE", 1, ""}, {10, "CLIENTI = A", 3, ""}, collegamentoClienti, {12, "A.RAGSOC", 1, ""}},
     {"SELECT", "XX.CODICE,", "A.RAGSOC", "FROM ", "\"ORDINI\" XX ", "RIGHT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI))"},
     {"1|Rossi S.p.A.", "2|Rossi S.p.A.", "3|Bianchi Srl", "4|Calcio Club", "|Senza Ordini"}},
    // The join's conditions go into ON: the memo in its own form, the date
    // rewritten; the count stays out of ON and gets the prefix beside the
    // joined table that also has CODICE.
    {"JoinWithConditionsFirst",
     {{1, "CODCLI", 1, ""}, {2, "CODICE", 0, "(CALC (COUNT(CODICE)) AS TOT)"}, {10, "CLIENTI = A", 9, "P"},
      collegamentoClienti, {12, "A.RAGSOC", 1, ""}, {13, "A.NOTE", 0, "storico"},
      {14, "A.DATAINS", 0, "(A.DATAINS >= '15/1/2020')"}, {15, "A.CODICE", 0, "(CALC (COUNT(A.CODICE)) AS N)"}},
     {"SELECT", "XX.CODCLI,", " (COUNT(XX.CODICE)) AS TOT,", "A.RAGSOC,", " (COUNT(A.CODICE)) AS N", "FROM ",
      "\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI) AND ((UPPER(A.NOTE) LIKE UPPER('%storico%'))) AND ((A.DATAINS >= '1/15/2020')))",
      "GROUP BY", "XX.CODCLI,", "A.RAGSOC"},
     {"1|2|Rossi S.p.A.|2", "2|1||0", "3|1||0", "9|1||0"}},
    // A row after the join's run of rows filters in WHERE again.
    {"JoinRunEndsAtAnotherKind",
     {{1, "CODICE", 1, ""}, {10, "CLIENTI = A", 9, "P"}, collegamentoClienti, {12, "A.CITTA", 1, "ro"},
      {13, "STATO", 6, "chiuso"}},
     {"SELECT", "XX.CODICE,", "A.CITTA,", "XX.STATO", "FROM ", "\"ORDINI\" XX ", "LEFT JOIN \"CLIENTI\"  A",
      "ON ((A.CODICE=XX.CODCLI) AND ((UPPER (CAST(A.CITTA" + C256 + "ro%'))))", "WHERE ",
      "((UPPER (CAST(XX.STATO" + C256 + "chiuso%')))"},
     {"3|Roma|CHIUSO", "5||CHIUSO"}},
    {"TheFieldSet",
     {{1, "CODICE", 1, ""}, {2, "Set", 0, "(CALC ((set) * 10) AS DIECI)"}},
     {"SELECT", "XX.CODICE,", " ((XX.\"Set\") * 10) AS DIECI", "FROM ", "\"ORDINI\" XX "},
     {"1|10", "2|20", "3|30", "4|40", "5|50"}},
    // Inside a literal "(set)" is text: the field is the one outside it.
    {"TheFieldSetBesideTheTextSet",
     {{1, "CODICE", 1, ""}, {2, "Set", 0, "(CALC ('(set)' || (set)) AS T)"}},
     {"SELECT", "XX.CODICE,", " ('(set)' || (XX.\"Set\")) AS T", "FROM ", "\"ORDINI\" XX "},
     {"1|(set)1", "2|(set)2", "3|(set)3", "4|(set)4", "5|(set)5"}},
    // A name that is no plain identifier is quoted wherever the engine writes it.
    {"ShownFieldWithALowerCaseName",
     {{1, "CODICE", 1, ""}, {2, "Set", 1, "2"}},
     {"SELECT", "XX.CODICE,", "XX.\"Set\"", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((UPPER (CAST(XX.\"Set\"" + C256 + "2%')))"},
     {"2|2"}},
    // Numbers with gaps (rows 3, 5, 7 and 10 were removed).
    {"UnionOfTwoQueries",
     {{1, "CODICE", 6, ""}, {2, "CLIENTE", 6, "rossi"}, {4, "QUERY BLOCCATA", 7, ""}, {6, "ORDINI", 9, "UNION"},
      {8, "CODICE", 1, ""}, {9, "CLIENTE", 1, "bianchi"}, {11, "QUERY BLOCCATA", 7, "UNION"}},
     {"SELECT", "XX.CODICE,", "XX.CLIENTE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
      "((UPPER (CAST(XX.CLIENTE" + C256 + "rossi%')))", "UNION", "SELECT", "XX.CODICE,", "XX.CLIENTE", "FROM ",
      "\"ORDINI\" XX ", "WHERE ", "((UPPER (CAST(XX.CLIENTE" + C256 + "bianchi%')))"},
     {"1|Rossi Mario", "3|Bianchi"},
     false,
     true},
    // A bad second query stops the walk: nothing runs.
    {"UnionWithABadQuery",
     {{1, "CODICE", 6, ""}, {2, "QUERY BLOCCATA", 7, ""}, {3, "ORDINI", 9, "UNION"}, {4, "CODICE", 1, "(CODICE >)"},
      {5, "QUERY BLOCCATA", 7, "UNION"}},
     {},
     {},
     true,
     true},
    // Its running sums could not be computed.
    {"UnionWithARunningSum",
     {{1, "CODICE", 6, ""}, {2, "QUERY BLOCCATA", 7, ""}, {3, "ORDINI", 9, "UNION"},
      {4, "CODICE", 1, "(CALC (SOMMAPROG(CODICE)) AS P)"}, {5, "QUERY BLOCCATA", 7, "UNION"}},
     {},
     {},
     true,
     true},
    {"SuccessiveLevelTwoOfUserSeven",
     {{1, "CODICE", 1, ""}, {2, "NOME", 1, "U"}},
     {"SELECT", "XX.CODICE,", "XX.NOME", "FROM ", "\"TMP_RSUCC0007_0001\" XX ", "WHERE ",
      "((UPPER (CAST(XX.NOME" + C256 + "U%')))"},
     {"1|uno", "2|due"},
     false,
     false,
     2,
     7},
};

// Each case gets its own temporary database with the order tables, plus a recorder that catches
// the messages the engine would show, so a case can assert on its warning.
class MotoreQueryCasi : public ::testing::TestWithParam<Caso>
{
protected:
    // Runs after tmp is built and before the test body, so every case starts from the same rows.
    void SetUp() override { CreaTabelleOrdini(tmp); }

    TempDatabase tmp;
    messages::ScopedMessageRecorder recorder;
};

TEST_P(MotoreQueryCasi, StatementAndRows)
{
    const Caso &c = GetParam();
    // The answer and the engine both take this one transaction, opened with NOWAIT concurrency.
    db::Transaction tr(tmp.db(), db::kConcurrencyNowait);
    TListaCampi lista;
    {
        // Appendi only succeeds while a Caricamento is alive, as
        // RowsAreAddedAndHeadersChangedOnlyWhileLoading checks. Closing this block ends loading
        // before the engine reads the list.
        TListaCampi::Caricamento caricamento(lista);
        for (const RigaCampo &r : c.lista)
            ASSERT_TRUE(lista.Appendi(r));
    }
    TRispostaQuery risposta(tmp.db(), tr);
    // The arguments are user, transaction, list, main table, level, "Ditta" and two empty values.
    // The same list and table are passed again to the run below.
    TMotoreQuery motore(c.utente, tr, lista, QStringLiteral("ORDINI"), c.livello, QStringLiteral("Ditta"), {}, {});

    // Builds the statement from the list, runs it into the answer and reports success. With
    // affiancata set, the list is read as several queries joined by UNION.
    const bool riuscita = motore.EseguiInterrogazione(c.livello, lista, QStringLiteral("ORDINI"), risposta, c.affiancata);
    // A case that fails before writing any statement gives no lines, so nothing is compared.
    if (!c.sql.isEmpty()) {
        EXPECT_EQ(risposta.SQL(), c.sql);
    }
    if (c.fallisce) {
        EXPECT_FALSE(riuscita);
        EXPECT_FALSE(risposta.Active());
        // Expects exactly one warning, titled "Attenzione" and carrying MessaggioSintassi.
        // Returning here skips reading rows from an answer that is closed.
        EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), MessaggioSintassi}}));
        return;
    }
    // On failure the report carries the engine's last error text.
    ASSERT_TRUE(riuscita) << motore.UltimoErrore().toStdString();
    EXPECT_TRUE(recorder.messages().empty());
    // The statements carry no ORDER BY, so both lists are sorted to compare rows in any order.
    QStringList righe = RigheRisposta(risposta);
    QStringList attese = c.righe;
    righe.sort();
    attese.sort();
    EXPECT_EQ(righe, attese);
    // Raggruppa holds one entry per answer column, and all entries are zero after these runs.
    // PlainList, for example, has two columns and so expects {0, 0}.
    EXPECT_EQ(motore.Raggruppa, std::vector<int>(size_t(risposta.FieldCount()), 0));
}

// The lambda turns each case's nome into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Query, MotoreQueryCasi, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<Caso> &i) { return std::string(i.param.nome); });

// ---------------------------------------------------------------- pieces

TEST(CostruttoreSql, CalcExtractAndAggregatesAsWholeWords)
{
    // A CALC item of over 300 characters shows that extraction puts no length limit on the item.
    const QString lunga = QStringLiteral("(CALC (") + QString(300, QLatin1Char('A')) + QStringLiteral("+B) AS T)");
    // For each condition, gives the CALC item and the EXTRACT item expected from it; an empty
    // string means none is found.
    const struct
    {
        QString condizione, calc, extract;
    } casi[] = {
        {"(CALC (A+B) AS TOT)", " (A+B) AS TOT", ""},
        {"(calc (COUNT(X)) as N) and more", " (COUNT(X)) as N", ""},
        {"CALCIO", "", ""},
        {"(CALCOLO > 1)", "", ""},
        {"('CALC (X)')", "", ""},
        {"(NOME = 'a)b') or (CALC (NOME || ')') AS T)", " (NOME || ')') AS T", ""},
        {lunga, " (" + QString(300, QLatin1Char('A')) + "+B) AS T", ""},
        {"(Extract (month from DATA)) as Mese", "", "(EXTRACT (MONTH FROM DATA)) AS MESE"},
        {"EXTRACTION", "", ""},
        {"(NOTE = \"EXTRACT\")", "", ""},
    };
    // CALC and EXTRACT count only as whole words, in any case, and only outside quotes. The CALC
    // item keeps its leading blank and its text as written, up to the bracket that closes it,
    // skipping brackets inside literals: "(NOME = 'a)b') or (CALC (NOME || ')') AS T)" gives "
    // (NOME || ')') AS T". The EXTRACT item comes back upper-cased, so "(Extract (month from
    // DATA)) as Mese" gives "(EXTRACT (MONTH FROM DATA)) AS MESE".
    for (const auto &c : casi) {
        EXPECT_EQ(query::EstraiCalc(c.condizione), c.calc) << c.condizione.toStdString();
        EXPECT_EQ(query::EstraiExtract(c.condizione), c.extract) << c.condizione.toStdString();
    }
}

// TestGroupBy reports whether a select item holds an aggregate, which makes the engine add a GROUP
// BY over the other columns.
TEST(CostruttoreSql, TestGroupBy)
{
    // True for SUM, COUNT, MIN, MAX, AVG and SUMNOGROUP as whole words followed by a bracket, with
    // blanks or a tab allowed before it. False when the word is part of a longer name
    // (PREZZO_MINIMO, SUMMA), follows a point (A.SUM), sits in a literal or has no bracket after
    // it. An empty item also gives false.
    const struct
    {
        const char *espressione;
        bool aggregato;
    } casi[] = {
        {" (SUM(IMPORTO)) AS T", true},   {" (SUM (IMPORTO)) AS T", true},     {" (count(*)) AS N", true},
        {" (Min(A))", true},              {" (MAX( A))", true},                {" (AVG\t(A))", true},
        {" (SUMNOGROUP(A)) AS S", true},  {" (PREZZO_MINIMO*CONSUMO)", false}, {" (MINIMO + SUMMA)", false},
        {" (A.SUM + 1)", false},          {" ('SUM(' || A)", false},            {" (SUM + 1)", false},
        {"", false},
    };
    for (const auto &c : casi)
        EXPECT_EQ(query::TestGroupBy(QString::fromUtf8(c.espressione)), c.aggregato) << c.espressione;
}

// PrefissaNome puts XX. before each use of the row's own name that is a whole word in the same
// case, lies outside quotes, does not follow a point and does not come right after AS.
TEST(CostruttoreSql, PrefixOfTheRowsOwnName)
{
    // "(STATO_OLD = STATO)" changes only the second name, and "(stato = 1)" stays as it is because
    // the case differs. In " (COUNT(CODICE)) AS CODICE" the alias stays bare while the argument
    // gets the prefix.
    const struct
    {
        const char *testo, *nome, *atteso;
    } casi[] = {
        {"(STATO = 'STATO')", "STATO", "(XX.STATO = 'STATO')"},
        {"(CLIENTE='D''ANGELO CLIENTE')", "CLIENTE", "(XX.CLIENTE='D''ANGELO CLIENTE')"},
        {"(STATO_OLD = STATO)", "STATO", "(STATO_OLD = XX.STATO)"},
        {"(\"STATO\" = STATO)", "STATO", "(\"STATO\" = XX.STATO)"},
        {"(stato = 1)", "STATO", "(stato = 1)"},
        {" (COUNT(CODICE)) AS CODICE", "CODICE", " (COUNT(XX.CODICE)) AS CODICE"},
        {"(CAST(CODICE AS CODICE))", "CODICE", "(CAST(XX.CODICE AS CODICE))"},
        {"(A.CODICE = CODICE)", "CODICE", "(A.CODICE = XX.CODICE)"},
        {"(X = 'it''s CODICE')", "CODICE", "(X = 'it''s CODICE')"},
    };
    for (const auto &c : casi)
        EXPECT_EQ(query::PrefissaNome(QString::fromUtf8(c.testo), QString::fromUtf8(c.nome)), QString::fromUtf8(c.atteso))
            << c.testo;
}

TEST(CostruttoreSql, TableNamesWithQuotesStayNames)
{
    // A quote in a table's name ended the quoted name; a field whose name
    // has a point second (".X) was taken for an alias and its field; a
    // link's field named like a CALC item went into the select.
    const TCostruttoreSql costruttore(QStringLiteral("ORDINI \"24\""), [](const QString &) { return InfoCampo{}; });
    // Each double quote in a name is doubled inside the quoted identifier: ORDINI "24" becomes
    // "ORDINI ""24""" and ".X becomes XX.""".X". A second link row adds its condition to the ON
    // clause with AND, quoted as a field of the main table.
    const std::vector<RigaCampo> righe{{1, "CODICE", 1, ""},
                                       {2, "\".X", 1, ""},
                                       {3, "CLI\"ENTI = A", mostra::TestataLeft, ""},
                                       {4, "A.CODICE", mostra::Collegamento, "CODCLI"},
                                       // A link names a field, even one called like a CALC item.
                                       {5, "A.NOME", mostra::Collegamento, "CALC (X"}};
    // Costruisci returns the statement lines in Righe; nothing is run.
    EXPECT_EQ(costruttore.Costruisci(righe).Righe,
              (QStringList{"SELECT", "XX.CODICE,", "XX.\"\"\".X\"", "FROM ", "\"ORDINI \"\"24\"\"\" XX ",
                           "LEFT JOIN \"CLI\"\"ENTI\"  A", "ON ((A.CODICE=XX.CODCLI) AND (A.NOME=XX.\"CALC (X\"))"}));
}

// SegmentiAffiancati cuts a side-by-side list into queries, each given as the numbers of its first
// row and its last row.
TEST(CostruttoreSql, SideBySideSegments)
{
    using S = query::Segmento;
    // The pairs hold the rows' own numbers, not their positions, as "no header after the end"
    // shows with {2, 5} and {7, 9}. In "two" the header row 3 belongs to neither query, and in
    // "rows after the last end" rows 3 and 4 belong to none.
    const struct
    {
        const char *nome;
        std::vector<RigaCampo> righe;
        std::vector<S> segmenti;
    } casi[] = {
        {"two", {{1, "A", 6, ""}, {2, "Q", 7, ""}, {3, "T", 9, "UNION"}, {4, "A", 1, ""}, {5, "Q", 7, "UNION"}},
         {{1, 2}, {4, 5}}},
        // The first query ends only at its lock row.
        {"successive row in the first",
         {{1, "P", 4, "3"}, {2, "A", 6, ""}, {3, "Q", 7, ""}, {4, "T", 9, "UNION"}, {5, "A", 1, ""}, {6, "S", 4, "9"}},
         {{1, 3}, {5, 6}}},
        {"rows after the last end", {{1, "A", 6, ""}, {2, "Q", 7, ""}, {3, "T", 9, ""}, {4, "A", 1, ""}}, {{1, 2}}},
        {"no header after the end", {{2, "A", 6, ""}, {5, "Q", 7, ""}, {7, "A", 1, ""}, {9, "Q", 7, ""}},
         {{2, 5}, {7, 9}}},
        {"nothing ends", {{1, "A", 1, ""}}, {}},
    };
    for (const auto &c : casi)
        EXPECT_EQ(query::SegmentiAffiancati(c.righe), c.segmenti) << c.nome;
}

// Fixture for single tests: one engine, list, answer and transaction on the order tables of the
// database that DatabaseTest provides.
class MotoreQueryTest : public DatabaseTest
{
protected:
    // Creates the order tables in the fixture's database for each test.
    MotoreQueryTest() { CreaTabelleOrdini(tmp); }

    // Empties the list and appends the given rows within a single loading scope; loading ends when
    // the helper returns.
    void carica(const std::vector<RigaCampo> &righe)
    {
        TListaCampi::Caricamento caricamento(lista);
        lista.Svuota();
        for (const RigaCampo &r : righe)
            ASSERT_TRUE(lista.Appendi(r));
    }

    // Members are built in declaration order, so the transaction and the list must come before the
    // answer and the engine that take them.
    db::Transaction tr{db(), db::kConcurrencyNowait};
    TListaCampi lista;
    TRispostaQuery risposta{db(), tr};
    TMotoreQuery motore{0, tr, lista, QStringLiteral("ORDINI"), 0, QStringLiteral("Ditta"), {}, {}};
    messages::ScopedMessageRecorder recorder;
};

// RiempiTabIntTmp fills the list with one row per column of the opened table, numbered from 1 in
// column order, each with mostra value 1 and no condition. It leaves the list out of loading.
TEST_F(MotoreQueryTest, FieldListFromTheTable)
{
    // A separate transaction used only to read the table.
    db::Transaction lettura(db());
    motore.RiempiTabIntTmp(lista, ApriTabella(lettura, QStringLiteral("CLIENTI")));
    EXPECT_EQ(lista.TutteLeRighe(), (std::vector<RigaCampo>{{1, "CODICE", 1, ""},
                                                            {2, "RAGSOC", 1, ""},
                                                            {3, "CITTA", 1, ""},
                                                            {4, "NOTE", 1, ""},
                                                            {5, "DATAINS", 1, ""}}));
    EXPECT_FALSE(lista.InCaricamento());
    // Opening a missing table throws DbError rather than giving an empty table.
    EXPECT_THROW(ApriTabella(lettura, QStringLiteral("MANCANTE")), db::DbError);
}

// A field whose name has 31 characters, the most a name holds, and one with
// double quotes and lower case in its name: the list taken from the table,
// the statement (compared whole), its rows, and a contains-match on each.
TEST(MotoreQueryNomi, TheLongestNameAndANameWithQuotes)
{
    // An own temporary database whose table has one name at the 31-character limit and one quoted,
    // mixed-case name holding double quotes.
    TempDatabase tmp;
    tmp.exec({QStringLiteral("CREATE TABLE STRANI (IMPORTO_NETTO_DEL_DOCUMENTO_EUR VARCHAR(10),"
                             " \"Nota \"\"breve\"\"\" VARCHAR(20))"),
              QStringLiteral("INSERT INTO STRANI VALUES ('7', 'prima')"),
              QStringLiteral("INSERT INTO STRANI VALUES ('9', 'seconda')")});
    // Snapshot of the table's rows, with NULL written as "NULL". It is compared after the rollback
    // to show that the runs leave the table unchanged.
    const QStringList tabella = selectRows(tmp.db(), QStringLiteral("SELECT * FROM STRANI"), QStringLiteral("NULL"));
    const QString lungo = QStringLiteral("IMPORTO_NETTO_DEL_DOCUMENTO_EUR");
    ASSERT_EQ(lungo.size(), 31);
    // The name as the list holds it. The statement doubles its quotes inside a quoted identifier,
    // giving XX."Nota ""breve""".
    const QString virgolette = QStringLiteral("Nota \"breve\"");

    db::Transaction tr(tmp.db(), db::kConcurrencyNowait);
    TListaCampi lista;
    TMotoreQuery motore(0, tr, lista, QStringLiteral("STRANI"), 0, QStringLiteral("Ditta"), {}, {});
    // The list taken from the table keeps both names as stored, which the next assertion checks
    // before any run.
    motore.RiempiTabIntTmp(lista, ApriTabella(tr, QStringLiteral("STRANI")));
    ASSERT_EQ(lista.TutteLeRighe(), (std::vector<RigaCampo>{{1, lungo, 1, ""}, {2, virgolette, 1, ""}}));
    // Built after setup, so only messages from the runs are caught.
    messages::ScopedMessageRecorder recorder;
    const struct
    {
        const char *condizioneLungo, *condizioneVirgolette;
        QStringList sql, righe;
    } casi[] = {
        {"", "", {"SELECT", "XX.IMPORTO_NETTO_DEL_DOCUMENTO_EUR,", "XX.\"Nota \"\"breve\"\"\"", "FROM ", "\"STRANI\" XX "},
         {"7|prima", "9|seconda"}},
        {"9", "",
         {"SELECT", "XX.IMPORTO_NETTO_DEL_DOCUMENTO_EUR,", "XX.\"Nota \"\"breve\"\"\"", "FROM ", "\"STRANI\" XX ", "WHERE ",
          "((UPPER (CAST(XX.IMPORTO_NETTO_DEL_DOCUMENTO_EUR" + C256 + "9%')))"},
         {"9|seconda"}},
        {"", "PRI",
         {"SELECT", "XX.IMPORTO_NETTO_DEL_DOCUMENTO_EUR,", "XX.\"Nota \"\"breve\"\"\"", "FROM ", "\"STRANI\" XX ", "WHERE ",
          "((UPPER (CAST(XX.\"Nota \"\"breve\"\"\"" + C256 + "PRI%')))"},
         {"7|prima"}},
    };
    for (const auto &c : casi) {
        // Labels any failure in the loop with the expected statement of its case.
        SCOPED_TRACE(c.sql.join(QLatin1Char(' ')).toStdString());
        {
            // Replaces both rows with the case's conditions; a value such as "9" or "PRI" becomes
            // a contains-match on that field.
            TListaCampi::Caricamento caricamento(lista);
            lista.Svuota();
            ASSERT_TRUE(lista.Appendi({1, lungo, 1, QString::fromLatin1(c.condizioneLungo)}));
            ASSERT_TRUE(lista.Appendi({2, virgolette, 1, QString::fromLatin1(c.condizioneVirgolette)}));
        }
        // A fresh answer for each run, on the same transaction.
        TRispostaQuery risposta(tmp.db(), tr);
        ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("STRANI"), risposta, false))
            << motore.UltimoErrore().toStdString();
        EXPECT_EQ(risposta.SQL(), c.sql);
        QStringList righe = RigheRisposta(risposta);
        righe.sort();
        EXPECT_EQ(righe, c.righe);
        EXPECT_TRUE(recorder.messages().empty());
    }
    // Undoes the transaction before reading the table again through the database.
    tr.rollback();
    EXPECT_EQ(selectRows(tmp.db(), QStringLiteral("SELECT * FROM STRANI"), QStringLiteral("NULL")), tabella);
}

// The answer read in pages, then whole, keeps every value as the statement
// gave it, on both sides of each page's edge; its texts are the values'.
TEST(RispostaQueryPagine, EveryValueAsTheStatementGaveIt)
{
    TempDatabase tmp;
    tmp.exec({QStringLiteral("CREATE TABLE RIGHE (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(30), N NUMERIC(12,3), "
                             "TS TIMESTAMP, M BLOB SUB_TYPE TEXT)"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 600) DO BEGIN "
                             "INSERT INTO RIGHE VALUES (:I, IIF(MOD(:I, 5) = 0, NULL, IIF(MOD(:I, 5) = 1, '', "
                             "'Città ' || :I || ' €')), IIF(MOD(:I, 7) = 0, NULL, :I * 1.125), "
                             "DATEADD(:I HOUR TO TIMESTAMP '2024-01-01 00:00:00'), "
                             "IIF(MOD(:I, 3) = 0, NULL, RPAD('', :I, 'memo è '))); I = I + 1; END END")});
    const QStringList sql{QStringLiteral("SELECT ID, T, N, TS, M"), QStringLiteral("FROM RIGHE ORDER BY ID")};
    db::Transaction tr(tmp.db(), db::kConcurrencyNowait);
    TRispostaQuery risposta(tmp.db(), tr);
    // The statement has to be set before Open.
    risposta.NuovoStatement(sql);
    risposta.Open();
    // Open reads only the first page.
    ASSERT_EQ(risposta.RecordCount(), TRispostaQuery::RighePerPagina);
    EXPECT_FALSE(risposta.TuttoLetto());
    // Row 256 is not read yet, and the next page then adds 256 rows, so one page here is 256 rows.
    EXPECT_THROW(risposta.Valore(256, 0), std::out_of_range);
    EXPECT_EQ(risposta.CaricaRighe(TRispostaQuery::RighePerPagina), 256);
    // Reads the remaining rows, 600 in all.
    risposta.CaricaTutto();
    ASSERT_EQ(risposta.RecordCount(), 600);
    EXPECT_TRUE(risposta.TuttoLetto());
    // The decimals of column N come from its NUMERIC(12,3) scale.
    EXPECT_EQ(risposta.Decimali(2), 3);

    // Runs the same statement directly and compares every value and display text with the paged
    // answer, across the edge between rows 255 and 256.
    db::Statement st(tr, sql);
    st.execute();
    int r = 0;
    for (; st.fetch(); ++r)
        for (int c = 0; c < st.columnCount(); ++c) {
            ASSERT_EQ(risposta.Valore(r, c), st.field(c).value()) << r << " " << c;
            ASSERT_EQ(risposta.TestoCampo(r, c), st.field(c).displayText()) << r << " " << c;
        }
    EXPECT_EQ(r, 600);
    // Joins the texts of the first four columns of row r with '|'.
    const auto riga = [&](int r) {
        QStringList celle;
        for (int c = 0; c < 4; ++c)
            celle << risposta.TestoCampo(r, c);
        return celle.join(QLatin1Char('|'));
    };
    // Row 239 is ID 240. T is NULL, since 240 is a multiple of 5, and shows empty. N is 240*1.125
    // = 270, shown without decimals. TS is 240 hours, ten days, after the start; at midnight it
    // shows only the date.
    EXPECT_EQ(riga(239), QStringLiteral("240||270|11/01/2024"));
    // ID 256: 256 mod 5 is 1, so T is the empty string. N is 256*1.125 = 288, and 256 hours are
    // ten days and 16 hours.
    EXPECT_EQ(riga(255), QStringLiteral("256||288|11/01/2024 16:00:00"));
    // ID 257, the first row of the second page: T is filled, and 289.125 shows with a decimal
    // comma.
    EXPECT_EQ(riga(256), QStringLiteral("257|Città 257 €|289,125|11/01/2024 17:00:00"));
    // ID 512 is not a multiple of 3, so its memo is 512 characters long.
    EXPECT_EQ(risposta.TestoCampo(511, 4).size(), 512);

    // Closing drops both the rows and the columns.
    risposta.Close();
    EXPECT_EQ(risposta.RecordCount(), 0);
    EXPECT_EQ(risposta.FieldCount(), 0);
}

TEST_F(MotoreQueryTest, RowsAreAddedAndHeadersChangedOnlyWhileLoading)
{
    // Outside loading, no row can be appended.
    EXPECT_FALSE(lista.Appendi({1, "CODICE", 1, ""}));
    EXPECT_EQ(lista.Righe(), 0);
    // Seven rows with different mostra values. Outside loading, only the first and the last then
    // take a condition; the rows in between keep theirs.
    carica({{1, "CODICE", 0, ""}, {2, "CLIENTI = A", 9, ""}, {3, "A.CODICE", 8, "CODICE"}, {4, "Q", 7, ""},
            {5, "S", 4, ""}, {6, "T", 3, ""}, {7, "A.X", 1, ""}});
    for (int riga = 0; riga < lista.Righe(); ++riga) {
        const bool libera = riga == 0 || riga == 6;
        EXPECT_EQ(lista.ScriviCondizione(riga, QStringLiteral("(X)")), libera) << riga;
        // Editing through the model follows the same rule, so the first row ends with "(Y)" after
        // "(X)".
        EXPECT_EQ(lista.setData(lista.index(riga, TListaCampi::ColCondizione), QStringLiteral("(Y)"), Qt::EditRole), libera);
        EXPECT_EQ(bool(lista.flags(lista.index(riga, TListaCampi::ColCondizione)) & Qt::ItemIsEditable), libera);
        // The number, name and mostra columns cannot be edited through the model on any row.
        for (int colonna : {TListaCampi::ColNumero, TListaCampi::ColNome, TListaCampi::ColMostra}) {
            EXPECT_FALSE(lista.flags(lista.index(riga, colonna)) & Qt::ItemIsEditable);
            EXPECT_FALSE(lista.setData(lista.index(riga, colonna), 3, Qt::EditRole));
        }
    }
    EXPECT_EQ(lista.Riga(0).Condizione, QStringLiteral("(Y)"));
    // The header row kept no condition.
    EXPECT_EQ(lista.Riga(1).Condizione, QString());
    {
        // While loading, the header row takes both a condition and a mostra value.
        TListaCampi::Caricamento caricamento(lista);
        EXPECT_TRUE(lista.ScriviCondizione(1, QStringLiteral("P")));
        EXPECT_TRUE(lista.ScriviMostra(1, 3));
    }
    EXPECT_EQ(lista.Riga(1), (RigaCampo{2, "CLIENTI = A", 3, "P"}));
    // One past the highest number in the list, which is 7.
    EXPECT_EQ(lista.ProssimoNumero(), 8);
}

TEST_F(MotoreQueryTest, BuildOnlyWritesTheStatementWithApostrophesDoubled)
{
    carica({{1, "CODICE", 1, ""}, {2, "CLIENTE", 0, "d'angelo"}, {3, "STATO", 0, "(STATO = 'STATO')"}});
    // With SoloCostruzione set, the run writes the statement into Memo without executing it, and
    // the answer stays inactive.
    motore.SoloCostruzione = true;
    ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    // Memo doubles every apostrophe of the statement: 'STATO' becomes ''STATO''. d'angelo, already
    // d''angelo in the statement, becomes d''''angelo.
    EXPECT_EQ(motore.Memo(), (QStringList{"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
                                          "((UPPER (CAST(XX.CLIENTE AS CHARACTER(256)) ) LIKE UPPER(''%d''''angelo%''))) and",
                                          "((XX.STATO = ''STATO''))"}));
    EXPECT_FALSE(risposta.Active());

    // A union is only built: its second query's running sum does not stop it.
    carica({{1, "CODICE", 6, "(CODICE <> 'x')"}, {2, "Q", 7, ""}, {3, "ORDINI", 9, "UNION"},
            {4, "CODICE", 1, "(CALC (SOMMAPROG(CODICE)) AS P)"}, {5, "Q", 7, "UNION"}});
    // Side-by-side run: Memo holds both queries joined by UNION, and the second query's SOMMAPROG
    // item is not in its select list.
    ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, true));
    EXPECT_EQ(motore.Memo(), (QStringList{"SELECT", "XX.CODICE", "FROM ", "\"ORDINI\" XX ", "WHERE ",
                                          "((XX.CODICE <> ''x''))", "UNION", "SELECT", "XX.CODICE", "FROM ",
                                          "\"ORDINI\" XX "}));
    EXPECT_FALSE(risposta.Active());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(MotoreQueryTest, TheOrderByMarkIsClearedByEveryBuild)
{
    carica({{1, "CODICE", 1, ""}});
    // OrderByAggiunto is reset both by EseguiInterrogazione and by Interroga.
    motore.OrderByAggiunto = true;
    ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    EXPECT_FALSE(motore.OrderByAggiunto);
    motore.OrderByAggiunto = true;
    // Interroga takes two numbers, the list, the answer and the main table; here it only needs to
    // succeed.
    ASSERT_TRUE(motore.Interroga(1, 1, lista, risposta, QStringLiteral("ORDINI")));
    EXPECT_FALSE(motore.OrderByAggiunto);
}

TEST_F(MotoreQueryTest, OneCodePerAnswerColumn)
{
    // Raggruppa follows the answer's columns: it grows to the new column count and keeps its
    // earlier entries.
    carica({{1, "CODICE", 1, ""}});
    ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    ASSERT_EQ(motore.Raggruppa.size(), 1u);
    // Marks the first column so the check can see the value survive the resize.
    motore.Raggruppa[0] = 10;
    db::Transaction lettura(db());
    // Refills the list with every ORDINI column, twelve of them.
    motore.RiempiTabIntTmp(lista, ApriTabella(lettura, QStringLiteral("ORDINI")));
    ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    EXPECT_EQ(risposta.FieldCount(), 12);
    EXPECT_EQ(motore.Raggruppa.size(), 12u);
    EXPECT_EQ(motore.Raggruppa[0], 10);
}

TEST_F(MotoreQueryTest, AFailingStatementLeavesTheAnswerClosed)
{
    // A statement the database refuses closes the answer from the previous run. It also keeps the
    // database's error text in UltimoErrore and records one syntax warning.
    carica({{1, "CODICE", 1, ""}});
    ASSERT_TRUE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    ASSERT_TRUE(risposta.Active());
    carica({{1, "CODICE", 1, "(CODICE = )"}});
    EXPECT_FALSE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    EXPECT_FALSE(risposta.Active());
    EXPECT_TRUE(motore.UltimoErrore().contains(QStringLiteral("Token unknown"))) << motore.UltimoErrore().toStdString();
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), MessaggioSintassi}}));
    // Cleared so the next count starts from zero.
    recorder.clear();
    // An empty list has nothing to run.
    carica({});
    // The empty list fails and records one message; its text is not checked.
    EXPECT_FALSE(motore.EseguiInterrogazione(0, lista, QStringLiteral("ORDINI"), risposta, false));
    EXPECT_EQ(recorder.messages().size(), 1u);
}

TEST_F(MotoreQueryTest, FieldTypes)
{
    // DeterminaTipoCampo and DescriviCampo map each column to a tipo constant and a length. In
    // these cases only the CHAR and VARCHAR columns get a length.
    tmp.exec(QStringLiteral(
        "CREATE TABLE TIPI (S Smallint, I Integer, G Bigint, F Float, D Double precision, N Numeric(9,2), "
        "N0 Numeric(18,0), DT Date, T Time, TS Timestamp, C Char(3), V Varchar(300), M Blob sub_type text, "
        "B Blob sub_type binary, L Boolean)"));
    // The header row TIPI = A lets names qualified with A. be looked up in TIPI.
    carica({{1, "S", 1, ""}, {2, "TIPI = A", 9, ""}, {3, "A.I", 8, "S"}, {4, "A.V", 1, ""}, {5, "A.MANCA", 1, ""}});
    // A second engine whose main table is TIPI, sharing the fixture's transaction and list.
    TMotoreQuery tipi(0, tr, lista, QStringLiteral("TIPI"), 0, {}, {}, {});
    const struct
    {
        const char *nome;
        int tipo;
        int lunghezza;
    } casi[] = {
        {"S", tipo::Smallint, 0},    {"I", tipo::Intero, 0},   {"G", tipo::Largeint, 0},  {"F", tipo::Float, 0},
        {"D", tipo::Float, 0},       {"N", tipo::Bcd, 0},      {"N0", tipo::Largeint, 0}, {"DT", tipo::Data, 0},
        {"T", tipo::Ora, 0},         {"TS", tipo::DataOra, 0}, {"C", tipo::Stringa, 3},   {"V", tipo::Stringa, 300},
        {"M", tipo::Memo, 0},        {"B", tipo::Blob, 0},     {"L", tipo::Booleano, 0},  {"MANCA", 0, 0},
        // Joined fields through their header's table.
        {"A.V", tipo::Stringa, 300}, {"A.MANCA", 0, 0},        {"B.I", 0, 0},             {"A.NONINLISTA", 0, 0},
    };
    // Double precision maps to Float, like Float does. NUMERIC(9,2) maps to Bcd, but NUMERIC(18,0)
    // maps to Largeint. A field that cannot be placed gives 0 and length 0: alias B has no header
    // row, and NONINLISTA is not a column of TIPI.
    for (const auto &c : casi) {
        EXPECT_EQ(tipi.DeterminaTipoCampo(QString::fromUtf8(c.nome)), c.tipo) << c.nome;
        EXPECT_EQ(tipi.DescriviCampo(QString::fromUtf8(c.nome)).Lunghezza, c.lunghezza) << c.nome;
    }
    // TipoNumerico accepts the integer kinds and Float. It rejects Bcd along with text, dates,
    // booleans and memos.
    for (int t : {tipo::Smallint, tipo::Intero, tipo::Word, tipo::Float, tipo::Largeint})
        EXPECT_TRUE(TipoNumerico(t)) << t;
    for (int t : {tipo::Stringa, tipo::Bcd, tipo::Data, tipo::Booleano, tipo::Memo})
        EXPECT_FALSE(TipoNumerico(t)) << t;
}

} // namespace
} // namespace melvorn::test
