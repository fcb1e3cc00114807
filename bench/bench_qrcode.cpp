// QR-code images and their print rows, in one run on one database:
// - 1,000 codes at scale 10 through the QR-code window's generation loop
//   (busy overlay included) against a plain zxing-cpp and libjpeg loop
//   writing the same files, and, as an outside reference, qrencode's ASCII
//   symbol scaled into a grey map for cjpeg -quality 90, per code;
// - the 4,000 print rows of those codes (four per image) through the print
//   component against plain fbclient inserting the same rows.
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/Database.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"
#include "labels/ZemGenQrForm.h"
#include "labels/ZemGenQrStampa.h"
#include "platform/MessageRecorder.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include "PlainFirebird.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace melvorn;

namespace {

// Codes Q0001 to Q1000, the same range the window is set to produce.
constexpr int kCodici = 1000;
// Pixels per module, on each side, in both the window and the plain loops.
constexpr int kScala = 10;
// Print rows per image, so a pass over kCodici writes 4,000 rows.
constexpr int kRighePerImmagine = 4;
// qrencode runs over fewer codes because each code starts two external processes.
constexpr int kCodiciQrencode = 100;

// "Q%04d": n = 7 gives "Q0007" and n = 1000 gives "Q1000", well within the 16-byte buffer; file
// and print-row names are built from this.
std::string codice(int n)
{
    char testo[16];
    std::snprintf(testo, sizeof testo, "Q%04d", n);
    return testo;
}

// One database, users database and window shared by every benchmark in this file, set up once by
// fixture().
struct Fixture
{
    QTemporaryDir dir;
    QString immagini;
    Firebird::IAttachment *plainAtt = nullptr;
    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    std::unique_ptr<labels::TZemGenQrForm> finestra;

    Fixture()
    {
        // The inner scope ends the db::Database before the demo data and the window open the same
        // file.
        const QString archivio = dir.filePath(QStringLiteral("bench.fdb"));
        {
            db::Database database;
            database.create(archivio, QStringLiteral("SYSDBA"), QStringLiteral("quartzfen"));
            TKVTGrid::CreaTabelle(database);
        }
        immagini = dir.filePath(QStringLiteral("qr"));
        QDir().mkpath(immagini);
        // Set before the users database and the forms are made, so they all see the temporary
        // directory.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(dir.path()));
        demo::createUsersDatabase(dir.filePath(QStringLiteral("user/user.fdb")), archivio,
                                  dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("tmp")));
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
        labels::TZemGenQrStampa(*tabX).Prepara(); // the table, made as the window makes it

        finestra = std::make_unique<labels::TZemGenQrForm>(*dataModule);
        // The fields are found by object name and filled as a user would, so Genera makes codes 1
        // to kCodici at kScala into the immagini folder; a renamed widget would make findChild
        // return null here.
        finestra->findChild<QSpinBox *>(QStringLiteral("SpinEditNumeroInizio"))->setValue(1);
        finestra->findChild<QSpinBox *>(QStringLiteral("SpinEditNumeroFine"))->setValue(kCodici);
        finestra->findChild<QSpinBox *>(QStringLiteral("SpinEditFormattazione"))->setValue(4);
        finestra->findChild<QLineEdit *>(QStringLiteral("EditPrefisso"))->setText(QStringLiteral("Q"));
        finestra->findChild<QLineEdit *>(QStringLiteral("EditCartella"))->setText(immagini);
        finestra->findChild<QSpinBox *>(QStringLiteral("SpinEditScala"))->setValue(kScala);
        // Shown before generating, so every timed call to Genera runs with a visible window.
        finestra->show();
        // Both loops overwrite files that exist.
        finestra->Genera(nullptr);
        // Opened last, for BM_PrintRowsPlain, on the same file the window uses.
        plainAtt = bench::attachPlain(archivio);
    }
    // The plain attachment goes first; the window is hidden and freed while the application still
    // exists.
    ~Fixture()
    {
        bench::detachPlain(plainAtt);
        // Nothing of the window is stored.
        finestra->hide();
        finestra.reset();
    }
};

// Made on first use, freed before the application: it holds a window.
std::unique_ptr<Fixture> g_fixture;

// Built on the first call, which each benchmark makes before its timed loop, so the setup stays
// out of every measurement.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// ---------------------------------------------------------------- images

void BM_WindowGenerationLoop(benchmark::State &state)
{
    Fixture &f = fixture();
    // Each iteration regenerates all 1,000 files, writing over the previous ones.
    for (auto _ : state)
        f.finestra->Genera(nullptr);
    state.SetItemsProcessed(state.iterations() * kCodici);
}

// What a plain program does: symbol, the whole bitmap, then the encoder.
void BM_PlainZxingLibjpeg(benchmark::State &state)
{
    Fixture &f = fixture();
    const std::string cartella = QFile::encodeName(f.immagini).toStdString();
    for (auto _ : state) {
        for (int n = 1; n <= kCodici; ++n) {
            const std::string testo = codice(n);
            // A new writer for each code, as a program that makes one code at a time would use.
            ZXing::MultiFormatWriter scrittore(ZXing::BarcodeFormat::QRCode);
            // A four-module quiet zone, the same as qrencode's -m 4.
            scrittore.setMargin(4);
            const ZXing::BitMatrix moduli = scrittore.encode(std::wstring(testo.begin(), testo.end()), 0, 0);
            // Each matrix cell is treated as one module and enlarged kScala times: a 29-cell
            // matrix gives a 290-pixel side.
            const int lato = moduli.width() * kScala;
            // Three bytes per pixel, RGB: 290 × 290 × 3 = 252,300 bytes for that example.
            std::vector<unsigned char> pixel(size_t(lato) * size_t(lato) * 3);
            for (int y = 0; y < lato; ++y)
                for (int x = 0; x < lato; ++x)
                    std::memset(&pixel[(size_t(y) * size_t(lato) + size_t(x)) * 3],
                                moduli.get(x / kScala, y / kScala) ? 0 : 255, 3);
            std::FILE *file = std::fopen((cartella + '/' + testo + ".jpg").c_str(), "wb");
            jpeg_compress_struct cinfo;
            jpeg_error_mgr errori;
            cinfo.err = jpeg_std_error(&errori);
            jpeg_create_compress(&cinfo);
            jpeg_stdio_dest(&cinfo, file);
            cinfo.image_width = JDIMENSION(lato);
            cinfo.image_height = JDIMENSION(lato);
            cinfo.input_components = 3;
            cinfo.in_color_space = JCS_RGB;
            jpeg_set_defaults(&cinfo);
            // Quality 90, matching cjpeg -quality 90 in BM_QrencodeCjpeg.
            jpeg_set_quality(&cinfo, 90, TRUE);
            jpeg_start_compress(&cinfo, TRUE);
            // One scanline per call; libjpeg advances next_scanline, which picks the next row of
            // the buffer.
            while (cinfo.next_scanline < cinfo.image_height) {
                JSAMPROW riga = &pixel[size_t(cinfo.next_scanline) * size_t(lato) * 3];
                jpeg_write_scanlines(&cinfo, &riga, 1);
            }
            jpeg_finish_compress(&cinfo);
            // The compressor is destroyed before the file is closed, after jpeg_finish_compress
            // has flushed the data to it.
            jpeg_destroy_compress(&cinfo);
            std::fclose(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCodici);
}

// The outside reference: two programs per code, over fewer codes.
void BM_QrencodeCjpeg(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        for (int n = 1; n <= kCodiciQrencode; ++n) {
            const QString testo = QString::fromStdString(codice(n));
            QProcess qrencode;
            // Error level L, margin 4, ASCII symbol written to standard output.
            qrencode.start(QStringLiteral("qrencode"),
                           {QStringLiteral("-l"), QStringLiteral("L"), QStringLiteral("-m"), QStringLiteral("4"),
                            QStringLiteral("-t"), QStringLiteral("ASCII"), QStringLiteral("-o"), QStringLiteral("-"), testo});
            qrencode.waitForFinished();
            // Each module is "##" (dark) or two blanks.
            const QList<QByteArray> righe = qrencode.readAllStandardOutput().split('\n');
            std::vector<QByteArray> moduli;
            for (const QByteArray &r : righe)
                if (!r.isEmpty())
                    moduli.push_back(r);
            // Rows times scale gives the side; each row holds two characters per module, so column
            // x reads character 2 × (x / kScala).
            const int lato = int(moduli.size()) * kScala;
            // Binary PGM header (P5, side by side, maximum 255), followed by one grey byte per
            // pixel.
            QByteArray pgm = QStringLiteral("P5\n%1 %1\n255\n").arg(lato).toLatin1();
            for (int y = 0; y < lato; ++y)
                for (int x = 0; x < lato; ++x)
                    pgm.append(moduli[size_t(y / kScala)].at(2 * (x / kScala)) == '#' ? char(0) : char(255));
            QProcess cjpeg;
            cjpeg.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-outfile"),
                                                  f.immagini + QStringLiteral("/R") + testo + QStringLiteral(".jpg")});
            cjpeg.write(pgm);
            // Closing standard input tells cjpeg the image is complete; otherwise waitForFinished
            // would wait for data.
            cjpeg.closeWriteChannel();
            cjpeg.waitForFinished();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCodiciQrencode);
}

// ---------------------------------------------------------------- print rows

void BM_PrintRowsComponent(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // A new component per iteration, with four rows per image, started before the first image
        // is added.
        labels::TZemGenQrStampa stampa(*f.tabX, kRighePerImmagine);
        stampa.Inizia();
        for (int n = 1; n <= kCodici; ++n)
            stampa.AggiungiImmagine(f.immagini + QLatin1Char('/') + QString::fromStdString(codice(n))
                                    + QStringLiteral(".jpg"));
        // Annulla is kept out of the measured time, as the rollback is in BM_PrintRowsPlain.
        state.PauseTiming();
        stampa.Annulla();
        state.ResumeTiming();
    }
    // Four rows for each of the 1,000 images: 4,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kCodici * kRighePerImmagine);
}

void BM_PrintRowsPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    // The wrapper throws on any Firebird error, so a failed insert ends the benchmark with an
    // exception.
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    // Concurrency with nowait: a lock conflict fails at once instead of waiting.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    const std::string cartella = QFile::encodeName(f.immagini).toStdString();
    for (auto _ : state) {
        // One transaction per iteration holds all 4,000 inserts, all prepared once as a single
        // statement.
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        bench::Plain ins(st, f.plainAtt, tra,
                         "INSERT INTO ST_ZEMGENQR(PROGRESSIVO, CODICE, IMMAGINE) VALUES (?, ?, ?)");
        // PROGRESSIVO runs 1 to 4,000 in each iteration; it can start again each time because the
        // rows are rolled back.
        std::int32_t progressivo = 0;
        for (int n = 1; n <= kCodici; ++n) {
            const std::string testo = codice(n);
            // Parameters are numbered from 0: code and image path are set once per image, and only
            // PROGRESSIVO changes for each of its four rows.
            ins.setText(1, testo);
            ins.setText(2, cartella + '/' + testo + ".jpg");
            for (int r = 0; r < kRighePerImmagine; ++r) {
                ins.set(0, ++progressivo);
                ins.execute(tra);
            }
        }
        state.PauseTiming();
        // The rollback leaves the table as it was, and stays out of the measured time.
        tra->rollback(&st);
        state.ResumeTiming();
    }
    // Disposes of the status taken from the master interface above.
    st.dispose();
    state.SetItemsProcessed(state.iterations() * kCodici * kRighePerImmagine);
}

} // namespace

// Fixed iteration counts; qrencode runs once because each pass starts 200 processes.
BENCHMARK(BM_PlainZxingLibjpeg)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WindowGenerationLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QrencodeCjpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrintRowsPlain)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PrintRowsComponent)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    // Runs with no display by default; a platform the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failure the window would show must not wait for a user.
    messages::ScopedMessageRecorder recorder;
    // The fixture is freed here, after the benchmarks and while the application still exists,
    // before the messages are read.
    const int failed = bench::runBenchmarks(argc, argv);
    g_fixture.reset();
    if (failed)
        return failed;
    for (const messages::RecordedMessage &m : recorder.messages())
        std::fprintf(stderr, "shown: %s\n", qPrintable(m.text));
    // Any recorded message fails the run with 1, after it has been printed.
    return recorder.messages().empty() ? 0 : 1;
}
