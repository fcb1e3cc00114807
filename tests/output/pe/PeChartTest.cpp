// The chart layouts: the table read and summed, the chart each layout
// draws, its texts, its window and its sheet.
#include "output/pe/PeFixture.h"

#include "ChartScene.h"
#include "dbutil/LocalTable.h"
#include "output/pe/PeChart.h"
#include "output/pe/PeChartScale.h"
#include "output/pe/PeChartWindow.h"
#include "output/pe/PeEngine.h"
#include "platform/stampa/RecordedPages.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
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

#include <QRegularExpression>
#include <QSet>

#include <cmath>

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
// The distinct months of kRows, sorted as text: "Feb" < "Gen" < "Mar".
const QStringList kLabels{"Feb", "Gen", "Mar"};
const QStringList kSeries{"Vendite", "Resi"};
// Per series, then per label in kLabels order: Vendite is Feb 20, Gen 10+15=25 (the pair given
// twice is summed), Mar 30. Resi has no Feb row, so it reads 0 there, then Gen 5 and Mar 2.5.
const std::vector<std::vector<double>> kValues{{20, 25, 30}, {0, 5, 2.5}};

// Each test starts with kRows written to the work table, and every chart job is pointed at that
// table through show.
class PeChartTest : public test::PeFixture
{
protected:
    // The work table that SetUp fills and that show gives each job as its first table's location.
    QString table() const { return dir.path() + QStringLiteral("\\work\\QUERY\\RISPTMP\\GRAFTMP\\GRAFTMP.DB"); }

    // The calls of the chart dialog, with the formulas given.
    ChartWindow *show(const QString &layout, const std::vector<std::pair<QString, QString>> &formulas,
                      QWidget *parent = nullptr)
    {
        // The dialog's order of calls: open the job, locate its table, set the formulas, ask for a
        // window at (80, 100) sized 550 × 350, start the job, close it. The window outlives the
        // closed job. The newest engine window is returned, or null if none opened or it is not a
        // ChartWindow, and the caller deletes it.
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

    // Formula values are quoted texts where a doubled apostrophe stands for one, so "'Vendite
    // dell''anno'" becomes the title "Vendite dell'anno".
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
        // The base fixture is set up first, then the table is filled. Tests needing other rows
        // overwrite it before calling show.
        writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), kRows);
    }
};

// The value coordinate of each point: x when the labels run vertically (horizontal layouts), y
// otherwise.
std::vector<double> yValues(const QXYSeries &s, bool labelsVertical)
{
    std::vector<double> out;
    for (const QPointF &p : s.points())
        out.push_back(labelsVertical ? p.x() : p.y());
    return out;
}

// The category coordinate of each point, the counterpart of yValues.
std::vector<double> positions(const QXYSeries &s, bool labelsVertical)
{
    std::vector<double> out;
    for (const QPointF &p : s.points())
        out.push_back(labelsVertical ? p.y() : p.x());
    return out;
}

// Lets the window lay itself out as the user would see it.
void settle()
{
    // Several rounds of event processing let posted resize and layout events run before drawn
    // positions are measured.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The rows show how chartData builds its table. A null label or series becomes an empty text, and
// a null value counts as 0. Labels that differ only in case stay apart, sorted a, B, b, C. Series
// keep the order they first appear in. Duplicate pairs are summed: b/Due is 1+10=11, and B/Uno is
// 2.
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

// A layout file, the Qt Charts series class it must produce, and whether its category labels run
// down the vertical axis.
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
    // The count makes a layout added to or dropped from the table fail here, rather than pass
    // unnoticed.
    ASSERT_EQ(std::size(kLayouts), 27u);
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.file);
        ChartWindow *w = show(QString::fromLatin1(l.file), axisTexts());
        ASSERT_NE(w, nullptr);
        QChart *chart = w->chart();
        // The title comes from the Titolo formula and the legend's title from DescrizioneZ.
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
            // Exactly one axis per direction: categories along the label direction and a numeric
            // QValueAxis across it.
            const auto valueAxes = chart->axes(l.labelsVertical ? Qt::Horizontal : Qt::Vertical);
            ASSERT_EQ(labelAxes.size(), 1);
            ASSERT_EQ(valueAxes.size(), 1);
            EXPECT_EQ(chartLabels(*chart), kLabels);
            EXPECT_EQ(axisTitle(*chart, labelAxes.front()->orientation()), QStringLiteral("Asse X: Mese"));
            ASSERT_NE(qobject_cast<QValueAxis *>(valueAxes.front()), nullptr);
            EXPECT_EQ(axisTitle(*chart, valueAxes.front()->orientation()), QStringLiteral("Asse Y: Importo"));
            // Three labels have room to be drawn whole.
            settle();
            QStringList drawn;
            // drawnAxes returns the labels in axis order with the title removed, so a whole,
            // ordered match against kLabels shows that no label was elided, dropped or mistaken
            // for the title.
            for (const test::DrawnText &t : test::drawnAxes(*chart, l.labelsVertical).labels)
                drawn << t.text;
            EXPECT_EQ(drawn, kLabels);
        }

        // Bar layouts of every kind give one series holding two bar sets, in kSeries order, each
        // with one value per label in kLabels order.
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
            // One line per series, its points at category positions 0, 1, 2.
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
            // The stacked areas work out as: Vendite runs from 0 up to 20, 25, 30. Resi runs from
            // there up to 20+0=20, 25+5=30, 30+2.5=32.5.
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
            // Each slice is a label's total over both series: Feb 20+0, Gen 25+5, Mar 30+2.5.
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
            // For QGr20TF and QGr21TP, one pie per label, named after it, with one slice per
            // series. Each slice takes the same colour as the matching slice of the first pie, so
            // the colours match the two legend entries.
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
            // Three pies of two slices give six markers, of which only two, one per series, may be
            // visible.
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
        // Each window is deleted before the next layout is shown, so windows do not pile up across
        // the loop.
        delete w;
    }
    // No warning may be recorded for any of the 27 layouts.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeChartTest, FormulasAreOneQuotedTextReadAsTyped)
{
    // A 300-character text, used to check that a long value comes through whole.
    const QString lungo = QString(300, QLatin1Char('x'));
    ChartWindow *w = show(QStringLiteral("QGr01VN.RPT"),
                          {{"Titolo", "'Senza titolo '"},
                           {"DescrizioneX", "' '"},
                           {"descrizioney", " '" + lungo + "' "}, // names whatever their case; blanks outside the quotes
                           {"DescrizioneZ", "'L''''anno ''99'"}});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->chart()->title(), QStringLiteral("Senza titolo "));
    EXPECT_EQ(axisTitle(*w->chart(), Qt::Horizontal), QStringLiteral(" "));
    EXPECT_EQ(axisTitle(*w->chart(), Qt::Vertical), lungo);
    EXPECT_EQ(legendTitle(*w->chart()), QStringLiteral("L''anno '99"));
    delete w;

    // A text that is not one quoted text, or a formula the layout lacks, is refused and the chart not drawn.
    const std::int16_t job = PEOpenPrintJob(report(QStringLiteral("QGr01VN.RPT")));
    // Each of the five texts below breaks the one-quoted-text rule: no quotes, a lone quote, an
    // undoubled quote inside, an unclosed quote, and an expression of two texts.
    PESetNthTableLocation(job, 0, location(table()));
    for (const char *text : {"Senza apici", "'", "'a'b'", "'aperto", "'a' + 'b'"})
        EXPECT_FALSE(PESetFormula(job, QStringLiteral("Titolo"), QString::fromLatin1(text))) << text;
    // A well-formed text for a formula the layout lacks is refused as well.
    EXPECT_FALSE(PESetFormula(job, QStringLiteral("Sottotitolo"), QStringLiteral("'x'")));
    // After refused formulas the job does not start, so no window opens.
    EXPECT_FALSE(PEStartPrintJob(job, false));
    // One warning per refusal, in the order of the calls, quoting the text as given, followed by
    // the one for the missing formula.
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
    // The dialog is a plain QDialog with an object name, opened modally by exec below.
    auto *dialogo = new QDialog;
    dialogo->setObjectName(QStringLiteral("TGraficoForm"));
    // A QPointer becomes null when the window is destroyed, which is how the test later sees that
    // deleting the dialog closed it.
    QPointer<ChartWindow> w;
    {
        // The script runs while the dialog's modal loop is running. show passes no parent, yet the
        // window is expected to end up a child of the running dialog. reject then ends exec so the
        // test can go on.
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
    // The sheet must hold one page of 297 × 210 mm, A4 landscape.
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pageCount(), 1);
    EXPECT_EQ(sheet->pageSizeMm(), QSizeF(297, 210));

    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    savePdf(w, pdf);
    EXPECT_EQ(test::pdfPages(pdf), QStringLiteral("1"));
    // A4 landscape measures 842 × 595 points at 72 points to the inch.
    EXPECT_TRUE(test::pdfInfo(pdf).contains(QStringLiteral("Page size: 842 x 595 pts (A4)")))
        << test::pdfInfo(pdf).toStdString();
    const QStringList words = test::pdfWords(pdf);
    // PDF text is read word by word, so multi-word titles such as "Vendite dell'anno" are checked
    // as their separate words.
    for (const char *word : {"Vendite", "dell'anno", "Asse", "Importo", "Serie", "Feb", "Gen", "Mar", "Resi"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(word))) << word << " " << words.join(' ').toStdString();

    // Closed with the dialog.
    delete dialogo;
    // Deleting the dialog destroys its child window too, which nulls the QPointer.
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeChartTest, AnEmptyTableDrawsAnEmptyChartOfEveryLayout)
{
    // An empty row list leaves the work table with no rows.
    writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), {});
    for (const Layout &l : kLayouts) {
        SCOPED_TRACE(l.file);
        ChartWindow *w = show(QString::fromLatin1(l.file), axisTexts());
        ASSERT_NE(w, nullptr);
        // grab renders the widget. Together with the sheet's page image, it shows each layout can
        // be drawn with nothing to plot.
        EXPECT_FALSE(w->grab().isNull());
        EXPECT_FALSE(w->sheet()->pageImage(0, 1).isNull());
        delete w;
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(PeChartTest, AMissingFieldIsShownAndNoWindowOpens)
{
    const QString cartella = work(QStringLiteral("ALTRA"));
    // The folder is created before the table is made in it.
    QDir().mkpath(cartella);
    {
        // The table has Descrizione1 and Valore but lacks Descrizione2. The block ends t's
        // lifetime before the job reads the table.
        db::LocalTable t(cartella, QStringLiteral("GRAFTMP.DB"));
        t.createTable({{QStringLiteral("Descrizione1"), db::FieldKind::String, 20},
                       {QStringLiteral("Valore"), db::FieldKind::Float}});
    }
    const std::int16_t job = PEOpenPrintJob(report(QStringLiteral("QGr05T.RPT")));
    PESetNthTableLocation(job, 0, location(cartella + QStringLiteral("/GRAFTMP.DB")));
    PEOutputToWindow(job, QStringLiteral("STAMPA GRAFICO"), 80, 100, 550, 350, 0, nullptr);
    // The job refuses to start, warning with the table's path in native separators and the name of
    // the missing field.
    EXPECT_FALSE(PEStartPrintJob(job, false));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                             QStringLiteral("Nella tabella %1/GRAFTMP.DB manca il campo \"Descrizione2\"")
                                                 .arg(QDir::toNativeSeparators(cartella))}}));
    EXPECT_TRUE(engineWindows().empty());
}

// The answer's rows as the query window numbers them ("Originale"): no
// blanks, so that a PDF reader keeps each label one word; up to the 20
// characters of the work table.
QString etichetta(int riga, int righe)
{
    // Seven surnames taken in turn by row number, some long enough to test whether labels fit.
    static const char *const cognomi[] = {"Rossi", "FerrariGiovanna", "Bianchi", "Esposito", "BrunoAlessandro",
                                          "Ricci", "Greco"};
    // The row number is zero-padded to the digits the row count needs, so text order matches row
    // order. For example, row 7 of 30 is "07.Rossi" (7 % 7 = 0), and row 1 of 1300 is
    // "0001.FerrariGiovanna".
    const int cifre = righe < 100 ? 2 : righe < 1000 ? 3 : 4;
    return QStringLiteral("%1.%2").arg(riga, cifre, 10, QLatin1Char('0')).arg(QString::fromLatin1(cognomi[riga % 7]));
}

// One series, ORE_LAVORATE, with a row for each of 1…righe labelled by etichetta and valued by the
// given function.
Rows ore(int righe, double (*valore)(int))
{
    Rows rows;
    for (int i = 1; i <= righe; ++i)
        rows.emplace_back(etichetta(i, righe), QStringLiteral("ORE_LAVORATE"), valore(i));
    return rows;
}

// DescrizioneZ is a single blank, which drawnTexts trims to nothing, so the blank legend title is
// never counted as a drawn text.
const std::vector<std::pair<QString, QString>> kTestiOre = {{"Titolo", "'Ore lavorate'"},
                                                            {"DescrizioneX", "'Asse X: DIPENDENTE'"},
                                                            {"DescrizioneY", "'Asse Y: ORE_LAVORATE'"},
                                                            {"DescrizioneZ", "' '"}};

// No two texts of the list overlap.
void expectApart(const std::vector<test::DrawnText> &texts)
{
    // Every pair is compared once. Touching or overlapping rectangles fail, naming both texts.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].rect.intersects(texts[j].rect))
                << texts[i].text.toStdString() << " meets " << texts[j].text.toStdString();
}

// The values of a chart's axes as the test reckons them from its rows.
struct Expected
{
    // The distinct labels, and the smallest and largest values over all rows.
    QStringList labels;
    double lowest = 0;
    double highest = 0;
};

Expected expected(const Rows &rows)
{
    Expected e;
    // The first row seeds both bounds, so rows must not be empty.
    e.lowest = e.highest = std::get<2>(rows.front());
    for (const auto &[label, series, value] : rows) {
        if (!e.labels.contains(label))
            e.labels << label;
        e.lowest = std::min(e.lowest, value);
        e.highest = std::max(e.highest, value);
    }
    // Sorted case-insensitively, matching the order in which chartData's labels ascend.
    e.labels.sort(Qt::CaseInsensitive);
    return e;
}

// What the chart draws: every label whole, at the middle of its category
// and apart from the others; both axis titles whole; ticks every 1, 2 or
// 5 x 10^k from 0 (or from the tick below a negative lowest value) to the
// first tick above the highest value; no two texts of the chart overlap.
void expectLegible(QChart &chart, bool labelsVertical, const Expected &e, int fewestLabels)
{
    // Titles are checked first: drawnAxes takes the outermost text on each side as the title, so
    // this also checks which side each axis was drawn on.
    const test::DrawnAxes axes = test::drawnAxes(chart, labelsVertical);
    EXPECT_EQ(axes.labelTitle.toStdString(), "Asse X: DIPENDENTE");
    EXPECT_EQ(axes.valueTitle.toStdString(), "Asse Y: ORE_LAVORATE");
    EXPECT_GE(int(axes.labels.size()), fewestLabels);
    QAbstractSeries *series = chart.series().front();
    auto alongLabels = [labelsVertical](const QPointF &p) { return labelsVertical ? p.y() : p.x(); };
    auto alongValues = [labelsVertical](const QPointF &p) { return labelsVertical ? p.x() : p.y(); };
    // Drawn labels must follow the expected order, though some may be left out when room runs
    // short. Only their number is bounded below, by fewestLabels.
    qsizetype previous = -1;
    for (const test::DrawnText &l : axes.labels) {
        const qsizetype index = e.labels.indexOf(l.text);
        EXPECT_GE(index, 0) << "not a whole label: " << l.text.toStdString();
        if (index < 0)
            continue;
        EXPECT_GT(index, previous) << l.text.toStdString();
        previous = index;
        // mapToPosition places category index at the series' coordinates, and mapToScene brings
        // that to the scene. The label's centre must lie within 2 units of it along the label
        // axis.
        const QPointF at = chart.mapToScene(
            chart.mapToPosition(labelsVertical ? QPointF(0, double(index)) : QPointF(double(index), 0), series));
        EXPECT_NEAR(alongLabels(l.rect.center()), alongLabels(at), 2.0) << l.text.toStdString();
    }

    // Ticks are read as Italian numbers, with a comma before decimals. Each tick must sit within 2
    // units of its value's position along the value axis.
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    std::vector<double> ticks;
    for (const test::DrawnText &t : axes.ticks) {
        bool ok = false;
        ticks.push_back(italiano.toDouble(t.text, &ok));
        EXPECT_TRUE(ok) << "not a number: " << t.text.toStdString();
        const QPointF at = chart.mapToScene(
            chart.mapToPosition(labelsVertical ? QPointF(ticks.back(), 0) : QPointF(0, ticks.back()), series));
        EXPECT_NEAR(alongValues(t.rect.center()), alongValues(at), 2.0) << t.text.toStdString();
    }
    ASSERT_GE(ticks.size(), 2u);
    // The step is taken from the first two ticks, then every gap must match it to a relative 1e-9.
    const double step = ticks[1] - ticks[0];
    ASSERT_GT(step, 0);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_NEAR(ticks[i] - ticks[i - 1], step, step * 1e-9) << i;
    // The mantissa is the step divided by its power of ten. For step 0.2, log10 is about −0.699,
    // its floor is −1, and 0.2 / 0.1 = 2. The 1e-9 keeps a power such as 1000, whose log10 may
    // compute just under 3, from dropping a decade.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
        << "step " << step;
    // With no negative values the scale starts at 0. Otherwise it starts at the tick just below
    // the lowest value: −3.5 with step 2 gives −4, because −4 < −3.5 ≤ −2.
    if (e.lowest >= 0) {
        EXPECT_EQ(ticks.front(), 0);
    } else {
        EXPECT_LT(ticks.front(), e.lowest);
        EXPECT_GE(ticks.front() + step, e.lowest);
    }
    // With only negative values the scale tops out at 0. Otherwise it ends at the first tick
    // strictly above the highest value: 7.25 with step 2 gives 8, and 10 with step 2 gives 12.
    if (e.highest < 0) {
        EXPECT_EQ(ticks.back(), 0);
    } else {
        EXPECT_GT(ticks.back(), e.highest);
        EXPECT_LE(ticks.back() - step, e.highest);
    }
    // Every drawn text is checked, including titles and legend, not just axis texts.
    expectApart(test::drawnTexts(chart));
}

struct CasoAssi
{
    // A case's name, its number of rows, the value of each row, and how many labels the window
    // must at least draw.
    const char *nome;
    int righe;
    double (*valore)(int);
    int fewestLabels;
};

// Values 2.3…8.3, 1300 scattered values from 0.5 up, a mix of negatives with a zero, all zeros,
// and a single row.
const CasoAssi kCasiAssi[] = {
    {"30 rows", 30, [](int i) { return 2.3 + i % 7; }, 2},
    {"1300 rows", 1300, [](int i) { return (i * 37 % 1000) / 10.0 + 0.5; }, 2},
    {"negative values", 5, [](int i) { return std::vector<double>{-3.5, 2, 7.25, -1, 0}[std::size_t(i - 1)]; }, 1},
    {"nothing but zeros", 4, [](int) { return 0.0; }, 1},
    {"one row", 1, [](int) { return 42.0; }, 1},
};

TEST_F(PeChartTest, TheWindowDrawsWholeLabelsAndTitlesApartAndTicksOfOneTwoOrFive)
{
    struct Layout
    {
        const char *file;
        bool labelsVertical;
    };
    for (const CasoAssi &c : kCasiAssi) {
        const Rows rows = ore(c.righe, c.valore);
        writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), rows);
        // Four layouts cover vertical and horizontal bars, a vertical line, and a horizontal area,
        // each over the case's rows.
        for (const Layout l : {Layout{"QGr01VN.RPT", false}, Layout{"QGr01N.RPT", true}, Layout{"QGr03VL.RPT", false},
                               Layout{"QGr18A.RPT", true}}) {
            SCOPED_TRACE(std::string(c.nome) + " " + l.file);
            ChartWindow *w = show(QString::fromLatin1(l.file), kTestiOre);
            ASSERT_NE(w, nullptr);
            settle();
            expectLegible(*w->chart(), l.labelsVertical, expected(rows), c.fewestLabels);
            delete w;
        }
    }
    EXPECT_TRUE(recorder.messages().empty());
}

// The PDF the window saves: its labels whole words apart from each other,
// the value axis's title whole, its ticks every 1, 2 or 5 x 10^k up to the
// first above the highest value.
TEST_F(PeChartTest, ThePdfDrawsWholeLabelsApartAndTicksOfOneTwoOrFive)
{
    // Only the 30-row and 1300-row cases are saved to PDF.
    for (const CasoAssi &c : {kCasiAssi[0], kCasiAssi[1]}) {
        SCOPED_TRACE(c.nome);
        const Rows rows = ore(c.righe, c.valore);
        writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), rows);
        const Expected e = expected(rows);
        ChartWindow *w = show(QStringLiteral("QGr01VN.RPT"), kTestiOre);
        ASSERT_NE(w, nullptr);
        const QString pdf = dir.filePath(QStringLiteral("grafico%1.pdf").arg(c.righe));
        savePdf(w, pdf);
        delete w;

        // A label starts with its digits and a dot, such as "07.Rossi". This separates labels from
        // titles and other words.
        static const QRegularExpression counter(QStringLiteral("^\\d+\\."));
        std::vector<test::DrawnText> labels;
        std::vector<std::pair<double, double>> ticks; // value, height on the page
        QStringList words;
        for (const test::PdfWord &word : test::pdfWordBoxes(pdf)) {
            words << word.text;
            bool number = false;
            // Any word that reads as an Italian number is taken as a tick, kept with its vertical
            // place on the page.
            const double value = QLocale(QLocale::Italian).toDouble(word.text, &number);
            if (number)
                ticks.emplace_back(value, word.box.center().y());
            else if (counter.match(word.text).hasMatch())
                labels.push_back({word.text, word.box});
        }
        // All 30 labels must appear for 30 rows, and at least 10 for 1300.
        EXPECT_GE(labels.size(), std::size_t(c.righe == 30 ? 30 : 10));
        for (const test::DrawnText &l : labels)
            EXPECT_TRUE(e.labels.contains(l.text)) << "not a whole label: " << l.text.toStdString();
        expectApart(labels);
        EXPECT_TRUE(words.join(' ').contains(QStringLiteral("Asse Y: ORE_LAVORATE"))) << words.join(' ').toStdString();
        // Neither three dots nor the one-character ellipsis may appear, so no text was shortened.
        EXPECT_FALSE(words.join(' ').contains(QStringLiteral("..."))) << words.join(' ').toStdString();
        EXPECT_FALSE(words.join(' ').contains(QChar(0x2026))) << words.join(' ').toStdString();

        // From the bottom of the page up.
        std::sort(ticks.begin(), ticks.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        ASSERT_GE(ticks.size(), 2u);
        const double step = ticks[1].first - ticks[0].first;
        // Here the step is compared exactly, against the steps these two cases can produce.
        EXPECT_TRUE(step == 1 || step == 2 || step == 5 || step == 10 || step == 20) << step;
        EXPECT_EQ(ticks.front().first, 0);
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_EQ(ticks[i].first - ticks[i - 1].first, step);
        EXPECT_GT(ticks.back().first, e.highest);
        EXPECT_LE(ticks.back().first - step, e.highest);
    }
    EXPECT_TRUE(recorder.messages().empty());
}

// A pie names its slices in a legend of columns beside it, each name whole;
// when the window has no room for them all, the last place says how many
// are left out, and the sheet, which has the room, names them all. The pies
// of a label each carry their label whole where the grid has room for it.
TEST_F(PeChartTest, PiesShowTheirNamesWholeAndApart)
{
    struct Caso
    {
        // The layout, the number of labels and series, and how many label names the window must at
        // least show.
        const char *layout;
        int etichette;
        int serie;
        int fewest; // names the window shows at least
    };
    // Two single-pie cases with more names than the legend can hold, a fixed-size grid of 12 pies,
    // and 30 pies sized by their totals.
    for (const Caso c : {Caso{"QGr05T.RPT", 40, 1, 20}, Caso{"QGr05T.RPT", 1300, 1, 20},
                         Caso{"QGr20TF.RPT", 12, 2, 12}, Caso{"QGr21TP.RPT", 30, 2, 0}}) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.etichette));
        const bool unaTorta = c.serie == 1;
        Rows rows;
        QStringList labels;
        // Values 1 + (i + s) % 9 range from 1 to 9 and never reach zero.
        for (int i = 1; i <= c.etichette; ++i) {
            labels << etichetta(i, c.etichette);
            for (int s = 0; s < c.serie; ++s)
                rows.emplace_back(labels.back(), s ? QStringLiteral("STRAORDINARI") : QStringLiteral("ORE_LAVORATE"),
                                  1 + (i + s) % 9);
        }
        writeChartTable(work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")), rows);
        ChartWindow *w = show(QString::fromLatin1(c.layout), {{"Titolo", "'Ore lavorate'"},
                                                              {"DescrizioneX", "'Asse X: DIPENDENTE'"},
                                                              {"DescrizioneY", "'Asse Y: ORE'"},
                                                              {"DescrizioneZ", "'Asse Z: Reparti'"}});
        ASSERT_NE(w, nullptr);
        settle();
        const QChart &chart = *w->chart();
        const std::vector<test::DrawnText> texts = test::drawnTexts(chart);
        // The chart's whole rectangle in scene coordinates. Each drawn text must lie inside it.
        const QRectF shown = chart.mapRectToScene(chart.rect());
        QStringList names;
        QStringList others;
        for (const test::DrawnText &t : texts) {
            EXPECT_TRUE(shown.contains(t.rect)) << t.text.toStdString();
            (labels.contains(t.text) ? names : others) << t.text;
        }
        expectApart(texts);
        // No label name is drawn twice.
        EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
        EXPECT_GE(names.size(), c.fewest);
        QStringList attesi{"Ore lavorate", "Asse Z: Reparti"};
        // With two series, Qt's own legend adds the two series names to the texts.
        if (!unaTorta) {
            attesi << "ORE_LAVORATE" << "STRAORDINARI"; // Qt's legend of the series
            // A caption under every pie, or under none when the grid has no room for them.
            EXPECT_TRUE(names.isEmpty() || names.size() == labels.size()) << names.size();
        } else if (names.size() < labels.size()) {
            // When names are left out, one extra text counts them in Italian form. For example,
            // with 25 of 1300 names shown it reads "… e altre 1.275 voci".
            attesi << QStringLiteral("\u2026 e altre %1 voci")
                          .arg(QLocale(QLocale::Italian).toString(c.etichette - int(names.size())));
        }
        others.sort();
        attesi.sort();
        // Everything that is not a label name must be exactly the expected set of titles and
        // notes, compared in sorted order.
        EXPECT_EQ(others.join('|').toStdString(), attesi.join('|').toStdString());

        // The 40-name case is also saved to PDF, where the sheet has room to name all 40 apart.
        if (unaTorta && c.etichette == 40) {
            const QString pdf = dir.filePath(QStringLiteral("torta.pdf"));
            savePdf(w, pdf);
            std::vector<test::DrawnText> words;
            for (const test::PdfWord &word : test::pdfWordBoxes(pdf))
                if (labels.contains(word.text))
                    words.push_back({word.text, word.box});
            EXPECT_EQ(words.size(), std::size_t(40));
            expectApart(words);
        }
        delete w;
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(PeChartScale, TicksOfOneTwoOrFiveUpToTheFirstAboveTheHighestValue)
{
    struct Caso
    {
        // The data's value range, the most steps allowed, and the expected scale as min, max, step
        // and decimals.
        double lowest, highest;
        int most;
        ValueScale scale;
    };
    // The cases bear out "most" as the largest number of steps. From 0 to 12, step 2 would need 7
    // steps (0…14), so step 5 gives 0…15. The decimals follow the step: 0.1 gives 1 and 0.001
    // gives 3.
    const Caso casi[] = {
        {2.3, 9.3, 6, {0, 10, 2, 0}},
        {0, 10, 6, {0, 12, 2, 0}},            // a value on a tick: one tick more
        {0, 12, 6, {0, 15, 5, 0}},
        {0, 0.3, 6, {0, 0.4, 0.1, 1}},        // 0.3 / 0.1 falls just short of 3
        {-3.5, 7.25, 6, {-4, 8, 2, 0}},       // the tick below the lowest value
        {-3, -1, 6, {-4, 0, 1, 0}},           // nothing above 0: the top is 0
        {0, 0, 6, {0, 1, 1, 0}},
        {42, 42, 6, {0, 50, 10, 0}},
        {0, 1234567, 6, {0, 1500000, 500000, 0}},
        {0, 9.3, 1, {0, 10, 10, 0}},
        {0, 0.0042, 6, {0, 0.005, 0.001, 3}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::to_string(c.lowest) + " " + std::to_string(c.highest));
        const ValueScale s = valueScale(c.lowest, c.highest, c.most);
        EXPECT_DOUBLE_EQ(s.min, c.scale.min);
        EXPECT_DOUBLE_EQ(s.max, c.scale.max);
        EXPECT_DOUBLE_EQ(s.step, c.scale.step);
        EXPECT_EQ(s.decimals, c.scale.decimals);
    }
    // The percent scale always spans 0 to 100. With at most 6 steps it goes by 20, five steps.
    // With at most 3 it goes by 50, two steps.
    EXPECT_EQ(percentScale(6), (ValueScale{0, 100, 20, 0}));
    EXPECT_EQ(percentScale(3), (ValueScale{0, 100, 50, 0}));
}

} // namespace
