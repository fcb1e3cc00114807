#include "labels/StampaTermica2024.h"

#include "labels/LabelsError.h"
#include "labels/LabelsFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::test {
namespace {

using labels::ElencaStampanti;
using labels::LabelsError;
using labels::TStampaTermica2024;

// The failure's text, empty when the call succeeded.
QString fallimento(const std::function<void()> &azione)
{
    try {
        azione();
    } catch (const LabelsError &e) {
        return e.message();
    }
    return {};
}

const QString kTitolo = QStringLiteral("Stampa ZPL");

class StampaTermicaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = avviaCups(cups); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // The titles of the jobs in the spool, once all have finished.
    QStringList titoliFiniti(int lavori)
    {
        EXPECT_TRUE(cups.waitForJobs(lavori));
        QStringList titoli;
        for (const PrivateCups::Job &j : cups.jobs())
            titoli << j.title;
        return titoli;
    }

    PrivateCups cups;
};

TEST_F(StampaTermicaTest, PrintersInTheServersOrderFoundWhateverTheCase)
{
    for (const char *coda : {"Banco", "alfa", "Zeta"})
        ASSERT_TRUE(cups.addQueue(QString::fromLatin1(coda)));
    QStringList stampanti{QStringLiteral("da sostituire")};
    ElencaStampanti(stampanti);
    EXPECT_EQ(stampanti, (QStringList{"alfa", "Banco", "Etichette", "Zeta"}));

    TStampaTermica2024 stampa;
    EXPECT_EQ(fallimento([&] { stampa.ApriStampante(QStringLiteral("eTICHETTE")); }), QString());
    EXPECT_TRUE(stampa.Aperta());
    stampa.InviaComandi(QStringLiteral("^XA^XZ"));
    ASSERT_TRUE(cups.waitForReceived(1));
    EXPECT_EQ(cups.received(), QList<QByteArray>{"^XA^XZ"});

    // An unknown name closes what was open.
    EXPECT_EQ(fallimento([&] { stampa.ApriStampante(QStringLiteral("Etichette2")); }),
              QStringLiteral("Non trovata tra le stampanti di sistema"));
    EXPECT_FALSE(stampa.Aperta());
    EXPECT_EQ(fallimento([&] { stampa.InviaComandi(QStringLiteral("x")); }),
              QStringLiteral("Processo di stampa rifiutato dallo spooler di stampa"));
    EXPECT_EQ(titoliFiniti(1), QStringList{kTitolo});
}

TEST_F(StampaTermicaTest, CopiesAreJobsOfTheWholeTextInWindows1252)
{
    TStampaTermica2024 stampa;
    stampa.ApriStampante(PrivateCups::kQueue);
    const QString testo = QStringLiteral("^XA\r\n^FDPerè 5€^FS\r\n^XZ\r\n");
    const QByteArray atteso("^XA\r\n^FDPer\xE8 5\x80^FS\r\n^XZ\r\n");
    stampa.StampaCopie(testo, 3);
    ASSERT_TRUE(cups.waitForReceived(3));
    EXPECT_EQ(cups.received(), (QList<QByteArray>{atteso, atteso, atteso}));
    EXPECT_EQ(titoliFiniti(3), (QStringList{kTitolo, kTitolo, kTitolo}));

    for (int copie : {0, -2})
        stampa.StampaCopie(testo, copie);
    EXPECT_EQ(cups.jobs().size(), 3);
}

// The server refuses a document without data and would hold such a job for
// ever: the job is closed without one.
TEST_F(StampaTermicaTest, AnEmptyTextSendsNothingAndLeavesNothingQueued)
{
    TStampaTermica2024 stampa;
    stampa.ApriStampante(PrivateCups::kQueue);
    EXPECT_EQ(fallimento([&] { stampa.InviaComandi(QString()); }), QString());
    stampa.InviaComandi(QStringLiteral("dopo"));
    ASSERT_TRUE(cups.waitForReceived(1));
    EXPECT_EQ(titoliFiniti(2), (QStringList{kTitolo, kTitolo}));
    EXPECT_EQ(cups.received(), QList<QByteArray>{"dopo"});
}

TEST_F(StampaTermicaTest, AQueueThatRefusesJobs)
{
    TStampaTermica2024 stampa;
    stampa.ApriStampante(PrivateCups::kQueue);
    ASSERT_TRUE(cups.run(QStringLiteral("cupsreject"), {PrivateCups::kQueue}));
    EXPECT_EQ(fallimento([&] { stampa.InviaComandi(QStringLiteral("rifiutato")); }),
              QStringLiteral("Processo di stampa rifiutato dallo spooler di stampa"));
    EXPECT_TRUE(cups.jobs().isEmpty());

    ASSERT_TRUE(cups.run(QStringLiteral("cupsaccept"), {PrivateCups::kQueue}));
    stampa.InviaComandi(QStringLiteral("accettato"));
    ASSERT_TRUE(cups.waitForReceived(1));
    EXPECT_EQ(cups.received(), QList<QByteArray>{"accettato"});
}

// A label the server does not take whole is reported and makes no job; the
// printer stays open for the next one.
TEST_F(StampaTermicaTest, ALabelTheServerCannotTakeWholeMakesNoJob)
{
    TStampaTermica2024 stampa;
    stampa.ApriStampante(PrivateCups::kQueue);
    const QString troppo(2 * 1024 * 1024, QLatin1Char('A')); // above the server's largest request
    EXPECT_EQ(fallimento([&] { stampa.InviaComandi(troppo); }), QStringLiteral("Impossibile concludere il processo di stampa"));
    EXPECT_TRUE(cups.jobs().isEmpty());

    EXPECT_TRUE(stampa.Aperta());
    stampa.InviaComandi(QStringLiteral("successiva"));
    ASSERT_TRUE(cups.waitForReceived(1));
    EXPECT_EQ(titoliFiniti(1), QStringList{kTitolo});
    EXPECT_EQ(cups.received(), QList<QByteArray>{"successiva"});
}

// A server gone between two jobs refuses the job; once it is back, the
// next job goes through on a new connection.
TEST_F(StampaTermicaTest, TheNextJobAfterTheServerCameBack)
{
    TStampaTermica2024 stampa;
    stampa.ApriStampante(PrivateCups::kQueue);
    stampa.InviaComandi(QStringLiteral("prima"));
    ASSERT_TRUE(cups.waitForJobs(1));
    cups.stop();
    EXPECT_EQ(fallimento([&] { stampa.InviaComandi(QStringLiteral("persa")); }),
              QStringLiteral("Processo di stampa rifiutato dallo spooler di stampa"));
    QString why;
    ASSERT_TRUE(cups.start(&why)) << why.toStdString();
    stampa.InviaComandi(QStringLiteral("dopo"));
    ASSERT_TRUE(cups.waitForReceived(2));
    EXPECT_EQ(cups.received(), (QList<QByteArray>{"prima", "dopo"}));
    EXPECT_EQ(titoliFiniti(2), (QStringList{kTitolo, kTitolo}));
}

// The server stops while a label's data is on its way: the label is
// reported, no job of it is left in the spool for when the server comes
// back, and the next label prints.
TEST_F(StampaTermicaTest, AServerStoppedInTheMiddleOfAJob)
{
    TStampaTermica2024 stampa;
    stampa.ApriStampante(PrivateCups::kQueue);
    stampa.InviaComandi(QStringLiteral("prima"));
    ASSERT_TRUE(cups.waitForJobs(1));
    primaDeiDati(1, [&] { cups.stop(); });
    EXPECT_EQ(fallimento([&] { stampa.InviaComandi(QStringLiteral("persa")); }),
              QStringLiteral("Impossibile concludere il processo di stampa"));
    QString why;
    ASSERT_TRUE(cups.start(&why)) << why.toStdString();
    ASSERT_EQ(cups.jobs().size(), 1);
    EXPECT_TRUE(cups.jobs()[0].completed());

    stampa.InviaComandi(QStringLiteral("dopo"));
    ASSERT_TRUE(cups.waitForReceived(2));
    EXPECT_EQ(cups.received(), (QList<QByteArray>{"prima", "dopo"}));
    EXPECT_EQ(titoliFiniti(2), (QStringList{kTitolo, kTitolo}));
}

TEST(StampaTermicaSenzaDatiRaw, APrinterWithoutRawDataIsRefused)
{
    PrivateCups cups;
    if (const QString why = avviaCups(cups, PrivateCups::Variant::NoRawData); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QStringList stampanti;
    ElencaStampanti(stampanti);
    EXPECT_EQ(stampanti, QStringList{PrivateCups::kQueue});
    TStampaTermica2024 stampa;
    EXPECT_EQ(fallimento([&] { stampa.ApriStampante(PrivateCups::kQueue); }),
              QStringLiteral("Non supporta l'invio di script"));
    EXPECT_FALSE(stampa.Aperta());
}

} // namespace
} // namespace melvorn::test
