/*
 * Tests GeneraPagineTesto, which writes a query answer as text pages into a header table under
 * STAMPE\TEXT\TESTATT and a lines table under STAMPE\TEXT\RIGHET in the work folder. Each expected
 * page begins with five header lines: the title, the notes, a blank, the column titles and a dash
 * rule. Atteso builds such pages from record lines, blank filler lines and a two-line footer. The
 * rows per page come from RigheStampaQuery in the INI file, and the tests compare the tables line
 * by line.
 */
#include "output/GenTabStForm.h"
#include "output/TestoStampa.h"

#include "TestoFixture.h"

#include "dbutil/MemTable.h"

#include <QRegularExpression>

#include <numeric>

#include <ostream>

// Lets gtest show a QString in a failed expectation as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::output {
namespace {

using db::FieldKind;
using test::campo;

// Builds expected pages: the header, then lines, fillers and the footer.
struct Atteso
{
    QStringList testata;
    QString riempitivo;
    std::vector<QStringList> pagine;

    // A page is the header, the given lines, riempitivi copies of the filler and, when piede is
    // not 0, the rule testata[4] followed by the page number. For example, pagina(articoli(44,
    // 50), 36, 2) gives 5 + 7 + 36 + 2 = 50 lines.
    Atteso &pagina(const QStringList &righe, int riempitivi = 0, int piede = 0)
    {
        QStringList p = testata + righe;
        for (int i = 0; i < riempitivi; ++i)
            p << riempitivo;
        if (piede)
            p << testata[4] << QStringLiteral("Pagina N° %1").arg(piede);
        pagine.push_back(p);
        return *this;
    }
};

// Each line holds the code left-aligned in 11 characters and the description in 12, between bars,
// to match the two column widths. When da is greater than a the list is empty, which the empty
// answer case needs.
QStringList articoli(int da, int a)
{
    QStringList r;
    for (int i = da; i <= a; ++i)
        r << QStringLiteral("|%1|%2|").arg(QString::number(i), -11).arg(QStringLiteral("Articolo %1").arg(i), -12);
    return r;
}

class TestoStampaTest : public test::TestoFixture
{
protected:
    void SetUp() override
    {
        // NOTE is a text blob, read by the memo test as a Memo column; the other tests leave it
        // null.
        tmp.exec(QStringLiteral("CREATE TABLE ARTICOLI (CODICE INTEGER, DESCRIZIONE VARCHAR(12), IMPORTO DOUBLE "
                                "PRECISION, NOTE BLOB SUB_TYPE 1)"));
    }

    void inserisci(int n)
    {
        QStringList s;
        for (int i = 1; i <= n; ++i)
            s << QStringLiteral("INSERT INTO ARTICOLI VALUES (%1, 'Articolo %1', %1, NULL)").arg(i);
        tmp.exec(s);
    }

    DescrizioneRisposta articoliRisposta()
    {
        return risposta(QStringLiteral("SELECT CODICE, DESCRIZIONE FROM ARTICOLI ORDER BY CODICE"),
                        {campo(QStringLiteral("CODICE"), FieldKind::Integer, 11),
                         campo(QStringLiteral("DESCRIZIONE"), FieldKind::String, 12)});
    }

    // The rule has 26 dashes, the length of the title line (1 + 11 + 1 + 12 + 1), and the filler
    // is that same line with only its bars.
    static Atteso atteso()
    {
        const QString titoli = QStringLiteral("|CODICE     |DESCRIZIONE |");
        return Atteso{{QStringLiteral("Titolo"), QStringLiteral("Note"), QString(), titoli, QString(26, QLatin1Char('-'))},
                      QStringLiteral("|           |            |"),
                      {}};
    }

    OpzioniTesto opzioni(bool numera = true, bool memo = false)
    {
        return {QStringLiteral("Titolo"), QStringLiteral("Note"), numera, memo, 100};
    }
};

struct CasoPagine
{
    const char *nome;
    bool numera;
    int record;
    std::vector<std::tuple<int, int, int, int>> pagine; // first record, last, fillers, footer
};

class PagineTest : public TestoStampaTest, public ::testing::WithParamInterface<CasoPagine>
{};

TEST_P(PagineTest, PagesHoldTheirHeaderLinesFillersAndFooter)
{
    const CasoPagine &c = GetParam();
    inserisci(c.record);
    const auto pagine = GeneraPagineTesto(articoliRisposta(), opzioni(c.numera));
    EXPECT_EQ(pagine->Caption(), QStringLiteral("Query Clienti - Ditta: ACME"));
    Atteso a = atteso();
    for (const auto &[da, al, riempitivi, piede] : c.pagine)
        a.pagina(articoli(da, al), riempitivi, piede);
    EXPECT_EQ(righe(), a.pagine);
    // The header table must hold one row per expected page, numbered 1 to n in order.
    std::vector<int> numeri(c.pagine.size());
    std::iota(numeri.begin(), numeri.end(), 1);
    EXPECT_EQ(testate(), numeri);
    EXPECT_TRUE(recorder.messages().empty());
}

// With the default 50 rows, the cases expect a numbered page to hold 43 records between the 5
// header lines and the 2 footer lines, and an unnumbered page to hold 45. So 50 records split into
// 43 + 7 with 36 fillers, or into 45 + 5 with 40 fillers, and an empty answer gives one page of 43
// fillers.
INSTANTIATE_TEST_SUITE_P(
    Casi, PagineTest,
    ::testing::Values(
        // 48 lines a page with the footer.
        CasoPagine{"Numbered50", true, 50, {{1, 43, 0, 1}, {44, 50, 36, 2}}},
        CasoPagine{"Unnumbered50", false, 50, {{1, 45, 0, 0}, {46, 50, 40, 0}}},
        // A last page of 10 lines: 38 fillers, the footer, no page after it.
        CasoPagine{"LastPageOfTen", true, 48, {{1, 43, 0, 1}, {44, 48, 38, 2}}},
        // A full last page still gets its footer and no empty page.
        CasoPagine{"FullLastPage", true, 86, {{1, 43, 0, 1}, {44, 86, 0, 2}}},
        CasoPagine{"EmptyAnswer", true, 0, {{1, 0, 43, 1}}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(TestoStampaTest, RowsPerPageFromTheIniFileAndTheirLeast)
{
    inserisci(2);
    // Fewer than 8 rows with page numbers count as 8: a header, one line, the footer.
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("3"));
    // Each print rewrites the tables, so righe() sees only the latest one.
    GeneraPagineTesto(articoliRisposta(), opzioni());
    EXPECT_EQ(righe(), atteso().pagina(articoli(1, 1), 0, 1).pagina(articoli(2, 2), 0, 2).pagine);
    // And 6 without.
    GeneraPagineTesto(articoliRisposta(), opzioni(false));
    EXPECT_EQ(righe(), atteso().pagina(articoli(1, 1)).pagina(articoli(2, 2)).pagine);
    // Not a number: 50.
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("abc"));
    EXPECT_EQ(GeneraPagineTesto(articoliRisposta(), opzioni())->RighePerPagina(), 50);
    // The single page fills its 50 rows as 5 header lines, 2 records, 41 fillers and 2 footer
    // lines.
    EXPECT_EQ(righe(), atteso().pagina(articoli(1, 2), 41, 1).pagine);
}

TEST_F(TestoStampaTest, TitlesWiderThanValuesAndDateTimesWithTheirSeconds)
{
    tmp.exec(QStringLiteral("CREATE TABLE EVENTI (CODICE SMALLINT, ORA TIMESTAMP)"));
    tmp.exec(QStringLiteral("INSERT INTO EVENTI VALUES (7, '2023-05-03 10:20:30')"));
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("8"));
    // The test expects CODICE to be 13 wide, the length of its label Codice evento, although its
    // title shows the name. ORA widens from 18 to 19 so the date fits with its seconds.
    GeneraPagineTesto(risposta(QStringLiteral("SELECT CODICE, ORA FROM EVENTI"),
                               {campo(QStringLiteral("CODICE"), FieldKind::SmallInt, 6, 0,
                                      QStringLiteral("Codice evento")),
                                campo(QStringLiteral("ORA"), FieldKind::DateTime, 18)}),
                      opzioni(false));
    const QString titoli = QStringLiteral("|CODICE       |ORA                |");
    // The eight rows are 5 header lines, the one record and 2 fillers.
    EXPECT_EQ(righe(), (std::vector<QStringList>{{QStringLiteral("Titolo"), QStringLiteral("Note"), QString(), titoli,
                                                  QString(titoli.size(), QLatin1Char('-')),
                                                  QStringLiteral("|7            |03/05/2023 10:20:30|"),
                                                  QStringLiteral("|             |                   |"),
                                                  QStringLiteral("|             |                   |")}}));
}

TEST_F(TestoStampaTest, LinesStopAt137CharactersAndNumbersAreNeverCut)
{
    QStringList colonne;
    std::vector<CampoRisposta> campi;
    for (int i = 1; i <= 10; ++i) {
        // Column i holds twelve copies of the i-th letter, so C3 reads cccccccccccc.
        colonne << QStringLiteral("CAST('%1' AS VARCHAR(12)) AS C%2").arg(QString(12, QChar(u'a' + i - 1))).arg(i);
        campi.push_back(campo(QStringLiteral("C%1").arg(i), FieldKind::String, 12));
    }
    // 131 characters so far: the amount has room for 5 of its 8, the text after it for none.
    colonne << QStringLiteral("CAST(1234.5 AS DOUBLE PRECISION) AS IMPORTO") << QStringLiteral("'zz' AS ULTIMA");
    campi.push_back(campo(QStringLiteral("IMPORTO"), FieldKind::Float, 10, 1));
    campi.push_back(campo(QStringLiteral("ULTIMA"), FieldKind::String, 2));
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("6"));
    GeneraPagineTesto(risposta(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(colonne.join(u',')), campi),
                      opzioni(false));
    QString titoli = QStringLiteral("|");
    QString riga = QStringLiteral("|");
    for (int i = 1; i <= 10; ++i) {
        titoli += QStringLiteral("C%1").arg(i).leftJustified(12) + QLatin1Char('|');
        riga += QString(12, QChar(u'a' + i - 1)) + QLatin1Char('|');
    }
    // IMPOR and ##### fill the 5 characters left for the amount: a number that does not fit prints
    // as hashes, never partly.
    titoli += QStringLiteral("IMPOR|");
    riga += QStringLiteral("#####|");
    // The total is 1 + 10 × 13 + 5 + 1 = 137. The written lines are expected to be this text
    // without its last bar, which makes them 136 characters.
    ASSERT_EQ(riga.size(), 137);
    const auto pagine = righe();
    ASSERT_EQ(pagine.size(), 1u);
    // Index 3 is the column titles and index 5 the only record, after the title, notes, blank,
    // titles and rule.
    EXPECT_EQ(pagine[0][3], titoli.left(136));
    EXPECT_EQ(pagine[0][5], riga.left(136));
}

TEST_F(TestoStampaTest, MemosOverSeveralLinesUpToTheirLastNonEmptyOne)
{
    tmp.exec({QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'uno', 0, 'uno' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                             "ASCII_CHAR(13) || ASCII_CHAR(10) || 'tre')"),
              QStringLiteral("INSERT INTO ARTICOLI VALUES (2, 'due', 0, 'alfa beta gamma delta epsilon')"),
              QStringLiteral("INSERT INTO ARTICOLI VALUES (3, 'tre', 0, NULL)")});
    // Each print needs a fresh answer, because risposta() replaces the transaction the previous
    // answer pointed to.
    auto risp = [this] {
        return risposta(QStringLiteral("SELECT CODICE, NOTE FROM ARTICOLI ORDER BY CODICE"),
                        {campo(QStringLiteral("CODICE"), FieldKind::Integer, 4),
                         campo(QStringLiteral("NOTE"), FieldKind::Memo, 10)});
    };
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("20"));
    const QStringList testata{QStringLiteral("Titolo"), QStringLiteral("Note"), QString(),
                              QStringLiteral("|CODICE|NOTE      |"), QString(19, QLatin1Char('-'))};
    GeneraPagineTesto(risp(), opzioni(false, true));
    // With the memo switch on, CR LF splits record 1 into three lines and keeps the empty middle
    // one. Record 2 wraps at word ends within the 10-character width, and the null memo of record
    // 3 takes one blank line. That is 5 + 8 + 7 fillers = 20 rows.
    EXPECT_EQ(righe(), (std::vector<QStringList>{testata + QStringList{
                                                               QStringLiteral("|1     |uno       |"),
                                                               QStringLiteral("|      |          |"),
                                                               QStringLiteral("|      |tre       |"),
                                                               QStringLiteral("|2     |alfa beta |"),
                                                               QStringLiteral("|      |gamma     |"),
                                                               QStringLiteral("|      |delta     |"),
                                                               QStringLiteral("|      |epsilon   |"),
                                                               QStringLiteral("|3     |          |"),
                                                           } + QStringList(7, QStringLiteral("|      |          |"))}));
    // Without the memo switch: one line, line ends as blanks, cut to the width.
    GeneraPagineTesto(risp(), opzioni(false, false));
    // mid(5, 3) skips the five header lines. Each CR and LF of record 1 becomes a blank, giving
    // uno, four blanks and tre in exactly 10 characters.
    EXPECT_EQ(righe()[0].mid(5, 3), (QStringList{QStringLiteral("|1     |uno    tre|"), QStringLiteral("|2     |alfa beta |"),
                                                 QStringLiteral("|3     |          |")}));
}

TEST_F(TestoStampaTest, TotalsOfGroupedFloatsIntegersAndBcd)
{
    tmp.exec({QStringLiteral("CREATE TABLE VENDITE (CODICE INTEGER, IMPORTO DOUBLE PRECISION, QTA DOUBLE PRECISION, "
                             "PREZZO DOUBLE PRECISION, VALORE NUMERIC(9,2), GRANDE DOUBLE PRECISION, NOME VARCHAR(4))"),
              QStringLiteral("INSERT INTO VENDITE VALUES (1, 1234.5, 1500, 10.5, 7.25, 123456789, 'a')"),
              QStringLiteral("INSERT INTO VENDITE VALUES (2, 0, 0, 20.25, 0, 0, 'b')")});
    const auto d = risposta(QStringLiteral("SELECT * FROM VENDITE ORDER BY CODICE"),
                            {campo(QStringLiteral("CODICE"), FieldKind::Integer, 5, 10),
                             campo(QStringLiteral("IMPORTO"), FieldKind::Float, 10, 11),
                             campo(QStringLiteral("QTA"), FieldKind::Float, 10, 12),
                             campo(QStringLiteral("PREZZO"), FieldKind::Float, 10, 10),
                             campo(QStringLiteral("VALORE"), FieldKind::Bcd, 11, 10),
                             campo(QStringLiteral("GRANDE"), FieldKind::Float, 10, 1),
                             campo(QStringLiteral("NOME"), FieldKind::String, 4, 10)});
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("10"));
    // The ten rows are 5 header lines, 2 records, a rule, the totals line and one filler.
    GeneraPagineTesto(d, opzioni(false));
    const QString titoli = QStringLiteral("|CODICE|IMPORTO   |QTA       |PREZZO    |VALORE     |GRANDE    |NOME|");
    const QString regola(titoli.size(), QLatin1Char('-'));
    // The totals line sums the columns, for example CODICE 1 + 2 = 3 and PREZZO 10,5 + 20,25 =
    // 30,75. Zero IMPORTO, QTA and GRANDE values print blank, while the Bcd zero prints as 0.
    // GRANDE's first value prints as hashes and its total stays blank, and NOME has no total.
    EXPECT_EQ(righe(), (std::vector<QStringList>{{QStringLiteral("Titolo"), QStringLiteral("Note"), QString(), titoli,
                                                  regola,
                                                  QStringLiteral("|1     |  1.234,50|     1.500|10,5      |7,25       |##########|a   |"),
                                                  QStringLiteral("|2     |          |          |20,25     |0          |          |b   |"),
                                                  regola,
                                                  QStringLiteral("|3     |  1.234,50|     1.500|30,75     |7,25       |          |    |"),
                                                  QString(titoli).replace(QRegularExpression(QStringLiteral("[^|]")),
                                                                          QStringLiteral(" "))}}));
}

TEST_F(TestoStampaTest, TheOneRecordViewPrintsItsValueColumnAtThePrintWidthWithoutTotals)
{
    db::MemTable record;
    record.addField(QStringLiteral("NomeCampo"), FieldKind::String, 40);
    record.addField(QStringLiteral("Dato"), FieldKind::String, 100);
    record.append();
    record.setValue(0, QStringLiteral("CODICE"));
    record.setValue(1, QStringLiteral("7"));
    record.post();
    DescrizioneRisposta d = risposta(QStringLiteral("SELECT 1 FROM RDB$DATABASE"),
                                     {campo(QStringLiteral("CODICE"), FieldKind::Integer, 11, 10)});
    // With RecordSingolo set, the lines come from TabellaRecord, one per field name and value. The
    // test expects no totals line even though CODICE has code 10.
    d.RecordSingolo = true;
    d.TabellaRecord = &record;
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("6"));
    OpzioniTesto o = opzioni(false);
    o.LarghezzaStampa = 45;
    GeneraPagineTesto(d, o);
    // The name column keeps its width of 40, and the value column takes LarghezzaStampa (45)
    // instead of 100. The rule is 1 + 40 + 1 + 45 + 1 = 88 dashes, and mid(3) starts at the title
    // line.
    EXPECT_EQ(righe()[0].mid(3),
              (QStringList{QStringLiteral("|NomeCampo") + QString(31, QLatin1Char(' ')) + QStringLiteral("|Dato") +
                               QString(41, QLatin1Char(' ')) + QLatin1Char('|'),
                           QString(88, QLatin1Char('-')),
                           QStringLiteral("|CODICE") + QString(34, QLatin1Char(' ')) + QStringLiteral("|7") +
                               QString(44, QLatin1Char(' ')) + QLatin1Char('|')}));
}

TEST_F(TestoStampaTest, ATableHeldByAnotherProgramGivesTheNextName)
{
    inserisci(1);
    GeneraPagineTesto(articoliRisposta(), opzioni());
    db::LocalTable altro(work() + QStringLiteral("STAMPE\\TEXT\\TESTATT"), QStringLiteral("TESTATT.DB"));
    // While TESTATT.DB is held exclusively, the next print writes its header table as TESTA01.DB
    // in the same folder, and the lines table keeps its usual name.
    altro.openExclusive();
    const auto pagine = GeneraPagineTesto(articoliRisposta(), opzioni());
    EXPECT_EQ(pagine->PosizioneTestatT(), work() + QStringLiteral("STAMPE\\TEXT\\TESTATT\\TESTA01.DB"));
    EXPECT_EQ(pagine->PosizioneRigheT(), work() + QStringLiteral("STAMPE\\TEXT\\RIGHET\\RIGHET.DB"));
    // The other holder is closed before testate() opens the new table.
    altro.close();
    EXPECT_EQ(testate(QStringLiteral("TESTA01.DB")), std::vector<int>{1});
}

TEST_F(TestoStampaTest, AWorkFolderThatCannotBeWrittenIsAnError)
{
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DescrizioneRisposta d = articoliRisposta();
    // A plain file in place of the work folder means the STAMPE/TEXT/TESTATT folder cannot be
    // created. The message shows that path with forward slashes.
    d.DirectoryLavoro = file.fileName() + QLatin1Char('/');
    try {
        GeneraPagineTesto(d, opzioni());
        FAIL() << "no error";
    } catch (const ErroreTestoStampa &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile creare la cartella di stampa:\r\n") + file.fileName() +
                                   QStringLiteral("/STAMPE/TEXT/TESTATT"));
    }
}

TEST_F(TestoStampaTest, PagesPast32767StopWithAMessage)
{
    // One line a page: 32,768 records would need page 32,768.
    db::MemTable tabella;
    tabella.addField(QStringLiteral("CODICE"), FieldKind::Integer);
    // Codes 0 to 32767 make 32,768 records. At six unnumbered rows a page, each page holds one
    // record after the 5 header lines.
    for (int i = 0; i < 32768; ++i) {
        tabella.append();
        tabella.setValue(0, i);
        tabella.post();
    }
    DescrizioneRisposta d = risposta(QString(), {campo(QStringLiteral("CODICE"), FieldKind::Integer, 6)});
    // This answer reads the in-memory table, with no SQL and no transaction.
    d.Sorgente = SorgenteRisposta{{}, nullptr, &tabella};
    ini(QStringLiteral("RigheStampaQuery"), QStringLiteral("6"));
    inserisci(1);
    // A successful one-record print comes first, so the checks below can show that the failed
    // print leaves its tables untouched.
    GeneraPagineTesto(articoliRisposta(), opzioni());
    const auto pagineDiPrima = righe();
    try {
        GeneraPagineTesto(d, opzioni(false));
        FAIL() << "no error";
    } catch (const ErroreTestoStampa &e) {
        EXPECT_EQ(e.message(), QStringLiteral("La stampa supera le 32.767 pagine: restringere la query e riprovare."));
    }
    // The pages of the print before stay whole, and nothing of the stopped one is left.
    EXPECT_EQ(testate(), std::vector<int>{1});
    EXPECT_EQ(righe(), pagineDiPrima);
    // Hidden files are listed too, so nothing of the stopped print may remain beside the two
    // tables.
    EXPECT_EQ(QDir(work() + QStringLiteral("STAMPE/TEXT/TESTATT")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("TESTATT.DB")});
    EXPECT_EQ(QDir(work() + QStringLiteral("STAMPE/TEXT/RIGHET")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("RIGHET.DB")});
}

} // namespace
} // namespace melvorn::output
