// The query window's report projects on a real answer, offscreen: what the
// user's hidden, moved and grouped columns become in the file, the one-record
// view, the print options' handlers and a failed write.
#include "dbutil/FileRoutines.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlProject.h"
#include "query/IBFQuerForm.h"
#include "query/QueryFormFixture.h"

#include <QFile>
#include <QFontDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using output::OrientamentoPagina;
using query::TIBLQueryForm;

// Fixture that adds a one-row STAMPA table to the orders database of QueryFormTest. The table has
// a text, a double, a three-decimal numeric, a memo and a date column. It also adds a temporary
// folder that serves as the bin folder, so the generated project lands in its Report subfolder.
class ProgettoLstFormTest : public QueryFormTest
{
protected:
    ProgettoLstFormTest()
    {
        // Runs after the base constructor, so tmp already holds the orders tables. The single row
        // gives the answer exactly one record at row 0, which tastoRisposta relies on.
        tmp.exec(QStringLiteral("CREATE TABLE STAMPA (ID Integer NOT NULL PRIMARY KEY, NOME Varchar(12), "
                                "IMPORTO Double precision, PREZZO Numeric(9,3), NOTE Blob sub_type text, DATA Date)"));
        tmp.exec(QStringLiteral("INSERT INTO STAMPA VALUES (1, 'uno', 1234.5, 2.125, 'nota', '2024-01-02')"));
    }

    // The bin path ends with a slash and lavoro does not, though both point at the temporary
    // folder. The user and ini keep the Apertura defaults.
    Apertura stampa()
    {
        Apertura a;
        a.tabella = QStringLiteral("STAMPA");
        a.bin = bin.path() + QLatin1Char('/');
        a.lavoro = bin.path();
        return a;
    }

    QString file() const { return bin.filePath(QStringLiteral("Report/KVTTemp.Lst")); }

    QTemporaryDir bin;
};

// A failed open is recorded as a test failure naming the file, but the function still returns the
// decoded result of the read.
QString leggi(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return win1252::decode(f.readAll());
}

// The column lines of a section: width and text of each.
QStringList colonne(const QString &testo, const QString &sezione)
{
    // The header is searched with its leading space and CRLF, so " [Columns]" matches neither "
    // [Columns1]" nor " [HeaderColumns]". A missing section gives an empty list.
    const qsizetype inizio = testo.indexOf(QStringLiteral(" [%1]\r\n").arg(sezione));
    if (inizio < 0)
        return {};
    // The section ends at the first closing-brace line after its header. If no such line is found,
    // fine is -1 and mid gets a negative length, which takes the rest of the text.
    const qsizetype fine = testo.indexOf(QStringLiteral("\r\n  }\r\n"), inizio);
    QStringList out;
    // Only lines that start with two spaces and ",Width=" match. The width digits and the text
    // between the two U+00A8 delimiters are captured, so a line with Width=20000 and text NOTE
    // yields "20000 NOTE".
    static const QRegularExpression riga(QStringLiteral("^  ,Width=(\\d+),.*Text=\u00a8(.*)\u00a8$"));
    for (const QString &r : testo.mid(inizio, fine - inizio).split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch m = riga.match(r);
        if (m.hasMatch())
            out << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return out;
}

// A false result fails the test with the reader's error text. The symbol tables that are filled
// are discarded.
void leggibile(const QString &testo)
{
    ll::Symbols campi, variabili;
    ll::ReadError errore;
    EXPECT_TRUE(ll::readProject(testo, campi, variabili, &errore)) << errore.text().toStdString();
}

// Selects cell (0, colonna) of the answer so the key acts on that column, then presses and
// releases the key on the grid.
void tastoRisposta(TIBLQueryForm &f, int colonna, Qt::Key k)
{
    QTableView *g = risposta(f);
    g->setCurrentIndex(g->model()->index(0, colonna));
    QTest::keyClick(g, k);
}

TEST_F(ProgettoLstFormTest, TheAdvancedProjectFollowsTheAnswerAsShown)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            QTableView *g = risposta(f);
            tastoRisposta(f, 2, Qt::Key_F5);     // IMPORTO: two decimals
            tastoRisposta(f, 1, Qt::Key_F3);     // NOME hidden
            // Only the view's header moves, taking logical section 5 (DATA) to visual position 0.
            // The expected lists show that the project follows the visual order.
            g->horizontalHeader()->moveSection(5, 0); // DATA first
            // Adding 10 to the column's Raggruppa entry asks for a total. Columns1 then carries
            // Totale.IMPORTO under IMPORTO and a blank " " under every other column.
            f.Motore()->Raggruppa[2] += 10;      // IMPORTO asks for a total

            // The check below requires Orizzontale to come out as Orientation=2, and TipoFileLST 0
            // marks an advanced project.
            f.CreaFileLSTAvanzato(file(), OrientamentoPagina::Orizzontale);
            EXPECT_TRUE(f.FileLSTValido);
            EXPECT_EQ(f.TipoFileLST, 0);
            const QString testo = leggi(file());
            leggibile(testo);
            EXPECT_TRUE(testo.contains(QStringLiteral("\r\n Orientation=2\r\n")));
            // NOME is absent and DATA comes first. Widths alternate 20000 and 22000 by visible
            // position. Numerics are wrapped in Fstr$ with as many decimals as shown: two for
            // IMPORTO and three for PREZZO, matching its Numeric(9,3).
            EXPECT_EQ(colonne(testo, QStringLiteral("Columns")),
                      (QStringList{"20000 DATA", "22000 ID", "20000 Fstr$(IMPORTO,\"---,---,---,--&.##\",1)",
                                   "22000 Fstr$(PREZZO,\"---,---,---,--&.###\",1)", "20000 NOTE"}));
            EXPECT_EQ(colonne(testo, QStringLiteral("Columns1")),
                      (QStringList{"20000 \" \"", "22000 \" \"",
                                   "20000 Fstr$(Totale.IMPORTO,\"---,---,---,--&.##\",1)", "22000 \" \"",
                                   "20000 \" \""}));
            // The titles over their own columns, the hidden one left out.
            EXPECT_EQ(colonne(testo, QStringLiteral("HeaderColumns")),
                      (QStringList{"20000 \"DATA\"", "22000 \"ID\"", "20000 \"IMPORTO\"", "22000 \"PREZZO\"",
                                   "20000 \"NOTE\""}));
            // The index here is logical, not visual: 3 in TOTALI gives PREZZO's total even though
            // none was asked for it, and 1 in DETTAGLI gives NOME although that column is hidden.
            EXPECT_EQ(f.FormattazioneCampoReportLSTAvanzato(3, QStringLiteral("TOTALI")),
                      QStringLiteral("Fstr$(Totale.PREZZO,\"---,---,---,--&.###\",1)"));
            EXPECT_EQ(f.FormattazioneCampoReportLSTAvanzato(1, QStringLiteral("DETTAGLI")), QStringLiteral("NOME"));

            // Long memos asked: the memo's cell wraps.
            f.MemoEstesiLST = true;
            // The same file is rewritten in portrait. The exact NOTE line checked carries Fit=1
            // with the same 20000 width.
            f.CreaFileLSTAvanzato(file(), OrientamentoPagina::Verticale);
            EXPECT_TRUE(leggi(file()).contains(
                QStringLiteral("  ,Width=20000,Separator=TRUE,Fit=1,SepWidth=0,Expression=TRUE,"
                               "Space=(1000,500,1000,500),bRTF=FALSE,Text=\u00a8NOTE\u00a8\r\n")));

            // The one-record view: its two columns, no totals.
            tastoRisposta(f, 0, Qt::Key_F7);
            // ASSERT ends the lambda if F7 did not switch the view, so the checks below run only
            // on the one-record project.
            ASSERT_TRUE(f.VistaRecordSingolo());
            f.CreaFileLSTAvanzato(file(), OrientamentoPagina::Verticale);
            const QString record = leggi(file());
            leggibile(record);
            // The one-record project has no Columns1 section. Its first column is NomeCampo at
            // 80000 width, and index 1 in DETTAGLI now gives Dato instead of a STAMPA field.
            EXPECT_FALSE(record.contains(QStringLiteral("[Columns1]")));
            const QStringList dettagli = colonne(record, QStringLiteral("Columns"));
            ASSERT_FALSE(dettagli.isEmpty());
            EXPECT_EQ(dettagli[0], QStringLiteral("80000 NomeCampo"));
            EXPECT_EQ(colonne(record, QStringLiteral("HeaderColumns")).value(0), QStringLiteral("80000 \"NomeCampo\""));
            EXPECT_EQ(f.FormattazioneCampoReportLSTAvanzato(1, QStringLiteral("DETTAGLI")), QStringLiteral("Dato"));
        },
        stampa());
    // aperta false means no TIBLQueryForm became the active modal widget, so the lambda never ran.
    // The empty recorder shows that no message was raised.
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ProgettoLstFormTest, OptionsMakeTheProjectStaleAndAFailedWriteChangesNothing)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // These are the defaults right after the query runs: page numbering on, long memos
            // off.
            EXPECT_TRUE(f.NumeraPagineLST);
            EXPECT_FALSE(f.MemoEstesiLST);

            f.CreaFileLSTStandard(file());
            EXPECT_TRUE(f.FileLSTValido);
            EXPECT_EQ(f.TipoFileLST, 1);
            const QString standard = leggi(file());
            leggibile(standard);
            // The exact count of CRLF line breaks is pinned, so a line added to or dropped from
            // the standard project fails here.
            EXPECT_EQ(standard.count(QStringLiteral("\r\n")), 257);

            f.EditMemoEstesiClick();
            EXPECT_FALSE(f.FileLSTValido);
            // Set back to true by hand so that CambiamentoOpzioni is seen to clear the flag by
            // itself.
            f.FileLSTValido = true;
            f.CambiamentoOpzioni();
            EXPECT_FALSE(f.FileLSTValido);

            // The font dialog: Cancel keeps the project, OK takes the font.
            QFontDialog dialogo(QFont(QStringLiteral("Courier New"), 12), &f);
            f.FileLSTValido = true;
            alProssimo<QFontDialog>([](QFontDialog &d) { d.reject(); });
            f.ButtonFontStampaClick(dialogo);
            EXPECT_TRUE(f.FileLSTValido);
            // After Cancel, the print font keeps its Arial default.
            EXPECT_EQ(f.FontStampa.Font.family(), QStringLiteral("Arial"));
            alProssimo<QFontDialog>([](QFontDialog &d) { d.accept(); });
            f.ButtonFontStampaClick(dialogo);
            EXPECT_FALSE(f.FileLSTValido);
            // After OK the size 12 is taken, and the next standard project carries it in its Font
            // line.
            EXPECT_EQ(f.FontStampa.Font.pointSize(), 12);
            f.CreaFileLSTStandard(file());
            EXPECT_TRUE(leggi(file()).contains(QStringLiteral("\r\n Font={(8,0,0),12,-16,0,0,0,400,0,0,0,0,0,0,0,0,")));

            // Two missing folders: an error, the file and the flags as they were.
            f.FileLSTValido = false;
            // Neither A nor A/B exists under bin, so the write fails and throws dbutil::FileError.
            EXPECT_THROW(f.CreaFileLSTAvanzato(bin.filePath(QStringLiteral("A/B/KVTTemp.lst")),
                                               OrientamentoPagina::Verticale),
                         dbutil::FileError);
            EXPECT_FALSE(f.FileLSTValido);
            EXPECT_EQ(f.TipoFileLST, 1);
        },
        stampa());
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
