/*
 * Tests the work-table helpers on real table files in a temporary folder. It covers the name that
 * follows a busy table's name, StatoTabella, and ChiudiEliminaTabella. StatoTabella reports on the
 * requested table and may switch the LocalTable to another name. The fixture builds tables with a
 * given number of rows and reopens them to count rows. A lock held by another process makes a
 * table busy.
 */
#include "dbutil/LocalTable.h"
#include "dbutil/WorkTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OtherProgramLock.h"

namespace melvorn::dbutil {
namespace {

using db::FieldKind;
using db::LocalTable;
using db::Value;

class WorkTablesTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Creates a one-field table (a 20-wide string) and fills it with rows of "x". It closes the
    // table so later opens start from the file.
    void makeTable(const QString &name, int rows)
    {
        LocalTable t(dir.path(), name);
        t.createTable({{QStringLiteral("Descrizione1"), FieldKind::String, 20}});
        t.open();
        for (int i = 0; i < rows; ++i)
            t.appendRow({QStringLiteral("x")});
        t.close();
    }

    // Opens the table afresh, so the count reflects what reached the file, not a handle under
    // test.
    int rowsOf(const QString &name)
    {
        LocalTable t(dir.path(), name);
        t.open();
        return t.rowCount();
    }

    // Each test gets its own empty folder, removed with the fixture.
    QTemporaryDir dir;
};

TEST(NomeTabellaSuccessivaTest, Names)
{
    // The cases expect a trailing number of two or more digits to be incremented (TMP99 gives
    // TMP100). Any other name keeps its first five characters and gains 01 (GRAFTMP gives GRAFT01,
    // R1 gives R101, TMP-5 gives TMP-501). Every result ends in upper-case .DB, even from a name
    // without an extension.
    const std::pair<const char *, const char *> cases[] = {
        {"TMP05.DB", "TMP06.DB"},   {"TMP99.DB", "TMP100.DB"},  {"TMP100.DB", "TMP101.DB"},
        {"RISPTAB.DB", "RISPT01.DB"}, {"GRAFTMP.DB", "GRAFT01.DB"}, {"GRAFT01.DB", "GRAFT02.DB"},
        {"tmp09.db", "tmp10.DB"},   {"SUMPROG", "SUMPR01.DB"},  {"R1.DB", "R101.DB"},
        {"AB.DB", "AB01.DB"},       {"X5A.DB", "X5A01.DB"},     {"TMP-5.DB", "TMP-501.DB"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(NomeTabellaSuccessiva(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(WorkTablesTest, MissingTable)
{
    LocalTable t(dir.path(), QStringLiteral("GRAFTMP.DB"));
    EXPECT_EQ(StatoTabella(t), QStringLiteral("Non Esiste"));
    EXPECT_EQ(t.tableName(), QStringLiteral("GRAFTMP.DB"));
    EXPECT_FALSE(t.isOpen());
}

TEST_F(WorkTablesTest, FreeTableIsOpenedExclusivelyAndEmptied)
{
    makeTable(QStringLiteral("GRAFTMP.DB"), 3);
    LocalTable t(dir.path(), QStringLiteral("GRAFTMP.DB"));
    t.open(); // an earlier shared use of our own is closed first
    EXPECT_EQ(StatoTabella(t), QStringLiteral("Esiste Libera"));
    EXPECT_EQ(t.tableName(), QStringLiteral("GRAFTMP.DB"));
    EXPECT_TRUE(t.isExclusive());
    EXPECT_EQ(t.rowCount(), 0);
    t.appendRow({QStringLiteral("nuova")});
    t.close();
    EXPECT_EQ(rowsOf(QStringLiteral("GRAFTMP.DB")), 1);
}

TEST_F(WorkTablesTest, BusyTableMovesToTheFirstAbsentName)
{
    makeTable(QStringLiteral("GRAFTMP.DB"), 3);
    // The table is made busy from outside this process, so StatoTabella finds it in use.
    test::LockInOtherProcess other(path(QStringLiteral("GRAFTMP.DB")), false);
    ASSERT_TRUE(other.locked());
    LocalTable t(dir.path(), QStringLiteral("GRAFTMP.DB"));
    EXPECT_EQ(StatoTabella(t), QStringLiteral("Esiste Occupata"));
    // The next name, GRAFT01.DB, does not exist, so the search stops there and nothing is opened
    // or created.
    EXPECT_EQ(t.tableName(), QStringLiteral("GRAFT01.DB"));
    EXPECT_FALSE(t.isOpen());
    EXPECT_FALSE(t.exists());
    EXPECT_EQ(rowsOf(QStringLiteral("GRAFTMP.DB")), 3); // the busy table is left as it was
}

TEST_F(WorkTablesTest, BusyTableMovesToTheFirstFreeNumberedTable)
{
    makeTable(QStringLiteral("GRAFTMP.DB"), 3);
    makeTable(QStringLiteral("GRAFT01.DB"), 2);
    makeTable(QStringLiteral("GRAFT02.DB"), 4);
    test::LockInOtherProcess first(path(QStringLiteral("GRAFTMP.DB")), false);
    test::LockInOtherProcess second(path(QStringLiteral("GRAFT01.DB")), false);
    ASSERT_TRUE(first.locked() && second.locked());
    LocalTable t(dir.path(), QStringLiteral("GRAFTMP.DB"));
    // The state tells about the first name, even though a later one was free.
    EXPECT_EQ(StatoTabella(t), QStringLiteral("Esiste Occupata"));
    // GRAFT01.DB is busy too, so the search goes on to GRAFT02.DB, which is free and is opened
    // exclusively and emptied of its four rows.
    EXPECT_EQ(t.tableName(), QStringLiteral("GRAFT02.DB"));
    EXPECT_TRUE(t.isExclusive());
    EXPECT_EQ(t.rowCount(), 0);
    t.close();
    EXPECT_EQ(rowsOf(QStringLiteral("GRAFT01.DB")), 2);
}

TEST_F(WorkTablesTest, ChiudiEliminaTabella)
{
    makeTable(QStringLiteral("GRAFTMP.DB"), 1);
    makeTable(QStringLiteral("GRAFT01.DB"), 1);

    LocalTable same(dir.path(), QStringLiteral("GRAFTMP.DB"));
    same.open();
    // The two names are compared without regard to case.
    ChiudiEliminaTabella(same, QStringLiteral("graftmp.db")); // same name: nothing happens
    EXPECT_TRUE(same.isOpen());
    same.close();
    EXPECT_TRUE(same.exists());

    LocalTable moved(dir.path(), QStringLiteral("GRAFT01.DB"));
    moved.openExclusive();
    // A table whose name differs from the requested one is closed and its file removed.
    ChiudiEliminaTabella(moved, QStringLiteral("GRAFTMP.DB"));
    EXPECT_FALSE(moved.isOpen());
    EXPECT_FALSE(moved.exists());

    LocalTable absent(dir.path(), QStringLiteral("GRAFT05.DB"));
    ChiudiEliminaTabella(absent, QStringLiteral("GRAFTMP.DB"));
    // Only the requested table is left: GRAFT01.DB was removed above, and the absent table caused
    // no removal.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("GRAFTMP.DB")});
}

} // namespace
} // namespace melvorn::dbutil
