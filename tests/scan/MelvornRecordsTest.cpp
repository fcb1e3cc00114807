/*
 * Tests the Melvorn scan records: the code-to-name tables and list helpers of the log data,
 * loading a log chain, filling a record from statement columns, saving time rows with generator
 * IDs, the latest-end query and loading control rows. Database tests use the ScanTest fixture,
 * whose sql, valore and tempi helpers seed and read tables outside the transaction under test.
 * Each access object works over a db::Transaction passed to its constructor. Saves are committed
 * through a TransactionGuard before tempi reads each MELVORNTIME row back as pipe-joined fields
 * with NULL spelled out.
 */
#include "scan/ScanFixture.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "scan/MelvornControlData.h"
#include "scan/MelvornLogData.h"
#include "scan/MelvornTimeData.h"

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using scan::TMelvornControlAccess;
using scan::TMelvornControlData;
using scan::TMelvornLogAccess;
using scan::TMelvornLogData;
using scan::TMelvornLogDataList;
using scan::TMelvornTimeAccess;
using scan::TMelvornTimeData;

// Codes 1 to 4 name a status and a position, but only 1 and 2 name a chain type, so NomeTipoCatena
// gives empty text for 3 and 4. Zero, 5 and -1 fall outside the table and give empty text.
TEST(MelvornLogDataNames, CodesGiveTheStoredTextsAndEmptyOutsideTheTable)
{
    struct Case { int code; const char *status, *position, *type; };
    const Case cases[] = {
        {0, "", "", ""},
        {1, "ENTRANTE", "DATO1", "APERTURA"},
        {2, "DATONONVALIDO", "DATO2", "CHIUSURA"},
        {3, "DATOABBANDONATO", "DATO3", ""},
        {4, "CONFERMATO", "DATO4", ""},
        {5, "", "", ""},
        {-1, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(TMelvornLogData::NomeStatus(c.code), QLatin1String(c.status));
        EXPECT_EQ(TMelvornLogData::NomeClassInCatena(c.code), QLatin1String(c.position));
        EXPECT_EQ(TMelvornLogData::NomeTipoCatena(c.code), QLatin1String(c.type));
    }
}

TEST(MelvornLogDataList, PositionsPresentAndFirstItemIds)
{
    TMelvornLogDataList list;
    // An empty list has no positions and reports 0 for both chain IDs rather than failing.
    EXPECT_EQ(list.PosizioniPresenti(), std::set<int>{});
    EXPECT_EQ(list.IdCatena(), 0);
    EXPECT_EQ(list.IdCatenaColl(), 0);
    for (int i = 0; i < 6; ++i) {
        TMelvornLogData &d = list.Add();
        d.IdCatena = 40 + i;
        d.IdCatenaColl = 50 + i;
    }
    // Six items are added but only positions 1 to 4 are reported, so positions are capped at four.
    EXPECT_EQ(list.PosizioniPresenti(), (std::set<int>{1, 2, 3, 4}));
    // Both chain IDs come from the first item, 40 and 50, not from later ones.
    EXPECT_EQ(list.IdCatena(), 40);
    EXPECT_EQ(list.IdCatenaColl(), 50);
    // Dato4 is the fourth item, index 3, so its IdCatena is 40 + 3 = 43.
    EXPECT_EQ(list.Dato4().IdCatena, 43);
    list.Clear();
    list.Add();
    list.Add();
    EXPECT_EQ(list.PosizioniPresenti(), (std::set<int>{1, 2}));
    // With only two items there is no third, and Dato3 throws instead of returning a default
    // record.
    EXPECT_THROW(list.Dato3(), std::out_of_range);
}

using MelvornLogAccessTest = ScanTest;

// Rows 9 and 4 share chain 7 and row 6 is in chain 70, so loading chain 7 returns two rows, with
// row 4 first even though it was inserted after row 9.
TEST_F(MelvornLogAccessTest, LoadsAChainInIdOrderWithNullsAsZeroAndEmpty)
{
    sql(QStringLiteral(
        "INSERT INTO MELVORNLOG (ID, DATAORA, CERTIFICATO, USER_AUTENTICAZ, DATOINPUT, STATUS, MESSAGGIO,"
        " CLASS_IN_CATENA, ID_CATENA, TIPO_CATENA, ID_CATENA_COLL, NOTE, FLAG1, CODICESITUAZIONE, CONTROLLOCODICE)"
        " VALUES (9, '2024-03-10 08:15:30.5', 'CERT', 12, 'ROSSI', 'CONFERMATO', 'ok', 'DATO2', 7, 'APERTURA', 8,"
        " 'nota', 3, 5, 'CTRL')"));
    sql(QStringLiteral("INSERT INTO MELVORNLOG (ID, ID_CATENA) VALUES (4, 7)"));
    sql(QStringLiteral("INSERT INTO MELVORNLOG (ID, ID_CATENA) VALUES (6, 70)"));

    db::Transaction tr(db(), db::kConcurrencyNowait);
    TMelvornLogAccess access(tr);
    TMelvornLogDataList list;
    ASSERT_TRUE(access.CaricaCatena(7, list));
    ASSERT_EQ(list.Count(), 2);

    const TMelvornLogData &empty = list[0];
    EXPECT_EQ(empty.ID, 4);
    // A NULL DATAORA gives an invalid date, and OraDataOra then returns a default Time instead of
    // failing.
    EXPECT_FALSE(empty.DataOra.date.isValid());
    EXPECT_EQ(empty.OraDataOra(), db::Time{});
    // NULL integers read as 0 and NULL texts as a null QString.
    EXPECT_EQ(empty.UserAutenticaz, 0);
    EXPECT_EQ(empty.IdCatenaColl, 0);
    EXPECT_EQ(empty.DatoInput, QString());
    EXPECT_EQ(empty.ControlloCodice, QString());

    const TMelvornLogData &full = list[1];
    EXPECT_EQ(full.ID, 9);
    // The stored fraction .5 s appears as 5000 in the fourth fromHms argument, so that argument
    // counts ten-thousandths of a second.
    EXPECT_EQ(full.DataOra, (db::Timestamp{QDate(2024, 3, 10), db::Time::fromHms(8, 15, 30, 5000)}));
    EXPECT_EQ(full.OraDataOra(), db::Time::fromHms(8, 15, 30, 5000));
    EXPECT_EQ(full.Certificato, QStringLiteral("CERT"));
    EXPECT_EQ(full.UserAutenticaz, 12);
    EXPECT_EQ(full.DatoInput, QStringLiteral("ROSSI"));
    EXPECT_EQ(full.Status, QStringLiteral("CONFERMATO"));
    EXPECT_EQ(full.Messaggio, QStringLiteral("ok"));
    EXPECT_EQ(full.ClassInCatena, QStringLiteral("DATO2"));
    EXPECT_EQ(full.IdCatena, 7);
    EXPECT_EQ(full.TipoCatena, QStringLiteral("APERTURA"));
    EXPECT_EQ(full.IdCatenaColl, 8);
    EXPECT_EQ(full.Note, QStringLiteral("nota"));
    EXPECT_EQ(full.Flag1, 3);
    EXPECT_EQ(full.CodiceSituazione, 5);
    EXPECT_EQ(full.ControlloCodice, QStringLiteral("CTRL"));

    // The caller clears; a chain without events adds nothing.
    list.Clear();
    EXPECT_FALSE(access.CaricaCatena(99, list));
    EXPECT_TRUE(list.IsEmpty());
    // Loading appends to the list, so after the clear above chain 70 leaves exactly its one row.
    EXPECT_TRUE(access.CaricaCatena(70, list));
    EXPECT_EQ(list.Count(), 1);
}

// CaricaDaCampi reads columns by name, so an extra column such as ALTRO is ignored, while a
// missing one raises a DbError.
TEST_F(MelvornLogAccessTest, RecordFillsFromAnyStatementOverTheTableAndNamesAMissingColumn)
{
    sql(QStringLiteral("INSERT INTO MELVORNLOG (ID, DATOINPUT, ID_CATENA) VALUES (1, 'X', 2)"));
    db::Transaction tr(db());
    db::Statement st(tr, QStringLiteral("SELECT L.*, 1 AS ALTRO FROM MELVORNLOG L"));
    st.execute();
    ASSERT_TRUE(st.fetch());
    TMelvornLogData d;
    d.CaricaDaCampi(st);
    EXPECT_EQ(d.DatoInput, QStringLiteral("X"));
    EXPECT_EQ(d.IdCatena, 2);

    // This statement has ID and DATOINPUT but lacks DATAORA, the first column the record looks up.
    db::Statement narrow(tr, QStringLiteral("SELECT ID, DATOINPUT FROM MELVORNLOG"));
    narrow.execute();
    ASSERT_TRUE(narrow.fetch());
    try {
        d.CaricaDaCampi(narrow);
        FAIL() << "a missing column must not read as empty";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("no column named DATAORA"));
    }
}

using MelvornTimeAccessTest = ScanTest;

// With the generator at 41, the first Salva takes the next value, 42, and stores it in t.ID. The
// second Salva sees the ID already set and updates that row instead of drawing a new ID.
TEST_F(MelvornTimeAccessTest, SaveTakesAnIdOnceThenUpdatesTheSameRowWithTheNullRules)
{
    sql(QStringLiteral("SET GENERATOR ID_MELVORNTIME_COUNTER TO 41"));
    db::Transaction tr(db(), db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    TMelvornTimeAccess access(tr);
    TMelvornTimeData t;
    t.Secondi = 0;
    t.UserAutenticaz = 0;
    t.Flag1 = 0;
    t.SetDato(1, QStringLiteral("A"));
    t.SetDato(2, QStringLiteral("B"));
    t.SetDato(4, QStringLiteral("D"));
    access.Salva(t);
    EXPECT_EQ(t.ID, 42);
    guard.commit();
    // Zero Secondi and zero UserAutenticaz are written as 0, while zero Flag1, unset dates, unset
    // chain IDs and empty texts are written as NULL.
    EXPECT_EQ(tempi(), QStringList{QStringLiteral("NULL|NULL|NULL|0|NULL|NULL|0|NULL|A|B|NULL|D|NULL")});

    db::Transaction tr2(db(), db::kConcurrencyNowait);
    db::TransactionGuard guard2(tr2);
    TMelvornTimeAccess access2(tr2);
    t.Data = QDate(2024, 3, 10);
    t.Secondi = 5400;
    t.DataOraInizio = db::Timestamp{QDate(2024, 3, 10), db::Time::fromHms(8, 0, 0)};
    t.DataOraFine = db::Timestamp{QDate(2024, 3, 10), db::Time::fromHms(9, 30, 0)};
    t.UserAutenticaz = 7;
    t.Flag1 = 2;
    t.IdCatenaApertura = 3;
    t.IdCatenaChiusura = 4;
    t.SetDato(3, QStringLiteral("C"));
    t.SetRagSoc(QStringLiteral("Rossi S.p.A."));
    access2.Salva(t);
    EXPECT_EQ(t.ID, 42);
    guard2.commit();
    // Every field set before the second save reaches the same row, including Dato3 and RagSoc,
    // which were NULL before.
    EXPECT_EQ(tempi(), QStringList{QStringLiteral("3|4|2024-03-10|5400|2024-03-10 08:00:00.000|2024-03-10 09:30:00.000"
                                                  "|7|2|A|B|C|D|Rossi S.p.A.")});
    // A single row with ID 42 shows that the second save updated the row rather than inserting a
    // new one.
    EXPECT_EQ(valore(QStringLiteral("SELECT ID FROM MELVORNTIME")), QStringLiteral("42"));
}

TEST_F(MelvornTimeAccessTest, GeneratorValueBeyondTheIntegerIdIsRefusedNotWrapped)
{
    // 2147483647 is the largest 32-bit int, so the next generator value, 2147483648, cannot fit
    // the integer ID.
    sql(QStringLiteral("SET GENERATOR ID_MELVORNTIME_COUNTER TO 2147483647"));
    db::Transaction tr(db(), db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    TMelvornTimeAccess access(tr);
    TMelvornTimeData t;
    try {
        access.Salva(t);
        FAIL() << "saved with a wrapped ID";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Il valore 2147483648 del generatore ID_MELVORNTIME_COUNTER non è un ID valido"));
    }
    // The failed save leaves t.ID at 0, so no negative wrapped value is kept.
    EXPECT_EQ(t.ID, 0);
}

// The setters keep only the first 64 characters, so a 70-character text loses its last six, and
// shorter text is kept whole.
TEST(MelvornTimeData, TextsKeepTheirFirst64Characters)
{
    const QString seventy = QString(64, QLatin1Char('x')) + QStringLiteral("abcdef");
    TMelvornTimeData t;
    t.SetDato(1, seventy);
    t.SetDato(4, seventy);
    t.SetRagSoc(seventy);
    EXPECT_EQ(t.Dato(1), QString(64, QLatin1Char('x')));
    EXPECT_EQ(t.Dato(4), QString(64, QLatin1Char('x')));
    EXPECT_EQ(t.RagSoc(), QString(64, QLatin1Char('x')));
    t.SetDato(2, QStringLiteral("breve"));
    EXPECT_EQ(t.Dato(2), QStringLiteral("breve"));
}

TEST_F(MelvornTimeAccessTest, MaxEndIsFoundOnlyWhenSomeRowHasOne)
{
    db::Transaction tr(db(), db::kConcurrencyNowait);
    TMelvornTimeAccess access(tr);
    db::Timestamp fine;
    // On an empty table there is no end time, and the call returns false.
    EXPECT_FALSE(access.GetMaxDataOraFine(fine));
    tr.commit();

    sql(QStringLiteral("INSERT INTO MELVORNTIME (ID) VALUES (1)"));
    // A row whose DATAORA_FINE is NULL still gives no result, so only non-NULL ends count.
    EXPECT_FALSE(access.GetMaxDataOraFine(fine));
    tr.commit();

    sql(QStringLiteral("INSERT INTO MELVORNTIME (ID, DATAORA_FINE) VALUES (2, '2024-03-10 15:00:00')"));
    sql(QStringLiteral("INSERT INTO MELVORNTIME (ID, DATAORA_FINE) VALUES (3, '2024-03-09 18:00:00')"));
    // Of the two ends, 10 March 15:00 is later than 9 March 18:00, so it is the one returned.
    ASSERT_TRUE(access.GetMaxDataOraFine(fine));
    EXPECT_EQ(fine, (db::Timestamp{QDate(2024, 3, 10), db::Time::fromHms(15, 0, 0)}));
}

using MelvornControlAccessTest = ScanTest;

TEST_F(MelvornControlAccessTest, LoadsEveryFieldOfTheKey)
{
    // The values follow the table's column order, so the pipe-joined field list below must read
    // back exactly as inserted.
    sql(QStringLiteral(
        "INSERT INTO MELVORNCONTROL VALUES (3, 'ORD', 1, 'Ordine', 'LETTURA', '/img', 2, 3, 1, 'ORDC', 'SERDOC',"
        " 'CODICECLIENTE', 'P-', 4, 5, 6, 7, 'T2', 'C2', 'T3', 'C3', 8, 'clRed', 9)"));
    db::Transaction tr(db(), db::kConcurrencyNowait);
    TMelvornControlAccess access(tr);
    TMelvornControlData d;
    // Both key parts must match: the right code with another control, or the right control with
    // another code, finds nothing.
    EXPECT_FALSE(access.Carica(3, QStringLiteral("ALTRO"), d));
    EXPECT_FALSE(access.Carica(4, QStringLiteral("ORD"), d));
    ASSERT_TRUE(access.Carica(3, QStringLiteral("ORD"), d));
    const QStringList got{
        QString::number(d.CodiceSituazione), d.ControlloCodice, QString::number(d.ControlloAttivi),
        d.ControlloEtichetta, d.ControlloTipoFunzione, d.ImagePath, QString::number(d.FillZemItemPhoto),
        QString::number(d.RegolaInstradamentoFoto), QString::number(d.RegolaZemData), d.TabellaRicerca,
        d.CampoRicerca, d.CampoRitorno, d.PrefissoRitorno, QString::number(d.Viewer), QString::number(d.TransfPrism),
        QString::number(d.AlbumPrismDef), QString::number(d.AbilitaScannerEsterno), d.ZemDataTabella2,
        d.ZemDataCampo2, d.ZemDataTabella3, d.ZemDataCampo3, QString::number(d.AlbumModello), d.ButtonColor,
        QString::number(d.CriterioNomeAlbum)};
    EXPECT_EQ(got.join(QLatin1Char('|')), QStringLiteral("3|ORD|1|Ordine|LETTURA|/img|2|3|1|ORDC|SERDOC|CODICECLIENTE"
                                                         "|P-|4|5|6|7|T2|C2|T3|C3|8|clRed|9"));
}

// Each case is stored under its own code, 1 to 7, with control K. A NULL rule and any rule outside
// 0 to 11 load as 0.
TEST_F(MelvornControlAccessTest, StoredRuleOutsideZeroToElevenCountsAsRuleZero)
{
    struct Case { const char *stored; int rule; };
    const Case cases[] = {{"NULL", 0}, {"0", 0}, {"1", 1}, {"11", 11}, {"12", 0}, {"25", 0}, {"-1", 0}};
    int code = 0;
    for (const Case &c : cases) {
        sql(QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA)"
                           " VALUES (%1, 'K', %2)").arg(++code).arg(QLatin1String(c.stored)));
    }
    db::Transaction tr(db(), db::kConcurrencyNowait);
    TMelvornControlAccess access(tr);
    code = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        TMelvornControlData d;
        ASSERT_TRUE(access.Carica(++code, QStringLiteral("K"), d));
        EXPECT_EQ(d.RegolaZemData, c.rule);
        // The loaded rule is already in range, so ValoreDaRegola returns it unchanged.
        EXPECT_EQ(TMelvornControlData::ValoreDaRegola(d.RegolaZemData), c.rule);
    }
}

} // namespace
} // namespace melvorn::test
