// The grid print's project file for a layout of 40 visible columns that all
// fit (16 pixels each): CreaFileLst against, in the same run on the same
// database, a plain fbclient read of the same STOASP1 rows followed by an
// fwrite of the same bytes; and the writer alone against an fwrite of the
// same bytes into a newly created file.
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "output/KVTGridStampa.h"
#include "output/ProgettoLst6.h"
#include "platform/Paths.h"
#include "support/TempDatabase.h"

#include "PlainFirebird.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace melvorn;

namespace {

// 40 columns of 16 pixels each, a layout in which every column fits.
constexpr int kColonne = 40;

// The statement text with its exact line breaks; the WHERE values match the rows the fixture
// inserts and the job's CodiceProgetto, Situazione and Utente.
const char *const kSelect = "SELECT\n  NOMECAMPO,\n  NOMECOLONNA,\n  LARGHEZZA\nFROM\n  STOASP1\nWHERE\n"
                            "  CODICEPROGETTO=534\n  AND\n  CODICESITUAZIONE=-14\n  AND\n  CODICEUTENTE=1\n  AND\n"
                            "  VISIBILE=1\nORDER BY\n  POSIZIONE";

struct Fixture
{
    test::TempDatabase tmp{QStringLiteral("bench.fdb")};
    // Through toLocalPath first: its statics must outlive the job, whose
    // end removes its file.
    QString bin = paths::toLocalPath(tmp.dir() + QStringLiteral("/bin"));
    // Both plain outputs go to bin/report, the folder the constructor creates.
    QString plainFile = tmp.dir() + QStringLiteral("/bin/report/plain.LST");
    QString writerFile = tmp.dir() + QStringLiteral("/bin/report/writer.LST");
    output::TKVTGridStampa job;
    std::vector<output::RigaAspettoLst> righe;
    std::vector<int> larghezze;
    QByteArray testo;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IAttachment *plainAtt = nullptr;

    // Creates the report folder and the settings tables, stores 40 visible columns, then computes
    // once the rows, widths and bytes every side must match.
    Fixture()
    {
        QDir().mkpath(bin + QStringLiteral("/report"));
        TKVTGrid::CreaTabelle(tmp.db());
        {
            db::Transaction t(tmp.db());
            db::TransactionGuard guard(t);
            db::Statement st(t, QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, "
                                               "NOMECAMPO, LARGHEZZA, POSIZIONE, NOMECOLONNA, VISIBILE) VALUES "
                                               "(534, -14, 1, :CAMPO, 16, :POS, :TITOLO, 1)"));
            // i = 0 gets position 39 and i = 39 gets position 0, so ORDER BY POSIZIONE returns
            // CAMPO_39 first.
            for (int i = 0; i < kColonne; ++i) {
                // Two-digit, zero-padded names: CAMPO_00 to CAMPO_39.
                st.param(QStringLiteral("CAMPO")) = QStringLiteral("CAMPO_%1").arg(i, 2, 10, QLatin1Char('0'));
                st.param(QStringLiteral("POS")) = kColonne - 1 - i; // stored out of order
                // The titles hold a non-ASCII letter, so the byte comparison also covers the
                // encoding.
                st.param(QStringLiteral("TITOLO")) = QStringLiteral("Colonna più %1").arg(i);
                st.execute();
            }
            guard.commit();
        }
        job.CodiceProgetto = 534;
        job.Situazione = -14;
        job.Utente = 1;
        job.Cartella = bin;
        job.Database = &tmp.db();
        job.ForzaUltimaColonna = true;
        job.Intestazione1 = QStringLiteral("Listino articoli");
        // testo is the reference output: the plain side writes it, and BM_SameBytes compares every
        // file against it.
        righe = job.LeggiColonne();
        larghezze = output::LarghezzeStampate(righe, job.Opzioni());
        testo = output::ScriviLst(job.Opzioni(), righe, larghezze);
        // Attached last and held until the fixture is destroyed.
        plainAtt = bench::attachPlain(tmp.path());
    }
    ~Fixture() { bench::detachPlain(plainAtt); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Deletes the file and opens a new one with "wb", so each call writes a new file, as the job does.
void scriviPlain(const QString &file, const QByteArray &testo)
{
    const QByteArray nome = QFile::encodeName(file);
    std::remove(nome.constData());
    std::FILE *out = std::fopen(nome.constData(), "wb");
    std::fwrite(testo.constData(), 1, size_t(testo.size()), out);
    std::fclose(out);
}

void BM_CreaFileLst(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        f.job.CreaFileLst();
    // Checks the widths computed once in the fixture, after the loop and outside timing.
    if (f.larghezze.size() != size_t(kColonne))
        state.SkipWithError("not all columns printed");
}

// Read the rows as the job does (its own read-only transaction, the same
// statement), then write the same bytes.
void BM_CreaFileLstPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(f.master->getStatus());
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_nowait, isc_tpb_read, isc_tpb_read_committed,
                                 isc_tpb_rec_version};
    for (auto _ : state) {
        // A new transaction each iteration, committed once the rows are read.
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        int n = 0;
        {
            bench::Plain q(st, f.plainAtt, tra, kSelect);
            std::vector<std::string> campi, titoli;
            std::vector<float> larghezze;
            q.open(tra);
            while (q.fetch()) {
                campi.push_back(q.text(0));
                titoli.push_back(q.text(1));
                larghezze.push_back(q.get<float>(2));
                ++n;
            }
            q.close();
            benchmark::DoNotOptimize(larghezze.data());
        }
        tra->commit(&st);
        if (n != kColonne)
            state.SkipWithError("wrong row count");
        // Writes the reference bytes, not the rows just read; the read only carries its timing
        // cost.
        scriviPlain(f.plainFile, f.testo);
    }
    st.dispose();
}

// Fitting, rendering, encoding and writing a new file.
void BM_ScriviLst(benchmark::State &state)
{
    Fixture &f = fixture();
    // The options are copied once, outside the timed loop.
    const output::OpzioniLst opzioni = f.job.Opzioni();
    for (auto _ : state) {
        QFile::remove(f.writerFile);
        QFile file(f.writerFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot create the file");
            // Leaves the loop at the first file that cannot be created.
            break;
        }
        const QByteArray testo = output::ScriviLst(opzioni, f.righe, output::LarghezzeStampate(f.righe, opzioni));
        file.write(testo);
        file.close();
    }
}

// The same without the file: fitting, rendering and encoding.
void BM_ScriviLstInMemoria(benchmark::State &state)
{
    Fixture &f = fixture();
    const output::OpzioniLst opzioni = f.job.Opzioni();
    for (auto _ : state)
        benchmark::DoNotOptimize(output::ScriviLst(opzioni, f.righe, output::LarghezzeStampate(f.righe, opzioni)));
}

void BM_ScriviLstPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        scriviPlain(f.plainFile, f.testo);
}

// Every side wrote the same bytes.
void BM_SameBytes(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // The job's own output path, passed through toLocalPath, beside the two files the other
        // benchmarks write.
        QFile job(paths::toLocalPath(f.job.PercorsoFileLst())), writer(f.writerFile), plain(f.plainFile);
        if (!job.open(QIODevice::ReadOnly) || !writer.open(QIODevice::ReadOnly) || !plain.open(QIODevice::ReadOnly))
            state.SkipWithError("a file is missing");
        else if (job.readAll() != f.testo || writer.readAll() != f.testo || plain.readAll() != f.testo)
            state.SkipWithError("the files differ");
    }
    // Size of the reference bytes that every side writes.
    state.counters["bytes"] = double(f.testo.size());
}

} // namespace

// Benchmarks run in registration order, each plain peer before its counterpart, and BM_SameBytes
// last, once all three files exist; MinTime(1.0) runs each for at least one second.
BENCHMARK(BM_CreaFileLstPlain)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_CreaFileLst)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScriviLstPlain)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScriviLst)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ScriviLstInMemoria)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SameBytes)->Iterations(1);

// Startup and the benchmark run are left to bench::runBenchmarks.
int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
