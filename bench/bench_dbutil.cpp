// The Firebird layer against plain fbclient calls doing the same work:
// reading 1,000,000 rows of six columns, and inserting 100,000 rows with a
// prepared statement, in the same run on the same database.
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Win1252.h"

#include "PlainFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstring>
#include <memory>
#include <stdexcept>

using namespace melvorn;

namespace {

// Rows filled into B6; the read benchmarks report items from this count, not from the rows they
// fetch.
constexpr int kReadRows = 1'000'000;
// Rows that each insert iteration writes into INS and then rolls back.
constexpr int kInsertRows = 100'000;
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");

// Built once per process through fixture(), which every benchmark calls before its timed loop, so
// the million-row fill is never timed.
struct Fixture
{
    QTemporaryDir dir;
    QString path;
    db::Database layerDb;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *plainAtt = nullptr;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        layerDb.create(path, kUser, kPassword);
        db::Transaction tr(layerDb);
        for (const char *ddl : {
                 "CREATE TABLE B6 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2),"
                 " GIORNO DATE, STAMP TIMESTAMP, RATE DOUBLE PRECISION)",
                 "CREATE TABLE INS (ID INTEGER, NAME VARCHAR(40), AMOUNT NUMERIC(15,2),"
                 " GIORNO DATE, STAMP TIMESTAMP, RATE DOUBLE PRECISION)"}) {
            db::Statement st(tr, QString::fromLatin1(ddl));
            st.execute();
            // Each DDL statement is committed before the next one, so the fill below sees both
            // tables.
            tr.commitRetaining();
        }
        db::Statement fill(tr, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO B6 VALUES (:I, 'Dipendente numero ' || :I, :I / 100.0, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'),"
            " DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 08:00:00'), :I * 0.25); I = I + 1; END END").arg(kReadRows));
        fill.setParseParams(false);
        fill.execute();
        tr.commit();

        // A second attachment for the plain peer, so neither side shares handles.
        plainAtt = bench::attachPlain(path);
    }
    // Ends the plain attachment at static destruction, after all benchmarks have run.
    ~Fixture() { bench::detachPlain(plainAtt); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Every column of every row feeds these sums, so neither side can skip decoding; ids needs 64 bits
// since 0 + 1 + ... + 999,999 = 499,999,500,000.
struct RowSum
{
    std::int64_t ids = 0;
    qsizetype chars = 0;
    double amounts = 0, rates = 0;
    std::int64_t days = 0, ticks = 0;
};

void BM_ReadLayer(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Transaction start, prepare and commit are inside the timed loop, as they are in
        // BM_ReadPlain.
        db::Transaction tr(f.layerDb, db::kConcurrencyNowait);
        db::Statement st(tr, QStringLiteral("SELECT ID, NAME, AMOUNT, GIORNO, STAMP, RATE FROM B6"));
        st.execute();
        RowSum s;
        while (st.fetch()) {
            s.ids += st.field(0).asInt();
            s.chars += st.field(1).asString().size();
            s.amounts += st.field(2).asDouble();
            s.days += st.field(3).asDate().toJulianDay();
            const db::Timestamp ts = st.field(4).asTimestamp();
            // The time ticks and the date's Julian day are added only so that both parts are
            // consumed.
            s.ticks += ts.time.ticks + ts.date.toJulianDay();
            s.rates += st.field(5).asDouble();
        }
        benchmark::DoNotOptimize(s);
        tr.commit();
    }
    state.SetItemsProcessed(state.iterations() * kReadRows);
}

void BM_ReadPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    // Version 3 parameters asking for a concurrency transaction that does not wait on locks.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    for (auto _ : state) {
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        Firebird::IStatement *stmt = f.plainAtt->prepare(
            &st, tra, 0, "SELECT ID, NAME, AMOUNT, GIORNO, STAMP, RATE FROM B6", 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
        unsigned off[6], nul[6];
        // The six entries follow the six columns of the select, in its order.
        for (unsigned i = 0; i < 6; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
        }
        // AMOUNT is held as a 64-bit integer at this scale; at -2, a stored 150 is read as 1.50.
        const int scale = meta->getScale(&st, 2);
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        Firebird::IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        RowSum s;
        auto isNull = [&](int i) { short n; std::memcpy(&n, buf.data() + nul[i], 2); return n != 0; };
        while (rs->fetchNext(&st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            const unsigned char *b = buf.data();
            if (!isNull(0)) { std::int32_t v; std::memcpy(&v, b + off[0], 4); s.ids += v; }
            if (!isNull(1)) {
                unsigned short len; std::memcpy(&len, b + off[1], 2);
                // Decoding from WIN1252, the attachment's character set, makes this side pay for
                // text conversion too.
                s.chars += win1252::decode(reinterpret_cast<const char *>(b + off[1] + 2), len).size();
            }
            if (!isNull(2)) { std::int64_t v; std::memcpy(&v, b + off[2], 8); s.amounts += double(v) / (scale == -2 ? 100.0 : 1.0); }
            // ISC_DATE plus this fixed offset gives the QDate Julian day; BM_InsertPlain subtracts
            // the same offset.
            if (!isNull(3)) { ISC_DATE d; std::memcpy(&d, b + off[3], 4); s.days += QDate::fromJulianDay(d + 2400001).toJulianDay(); }
            if (!isNull(4)) { ISC_TIMESTAMP t; std::memcpy(&t, b + off[4], 8); s.ticks += t.timestamp_time + QDate::fromJulianDay(t.timestamp_date + 2400001).toJulianDay(); }
            if (!isNull(5)) { double v; std::memcpy(&v, b + off[5], 8); s.rates += v; }
        }
        benchmark::DoNotOptimize(s);
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
    }
    st.dispose();
    state.SetItemsProcessed(state.iterations() * kReadRows);
}

// The same name text for both insert sides; the longest, for 99,999, is 26 characters and fits
// VARCHAR(40).
QString rowName(int i) { return QStringLiteral("Riga inserita numero %1").arg(i); }

void BM_InsertLayer(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        db::Transaction tr(f.layerDb, db::kConcurrencyNowait);
        db::Statement ins(tr, QStringLiteral("INSERT INTO INS (ID, NAME, AMOUNT, GIORNO, STAMP, RATE) "
                                             "VALUES (:ID, :NAME, :AMOUNT, :GIORNO, :STAMP, :RATE)"));
        // Parameters are looked up by name once; inside the loop only their values are assigned.
        auto pId = ins.param(QStringLiteral("ID"));
        auto pName = ins.param(QStringLiteral("NAME"));
        auto pAmount = ins.param(QStringLiteral("AMOUNT"));
        auto pDay = ins.param(QStringLiteral("GIORNO"));
        auto pStamp = ins.param(QStringLiteral("STAMP"));
        auto pRate = ins.param(QStringLiteral("RATE"));
        const QDate base(2024, 1, 1);
        for (int i = 0; i < kInsertRows; ++i) {
            pId = i;
            pName = rowName(i);
            pAmount = db::Decimal{i, 2};
            pDay = base.addDays(i % 365);
            // The time counts ten-thousandths of a second, so i % 86400 picks a second of the day:
            // i = 90,000 gives 3,600 s, or 36,000,000 ticks.
            pStamp = db::Timestamp{base, db::Time{std::uint32_t(i % 86400) * 10000u}};
            pRate = i * 0.5;
            ins.execute();
        }
        // The untimed rollback leaves INS empty, so every iteration inserts into the same empty
        // table.
        state.PauseTiming();
        tr.rollback();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

void BM_InsertPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    // The message a hand-written client would declare: the types of the columns.
    struct Msg
    {
        std::int32_t id; short idNull;
        unsigned short nameLen; char name[40]; short nameNull;
        std::int64_t amount; short amountNull;
        ISC_DATE day; short dayNull;
        ISC_TIMESTAMP stamp; short stampNull;
        double rate; short rateNull;
    };
    for (auto _ : state) {
        // Transaction start and prepare are timed here, matching the layer side, which prepares
        // inside its loop.
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        Firebird::IStatement *stmt = f.plainAtt->prepare(
            &st, tra, 0, "INSERT INTO INS (ID, NAME, AMOUNT, GIORNO, STAMP, RATE) VALUES (?, ?, ?, ?, ?, ?)", 3,
            Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *meta = stmt->getInputMetadata(&st);
        unsigned off[6], nul[6];
        for (unsigned i = 0; i < 6; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
        }
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        const QDate base(2024, 1, 1);
        for (int i = 0; i < kInsertRows; ++i) {
            unsigned char *b = buf.data();
            const short zero = 0;
            // Every indicator is set to 0, meaning not NULL, before each row, since all six values
            // are present.
            for (unsigned k = 0; k < 6; ++k)
                std::memcpy(b + nul[k], &zero, 2);
            const std::int32_t id = i;
            std::memcpy(b + off[0], &id, 4);
            // Encoded to the attachment's WIN1252 and written as a two-byte length followed by the
            // bytes.
            const QByteArray name = win1252::encode(rowName(i));
            const unsigned short len = static_cast<unsigned short>(name.size());
            std::memcpy(b + off[1], &len, 2);
            std::memcpy(b + off[1] + 2, name.constData(), len);
            // The unscaled integer: at AMOUNT's scale of 2, i = 150 stores 1.50.
            const std::int64_t amount = i;
            std::memcpy(b + off[2], &amount, 8);
            // Julian day minus the fixed offset gives ISC_DATE, the inverse of BM_ReadPlain's
            // conversion; the day cycles through 365 values from base.
            const ISC_DATE day = ISC_DATE(base.addDays(i % 365).toJulianDay() - 2400001);
            std::memcpy(b + off[3], &day, 4);
            // The timestamp's date stays at base; only its time of day varies.
            const ISC_TIMESTAMP stamp{ISC_DATE(base.toJulianDay() - 2400001), ISC_TIME(std::uint32_t(i % 86400) * 10000u)};
            std::memcpy(b + off[4], &stamp, 8);
            const double rate = i * 0.5;
            std::memcpy(b + off[5], &rate, 8);
            // No output message is passed, since an INSERT returns no row.
            stmt->execute(&st, tra, meta, b, nullptr, nullptr);
        }
        // Releasing the metadata, freeing the statement and rolling back are untimed, as the layer
        // side's rollback is.
        state.PauseTiming();
        meta->release();
        stmt->free(&st);
        tra->rollback(&st);
        state.ResumeTiming();
    }
    st.dispose();
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

} // namespace

// Fixed iteration counts, reported in milliseconds; each pair is registered with the plain side
// first.
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
