// The chart layouts: the table read and summed, the chart each layout
// draws, its texts, its window and its sheet.
#include "output/pe/PeFixture.h"

#include "dbutil/LocalTable.h"
#include "output/pe/PeChart.h"
#include "output/pe/PeChartWindow.h"
#include "output/pe/PeEngine.h"
#include "platform/stampa/RecordedPages.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QValueAxis>

using namespace melvorn;
using namespace melvorn::pe;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

using Rows = std::vector<std::tuple<QString, QString, double>>;

// Two series over three months, in the answer's order, one pair twice.
const Rows kRows = {
    {"Mar", "Vendite", 30}, {"Gen", "Vendite", 10}, {"Feb", "Vendite", 20},
    {"Gen", "Resi", 5},     {"Gen", "Vendite", 15}, {"Mar", "Resi", 2.5},
};
const QStringList kLabels{"Feb", "Gen", "Mar"};
const QStringList kSeries{"Vendite", "Resi"};
const std::vector<std::vector<double>> kValues{{20, 25, 30}, {0, 5, 2.5}};

class PeChartTest : public test::PeFixture
{
protected:
    QString table() const { return dir.path() + QStringLiteral("\\work\\QUERY\\RISPTMP\\GRAFTMP\\GRAFTMP.DB"); }

    // The calls of the chart dialog, with the formulas given.
    ChartWindow *show(const QString &layout, const std::vector<std::pair<QString, QString>> &formulas,
                      QWidget *parent = nullptr)
    {
        const std::int16_t job = PEOpenPrintJob(report(layout));
        EXPECT_GT(job, 0) << layout.toStdString();
        PESetNthTableLocation(job, 0, location(table()));
        for (const auto &[name, text] : formulas)
            EXPECT_TRUE(PESetFormula(job, name, text)) << name.toStdString();
        PEOutputToWindow(job, QStringLiteral("STAMPA GRAFICO"), 80, 100, 550, 350, 0, parent);
        EXPECT_TRUE(PEStartPrintJob(job, false));
        PEClosePrintJob(job);
        const auto windows = engineWindows();
        return windows.empty() ? nullptr : qobject_cast<ChartWindow *>(windows.back());
    }

    static std::vector<std::pair<QString, QString>> axisTexts()
    {
        return {{"Titolo", "'Vendite dell''anno'"},
                {"DescrizioneX", "'Asse X: Mese'"},
                {"DescrizioneY", "'Asse Y: Importo'"},
                {"DescrizioneZ", "'Asse Z: Serie'"}};
    }

    void SetUp() override
    {
        test::PeFixture::SetUp();
        writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), kRows);
    }
};

std::vector<double> yValues(const QXYSeries &s, bool labelsVertical)
{
    std::vector<double> out;
    for (const QPointF &p : s.points())
        out.push_back(labelsVertical ? p.x() : p.y());
    return out;
}

std::vector<double> positions(const QXYSeries &s, bool labelsVertical)
{
    std::vector<double> out;
    for (const QPointF &p : s.points())
        out.push_back(labelsVertical ? p.y() : p.x());
    return out;
}

TEST(PeChartData, LabelsAscendAndSeriesKeepTheirFirstAppearance)
{
    const std::vector<std::vector<db::Value>> rows = {
        {"b", "Due", 1.0},      {"B", "Uno", 2.0},  {"a", "Due", nullptr}, {"C", "Due", 4.0},
        {nullptr, "Uno", 0.5},  {"b", "Due", 10.0}, {"a", nullptr, 3.0},
    };
    const ChartData data = chartData(rows);
    EXPECT_EQ(data.labels, (QStringList{"", "a", "B", "b", "C"}));
    EXPECT_EQ(data.series, (QStringList{"Due", "Uno", ""}));
    EXPECT_EQ(data.values, (std::vector<std::vector<double>>{{0, 0, 0, 11, 4}, {0.5, 0, 2, 0, 0}, {0, 3, 0, 0, 0}}));
}

struct Layout
{
    const char *file;
    const char *seriesClass;
    bool labelsVertical;
};

// Every layout shipped, with the series Qt Charts draws it with.
const Layout kLayouts[] = {
    {"QGr01N.RPT", "QHorizontalBarSeries", true},
    {"QGr02N3.RPT", "QHorizontalBarSeries", true},
    {"QGr11N.RPT", "QHorizontalBarSeries", true},
    {"QGr12N3.RPT", "QHorizontalBarSeries", true},
    {"QGr01VN.RPT", "QBarSeries", false},
    {"QGr02VN3.RPT", "QBarSeries", false},
    {"QGr11VN.RPT", "QBarSeries", false},
    {"QGr12VN3.RPT", "QBarSeries", false},
    {"QGr04B3.RPT", "QBarSeries", false},
    {"QGr19B.RPT", "QBarSeries", false},
    {"QGr13P.RPT", "QHorizontalStackedBarSeries", true},
    {"QGr14P3.RPT", "QHorizontalStackedBarSeries", true},
    {"QGr13VP.RPT", "QStackedBarSeries", false},
    {"QGr14VP3.RPT", "QStackedBarSeries", false},
    {"QGr15P.RPT", "QHorizontalPercentBarSeries", true},
    {"QGr16P3.RPT", "QHorizontalPercentBarSeries", true},
    {"QGr15VP.RPT", "QPercentBarSeries", false},
    {"QGr16VP3.RPT", "QPercentBarSeries", false},
    {"QGr03L.RPT", "QLineSeries", true},
    {"QGr17L.RPT", "QLineSeries", true},
    {"QGr03VL.RPT", "QLineSeries", false},
    {"QGr17VL.RPT", "QLineSeries", false},
    {"QGr18A.RPT", "QAreaSeries", true},
    {"QGr18VA.RPT", "QAreaSeries", false},
    {"QGr05T.RPT", "QPieSeries", false},
    {"QGr20TF.RPT", "QPieSeries", false},
    {"QGr21TP.RPT", "QPieSeries", false},
};

TEST_F(PeChartTest, EveryLayoutDrawsTheSummedTableWithItsSeries)
{
    ASSERT_EQ(std::size(kLayouts), 27u);
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.file);
        ChartWindow *w = show(QString::fromLatin1(l.file), axisTexts());
        ASSERT_NE(w, nullptr);
        QChart *chart = w->chart();
        EXPECT_EQ(chart->title(), QStringLiteral("Vendite dell'anno"));
        EXPECT_EQ(legendTitle(*chart), QStringLiteral("Asse Z: Serie"));
        const QList<QAbstractSeries *> series = chart->series();
        ASSERT_FALSE(series.isEmpty());
        for (QAbstractSeries *s : series)
            EXPECT_STREQ(s->metaObject()->className(), l.seriesClass);
        const QString cls = QString::fromLatin1(l.seriesClass);

        if (cls != QStringLiteral("QPieSeries")) {
            // The labels on their axis, with the axes' titles.
            const auto labelAxes = chart->axes(l.labelsVertical ? Qt::Vertical : Qt::Horizontal);
            const auto valueAxes = chart->axes(l.labelsVertical ? Qt::Horizontal : Qt::Vertical);
            ASSERT_EQ(labelAxes.size(), 1);
            ASSERT_EQ(valueAxes.size(), 1);
            auto *labels = qobject_cast<QBarCategoryAxis *>(labelAxes.front());
            ASSERT_NE(labels, nullptr);
            EXPECT_EQ(labels->categories(), kLabels);
            EXPECT_EQ(labels->titleText(), QStringLiteral("Asse X: Mese"));
            ASSERT_NE(qobject_cast<QValueAxis *>(valueAxes.front()), nullptr);
            EXPECT_EQ(valueAxes.front()->titleText(), QStringLiteral("Asse Y: Importo"));
        }

        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series.front())) {
            ASSERT_EQ(bars->count(), 2);
            for (int s = 0; s < 2; ++s) {
                EXPECT_EQ(bars->barSets()[s]->label(), kSeries[s]);
                std::vector<double> values;
                for (int i = 0; i < bars->barSets()[s]->count(); ++i)
                    values.push_back(bars->barSets()[s]->at(i));
                EXPECT_EQ(values, kValues[std::size_t(s)]);
            }
        } else if (cls == QStringLiteral("QLineSeries")) {
            ASSERT_EQ(series.size(), 2);
            for (int s = 0; s < 2; ++s) {
                auto *line = static_cast<QLineSeries *>(series[s]);
                EXPECT_EQ(line->name(), kSeries[s]);
                EXPECT_EQ(positions(*line, l.labelsVertical), (std::vector<double>{0, 1, 2}));
                EXPECT_EQ(yValues(*line, l.labelsVertical), kValues[std::size_t(s)]);
            }
        } else if (cls == QStringLiteral("QAreaSeries")) {
            // Stacked: each series from the one below it.
            ASSERT_EQ(series.size(), 2);
            auto *vendite = static_cast<QAreaSeries *>(series[0]);
            auto *resi = static_cast<QAreaSeries *>(series[1]);
            EXPECT_EQ(vendite->name(), QStringLiteral("Vendite"));
            EXPECT_EQ(resi->name(), QStringLiteral("Resi"));
            EXPECT_EQ(yValues(*vendite->lowerSeries(), l.labelsVertical), (std::vector<double>{0, 0, 0}));
            EXPECT_EQ(yValues(*vendite->upperSeries(), l.labelsVertical), kValues[0]);
            EXPECT_EQ(yValues(*resi->lowerSeries(), l.labelsVertical), kValues[0]);
            EXPECT_EQ(yValues(*resi->upperSeries(), l.labelsVertical), (std::vector<double>{20, 30, 32.5}));
            EXPECT_EQ(positions(*resi->upperSeries(), l.labelsVertical), (std::vector<double>{0, 1, 2}));
        } else if (QString::fromLatin1(l.file) == QStringLiteral("QGr05T.RPT")) {
            // A slice per label, its series together.
            ASSERT_EQ(series.size(), 1);
            auto *pie = static_cast<QPieSeries *>(series.front());
            QStringList labels;
            std::vector<double> values;
            for (QPieSlice *slice : pie->slices()) {
                labels << slice->label();
                values.push_back(slice->value());
            }
            EXPECT_EQ(labels, kLabels);
            EXPECT_EQ(values, (std::vector<double>{20, 30, 32.5}));
        } else {
            // A pie per label, a slice per series; the legend lists the series once.
            ASSERT_EQ(series.size(), 3);
            for (int i = 0; i < 3; ++i) {
                auto *pie = static_cast<QPieSeries *>(series[i]);
                EXPECT_EQ(pie->name(), kLabels[i]);
                ASSERT_EQ(pie->count(), 2);
                for (int s = 0; s < 2; ++s) {
                    EXPECT_EQ(pie->slices()[s]->label(), kSeries[s]);
                    EXPECT_EQ(pie->slices()[s]->value(), kValues[std::size_t(s)][std::size_t(i)]);
                    EXPECT_EQ(pie->slices()[s]->color(), static_cast<QPieSeries *>(series[0])->slices()[s]->color());
                }
            }
            int visible = 0;
            for (QLegendMarker *m : chart->legend()->markers())
                visible += m->isVisible() ? 1 : 0;
            EXPECT_EQ(visible, 2);
            // One size, or sized by the label's total (area by total).
            const double feb = static_cast<QPieSeries *>(series[0])->pieSize();
            const double mar = static_cast<QPieSeries *>(series[2])->pieSize();
            EXPECT_GT(mar, 0);
            if (QString::fromLatin1(l.file) == QStringLiteral("QGr20TF.RPT"))
                EXPECT_DOUBLE_EQ(feb, mar);
            else
                EXPECT_NEAR(feb / mar, std::sqrt(20 / 32.5), 1e-9);
        }
        delete w;
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeChartTest, FormulasAreOneQuotedTextReadAsTyped)
{
    const QString lungo = QString(300, QLatin1Char('x'));
    ChartWindow *w = show(QStringLiteral("QGr01VN.RPT"),
                          {{"Titolo", "'Senza titolo '"},
                           {"DescrizioneX", "' '"},
                           {"descrizioney", " '" + lungo + "' "}, // names whatever their case; blanks outside the quotes
                           {"DescrizioneZ", "'L''''anno ''99'"}});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->chart()->title(), QStringLiteral("Senza titolo "));
    EXPECT_EQ(w->chart()->axes(Qt::Horizontal).front()->titleText(), QStringLiteral(" "));
    EXPECT_EQ(w->chart()->axes(Qt::Vertical).front()->titleText(), lungo);
    EXPECT_EQ(legendTitle(*w->chart()), QStringLiteral("L''anno '99"));
    delete w;

    // A text that is not one quoted text, or a formula the layout lacks, is refused and the chart not drawn.
    const std::int16_t job = PEOpenPrintJob(report(QStringLiteral("QGr01VN.RPT")));
    PESetNthTableLocation(job, 0, location(table()));
    for (const char *text : {"Senza apici", "'", "'a'b'", "'aperto", "'a' + 'b'"})
        EXPECT_FALSE(PESetFormula(job, QStringLiteral("Titolo"), QString::fromLatin1(text))) << text;
    EXPECT_FALSE(PESetFormula(job, QStringLiteral("Sottotitolo"), QStringLiteral("'x'")));
    EXPECT_FALSE(PEStartPrintJob(job, false));
    std::vector<RecordedMessage> expected;
    for (const char *text : {"Senza apici", "'", "'a'b'", "'aperto", "'a' + 'b'"})
        expected.push_back({Kind::Warning, QStringLiteral("Attenzione"),
                            QStringLiteral("Formula \"Titolo\" non valida: ") + QString::fromLatin1(text)});
    expected.push_back({Kind::Warning, QStringLiteral("Attenzione"),
                        QStringLiteral("Il report QGr01VN.RPT non ha la formula \"Sottotitolo\"")});
    EXPECT_EQ(recorder.messages(), expected);
    EXPECT_TRUE(engineWindows().empty());
}

TEST_F(PeChartTest, TheChartWindowOpensWhereAskedInsideTheModalDialogAndSavesOneSheet)
{
    auto *dialogo = new QDialog;
    dialogo->setObjectName(QStringLiteral("TGraficoForm"));
    QPointer<ChartWindow> w;
    {
        test::ModalScript script([&](QWidget *) {
            w = show(QStringLiteral("QGr13VP.RPT"), axisTexts());
            dialogo->reject();
        });
        dialogo->exec();
    }
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("STAMPA GRAFICO"));
    EXPECT_EQ(w->parentWidget(), dialogo);
    EXPECT_EQ(w->pos(), QPoint(80, 100));
    EXPECT_EQ(w->size(), QSize(550, 350));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_NE(w->findChild<QChartView *>(QStringLiteral("Grafico")), nullptr);

    // The sheet: A4 landscape, the chart within the margins.
    const auto sheet = PEPagineFinestra(w);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pageCount(), 1);
    EXPECT_EQ(sheet->pageSizeMm(), QSizeF(297, 210));

    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    savePdf(w, pdf);
    EXPECT_EQ(test::pdfPages(pdf), QStringLiteral("1"));
    EXPECT_TRUE(test::pdfInfo(pdf).contains(QStringLiteral("Page size: 842 x 595 pts (A4)")))
        << test::pdfInfo(pdf).toStdString();
    const QStringList words = test::pdfWords(pdf);
    for (const char *word : {"Vendite", "dell'anno", "Asse", "Importo", "Serie", "Feb", "Gen", "Mar", "Resi"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(word))) << word << " " << words.join(' ').toStdString();

    // Closed with the dialog.
    delete dialogo;
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeChartTest, AnEmptyTableDrawsAnEmptyChartOfEveryLayout)
{
    writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), {});
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.file);
        ChartWindow *w = show(QString::fromLatin1(l.file), axisTexts());
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->grab().isNull());
        EXPECT_FALSE(w->sheet()->pageImage(0, 1).isNull());
        delete w;
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeChartTest, AMissingFieldIsShownAndNoWindowOpens)
{
    const QString cartella = work(QStringLiteral("ALTRA"));
    QDir().mkpath(cartella);
    {
        db::LocalTable t(cartella, QStringLiteral("GRAFTMP.DB"));
        t.createTable({{QStringLiteral("Descrizione1"), db::FieldKind::String, 20},
                       {QStringLiteral("Valore"), db::FieldKind::Float}});
    }
    const std::int16_t job = PEOpenPrintJob(report(QStringLiteral("QGr05T.RPT")));
    PESetNthTableLocation(job, 0, location(cartella + QStringLiteral("/GRAFTMP.DB")));
    PEOutputToWindow(job, QStringLiteral("STAMPA GRAFICO"), 80, 100, 550, 350, 0, nullptr);
    EXPECT_FALSE(PEStartPrintJob(job, false));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                             QStringLiteral("Nella tabella %1/GRAFTMP.DB manca il campo \"Descrizione2\"")
                                                 .arg(QDir::toNativeSeparators(cartella))}}));
    EXPECT_TRUE(engineWindows().empty());
}

} // namespace
