// "N.Rec." on an answer of 1,000,000 rows of seven short texts, beside a
// plain fbclient loop that keeps the same rows as raw buffers (the fetch
// messages, back to back) in one vector.
//
// Each side runs in a fresh process of this program (a child started with
// --lato), so that memory one side frees never counts for the other. A
// child first builds its fixed part: ours the query window on the table,
// run to its first page and shown; the plain peer its attachment, the
// prepared statement and the first 256 rows. Then it resets the peak
// resident size (5 into /proc/self/clear_refs), reads VmRSS, runs the
// fetch of every further row (ours: clicks "N.Rec." and lets the window
// settle) and reads VmHWM: the growth is VmHWM after minus VmRSS before.
// The children take turns, each going first every other time; the
// benchmark's time is ours, the peer's time and both growths are counters.
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/MessageRecorder.h"
#include "query/IBLQueryForm.h"
#include "query/MotoreQuery.h"
#include "query/RispostaQuery.h"

#include "PlainFirebird.h"
#include "WindowBench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace melvorn;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
constexpr int kRighe = 1'000'000;
constexpr int kPagina = query::TRispostaQuery::RighePerPagina;
const QString kTabella = QStringLiteral("TESTI");

// The statement the engine builds for the table with every field shown.
const char *const kSelect = "SELECT\nXX.T1,\nXX.T2,\nXX.T3,\nXX.T4,\nXX.T5,\nXX.T6,\nXX.T7\nFROM \n\"TESTI\" XX ";

// A field of /proc/self/status in MB.
double statusMB(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &riga : f.readAll().split('\n'))
        if (riga.startsWith(campo))
            return riga.mid(qsizetype(std::strlen(campo))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The resident size now, with the peak brought down to it.
std::optional<double> azzeraPicco()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        return std::nullopt;
    f.close();
    return statusMB("VmRSS:");
}

// What a child prints: the time of the fetch, the growth, the rows.
void riporta(double ms, double base, std::int64_t righe)
{
    std::printf("ms=%.3f MB=%.3f righe=%lld\n", ms, statusMB("VmHWM:") - base, static_cast<long long>(righe));
}

// ---------------------------------------------------------------- children

int latoNostro(int argc, char **argv, const QString &path)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    messages::ScopedMessageRecorder recorder;
    db::Database database;
    database.attach(path, kUser, kPassword);
    db::Transaction tr(database, db::kConcurrencyNowait);
    tr.start();
    auto form = query::TIBLQueryForm::CreaConParametri(nullptr, 0, database, tr, QStringLiteral("Bench"),
                                                       QStringLiteral("C:\\LAVORO\\"), QStringLiteral("C:\\BIN\\"),
                                                       query::ApriTabella(tr, kTabella));
    form->resize(1100, 700);
    form->show();
    QApplication::processEvents();
    if (!form->EseguiQuery())
        return 2;
    form->SettaFormRisposta();
    form->layout()->activate();
    QApplication::processEvents();
    auto *griglia = form->findChild<QTableView *>(QStringLiteral("DBGrid2"));
    auto *numero = form->findChild<QAbstractButton *>(QStringLiteral("ButtonNumeroRecord"));
    if (!griglia || !numero || griglia->model()->rowCount() != kPagina
        || form->TabRispTmp().SQL().join(QLatin1Char('\n')) != QLatin1String(kSelect)) {
        std::fprintf(stderr, "not the first page of the expected statement\n");
        return 2;
    }

    const auto base = azzeraPicco();
    if (!base)
        return 3;
    QElapsedTimer t;
    t.start();
    numero->click();
    QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    riporta(ms, *base, griglia->model()->rowCount());

    const QString atteso = QStringLiteral("Numero record presenti: 1.000.000");
    if (recorder.messages().size() != 1 || recorder.messages().front().text != atteso) {
        for (const messages::RecordedMessage &m : recorder.messages())
            std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
        return 2;
    }
    form.reset();
    return 0;
}

int latoPlain(const QString &path)
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    Firebird::IAttachment *att = bench::attachPlain(path);
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    Firebird::ITransaction *tra = att->startTransaction(&st, sizeof tpb, tpb);
    std::int64_t righe = 0;
    {
        bench::Plain p(st, att, tra, kSelect);
        p.open(tra);
        std::vector<unsigned char> buffer;
        auto leggi = [&](std::int64_t fino) {
            while (righe < fino && p.fetch()) {
                buffer.insert(buffer.end(), p.outBuf.begin(), p.outBuf.end());
                ++righe;
            }
        };
        leggi(kPagina);
        const auto base = azzeraPicco();
        if (!base)
            return 3;
        QElapsedTimer t;
        t.start();
        leggi(std::numeric_limits<std::int64_t>::max());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(buffer.data());
        riporta(ms, *base, righe);
        p.close();
    }
    tra->commit(&st);
    bench::detachPlain(att);
    st.dispose();
    return 0;
}

// ---------------------------------------------------------------- parent

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    double secondiCostruzione = 0;

    Fixture()
    {
        QElapsedTimer t;
        t.start();
        path = dir.filePath(QStringLiteral("bench.fdb"));
        db::Database database;
        database.create(path, kUser, kPassword);
        db::Transaction tr(database);
        for (const QString &sql :
             {QStringLiteral("CREATE TABLE TESTI (T1 VARCHAR(10), T2 VARCHAR(10), T3 VARCHAR(10), T4 VARCHAR(10), "
                             "T5 VARCHAR(10), T6 VARCHAR(10), T7 VARCHAR(10))"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                             "INSERT INTO TESTI VALUES ('A' || :I, 'B' || MOD(:I, 1000), 'Riga ' || MOD(:I, 97), "
                             "'D' || (:I * 7), 'E', 'F' || MOD(:I, 10), 'Gruppo ' || MOD(:I, 13)); "
                             "I = I + 1; END END")
                  .arg(kRighe)}) {
            db::Statement st(tr, sql);
            st.setParseParams(false);
            st.execute();
            tr.commitRetaining();
        }
        tr.commit();
        secondiCostruzione = double(t.elapsed()) / 1000.0;
        std::fprintf(stderr, "database of %d rows built in %.1f s\n", kRighe, secondiCostruzione);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

struct Esito
{
    double ms = 0, mb = 0;
    std::int64_t righe = 0;
};

std::optional<Esito> figlio(benchmark::State &state, const char *lato)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("/proc/self/exe"),
            {QStringLiteral("--lato"), QString::fromLatin1(lato), fixture().path});
    if (!p.waitForFinished(600'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "the child %s failed\n", lato);
        state.SkipWithError("a child failed (its error output above)");
        return std::nullopt;
    }
    Esito e;
    for (const QByteArray &campo : p.readAllStandardOutput().trimmed().split(' ')) {
        const QByteArray valore = campo.mid(campo.indexOf('=') + 1);
        if (campo.startsWith("ms="))
            e.ms = valore.toDouble();
        else if (campo.startsWith("MB="))
            e.mb = valore.toDouble();
        else if (campo.startsWith("righe="))
            e.righe = valore.toLongLong();
    }
    if (e.righe != kRighe) {
        std::fprintf(stderr, "the child %s read %lld rows\n", lato, static_cast<long long>(e.righe));
        state.SkipWithError("a child read a wrong count of rows");
        return std::nullopt;
    }
    return e;
}

void BM_NumeroRecord(benchmark::State &state)
{
    fixture();
    // The file's pages come from the system's cache for both sides.
    if (!figlio(state, "plain"))
        return;
    Esito nostro, plain;
    std::int64_t giri = 0;
    for (auto _ : state) {
        double msNostro = 0;
        for (int turno = 0; turno < 2; ++turno) {
            const bool tocca = (turno == 0) == (giri % 2 == 0);
            const auto e = figlio(state, tocca ? "nostro" : "plain");
            if (!e)
                return;
            Esito &somma = tocca ? nostro : plain;
            somma.ms += e->ms;
            somma.mb += e->mb;
            if (tocca)
                msNostro = e->ms;
        }
        ++giri;
        state.SetIterationTime(msNostro / 1000.0);
    }
    const double n = double(giri);
    state.counters["ours_MB"] = nostro.mb / n;
    state.counters["plain_MB"] = plain.mb / n;
    state.counters["MB_ratio"] = nostro.mb / plain.mb;
    state.counters["plain_ms"] = plain.ms / n;
    state.counters["time_ratio"] = nostro.ms / plain.ms;
    state.counters["build_s"] = fixture().secondiCostruzione;
}

} // namespace

BENCHMARK(BM_NumeroRecord)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--lato") == 0) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        try {
            return std::strcmp(argv[2], "nostro") == 0 ? latoNostro(argc, argv, path) : latoPlain(path);
        } catch (const Firebird::FbException &e) {
            char testo[1024];
            Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(testo, sizeof testo, e.getStatus());
            std::fprintf(stderr, "fbclient: %s\n", testo);
            return 1;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return bench::runWindowBenchmarks(argc, argv);
}
