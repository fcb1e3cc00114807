// A text export killed (SIGKILL) in the middle, in a process of its own, at
// moments spread over its run from a seed that the log names
// (MELVORN_CRASH_SEED repeats them): the file of that name is the earlier
// one or the whole new one, never a part, and nothing of the killed run
// stays beside it after the next export. A spreadsheet export killed while
// another one runs in the same folder: the next export removes the killed
// one's working folder, never the running one's.

#include "FoglioXlsx.h"

#include "output/DescrizioneRisposta.h"
#include "output/FileTesto.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <random>
#include <thread>
#include <utility>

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

// Every name in the folder, hidden ones too.
QStringList tutti(const QString &cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList nascosti(const QString &cartella)
{
    return tutti(cartella).filter(QRegularExpression(QStringLiteral("^\\.")));
}

QStringList visibili(const QString &cartella)
{
    QStringList nomi = tutti(cartella);
    nomi.removeIf([](const QString &n) { return n.startsWith(QLatin1Char('.')); });
    return nomi;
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
        // The new file is written unnamed and takes its name whole: a kill
        // leaves no part of it under the name, at most (in the instant it is
        // named) a hidden file of ours that the next export removes.
        EXPECT_EQ(visibili(cartella.path()), QStringList{QStringLiteral("ESPORTA.CSV")});
    }
    std::cout << interrotte << " of 24 runs were killed before the file took its name" << std::endl;
    esportaInFiglio(file, std::chrono::microseconds(-1));
    EXPECT_EQ(tutti(cartella.path()), QStringList{QStringLiteral("ESPORTA.CSV")}) << "nothing of a killed run stays";
}

// A spreadsheet export in a process of its own: its working folder made and
// rows written, it says so and waits for `vai` before it finishes. A test
// that stops early kills it.
struct FoglioInCorso
{
    FoglioInCorso() = default;
    FoglioInCorso(pid_t p, int v) : pid(p), vai(v) {}
    FoglioInCorso(const FoglioInCorso &) = delete;
    FoglioInCorso &operator=(const FoglioInCorso &) = delete;
    ~FoglioInCorso()
    {
        if (vai >= 0)
            ::close(vai);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Killed, or told to finish: its exit status.
    int termina(bool uccidi)
    {
        if (uccidi)
            kill(pid, SIGKILL);
        else if (::write(vai, "v", 1) != 1)
            return -1;
        int stato = -1;
        waitpid(std::exchange(pid, -1), &stato, 0);
        return stato;
    }

    pid_t pid = -1;
    int vai = -1;
};

std::unique_ptr<FoglioInCorso> avviaFoglio(const QString &file)
{
    int pronto[2], vai[2];
    if (::pipe(pronto) != 0 || ::pipe(vai) != 0)
        return std::make_unique<FoglioInCorso>();
    const pid_t figlio = fork();
    if (figlio == 0) {
        try {
            foglio::TFoglio foglio(file, foglio::Formato::Xlsx);
            for (int r = 0; r < 200; ++r)
                foglio.Testo(r, 0, QStringLiteral("riga %1").arg(r));
            char c;
            if (::write(pronto[1], "p", 1) != 1 || ::read(vai[0], &c, 1) != 1)
                _exit(3);
            foglio.Concludi();
        } catch (const std::exception &) {
            _exit(2);
        }
        _exit(0);
    }
    ::close(pronto[1]);
    ::close(vai[0]);
    auto inCorso = std::make_unique<FoglioInCorso>(figlio, vai[1]);
    char c = 0;
    if (figlio <= 0 || ::read(pronto[0], &c, 1) != 1)
        inCorso->termina(true);
    ::close(pronto[0]);
    return inCorso;
}

TEST(EsportaCrash, TheNextExportRemovesAKilledSpreadsheetsFolderNeverARunningOnes)
{
    QTemporaryDir cartella;
    const auto ucciso = avviaFoglio(cartella.filePath(QStringLiteral("UCCISO.xlsx")));
    ASSERT_GT(ucciso->pid, 0);
    const QStringList suoi = nascosti(cartella.path());
    ASSERT_EQ(suoi.size(), 2) << "its lock and its working folder: " << suoi.join(QLatin1Char(' ')).toStdString();
    const auto inCorso = avviaFoglio(cartella.filePath(QStringLiteral("INCORSO.xlsx")));
    ASSERT_GT(inCorso->pid, 0);
    QStringList diInCorso = nascosti(cartella.path());
    for (const QString &n : suoi)
        diInCorso.removeOne(n);
    ASSERT_EQ(diInCorso.size(), 2);

    ucciso->termina(true);
    EXPECT_EQ(nascosti(cartella.path()).size(), 4) << "the killed run's folder stays until the next export";

    // The next export, here: the killed run's folder goes, the running one's stays.
    {
        foglio::TFoglio foglio(cartella.filePath(QStringLiteral("ESPORTA.xlsx")), foglio::Formato::Xlsx);
        foglio.Testo(0, 0, QStringLiteral("ID"));
        foglio.Concludi();
    }
    EXPECT_EQ(nascosti(cartella.path()), diInCorso);

    const int stato = inCorso->termina(false);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0) << "the running export completed";
    EXPECT_EQ(tutti(cartella.path()), (QStringList{QStringLiteral("ESPORTA.xlsx"), QStringLiteral("INCORSO.xlsx")}));
}

} // namespace
} // namespace melvorn::test
