/*
 * Tests TMelvornTimeConsolida, which turns closed chains of MELVORNLOG events, each linked to an
 * opening chain, into one MELVORNTIME row per closing chain. The ScanTest fixture helpers build
 * chains and events, run a consolidation, and read MELVORNTIME back either as '|'-joined rows or
 * as single values. Each test pins one rule: how a row's columns are derived, how seconds are
 * rounded, the order and progress of a run, the all-or-nothing rollback, which dates are picked,
 * how the customer name is found, and the lock that stops two runs from working at once. In every
 * direct use here, Verifica is called before Consolida on a nowait transaction.
 */
#include "scan/ScanFixture.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "scan/MelvornTimeConsolida.h"
#include "scan/ScanError.h"

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::test {
namespace {

using scan::ScanError;
using scan::TMelvornTimeConsolida;

// Event type strings passed to the fixture: opening events carry the first and closing events the
// second.
const QString A = QStringLiteral("APERTURA");
const QString C = QStringLiteral("CHIUSURA");

// Takes the second '|'-separated column of each row, which is the closing chain id; for
// "10|11|2024-03-10|..." it yields "11".
QStringList closingIds(const QStringList &rows)
{
    QStringList ids;
    for (const QString &r : rows)
        ids << r.section(QLatin1Char('|'), 1, 1);
    return ids;
}

using ConsolidaTest = ScanTest;

TEST_F(ConsolidaTest, RowOfAChainOfOneToFiveEvents)
{
    // Opening chain 10n (two events), closing chain 10n+1 of n events, each
    // closing event with its own user and flag so that "Last" shows.
    for (int n = 1; n <= 5; ++n) {
        // Opening chain 10n has two events, so its first time, 08:00, is the start of every row.
        catena(10 * n, A, 10 * n + 1, {QStringLiteral("2024-03-10 08:00:00"), QStringLiteral("2024-03-10 08:05:00")});
        for (int k = 1; k <= n; ++k) {
            Evento e;
            e.idCatena = 10 * n + 1;
            e.tipo = C;
            e.posizione = QStringLiteral("DATO%1").arg(k);
            // Closing event k is at 09:mm, with mm = 10(k-1) padded to two digits: k = 1 gives
            // 09:00 and k = 4 gives 09:30.
            e.dataOra = QStringLiteral("2024-03-10 09:%1:00").arg(10 * (k - 1), 2, 10, QLatin1Char('0'));
            e.datoInput = QStringLiteral("C%1").arg(k);
            e.idCatenaColl = 10 * n;
            e.user = 100 * k;
            e.flag1 = k;
            evento(e);
        }
    }
    EXPECT_EQ(consolida(), 5);
    // Seconds run from the first opening event to the last closing event counted, so n = 2 gives
    // 08:00 to 09:10, which is 4200. The user and flag come from that same event. The row for n =
    // 5 equals the row for n = 4, because the fifth event at DATO5 reaches neither the end time,
    // the user nor the data columns.
    EXPECT_EQ(tempi(), (QStringList{
        QStringLiteral("10|11|2024-03-10|3600|2024-03-10 08:00:00.000|2024-03-10 09:00:00.000|100|1|C1|NULL|NULL|NULL|NULL"),
        QStringLiteral("20|21|2024-03-10|4200|2024-03-10 08:00:00.000|2024-03-10 09:10:00.000|200|2|C1|C2|NULL|NULL|NULL"),
        QStringLiteral("30|31|2024-03-10|4800|2024-03-10 08:00:00.000|2024-03-10 09:20:00.000|300|3|C1|C2|C3|NULL|NULL"),
        QStringLiteral("40|41|2024-03-10|5400|2024-03-10 08:00:00.000|2024-03-10 09:30:00.000|400|4|C1|C2|C3|C4|NULL"),
        QStringLiteral("50|51|2024-03-10|5400|2024-03-10 08:00:00.000|2024-03-10 09:30:00.000|400|4|C1|C2|C3|C4|NULL"),
    }));
}

TEST_F(ConsolidaTest, SecondsComeFromTheExactDifferenceRoundedUp)
{
    // Each case gives the start and end of one chain pair and the expected SECONDI as text.
    struct Case { const char *start, *end; const char *seconds; };
    // The exact difference is rounded up: 0.0001 s gives 1, and 00:00 to 23:59:59.9999 on the next
    // day, 172799.9999 s, gives 172800. The 2024 leap day makes 28 Feb to 1 Mar two days.
    const Case cases[] = {
        {"2024-03-10 10:00:00", "2024-03-10 11:00:00", "3600"},
        {"2024-03-10 08:00:00", "2024-03-10 09:30:00", "5400"},
        {"2024-03-10 09:30:00", "2024-03-10 08:00:00", "5400"}, // end before start: still positive
        {"2024-03-10 10:00:00", "2024-03-10 10:00:00.0001", "1"},
        {"2024-03-10 10:00:00.0001", "2024-03-10 10:00:01.0001", "1"},
        {"2024-03-10 10:00:00", "2024-03-10 10:00:00", "0"},
        {"2024-03-10 23:00:00", "2024-03-11 01:00:00", "7200"},
        {"2024-02-28 12:00:00", "2024-03-01 12:00:00", "172800"},
        {"2024-03-10 00:00:00", "2024-03-11 23:59:59.9999", "172800"},
    };
    // Opening ids are 2, 4, 6 and so on, and each closing id is the next number, so the second
    // loop finds each case's row by id + 1.
    int id = 0;
    for (const Case &c : cases) {
        id += 2;
        lavoro(id, QLatin1String(c.start), id + 1, QLatin1String(c.end));
    }
    ASSERT_EQ(consolida(), int(std::size(cases)));
    id = 0;
    for (const Case &c : cases) {
        id += 2;
        SCOPED_TRACE(c.start);
        EXPECT_EQ(valore(QStringLiteral("SELECT SECONDI FROM MELVORNTIME WHERE ID_CATENA_CHIUSURA=%1").arg(id + 1)),
                  QLatin1String(c.seconds));
    }
}

TEST_F(ConsolidaTest, OpeningWithoutTimeGivesNoDateAndZeroSeconds)
{
    // The only opening event has no time, so the expected row also has user 0 and a NULL flag,
    // while the end time is still stored.
    catena(1, A, 2, {QString()});
    catena(2, C, 1, {QStringLiteral("2024-03-10 09:00:00")});
    EXPECT_EQ(consolida(), 1);
    EXPECT_EQ(tempi(), QStringList{QStringLiteral("1|2|NULL|0|NULL|2024-03-10 09:00:00.000|0|NULL|V1|NULL|NULL|NULL|NULL")});
}

// Records the calls of the progress interface in order. The test can then check for one Imposta
// with range 0 to the chain count and step 1, followed by one Avanza per chain.
class Progress final : public scan::IProgresso
{
public:
    void Imposta(int min, int max, int step) override { log << QStringLiteral("range %1-%2 step %3").arg(min).arg(max).arg(step); }
    void Avanza() override { log << QStringLiteral("step"); }
    QStringList log;
};

TEST_F(ConsolidaTest, ChainsAreConsolidatedInAscendingOrderWithOneProgressStepEach)
{
    // Chains are inserted with closing ids 30, 10 and 20; the expected 10, 20, 30 shows that the
    // run orders chains by closing id rather than by insertion.
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 30, QStringLiteral("2024-03-10 09:00:00"));
    lavoro(2, QStringLiteral("2024-03-10 08:00:00"), 10, QStringLiteral("2024-03-10 09:00:00"));
    lavoro(3, QStringLiteral("2024-03-10 08:00:00"), 20, QStringLiteral("2024-03-10 09:00:00"));

    // The guard's commit is what makes the rows reach tempi(). Left without a commit, the guard
    // rolls the transaction back, as the failure test shows.
    db::Transaction tr(db(), db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    TMelvornTimeConsolida c(tr);
    Progress progress;
    c.SetProgressBar(&progress);
    // Verifica, CateneDaConsolidare, Consolida and RecordCreati all report 3 here: one chain
    // counted, handled and written per pair.
    EXPECT_EQ(c.Verifica(), 3);
    EXPECT_EQ(c.CateneDaConsolidare(), 3);
    EXPECT_EQ(c.Consolida(), 3);
    EXPECT_EQ(c.RecordCreati(), 3);
    guard.commit();
    EXPECT_EQ(progress.log, (QStringList{QStringLiteral("range 0-3 step 1"), QStringLiteral("step"),
                                         QStringLiteral("step"), QStringLiteral("step")}));
    EXPECT_EQ(closingIds(tempi()), (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
}

TEST_F(ConsolidaTest, FailureInALaterChainLeavesNothingWithTheMessage)
{
    // A check constraint refuses DATO1 = 'ROTTO1'. Inserting one such row captures the database's
    // own message, so the expected text for a refused save matches the driver's wording exactly.
    sql(QStringLiteral("ALTER TABLE MELVORNTIME ADD CONSTRAINT MELVORNTIME_PROVA CHECK (DATO1 <> 'ROTTO1')"));
    QString checkMessage;
    try {
        sql(QStringLiteral("INSERT INTO MELVORNTIME (ID, DATO1) VALUES (-1, 'ROTTO1')"));
    } catch (const db::DbError &e) {
        checkMessage = e.message();
    }
    ASSERT_FALSE(checkMessage.isEmpty());

    struct Case { const char *name; std::function<void()> faultyChain; QString message; };
    // Each case places a faulty closing chain 20 between the good chains 10 and 30. The faults
    // are: no opening link, a link to an opening chain that does not exist, and data that trips
    // the check constraint.
    const Case cases[] = {
        {"no linked opening chain",
         [this] { catena(20, C, 0, {QStringLiteral("2024-03-10 09:00:00")}); },
         QStringLiteral("Catena chiusura Id 20 non ha una catena di apertura collegata")},
        {"linked opening chain missing",
         [this] { catena(20, C, 99, {QStringLiteral("2024-03-10 09:00:00")}); },
         QStringLiteral("Catena apertura Id 99 non trovata in archivio")},
        {"save refused",
         [this] {
             catena(2, A, 20, {QStringLiteral("2024-03-10 08:00:00")});
             // The closing event's input ends up as 'ROTTO1' in DATO1, which the constraint
             // refuses when the row is saved.
             catena(20, C, 2, {QStringLiteral("2024-03-10 09:00:00")}, QStringLiteral("ROTTO"));
         },
         QStringLiteral("Errore durante il salvataggio del record MelvornTime\r\n") + checkMessage},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // MELVORNLOG is emptied because every case reuses the same chain ids. MELVORNTIME needs no
        // clearing, since each case is rolled back.
        sql(QStringLiteral("DELETE FROM MELVORNLOG"));
        lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 10, QStringLiteral("2024-03-10 09:00:00"));
        lavoro(3, QStringLiteral("2024-03-10 08:00:00"), 30, QStringLiteral("2024-03-10 09:00:00"));
        k.faultyChain();

        db::Transaction tr(db(), db::kConcurrencyNowait);
        {
            db::TransactionGuard guard(tr);
            TMelvornTimeConsolida c(tr);
            // Verifica also counts the faulty chain; the fault only shows once Consolida reaches
            // it.
            EXPECT_EQ(c.Verifica(), 3);
            try {
                c.Consolida();
                ADD_FAILURE() << "the run must stop";
            } catch (const ScanError &e) {
                EXPECT_EQ(e.message(), k.message);
            }
            EXPECT_EQ(c.RecordCreati(), 1); // chain 10 was written before the failure
        }
        // Leaving the block without a commit ends the transaction, and the row already written for
        // chain 10 goes with it.
        EXPECT_FALSE(tr.isActive());
        EXPECT_EQ(tempi(), QStringList{});
    }
}

TEST_F(ConsolidaTest, OnlyClosingChainsFromTheDayOfTheLastConsolidatedEndOn)
{
    // A stored row ending on 2024-03-10 at 15:00 sets the cut-off: closing chains are taken from
    // that day on, judged by date alone.
    sql(QStringLiteral("INSERT INTO MELVORNTIME (ID, ID_CATENA_CHIUSURA, DATAORA_FINE) VALUES (0, 1000, '2024-03-10 15:00:00')"));
    // This chain ends on the day before, so it is left out. Chain 12 ends at 08:00 on the 10th,
    // before 15:00, and is still taken.
    lavoro(1, QStringLiteral("2024-03-09 20:00:00"), 11, QStringLiteral("2024-03-09 23:59:59.9999"));
    lavoro(2, QStringLiteral("2024-03-10 07:00:00"), 12, QStringLiteral("2024-03-10 08:00:00"));
    lavoro(3, QStringLiteral("2024-03-11 07:00:00"), 13, QStringLiteral("2024-03-11 08:00:00"));
    EXPECT_EQ(consolida(), 2);
    EXPECT_EQ(closingIds(tempi()), (QStringList{QStringLiteral("1000"), QStringLiteral("12"), QStringLiteral("13")}));
}

TEST_F(ConsolidaTest, WithNoScanTimeYetEveryDateIsTakenAndASecondRunCreatesNothing)
{
    // With MELVORNTIME empty there is no cut-off, so even a 2019 chain is taken.
    lavoro(1, QStringLiteral("2019-01-01 07:00:00"), 11, QStringLiteral("2019-01-01 08:00:00"));
    lavoro(2, QStringLiteral("2024-03-10 07:00:00"), 12, QStringLiteral("2024-03-10 08:00:00"));
    EXPECT_EQ(consolida(), 2);
    const QStringList first = tempi();

    db::Transaction tr(db(), db::kConcurrencyNowait);
    db::TransactionGuard guard(tr);
    TMelvornTimeConsolida c(tr);
    // Both chains end on or after the last consolidated day, yet the second run finds 0: chains
    // already in MELVORNTIME are not counted again.
    EXPECT_EQ(c.Verifica(), 0);
    EXPECT_EQ(c.Consolida(), 0);
    guard.commit();
    EXPECT_EQ(tempi(), first);
}

TEST_F(ConsolidaTest, ClosingEventWithoutChainIsLeftOutInsteadOfStoppingEveryRun)
{
    // The orphan closing event has no chain id. It must neither count as a chain nor make a run
    // fail, which is why the second run reports 0.
    Evento orphan;
    orphan.tipo = C;
    orphan.posizione = QStringLiteral("DATO1");
    orphan.dataOra = QStringLiteral("2024-03-10 09:00:00");
    orphan.datoInput = QStringLiteral("X");
    evento(orphan);
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    EXPECT_EQ(consolida(), 1);
    EXPECT_EQ(consolida(), 0);
}

TEST_F(ConsolidaTest, EveryWayTheCustomerNameEndsUpEmpty)
{
    // The name is 70 characters long, so the cut to 64 shows.
    const QString longName = QString(60, QLatin1Char('R')) + QStringLiteral("abcdefghij");
    // Control rows are keyed by situation and control code. Only (1, 'ORD') and (3, 'ORD') have
    // rule 1; (1, 'ALT') has 0 and (2, 'ORD') has 25.
    sql(QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (1, 'ORD', 1)"));
    sql(QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (1, 'ALT', 0)"));
    sql(QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (2, 'ORD', 25)"));
    sql(QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (3, 'ORD', 1)"));
    // The orders cover a known customer, a NULL and an empty customer code, an unknown code, and
    // the long-named customer.
    for (const char *order : {"('O1', 'K1')", "('O2', NULL)", "('O3', '')", "('O4', 'KX')", "('O5', 'K5')"})
        sql(QStringLiteral("INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES %1").arg(QLatin1String(order)));
    sql(QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('K1', 'Rossi S.p.A.')"));
    sql(QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('K5', '%1')").arg(longName));

    struct Step { std::int32_t situation; const char *control; const char *value; };
    struct Case { const char *name; std::vector<Step> opening; QString name_; };
    // In these cases a name appears when the opening chain has at least two events sharing
    // situation and control code, that control row has rule 1, and the second event's input is an
    // order whose customer exists. A third event does not change this, and breaking any one
    // condition gives NULL. The repeated known-customer case at the end shows that earlier failed
    // lookups do not carry over.
    const Case cases[] = {
        {"order of a known customer", {{1, "ORD", "E"}, {1, "ORD", "O1"}}, QStringLiteral("Rossi S.p.A.")},
        {"long name kept to 64", {{1, "ORD", "E"}, {1, "ORD", "O5"}, {1, "ORD", "Z"}}, longName.left(64)},
        {"two situation codes", {{1, "ORD", "E"}, {3, "ORD", "O1"}}, QStringLiteral("NULL")},
        {"two control codes", {{1, "ORD", "E"}, {1, "ALT", "O1"}}, QStringLiteral("NULL")},
        {"no control row", {{9, "ORD", "E"}, {9, "ORD", "O1"}}, QStringLiteral("NULL")},
        {"rule 0", {{1, "ALT", "E"}, {1, "ALT", "O1"}}, QStringLiteral("NULL")},
        {"stored rule 25", {{2, "ORD", "E"}, {2, "ORD", "O1"}}, QStringLiteral("NULL")},
        {"single event", {{1, "ORD", "O1"}}, QStringLiteral("NULL")},
        {"unknown order", {{1, "ORD", "E"}, {1, "ORD", "NOPE"}}, QStringLiteral("NULL")},
        {"order without customer", {{1, "ORD", "E"}, {1, "ORD", "O2"}}, QStringLiteral("NULL")},
        {"order with empty customer", {{1, "ORD", "E"}, {1, "ORD", "O3"}}, QStringLiteral("NULL")},
        {"unknown customer", {{1, "ORD", "E"}, {1, "ORD", "O4"}}, QStringLiteral("NULL")},
        {"known customer again after other keys", {{1, "ORD", "E"}, {1, "ORD", "O1"}}, QStringLiteral("Rossi S.p.A.")},
    };
    std::int32_t id = 0;
    for (const Case &k : cases) {
        id += 10;
        // Opening event i goes to position DATO(i+1), so each case's order code sits at DATO2 when
        // it is the second step.
        for (size_t i = 0; i < k.opening.size(); ++i) {
            Evento e;
            e.idCatena = id;
            e.tipo = A;
            e.posizione = QStringLiteral("DATO%1").arg(i + 1);
            e.dataOra = QStringLiteral("2024-03-10 08:00:00");
            e.datoInput = QLatin1String(k.opening[i].value);
            e.idCatenaColl = id + 1;
            e.situazione = k.opening[i].situation;
            e.controllo = QLatin1String(k.opening[i].control);
            evento(e);
        }
        // Each opening chain is linked to closing chain id + 1 and back, with one closing event at
        // 09:00.
        catena(id + 1, C, id, {QStringLiteral("2024-03-10 09:00:00")});
    }
    ASSERT_EQ(consolida(), int(std::size(cases)));
    id = 0;
    for (const Case &k : cases) {
        id += 10;
        SCOPED_TRACE(k.name);
        EXPECT_EQ(valore(QStringLiteral("SELECT RAGSOC FROM MELVORNTIME WHERE ID_CATENA_APERTURA=%1").arg(id)), k.name_);
    }
}

TEST_F(ConsolidaTest, WithoutCustomerTablesTheNameIsEmptyAndTheRunGoesOn)
{
    sql(QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (1, 'ORD', 1)"));
    // CLIENTI is dropped first and ORDC second, so the second pass runs with both tables gone, and
    // the run still writes its row with a NULL name.
    for (const char *table : {"CLIENTI", "ORDC"}) {
        SCOPED_TRACE(table);
        sql(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        // Both tables are emptied because each pass reuses chain ids 1 and 2.
        sql(QStringLiteral("DELETE FROM MELVORNLOG"));
        sql(QStringLiteral("DELETE FROM MELVORNTIME"));
        catena(1, A, 2, {QStringLiteral("2024-03-10 08:00:00"), QStringLiteral("2024-03-10 08:01:00")},
               QStringLiteral("O"), 1, QStringLiteral("ORD"));
        catena(2, C, 1, {QStringLiteral("2024-03-10 09:00:00")});
        EXPECT_EQ(consolida(), 1);
        EXPECT_EQ(valore(QStringLiteral("SELECT RAGSOC FROM MELVORNTIME")), QStringLiteral("NULL"));
    }
}

// ---------------------------------------------------------------- two runs at once

class TwoRunsTest : public ScanTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TwoRunsTest, SecondRunFailsAtOnceWhileTheFirstIsOpen)
{
    // The parameter says whether the lock row already exists before the runs or has to be created
    // by the first one.
    const bool lockRowStored = GetParam();
    if (lockRowStored)
        consolida(); // creates the lock table and row, nothing to consolidate
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));

    // A second attachment to the same database, so the two runs are separate connections whose
    // locks really conflict.
    auto other = tmp.attachAnother();
    db::Transaction trA(db(), db::kConcurrencyNowait);
    db::TransactionGuard guardA(trA);
    db::Transaction trB(*other, db::kConcurrencyNowait);
    db::TransactionGuard guardB(trB); // both snapshots taken before either run writes

    TMelvornTimeConsolida runA(trA);
    // Run A's Verifica takes the lock. Run B's Verifica must then fail at once with kGiaInCorso
    // instead of waiting, since both transactions are nowait.
    EXPECT_EQ(runA.Verifica(), 1);
    {
        TMelvornTimeConsolida runB(trB);
        try {
            runB.Verifica();
            FAIL() << "two runs at once";
        } catch (const ScanError &e) {
            EXPECT_EQ(e.message(), kGiaInCorso);
        }
    }
    EXPECT_EQ(runA.Consolida(), 1);
    guardA.commit();
    EXPECT_EQ(tempi().size(), 1);

    // The run that failed ends; a new one afterwards finds nothing left.
    trB.rollback();
    // A new run on the second attachment finds the chain already consolidated and creates nothing,
    // so the chain is never written twice.
    EXPECT_EQ(consolida(*other), 0);
    EXPECT_EQ(tempi().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(LockRow, TwoRunsTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "AlreadyStored" : "FirstUseEver"; });

TEST_F(ConsolidaTest, RunWhoseSnapshotPredatesAnotherCommittedRunFails)
{
    // This first run creates the lock table and row, so run B has a lock to find.
    consolida();
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    auto other = tmp.attachAnother();
    db::Transaction trB(*other, db::kConcurrencyNowait);
    trB.start(); // its snapshot cannot see what the other run is about to write

    EXPECT_EQ(consolida(), 1);

    TMelvornTimeConsolida runB(trB);
    try {
        // Run B's snapshot is older than the committed run, so consolidating would repeat chain 2;
        // its Verifica fails with kGiaInCorso instead.
        runB.Verifica();
        FAIL() << "the run would consolidate the same chain again";
    } catch (const ScanError &e) {
        EXPECT_EQ(e.message(), kGiaInCorso);
    }
    trB.rollback();
    EXPECT_EQ(tempi().size(), 1);
}

// The first run ever on a database makes the lock table; a run started
// while another is making it is told that a consolidation is starting.
TEST_F(ConsolidaTest, RunStartedWhileAnotherMakesTheLockTableFailsAtOnce)
{
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    auto other = tmp.attachAnother();
    db::Transaction making(*other, db::kConcurrencyNowait);
    // Another attachment creates the lock table without committing, which is the state of a
    // first-ever run still making it.
    db::Statement ddl(making, QStringLiteral("CREATE TABLE SEMAFORI_SITUAZIONI(NOMESITUAZIONE Varchar(30) NOT NULL PRIMARY KEY)"));
    ddl.setParseParams(false);
    ddl.execute();
    {
        db::Transaction tr(db(), db::kConcurrencyNowait);
        TMelvornTimeConsolida run(tr);
        try {
            run.Verifica();
            FAIL() << "a run without its lock";
        } catch (const ScanError &e) {
            EXPECT_EQ(e.message(), kGiaInCorso);
        }
    }
    // Once that DDL is rolled back, a run creates the lock table itself and consolidates the
    // chain.
    making.rollback();
    EXPECT_EQ(consolida(), 1);
}

TEST_F(ConsolidaTest, RunNeedsANoWaitTransaction)
{
    // This transaction is built without kConcurrencyNowait, and the constructor refuses it with
    // std::invalid_argument.
    db::Transaction tr(db());
    EXPECT_THROW(TMelvornTimeConsolida c(tr), std::invalid_argument);
}

} // namespace
} // namespace melvorn::test
