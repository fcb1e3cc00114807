// Whole-row colours and the locate of a row on the grid's query, on a
// table longer than one page.

#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "grid/KVTGridModel.h"
#include "platform/Colori.h"
#include "support/TempDatabase.h"

#include <QBrush>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Inside Qt's namespace, when there is one, so gtest finds this printer for QColor and shows
// failing colours as #AARRGGBB.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor &c, std::ostream *os) { *os << c.name(QColor::HexArgb).toStdString(); }
QT_END_NAMESPACE

using namespace melvorn;

namespace {

// The colour the row callback gives active rows; the test expects it drawn as QColor(255, 255, 0).
constexpr std::uint32_t kGiallo = 0x0000FFFF;
constexpr int kRighe = 600; // more than two pages

// The grid gets its query directly through SetSorgenteDati rather than through ImpostaGriglia; the
// statement orders by ID itself.
class KVTGridRighe : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        // ATTIVO is MOD(ID, 2), so odd IDs are active and even ones are not; NOME is 'Riga '
        // followed by the ID.
        tmp.exec({QStringLiteral("CREATE TABLE T (ID Integer NOT NULL PRIMARY KEY, ATTIVO Smallint, NOME Varchar(20))"),
                  QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
                                 " INSERT INTO T VALUES (:I, MOD(:I, 2), 'Riga ' || :I); I = I + 1; END END")
                      .arg(kRighe)});
        TKVTGrid::CreaTabelle(db());
        query = std::make_unique<TIBQuery>(db(), tr);
        griglia = new TKVTGrid(&finestra);
        (new QVBoxLayout(&finestra))->addWidget(griglia);
        finestra.resize(600, 300);
        query->SQL = QStringList{QStringLiteral("SELECT * FROM T ORDER BY ID")};
        griglia->SetSorgenteDati(query.get());
        finestra.show();
        query->Open();
    }
    void TearDown() override { query->Close(); }

    QModelIndex cella(int riga, const char *campo) const
    {
        return griglia->model()->index(riga, query->FieldIndex(QString::fromLatin1(campo)));
    }

    // Declared before query so it exists when SetUp makes the query; finestra is declared after
    // query, so it is destroyed first and takes the grid with it.
    db::Transaction tr{db(), db::kConcurrencyNowait};
    std::unique_ptr<TIBQuery> query;
    QWidget finestra;
    TKVTGrid *griglia = nullptr;
};

TEST_F(KVTGridRighe, LocateReadsFurtherPagesUntilTheRowComes)
{
    ASSERT_EQ(query->RecordCount(), TIBQuery::RighePerPagina);
    griglia->setCurrentIndex(cella(0, "NOME"));
    int spostamenti = 0;
    // Counts the query's moves; the locate must make exactly one, however many pages it reads.
    query->AfterScroll = [&](TIBQuery &) { ++spostamenti; };

    EXPECT_TRUE(griglia->Locate(QStringLiteral("ID"), 520));
    // RecNo counts from zero, so ID 520 on an answer ordered by ID sits at 519.
    EXPECT_EQ(query->RecNo(), 519);
    EXPECT_EQ(query->FieldByName(QStringLiteral("NOME")), db::Value(QStringLiteral("Riga 520")));
    // Reading stops with the page that holds row 520: three pages, or the whole 600 rows if three
    // pages would be more.
    EXPECT_EQ(query->RecordCount(), 3 * TIBQuery::RighePerPagina > kRighe ? kRighe : 3 * TIBQuery::RighePerPagina);
    // The grid follows, in the column it was on.
    EXPECT_EQ(griglia->currentIndex(), cella(519, "NOME"));
    EXPECT_EQ(spostamenti, 1);

    // Texts compare exactly; a row read already is found without reading.
    EXPECT_TRUE(query->Locate(QStringLiteral("nome"), QStringLiteral("Riga 3")));
    EXPECT_EQ(query->RecNo(), 2);

    // Not there: the whole answer has been read and the current row stays.
    griglia->setCurrentIndex(cella(10, "ID"));
    EXPECT_FALSE(griglia->Locate(QStringLiteral("ID"), 9999));
    // A lowercase field name was found above while a lowercase value is not, so names match
    // without regard to case and values with it.
    EXPECT_FALSE(griglia->Locate(QStringLiteral("NOME"), QStringLiteral("riga 3")));
    EXPECT_FALSE(griglia->Locate(QStringLiteral("NESSUNO"), 1));
    // The failed search for 9999 read the answer to its end.
    EXPECT_EQ(query->RecordCount(), kRighe);
    EXPECT_EQ(query->RecNo(), 10);
    EXPECT_EQ(griglia->currentIndex(), cella(10, "ID"));

    query->Close();
    // On a closed query Locate returns false.
    EXPECT_FALSE(griglia->Locate(QStringLiteral("ID"), 1));
}

TEST_F(KVTGridRighe, RowsTakeTheColourTheWindowGivesAndKeepItWhenCurrent)
{
    auto *modello = dynamic_cast<TKVTGridModel *>(griglia->model());
    ASSERT_NE(modello, nullptr);
    const QPalette &tavolozza = griglia->palette();
    const int nome = query->FieldIndex(QStringLiteral("NOME"));
    modello->SetColore(nome, 0x000000FF); // a column colour: red

    // Before: the column's colour, the view's text colour.
    EXPECT_EQ(cella(0, "NOME").data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    // There is no foreground brush at all until a row colour exists.
    EXPECT_FALSE(cella(0, "NOME").data(Qt::ForegroundRole).isValid());

    // Row 0 is ID 1 with ATTIVO 1 and row 1 is ID 2 with ATTIVO 0; the row colour wins over NOME's
    // column colour, clWindow shows as the palette's Base, and the text turns black.
    griglia->SetColoreRiga([](const TIBQuery &q, int riga) -> std::optional<std::uint32_t> {
        return q.Valore(riga, q.FieldIndex(QStringLiteral("ATTIVO"))).toInt64() == 1 ? kGiallo : colori::clWindow;
    });
    // ID 1 is active (yellow), ID 2 is not (the window colour), over the column colour.
    for (const char *campo : {"ID", "NOME"}) {
        SCOPED_TRACE(campo);
        EXPECT_EQ(cella(0, campo).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
        EXPECT_EQ(cella(1, campo).data(Qt::BackgroundRole).value<QBrush>().color(),
                  tavolozza.color(QPalette::Base));
        EXPECT_EQ(cella(0, campo).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        EXPECT_EQ(cella(1, campo).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    }
    // Rows read later are coloured too.
    query->CaricaTutto();
    // ID 600 is even, so the last row takes the window colour.
    EXPECT_EQ(cella(kRighe - 1, "ID").data(Qt::BackgroundRole).value<QBrush>().color(),
              tavolozza.color(QPalette::Base));

    // The current cell is drawn in its row's colour, not the selection's.
    auto colorePresso = [&](const QModelIndex &i) {
        // Scrolls first so the cell is painted, then samples a pixel just inside its lower-left
        // corner, away from the text.
        griglia->scrollTo(i);
        const QImage immagine = griglia->viewport()->grab().toImage();
        const QRect r = griglia->visualRect(i);
        return immagine.pixelColor(r.left() + 2, r.bottom() - 1);
    };
    griglia->setCurrentIndex(cella(0, "NOME"));
    // The cell is selected, yet its pixel shows the row colour.
    EXPECT_TRUE(griglia->selectionModel()->isSelected(cella(0, "NOME")));
    EXPECT_EQ(colorePresso(cella(0, "NOME")), QColor(255, 255, 0));
    griglia->setCurrentIndex(cella(1, "ID"));
    EXPECT_EQ(colorePresso(cella(1, "ID")), tavolozza.color(QPalette::Base));
    // Guards the check above: if Base and Highlight were equal, that check would prove nothing.
    EXPECT_NE(tavolozza.color(QPalette::Base), tavolozza.color(QPalette::Highlight));
}

} // namespace
