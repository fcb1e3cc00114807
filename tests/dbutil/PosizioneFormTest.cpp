/*
 * Tests against a temporary database. ImpostaUpdateSQL builds UPDATE and INSERT text from a
 * BufferedQuery's field names. BufferedQuery posts edits and appends through that UpdateSql.
 * SalvaPosizioneForm and CaricaPosizioneForm store and restore a widget's geometry in STOPOS1, in
 * a row keyed by project, situation and user. A trigger bumps the WRITES generator on every insert
 * or update, so a test can show that saving unchanged geometry writes nothing.
 */
#include "dbutil/BufferedQuery.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/PosizioneForm.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "support/TempDatabase.h"
#include "Rows.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace melvorn;
using namespace melvorn::db;
using melvorn::test::DatabaseTest;
using melvorn::test::rows;
using melvorn::test::Rows;

namespace {

class PosizioneTest : public DatabaseTest
{
protected:
    // STOPOS1 is used below, so it must exist after TKVTGrid::CreaTabelle; SetUp adds only the
    // counter and its trigger.
    void SetUp() override
    {
        TKVTGrid::CreaTabelle(db());
        // Every row written counts one on WRITES.
        tmp.exec({QStringLiteral("CREATE GENERATOR WRITES"),
                  QStringLiteral("CREATE TRIGGER STOPOS1_WRITES FOR STOPOS1 AFTER INSERT OR UPDATE AS "
                                 "DECLARE X BIGINT; BEGIN X = GEN_ID(WRITES, 1); END")});
    }

    // Tests compare this counter with a value read earlier, never with an absolute number.
    std::int64_t writes() { return LeggiGeneratore(QStringLiteral("WRITES"), db(), 0); }
    // The rows are ordered by their three key columns, so the expected lists do not depend on
    // insertion order.
    Rows stored()
    {
        return rows(db(), QStringLiteral("SELECT CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, DIMY, "
                                         "INFO3 FROM STOPOS1 ORDER BY 1, 2, 3"));
    }
};

// ---------------------------------------------------------------- update object

TEST_F(PosizioneTest, UpdateObjectFromTheQuerysFields)
{
    Transaction t(db());
    BufferedQuery q(t);
    // The alias NOTA, not INFO5, is what appears in the generated SQL, and every field name is
    // upper-cased.
    q.setSql({QStringLiteral("SELECT CodiceProgetto, PosX, Info5 AS NOTA FROM \"STOPOS1\"")});
    UpdateSql u;
    // The mode is matched without regard to case ("update", "Insert", "UPDATE" all work), and each
    // call fills only the list for its own mode.
    ImpostaUpdateSQL(q, QStringLiteral("STOPOS1"), QStringLiteral("update"), u);
    EXPECT_EQ(u.modifySql, (QStringList{QStringLiteral("UPDATE \"STOPOS1\""), QStringLiteral("SET"),
                                        QStringLiteral("CODICEPROGETTO=:CODICEPROGETTO,"),
                                        QStringLiteral("POSX=:POSX,"), QStringLiteral("NOTA=:NOTA")}));
    EXPECT_TRUE(u.insertSql.isEmpty());
    ImpostaUpdateSQL(q, QStringLiteral("STOPOS1"), QStringLiteral("Insert"), u);
    EXPECT_EQ(u.insertSql,
              (QStringList{QStringLiteral("INSERT INTO \"STOPOS1\""), QStringLiteral("("),
                           QStringLiteral("CODICEPROGETTO,"), QStringLiteral("POSX,"), QStringLiteral("NOTA"),
                           QStringLiteral(")"), QStringLiteral("VALUES"), QStringLiteral("("),
                           QStringLiteral(":CODICEPROGETTO,"), QStringLiteral(":POSX,"), QStringLiteral(":NOTA"),
                           QStringLiteral(")")}));

    const UpdateSql before = u;
    // A DELETE mode leaves both lists exactly as they were.
    ImpostaUpdateSQL(q, QStringLiteral("STOPOS1"), QStringLiteral("DELETE"), u);
    EXPECT_EQ(u.modifySql, before.modifySql);
    EXPECT_EQ(u.insertSql, before.insertSql);
}

TEST_F(PosizioneTest, BufferedQueryPostsEditsAndAppendsThroughTheUpdateObject)
{
    tmp.exec(QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, INFO5) "
                            "VALUES (534, 1, 7, 10, 'x')"));
    Transaction t(db());
    BufferedQuery q(t);
    q.setSql({QStringLiteral("SELECT * FROM \"STOPOS1\""), QStringLiteral("WHERE CODICEPROGETTO=534")});
    UpdateSql u;
    ImpostaUpdateSQL(q, QStringLiteral("STOPOS1"), QStringLiteral("UPDATE"), u);
    ImpostaUpdateSQL(q, QStringLiteral("STOPOS1"), QStringLiteral("INSERT"), u);
    // The generated UPDATE has no WHERE, so the caller appends one that matches the single row by
    // its key.
    u.modifySql << QStringLiteral("WHERE (CodiceSituazione=1)") << QStringLiteral("AND (CodiceUtente=7)")
                << QStringLiteral("AND (CodiceProgetto=534)");
    q.setUpdateObject(&u);
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    q.edit();
    q.setValue(QStringLiteral("PosX"), 20);
    // The apostrophe reaches the table unchanged, as the final select shows.
    q.setValue(QStringLiteral("INFO5"), QStringLiteral("L'a"));
    q.post();
    q.append();
    q.setValue(QStringLiteral("CODICEPROGETTO"), 534);
    q.setValue(QStringLiteral("CODICESITUAZIONE"), 2);
    q.setValue(QStringLiteral("CODICEUTENTE"), 7);
    q.setValue(QStringLiteral("POSY"), -5);
    q.post();
    EXPECT_EQ(q.rowCount(), 2);
    // rows() reads in a transaction of its own, so the posts must be committed before it can see
    // them.
    t.commit();
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT CODICESITUAZIONE, POSX, POSY, INFO5 FROM STOPOS1 ORDER BY 1")),
              (Rows{"1|20|null|L'a", "2|null|-5|null"}));
}

TEST_F(PosizioneTest, FailedPostKeepsTheEditAndStoresNothing)
{
    Transaction t(db());
    BufferedQuery q(t);
    q.setSql({QStringLiteral("SELECT CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE FROM STOPOS1")});
    UpdateSql u;
    // "nullo" is not valid SQL, so post throws. The row stays in edit and is not added to the
    // query.
    u.insertSql = QStringList{QStringLiteral("nullo")};
    q.setUpdateObject(&u);
    q.open();
    q.append();
    q.setValue(QStringLiteral("CODICEPROGETTO"), 1);
    EXPECT_THROW(q.post(), DbError);
    EXPECT_TRUE(q.isEditing());
    EXPECT_EQ(q.rowCount(), 0);

    // A parameter that matches no field of the query also makes post throw; cancel then drops the
    // pending append.
    u.insertSql = QStringList{QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO) VALUES (:NESSUNO)")};
    EXPECT_THROW(q.post(), DbError);
    q.cancel();
    EXPECT_FALSE(q.isEditing());
    EXPECT_EQ(q.rowCount(), 0);
}

// ---------------------------------------------------------------- window positions

TEST_F(PosizioneTest, PositionIsStoredOnceAndRewrittenWhenTheWindowMoves)
{
    QWidget form;
    form.move(120, 80);
    form.resize(640, 480);
    // A row for user 8 with the same project and situation exists so the test can show it stays
    // untouched.
    tmp.exec(QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, "
                            "DIMY, INFO3) VALUES (534, 3, 8, 1, 2, 3, 4, 2)"));
    const std::int64_t before = writes();

    // The stored row shows the argument order: user 7, situation 3, then the database, then
    // project 534. INFO3 is left NULL.
    SalvaPosizioneForm(form, 7, 3, db(), 534);
    EXPECT_EQ(stored(), (Rows{"534|3|7|120|80|640|480|null",
                                     "534|3|8|1|2|3|4|2"}));
    EXPECT_EQ(writes(), before + 1);

    // The geometry is the same as the stored row, so the counter shows that no write took place.
    SalvaPosizioneForm(form, 7, 3, db(), 534);
    EXPECT_EQ(writes(), before + 1);

    form.resize(640, 500);
    // A size change alone rewrites the same row; no second row for user 7 appears.
    SalvaPosizioneForm(form, 7, 3, db(), 534);
    EXPECT_EQ(writes(), before + 2);
    EXPECT_EQ(stored(), (Rows{"534|3|7|120|80|640|500|null",
                                     "534|3|8|1|2|3|4|2"}));
}

TEST_F(PosizioneTest, ValuesBeyondTheColumnAreClampedInsteadOfFailing)
{
    QWidget form;
    // -40000 is clamped to -32768, and 40000 and 50000 to 32767, which is the SMALLINT range; 200
    // fits and is kept.
    form.move(-40000, 40000);
    form.resize(50000, 200);
    const std::int64_t before = writes();
    SalvaPosizioneForm(form, 7, 6, db(), 534);
    EXPECT_EQ(stored(), Rows{"534|6|7|-32768|32767|32767|200|null"});
    // The clamped values are what is compared next time.
    SalvaPosizioneForm(form, 7, 6, db(), 534);
    // With the clamped values stored, the second save finds nothing changed and the counter moves
    // only once.
    EXPECT_EQ(writes(), before + 1);
}

TEST_F(PosizioneTest, PositionIsRestoredFromItsOwnRowOnly)
{
    tmp.exec({QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, "
                             "DIMY) VALUES (534, 1, 7, 30, 40, 500, 300)"),
              QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, "
                             "DIMY) VALUES (534, 1, 8, 1, 1, 111, 111)"),
              QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY) "
                             "VALUES (534, 2, 7, 5, 6)")});
    QWidget form;
    form.move(10, 10);
    form.resize(200, 100);

    // No row exists for situation 9, so the form keeps its position and size.
    CaricaPosizioneForm(form, 7, 9, db(), 534);
    EXPECT_EQ(form.pos(), QPoint(10, 10));
    EXPECT_EQ(form.size(), QSize(200, 100));

    // Of the two rows for situation 1, only user 7's is used; user 8's 111x111 size is ignored.
    CaricaPosizioneForm(form, 7, 1, db(), 534);
    EXPECT_EQ(form.pos(), QPoint(30, 40));
    EXPECT_EQ(form.size(), QSize(500, 300));

    // A row without a size (written by another user of the table) moves only.
    CaricaPosizioneForm(form, 7, 2, db(), 534);
    EXPECT_EQ(form.pos(), QPoint(5, 6));
    // The size is still the 500x300 set by the previous load, because DIMX and DIMY are NULL in
    // this row.
    EXPECT_EQ(form.size(), QSize(500, 300));
}

TEST_F(PosizioneTest, MissingTablePassesTheEnginesError)
{
    // Without the table, both save and load throw the engine's DbError rather than doing nothing.
    tmp.exec(QStringLiteral("DROP TABLE STOPOS1"));
    QWidget form;
    EXPECT_THROW(SalvaPosizioneForm(form, 7, 1, db(), 534), DbError);
    EXPECT_THROW(CaricaPosizioneForm(form, 7, 1, db(), 534), DbError);
}

} // namespace
