/*
 * Runs integration tests of the Firebird layer against a temporary database from DatabaseTest, and
 * against a PrivateServer for the remote cases. The tests cover attach errors, value round trips
 * for every column type, parameter conversion and naming, column description, lazy fetching,
 * no-wait conflicts, how transactions end and what that does to cursors, engine error details,
 * refusal of text the code page cannot hold, and RETURNING values. Each Statement is built on a
 * Transaction. execute comes before fetch, and fetch before field reads.
 */
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/PrivateServer.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace melvorn;
using namespace melvorn::db;
using melvorn::test::DatabaseTest;
using melvorn::test::kPassword;
using melvorn::test::kUser;

namespace {

// Engine codes: lock conflict on no-wait transaction, update conflict.
constexpr std::intptr_t kLockConflict = 335544345;
// The conflict test accepts either code, since either may be reported for the same clash.
constexpr std::intptr_t kUpdateConflict = 335544451;

// Runs in its own short transaction and trims the first column, which removes CHAR padding. An
// empty result gives "<no row>", so a failed comparison shows that text.
QString one(Database &db, const QString &sql)
{
    Transaction tr(db);
    Statement st(tr, sql);
    st.execute();
    if (!st.fetch())
        return QStringLiteral("<no row>");
    return st.field(0).asString().trimmed();
}

// The second field of statm is the resident size in pages, multiplied by 4 for 4 kB pages: "5000
// 1200 ..." gives 4800 kB. Where the file cannot be opened it gives 0, so the memory check then
// always passes.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

TEST_F(DatabaseTest, CreatedWithPageSizeDialectAndCharacterSet)
{
    // Reattaching means the values come from a fresh connection, not from the one that created the
    // file.
    db().detach();
    db().attach(tmp.path(), kUser, kPassword);
    EXPECT_EQ(one(db(), QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")), QStringLiteral("4096"));
    EXPECT_EQ(one(db(), QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")), QStringLiteral("3"));
    EXPECT_EQ(one(db(), QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")), QStringLiteral("WIN1252"));
}

TEST(Attach, MissingFileIsToldApart)
{
    Database db;
    try {
        db.attach(QStringLiteral("/tmp/melvorn-surely-missing/none.fdb"), kUser, kPassword);
        FAIL() << "attach succeeded";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isFileMissing()) << e.what();
        EXPECT_EQ(e.call(), QStringLiteral("attach"));
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(db.isConnected());
}

TEST(Attach, NotADatabaseIsNotMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("junk.fdb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but holds no database, so the error must not be classed as a missing file.
    f.write(QByteArray(8192, 'x'));
    f.close();
    Database db;
    try {
        db.attach(path, kUser, kPassword);
        FAIL() << "attach succeeded";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.isFileMissing()) << e.what();
    }
}

TEST(Attach, FileHeldByAnotherProcessIsNotMissing)
{
    test::TempDatabase tmp;
    tmp.db().detach();
    // Another process holds the file through its own embedded engine.
    QProcess holder;
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser, tmp.path()});
    ASSERT_TRUE(holder.waitForStarted());
    // The query is sent and its answer awaited so that the holder has surely attached before this
    // process tries to. Each wait lasts up to 20 s, and the loop also stops when a wait times out.
    holder.write("SELECT 'ready' FROM RDB$DATABASE;\n");
    QByteArray said;
    while (!said.contains("ready") && holder.waitForReadyRead(20000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready")) << said.constData();

    Database db;
    try {
        db.attach(tmp.path(), kUser, kPassword);
        FAIL() << "attach succeeded while another process holds the file";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.isFileMissing()) << e.what();
    }
    // Closing stdin makes isql exit, and waiting lets it release the file before the temporary
    // database is removed.
    holder.closeWriteChannel();
    holder.waitForFinished();
}

TEST(Server, WrongPasswordAndMissingFileThroughAServer)
{
    test::PrivateServer server;
    QString why;
    // The test is skipped, not failed, when no server can be started; why gives the reason.
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString path = server.dataDir() + QStringLiteral("/srv.fdb");
    {
        Database created;
        created.create(server.connectionString(path), kUser, test::PrivateServer::kPassword);
        EXPECT_TRUE(created.isConnected());
    }
    Database db;
    try {
        db.attach(server.connectionString(path), kUser, QStringLiteral("wrong"));
        FAIL() << "wrong password accepted";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.isFileMissing()) << e.what();
        // SQLSTATE 28000 is the authorization failure. A wrong password must not look like a
        // missing file.
        EXPECT_EQ(e.sqlState(), QStringLiteral("28000")) << e.what();
    }
    try {
        db.attach(server.connectionString(server.dataDir() + QStringLiteral("/none.fdb")), kUser,
                  test::PrivateServer::kPassword);
        FAIL() << "missing file attached";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isFileMissing()) << e.what();
    }
    db.attach(server.connectionString(path), kUser, test::PrivateServer::kPassword);
    // The remote protocol shows that this attachment went through the server over TCP, not through
    // the embedded engine.
    EXPECT_EQ(one(db, QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
              QStringLiteral("TCPv4"));
}

// Every column type the system meets, with a value and with NULL.
TEST_F(DatabaseTest, ValuesAndNullRoundTripForEveryColumnType)
{
    tmp.exec(QStringLiteral(
        "CREATE TABLE ALLTYPES (ID INTEGER NOT NULL PRIMARY KEY, C_SMALL SMALLINT, C_INT INTEGER, C_BIG BIGINT,"
        " C_NUM NUMERIC(15,2), C_DEC DECIMAL(9,4), C_FLOAT FLOAT, C_DOUBLE DOUBLE PRECISION, C_DATE DATE,"
        " C_TIME TIME, C_TS TIMESTAMP, C_CHAR CHAR(5), C_VARCHAR VARCHAR(40), C_TEXT BLOB SUB_TYPE TEXT,"
        " C_BIN BLOB SUB_TYPE BINARY, C_BOOL BOOLEAN)"));
    // The order of cols must match values index for index. Both the INSERT and the SELECT are
    // built from this list.
    const QStringList cols = {QStringLiteral("C_SMALL"), QStringLiteral("C_INT"), QStringLiteral("C_BIG"),
                              QStringLiteral("C_NUM"), QStringLiteral("C_DEC"), QStringLiteral("C_FLOAT"),
                              QStringLiteral("C_DOUBLE"), QStringLiteral("C_DATE"), QStringLiteral("C_TIME"),
                              QStringLiteral("C_TS"), QStringLiteral("C_CHAR"), QStringLiteral("C_VARCHAR"),
                              QStringLiteral("C_TEXT"), QStringLiteral("C_BIN"), QStringLiteral("C_BOOL")};
    QByteArray binary;
    // 70000 bytes go past 64 KiB. Since 7 and 256 share no factor, i*7 cycles through all 256 byte
    // values.
    for (int i = 0; i < 70000; ++i)
        binary.append(char(i * 7));
    // These are edge values: the SMALLINT minimum, the INTEGER maximum and -(2^63-1).
    // Decimal{-123456789012, 2} is -1234567890.12 and Decimal{12345678, 4} is 1234.5678. There is
    // a leap day, WIN1252 accented text with the euro sign, and a 30000-character text.
    const std::vector<Value> values = {
        Value(-32768), Value(2147483647), Value(std::int64_t(-9223372036854775807LL)),
        Value(Decimal{-123456789012, 2}), Value(Decimal{12345678, 4}), Value(1.5), Value(-0.1),
        Value(QDate(1858, 11, 17)), Value(Time::fromHms(23, 59, 59, 9999)),
        Value(Timestamp{QDate(2024, 2, 29), Time::fromHms(10, 0, 0, 1)}), Value(QStringLiteral("Ab")),
        Value(QStringLiteral("Perché l´anno è così: €")), Value(QString(QStringLiteral("Testo ")).repeated(5000)),
        Value(binary), Value(true)};

    Transaction tr(db());
    // The statement becomes "INSERT INTO ALLTYPES (ID, C_SMALL, C_INT, ...) VALUES (:ID, :C_SMALL,
    // :C_INT, ...)". The template supplies the first colon and the join supplies the rest.
    Statement ins(tr, QStringLiteral("INSERT INTO ALLTYPES (ID, %1) VALUES (:ID, :%2)")
                          .arg(cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :"))));
    ins.param(QStringLiteral("ID")) = 1;
    for (int i = 0; i < cols.size(); ++i)
        ins.param(cols[i]) = values[size_t(i)];
    ins.execute();
    // Lower-case "id" sets the same parameter as ":ID"; the second row is then all NULL.
    ins.param(QStringLiteral("id")) = 2;
    for (const QString &c : cols)
        ins.param(c).setNull();
    ins.execute();
    tr.commit();

    // tr is used again after commit, so a committed Transaction can start the next one.
    Statement sel(tr, QStringLiteral("SELECT %1 FROM ALLTYPES ORDER BY ID").arg(cols.join(QStringLiteral(", "))));
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    for (int i = 0; i < cols.size(); ++i) {
        Value expected = values[size_t(i)];
        if (cols[i] == QStringLiteral("C_CHAR"))
            expected = Value(QStringLiteral("Ab   ")); // CHAR keeps its padding
        // 1.5 is exact in single precision, so the FLOAT column compares equal to the double that
        // was written.
        if (cols[i] == QStringLiteral("C_FLOAT"))
            expected = Value(1.5);
        EXPECT_FALSE(sel.field(i).isNull()) << cols[i].toStdString();
        EXPECT_EQ(sel.field(i).value(), expected) << cols[i].toStdString();
    }
    ASSERT_TRUE(sel.fetch());
    for (int i = 0; i < cols.size(); ++i) {
        EXPECT_TRUE(sel.field(i).isNull()) << cols[i].toStdString();
        EXPECT_TRUE(sel.field(i).value().isNull()) << cols[i].toStdString();
        // A NULL field reads as an empty string and as 0 rather than throwing.
        EXPECT_EQ(sel.field(i).asString(), QString());
        EXPECT_EQ(sel.field(i).asInt(), 0);
    }
    EXPECT_FALSE(sel.fetch());
    EXPECT_TRUE(sel.eof());
}

TEST_F(DatabaseTest, ValuesAreConvertedToTheParameterType)
{
    tmp.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, N NUMERIC(9,2), S VARCHAR(10), D DATE)"));
    Transaction tr(db());
    Statement ins(tr, QStringLiteral("INSERT INTO T VALUES (:ID, :N, :S, :D)"));
    // Each value is of another type than its column: the string "42" becomes 42, the 7 reads back
    // as "7", and the timestamp keeps only its date.
    ins.param(QStringLiteral("ID")) = QStringLiteral("42");
    ins.param(QStringLiteral("N")) = 1.005; // rounded by the engine into the column's scale
    ins.param(QStringLiteral("S")) = 7;
    ins.param(QStringLiteral("D")) = Timestamp{QDate(2024, 5, 3), Time::fromHms(12, 0, 0)};
    ins.execute();
    Statement sel(tr, QStringLiteral("SELECT ID, N, S, D FROM T"));
    sel.execute();
    ASSERT_TRUE(sel.fetch());
    EXPECT_EQ(sel.field(0).asInt(), 42);
    // Decimal{101, 2} is 1.01, the 1.005 that was written, after scaling to two places.
    EXPECT_EQ(sel.field(1).value(), Value(Decimal{101, 2}));
    EXPECT_EQ(sel.field(2).asString(), QStringLiteral("7"));
    EXPECT_EQ(sel.field(3).asDate(), QDate(2024, 5, 3));

    // A text longer than the column fails in the engine, not in the layer.
    ins.param(QStringLiteral("S")) = QStringLiteral("much too long for ten");
    EXPECT_THROW(ins.execute(), DbError);
}

TEST_F(DatabaseTest, OneNameTwiceIsOneValue)
{
    Transaction tr(db());
    // :X and :x are one parameter, so paramCount is 1 and a single assignment feeds both places.
    Statement st(tr, QStringLiteral("SELECT CAST(:X AS INTEGER) * 2 FROM RDB$DATABASE WHERE CAST(:x AS INTEGER) > 0"));
    EXPECT_EQ(st.paramCount(), 1);
    st.param(QStringLiteral("X")) = 21;
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.field(0).asInt(), 42);
    // An unknown name throws from param() itself, before anything runs.
    EXPECT_THROW(st.param(QStringLiteral("Y")), DbError);
}

TEST_F(DatabaseTest, DescribeGivesOriginsAndKinds)
{
    tmp.exec({QStringLiteral("CREATE TABLE EMP (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), PAY NUMERIC(15,2), DEPT INTEGER)"),
              QStringLiteral("CREATE TABLE DEPT (ID INTEGER NOT NULL PRIMARY KEY, TITLE CHAR(12))")});
    Transaction tr(db());
    Statement st(tr, QStringLiteral("SELECT E.ID, E.NAME AS WHO, D.TITLE, E.PAY * 2 AS DOUBLE_PAY, COUNT(*) "
                                    "FROM EMP E JOIN DEPT D ON D.ID = E.DEPT GROUP BY 1, 2, 3, 4"));
    // Columns are described after prepare, without execute.
    const auto &c = st.columns();
    ASSERT_EQ(c.size(), 5u);
    // The origin names the base table (EMP), not the alias E. Expressions and aggregates have an
    // empty origin.
    EXPECT_EQ(c[0].origin(), QStringLiteral("EMP.ID"));
    EXPECT_EQ(c[0].kind(), FieldKind::Integer);
    EXPECT_FALSE(c[0].nullable);
    EXPECT_EQ(c[1].alias, QStringLiteral("WHO"));
    EXPECT_EQ(c[1].name, QStringLiteral("NAME"));
    EXPECT_EQ(c[1].origin(), QStringLiteral("EMP.NAME"));
    EXPECT_EQ(c[1].displayWidth(), 30);
    EXPECT_EQ(c[2].origin(), QStringLiteral("DEPT.TITLE"));
    EXPECT_EQ(c[2].length, 12u);
    EXPECT_EQ(c[3].origin(), QString());
    EXPECT_EQ(c[3].kind(), FieldKind::Bcd);
    EXPECT_EQ(c[4].origin(), QString());
    EXPECT_EQ(c[4].kind(), FieldKind::LargeInt);
    // columnIndex matches the alias or the column name, ignoring case, and gives -1 when nothing
    // matches.
    EXPECT_EQ(st.columnIndex(QStringLiteral("who")), 1);
    EXPECT_EQ(st.columnIndex(QStringLiteral("NAME")), 1);
    EXPECT_EQ(st.columnIndex(QStringLiteral("nothing")), -1);
    EXPECT_EQ(st.kind(), StatementKind::Select);
}

TEST_F(DatabaseTest, CursorFetchesLazily)
{
    tmp.exec(QStringLiteral("CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(200))"));
    // Inserts IDs 0..99999, each with a 200-character text.
    tmp.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                            "INSERT INTO BIG VALUES (:I, LPAD('', 200, 'x')); I = I + 1; END END"));
    Transaction tr(db());
    Statement st(tr, QStringLiteral("SELECT ID, TXT FROM BIG ORDER BY ID"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    // Measured after the first fetch, so the buffers allocated once by the cursor are not counted
    // as growth.
    const long before = residentKb();
    std::int64_t sum = st.field(0).asInt64(), rows = 1;
    while (st.fetch()) {
        sum += st.field(0).asInt64();
        ++rows;
    }
    const long grown = residentKb() - before;
    EXPECT_EQ(rows, 100000);
    // The sum of 0..99999 is 99999*100000/2 = 4999950000, which needs 64 bits.
    EXPECT_EQ(sum, std::int64_t(99999) * 100000 / 2);
    // 100,000 rows of 200 characters are 20 MB; the cursor keeps one row.
    EXPECT_LT(grown, 8 * 1024) << "resident memory grew by " << grown << " kB";
}

TEST_F(DatabaseTest, NoWaitUpdateConflictFailsAtOnceWithTheEnginesCode)
{
    tmp.exec({QStringLiteral("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)"),
              QStringLiteral("INSERT INTO R VALUES (1, 0)")});
    // A second attachment gives a transaction that is independent of the first.
    auto other = tmp.attachAnother();
    Transaction first(db(), kConcurrencyNowait);
    Statement a(first, QStringLiteral("UPDATE R SET V = 1 WHERE ID = 1"));
    a.execute();
    EXPECT_EQ(a.rowsAffected(), 1);

    // Both transactions are no-wait, so the second update of the same row fails at once instead of
    // blocking.
    Transaction second(*other, kConcurrencyNowait);
    Statement b(second, QStringLiteral("UPDATE R SET V = 2 WHERE ID = 1"));
    try {
        b.execute();
        FAIL() << "second update went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
        EXPECT_TRUE(e.hasCode(kLockConflict) || e.hasCode(kUpdateConflict)) << e.what();
        EXPECT_EQ(e.sqlCode(), -913) << e.what();
    }
    first.commit();
    second.rollback();
    // After the first commits, the other attachment sees its value, 1.
    EXPECT_EQ(one(*other, QStringLiteral("SELECT V FROM R")), QStringLiteral("1"));
}

TEST_F(DatabaseTest, AnAbandonedTransactionRollsBack)
{
    tmp.exec(QStringLiteral("CREATE TABLE W (ID INTEGER)"));
    {
        // Ending the scope without commit rolls back, and so does the guard below; a count of 0
        // proves both.
        Transaction tr(db());
        Statement st(tr, QStringLiteral("INSERT INTO W VALUES (1)"));
        st.execute();
    }
    {
        Transaction tr(db());
        TransactionGuard guard(tr);
        Statement st(tr, QStringLiteral("INSERT INTO W VALUES (2)"));
        st.execute();
    }
    EXPECT_EQ(one(db(), QStringLiteral("SELECT COUNT(*) FROM W")), QStringLiteral("0"));

    // Detaching with an open transaction and an open cursor rolls back too.
    auto other = tmp.attachAnother();
    // Kept on the heap so the object outlives the detach and isActive can still be asked.
    auto tr = std::make_unique<Transaction>(*other);
    Statement ins(*tr, QStringLiteral("INSERT INTO W VALUES (3)"));
    ins.execute();
    Statement sel(*tr, QStringLiteral("SELECT ID FROM W"));
    sel.execute();
    other->detach();
    EXPECT_FALSE(tr->isActive());
    EXPECT_EQ(one(db(), QStringLiteral("SELECT COUNT(*) FROM W")), QStringLiteral("0"));
}

TEST_F(DatabaseTest, CommitClosesCursorsAndRetainingKeepsThem)
{
    tmp.exec({QStringLiteral("CREATE TABLE C (ID INTEGER)"), QStringLiteral("INSERT INTO C VALUES (1)"),
              QStringLiteral("INSERT INTO C VALUES (2)")});
    Transaction tr(db());
    Statement st(tr, QStringLiteral("SELECT ID FROM C ORDER BY ID"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    // commitRetaining keeps the cursor open, so the second row can still be fetched.
    tr.commitRetaining();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.field(0).asInt(), 2);
    tr.commit();
    // A plain commit closes the cursor, and fetch on a closed cursor returns false.
    EXPECT_FALSE(st.isOpen());
    EXPECT_FALSE(st.fetch());
    // The prepared statement runs again in the next transaction.
    st.execute();
    EXPECT_TRUE(st.fetch());
}

TEST_F(DatabaseTest, EngineErrorsKeepCodeAndText)
{
    Transaction tr(db());
    Statement st(tr, QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    try {
        st.execute();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlCode(), -204);
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.what();
        // The constructor above did not throw, so the statement is prepared inside execute, which
        // is why the failing call is "prepare".
        EXPECT_EQ(e.call(), QStringLiteral("prepare"));
    }
    tmp.exec(QStringLiteral("CREATE GENERATOR G1"));
    try {
        tmp.exec(QStringLiteral("CREATE GENERATOR G1"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isAlreadyExists()) << e.what();
    }
    tmp.exec(QStringLiteral("CREATE TABLE DUP (ID INTEGER)"));
    try {
        tmp.exec(QStringLiteral("CREATE TABLE DUP (ID INTEGER)"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isAlreadyExists()) << e.what();
    }
}

// A text the code page cannot hold would be stored with "?" in its place
// (and a "?" already stored would match it): every statement that writes
// refuses it before anything is sent, naming the field; a select still
// compares it, and what holds bytes or is written as bytes passes.
TEST_F(DatabaseTest, WritesRefuseTextTheCodePageCannotHold)
{
    // Row 1 already holds '?TEST€' and '?'. A write of fuori with "?" in place of the lost
    // characters would be indistinguishable from it.
    tmp.exec({QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20), M BLOB SUB_TYPE TEXT,"
                             " O VARCHAR(20) CHARACTER SET OCTETS)"),
              QStringLiteral("INSERT INTO T (ID, S, M) VALUES (1, '?TEST\u20ac', '?')")});
    const QString fuori = QStringLiteral("\u0416TEST\u20ac \u4e2d\u0416");
    const QStringList prima = {QStringLiteral("1|?TEST\u20ac|?|")};
    // Reads every row in its own transaction, joined with '|'. The OCTETS column is read as bytes
    // and decoded as UTF-8, so NULL gives an empty last part.
    auto righe = [&] {
        Transaction tr(db());
        Statement st(tr, QStringLiteral("SELECT ID, S, M, O FROM T ORDER BY ID"));
        st.execute();
        QStringList out;
        while (st.fetch())
            out << QStringList{st.field(0).asString(), st.field(1).asString(), st.field(2).asString(),
                               QString::fromUtf8(st.field(3).asBytes())}
                       .join(QLatin1Char('|'));
        return out;
    };
    // Each case gives the SQL, the parameter to set (none means position 0), the name passed to
    // nominaCampo, and the name the refusal must quote.
    const struct
    {
        const char *sql;
        const char *param;
        const char *campo; // given with nominaCampo, or none
        const char *nome;  // in the refusal
    } rifiutate[] = {
        {"INSERT INTO T (ID, S) VALUES (2, :S)", "S", nullptr, "S"},
        {"UPDATE T SET S = :S WHERE ID = 1", "S", "Nome template", "Nome template"},
        {"UPDATE OR INSERT INTO T (ID, S) VALUES (1, :S)", "S", nullptr, "S"},
        {"DELETE FROM T WHERE S = :S", "S", nullptr, "S"},
        {"INSERT INTO T (ID, M) VALUES (2, :M) RETURNING ID", "M", "Memo", "Memo"},
        {"UPDATE T SET S = 'x' WHERE ID = ?", nullptr, nullptr, "valore 1"},
    };
    for (const auto &c : rifiutate) {
        SCOPED_TRACE(c.sql);
        Transaction tr(db());
        Statement st(tr, QString::fromLatin1(c.sql));
        // The name is passed in lower case while the SQL has upper case, so nominaCampo matches
        // regardless of case.
        if (c.campo)
            st.nominaCampo(QString::fromLatin1(c.param).toLower(), QString::fromUtf8(c.campo));
        if (c.param)
            st.param(QString::fromLatin1(c.param)) = fuori;
        else
            st.param(0) = fuori;
        try {
            st.execute();
            ADD_FAILURE() << "not refused";
        } catch (const TestoNonMemorizzabile &e) {
            // Only Ж and 中 are listed: € and the space fit WIN1252, and the repeated Ж is named
            // once, in order of first appearance.
            EXPECT_EQ(e.message(), QStringLiteral("Il campo \"%1\" contiene caratteri che il database non pu\u00f2 "
                                                  "memorizzare: \u0416\u4e2d")
                                       .arg(QString::fromUtf8(c.nome)));
        }
        // Committing and then finding the rows unchanged shows that nothing reached the engine.
        tr.commit();
        EXPECT_EQ(righe(), prima);
    }

    Transaction tr(db());
    Statement cerca(tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE S = :S"));
    // A select is not refused, and the text matches the stored '?TEST€', giving a count of 1.
    cerca.param(QStringLiteral("S")) = QStringLiteral("\u0416TEST\u20ac");
    cerca.execute();
    ASSERT_TRUE(cerca.fetch());
    EXPECT_EQ(cerca.field(0).asInt(), 1);
    cerca.close();
    Statement scrivi(tr, QStringLiteral("INSERT INTO T (ID, S, M, O) VALUES (:ID, :S, :M, :O)"));
    scrivi.param(QStringLiteral("ID")) = 2;
    scrivi.param(QStringLiteral("S")) = QStringLiteral("perch\u00e9 \u20ac\u0081");
    // Bytes pass unchecked; 0x80 reads back as "€" because the column is WIN1252.
    scrivi.param(QStringLiteral("M")) = QByteArray("\x80?");
    scrivi.param(QStringLiteral("O")) = fuori; // bytes: UTF-8 whole
    scrivi.execute();
    tr.commit();
    EXPECT_EQ(righe(), prima + QStringList{QStringLiteral("2|perch\u00e9 \u20ac\u0081|\u20ac?|") + fuori});
}

TEST_F(DatabaseTest, GeneratorsAndReturningValues)
{
    tmp.exec({QStringLiteral("CREATE GENERATOR GEN_T"), QStringLiteral("CREATE TABLE GT (ID INTEGER, S VARCHAR(5))")});
    Transaction tr(db());
    // The first GEN_ID gives 1, so the insert below takes 2.
    Statement gen(tr, QStringLiteral("SELECT GEN_ID(GEN_T, 1) FROM RDB$DATABASE"));
    gen.execute();
    ASSERT_TRUE(gen.fetch());
    EXPECT_EQ(gen.field(0).asInt64(), 1);
    Statement ins(tr, QStringLiteral("INSERT INTO GT VALUES (GEN_ID(GEN_T, 1), :S) RETURNING ID"));
    ins.param(QStringLiteral("S")) = QStringLiteral("x");
    ins.execute();
    // A RETURNING value is read with field() straight after execute, with no fetch.
    EXPECT_EQ(ins.field(0).asInt(), 2);
    EXPECT_EQ(ins.kind(), StatementKind::ExecProcedure);
}

} // namespace
