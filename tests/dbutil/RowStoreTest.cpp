// Rows kept packed give back the values the statement's fields gave, for
// every column type and the values packing could spoil: NULLs, empty texts,
// CHAR padding (blanks, and zero bytes for OCTETS), Windows-1252 letters,
// texts and blobs longer than a block, numerics of every scale, dates and
// times with their ten-thousandths, over many blocks.
#include "dbutil/RowStore.h"

#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"

#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace melvorn;
using namespace melvorn::db;
using melvorn::test::DatabaseTest;

namespace {

TEST_F(DatabaseTest, PackedRowsGiveTheValuesTheStatementGave)
{
    tmp.exec(QStringLiteral(
        "CREATE TABLE PACK (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, N41 NUMERIC(4,1), N92 NUMERIC(9,2), "
        "N184 NUMERIC(18,4), G BIGINT, F FLOAT, D DOUBLE PRECISION, DT DATE, T TIME, TS TIMESTAMP, C CHAR(5), "
        "CO CHAR(4) CHARACTER SET OCTETS, V VARCHAR(20), VL VARCHAR(8000), VO VARCHAR(6) CHARACTER SET OCTETS, "
        "M BLOB SUB_TYPE TEXT, B BLOB SUB_TYPE BINARY, L BOOLEAN)"));
    // 1200 rows of up to 3 KB, some 25 blocks: NULLs in every column at its own rhythm.
    tmp.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1200) DO BEGIN "
        "INSERT INTO PACK VALUES (:I, IIF(MOD(:I, 7) = 0, NULL, MOD(:I, 200) - 100), "
        "IIF(MOD(:I, 11) = 0, NULL, (MOD(:I, 1999) - 999) / 10.0), IIF(MOD(:I, 13) = 0, NULL, :I * 1.25 - 100), "
        "IIF(MOD(:I, 17) = 0, NULL, :I * 12345.6789), IIF(MOD(:I, 19) = 0, NULL, :I * 1000000007), "
        "IIF(MOD(:I, 23) = 0, NULL, :I / 8.0), IIF(MOD(:I, 29) = 0, NULL, :I / 3.0), "
        "IIF(MOD(:I, 31) = 0, NULL, DATEADD(:I * 17 DAY TO DATE '1858-11-17')), "
        "IIF(MOD(:I, 37) = 0, NULL, DATEADD(:I * 29 SECOND TO TIME '00:00:00.0001')), "
        "IIF(MOD(:I, 41) = 0, NULL, DATEADD(:I * 3571 SECOND TO TIMESTAMP '2024-02-29 00:00:00.0009')), "
        "IIF(MOD(:I, 43) = 0, NULL, DECODE(MOD(:I, 4), 0, '', 1, 'ab', 2, 'àé€', 'pieno')), "
        "IIF(MOD(:I, 47) = 0, NULL, DECODE(MOD(:I, 3), 0, x'41', 1, x'00410000', x'41424344')), "
        "IIF(MOD(:I, 5) = 0, NULL, IIF(MOD(:I, 5) = 1, '', 'Perché ' || :I || ' ÿ')), "
        "IIF(MOD(:I, 53) = 0, NULL, RPAD('', MOD(:I * 37, 3000), 'ÄbC €')), "
        "IIF(MOD(:I, 59) = 0, NULL, x'00ff' || CAST(:I AS VARCHAR(4) CHARACTER SET OCTETS)), "
        "IIF(MOD(:I, 61) = 0, NULL, IIF(MOD(:I, 2) = 0, '', 'memo ' || :I || ' è')), "
        "IIF(MOD(:I, 67) = 0, NULL, x'0001feff'), IIF(MOD(:I, 3) = 0, NULL, MOD(:I, 2) = 0)); "
        "I = I + 1; END END"));

    Transaction tr(db());
    // Memos and blobs longer than a block, and a row all NULL.
    Statement ins(tr, QStringLiteral("INSERT INTO PACK (ID, M, B) VALUES (:ID, :M, :B)"));
    QByteArray binario;
    for (int i = 0; i < 100'000; ++i)
        binario.append(char(i * 7));
    for (int id : {1201, 1203}) {
        ins.param(QStringLiteral("ID")) = id;
        ins.param(QStringLiteral("M")) = QStringLiteral("Città € ").repeated(15'000);
        ins.param(QStringLiteral("B")) = binario;
        ins.execute();
    }
    ins.param(QStringLiteral("ID")) = 1202;
    ins.param(QStringLiteral("M")).setNull();
    ins.param(QStringLiteral("B")).setNull();
    ins.execute();
    tr.commit();

    Statement sel(tr, QStringLiteral("SELECT * FROM PACK ORDER BY ID"));
    sel.execute();
    RowStore store;
    store.reset(sel.columns());
    std::vector<std::vector<Value>> attesi;
    while (sel.fetch()) {
        std::vector<Value> riga;
        for (int c = 0; c < sel.columnCount(); ++c)
            riga.push_back(sel.field(c).value());
        attesi.push_back(std::move(riga));
        store.append(sel);
    }
    ASSERT_EQ(store.rowCount(), 1203);
    ASSERT_EQ(store.columnCount(), 19);
    for (int r = 0; r < store.rowCount(); ++r)
        for (int c = 0; c < store.columnCount(); ++c)
            ASSERT_EQ(store.value(r, c), attesi[size_t(r)][size_t(c)]) << "row " << r << " column " << c;

    // What the values are, padding and all (ID 4, 5, 6, 7 by C's rhythm).
    EXPECT_EQ(store.value(3, 11), Value(QStringLiteral("     ")));
    EXPECT_EQ(store.value(4, 11), Value(QStringLiteral("ab   ")));
    EXPECT_EQ(store.value(5, 11), Value(QStringLiteral("àé€  ")));
    EXPECT_EQ(store.value(2, 12), Value(QByteArray("A\0\0\0", 4)));
    EXPECT_EQ(store.value(0, 12), Value(QByteArray("\0A\0\0", 4)));
    EXPECT_EQ(store.value(0, 13), Value(QString()));
    EXPECT_FALSE(store.value(0, 13).isNull());
    EXPECT_EQ(store.value(0, 4), Value(Decimal{123456789, 4}));
    EXPECT_EQ(store.value(1200, 16).toString().size(), 120'000);
    EXPECT_EQ(store.value(1200, 17), Value(binario));
    for (int c = 1; c < store.columnCount(); ++c)
        EXPECT_TRUE(store.value(1201, c).isNull()) << c;

    EXPECT_THROW(store.value(1203, 0), std::out_of_range);
    EXPECT_THROW(store.value(0, 19), std::out_of_range);
    store.reset({});
    EXPECT_EQ(store.rowCount(), 0);
    EXPECT_THROW(store.value(0, 0), std::out_of_range);
}

} // namespace
