/*
 * Checks the schema scripts. splitStatements is run on hand-written scripts. The embedded
 * external-table script is compared with its file, with the names it creates, with the shape of
 * its statements and with its effect on a fresh database. A parameterized suite feeds each
 * SplitCase script to splitStatements and compares the whole resulting list. A last test applies
 * the users-database statements to a fresh database and counts the created tables and generator in
 * the system tables.
 */
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"

#include "schema/ExternalTables.h"
#include "schema/UsersDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

// gtest prints QString values through this overload, quoted, instead of as raw bytes.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using melvorn::schema::externalTablesSql;
using melvorn::schema::externalTablesStatements;
using melvorn::schema::splitStatements;

namespace {

// One splitting case. The name becomes the test's name suffix, the script is decoded as UTF-8, and
// expected is the exact statement list in order.
struct SplitCase
{
    const char *name;
    const char *script;
    QStringList expected;
};

class SplitStatements : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitStatements, GivesTheStatementsWithoutComments)
{
    EXPECT_EQ(splitStatements(QString::fromUtf8(GetParam().script)), GetParam().expected);
}

// The cases pin down these rules. A statement ends only at a semicolon that closes its line, and
// trailing spaces are allowed. Line and block comments vanish even when they hold semicolons, and
// leave no blank lines; an inline block comment becomes one space. Quoted strings and quoted
// identifiers keep their dashes and semicolons. A last statement without a semicolon still counts.
// A script of only comments gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStatements,
    ::testing::Values(
        SplitCase{"LineEnds", "CREATE GENERATOR A;\nCREATE GENERATOR B;\n",
                  {"CREATE GENERATOR A", "CREATE GENERATOR B"}},
        SplitCase{"CommentsGoEvenWithSemicolons",
                  "-- heading;\nCREATE TABLE T (\n  -- why;\n  A Integer, -- note;\n\n  B Integer\n); -- done\n",
                  {"CREATE TABLE T (\n  A Integer,\n  B Integer\n)"}},
        SplitCase{"SemicolonInsideALineDoesNotSplit", "SELECT 1; SELECT 2\n;\n",
                  {"SELECT 1; SELECT 2"}},
        SplitCase{"QuotesKeepTheirText",
                  "INSERT INTO T VALUES('a;\n-- b  ', 'it''s;');\nCREATE TABLE \"X--Y;\" (A Integer);\n",
                  {"INSERT INTO T VALUES('a;\n-- b  ', 'it''s;')", "CREATE TABLE \"X--Y;\" (A Integer)"}},
        SplitCase{"BlockComments", "/* first;\nsecond; */\nCREATE /* x; */INDEX I/**/ON T (A);\n",
                  {"CREATE INDEX I ON T (A)"}},
        SplitCase{"CrLfAndNoFinalSemicolon", "CREATE GENERATOR A;   \r\n\r\nCREATE GENERATOR B\r\n",
                  {"CREATE GENERATOR A", "CREATE GENERATOR B"}},
        SplitCase{"NothingButComments", "-- only;\n/* talk; */\n\n", {}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

TEST(ExternalTables, EmbeddedTextIsTheFileOnDisk)
{
    // The path comes from a macro. The test fails if the embedded text differs from the file's
    // UTF-8 content at all.
    QFile file(QStringLiteral(MELVORN_EXTERNAL_TABLES_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << MELVORN_EXTERNAL_TABLES_FILE;
    EXPECT_EQ(externalTablesSql(), QString::fromUtf8(file.readAll()));
}

// The names the access classes, the fixtures and the demo rely on.
TEST(ExternalTables, CreatesExactlyTheExpectedTablesAndGenerators)
{
    const QSet<QString> expectedTables{
        "ZEMDIP", "ZEMDIP_GIUST", "ZEMDIP_PRESENZE", "MELVORNLOG", "MELVORNCONTROL",
        "MELVORNTIME", "ORDC", "CLIENTI", "RET_VEICOLI", "ZEMLISTA",
        "ZEMXLSTEMPLATE", "ZEMXLSWORKSHEETS", "ZEMXLSFIELD", "STOQUER"};
    const QSet<QString> expectedGenerators{
        "ID_ZEMDIP_COUNTER", "ID_ZEMDIP_PRESENZE_COUNTER", "ID_MELVORNLOG_COUNTER",
        "ID_MELVORNTIME_COUNTER", "ID_ZEMLISTA_COUNTER", "IDZEMXLSTEMPLATECOUNTER",
        "IDZEMXLSWORKSHEETSCOUNTER", "IDZEMXLSFIELDCOUNTER", "CODICETABXCOUNTER"};

    // Every statement must start with CREATE TABLE, INDEX or GENERATOR followed by a name. Indexes
    // pass but are not collected. Names are compared as sets, so their order is not checked.
    const QRegularExpression create(QStringLiteral(R"(^CREATE (TABLE|INDEX|GENERATOR) (\w+)\b)"));
    QSet<QString> tables;
    QSet<QString> generators;
    for (const QString &statement : externalTablesStatements()) {
        const auto m = create.match(statement);
        ASSERT_TRUE(m.hasMatch()) << statement.toStdString();
        if (m.captured(1) == QLatin1String("TABLE"))
            tables << m.captured(2);
        else if (m.captured(1) == QLatin1String("GENERATOR"))
            generators << m.captured(2);
    }
    EXPECT_EQ(tables, expectedTables);
    EXPECT_EQ(generators, expectedGenerators);
}

TEST(ExternalTables, StatementsCarryNoCommentsAndNoLongIdentifiers)
{
    // Every word-like token, keywords included, is measured, and none may exceed 31 characters.
    // Statements must also keep no line comment and no trailing semicolon from splitting.
    const QRegularExpression word(QStringLiteral(R"([A-Za-z_][A-Za-z0-9_$]*)"));
    for (const QString &statement : externalTablesStatements()) {
        EXPECT_FALSE(statement.contains(QLatin1String("--"))) << statement.toStdString();
        EXPECT_FALSE(statement.endsWith(QLatin1Char(';'))) << statement.toStdString();
        for (const auto &m : word.globalMatch(statement))
            EXPECT_LE(m.capturedLength(), 31) << m.captured().toStdString();
    }
}

} // namespace

TEST(ExternalTables, ApplyToAFreshDatabase)
{
    melvorn::test::TempDatabase tmp;
    tmp.applyExternalTables();
    melvorn::db::Transaction tr(tmp.db());
    melvorn::db::Statement st(tr, QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ZEMDIP_PRESENZE'"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    // The count comes from the system table of fields, so adding or dropping a column of
    // ZEMDIP_PRESENZE in the script changes it from 57.
    EXPECT_EQ(st.field(0).asInt(), 57);
}

TEST(HostTables, TheUsersDatabaseAppliesToAFreshDatabase)
{
    melvorn::test::TempDatabase users;
    users.exec(melvorn::schema::usersDatabaseStatements());
    // Returns -1 when the query yields no row, so a failed fetch cannot pass as a count.
    auto count = [](melvorn::test::TempDatabase &db, const char *sql) {
        melvorn::db::Transaction tr(db.db());
        melvorn::db::Statement st(tr, QString::fromLatin1(sql));
        st.execute();
        return st.fetch() ? st.field(0).asInt() : -1;
    };
    // All three named tables must exist. The generator is checked separately below.
    EXPECT_EQ(count(users, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                           "('UTENTI', 'TABQUORVEL', 'NELPOLOGFUNZ')"),
              3);
    EXPECT_EQ(count(users, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'ID_NELPOLOGFUNZ_COUNTER'"), 1);
}
