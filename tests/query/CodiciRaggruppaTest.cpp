// The answer columns' sort and totals codes, and the pieces of running sums
// and integer parts that need no database.
#include "dbutil/Transaction.h"
#include "dbutil/Value.h"
#include "query/CodiciRaggruppa.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/QueryFixture.h"
#include "query/RispostaQuery.h"
#include "query/SommaProg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace melvorn::test {
namespace {

using namespace query;

// A code has five digits, from the left: direction (1 means descending), two digits of sort place,
// totals (1 means on), and grouping type. For example, 13100 is descending with place 31, and 1011
// is place 10 with totals and type 1.
TEST(CodiciRaggruppa, DigitsOfACode)
{
    const struct
    {
        int codice;
        const char *cifre;
        int posizione;
        bool decrescente, totale;
        int tipo;
    } casi[] = {
        {0, "00000", 0, false, false, 0},     {1, "00001", 0, false, false, 1},
        {2, "00002", 0, false, false, 2},     {10, "00010", 0, false, true, 0},
        {1011, "01011", 10, false, true, 1},  {10211, "10211", 2, true, true, 1},
        {13100, "13100", 31, true, false, 0}, {300, "00300", 3, false, false, 0},
    };
    for (const auto &c : casi) {
        EXPECT_EQ(CifreCodice(c.codice), QString::fromLatin1(c.cifre)) << c.codice;
        EXPECT_EQ(EstraiPosizioneOrdinamento(c.codice), c.posizione) << c.codice;
        EXPECT_EQ(TMotoreQuery::EstraiPosizioneOrdinamento(c.codice), c.posizione) << c.codice;
        EXPECT_EQ(CodiceDecrescente(c.codice), c.decrescente) << c.codice;
        EXPECT_EQ(CodiceTotale(c.codice), c.totale) << c.codice;
        EXPECT_EQ(CodiceTipoRaggruppamento(c.codice), c.tipo) << c.codice;
        EXPECT_EQ(CodiceDaCifre(QString::fromLatin1(c.cifre)), c.codice);
    }
    // The place and direction are written together; the grouping digit stays.
    EXPECT_EQ(CodiceAggiornato(2, 3, true, true), 10312);
    // A place of 0 also drops the direction, even when descending is asked for, and false clears
    // the totals digit; only the type 2 remains.
    EXPECT_EQ(CodiceAggiornato(10312, 0, true, false), 2);
    EXPECT_EQ(CodiceAggiornato(10312, 12, false, true), 1212);
    // Only the last digit is replaced: 10310 becomes 10312.
    EXPECT_EQ(CodiceConTipoRaggruppamento(10310, QLatin1Char('2')), 10312);
}

TEST(CodiciRaggruppa, TheEnginesOperationsByColumn)
{
    TempDatabase tmp;
    db::Transaction tr(tmp.db());
    TListaCampi lista;
    TMotoreQuery motore(0, tr, lista, QStringLiteral("X"), 0, {}, {}, {});
    // There is one code per answer column. The type comes from the last digit and the totals check
    // from the tens digit, as with the plain functions.
    motore.Raggruppa = {0, 10211, 1010};
    EXPECT_EQ(motore.TipoRaggruppamento(1), 1);
    EXPECT_TRUE(motore.ControlloSuTotali(1));
    EXPECT_TRUE(motore.ControlloSuTotali(2));
    EXPECT_FALSE(motore.ControlloSuTotali(0));
    // Only column 1's last digit changes, so 10211 becomes 10212.
    motore.AggTipoRaggruppamento(1, QLatin1Char('2'));
    EXPECT_EQ(motore.Raggruppa[1], 10212);
    // A column beyond the answer's reads 0.
    EXPECT_EQ(motore.TipoRaggruppamento(7), 0);
    EXPECT_FALSE(motore.ControlloSuTotali(-1));
}

TEST(CodiciRaggruppa, SortLines)
{
    const struct
    {
        const char *nome;
        std::vector<int> codici;
        QStringList righe;
    } casi[] = {
        {"third and first", {200, 0, 100}, {"ORDER BY", "3, ", "1"}},
        {"one column", {0, 0, 100}, {"ORDER BY", "3"}},
        // The direction belongs to every column of the key.
        {"descending", {10200, 0, 10100}, {"ORDER BY", "3 DESCENDING, ", "1", "DESCENDING"}},
        {"one column descending", {0, 10112, 0}, {"ORDER BY", "2", "DESCENDING"}},
        {"places with gaps", {900, 300, 0, 3110}, {"ORDER BY", "2, ", "1, ", "4"}},
        {"no key", {0, 11, 12}, {}},
    };
    for (const auto &c : casi)
        EXPECT_EQ(RigheOrderBy(c.codici), c.righe) << c.nome;

    QStringList sql{"SELECT", "XX.A", "FROM ", "\"T\" XX ", "ORDER BY", "2, ", "1"};
    // ORDER BY and every line after it are removed. A second call finds none, returns false and
    // leaves the four lines as they are.
    EXPECT_TRUE(TogliOrderBy(sql));
    EXPECT_EQ(sql, (QStringList{"SELECT", "XX.A", "FROM ", "\"T\" XX "}));
    EXPECT_FALSE(TogliOrderBy(sql));
    EXPECT_EQ(sql.size(), 4);
}

TEST(SommaProg, ExpressionsOfTheProcedures)
{
    // The CALC expression as the engine takes it from the condition.
    const struct
    {
        const char *condizione;
        const char *nome, *campo, *ordinamento;
    } casi[] = {
        {"(CALC (SOMMAPROG(IMPORTO)) AS PROG)", "PROG", "IMPORTO", ""},
        {"(CALC (SOMMAPROG(IMPORTO, DATA, NUMERO)) AS PROG)", "PROG", "IMPORTO", "DATA,NUMERO"},
        {"(calc (SommaProg( importo ,data , numero )) as Prog Tot)", "ProgTot", "importo", "data,numero"},
        {"(CALC (SOMMAPROG(IMPORTO)))", "XXXXXX", "IMPORTO", ""},
        {"(CALC (SOMMAPROG IMPORTO) AS P)", "P", "", ""},
        // "AS" only as a word: a name ending in "AS " is no alias.
        {"(CALC (SOMMAPROG(GAS , DATA)) AS P)", "P", "GAS", "DATA"},
        {"(CALC (SOMMAPROG(GAS )))", "XXXXXX", "GAS", ""},
    };
    for (const auto &c : casi) {
        const QString e = EstraiCalc(QString::fromUtf8(c.condizione));
        EXPECT_EQ(EstraiNomeCampoSommaProg(e), QString::fromUtf8(c.nome)) << c.condizione;
        const ArgomentiSommaProg a = EstraiNomeCampoDaSommare(e);
        EXPECT_EQ(a.Campo, QString::fromUtf8(c.campo)) << c.condizione;
        EXPECT_EQ(a.Ordinamento, QString::fromUtf8(c.ordinamento)) << c.condizione;
    }
    EXPECT_EQ(EstraiNomeCampoDaCalcolareIntero(EstraiCalc(QStringLiteral("(Calc (InteroKvt( PREZZO )) as I)"))),
              QStringLiteral("PREZZO"));
    // Without parentheses, the field of the integer part is a null QString.
    EXPECT_EQ(EstraiNomeCampoDaCalcolareIntero(QStringLiteral(" (INTEROKVT PREZZO)")), QString());
    EXPECT_EQ(EliminaSpazzi(QStringLiteral(" a b  c ")), QStringLiteral("abc"));

    // The sort list of the last row asking for running sums.
    const std::vector<RigaCampo> righe = {{1, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, DATA)) AS A)"},
                                          {2, "CODICE", 1, ""},
                                          {3, "QTA", 1, "(CALC (SOMMAPROG(QTA, CODICE DESC)) AS B)"},
                                          {4, "X", 1, "(CALC (INTEROKVT(QTA)) AS C)"}};
    // Only the last SOMMAPROG row counts, and the INTEROKVT row is skipped. "CODICE DESC" loses
    // its space and becomes "CODICEDESC".
    EXPECT_EQ(OrdinamentoSommaProg(righe), QStringLiteral("CODICEDESC"));
}

TEST(SommaProg, ColumnsAreCheckedBeforeAnythingIsWritten)
{
    const std::vector<ColonnaRisposta> colonne = {{"CODICE", db::FieldKind::Integer, 11},
                                                  {"IMPORTO", db::FieldKind::Bcd, 14},
                                                  {"CLIENTE", db::FieldKind::String, 40},
                                                  {"PROG", db::FieldKind::Float, 10}};
    const auto colonneDi = [&](Procedura p, std::vector<RigaCampo> righe) { return ColonneProcedura(p, righe, colonne); };
    // Campo is the index in colonne, and names match regardless of case: IMPORTO is 1 and "codice"
    // is 0. The INTEROKVT row gives no column to SommaProg.
    const std::vector<ColonnaProcedura> due =
        colonneDi(Procedura::SommaProg, {{1, "IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO)) AS A)"},
                                         {2, "CODICE", 1, "(CALC (SOMMAPROG(codice, IMPORTO)) AS B)"},
                                         {3, "X", 0, "(CALC (INTEROKVT(IMPORTO)) AS C)"}});
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].Nome, QStringLiteral("A"));
    EXPECT_EQ(due[0].Campo, 1);
    EXPECT_EQ(due[1].Nome, QStringLiteral("B"));
    EXPECT_EQ(due[1].Campo, 0);
    const std::vector<ColonnaProcedura> intero =
        colonneDi(Procedura::Intero, {{3, "X", 0, "(CALC (INTEROKVT(IMPORTO)) AS C)"}});
    ASSERT_EQ(intero.size(), 1u);
    EXPECT_EQ(intero[0].Nome, QStringLiteral("C"));

    const struct
    {
        Procedura procedura;
        std::vector<RigaCampo> righe;
        const char *messaggio;
    } errori[] = {
        {Procedura::SommaProg, {{1, "X", 1, "(CALC (SOMMAPROG(IMPORTI)) AS P)"}}, "Campo 'IMPORTI' non trovato"},
        {Procedura::Intero, {{1, "X", 1, "(CALC (INTEROKVT(PREZZO)) AS P)"}}, "Campo 'PREZZO' non trovato"},
        {Procedura::SommaProg, {{1, "X", 1, "(CALC (SOMMAPROG IMPORTO) AS P)"}},
         "Manca il campo tra parentesi nell'espressione:\r\n(SOMMAPROG IMPORTO) AS P"},
        {Procedura::SommaProg, {{1, "X", 1, "(CALC (SOMMAPROG(CLIENTE)) AS P)"}}, "Il campo 'CLIENTE' non è numerico"},
        {Procedura::SommaProg, {{1, "X", 1, "(CALC (SOMMAPROG(IMPORTO)) AS prog)"}},
         "Il campo 'prog' è già presente nella risposta"},
        {Procedura::SommaProg,
         {{1, "X", 1, "(CALC (SOMMAPROG(IMPORTO)))"}, {2, "Y", 1, "(CALC (SOMMAPROG(CODICE)))"}},
         "Il campo 'XXXXXX' è già presente nella risposta"},
    };
    for (const auto &e : errori) {
        try {
            colonneDi(e.procedura, e.righe);
            ADD_FAILURE() << "accepted: " << e.messaggio;
        } catch (const ErroreProcedura &errore) {
            EXPECT_EQ(errore.Messaggio(), QString::fromUtf8(e.messaggio));
        }
    }
}

TEST(SommaProg, SumsAndIntegerParts)
{
    SommaProgressiva somma;
    // A Decimal holds digits and a scale: {10, 1} is 1.0 and {2, 2} is 0.02. The sum is 1.0 + 0.02
    // + 3 = 4.02, and the null value is skipped.
    for (const db::Value &v : {db::Value(db::Decimal{10, 1}), db::Value(), db::Value(db::Decimal{2, 2}),
                               db::Value(std::int64_t(3))})
        somma.Aggiungi(v);
    EXPECT_EQ(somma.Valore(), 4.02);
    // A tenth added a thousand times is exact in decimals.
    SommaProgressiva decimi;
    for (int i = 0; i < 1000; ++i)
        decimi.Aggiungi(db::Decimal{1, 1});
    // The test compares exactly, so the tenths must add up in decimal to give exactly 100.0.
    EXPECT_EQ(decimi.Valore(), 100.0);
    SommaProgressiva virgola;
    virgola.Aggiungi(0.5);
    virgola.Aggiungi(db::Value());
    EXPECT_EQ(virgola.Valore(), 0.5);

    // The integer part truncates toward zero: -7.9 gives -7, 7.99 gives 7, and a null value stays
    // null.
    const struct
    {
        db::Value valore, parte;
    } casi[] = {
        {7.9, 7.0},
        {-7.9, -7.0},
        {0.5, 0.0},
        {db::Decimal{-79, 1}, -7.0},
        {db::Decimal{799, 2}, 7.0},
        {std::int64_t(12), 12.0},
        {db::Value(), db::Value()},
    };
    for (const auto &c : casi)
        EXPECT_EQ(ParteIntera(c.valore), c.parte) << c.valore.toString().toStdString();
}

} // namespace
} // namespace melvorn::test
