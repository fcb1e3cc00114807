// A text export killed (SIGKILL) in the middle, in a process of its own, at
// moments spread over its run from a seed that the log names
// (MELVORN_CRASH_SEED repeats them): the file of that name is the earlier
// one or the whole new one, never a part.

#include "output/DescrizioneRisposta.h"
#include "output/FileTesto.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace melvorn::test {
namespace {

constexpr int kRighe = 150000;
const QByteArray kPrima = "il file di prima\r\n";

unsigned crashSeed()
{
    bool ok = false;
    const unsigned fixed = qEnvironmentVariable("MELVORN_CRASH_SEED").toUInt(&ok);
    return ok ? fixed : std::random_device{}();
}

// The export of an answer of kRighe records, three fields each.
void esporta(const QString &file)
{
    std::vector<output::CampoRisposta> campi(3);
    campi[0] = {QStringLiteral("ID"), QStringLiteral("ID"), db::FieldKind::Integer, 11};
    campi[1] = {QStringLiteral("NOME"), QStringLiteral("Nome"), db::FieldKind::String, 20};
    campi[2] = {QStringLiteral("IMPORTO"), QStringLiteral("Importo"), db::FieldKind::Float, 12, true, 0, 1};
    int riga = 0;
    output::RigheTesto righe;
    righe.Prossimo = [&riga] { return ++riga <= kRighe; };
    righe.Valore = [&riga](int c) -> db::Value {
        switch (c) {
        case 0: return riga;
        case 1: return QStringLiteral("nome; %1").arg(riga);
        default: return riga * 1.25;
        }
    };
    output::OpzioniFileTesto opzioni;
    opzioni.Separatore = QLatin1Char('|');
    opzioni.LunghezzaFissa = true;
    output::ScriviFileTesto(file, campi, opzioni, righe);
}

QByteArray leggi(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void scriviPrima(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kPrima);
}

// Runs the export in a child process, killed after `attesa` (never when negative).
void esportaInFiglio(const QString &file, std::chrono::microseconds attesa)
{
    const pid_t figlio = fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
        try {
            esporta(file);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    if (attesa.count() >= 0) {
        std::this_thread::sleep_for(attesa);
        kill(figlio, SIGKILL);
    }
    int stato = 0;
    ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
    if (attesa.count() < 0) {
        ASSERT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
    }
}

TEST(EsportaCrash, AKilledTextExportLeavesTheEarlierFileOrTheWholeNewOne)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath(QStringLiteral("ESPORTA.CSV"));

    // A whole run, timed, gives the new file.
    scriviPrima(file);
    QElapsedTimer tempo;
    tempo.start();
    esportaInFiglio(file, std::chrono::microseconds(-1));
    const auto durata = std::chrono::microseconds(tempo.nsecsElapsed() / 1000);
    const QByteArray dopo = leggi(file);
    ASSERT_NE(dopo, kPrima);
    ASSERT_TRUE(dopo.startsWith("ID         |NOME                |IMPORTO     \r\n1          |nome; 1")) << dopo.left(80).toStdString();
    ASSERT_TRUE(dopo.endsWith("\r\n"));

    const unsigned seme = crashSeed();
    std::cout << "MELVORN_CRASH_SEED=" << seme << " (a whole run: " << durata.count() << " us)" << std::endl;
    std::mt19937 caso(seme);
    std::uniform_int_distribution<long long> momento(0, durata.count() * 11 / 10);
    int interrotte = 0;
    for (int i = 0; i < 24; ++i) {
        scriviPrima(file);
        const auto attesa = std::chrono::microseconds(momento(caso));
        esportaInFiglio(file, attesa);
        const QByteArray ora = leggi(file);
        ASSERT_TRUE(ora == kPrima || ora == dopo)
            << "killed after " << attesa.count() << " us: " << ora.size() << " bytes, " << kPrima.size()
            << " before, " << dopo.size() << " after";
        interrotte += ora == kPrima;
        // The new file is written unnamed and takes its name whole: a kill leaves no part of it behind.
        EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ESPORTA.CSV")});
    }
    std::cout << interrotte << " of 24 runs were killed before the file took its name" << std::endl;
}

} // namespace
} // namespace melvorn::test
