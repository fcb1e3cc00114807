/*
 * Table-driven checks that parseNamedParameters turns each :name outside literals, comments and
 * quoted identifiers into ?, and lists the names in order of appearance. A second test checks the
 * byte string TpbSet builds from a bit mask or a list of Tpb items.
 */
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <gtest/gtest.h>

using namespace melvorn::db;

namespace {

// Holds the input SQL, the SQL expected after rewriting, and the expected parameter names in
// order.
struct ParseCase
{
    const char *sql;
    const char *expected;
    std::vector<const char *> names;
};

class ParamParser : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParamParser, ReplacesNamesOutsideLiteralsCommentsAndQuotedNames)
{
    const ParseCase &c = GetParam();
    const ParsedSql p = parseNamedParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(p.sql, QString::fromUtf8(c.expected));
    std::vector<QString> names;
    for (const char *n : c.names)
        names.push_back(QString::fromUtf8(n));
    // Names are compared as a sequence, so a repeated name (NUM twice in the second case) must
    // appear once per use.
    EXPECT_EQ(p.names, names);
}

// Unquoted names come back upper-cased (:b_2 gives B_2, :à1 gives À1), while :"Mixed" keeps its
// case. A bare ? yields an empty name, so the names stay aligned with the placeholders. Text after
// an unterminated quote is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamParser,
    ::testing::Values(
        ParseCase{"SELECT * FROM T WHERE A=:A AND B = :b_2", "SELECT * FROM T WHERE A=? AND B = ?", {"A", "B_2"}},
        ParseCase{"UPDATE T SET X=:Num WHERE Y=:N OR Z=:num", "UPDATE T SET X=? WHERE Y=? OR Z=?", {"NUM", "N", "NUM"}},
        ParseCase{"SELECT ':A', 'it''s :B' FROM T WHERE C=:C", "SELECT ':A', 'it''s :B' FROM T WHERE C=?", {"C"}},
        ParseCase{"SELECT \"odd:name\" FROM T -- :X\nWHERE D=:D /* :Y */", "SELECT \"odd:name\" FROM T -- :X\nWHERE D=? /* :Y */", {"D"}},
        ParseCase{"SELECT CAST('10:30' AS TIME) FROM RDB$DATABASE", "SELECT CAST('10:30' AS TIME) FROM RDB$DATABASE", {}},
        ParseCase{"INSERT INTO T VALUES (?, :P)", "INSERT INTO T VALUES (?, ?)", {"", "P"}},
        ParseCase{"SELECT 1 FROM T WHERE A = :\"Mixed\"", "SELECT 1 FROM T WHERE A = ?", {"Mixed"}},
        ParseCase{"SELECT 'unterminated :A", "SELECT 'unterminated :A", {}},
        ParseCase{"SELECT a FROM t WHERE x=:à1", "SELECT a FROM t WHERE x=?", {"À1"}}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return "case" + std::to_string(info.index); });

TEST(TpbBytes, FollowTheStandardOrder)
{
    // An empty set gives no bytes at all, not even the leading 3.
    EXPECT_EQ(TpbSet().bytes(), QByteArray());
    // 132 is 128 + 4, so bits 2 and 7 are set and give the items 2 and 7 after the leading byte 3.
    EXPECT_EQ(TpbSet(132).bytes(), QByteArray("\x03\x02\x07", 3));
    EXPECT_EQ(kConcurrencyNowait, TpbSet(132));
    EXPECT_EQ((TpbSet{Tpb::Read, Tpb::Consistency}).bytes(), QByteArray("\x03\x01\x08", 3));
    // The items are written in ascending value, whatever order the list gives them in.
    EXPECT_EQ((TpbSet{Tpb::ReadCommitted, Tpb::RecVersion, Tpb::Nowait, Tpb::Write}).bytes(),
              QByteArray("\x03\x07\x09\x0f\x11", 5));
    QByteArray all("\x03", 1);
    for (char i = 1; i <= 20; ++i)
        all.append(i);
    // 0x1ffffe sets bits 1 to 20 and leaves bit 0 clear, so the expected bytes are 3 followed by 1
    // through 20.
    EXPECT_EQ(TpbSet(0x1ffffe).bytes(), all);
}

} // namespace
