/*
 * Tests two locking helpers. TDBRecordLocker locks one table row by its key values inside a
 * transaction. TSemaforiSituazioni takes named locks for an operator number and logs every attempt
 * in SEMAFORI_LOG. A second attachment from tmp.attachAnother plays the other user. NOWAIT
 * transactions make a conflict fail at once instead of blocking.
 */
#include "dbutil/DBRecordLocker.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/SemaforiSituazioni.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"
#include "Rows.h"

#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>

using namespace melvorn;
using namespace melvorn::db;
using melvorn::test::DatabaseTest;
using melvorn::test::rows;
using melvorn::test::Rows;

namespace {

// ---------------------------------------------------------------- row locker

class RecordLockerTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The key value x'y (written 'x''y') checks that a key holding an apostrophe is still
        // found.
        tmp.exec({QStringLiteral("CREATE TABLE RIGHE (A INTEGER NOT NULL, B VARCHAR(10) NOT NULL, C INTEGER, "
                                 "PRIMARY KEY (A, B))"),
                  QStringLiteral("INSERT INTO RIGHE VALUES (1, 'x''y', 0)"),
                  QStringLiteral("INSERT INTO RIGHE VALUES (2, 'z', 0)")});
    }

    // The parameter is set as "b" while the column is B, and the row is still found, so parameter
    // names match without regard to case.
    static EsitoBlocco lock(TDBRecordLocker &locker, int a, const QString &b)
    {
        locker.Param(QStringLiteral("A")) = a;
        locker.Param(QStringLiteral("b")) = b;
        return locker.Blocca();
    }
};

TEST_F(RecordLockerTest, RowIsHeldUntilItsTransactionEnds)
{
    // A separate attachment makes the two transactions conflict as two users would.
    const auto other = tmp.attachAnother();
    Transaction mine(db(), kConcurrencyNowait);
    Transaction theirs(*other, kConcurrencyNowait);
    TDBRecordLocker first(QStringLiteral("RIGHE"), {QStringLiteral("A"), QStringLiteral("B")});
    TDBRecordLocker second(QStringLiteral("RIGHE"), {QStringLiteral("A"), QStringLiteral("B")});
    first.SetTransaction(mine);
    second.SetTransaction(theirs);

    // The results are: Bloccato when the row exists and is now held, NessunaRiga when no row has
    // the key (A=3), and Fallito when another transaction holds it.
    EXPECT_EQ(lock(first, 1, QStringLiteral("x'y")), EsitoBlocco::Bloccato);
    EXPECT_EQ(lock(first, 3, QStringLiteral("x'y")), EsitoBlocco::NessunaRiga);
    EXPECT_EQ(lock(second, 1, QStringLiteral("x'y")), EsitoBlocco::Fallito);
    // A different row of the same table can still be locked by the other transaction.
    EXPECT_EQ(lock(second, 2, QStringLiteral("z")), EsitoBlocco::Bloccato);

    // Ending the transaction releases its row lock, so the other user can now take row 1.
    mine.rollback();
    EXPECT_EQ(lock(second, 1, QStringLiteral("x'y")), EsitoBlocco::Bloccato);
    // The self-update changed nothing.
    theirs.commit();
    // C is still 0 in both rows, so locking changed no data.
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT A, B, C FROM RIGHE ORDER BY A")),
              (Rows{"1|x'y|0", "2|z|0"}));
}

TEST_F(RecordLockerTest, FailuresOtherThanALockPassToTheCaller)
{
    Transaction t(db(), kConcurrencyNowait);
    TDBRecordLocker missing(QStringLiteral("NESSUNA"), {QStringLiteral("A")});
    missing.SetTransaction(t);
    // A missing table raises DbError instead of being reported as Fallito.
    EXPECT_THROW(missing.Blocca(), DbError);

    TDBRecordLocker unset(QStringLiteral("RIGHE"), {QStringLiteral("A")});
    // Calling Blocca before SetTransaction also throws.
    EXPECT_THROW(unset.Blocca(), DbError);
}

// ---------------------------------------------------------------- named locks

class SemaforiTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // Each test starts with the tables made on the first attachment; the second attachment is
        // the other user.
        TSemaforiSituazioni(db(), 1).CreaTabelle();
        other = tmp.attachAnother();
    }

    Rows log()
    {
        // Timestamps are reduced to words so the rows compare without clock values. "prima" would
        // mean a release stamped before the taking.
        return rows(db(), QStringLiteral(
            "SELECT ID, OPERATORE, SITUAZIONE, DETTAGLIOSITUAZIONE, SITUAZIONEOCCUPATA, "
            "TRIM(IIF(DATAORA IS NULL, 'senza data', 'con data')), "
            "TRIM(IIF(DATAORALIBERAZIONE IS NULL, 'aperto', IIF(DATAORALIBERAZIONE >= DATAORA, 'liberato', 'prima'))) "
            "FROM SEMAFORI_LOG ORDER BY ID"));
    }
    Rows names() { return rows(db(), QStringLiteral("SELECT NOMESITUAZIONE FROM SEMAFORI_SITUAZIONI ORDER BY 1")); }

    std::unique_ptr<Database> other;
};

TEST_F(SemaforiTest, CreaTabelleMakesTablesAndGeneratorOnceAndKeepsTheirContents)
{
    // These are the log's columns in their stored order.
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                        "WHERE RDB$RELATION_NAME = 'SEMAFORI_LOG' ORDER BY RDB$FIELD_POSITION")),
              (Rows{"ID", "DATAORA", "OPERATORE",
                           "SITUAZIONE", "DETTAGLIOSITUAZIONE",
                           "SITUAZIONEOCCUPATA", "DATAORALIBERAZIONE"}));
    EXPECT_TRUE(TabellaEsistente(db(), QStringLiteral("SEMAFORI_SITUAZIONI")));
    TSemaforiSituazioni a(db(), 7);
    ASSERT_TRUE(a.Occupa(QStringLiteral("STAMPA"), QString()));
    a.Libera();

    TSemaforiSituazioni again(*other, 8);
    // Running CreaTabelle again, from the other user's side, keeps the name row, the log row and
    // the generator at 1.
    again.CreaTabelle();
    EXPECT_EQ(names(), Rows{"STAMPA"});
    EXPECT_EQ(log().size(), 1);
    EXPECT_EQ(LeggiGeneratore(QStringLiteral("ID_SEMAFORI_LOG_COUNTER"), db(), 0), 1);
}

// Two users at their first lock ever: the second finds the tables being
// made (not yet committed) by the first and leaves them to him.
TEST(Semafori, CreaTabelleWhileAnotherUserIsMakingThemIsNoFailure)
{
    test::TempDatabase tmp;
    const auto other = tmp.attachAnother();
    // The DDL runs in a transaction left uncommitted, so the objects exist only for that
    // transaction.
    Transaction theirs(*other, kConcurrencyNowait);
    for (const char *ddl : {"CREATE TABLE SEMAFORI_SITUAZIONI(NOMESITUAZIONE Varchar(30) NOT NULL PRIMARY KEY)",
                            "CREATE TABLE SEMAFORI_LOG(ID Integer NOT NULL PRIMARY KEY)",
                            "CREATE GENERATOR ID_SEMAFORI_LOG_COUNTER"}) {
        Statement st(theirs, QString::fromLatin1(ddl));
        st.setParseParams(false);
        st.execute();
    }
    // The second user's CreaTabelle meets the uncommitted objects and must not throw.
    EXPECT_NO_THROW(TSemaforiSituazioni(tmp.db(), 1).CreaTabelle());
    theirs.commit();
    // Once the first user commits, the table is visible to everyone.
    EXPECT_TRUE(TabellaEsistente(tmp.db(), QStringLiteral("SEMAFORI_SITUAZIONI")));
}

TEST_F(SemaforiTest, TwoUsersTakeRefuseReleaseAndTakeTheSameLockWithEveryAttemptLogged)
{
    const QString name = QStringLiteral("QUERY_SUCC_0007");
    const QString detail = QStringLiteral("Query successive");
    TSemaforiSituazioni a(db(), 7);
    TSemaforiSituazioni b(*other, 8);

    // The name has no row yet: it is made and locked at once.
    EXPECT_TRUE(a.Occupa(name, detail));
    EXPECT_TRUE(a.Occupato());
    // The first log row gets ID 1.
    EXPECT_EQ(a.IdLog(), 1);
    EXPECT_EQ(names(), Rows{name.toStdString()});

    // The refused attempt returns false and leaves IdLog at 0, yet it is logged as row 2 with
    // SITUAZIONEOCCUPATA 1.
    EXPECT_FALSE(b.Occupa(name, detail));
    EXPECT_FALSE(b.Occupato());
    EXPECT_EQ(b.IdLog(), 0);

    // Libera stamps the release time on row 1, which therefore reads "liberato".
    a.Libera();
    EXPECT_FALSE(a.Occupato());
    EXPECT_TRUE(b.Occupa(name, detail));
    // b's successful take is row 3, after its own refused attempt in row 2.
    EXPECT_EQ(b.IdLog(), 3);
    EXPECT_FALSE(a.Occupa(name, detail));

    // SITUAZIONEOCCUPATA is 1 for refused attempts; those rows stay "aperto" because they are
    // never released.
    EXPECT_EQ(log(), (Rows{
                         "1|7|QUERY_SUCC_0007|Query successive|0|con data|liberato",
                         "2|8|QUERY_SUCC_0007|Query successive|1|con data|aperto",
                         "3|8|QUERY_SUCC_0007|Query successive|0|con data|aperto",
                         "4|7|QUERY_SUCC_0007|Query successive|1|con data|aperto",
                     }));
}

// The one refused learns who holds the name: its last taking, never a
// refused attempt nor another name's.
TEST_F(SemaforiTest, TheLastTakingNamesWhoHoldsTheLock)
{
    TSemaforiSituazioni a(db(), 7);
    TSemaforiSituazioni b(*other, 8);
    // Nothing has been taken under STAMPA yet, so there is no holder.
    EXPECT_FALSE(b.UltimoOccupante(QStringLiteral("STAMPA")).has_value());
    ASSERT_TRUE(a.Occupa(QStringLiteral("STAMPA"), QStringLiteral("Anna")));
    // b's taking of another name and its refused STAMPA attempt must both be ignored when looking
    // up the holder.
    ASSERT_TRUE(b.Occupa(QStringLiteral("ALTRO"), QStringLiteral("Bruno")));
    ASSERT_FALSE(b.Occupa(QStringLiteral("STAMPA"), QStringLiteral("Bruno")));
    auto chi = b.UltimoOccupante(QStringLiteral("STAMPA"));
    ASSERT_TRUE(chi.has_value());
    EXPECT_EQ(chi->operatore, 7);
    EXPECT_EQ(chi->dettaglio, QStringLiteral("Anna"));
    // The time is checked only to within a minute of now.
    EXPECT_LE(qAbs(chi->dataOra.secsTo(QDateTime::currentDateTime())), 60);

    a.Libera();
    ASSERT_TRUE(b.Occupa(QStringLiteral("STAMPA"), QStringLiteral("Bruno")));
    // After the lock changes hands, the other user learns 8 and "Bruno".
    chi = a.UltimoOccupante(QStringLiteral("STAMPA"));
    ASSERT_TRUE(chi.has_value());
    EXPECT_EQ(chi->operatore, 8);
    EXPECT_EQ(chi->dettaglio, QStringLiteral("Bruno"));
}

TEST_F(SemaforiTest, UsersTakingANewNameAtTheSameMomentGetItOnceEachTime)
{
    constexpr int kRounds = 15;
    TSemaforiSituazioni a(db(), 1);
    TSemaforiSituazioni b(*other, 2);
    bool took[2][kRounds] = {};
    // Each round, both threads wait at the barrier and then try the same new name at once. The
    // second wait keeps the rounds in step.
    std::barrier sync(2);
    auto user = [&](TSemaforiSituazioni &s, bool *result) {
        for (int r = 0; r < kRounds; ++r) {
            sync.arrive_and_wait();
            result[r] = s.Occupa(QStringLiteral("NUOVO_%1").arg(r), QStringLiteral("gara"));
            sync.arrive_and_wait();
        }
    };
    std::thread ta(user, std::ref(a), took[0]);
    std::thread tb(user, std::ref(b), took[1]);
    ta.join();
    tb.join();
    for (int r = 0; r < kRounds; ++r)
        EXPECT_NE(took[0][r], took[1][r]) << "round " << r;
    // Fifteen rounds give 15 takings and 15 refusals.
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT SITUAZIONEOCCUPATA, COUNT(*) FROM SEMAFORI_LOG GROUP BY 1")),
              (Rows{"0|15", "1|15"}));
}

TEST_F(SemaforiTest, TakingAnotherNameReleasesTheFirstAndDestructionReleasesTheLast)
{
    {
        TSemaforiSituazioni a(db(), 7);
        ASSERT_TRUE(a.Occupa(QStringLiteral("PRIMO"), QStringLiteral("uno")));
        // Taking L'ALTRO releases PRIMO, so row 1 reads "liberato" and b can take PRIMO.
        ASSERT_TRUE(a.Occupa(QStringLiteral("L'ALTRO"), QStringLiteral("due")));
        TSemaforiSituazioni b(*other, 8);
        EXPECT_TRUE(b.Occupa(QStringLiteral("PRIMO"), QStringLiteral("tre")));
        // Even this refused request for L'ALTRO releases b's PRIMO, as row 3's "liberato" shows.
        EXPECT_FALSE(b.Occupa(QStringLiteral("L'ALTRO"), QStringLiteral("quattro")));
    }
    TSemaforiSituazioni c(*other, 9);
    // After both objects are destroyed, c can take L'ALTRO, although row 2 keeps no release time.
    EXPECT_TRUE(c.Occupa(QStringLiteral("L'ALTRO"), QStringLiteral("cinque")));
    EXPECT_EQ(log(), (Rows{
                         "1|7|PRIMO|uno|0|con data|liberato",
                         "2|7|L'ALTRO|due|0|con data|aperto",
                         // Asking for another name gives up the one held.
                         "3|8|PRIMO|tre|0|con data|liberato",
                         "4|8|L'ALTRO|quattro|1|con data|aperto",
                         "5|9|L'ALTRO|cinque|0|con data|aperto",
                     }));
}

TEST_F(SemaforiTest, ReleaseStampsOnlyALockThatWasHeld)
{
    TSemaforiSituazioni a(db(), 7);
    ASSERT_TRUE(a.Occupa(QStringLiteral("STAMPA"), QString()));
    a.Libera();
    // The release time is overwritten so a second Libera can be seen to leave it alone.
    tmp.exec(QStringLiteral("UPDATE SEMAFORI_LOG SET DATAORALIBERAZIONE = '2001-02-03 04:05:06'"));
    a.Libera();
    TSemaforiSituazioni b(*other, 8);
    ASSERT_TRUE(b.Occupa(QStringLiteral("STAMPA"), QString()));
    // a is refused while b holds the name. The Libera that follows stamps neither b's row 2 nor
    // a's refused row 3, and IdLog stays 1.
    EXPECT_FALSE(a.Occupa(QStringLiteral("STAMPA"), QString()));
    a.Libera();
    EXPECT_EQ(a.IdLog(), 1);
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT ID, DATAORALIBERAZIONE FROM SEMAFORI_LOG ORDER BY ID")),
              (Rows{"1|2001-02-03 04:05:06.000", "2|null",
                           "3|null"}));
}

TEST_F(SemaforiTest, NamesBeyondTheColumnAreRefusedAndDetailsCut)
{
    TSemaforiSituazioni a(db(), 7);
    try {
        // A 31-character name throws DbError with the text in its message, and nothing is logged.
        a.Occupa(QStringLiteral("N").repeated(31), QString());
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Il nome del semaforo supera i 30 caratteri: ") + QStringLiteral("N").repeated(31));
    }
    EXPECT_TRUE(log().empty());
    // 30 characters is accepted; the 40-character detail is stored cut to 30.
    EXPECT_TRUE(a.Occupa(QStringLiteral("N").repeated(30), QStringLiteral("0123456789").repeated(4)));
    EXPECT_EQ(rows(db(), QStringLiteral("SELECT SITUAZIONE, DETTAGLIOSITUAZIONE FROM SEMAFORI_LOG")),
              Rows{std::string(30, 'N') + "|012345678901234567890123456789"});
}

TEST(Semafori, WithoutTheirTablesTheErrorPassesInsteadOfABusyAnswer)
{
    test::TempDatabase tmp;
    TSemaforiSituazioni a(tmp.db(), 7);
    // Without the tables, Occupa throws instead of returning false, and the object is left not
    // holding anything.
    EXPECT_THROW(a.Occupa(QStringLiteral("STAMPA"), QString()), DbError);
    EXPECT_FALSE(a.Occupato());
}

} // namespace
