// The spreadsheet roads of the export on 100,000 rows of 6 columns (integer,
// text, date, date-time, decimal, float), in one run on one database:
// - libMarvolte.so writing them to XLSX, loaded and called as the export
//   does, beside a plain loop that fetches the same select through fbclient
//   and writes the same cells with libxlsxwriter in constant-memory mode;
// - as a figure of its own, the office suite's road: the answer as CSV,
//   converted to XLSX (an XLS sheet holds 65,536 rows, too few here).
#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "output/CopiaRisposta.h"
#include "output/EsportaFoglio.h"
#include "platform/FogliCalcoloApi.h"
#include "platform/SiblingLibrary.h"

#include "PlainFirebird.h"
#include "WindowBench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <xlsxwriter.h>

#include <memory>

using namespace melvorn;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");
// Shared by all three roads; ORDER BY ID makes every output list the rows in the same order, so
// the MB counters compare like with like.
constexpr int kRighe = 100'000;
const char *kSql = "SELECT ID, NOME, GIORNO, MOMENTO, IMPORTO, PESO FROM RIGHE ORDER BY ID";

// Built once through fixture() and shared by every benchmark in the process; dir holds the
// database and each output file, and host holds only the link to the export library.
struct Fixture
{
    QTemporaryDir dir;
    QTemporaryDir host;
    QString path;

    // Creates the database and fills RIGHE on the server in one EXECUTE BLOCK, so the 100,000
    // inserts cost no client round trips; row 7, for instance, gets NOME 'Articolo numero 7',
    // GIORNO 2015-01-08, MOMENTO 08:00:07, IMPORTO 7 * 1.25 = 8.75 and PESO 7 / 7.0 = 1.0.
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.fdb"));
        db::Database database;
        database.create(path, kUser, kPassword);
        db::Transaction tr(database);
        // The two statements run in order on one transaction; commitRetaining after each makes the
        // CREATE TABLE durable before the block inserts into the table, and keeps the transaction
        // open for the next statement.
        for (const char *sql :
             {"CREATE TABLE RIGHE (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), GIORNO DATE, MOMENTO TIMESTAMP, "
              "IMPORTO NUMERIC(12,2), PESO DOUBLE PRECISION)",
              "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100000) DO BEGIN "
              "INSERT INTO RIGHE VALUES (:I, 'Articolo numero ' || :I, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01'), "
              "DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 08:00:00'), MOD(:I, 1000) * 1.25, :I / 7.0); "
              "I = I + 1; END END"}) {
            db::Statement st(tr, QString::fromLatin1(sql));
            st.setParseParams(false);
            st.execute();
            tr.commitRetaining();
        }
        tr.commit();
        // MELVORN_MARVOLTE is the path of the built library; the link gives it the name
        // libMarvolte.so inside host.
        QFile::link(QStringLiteral(MELVORN_MARVOLTE), host.filePath(QStringLiteral("libMarvolte.so")));
        // Set for this process before any benchmark runs, so loads made later through
        // MELVORN_HOST_DIR point at host.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    }

    // Deletes any earlier file of that name and returns its path, so each iteration writes a new
    // file and the size read at the end is that run's own.
    QString uscita(const char *nome) const
    {
        const QString file = dir.filePath(QString::fromLatin1(nome));
        QFile::remove(file);
        return file;
    }
};

// The function-local static is built on first use and destroyed at exit, and QTemporaryDir then
// removes both directories.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Resolves the export entry point once, then times one full export per iteration.
void BM_MarvolteXlsx(benchmark::State &state)
{
    const char *nome = "marvolte.xlsx";
    Fixture &f = fixture();
    sibling::Library libreria(QStringLiteral("Marvolte.dll"));
    // The symbol comes back as an untyped pointer and is cast to the export's signature; a null
    // result ends the benchmark before any timing.
    auto esporta = reinterpret_cast<sibling::ExportXlsFn>(libreria.symbol(sibling::kExportXlsXAnsi));
    if (!esporta) {
        state.SkipWithError("libMarvolte.so not loaded");
        return;
    }
    const QByteArray path = f.path.toUtf8();
    const QByteArray cartella = f.dir.path().toUtf8();
    for (auto _ : state) {
        f.uscita(nome);
        // Arguments: the select, the database path, the output folder, the file name and an empty
        // last string; only a return of 1 counts as success.
        if (esporta(kSql, path.constData(), cartella.constData(), nome, "") != 1)
            state.SkipWithError("the export failed");
    }
    // Size of the last file written, in decimal megabytes (bytes / 1e6).
    state.counters["MB"] = double(QFileInfo(f.dir.filePath(QString::fromLatin1(nome))).size()) / 1e6;
}


// The same select fetched through fbclient, the same cells written.
void BM_PlainXlsx(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    // ThrowStatusWrapper turns every failing fbclient call into an exception instead of a status
    // code to check.
    Firebird::ThrowStatusWrapper st(master->getStatus());
    Firebird::IUtil *util = master->getUtilInterface();
    // One attachment serves every iteration, so the cost of attaching stays outside the timed
    // loop.
    Firebird::IAttachment *att = bench::attachPlain(f.path);
    for (auto _ : state) {
        const QByteArray file = QFile::encodeName(f.uscita("plain.xlsx"));
        const QByteArray tmp = QFile::encodeName(f.dir.path());
        lxw_workbook_options opzioni = {};
        // Constant-memory mode writes each row out as it goes, which needs cells in ascending row
        // order; the fetch loop below writes rows 1, 2, 3 and so on, one after another.
        opzioni.constant_memory = LXW_TRUE;
        opzioni.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *libro = workbook_new_opt(file.constData(), &opzioni);
        lxw_worksheet *foglio = workbook_add_worksheet(libro, nullptr);
        // Dates are stored as numbers, and only these number formats make the cells show as dates.
        lxw_format *data = workbook_add_format(libro);
        format_set_num_format(data, "dd/mm/yyyy");
        lxw_format *dataOra = workbook_add_format(libro);
        format_set_num_format(dataOra, "dd/mm/yyyy hh:mm:ss");

        Firebird::ITransaction *tra = att->startTransaction(&st, 0, nullptr);
        {
            bench::Plain q(st, att, tra, kSql);
            // The column count is the number of output offsets; row 0 takes each column's alias as
            // its header.
            const int n = int(q.outOff.size());
            for (int c = 0; c < n; ++c)
                worksheet_write_string(foglio, 0, lxw_col_t(c), q.out->getAlias(&st, unsigned(c)), nullptr);
            q.open(tra);
            // Data starts at row 1, below the headers; fetch() returning false ends the loop.
            for (lxw_row_t r = 1; q.fetch(); ++r) {
                worksheet_write_number(foglio, r, 0, q.get<int>(0), nullptr);
                worksheet_write_string(foglio, r, 1, q.text(1).c_str(), nullptr);
                unsigned y, m, d, h, mi, s, fr;
                util->decodeDate(q.get<ISC_DATE>(2), &y, &m, &d);
                lxw_datetime giorno = {int(y), int(m), int(d), 0, 0, 0};
                worksheet_write_datetime(foglio, r, 2, &giorno, data);
                const ISC_TIMESTAMP ts = q.get<ISC_TIMESTAMP>(3);
                util->decodeDate(ts.timestamp_date, &y, &m, &d);
                util->decodeTime(ts.timestamp_time, &h, &mi, &s, &fr);
                // decodeTime gives the fraction in ten-thousandths of a second, so fr = 2500 adds
                // 0.25 to the seconds.
                lxw_datetime momento = {int(y), int(m), int(d), int(h), int(mi), s + fr / 10000.0};
                worksheet_write_datetime(foglio, r, 3, &momento, dataOra);
                // NUMERIC(12,2) arrives as an integer scaled by 100, so 875 becomes 8.75.
                worksheet_write_number(foglio, r, 4, double(q.get<ISC_INT64>(4)) / 100.0, nullptr);
                worksheet_write_number(foglio, r, 5, q.get<double>(5), nullptr);
            }
            q.close();
        }
        // The cursor is closed before the commit, and workbook_close is the call that actually
        // writes the XLSX file.
        tra->commit(&st);
        if (workbook_close(libro) != LXW_NO_ERROR)
            state.SkipWithError("plain workbook not written");
    }
    bench::detachPlain(att);
    st.dispose();
    state.counters["MB"] = double(QFileInfo(f.dir.filePath(QStringLiteral("plain.xlsx"))).size()) / 1e6;
}

// The office suite's road: the answer as CSV, converted to XLSX.
void BM_LibreOfficeXlsx(benchmark::State &state)
{
    // One attachment and one started transaction serve every iteration; risposta carries the
    // select and that transaction into the export.
    Fixture &f = fixture();
    db::Database database;
    database.attach(f.path, kUser, kPassword);
    db::Transaction tr(database, db::kConcurrencyNowait);
    tr.start();
    output::SorgenteRisposta risposta;
    risposta.Sql = QStringList{QString::fromLatin1(kSql)};
    risposta.Transazione = &tr;
    for (auto _ : state) {
        const QString file = f.uscita("libreoffice.xlsx");
        // Any std::exception from the conversion becomes the skip message, so a failure stops the
        // figure instead of ending the program.
        try {
            output::EsportaLibreOffice(output::TSofficeConvertTo::Formato::Xlsx, risposta, f.dir.path(), file,
                                       QStringLiteral("C:\\Program Files\\LibreOffice\\program\\scalc.exe"), false);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
        }
    }
    state.counters["MB"] = double(QFileInfo(f.dir.filePath(QStringLiteral("libreoffice.xlsx"))).size()) / 1e6;
}

} // namespace

// Real time is measured because most of the work happens in the server, the library or another
// process; the office-suite road runs only once.
BENCHMARK(BM_MarvolteXlsx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainXlsx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LibreOfficeXlsx)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Startup and the benchmark run are left to bench::runWindowBenchmarks.
int main(int argc, char **argv) { return bench::runWindowBenchmarks(argc, argv); }
