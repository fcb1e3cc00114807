// The consolidation of 50,000 closed chains against a plain fbclient loop
// doing the same reads and writes with prepared statements in one
// transaction, in the same run on the same database. Each run is rolled
// back, so every iteration consolidates the same chains. Last, the floor:
// isql-fb running one set-based INSERT ... SELECT over the same data.
#include "dbutil/Database.h"
#include "dbutil/SemaforiSituazioni.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "scan/MelvornTimeConsolida.h"
#include "schema/ExternalTables.h"

#include "PlainFirebird.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace melvorn;

namespace {

// MELVORN_BENCH_CHAINS overrides the count for a quick look.
const int kChains = qEnvironmentVariableIsSet("MELVORN_BENCH_CHAINS") ? qEnvironmentVariableIntValue("MELVORN_BENCH_CHAINS") : 50'000;
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");

// Per work i: opening chain 2i+1 (user name, order number), closing chain
// 2i+2 of 1 to 4 events; control codes alternate every 1,000 works between
// one with the order rule and one without; 1,000 orders of 200 customers.
const char *const kFill =
    "EXECUTE BLOCK AS\n"
    "DECLARE I INTEGER = 0; DECLARE E INTEGER = 0; DECLARE K INTEGER; DECLARE N INTEGER;\n"
    "DECLARE T TIMESTAMP; DECLARE CTRL VARCHAR(30);\n"
    "BEGIN\n"
    "  INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (1, 'ORD', 1);\n"
    "  INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (1, 'ALT', 0);\n"
    "  WHILE (I < 200) DO BEGIN\n"
    "    INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('K' || :I, 'Cliente numero ' || :I || ' S.r.l.');\n"
    "    I = I + 1;\n"
    "  END\n"
    "  I = 0;\n"
    "  WHILE (I < 1000) DO BEGIN\n"
    "    INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES ('ORD' || :I, 'K' || MOD(:I, 200));\n"
    "    I = I + 1;\n"
    "  END\n"
    "  I = 0;\n"
    "  WHILE (I < %1) DO BEGIN\n"
    "    T = DATEADD(I MINUTE TO TIMESTAMP '2024-01-01 06:00:00');\n"
    "    CTRL = IIF(MOD(I / 1000, 2) = 0, 'ORD', 'ALT');\n"
    "    E = E + 1;\n"
    "    INSERT INTO MELVORNLOG (ID, DATAORA, USER_AUTENTICAZ, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,\n"
    "      TIPO_CATENA, ID_CATENA_COLL, CODICESITUAZIONE, CONTROLLOCODICE)\n"
    "      VALUES (:E, :T, 7, 'UTENTE' || MOD(:I, 40), 'CONFERMATO', 'DATO1', 2 * :I + 1, 'APERTURA', 2 * :I + 2, 1, :CTRL);\n"
    "    E = E + 1;\n"
    "    INSERT INTO MELVORNLOG (ID, DATAORA, USER_AUTENTICAZ, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,\n"
    "      TIPO_CATENA, ID_CATENA_COLL, CODICESITUAZIONE, CONTROLLOCODICE)\n"
    "      VALUES (:E, DATEADD(5 SECOND TO :T), 7, 'ORD' || MOD(:I, 1000), 'CONFERMATO', 'DATO2', 2 * :I + 1,\n"
    "      'APERTURA', 2 * :I + 2, 1, :CTRL);\n"
    "    N = MOD(I, 4) + 1;\n"
    "    K = 1;\n"
    "    WHILE (K <= N) DO BEGIN\n"
    "      E = E + 1;\n"
    "      INSERT INTO MELVORNLOG (ID, DATAORA, USER_AUTENTICAZ, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,\n"
    "        TIPO_CATENA, ID_CATENA_COLL, FLAG1, CODICESITUAZIONE, CONTROLLOCODICE)\n"
    "        VALUES (:E, DATEADD(MOD(:I, 480) * 60 + :K * 7 SECOND TO :T), 8, 'Collo ' || :I || '/' || :K,\n"
    "        'CONFERMATO', 'DATO' || :K, 2 * :I + 2, 'CHIUSURA', 2 * :I + 1, :K, 1, :CTRL);\n"
    "      K = K + 1;\n"
    "    END\n"
    "    I = I + 1;\n"
    "  END\n"
    "END";

// The same consolidation as one statement: the floor of what the engine needs.
// (Correlated lookups: the window-function form of it takes twice as long here.)
const char *const kSetBased =
    "INSERT INTO MELVORNTIME (ID, DATA, SECONDI, DATAORA_INIZIO, DATAORA_FINE, USER_AUTENTICAZ, DATO1, DATO2,\n"
    "  DATO3, DATO4, FLAG1, ID_CATENA_APERTURA, ID_CATENA_CHIUSURA, RAGSOC)\n"
    "WITH\n"
    "K AS (\n"
    "  SELECT DISTINCT A.ID_CATENA FROM MELVORNLOG A\n"
    "  WHERE A.TIPO_CATENA = 'CHIUSURA' AND A.ID_CATENA IS NOT NULL\n"
    "    AND CAST(A.DATAORA AS DATE) >= COALESCE((SELECT CAST(MAX(DATAORA_FINE) AS DATE) FROM MELVORNTIME),\n"
    "                                            CAST(A.DATAORA AS DATE))\n"
    "    AND NOT EXISTS (SELECT * FROM MELVORNTIME B WHERE B.ID_CATENA_CHIUSURA = A.ID_CATENA)),\n"
    "C AS (\n"
    "  SELECT K.ID_CATENA,\n"
    "    (SELECT MINVALUE(COUNT(*), 4) FROM MELVORNLOG L WHERE L.ID_CATENA = K.ID_CATENA) AS N,\n"
    "    (SELECT FIRST 1 L.ID_CATENA_COLL FROM MELVORNLOG L WHERE L.ID_CATENA = K.ID_CATENA ORDER BY L.ID + 0) AS COLL,\n"
    "    (SELECT FIRST 1 L.DATOINPUT FROM MELVORNLOG L WHERE L.ID_CATENA = K.ID_CATENA ORDER BY L.ID + 0) AS D1,\n"
    "    (SELECT FIRST 1 SKIP 1 L.DATOINPUT FROM MELVORNLOG L WHERE L.ID_CATENA = K.ID_CATENA ORDER BY L.ID + 0) AS D2,\n"
    "    (SELECT FIRST 1 SKIP 2 L.DATOINPUT FROM MELVORNLOG L WHERE L.ID_CATENA = K.ID_CATENA ORDER BY L.ID + 0) AS D3,\n"
    "    (SELECT FIRST 1 SKIP 3 L.DATOINPUT FROM MELVORNLOG L WHERE L.ID_CATENA = K.ID_CATENA ORDER BY L.ID + 0) AS D4\n"
    "  FROM K),\n"
    "O AS (\n"
    "  SELECT C.*,\n"
    "    (SELECT FIRST 1 SKIP (C.N - 1) L.ID FROM MELVORNLOG L WHERE L.ID_CATENA = C.ID_CATENA ORDER BY L.ID + 0) AS LAST_ID,\n"
    "    (SELECT FIRST 1 L.DATAORA FROM MELVORNLOG L WHERE L.ID_CATENA = C.COLL ORDER BY L.ID + 0) AS INIZIO,\n"
    "    (SELECT FIRST 1 SKIP 1 L.DATOINPUT FROM MELVORNLOG L WHERE L.ID_CATENA = C.COLL ORDER BY L.ID + 0) AS SERDOC,\n"
    "    (SELECT IIF(MIN(L.CODICESITUAZIONE) = MAX(L.CODICESITUAZIONE) AND MIN(L.CONTROLLOCODICE) = MAX(L.CONTROLLOCODICE)\n"
    "       AND COUNT(*) >= 2, MIN(L.CODICESITUAZIONE), NULL) FROM MELVORNLOG L WHERE L.ID_CATENA = C.COLL) AS S,\n"
    "    (SELECT MIN(L.CONTROLLOCODICE) FROM MELVORNLOG L WHERE L.ID_CATENA = C.COLL) AS KC\n"
    "  FROM C)\n"
    "SELECT GEN_ID(ID_MELVORNTIME_COUNTER, 1), CAST(O.INIZIO AS DATE),\n"
    "  CAST(CEILING(ABS(DATEDIFF(MILLISECOND FROM O.INIZIO TO E.DATAORA)) / 1000.0) AS INTEGER), O.INIZIO, E.DATAORA,\n"
    "  E.USER_AUTENTICAZ, LEFT(O.D1, 64), LEFT(O.D2, 64), LEFT(O.D3, 64), LEFT(O.D4, 64), E.FLAG1, O.COLL, O.ID_CATENA,\n"
    "  IIF(M.REGOLAZEMDATA = 1, LEFT(CL.RAGSOC, 64), NULL)\n"
    "FROM O\n"
    "JOIN MELVORNLOG E ON E.ID = O.LAST_ID\n"
    "LEFT JOIN MELVORNCONTROL M ON M.CODICESITUAZIONE = O.S AND M.CONTROLLOCODICE = O.KC\n"
    "LEFT JOIN ORDC R ON R.SERDOC = O.SERDOC\n"
    "LEFT JOIN CLIENTI CL ON CL.CODICE = R.CODICECLIENTE;\n";

// Builds one benchmark database in a temporary directory, fills it with kFill and keeps two
// connections to it: the layer's db::Database and a raw fbclient attachment. Being a single static
// instance, its data is shared by all three benchmarks.
struct Fixture
{
    // QTemporaryDir deletes the directory, and with it the database file, when the fixture is
    // destroyed at program exit.
    QTemporaryDir dir;
    QString path;
    std::optional<db::Database> layerDb;
    // The master interface is fetched when the fixture is built and is the source of every status
    // wrapper used against plainAtt.
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *plainAtt = nullptr;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        // The Database object is built in place and then creates the file, so layerDb can later be
        // reset to drop the layer's connection without touching the file.
        layerDb.emplace();
        layerDb->create(path, kUser, kPassword);
        db::TSemaforiSituazioni(*layerDb, 0).CreaTabelle();
        db::Transaction tr(*layerDb);
        // Each statement is executed as is with parameter parsing off, since the fill block refers
        // to its PSQL variables as :I, :E and so on. Committing with retaining after each one
        // makes the DDL effective before the next statement uses the new tables.
        auto run = [&tr](const QString &sql) {
            db::Statement st(tr, sql);
            st.setParseParams(false);
            st.execute();
            tr.commitRetaining();
        };
        for (const QString &ddl : schema::externalTablesStatements())
            run(ddl);
        // The lock row exists, as after the first consolidation.
        run(QStringLiteral("INSERT INTO SEMAFORI_SITUAZIONI VALUES ('%1')")
                .arg(QLatin1String(scan::TMelvornTimeConsolida::NomeBlocco)));
        // %1 becomes kChains. With 50,000 works the block writes 100,000 opening events plus
        // 12,500 × (1+2+3+4) = 125,000 closing events, 225,000 log rows in all.
        run(QString::fromLatin1(kFill).arg(kChains));
        tr.commit();

        // The plain attachment is opened only after the fill is committed, so it sees the complete
        // data.
        plainAtt = bench::attachPlain(path);
    }
    // Calling detach again after BM_SetBasedIsql has already done so is harmless: plainAtt is null
    // by then and resetting an empty optional does nothing.
    ~Fixture() { detach(); }

    // A rolled-back run leaves its rows as garbage; a full read in a new
    // transaction collects it, so that every run starts from the same table.
    void collectGarbage()
    {
        db::Transaction tr(*layerDb);
        db::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM MELVORNTIME"));
        st.execute();
        // Fetching the single COUNT row makes the engine read every record version of MELVORNTIME.
        st.fetch();
        tr.commit();
    }

    // isql-fb opens the file in a process of its own: the engine here lets go first.
    void detach()
    {
        // Both connections are closed here, so after detach neither layerDb nor plainAtt may be
        // used; the two consolidation benchmarks therefore have to run before BM_SetBasedIsql.
        if (plainAtt) {
            Firebird::ThrowStatusWrapper st(master->getStatus());
            plainAtt->detach(&st);
            st.dispose();
            plainAtt = nullptr;
        }
        layerDb.reset();
    }
};

// A function-local static: the costly setup runs on first use only and is shared by every
// benchmark in the run.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Times the layer's consolidation. Each iteration verifies the chain count, consolidates, then
// rolls back and collects garbage with the timer paused, so only Verifica and Consolida are
// measured.
void BM_ConsolidaLayer(benchmark::State &state)
{
    Fixture &f = fixture();
    int created = 0;
    for (auto _ : state) {
        // Concurrency with nowait, the same isolation that BM_ConsolidaPlain builds by hand in its
        // tpb.
        db::Transaction tr(*f.layerDb, db::kConcurrencyNowait);
        tr.start();
        scan::TMelvornTimeConsolida c(tr);
        // SkipWithError only marks the run; the current iteration still goes on to Consolida and
        // the rollback.
        if (c.Verifica() != kChains)
            state.SkipWithError("wrong chain count");
        created = c.Consolida();
        state.PauseTiming();
        tr.rollback();
        f.collectGarbage();
        state.ResumeTiming();
    }
    // created holds the count of the last iteration only, and each iteration starts from the same
    // data.
    if (created != kChains)
        state.SkipWithError("wrong row count");
    // Items are chains, so the reported rate is chains consolidated per second.
    state.SetItemsProcessed(state.iterations() * kChains);
}

// ---------------------------------------------------------------- plain peer

using bench::Plain;
using Firebird::ITransaction;
using Firebird::ThrowStatusWrapper;

// One MELVORNLOG row, holding only the columns the plain consolidation reads.
struct Event
{
    std::int32_t idCatena = 0, idCatenaColl = 0, user = 0, flag1 = 0, situazione = 0;
    ISC_TIMESTAMP dataOra{};
    bool hasTime = false;
    std::string datoInput, controllo;
};

// The same selection as the K part of kSetBased, but with the last end day passed as a parameter.
// A NULL parameter makes COALESCE fall back to the row's own date, so the date test then passes
// every row. ORDER BY makes the chains arrive in ID_CATENA order.
const char *const kChainSql =
    "SELECT DISTINCT A.ID_CATENA FROM MELVORNLOG A WHERE A.TIPO_CATENA='CHIUSURA' AND A.ID_CATENA IS NOT NULL"
    " AND CAST(A.DATAORA AS DATE)>=COALESCE(CAST(? AS DATE),CAST(A.DATAORA AS DATE))"
    " AND NOT EXISTS(SELECT * FROM MELVORNTIME B WHERE B.ID_CATENA_CHIUSURA=A.ID_CATENA) ORDER BY A.ID_CATENA";

// Does by hand, with prepared statements in one transaction, the work that TMelvornTimeConsolida
// and kSetBased do: lock, count, then per closing chain load both chains, look up the customer
// name and insert one MELVORNTIME row.
void BM_ConsolidaPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    ThrowStatusWrapper st(f.master->getStatus());
    // A hand-built transaction parameter block, version 3, giving concurrency isolation with
    // nowait.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    int created = 0;
    for (auto _ : state) {
        // The statements live in the inner block, so they go out of scope before the rollback
        // further down.
        ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        {
            // A no-op update of the lock row takes a row lock for this transaction; under nowait a
            // concurrent holder makes execute fail at once. The row must exist, because an update
            // that matches no row locks nothing, which is why the fixture inserts it.
            Plain lock(st, f.plainAtt, tra, "UPDATE SEMAFORI_SITUAZIONI SET NOMESITUAZIONE=NOMESITUAZIONE WHERE NOMESITUAZIONE=?");
            lock.setText(0, scan::TMelvornTimeConsolida::NomeBlocco);
            lock.execute(tra);

            Plain maxFine(st, f.plainAtt, tra, "SELECT MAX(DATAORA_FINE) FROM MELVORNTIME");
            maxFine.open(tra);
            // hasMax is false when MELVORNTIME has no rows, as MAX then yields NULL; maxDay is
            // then unused and both chain queries get NULL.
            const bool hasMax = maxFine.fetch() && !maxFine.isNull(0);
            const ISC_DATE maxDay = hasMax ? maxFine.get<ISC_TIMESTAMP>(0).timestamp_date : 0;
            maxFine.close();

            // Wrapping kChainSql makes the count use exactly the same filter and parameter as the
            // rows fetched later.
            const std::string countSql = std::string("SELECT COUNT(*) FROM (") + kChainSql + ")";
            Plain count(st, f.plainAtt, tra, countSql.c_str());
            Plain chains(st, f.plainAtt, tra, kChainSql);
            for (Plain *p : {&count, &chains}) {
                if (hasMax)
                    p->set(0, maxDay);
                else
                    p->setNull(0);
            }
            count.open(tra);
            count.fetch();
            if (count.get<std::int64_t>(0) != kChains)
                state.SkipWithError("wrong chain count");
            count.close();

            // The +0 makes the sort key an expression, so the ID index is not used for the
            // ordering, as in kSetBased; rows still come back in ID order.
            Plain chain(st, f.plainAtt, tra, "SELECT * FROM MELVORNLOG WHERE ID_CATENA=? ORDER BY ID+0");
            // Column positions are looked up by name once, because SELECT * returns the columns in
            // table-definition order.
            const int cIdCatena = chain.column("ID_CATENA"), cColl = chain.column("ID_CATENA_COLL"),
                      cTime = chain.column("DATAORA"), cUser = chain.column("USER_AUTENTICAZ"),
                      cFlag = chain.column("FLAG1"), cDato = chain.column("DATOINPUT"),
                      cSit = chain.column("CODICESITUAZIONE"), cCtrl = chain.column("CONTROLLOCODICE");
            Plain control(st, f.plainAtt, tra,
                          "SELECT * FROM MELVORNCONTROL WHERE CODICESITUAZIONE=? AND CONTROLLOCODICE=?");
            const int cRule = control.column("REGOLAZEMDATA");
            Plain order(st, f.plainAtt, tra, "SELECT * FROM ORDC WHERE SERDOC=?");
            const int cCustomer = order.column("CODICECLIENTE");
            Plain customer(st, f.plainAtt, tra, "SELECT * FROM CLIENTI WHERE CODICE=?");
            const int cName = customer.column("RAGSOC");
            // One generator step per saved row, as GEN_ID does in the set-based INSERT.
            Plain gen(st, f.plainAtt, tra, "SELECT GEN_ID(ID_MELVORNTIME_COUNTER,1) FROM RDB$DATABASE");
            // Without a MATCHING clause UPDATE OR INSERT matches on the primary key; with a fresh
            // generator id every time, it ends up inserting.
            Plain save(st, f.plainAtt, tra,
                       "UPDATE OR INSERT INTO MELVORNTIME(ID, DATA, SECONDI, DATAORA_INIZIO, DATAORA_FINE,"
                       " USER_AUTENTICAZ, DATO1, DATO2, DATO3, DATO4, FLAG1, ID_CATENA_APERTURA, ID_CATENA_CHIUSURA,"
                       " RAGSOC) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

            // Fills events with all rows of one chain in ID order. It clears the vector first, so
            // the two vectors reused across chains keep their capacity.
            auto load = [&](std::int32_t id, std::vector<Event> &events) {
                events.clear();
                chain.set(0, id);
                chain.open(tra);
                while (chain.fetch()) {
                    Event &e = events.emplace_back();
                    e.idCatena = chain.get<std::int32_t>(cIdCatena);
                    e.idCatenaColl = chain.get<std::int32_t>(cColl);
                    e.hasTime = !chain.isNull(cTime);
                    e.dataOra = chain.get<ISC_TIMESTAMP>(cTime);
                    e.user = chain.get<std::int32_t>(cUser);
                    e.flag1 = chain.get<std::int32_t>(cFlag);
                    e.datoInput = chain.text(cDato);
                    e.situazione = chain.get<std::int32_t>(cSit);
                    e.controllo = chain.text(cCtrl);
                }
                chain.close();
            };

            // Caches the control lookup for the last (situazione, controllo) key. Chains arrive in
            // work order and kFill switches the control code every 1,000 works, so 50,000 chains
            // need only 50 lookups.
            std::optional<std::pair<std::int32_t, std::string>> cachedKey;
            // Reset to -1 before every lookup, so a key with no MELVORNCONTROL row never reuses
            // the previous key's rule.
            int cachedRule = -1; // -1: no row
            std::vector<Event> closing, opening;
            created = 0;
            chains.open(tra);
            while (chains.fetch()) {
                const std::int32_t idChiusura = chains.get<std::int32_t>(0);
                load(idChiusura, closing);
                // A closing chain with no rows or no linked opening chain aborts the whole run by
                // throwing.
                if (closing.empty() || closing[0].idCatenaColl == 0)
                    throw std::runtime_error("closing chain");
                load(closing[0].idCatenaColl, opening);
                if (opening.empty())
                    throw std::runtime_error("opening chain");
                // At most four closing events count, as MINVALUE(COUNT(*), 4) does in kSetBased.
                // The nth event marks the end: a closing chain of 3 events gives n = 3, last =
                // closing[2], and DATO4 is empty.
                const size_t n = std::min<size_t>(closing.size(), 4);
                const Event &first = opening[0], &last = closing[n - 1];

                std::string ragSoc;
                // The key counts only if every opening event shares the first one's situazione and
                // controllo; a single-event opening chain passes this test.
                bool sameKey = true;
                for (const Event &e : opening)
                    sameKey = sameKey && e.situazione == first.situazione && e.controllo == first.controllo;
                if (sameKey) {
                    if (!cachedKey || cachedKey->first != first.situazione || cachedKey->second != first.controllo) {
                        control.set(0, first.situazione);
                        control.setText(1, first.controllo);
                        control.open(tra);
                        cachedRule = -1;
                        if (control.fetch()) {
                            const std::int32_t stored = control.get<std::int32_t>(cRule);
                            // A stored rule outside 0..11 is treated as 0; only rule 1 leads to
                            // the customer lookup.
                            cachedRule = stored >= 0 && stored <= 11 ? stored : 0;
                        }
                        control.close();
                        cachedKey.emplace(first.situazione, first.controllo);
                    }
                    // The second opening event's DATOINPUT is the order number, as SERDOC (SKIP 1)
                    // in kSetBased. For work 234 the code is 'ORD' (rule 1), the order is
                    // 'ORD234', its customer is 'K34' and the name is 'Cliente numero 34 S.r.l.'.
                    if (cachedRule == 1 && opening.size() >= 2) {
                        order.setText(0, opening[1].datoInput);
                        order.open(tra);
                        const std::string code = order.fetch() ? order.text(cCustomer) : std::string();
                        order.close();
                        // An order that is missing, or has an empty customer code, skips the
                        // customer query and leaves ragSoc empty.
                        if (!code.empty()) {
                            customer.setText(0, code);
                            customer.open(tra);
                            if (customer.fetch())
                                ragSoc = customer.text(cName).substr(0, 64);
                            customer.close();
                        }
                    }
                }

                gen.open(tra);
                gen.fetch();
                // The generator value is read as 64-bit and narrowed to the 32-bit ID parameter.
                const std::int32_t id = std::int32_t(gen.get<std::int64_t>(0));
                gen.close();

                // An ISC_TIMESTAMP stores days plus time in 1/10,000 second, so one day is 86,400
                // × 10,000 = 864,000,000 ticks.
                const std::int64_t ticks =
                    (std::int64_t(last.dataOra.timestamp_date) - first.dataOra.timestamp_date) * 864'000'000
                    + std::int64_t(last.dataOra.timestamp_time) - std::int64_t(first.dataOra.timestamp_time);
                save.set(0, id);
                save.set(1, first.dataOra.timestamp_date);
                // Rounds up to whole seconds, like CEILING(ABS(ms) / 1000.0): 123,456 ticks
                // (12.3456 s) gives (123,456 + 9,999) / 10,000 = 13. For work 1, the second
                // closing event lies 60 + 2 × 7 = 74 s after the opening, so SECONDI is 74.
                save.set(2, std::int32_t((std::llabs(ticks) + 9999) / 10000));
                save.set(3, first.dataOra);
                save.set(4, last.dataOra);
                save.set(5, last.user);
                // DATO1 to DATO4 come from the first n closing events; slots past n get empty
                // strings.
                for (unsigned k = 0; k < 4; ++k)
                    save.setText(6 + k, k < n ? closing[k].datoInput : std::string());
                // A zero flag is stored as NULL.
                if (last.flag1)
                    save.set(10, last.flag1);
                else
                    save.setNull(10);
                save.set(11, opening[0].idCatena);
                save.set(12, closing[0].idCatena);
                save.setText(13, ragSoc);
                save.execute(tra);
                ++created;
            }
            chains.close();
        }
        state.PauseTiming();
        // The rollback is outside the timed region, like the garbage collection that follows, so
        // every iteration consolidates the same chains.
        tra->rollback(&st);
        f.collectGarbage();
        state.ResumeTiming();
    }
    // The status wrapper is shared by all iterations and is disposed of once, after the loop.
    st.dispose();
    if (created != kChains)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * kChains);
}

// ---------------------------------------------------------------- floor

void BM_SetBasedIsql(benchmark::State &state)
{
    // Times kSetBased run by isql-fb in its own process, reporting the engine time separately as a
    // counter.
    Fixture &f = fixture();
    // Garbage left by the earlier benchmarks' rollbacks is collected before the connections close,
    // so isql starts from a collected table.
    f.collectGarbage();
    f.detach();
    const QString script = f.dir.filePath(QStringLiteral("floor.sql"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the script");
            return;
        }
        // The script ends with ROLLBACK, so every iteration inserts into the same unchanged data;
        // the count printed before it lets each run be checked against kChains.
        file.write("SET STATS ON;\n");
        file.write(kSetBased);
        file.write("SET STATS OFF;\nSELECT COUNT(*) AS CREATI FROM MELVORNTIME;\nROLLBACK;\n");
    }
    double engineSeconds = 0;
    for (auto _ : state) {
        const auto seconds = bench::isqlElapsed(state, f.path, script, QString::number(kChains));
        // An empty result ends the benchmark at once, and no counters are set.
        if (!seconds)
            return;
        engineSeconds += *seconds;
    }
    // The average engine time per iteration, in seconds, next to the wall time of the whole isql
    // process.
    state.counters["insert_select_s"] = engineSeconds / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kChains);
}

} // namespace

// Registration order decides the run order: BM_SetBasedIsql detaches the fixture's connections, so
// it must come last. Three fixed iterations each, as every iteration consolidates all chains.
BENCHMARK(BM_ConsolidaPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConsolidaLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
// Real time, because the work happens in the isql process, where this process's CPU time would not
// show it.
BENCHMARK(BM_SetBasedIsql)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
