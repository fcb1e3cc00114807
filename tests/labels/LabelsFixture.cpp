/*
 * Builds the label tests' world and hooks the print client so a test can act in the middle of a
 * job. primaDeiDati arms a countdown and an action; each call of cupsWriteRequestData lowers the
 * countdown while an action is armed, runs the action once when it reaches zero, and then always
 * passes the data to the library's own function. SetUp prepares tables, the host folder, the
 * report folder and the users database before starting the server, and skips the test if the
 * server cannot run.
 */
#include "labels/LabelsFixture.h"

#include "grid/KVTGrid.h"

#include <QDir>
#include <QFile>

#include <cups/cups.h>
#include <dlfcn.h>

#include <utility>

namespace {

// Calls left before the armed action runs; it is lowered only while an action is set.
int g_lavoriPrimaDellAzione = 0;
std::function<void()> g_azionePrimaDeiDati;

} // namespace

// The data of every raw job goes out through this call: this program's
// definition comes before the client library's, so that a test can act in
// the middle of a job.
extern "C" http_status_t cupsWriteRequestData(http_t *http, const char *buffer, size_t length)
{
    using Reale = http_status_t (*)(http_t *, const char *, size_t);
    // Looked up once, on the first call; RTLD_NEXT finds the next definition after this one, the
    // client library's.
    static const auto reale = reinterpret_cast<Reale>(dlsym(RTLD_NEXT, "cupsWriteRequestData"));
    // Example: primaDeiDati(2, f) makes the first call lower the count to 1 and the second to 0,
    // which runs f. The exchange clears the action before calling it, so it runs once.
    if (g_azionePrimaDeiDati && --g_lavoriPrimaDellAzione == 0)
        std::exchange(g_azionePrimaDeiDati, nullptr)();
    return reale(http, buffer, length);
}

namespace melvorn::test {

void primaDeiDati(int lavoro, std::function<void()> azione)
{
    g_lavoriPrimaDellAzione = lavoro;
    g_azionePrimaDeiDati = std::move(azione);
}

QString avviaCups(PrivateCups &cups, PrivateCups::Variant variante)
{
    QString why;
    // A server that will not start is no failure, only a reason to skip; a queue that cannot be
    // added is also recorded as a failure.
    if (!cups.start(&why, variante))
        return why;
    cups.use();
    if (!cups.addQueue(PrivateCups::kQueue, &why)) {
        ADD_FAILURE() << why.toStdString();
        return why;
    }
    return {};
}

void LabelsTest::SetUp()
{
    tmp.applyExternalTables();
    TKVTGrid::CreaTabelle(db());
    qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
    QDir().mkpath(reportDir());
    demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), tmp.path(), binDir(),
                              host.path() + QStringLiteral("/tmp"));
    // The server comes last, so a skipped test has still built its tables and folders.
    if (const QString why = avviaCups(cups); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

void LabelsTest::TearDown() { qunsetenv("MELVORN_HOST_DIR"); }

QString LabelsTest::modello(const QString &nome, const QByteArray &testo) const
{
    const QString percorso = reportDir() + QLatin1Char('/') + nome;
    QFile f(percorso);
    // A failed write is recorded, but the path is still returned.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(testo) == testo.size()) << nome.toStdString();
    return percorso;
}

} // namespace melvorn::test
