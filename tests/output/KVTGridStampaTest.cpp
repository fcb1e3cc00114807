// The grid print job on a real database: the project files it writes, the
// request it hands to the report library, and its failures.
#include "OutputFixture.h"

#include "dbutil/DbError.h"
#include "dbutil/FileRoutines.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlEngine.h"

#include <QDateTime>
#include <QRegularExpression>

namespace melvorn::test {
namespace {

using messages::Kind;
using messages::RecordedMessage;
using output::TKVTGridStampa;

// Fixture for the grid print job; it adds one helper that builds the exact text the report library
// is expected to record for each call.
class KVTGridStampaTest : public OutputTest
{
protected:
    // "user=1 zero=0\n<request>\n" of a run over the job's own file.
    static QString chiamata(const TKVTGridStampa &j, const QString &nomeReport, const char *modo, int utente = 1)
    {
        // Values go in raw, with no XML escaping, so a title or SQL holding "&" or "<" shows up
        // unchanged. The mode name fills both %5 slots. For example, utente 7 and modo
        // "AnteprimaDiretta" end the record with "<AnteprimaDiretta>1</AnteprimaDiretta>". The
        // title always gets "Stampa " in front.
        return QStringLiteral("user=%1 zero=0\n<KVTForm><SQLStampa>%2</SQLStampa><NomeReport>%3</NomeReport>"
                              "<TitoloStampa>Stampa %4</TitoloStampa><%5>1</%5></KVTForm>\n")
            .arg(QString::number(utente), j.SQLStampa, nomeReport, j.Titolo, QLatin1String(modo));
    }
};

TEST_F(KVTGridStampaTest, ANewJobHasItsFileNameAndTheDefaults)
{
    // The name's timestamp has millisecond precision ("zzz"), so the window is widened by 1 ms on
    // each side so that a name taken in the same millisecond still falls inside it.
    const QDateTime prima = QDateTime::currentDateTime().addMSecs(-1);
    const TKVTGridStampa j;
    const QDateTime dopo = QDateTime::currentDateTime().addMSecs(1);
    // The 17 digits are yyyyMMddHHmmsszzz: 4+2+2+2+2+2+3.
    const auto m = QRegularExpression(QStringLiteral("^StKVTGrid_(\\d{17})\\.LST$")).match(j.NomeFile);
    ASSERT_TRUE(m.hasMatch()) << j.NomeFile.toStdString();
    const QDateTime quando = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmsszzz"));
    EXPECT_TRUE(quando >= prima && quando <= dopo) << m.captured(1).toStdString();
    EXPECT_EQ(j.CodiceProgetto, 0);
    EXPECT_EQ(j.Situazione, 0);
    EXPECT_EQ(j.Utente, 0);
    EXPECT_EQ(j.Titolo, QString());
    EXPECT_EQ(j.SQLStampa, QString());
    EXPECT_EQ(j.Cartella, QString());
    EXPECT_EQ(j.Database, nullptr);
    EXPECT_EQ(j.Intestazione1, QString());
    EXPECT_EQ(j.Intestazione2, QString());
    EXPECT_EQ(j.AllineamentoIntestazione, 0);
    EXPECT_EQ(j.Orientamento, QStringLiteral("VERTICALE"));
    EXPECT_EQ(j.DimensioneFont, 10);
    EXPECT_FALSE(j.NumeraPagine);
    EXPECT_FALSE(j.TroncaTesti);
    EXPECT_FALSE(j.ForzaUltimaColonna);
}

TEST_F(KVTGridStampaTest, TheFilePathAsTheSystemWritesIt)
{
    TKVTGridStampa j;
    const QString &nome = j.NomeFile;
    // A folder with no trailing separator gets "/" before "report\". A trailing "\" or "/" is kept
    // as it is. The name is always joined after a backslash. An empty folder drops "report" and
    // puts the file in the host program's folder.
    const struct
    {
        QString cartella;
        QString percorso;
    } casi[] = {
        {QStringLiteral("C:\\Programmi\\bin"), QStringLiteral("C:\\Programmi\\bin/report\\") + nome},
        {QStringLiteral("C:\\Programmi\\bin\\"), QStringLiteral("C:\\Programmi\\bin\\report\\") + nome},
        {QStringLiteral("/srv/bin"), QStringLiteral("/srv/bin/report\\") + nome},
        {QStringLiteral("/srv/bin/"), QStringLiteral("/srv/bin/report\\") + nome},
        {QString(), host.path() + QLatin1Char('/') + nome},
    };
    // One job serves every case, so the name that nome refers to stays the same while only
    // Cartella changes.
    for (const auto &c : casi) {
        j.Cartella = c.cartella;
        EXPECT_EQ(j.PercorsoFileLst(), c.percorso);
    }
}

// Each case runs a preview of a job over the layout rows given; the file
// the library saw is compared whole with the expected one.
struct CasoFile
{
    // Name of the expected project file that the library should receive.
    const char *file;
    // Layout rows stored for the job before the preview; empty means the job has no visible
    // column.
    std::vector<Colonna> colonne;
    // Changes applied to the fresh job before Anteprima runs.
    std::function<void(TKVTGridStampa &)> opzioni;
};

TEST_F(KVTGridStampaTest, WholeProjectFilesByteForByte)
{
    // The installed library records each call, and each project file it is handed, under the host
    // folder. TorbRegistra reads both back.
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    // Rows of other layouts, and a hidden column, around every case.
    memorizza({{QStringLiteral("ALTRA_SITUAZIONE"), 100, QStringLiteral("x"), 0, 1, 15},
               {QStringLiteral("ALTRO_UTENTE"), 100, QStringLiteral("x"), 0, 1, 14, 2},
               {QStringLiteral("ALTRO_PROGETTO"), 100, QStringLiteral("x"), 0, 1, 14, 1, 535},
               {QStringLiteral("NASCOSTA"), 100, QStringLiteral("x"), 1, 0}});
    // The caption holds "&" and "<", which tests how special characters are written in the project
    // file.
    const std::vector<Colonna> due{{QStringLiteral("DESCRIZIONE"), 200, QStringLiteral("Descrizione"), 2},
                                   {QStringLiteral("CODICE"), 100, QStringLiteral("Codice & <articolo>"), 0}};
    // Without ForzaUltimaColonna, these wide-first-column layouts must give the same file as an
    // empty layout (the N0 cases below). Only forcing the last column changes the output.
    const std::vector<Colonna> primaLargaV{{QStringLiteral("B"), 100, QStringLiteral("B"), 5},
                                           {QStringLiteral("A"), 740, QStringLiteral("Larga"), 0}};
    const std::vector<Colonna> primaLargaO{{QStringLiteral("B"), 100, QStringLiteral("B"), 5},
                                           {QStringLiteral("A"), 1068, QStringLiteral("Larga"), 0}};
    auto orizzontale = [](TKVTGridStampa &j) { j.Orientamento = QStringLiteral("ORIZZONTALE"); };
    const CasoFile casi[] = {
        {"N0_verticale.LST", {}, [](TKVTGridStampa &) {}},
        {"N0_orizzontale.LST", {}, [&](TKVTGridStampa &j) {
             orizzontale(j);
             j.NumeraPagine = true;
             j.ForzaUltimaColonna = true;
         }},
        {"DueColonne.LST", due, [](TKVTGridStampa &j) {
             j.DimensioneFont = 8;
             j.AllineamentoIntestazione = 1;
             j.Intestazione1 = QStringLiteral("Società Città più € à è é ì ò ù");
         }},
        {"DueColonneForza.LST", due, [](TKVTGridStampa &j) {
             j.ForzaUltimaColonna = true;
             j.NumeraPagine = true;
             j.Intestazione1 = QStringLiteral("Riga\r\nspezzata");
             j.Intestazione2 = QStringLiteral("Seconda\nriga");
         }},
        {"PrimaLargaForzaVerticale.LST", primaLargaV, [](TKVTGridStampa &j) { j.ForzaUltimaColonna = true; }},
        {"N0_verticale.LST", primaLargaV, [](TKVTGridStampa &) {}},
        {"PrimaLargaForzaOrizzontale.LST", primaLargaO, [&](TKVTGridStampa &j) {
             orizzontale(j);
             j.ForzaUltimaColonna = true;
             j.NumeraPagine = true;
         }},
        {"N0_orizzontale.LST", primaLargaO, [&](TKVTGridStampa &j) {
             orizzontale(j);
             j.NumeraPagine = true;
         }},
        {"TutteForzaOrizzontale.LST",
         {{QStringLiteral("PREZZO"), 300, QStringLiteral("Prezzo\nunitario"), 9},
          {QStringLiteral("CODICE"), 100, QStringLiteral("Codice"), 0},
          {QStringLiteral("DESCRIZIONE"), 200, std::nullopt, 4}},
         [&](TKVTGridStampa &j) {
             orizzontale(j);
             j.ForzaUltimaColonna = true;
             j.TroncaTesti = true;
             j.DimensioneFont = 12;
             j.AllineamentoIntestazione = 1;
             j.Intestazione1 = QStringLiteral("Listino");
             j.Intestazione2 = QStringLiteral("Anno 2024");
         }},
    };
    // Counts previews so that layout(chiamate) picks the file handed over by this case's run and
    // not an earlier one.
    int chiamate = 0;
    for (const CasoFile &c : casi) {
        SCOPED_TRACE(c.file);
        // Only the job's own visible rows are cleared, so the rows stored above for other layouts
        // and the hidden column stay in place for every case. Each expected file therefore also
        // shows that those rows are left out.
        tmp.exec(QStringLiteral("DELETE FROM STOASP1 WHERE CODICEPROGETTO = 534 AND CODICESITUAZIONE = 14 AND "
                                "CODICEUTENTE = 1 AND VISIBILE = 1"));
        memorizza(c.colonne);
        // A fresh job for each case, so options set in one case never carry over to the next.
        auto j = job();
        c.opzioni(*j);
        j->Anteprima();
        ++chiamate;
        const std::optional<QByteArray> visto = torb.layout(chiamate);
        ASSERT_TRUE(visto.has_value());
        // Byte comparison, so encoding, line endings and escaping must all match exactly.
        EXPECT_TRUE(*visto == expected(c.file)) << visto->toStdString();
        // The list print engine reads it as it is.
        EXPECT_EQ(ll::LlCheckProjectText(win1252::decode(*visto)), std::nullopt);
        // The report folder is empty after each run: the job deletes its file once the library
        // returns.
        EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});
    }
    // A successful run shows the user no message.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(KVTGridStampaTest, TheRequestIsPlainTextAndOneJobKeepsItsFile)
{
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    auto j = job();
    j->Utente = 7;
    j->Titolo = QStringLiteral("ARTICOLI & <Co>");
    // CRLF line breaks and the characters "<", "&" and "'" must reach the request unchanged.
    j->SQLStampa = QStringLiteral("SELECT * FROM ARTICOLI\r\nWHERE PREZZO < 5 AND DESCRIZIONE <> 'A & B'\r\n");
    j->Anteprima();
    j->EditaReport();
    // Every call from the same job passes the same report path, because NomeFile is set once per
    // job.
    j->Anteprima();
    // The "Report" folder is found as it is spelled on disk.
    const QString nomeReport = report() + QLatin1Char('/') + j->NomeFile;
    EXPECT_EQ(torb.calls(), chiamata(*j, nomeReport, "AnteprimaDiretta", 7)
                                + chiamata(*j, nomeReport, "EditaReportDiretto", 7)
                                + chiamata(*j, nomeReport, "AnteprimaDiretta", 7));
    // No column for this user: the table has none, and the file is sent.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(torb.layout(k) == expected("N0_verticale.LST")) << k;
    EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});

    // Without a bin folder the file lies beside the host program.
    j->Cartella.clear();
    // With Cartella empty, the path falls back to the host folder, as in the path table above.
    j->Anteprima();
    EXPECT_TRUE(torb.calls().endsWith(
        chiamata(*j, host.path() + QLatin1Char('/') + j->NomeFile, "AnteprimaDiretta", 7)));
    EXPECT_TRUE(torb.layout(4) == expected("N0_verticale.LST"));
    // Only the library and its records are left; no .LST file from the job remains beside the host
    // program.
    EXPECT_EQ(files(host.path()), (QStringList{"libTorb.so", "torb-calls.txt", "torb-calls.txt.1", "torb-calls.txt.2",
                                               "torb-calls.txt.3", "torb-calls.txt.4", "torb-calls.txt.count"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(KVTGridStampaTest, WithoutTheLibraryOrItsFunctionNothingIsShownAndNoFileStays)
{
    memorizza({{QStringLiteral("CODICE"), 100, QStringLiteral("Codice"), 0}});
    // An empty name means no library is installed at all. The second pass installs a library that
    // lacks the function the job calls. In both cases the job quietly does nothing visible.
    for (const QString &libreria : {QString(), kTorbSenzaFunzione}) {
        if (!libreria.isEmpty()) {
            ASSERT_TRUE(installaTorb(libreria, host.path()));
        }
        auto j = job();
        j->Anteprima();
        j->EditaReport();
        EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(KVTGridStampaTest, AFailureOfTheLibraryIsShownAndTheFileGoes)
{
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    // The variable is cleared right after the run so that the failure affects this preview only.
    qputenv("TORB_STANDIN_ERRORE", "anteprima non disponibile");
    auto j = job();
    j->Anteprima();
    qunsetenv("TORB_STANDIN_ERRORE");
    // The library's text follows a fixed prefix after a "\r", and the error is shown as one
    // message.
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"),
                                             QStringLiteral("Errore nell'accesso alla DLL Torb:\ranteprima non "
                                                            "disponibile")}}));
    // The file was written and handed to the library before the failure was reported, and was
    // removed afterwards.
    EXPECT_TRUE(torb.layout(1).has_value());
    EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});
}

TEST_F(KVTGridStampaTest, AFailedRunSendsNothingAndLeavesNoFile)
{
    ASSERT_TRUE(installaTorb(kTorbRegistra, host.path()));
    const TorbRegistra torb(host.path());
    memorizza({{QStringLiteral("CODICE"), 100, QStringLiteral("Codice"), 0}});

    // A bin folder without "report": none is made.
    QDir(host.path()).mkpath(QStringLiteral("senza"));
    // The job checks that the folder exists and does not create a missing "report" folder under
    // Cartella.
    auto j = job();
    j->Cartella = host.path() + QStringLiteral("/senza");
    try {
        j->Anteprima();
        ADD_FAILURE() << "no failure";
    } catch (const dbutil::FileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere nella cartella \"%1/senza/report\": cartella o file "
                                              "inesistente")
                                   .arg(host.path()));
    }
    EXPECT_EQ(files(host.path() + QStringLiteral("/senza")), QStringList{QStringLiteral("<none>")});
    // No directory was created inside "senza".
    EXPECT_TRUE(QDir(host.path() + QStringLiteral("/senza")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The layout table cannot be read: the file begun is removed.
    TempDatabase altro(QStringLiteral("altro.fdb"));
    j = job();
    j->Database = &altro.db();
    EXPECT_THROW(j->Anteprima(), db::DbError);
    EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});

    // Neither failure ever reached the library.
    EXPECT_EQ(torb.calls(), QString());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(KVTGridStampaTest, TheJobRemovesAFileLeftBehindWhenItGoes)
{
    // The job is given a QObject parent and never deleted directly, so its lifetime ends when the
    // parent is deleted.
    auto *griglia = new QObject;
    auto *j = new TKVTGridStampa(griglia);
    j->Cartella = bin();
    // The path mixes "/" and "\" separators, so it is converted to a local path before the file is
    // created on disk.
    const QString file = paths::toLocalPath(j->PercorsoFileLst());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The hand-made file is the only entry in the report folder, and the job's destructor must
    // remove it.
    ASSERT_EQ(files(report()), QStringList{j->NomeFile});
    delete griglia; // the owner takes its jobs along
    EXPECT_EQ(files(report()), QStringList{QStringLiteral("<none>")});
}

} // namespace
} // namespace melvorn::test
