// "&Grafico" of the query window: the chart dialog over the answer shown,
// read whole whatever the grid had fetched, the answer left where it was.
#include "dialogs/RadioGroup.h"
#include "output/GraficoForm.h"
#include "output/pe/PeChart.h"
#include "output/pe/PeChartWindow.h"
#include "query/QueryFormFixture.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

// Fixture over the query window tests. It adds a 300-row table PEZZI and copies the shipped chart
// layouts into a temporary bin folder. The chart dialog then has more data than one grid page and
// layouts to draw with.
class GraficoQueryTest : public QueryFormTest
{
protected:
    GraficoQueryTest()
    {
        tmp.exec(QStringLiteral("CREATE TABLE PEZZI (ID Integer NOT NULL PRIMARY KEY, MESE Varchar(10), Q Integer)"));
        tmp.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 300) DO BEGIN "
                                "INSERT INTO PEZZI VALUES (:I, 'M' || MOD(:I, 3), :I); I = I + 1; END END"));
        // The layouts shipped, in the bin folder's "Report".
        const QDir spediti(QStringLiteral(MELVORN_PE_REPORTS));
        QDir().mkpath(bin.filePath(QStringLiteral("Report")));
        for (const QString &f : spediti.entryList(QDir::Files))
            QFile::copy(spediti.filePath(f), bin.filePath(QStringLiteral("Report/") + f));
    }

    // Work folder handed to the window through Apertura.lavoro; the chart's temporary table is
    // expected under it.
    QTemporaryDir lavoro;
    QTemporaryDir bin;
};

// Picks an entry by its text, then emits activated by hand, because setCurrentIndex alone does not
// emit activated. An entry that is not found fails the test and returns before the box is touched.
void scegli(QComboBox *c, const QString &voce)
{
    const int i = c->findText(voce);
    ASSERT_GE(i, 0) << voce.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

TEST_F(GraficoQueryTest, TheChartReadsTheWholeAnswerAndLeavesItWhereItWas)
{
    Apertura a;
    a.tabella = QStringLiteral("PEZZI");
    a.lavoro = lavoro.path();
    a.bin = bin.path();
    const bool aperta = apri(
        [&](query::TIBLQueryForm &f) {
            EXPECT_FALSE(figlio<QWidget>(f, "ButtonGrafico")->isEnabled());
            premi(f, "ButtonEseguiInterrogazione");
            EXPECT_TRUE(figlio<QWidget>(f, "ButtonGrafico")->isEnabled());
            QTableView *g = risposta(f);
            // At this point the grid has fetched only its first page, so a chart built from the
            // grid's rows alone would miss some.
            ASSERT_LT(g->model()->rowCount(), 300); // read in pages
            // Row 5, column 1 is made current so the test can check later that charting did not
            // move the cursor.
            const QModelIndex corrente = g->model()->index(5, 1);
            g->setCurrentIndex(corrente);

            bool mostrato = false;
            // Registered before the button is pressed, because the dialog runs modally; the
            // callback acts on it while it is open and then closes it.
            alProssimo<output::TGraficoForm>([&](output::TGraficoForm &d) {
                mostrato = true;
                EXPECT_EQ(d.font(), f.font());
                scegli(figlio<QComboBox>(d, "ComboCampoX"), QStringLiteral("MESE"));
                scegli(figlio<QComboBox>(d, "ComboCampoY"), QStringLiteral("Q"));
                // Clicks the first radio choice of the chart type; the checks below expect that
                // choice to give one bar series.
                figlio<dialogs::TRadioGroup>(d, "RadioTipoXY")->findChildren<QRadioButton *>().front()->click();
                premi(d, "ButtonVisualizza");
                auto *w = d.findChild<pe::ChartWindow *>();
                ASSERT_NE(w, nullptr);
                auto *barre = qobject_cast<QAbstractBarSeries *>(w->chart()->series().value(0));
                ASSERT_NE(barre, nullptr);
                ASSERT_EQ(barre->count(), 1);
                QBarSet *q = barre->barSets().front();
                EXPECT_EQ(q->label(), QStringLiteral("Q"));
                EXPECT_EQ(pe::chartLabels(*w->chart()), (QStringList{"M0", "M1", "M2"}));
                // Sums of Q per month over all 300 rows: M0 = 3+6+...+300 = 15150, M1 =
                // 1+4+...+298 = 14950, M2 = 2+5+...+299 = 15050.
                EXPECT_EQ((std::vector<double>{q->at(0), q->at(1), q->at(2)}),
                          (std::vector<double>{15150, 14950, 15050}));
                premi(d, "ButtonChiudi");
            });
            premi(f, "ButtonGrafico");
            EXPECT_TRUE(mostrato);
            // After the chart the grid holds all 300 rows, while the current cell is still row 5.
            EXPECT_EQ(g->model()->rowCount(), 300);
            EXPECT_EQ(g->currentIndex(), corrente);
            // The work table of its own name stays in the work folder.
            EXPECT_TRUE(QFile::exists(lavoro.filePath(QStringLiteral("QUERY/RISPTMP/GRAFTMP/GRAFTMP.DB"))));
        },
        a);
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
