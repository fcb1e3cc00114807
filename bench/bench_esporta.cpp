// The query answer's text export (";" between cells, one line per record)
// of 1,000,000 rows of 6 columns (integer, text, date, date-time, decimal,
// float), beside isql-fb writing the same select to a file (-o) in the same
// run. The peak memory of the process after 100,000 and after 1,000,000
// rows shows that the export streams its rows.
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "output/DescrizioneRisposta.h"
#include "output/FileTesto.h"

#include "WindowBench.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace melvorn;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
constexpr int kRighe = 1'000'000;

// ID <= righe selects the first righe rows, ordered by ID: with 100,000 it selects a tenth of the
// table.
QString select(int righe)
{
    return QStringLiteral("SELECT ID, NOME, GIORNO, MOMENTO, IMPORTO, PESO FROM RIGHE WHERE ID <= %1 ORDER BY ID")
        .arg(righe);
}

struct Fixture
{
    QTemporaryDir dir;
    QString path;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        db::Database database;
        database.create(path, kUser, kPassword);
        db::Transaction tr(database);
        for (const QString &sql :
             {QStringLiteral("CREATE TABLE RIGHE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), GIORNO DATE, "
                             "MOMENTO TIMESTAMP, IMPORTO NUMERIC(12,2), PESO DOUBLE PRECISION)"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                             "INSERT INTO RIGHE VALUES (:I, 'Articolo numero ' || :I, DATEADD(MOD(:I, 3650) DAY TO "
                             "DATE '2015-01-01'), DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 08:00:00'), "
                             "MOD(:I, 1000) * 1.25, :I / 7.0); I = I + 1; END END")
                  .arg(kRighe)}) {
            db::Statement st(tr, sql);
            st.setParseParams(false);
            st.execute();
            tr.commitRetaining();
        }
        tr.commit();
    }

    // Removes any file left by an earlier run, so each run writes from empty, and returns the
    // file's path.
    QString uscita(const char *nome) const
    {
        const QString file = dir.filePath(QString::fromLatin1(nome));
        QFile::remove(file);
        return file;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The peak resident memory of the process so far, in MB.
double piccoMB()
{
    // VmHWM is the process's resident peak in kB, so "VmHWM:  204800 kB" gives 200 MB; a missing
    // file or line gives 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &riga : f.readAll().split('\n'))
        if (riga.startsWith("VmHWM:"))
            return riga.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The attachment and transaction are made per run, outside the timed loop, so only the export is
// timed.
void BM_EsportaTesto(benchmark::State &state)
{
    Fixture &f = fixture();
    const int righe = int(state.range(0));
    db::Database database;
    database.attach(f.path, kUser, kPassword);
    db::Transaction tr(database, db::kConcurrencyNowait);
    tr.start();
    output::DescrizioneRisposta d;
    d.Sorgente.Sql = QStringList{select(righe)};
    d.Sorgente.Transazione = &tr;
    d.Campi = {{QStringLiteral("ID"), QStringLiteral("ID"), db::FieldKind::Integer, 11},
               {QStringLiteral("NOME"), QStringLiteral("NOME"), db::FieldKind::String, 40},
               {QStringLiteral("GIORNO"), QStringLiteral("GIORNO"), db::FieldKind::Date, 10},
               {QStringLiteral("MOMENTO"), QStringLiteral("MOMENTO"), db::FieldKind::DateTime, 18},
               {QStringLiteral("IMPORTO"), QStringLiteral("IMPORTO"), db::FieldKind::Bcd, 14},
               {QStringLiteral("PESO"), QStringLiteral("PESO"), db::FieldKind::Float, 10}};
    for (auto _ : state)
        output::EsportaFileTesto(d, f.uscita("esporta.csv"), {}, nullptr);
    state.counters["MB"] = double(QFileInfo(f.dir.filePath(QStringLiteral("esporta.csv"))).size()) / 1e6;
    // The peak never falls within a process, so the 1,000,000-row figure also covers the
    // 100,000-row run before it.
    state.counters["peak_MB"] = piccoMB();
}

// isql-fb writing the same select to a file.
void BM_IsqlOutput(benchmark::State &state)
{
    Fixture &f = fixture();
    const int righe = int(state.range(0));
    const QString script = f.dir.filePath(QStringLiteral("select.sql"));
    {
        QFile s(script);
        s.open(QIODevice::WriteOnly | QIODevice::Truncate);
        s.write((select(righe) + QStringLiteral(";\n")).toUtf8());
    }
    for (auto _ : state) {
        const QString out = f.uscita("isql.txt");
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser,
                                                QStringLiteral("-password"), kPassword, QStringLiteral("-i"), script,
                                                QStringLiteral("-o"), out, f.path});
        // No timeout; a failed start or a non-zero exit marks the benchmark failed and ends it.
        if (!isql.waitForFinished(-1) || isql.exitCode() != 0) {
            state.SkipWithError("isql-fb failed");
            return;
        }
    }
    state.counters["MB"] = double(QFileInfo(f.dir.filePath(QStringLiteral("isql.txt"))).size()) / 1e6;
}

} // namespace

// One iteration each, at 100,000 rows and then 1,000,000, on the wall clock, so the work isql-fb
// does in its own process is counted.
BENCHMARK(BM_EsportaTesto)->Arg(100'000)->Arg(kRighe)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IsqlOutput)->Arg(100'000)->Arg(kRighe)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Runs through the window-benchmark main, which uses an offscreen application and fails the run if
// any message box is shown.
int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
