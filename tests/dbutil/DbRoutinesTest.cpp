/*
 * Tests the free routines of DbRoutines. They cover transaction factories and their parameter
 * sets, and lookups of tables and generators in the system tables. They also cover row counts for
 * tables, SELECT texts and prepared statements, generator reads with a step, and running a list of
 * statements. The rest converts values to SQL literals and column kinds to field-type codes.
 * Before each test, DbRoutinesTest builds the five-row table ORDC, one row NULL except its key,
 * and the generator ID_ORDC_COUNTER. Many tests finish with openTransactions, so a routine that
 * starts its own transaction must also end it. A second attachment holds locks or uncommitted work
 * that the routines must neither wait for nor see.
 */
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/FormatSettings.h"
#include "support/TempDatabase.h"
#include "Rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace melvorn;
using namespace melvorn::db;
using melvorn::test::DatabaseTest;
using melvorn::test::rows;
using melvorn::test::Rows;

namespace {

class DbRoutinesTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // NUM runs 10, 20, 30, 40 and NULL, and PESO 1.0, 1.5, 2.0, 0.5 and NULL; the worked
        // counts below rely on these values.
        tmp.exec({QStringLiteral("CREATE TABLE ORDC (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                                 "GIORNO DATE, PESO DOUBLE PRECISION, NUM INTEGER)"),
                  QStringLiteral("CREATE GENERATOR ID_ORDC_COUNTER"),
                  QStringLiteral("INSERT INTO ORDC VALUES (1, 'Rossi', '2024-03-01', 1.0, 10)"),
                  QStringLiteral("INSERT INTO ORDC VALUES (2, 'L''Aquila', '2024-03-05', 1.5, 20)"),
                  QStringLiteral("INSERT INTO ORDC VALUES (3, 'Bianchi', '2024-03-10', 2.0, 30)"),
                  QStringLiteral("INSERT INTO ORDC VALUES (4, 'Verdi', '2024-02-28', 0.5, 40)"),
                  QStringLiteral("INSERT INTO ORDC VALUES (5, NULL, NULL, NULL, NULL)")});
    }

    // Transactions of this attachment still open, besides the one asking.
    int openTransactions()
    {
        // The query runs in a transaction of its own, so one is subtracted to count only the
        // others.
        return std::stoi(rows(db(), QStringLiteral("SELECT COUNT(*) - 1 FROM MON$TRANSACTIONS "
                                                   "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                             .at(0));
    }
};

// ---------------------------------------------------------------- transactions

TEST_F(DbRoutinesTest, TransactionsGetTheirParameterSetsAndStartAsDocumented)
{
    // TpbSet(132) compares equal to kConcurrencyNowait. The nowait and read factories use the same
    // bits, but only the read one is returned not yet started.
    const auto t = CreaTransazione(db(), TpbSet(132));
    EXPECT_TRUE(t->isActive());
    EXPECT_EQ(t->params(), kConcurrencyNowait);
    const auto def = CreaTransazione(db(), TpbSet(0));
    EXPECT_TRUE(def->isActive());
    EXPECT_EQ(def->params().bits(), 0u);
    const auto nowait = CreaTransazioneNowait(db());
    EXPECT_TRUE(nowait->isActive());
    EXPECT_EQ(nowait->params().bits(), 132u);
    const auto read = CreaTransazioneLettura(db());
    EXPECT_FALSE(read->isActive());
    EXPECT_EQ(read->params().bits(), 132u);
}

TEST_F(DbRoutinesTest, NowaitTransactionFailsAtOnceOnARowHeldElsewhere)
{
    // The second attachment holds an uncommitted update of row 1.
    const auto other = tmp.attachAnother();
    Transaction holder(*other);
    Statement hold(holder, QStringLiteral("UPDATE ORDC SET NUM = 99 WHERE ID = 1"));
    hold.execute();

    // The nowait transaction gets a lock conflict at once instead of waiting for the holder.
    const auto t = CreaTransazioneNowait(db());
    Statement upd(*t, QStringLiteral("UPDATE ORDC SET NUM = 98 WHERE ID = 1"));
    try {
        upd.execute();
        FAIL() << "the update did not fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
}

TEST_F(DbRoutinesTest, SettingParametersRollsBackTheActiveTransaction)
{
    Transaction t(db());
    Statement ins(t, QStringLiteral("INSERT INTO ORDC (ID) VALUES (6)"));
    ins.execute();
    // Changing the parameters rolls back the running transaction, so row 6 disappears and the
    // count stays at 5.
    ImpostaParametriTransazione(t, TpbSet(132));
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.params(), kConcurrencyNowait);
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT COUNT(*) FROM ORDC")), Rows{"5"});
}

// ---------------------------------------------------------------- existence

TEST_F(DbRoutinesTest, TablesAreFoundByTheirExactName)
{
    // Names match exactly: lower case, an apostrophe, an empty name and a 40-character name all
    // find nothing, and none of them may raise an error.
    const struct
    {
        QString name;
        bool found;
    } cases[] = {
        {QStringLiteral("ORDC"), true},
        {QStringLiteral("ordc"), false},
        {QStringLiteral("CLIENTI"), false},
        {QStringLiteral("L'ORDC"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("ORDC").repeated(10), false},
    };
    // All four variants must agree, and none may leave a transaction open.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(EsisteTabella(c.name, db()), c.found);
        EXPECT_EQ(TabellaEsistente(db(), c.name), c.found);
        Transaction t(db());
        EXPECT_EQ(EsisteTabellaTrans(c.name, t), c.found);
        EXPECT_EQ(TabellaEsistenteTrans(t, c.name), c.found);
    }
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(DbRoutinesTest, ExistenceAnswersAsEachTransactionSeesTheSystemTable)
{
    Transaction creator(db());
    Statement ddl(creator, QStringLiteral("CREATE TABLE NUOVA (X INTEGER)"));
    ddl.execute();

    // The uncommitted table is visible only inside the transaction that created it; the other
    // routines use transactions of their own and see it only after the commit.
    EXPECT_TRUE(EsisteTabellaTrans(QStringLiteral("NUOVA"), creator));
    EXPECT_FALSE(EsisteTabella(QStringLiteral("NUOVA"), db()));
    const auto other = tmp.attachAnother();
    EXPECT_FALSE(TabellaEsistente(*other, QStringLiteral("NUOVA")));

    creator.commit();
    EXPECT_TRUE(EsisteTabella(QStringLiteral("NUOVA"), db()));
    EXPECT_TRUE(TabellaEsistente(*other, QStringLiteral("NUOVA")));
}

TEST_F(DbRoutinesTest, ExistenceInAGivenTransactionStartsItAndLeavesItActive)
{
    Transaction t(db(), kConcurrencyNowait);
    // A lookup in a given transaction starts it and leaves it active; generator names also match
    // exactly.
    EXPECT_TRUE(EsisteGeneratore(QStringLiteral("ID_ORDC_COUNTER"), t));
    EXPECT_TRUE(t.isActive());
    EXPECT_FALSE(EsisteGeneratore(QStringLiteral("ID_ORDC"), t));
    EXPECT_FALSE(EsisteGeneratore(QStringLiteral("id_ordc_counter"), t));
}

// ---------------------------------------------------------------- counts

TEST_F(DbRoutinesTest, CountsOfTablesAndSelectTexts)
{
    EXPECT_EQ(ContaRecord(db(), QStringLiteral("ORDC")), 5);
    Transaction t(db());
    EXPECT_EQ(ContaRecordTrans(t, QStringLiteral("ORDC")), 5);
    // NUM > 15 matches 20, 30 and 40, giving 3; the NULL row is not counted.
    EXPECT_EQ(ContaRecordSQL(QStringLiteral("SELECT * FROM ORDC WHERE NUM > 15"), t), 3);
    // The lines are joined before running, so a trailing comment does not swallow the rest; only
    // L'Aquila matches.
    EXPECT_EQ(ContaRecordQuery({QStringLiteral("SELECT *"), QStringLiteral("FROM ORDC"),
                                QStringLiteral("WHERE NOME = 'L''Aquila' -- a comment ending the text")},
                               t),
              1);
    // A text with a colon goes to the engine as written.
    EXPECT_EQ(ContaRecordSQL(QStringLiteral("SELECT * FROM ORDC WHERE NOME <> 'a:NUM'"), t), 4);
}

TEST_F(DbRoutinesTest, CountOfATableNeitherWaitsForNorSeesAnotherUsersWork)
{
    const auto other = tmp.attachAnother();
    Transaction writer(*other);
    Statement ins(writer, QStringLiteral("INSERT INTO ORDC (ID) VALUES (6)"));
    ins.execute();
    Statement upd(writer, QStringLiteral("UPDATE ORDC SET NUM = 0"));
    upd.execute();
    // The other attachment's insert and update are uncommitted; the count neither waits on the
    // locked rows nor sees row 6, so it stays 5.
    EXPECT_EQ(ContaRecord(db(), QStringLiteral("ORDC")), 5);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(DbRoutinesTest, CountWithParametersBindsTheStatementsValues)
{
    using Setter = std::function<void(Statement &)>;
    const struct
    {
        const char *what;
        QString sql;
        Setter set;
        std::int64_t expected;
    } cases[] = {
        {"date and float", QStringLiteral("SELECT * FROM ORDC WHERE GIORNO >= :D AND PESO <= :N"),
         [](Statement &s) {
             s.param(QStringLiteral("D")) = QDate(2024, 3, 1);
             s.param(QStringLiteral("N")) = 1.5;
         },
         2},
        {"a name that begins another", QStringLiteral("SELECT * FROM ORDC WHERE PESO < :N AND NUM > :NUM"),
         [](Statement &s) {
             s.param(QStringLiteral("N")) = 1.5;
             s.param(QStringLiteral("NUM")) = 15;
         },
         1},
        {"names in other case and an apostrophe", QStringLiteral("SELECT * FROM ORDC WHERE NOME = :Nome OR ID = :id"),
         [](Statement &s) {
             s.param(QStringLiteral("nome")) = QStringLiteral("L'Aquila");
             s.param(QStringLiteral("ID")) = 3;
         },
         2},
        {"a parameter name inside a literal", QStringLiteral("SELECT * FROM ORDC WHERE NOME <> ':N' AND ID > :N"),
         [](Statement &s) { s.param(QStringLiteral("N")) = 2; }, 2},
        {"a NULL value", QStringLiteral("SELECT * FROM ORDC WHERE GIORNO IS NULL OR GIORNO < :D"),
         [](Statement &s) { s.param(QStringLiteral("D")).setNull(); }, 1},
        {"a time stamp", QStringLiteral("SELECT * FROM ORDC WHERE CAST(GIORNO AS TIMESTAMP) > :T"),
         [](Statement &s) { s.param(QStringLiteral("T")) = QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59, 500)); },
         2},
        {"positional parameters sent as written",
         QStringLiteral("SELECT * FROM ORDC WHERE ID > ? AND NOME <> 'x:Y'"),
         [](Statement &s) {
             // With parsing off, ? is bound by position and 'x:Y' is left alone; ID > 3 leaves row
             // 4, since row 5's NULL name fails the <>.
             s.setParseParams(false);
             s.param(0) = 3;
         },
         1},
        {"not prepared", QStringLiteral("SELECT * FROM ORDC"), [](Statement &) {}, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Transaction t(db(), kConcurrencyNowait);
        Statement st(t, c.sql);
        c.set(st);
        // The count must equal the number of rows the statement fetches itself.
        EXPECT_EQ(ContaRecordConParametri(st), c.expected);
        // The same number the statement itself returns.
        st.execute();
        std::int64_t fetched = 0;
        while (st.fetch())
            ++fetched;
        EXPECT_EQ(fetched, c.expected);
    }
}

TEST_F(DbRoutinesTest, CountWithParametersRunsInTheStatementsTransactionBesideItsOpenCursor)
{
    Transaction t(db(), kConcurrencyNowait);
    // Row 6 is uncommitted in t, and the count runs in t, so it sees NUM 30, 40 and 60 and returns
    // 3.
    Statement ins(t, QStringLiteral("INSERT INTO ORDC (ID, NUM) VALUES (6, 60)"));
    ins.execute();
    Statement st(t, QStringLiteral("SELECT ID FROM ORDC WHERE NUM >= :NUM ORDER BY ID"));
    st.param(QStringLiteral("NUM")) = 30;
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(ContaRecordConParametri(st), 3);
    // Counting does not disturb the open cursor: it still yields 3 and then 4.
    EXPECT_EQ(st.field(0).asInt(), 3);
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.field(0).asInt(), 4);
}

// ---------------------------------------------------------------- generators

TEST_F(DbRoutinesTest, GeneratorReadsStepAndEndTheirTransactions)
{
    // The generator starts at 0: a step of 1 gives 1, then a step of 10 gives 11.
    EXPECT_EQ(LeggiGeneratore(QStringLiteral("ID_ORDC_COUNTER"), db(), 1), 1);
    EXPECT_EQ(LeggiGeneratore(QStringLiteral("ID_ORDC_COUNTER"), db(), 10), 11);
    EXPECT_EQ(openTransactions(), 0);
    // The rollback does not undo the step.
    EXPECT_EQ(LeggiGenID(db(), QStringLiteral("ID_ORDC_COUNTER"), 1), 12);
    EXPECT_EQ(LeggiGenID(db(), QStringLiteral("ID_ORDC_COUNTER"), 0), 12);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(DbRoutinesTest, GeneratorIdOutside32BitsIsRefused)
{
    const QString gen = QStringLiteral("ID_ORDC_COUNTER");
    tmp.exec(QStringLiteral("SET GENERATOR ID_ORDC_COUNTER TO 2147483646"));
    // 2147483646 + 1 is the largest 32-bit value and is accepted.
    EXPECT_EQ(LeggiGenID(db(), gen, 1), 2147483647);
    try {
        // The next step reaches 2147483648, which is refused with a message, although the
        // generator has still advanced, as the 64-bit read at the end shows.
        LeggiGenID(db(), gen, 1);
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Il valore 2147483648 del generatore ID_ORDC_COUNTER supera i limiti di un numero "
                                 "intero a 32 bit"));
    }
    EXPECT_EQ(LeggiGeneratore(gen, db(), 0), 2147483648LL);

    tmp.exec(QStringLiteral("SET GENERATOR ID_ORDC_COUNTER TO -2147483647"));
    // -2147483647 - 1 is the smallest 32-bit value and is accepted; one more step down throws.
    EXPECT_EQ(LeggiGenID(db(), gen, -1), -2147483647 - 1);
    EXPECT_THROW(LeggiGenID(db(), gen, -1), DbError);
    EXPECT_EQ(openTransactions(), 0);
}

TEST_F(DbRoutinesTest, MissingGeneratorPassesTheEnginesError)
{
    // A missing generator throws the engine's DbError and leaves no transaction open.
    EXPECT_THROW(LeggiGenID(db(), QStringLiteral("ID_NONE"), 1), DbError);
    EXPECT_THROW(LeggiGeneratore(QStringLiteral("ID_NONE"), db(), 1), DbError);
    EXPECT_EQ(openTransactions(), 0);
}

// ---------------------------------------------------------------- scripts

// Later statements use what earlier ones made; a failure stops the rest and
// leaves what was run before it.
TEST_F(DbRoutinesTest, ScriptRunsStatementsInOrderAndStopsAtAFailure)
{
    // The third statement fails on a missing table. The first two stay done, with ':NOPARAM'
    // stored as text and not treated as a parameter, while the fourth never runs.
    EXPECT_THROW(runStatements(db(), {QStringLiteral("CREATE TABLE SCRIPT (N INTEGER, T VARCHAR(10))"),
                                      QStringLiteral("INSERT INTO SCRIPT VALUES (1, ':NOPARAM')"),
                                      QStringLiteral("INSERT INTO NESSUNA VALUES (2)"),
                                      QStringLiteral("INSERT INTO SCRIPT VALUES (3, 'x')")}),
                 DbError);
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT N, T FROM SCRIPT")), Rows({"1|:NOPARAM"}));
    EXPECT_EQ(openTransactions(), 0);
}

// ---------------------------------------------------------------- literals

TEST(Literals, ValuesAsSqlText)
{
    const struct
    {
        Value value;
        QString text;
    } cases[] = {
        {Value(), QStringLiteral("NULL")},
        {Value(QDate(2024, 3, 5)), QStringLiteral("'03/05/2024'")},
        {Value(Time::fromHms(8, 5, 3, 2500)), QStringLiteral("'08:05:03.250'")},
        {Value(Timestamp{QDate(2024, 12, 31), Time::fromHms(23, 59, 58, 10)}),
         QStringLiteral("'12/31/2024 23:59:58.001'")},
        {Value(1.5), QStringLiteral("1.5")},
        {Value(-0.25), QStringLiteral("-0.25")},
        {Value(42), QStringLiteral("'42'")},
        {Value(Decimal{1250, 2}), QStringLiteral("'12.50'")},
        {Value(QStringLiteral("L'Aquila")), QStringLiteral("'L''Aquila'")},
        {Value(QStringLiteral("''")), QStringLiteral("''''''")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LetteraleSQL(c.value), c.text) << c.text.toStdString();
    EXPECT_EQ(DataSQL(QDate(2024, 3, 5)), QStringLiteral("'03/05/2024'"));
    EXPECT_EQ(TestoSQL(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
}

TEST(Literals, DateSeparatorsDoNotFollowTheProcessSettings)
{
    const format::FormatSettings saved = format::settings();
    // The process-wide separators are changed, and restored right after, to show that the SQL
    // texts keep '/' and ':' regardless.
    format::settings().dateSeparator = QLatin1Char('.');
    format::settings().timeSeparator = QLatin1Char('.');
    const QString date = DataSQL(QDate(2024, 3, 5));
    const QString stamp = LetteraleSQL(Value(Timestamp{QDate(2024, 3, 5), Time::fromHms(8, 5, 3)}));
    format::settings() = saved;
    EXPECT_EQ(date, QStringLiteral("'03/05/2024'"));
    EXPECT_EQ(stamp, QStringLiteral("'03/05/2024 08:05:03.000'"));
}

TEST_F(DbRoutinesTest, LiteralsReadBackAsTheirValues)
{
    const Value values[] = {Value(QDate(2024, 3, 5)), Value(Time::fromHms(8, 5, 3, 2500)),
                            Value(Timestamp{QDate(2024, 12, 31), Time::fromHms(23, 59, 58, 10)}),
                            Value(QStringLiteral("L'Aquila ''")), Value(1.5)};
    const QString types[] = {QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"),
                             QStringLiteral("VARCHAR(20)"), QStringLiteral("DOUBLE PRECISION")};
    for (size_t i = 0; i < std::size(values); ++i) {
        // Casting each literal back to its type must give the same text as the value's own
        // toString.
        const QString sql =
            QStringLiteral("SELECT CAST(%1 AS %2) FROM RDB$DATABASE").arg(LetteraleSQL(values[i]), types[i]);
        EXPECT_EQ(rows(db(), sql), Rows{values[i].toString().toStdString()}) << sql.toStdString();
    }
}

TEST_F(DbRoutinesTest, FieldTypeCodesOfRealColumns)
{
    tmp.exec(QStringLiteral(
        "CREATE TABLE TIPI (S VARCHAR(10), C CHAR(3), SI SMALLINT, I INTEGER, BI BIGINT, F FLOAT, D DOUBLE PRECISION,"
        " N NUMERIC(9,2), DT DATE, TM TIME, TS TIMESTAMP, M BLOB SUB_TYPE TEXT, B BLOB, BO BOOLEAN)"));
    Transaction t(db());
    Statement st(t, QStringLiteral("SELECT * FROM TIPI"));
    QList<int> codes;
    // Each column's kind maps to a code: both text columns 9, SMALLINT 3, INTEGER 1, BIGINT 2,
    // both floats 4, NUMERIC 7, DATE 5, TIME 6, TIMESTAMP 8, both blobs 12, BOOLEAN 0.
    for (const ColumnInfo &c : st.columns())
        codes << TipoCampoDaFieldType(c.kind());
    EXPECT_EQ(codes, (QList<int>{9, 9, 3, 1, 2, 4, 4, 7, 5, 6, 8, 12, 12, 0}));
}

} // namespace
