// A run killed (SIGKILL) in the middle, in a process of its own on the
// embedded engine: at fixed points, then at moments spread over the run
// from a seed that the log names (MELVORN_CRASH_SEED repeats a run). After
// every kill the database holds the data as before the run or as after
// it, never a mix, and the next run completes it.

#include "PeerProcess.h"

#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "schema/ExternalTables.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace melvorn::test {
namespace {

QStringList rowsOf(const QString &path, const QString &sql)
{
    db::Database db;
    db.attach(path, kUser, kPassword);
    db::Transaction tr(db);
    db::Statement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.fetch()) {
        QStringList fields;
        for (int i = 0; i < st.columnCount(); ++i)
            fields << (st.field(i).isNull() ? QStringLiteral("NULL") : st.field(i).asString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// The seed of the random moments: MELVORN_CRASH_SEED, or a new one.
unsigned crashSeed()
{
    bool ok = false;
    const unsigned fixed = qEnvironmentVariable("MELVORN_CRASH_SEED").toUInt(&ok);
    return ok ? fixed : std::random_device{}();
}

// ------------------------------------------------------------ consolidation

// Work pieces with order numbers whose customers the consolidation looks up.
constexpr int kPezzi = 400;

// Every column but the ID (a generator's values are not taken back by a
// rollback), in the order of the closing chains.
const QString kTempi = QStringLiteral(
    "SELECT ID_CATENA_APERTURA, ID_CATENA_CHIUSURA, DATA, SECONDI, DATAORA_INIZIO, DATAORA_FINE, USER_AUTENTICAZ,"
    " FLAG1, DATO1, DATO2, DATO3, DATO4, RAGSOC FROM MELVORNTIME ORDER BY ID_CATENA_CHIUSURA");

class ConsolidationKilled : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/melvorn-crash-XXXXXX"));
        s_template = s_dir->filePath(QStringLiteral("modello.fdb"));
        db::Database db;
        db.create(s_template, kUser, kPassword);
        {
            db::Transaction tr(db);
            for (const QString &sql : schema::externalTablesStatements()) {
                db::Statement st(tr, sql);
                st.setParseParams(false);
                st.execute();
                tr.commitRetaining();
            }
            tr.commit();
        }
        db::Transaction tr(db);
        db::TransactionGuard guard(tr);
        db::Statement(tr, QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA)"
                                         " VALUES (1, 'LAV', 1)")).execute();
        db::Statement cliente(tr, QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES (:C, :R)"));
        db::Statement ordine(tr, QStringLiteral("INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES (:S, :C)"));
        for (int c = 1; c <= 20; ++c) {
            cliente.param(QStringLiteral("C")) = QStringLiteral("C%1").arg(c);
            cliente.param(QStringLiteral("R")) = QStringLiteral("Cliente numero %1 S.r.l.").arg(c);
            cliente.execute();
            ordine.param(QStringLiteral("S")) = QStringLiteral("OC/%1").arg(c);
            ordine.param(QStringLiteral("C")) = QStringLiteral("C%1").arg(c);
            ordine.execute();
        }
        db::Statement evento(tr, QStringLiteral(
            "INSERT INTO MELVORNLOG (ID, DATAORA, USER_AUTENTICAZ, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,"
            " TIPO_CATENA, ID_CATENA_COLL, FLAG1, CODICESITUAZIONE, CONTROLLOCODICE) VALUES (:ID, :DATAORA, :UTENTE,"
            " :DATO, 'CONFERMATO', :POS, :CATENA, :TIPO, :COLL, 0, 1, 'LAV')"));
        int id = 0;
        auto aggiungi = [&](const QDateTime &quando, const QString &dato, int pos, int catena, const char *tipo,
                            int coll) {
            evento.param(QStringLiteral("ID")) = ++id;
            evento.param(QStringLiteral("DATAORA")) = quando;
            evento.param(QStringLiteral("UTENTE")) = 7;
            evento.param(QStringLiteral("DATO")) = dato;
            evento.param(QStringLiteral("POS")) = QStringLiteral("DATO%1").arg(pos);
            evento.param(QStringLiteral("CATENA")) = catena;
            evento.param(QStringLiteral("TIPO")) = QString::fromLatin1(tipo);
            evento.param(QStringLiteral("COLL")) = coll;
            evento.execute();
        };
        for (int p = 0; p < kPezzi; ++p) {
            const int apertura = 2 * p + 1, chiusura = 2 * p + 2;
            const QDateTime inizio(QDate(2024, 3, 1).addDays(p % 20), QTime(7, 0).addSecs(60 * (p % 300)));
            const QString ordineN = QStringLiteral("OC/%1").arg(1 + p % 20);
            aggiungi(inizio, QStringLiteral("operatore%1").arg(p % 9), 1, apertura, "APERTURA", chiusura);
            aggiungi(inizio.addSecs(5), ordineN, 2, apertura, "APERTURA", chiusura);
            aggiungi(inizio.addSecs(3600 + p), QStringLiteral("operatore%1").arg(p % 9), 1, chiusura, "CHIUSURA", apertura);
            aggiungi(inizio.addSecs(3605 + p), ordineN, 2, chiusura, "CHIUSURA", apertura);
        }
        guard.commit();
        db.detach();

        // What a whole run gives.
        const QString copia = s_dir->filePath(QStringLiteral("riferimento.fdb"));
        QFile::copy(s_template, copia);
        PeerProcess peer;
        peer.ask({QStringLiteral("attach"), copia});
        peer.ask({QStringLiteral("consolida")});
        peer.next();
        s_scritture = peer.ask({QStringLiteral("scritture")}).value(1).toInt();
        peer.finish();
        s_reference = new QStringList(rowsOf(copia, kTempi));
    }

    static void TearDownTestSuite()
    {
        delete s_reference;
        delete s_dir;
    }

    void SetUp() override { ASSERT_EQ(s_reference->size(), kPezzi); }
    // Keep a database for a look after a failure.
    void TearDown() override
    {
        if (HasFailure() && qEnvironmentVariableIsSet("MELVORN_CRASH_KEEP"))
            for (const QString &f : QDir(s_dir->path()).entryList({QStringLiteral("*.fdb")}))
                QFile::copy(s_dir->filePath(f), qEnvironmentVariable("MELVORN_CRASH_KEEP") + QLatin1Char('/') + f);
    }

    // A fresh copy of the database as it is before any run.
    QString copy(const QString &name)
    {
        const QString path = s_dir->filePath(name + QStringLiteral(".fdb"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(s_template, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Before or after, never a mix; then the next run completes it.
    void expectWholeOrNothingThenComplete(const QString &path, bool *after = nullptr)
    {
        const QStringList tempi = rowsOf(path, kTempi);
        if (after)
            *after = !tempi.isEmpty();
        if (!tempi.isEmpty()) {
            EXPECT_TRUE(tempi == *s_reference) << "a mix: " << tempi.size() << " rows of " << kPezzi;
        }

        PeerProcess next;
        next.ask({QStringLiteral("attach"), path});
        const QString daFare = QString::number(tempi.isEmpty() ? kPezzi : 0);
        ASSERT_EQ(next.ask({QStringLiteral("consolida")}), (QStringList{QStringLiteral("verificato"), daFare}));
        ASSERT_EQ(next.next(), (QStringList{QStringLiteral("consolidato"), daFare}));
        EXPECT_TRUE(next.finish());
        EXPECT_TRUE(rowsOf(path, kTempi) == *s_reference) << "the next run did not complete it";
    }

    static QTemporaryDir *s_dir;
    static QString s_template;
    static QStringList *s_reference;
    static int s_scritture; // page writes of a whole run
};

QTemporaryDir *ConsolidationKilled::s_dir = nullptr;
QString ConsolidationKilled::s_template;
QStringList *ConsolidationKilled::s_reference = nullptr;
int ConsolidationKilled::s_scritture = 0;

TEST_F(ConsolidationKilled, AtFixedPointsLeavesNothingOfTheRun)
{
    const QString fermate[] = {
        QStringLiteral("verifica"),                          // the lock taken, nothing written
        QStringLiteral("passo:2"),                           // after the first insert
        QStringLiteral("passo:%1").arg(kPezzi / 2 + 1),      // between two chains
        QStringLiteral("commit"),                            // just before the commit
    };
    for (const QString &fermata : fermate) {
        SCOPED_TRACE(fermata.toStdString());
        const QString path = copy(QStringLiteral("fisso"));
        PeerProcess run;
        ASSERT_EQ(run.ask({QStringLiteral("attach"), path}), QStringList{QStringLiteral("connesso")});
        run.send({QStringLiteral("consolida"), fermata});
        ASSERT_EQ(run.next(), (QStringList{QStringLiteral("verificato"), QString::number(kPezzi)}));
        ASSERT_EQ(run.next(), (QStringList{QStringLiteral("fermo"), fermata}));
        run.kill();

        bool after = true;
        expectWholeOrNothingThenComplete(path, &after);
        EXPECT_FALSE(after);
    }

    // Killed as soon as the commit has returned: all of it stays.
    const QString path = copy(QStringLiteral("fisso"));
    PeerProcess run;
    ASSERT_EQ(run.ask({QStringLiteral("attach"), path}), QStringList{QStringLiteral("connesso")});
    run.send({QStringLiteral("consolida")});
    ASSERT_EQ(run.next(), (QStringList{QStringLiteral("verificato"), QString::number(kPezzi)}));
    ASSERT_EQ(run.next(), (QStringList{QStringLiteral("consolidato"), QString::number(kPezzi)}));
    run.kill();
    bool after = false;
    expectWholeOrNothingThenComplete(path, &after);
    EXPECT_TRUE(after);
}

TEST_F(ConsolidationKilled, AtMomentsSpreadOverTheRunLeavesBeforeOrAfter)
{
    // How long a whole run takes here, from the attachment to the end.
    qint64 durata = 0;
    {
        const QString path = copy(QStringLiteral("misura"));
        PeerProcess run;
        run.send({QStringLiteral("attach"), path});
        run.send({QStringLiteral("consolida")});
        ASSERT_EQ(run.next(), QStringList{QStringLiteral("connesso")});
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(run.next().value(0), QStringLiteral("verificato"));
        ASSERT_EQ(run.next().value(0), QStringLiteral("consolidato"));
        durata = timer.nsecsElapsed() / 1000;
        run.finish();
    }

    const unsigned seed = crashSeed();
    RecordProperty("MELVORN_CRASH_SEED", std::to_string(seed));
    std::cout << "MELVORN_CRASH_SEED=" << seed << " (a whole run: " << durata << " us)" << std::endl;
    std::mt19937 caso(seed);
    // A little past the end too: a kill after the commit leaves it whole.
    std::uniform_int_distribution<qint64> momento(0, durata + durata / 4);
    int prima = 0, dopo = 0;
    for (int k = 0; k < 12; ++k) {
        const qint64 us = momento(caso);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", kill " << k << " at " << us << " us");
        const QString path = copy(QStringLiteral("caso"));
        PeerProcess run;
        run.send({QStringLiteral("attach"), path});
        run.send({QStringLiteral("consolida")});
        ASSERT_EQ(run.next(), QStringList{QStringLiteral("connesso")});
        QThread::usleep(quint64(us));
        run.kill();

        bool after = false;
        expectWholeOrNothingThenComplete(path, &after);
        if (after)
            ++dopo;
        else
            ++prima;
    }
    std::cout << "killed before the commit " << prima << " times, after it " << dopo << " times" << std::endl;
}

// The first run on a database also makes the lock tables. Killed at each of
// its page writes in turn (the n-th is not made): shared out over shards
// that run side by side.
constexpr int kShards = 8;

class ConsolidationKilledAtWrite : public ConsolidationKilled, public ::testing::WithParamInterface<int>
{
};

TEST_P(ConsolidationKilledAtWrite, LeavesBeforeOrAfter)
{
    ASSERT_GT(s_scritture, 100);
    for (int n = GetParam() + 1; n <= s_scritture; n += kShards) {
        SCOPED_TRACE(testing::Message() << "killed at page write " << n << " of " << s_scritture);
        const QString path = copy(QStringLiteral("scrittura%1").arg(GetParam()));
        PeerProcess run;
        ASSERT_EQ(run.ask({QStringLiteral("attach"), path}), QStringList{QStringLiteral("connesso")});
        ASSERT_EQ(run.ask({QStringLiteral("muori-alla-scrittura"), QString::number(n)}), QStringList{QStringLiteral("armato")});
        run.send({QStringLiteral("consolida")});
        run.until(QStringLiteral("consolidato"));
        run.kill();
        expectWholeOrNothingThenComplete(path);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shard, ConsolidationKilledAtWrite, ::testing::Range(0, kShards));

} // namespace
} // namespace melvorn::test
