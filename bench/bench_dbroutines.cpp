// The database routines against plain fbclient calls doing the same work on
// the same attachment: counting a 1,000,000-row table with ContaRecord
// against a plain SELECT COUNT(*), ContaRecordConParametri of a select with a
// bound parameter against a plain SELECT COUNT(*) with the same condition and
// value, and 10,000 generator reads through LeggiGenID against a plain loop
// of start, GEN_ID, rollback; GEN_ID in one open transaction is shown beside
// them. On a shared machine run it as
//   bench_dbroutines --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// so that load from elsewhere falls on every side alike.
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/FbImpl.h" // the attachment handle, for the plain peer on the same attachment
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include "PlainFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace melvorn;

namespace {

constexpr int kRows = 1'000'000;
constexpr int kReads = 10'000;
constexpr std::int64_t kValFrom = 250'000; // the parameterised select keeps 3/4 of the rows

const char *const kGenSql = "SELECT GEN_ID(ID_BIG_COUNTER,1) FROM RDB$DATABASE";
const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};

// Each transaction's end is otherwise a synchronous write whose time, far
// above the client's and noisy, would hide what the sides do differently.
void switchOffForcedWrites(const QString &path)
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    Firebird::IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, "quartzfen");
    dpb->insertInt(&st, isc_dpb_force_write, 0);
    Firebird::IAttachment *att = master->getDispatcher()->attachDatabase(
        &st, path.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    att->detach(&st);
    st.dispose();
}

struct Fixture
{
    QTemporaryDir dir;
    db::Database db;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *att = nullptr;

    Fixture()
    {
        db.create(dir.filePath(QStringLiteral("bench.fdb")), QStringLiteral("SYSDBA"), QStringLiteral("quartzfen"));
        db::Transaction tr(db);
        for (const char *ddl : {"CREATE TABLE BIG (ID INTEGER NOT NULL, NOME VARCHAR(30), VAL INTEGER)",
                                "CREATE GENERATOR ID_BIG_COUNTER"}) {
            db::Statement st(tr, QString::fromLatin1(ddl));
            st.execute();
            tr.commitRetaining();
        }
        db::Statement fill(tr, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                              "INSERT INTO BIG VALUES (:I, 'Riga numero ' || :I, :I); I = I + 1; END END")
                                   .arg(kRows));
        fill.setParseParams(false);
        fill.execute();
        tr.commit();
        switchOffForcedWrites(db.name());
        att = db.impl().att;
        // One full read, so that every side starts from the same warm file cache.
        db::ContaRecord(db, QStringLiteral("BIG"));
        db::Transaction check(db);
        db::Statement fw(check, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
        fw.execute();
        if (!fw.fetch() || fw.field(0).asInt() != 0)
            throw std::runtime_error("forced writes are still on");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Plain fbclient: prepare and open, read the one BIGINT (COUNT and GEN_ID), close.
std::int64_t plainSingle(Firebird::ThrowStatusWrapper &st, Firebird::IAttachment *att, Firebird::ITransaction *tra,
                         const char *sql, Firebird::IMessageMetadata *inMeta = nullptr, const void *in = nullptr)
{
    Firebird::IStatement *stmt = att->prepare(&st, tra, 0, sql, 3, 0);
    Firebird::IMessageMetadata *out = stmt->getOutputMetadata(&st);
    unsigned char buf[64];
    Firebird::IResultSet *rs = stmt->openCursor(&st, tra, inMeta, const_cast<void *>(in), out, 0);
    std::int64_t v = 0;
    if (rs->fetchNext(&st, buf) == Firebird::IStatus::RESULT_OK)
        std::memcpy(&v, buf + out->getOffset(&st, 0), 8);
    rs->close(&st);
    out->release();
    stmt->free(&st);
    return v;
}

// ---------------------------------------------------------------- counts

void BM_CountPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    std::int64_t n = 0;
    for (auto _ : state) {
        Firebird::ITransaction *tra = f.att->startTransaction(&st, sizeof kTpb, kTpb);
        n = plainSingle(st, f.att, tra, "SELECT COUNT(*) FROM BIG");
        tra->rollback(&st);
    }
    st.dispose();
    if (n != kRows)
        state.SkipWithError("wrong count");
}

void BM_ContaRecord(benchmark::State &state)
{
    Fixture &f = fixture();
    std::int64_t n = 0;
    for (auto _ : state)
        n = db::ContaRecord(f.db, QStringLiteral("BIG"));
    if (n != kRows)
        state.SkipWithError("wrong count");
}

void BM_CountWherePlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    // The message a hand-written client declares for its one INTEGER parameter.
    Firebird::IMetadataBuilder *b = f.master->getMetadataBuilder(&st, 1);
    b->setType(&st, 0, SQL_LONG + 1);
    b->setLength(&st, 0, 4);
    Firebird::IMessageMetadata *inMeta = b->getMetadata(&st);
    b->release();
    unsigned char in[16] = {};
    const std::int32_t from = kValFrom;
    std::memcpy(in + inMeta->getOffset(&st, 0), &from, 4);
    Firebird::ITransaction *tra = f.att->startTransaction(&st, sizeof kTpb, kTpb);
    std::int64_t n = 0;
    for (auto _ : state)
        n = plainSingle(st, f.att, tra, "SELECT COUNT(*) FROM BIG WHERE VAL >= ?", inMeta, in);
    tra->rollback(&st);
    inMeta->release();
    st.dispose();
    if (n != kRows - kValFrom)
        state.SkipWithError("wrong count");
}

void BM_ContaRecordConParametri(benchmark::State &state)
{
    Fixture &f = fixture();
    db::Transaction tr(f.db, db::kConcurrencyNowait);
    db::Statement query(tr, QStringLiteral("SELECT * FROM BIG WHERE VAL >= :VAL"));
    query.param(QStringLiteral("VAL")) = kValFrom;
    std::int64_t n = 0;
    for (auto _ : state)
        n = db::ContaRecordConParametri(query);
    if (n != kRows - kValFrom)
        state.SkipWithError("wrong count");
}

// ---------------------------------------------------------------- generators

void BM_GenIdPlainLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            Firebird::ITransaction *tra = f.att->startTransaction(&st, sizeof kTpb, kTpb);
            sum += plainSingle(st, f.att, tra, kGenSql);
            tra->rollback(&st);
        }
    }
    st.dispose();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_LeggiGenID(benchmark::State &state)
{
    Fixture &f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kReads; ++i)
            sum += db::LeggiGenID(f.db, QStringLiteral("ID_BIG_COUNTER"), 1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_GenIdOneTransactionPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    Firebird::ITransaction *tra = f.att->startTransaction(&st, sizeof kTpb, kTpb);
    Firebird::IStatement *stmt = f.att->prepare(&st, tra, 0, kGenSql, 3, 0);
    Firebird::IMessageMetadata *out = stmt->getOutputMetadata(&st);
    const unsigned off = out->getOffset(&st, 0);
    unsigned char buf[64];
    std::int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            Firebird::IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, out, 0);
            rs->fetchNext(&st, buf);
            std::int64_t v;
            std::memcpy(&v, buf + off, 8);
            sum += v;
            rs->close(&st);
        }
    }
    out->release();
    stmt->free(&st);
    tra->rollback(&st);
    st.dispose();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kReads);
}

} // namespace

BENCHMARK(BM_CountPlain)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ContaRecord)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CountWherePlain)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ContaRecordConParametri)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GenIdPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LeggiGenID)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GenIdOneTransactionPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
