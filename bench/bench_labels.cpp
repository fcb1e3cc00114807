// 500 list labels to a raw queue of a private print server: through
// TStampaComponent (the list window's print run: rows read, template
// filled, one raw job each), against the same 500 filled texts sent by a
// plain libcups loop (create job, start document, write, finish) and by
// one `lp -d Etichette -o raw` per file. Each iteration starts on a fresh
// server (an empty job history). The time is until the calls return;
// delivered_s is until the printer's listener holds all 500 jobs.
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "labels/ModelloEtichetta.h"
#include "labels/StampaComponent.h"
#include "platform/Win1252.h"
#include "support/PrivateCups.h"
#include "support/TempDatabase.h"

#include "PlainFirebird.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace melvorn;
using test::PrivateCups;

namespace {

constexpr int kRows = 500;
const QString kTitle = QStringLiteral("Stampa ZPL");

const QByteArray kTemplate = "^XA\r\n^CI27\r\n^PW812^LL406\r\n^FO30,30^A0N,42,42^FD<DATO2>^FS\r\n"
                             "^FO30,90^A0N,30,30^FDArticolo <DATO1>   Lotto <DATO3>^FS\r\n"
                             "^FO30,135^A0N,30,30^FDQuantit\xE0 <DATO4>   Scadenza <DATO5>^FS\r\n"
                             "^FO30,190^BY3^BEN,110,Y,N^FD<DATO6>^FS\r\n^FO650,30^A0N,24,24^FDID <ID>^FS\r\n^XZ\r\n";

struct Fixture
{
    Fixture()
    {
        tmp.applyExternalTables();
        // The EXECUTE BLOCK inserts rows 1 to kRows on the server in one statement. For I = 3 it
        // gives DATO1 = ART-1051 (1000 + 3 × 17), DATO3 = L2412-3, DATO4 = 4 (3 mod 48, plus 1)
        // and DATO6 = 8012000023757 (8012000000000 + 3 × 7919).
        tmp.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN"
            " INSERT INTO ZEMLISTA (ID, DATO1, DATO2, DATO3, DATO4, DATO5, DATO6) VALUES (:I, 'ART-' || (1000 + MOD(:I, 8) * 17),"
            " 'Cartone doppia onda 60x40x40 n. ' || :I, 'L2412-' || :I, MOD(:I, 48) + 1, '31/12/2027', 8012000000000 + :I * 7919);"
            " I = I + 1; END END").arg(kRows));
        // The print run is given dir/bin and the bare name ZemLista.txt, and the template is
        // written to bin/Report under that folder.
        QDir().mkpath(dir.filePath(QStringLiteral("bin/Report")));
        QFile t(dir.filePath(QStringLiteral("bin/Report/ZemLista.txt")));
        // A short write is treated as fatal, because every text built below comes from this file.
        if (!t.open(QIODevice::WriteOnly) || t.write(kTemplate) != kTemplate.size())
            throw std::runtime_error("cannot write the template");
        t.close();

        // The filled texts, as the print run fills them, for the peers.
        const QString modello = labels::TestoModello(labels::CaricaRigheModello(t.fileName()));
        db::Transaction tr(tmp.db());
        db::Statement st(tr, QStringLiteral("SELECT * FROM ZEMLISTA ORDER BY ID"));
        st.execute();
        // Rows are read in ID order, and each row gives one text and one file. The order matters
        // because run() compares the received jobs with texts as an ordered list.
        while (st.fetch()) {
            std::vector<labels::Segnaposto> valori;
            // The seven column names match the placeholders in kTemplate. Each one is filled with
            // the field's display text.
            for (const char *c : {"ID", "DATO1", "DATO2", "DATO3", "DATO4", "DATO5", "DATO6"})
                valori.push_back({QString::fromLatin1(c), st.field(QString::fromLatin1(c)).displayText()});
            texts << win1252::encode(labels::RiempiModello(modello, valori));
            // texts has already grown by one here, so the files are numbered label1.zpl to
            // label500.zpl.
            QFile f(dir.filePath(QStringLiteral("label%1.zpl").arg(texts.size())));
            if (!f.open(QIODevice::WriteOnly) || f.write(texts.last()) != texts.last().size())
                throw std::runtime_error("cannot write a label file");
            files << f.fileName();
        }
        if (texts.size() != kRows)
            throw std::runtime_error("wrong row count");
    }

    test::TempDatabase tmp;
    QTemporaryDir dir;
    QList<QByteArray> texts;
    QStringList files;
};

Fixture &fixture()
{
    // Built on the first call and then shared by all three benchmarks. Each benchmark calls
    // fixture() before its state loop, so building the database and files is never timed.
    static Fixture f;
    return f;
}

// One iteration per fresh server: `send` is timed until it returns, then
// delivery until the listener holds every label, which must be the texts.
void run(benchmark::State &state, const std::function<bool(PrivateCups &)> &send)
{
    Fixture &f = fixture();
    double delivered = 0;
    for (auto _ : state) {
        // A new server for each iteration gives every run an empty job history. Starting it,
        // adding the queue and use() all happen before the timer starts.
        PrivateCups cups;
        QString why;
        if (!cups.start(&why) || !cups.addQueue(PrivateCups::kQueue, &why)) {
            state.SkipWithError(qPrintable(why));
            return;
        }
        cups.use();
        QElapsedTimer timer;
        timer.start();
        if (!send(cups)) {
            state.SkipWithError("a label was not sent");
            return;
        }
        // Only the time until send returns is recorded; with UseManualTime this is the reported
        // time.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Waits up to 120,000 ms for kRows jobs to reach the listener.
        if (!cups.waitForReceived(kRows, 120'000)) {
            state.SkipWithError("the labels did not all arrive");
            return;
        }
        // Read from the same timer, so delivered_s includes the send time as well as the wait.
        delivered += double(timer.nsecsElapsed()) / 1e9;
        // The check is by content and order, so a job that was lost, repeated, reordered or
        // re-encoded fails the iteration.
        if (cups.received() != f.texts) {
            state.SkipWithError("the labels that arrived differ from the texts");
            return;
        }
    }
    // The average over all iterations; an iteration that fails returns early and never reaches
    // this line.
    state.counters["delivered_s"] = delivered / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_StampaComponent(benchmark::State &state)
{
    Fixture &f = fixture();
    run(state, [&](PrivateCups &) {
        // A nowait transaction, so a lock conflict fails at once instead of blocking the timed
        // run.
        db::Transaction tr(f.tmp.db(), db::kConcurrencyNowait);
        labels::TStampaComponent stampa(tr, PrivateCups::kQueue, f.dir.filePath(QStringLiteral("bin")),
                                        QStringLiteral("ZemLista.txt"), false);
        // The print run needs this order: Prepara, then Apri, then StampaRecord and Avanti for
        // each row until Fine.
        stampa.Prepara();
        stampa.Apri(1, kRows);
        while (!stampa.Fine()) {
            stampa.StampaRecord();
            stampa.Avanti();
        }
        // Always reports success; if the component failed, the content check in run() is what
        // catches it.
        return true;
    });
}

void BM_PlainLibcups(benchmark::State &state)
{
    Fixture &f = fixture();
    run(state, [&](PrivateCups &) {
        const QByteArray name = PrivateCups::kQueue.toUtf8();
        const QByteArray title = kTitle.toUtf8();
        for (const QByteArray &text : f.texts) {
            // cupsCreateJob returns 0 on failure. Each label goes as its own job with one raw
            // document (last document = 1).
            const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
            if (job == 0
                || cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1)
                    != HTTP_STATUS_CONTINUE
                || cupsWriteRequestData(CUPS_HTTP_DEFAULT, text.constData(), size_t(text.size())) != HTTP_STATUS_CONTINUE
                || cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
                return false;
        }
        return true;
    });
}

void BM_LpRaw(benchmark::State &state)
{
    Fixture &f = fixture();
    run(state, [&](PrivateCups &cups) {
        // Starts one lp process per file, with the same title as the other peers. The first lp
        // that fails stops the loop.
        for (const QString &file : f.files)
            if (!cups.run(QStringLiteral("lp"), {QStringLiteral("-d"), PrivateCups::kQueue, QStringLiteral("-o"),
                                                 QStringLiteral("raw"), QStringLiteral("-t"), kTitle, file}))
                return false;
        return true;
    });
}

} // namespace

// Three iterations each, because every iteration starts a server and sends 500 jobs.
BENCHMARK(BM_StampaComponent)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PlainLibcups)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_LpRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
