// Two users at two workstations on one main database served by a Firebird
// server: each user is a process of its own (melvorn-testpeer) that opens
// the database as an entry point does, through the dati.ini beside it,
// which names the server.

#include "PeerProcess.h"
#include "ReadBack.h"

#include "dbutil/Database.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "query/StoricoQuery.h"
#include "support/PrivateServer.h"
#include "support/TempDatabase.h"
#include "support/TorbStandIn.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace melvorn::test {
namespace {

const QString kGiaInCorso = QStringLiteral(
    "Un altro consolidamento dei tempi è in corso (su un'altra postazione o in un'altra finestra).\r\n"
    "Riprovare al suo termine.");

class TwoWorkstations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!m_server.start(&why))
            GTEST_SKIP() << why.toStdString();
        const QString folder = m_server.dataDir() + QStringLiteral("/ditta");
        QDir().mkpath(folder);
        m_main = folder + QStringLiteral("/archivio.fdb");
        demo::DemoSize size;
        size.employees = 4;
        size.importedMonths = 0; // the imports below start from an empty month
        demo::createMainDatabase(m_main, size, QDate(2024, 5, 15)); // before the server opens it
        QFile ini(folder + QStringLiteral("/dati.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[CONFIG]\r\nNome Server=localhost/%1\r\nAlias=%2\r\n")
                      .arg(m_server.port())
                      .arg(m_main)
                      .toUtf8());
    }

    // A workstation of its own (host folder and users database) whose user 1
    // opens the main database; the peer is the user at it.
    std::unique_ptr<PeerProcess> workstation()
    {
        auto &host = m_hosts.emplace_back(std::make_unique<QTemporaryDir>());
        demo::createUsersDatabase(host->path() + QStringLiteral("/user/user.fdb"), m_main,
                                  host->path() + QStringLiteral("/bin"), host->path() + QStringLiteral("/tmp"));
        return std::make_unique<PeerProcess>(host->path());
    }
    // The host folder of the workstation made last.
    QString lastHost() const { return m_hosts.back()->path(); }
    // The same with a call context and a data module of its own opened.
    std::unique_ptr<PeerProcess> user()
    {
        auto peer = workstation();
        EXPECT_EQ(peer->ask({QStringLiteral("apri"), QStringLiteral("1")}), QStringList{QStringLiteral("connesso")});
        return peer;
    }

    // What the server holds now, seen by a third attachment.
    QStringList rows(const QString &sql) { return rowsOf(m_server.connectionString(m_main), sql); }
    void exec(const QString &sql) { execOn(m_server.connectionString(m_main), {sql}); }

    PrivateServer m_server;
    QString m_main;
    std::vector<std::unique_ptr<QTemporaryDir>> m_hosts;
};

// The end of a run started at the same moment as another user's: its last
// answer, which is either the run's end or the refusal with its message.
QStringList esitoInsieme(PeerProcess &p, const QString &fine, const QString &rifiuto)
{
    for (;;) {
        const QStringList risposta = p.next();
        if (risposta.value(0) == QLatin1String("verificato"))
            continue;
        if (risposta.value(0) != fine) {
            EXPECT_EQ(risposta, (QStringList{QStringLiteral("errore"), rifiuto}));
        }
        return risposta;
    }
}

// ------------------------------------------------------------ the month's import

const QString kImportInCorso = QStringLiteral(
    "Un altro import delle presenze degli stessi dipendenti è in corso (su un'altra postazione o in un'altra "
    "finestra): il dipendente Esposito Alessia non è disponibile.\r\nRiprovare al suo termine.");
// The month of the demo's readings.
const QStringList kAprile{QStringLiteral("importa"), QStringLiteral("2024"), QStringLiteral("4")};
// April has 30 days: each employee's month is 30 daily records and one
// monthly record per justification code, each once.
const QString kGiorniPerDipendente = QStringLiteral(
    "SELECT MATRICOLA_DIPE, COUNT(*), COUNT(DISTINCT DATA_GIORNO) FROM ZEMDIP_PRESENZE"
    " WHERE TIPO_RECORD='1' GROUP BY 1 ORDER BY 1");
const QString kMesePerDipendente = QStringLiteral(
    "SELECT MATRICOLA_DIPE, COUNT(*) - COUNT(DISTINCT COD_GIUST_MENSILE), COUNT(*) - MAX(PROGRESSIVO)"
    " FROM ZEMDIP_PRESENZE WHERE TIPO_RECORD='2' GROUP BY 1 ORDER BY 1");
const QStringList kMeseIntero{QStringLiteral("101|30|30"), QStringLiteral("102|30|30"), QStringLiteral("103|30|30"),
                              QStringLiteral("104|30|30")};
const QStringList kMeseSenzaDoppi{QStringLiteral("101|0|0"), QStringLiteral("102|0|0"), QStringLiteral("103|0|0"),
                                  QStringLiteral("104|0|0")};

TEST_F(TwoWorkstations, ImportOfTheSameEmployeesAndMonthStartedWhileAnotherRunsFailsAtOnce)
{
    auto anna = user();
    auto bruno = user();
    anna->send(kAprile + QStringList{QStringLiteral("verifica")});
    ASSERT_EQ(anna->next(), (QStringList{QStringLiteral("verificato"), QStringLiteral("nessun dato")}));
    ASSERT_EQ(anna->next(), (QStringList{QStringLiteral("fermo"), QStringLiteral("verifica")}));

    // Refused in Verifica, before the question: nothing deleted or written.
    EXPECT_EQ(bruno->ask(kAprile), (QStringList{QStringLiteral("errore"), kImportInCorso}));

    anna->send({QString()});
    const QStringList fatto = anna->next();
    ASSERT_EQ(fatto.value(0), QStringLiteral("importato"));
    const QStringList mese = rows(QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE ORDER BY ID"));
    EXPECT_EQ(QString::number(mese.size()), fatto.value(1));
    EXPECT_EQ(rows(kGiorniPerDipendente), kMeseIntero);
    EXPECT_EQ(rows(kMesePerDipendente), kMeseSenzaDoppi);

    // Afterwards Bruno imports the month again: it is replaced, once.
    EXPECT_EQ(bruno->ask(kAprile), (QStringList{QStringLiteral("verificato"), QStringLiteral("dati esistenti")}));
    EXPECT_EQ(bruno->next(), fatto);
    EXPECT_EQ(rows(kGiorniPerDipendente), kMeseIntero);
    EXPECT_EQ(rows(kMesePerDipendente), kMeseSenzaDoppi);
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// Both users start the import at the same moment, round after round: the
// month is there once, whole, and a run that loses says so.
TEST_F(TwoWorkstations, ImportsStartedTogetherLeaveTheMonthOnceAndWhole)
{
    auto anna = user();
    auto bruno = user();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        anna->send(kAprile);
        bruno->send(kAprile);
        int importati = 0;
        for (PeerProcess *p : {anna.get(), bruno.get()})
            importati += esitoInsieme(*p, QStringLiteral("importato"), kImportInCorso).value(0) == QLatin1String("importato");
        EXPECT_GE(importati, 1);
        EXPECT_EQ(rows(kGiorniPerDipendente), kMeseIntero);
        EXPECT_EQ(rows(kMesePerDipendente), kMeseSenzaDoppi);
    }
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// ------------------------------------------------------------ settings

const QString kInizializzazioni = QStringLiteral("ShowInizializzazioniFormX");
const QString kTitolo = QStringLiteral("Inizializzazioni - Utente: Demo - Ditta: Dell'Orto S.r.l.");
const QString kDoppie = QStringLiteral("SELECT NOME, COUNT(*) FROM TABX GROUP BY NOME HAVING COUNT(*) > 1");
const QString kStep = QStringLiteral("SELECT TESTO FROM TABX WHERE NOME='MelvornMinutiStep'");

// The engine's text with its transaction numbers left out.
QStringList senzaNumeri(QStringList risposta)
{
    static const QRegularExpression numero(QStringLiteral("number is \\d+"));
    for (QString &campo : risposta)
        campo.replace(numero, QStringLiteral("number is N"));
    return risposta;
}

QStringList nonSalvata(const QString &chiave, const QString &motivo)
{
    return {QStringLiteral("messaggio"), QStringLiteral("Errore"),
            QStringLiteral("Operazione fallita\n\nImpostazione \"%1\" non salvata:\n%2").arg(chiave, motivo)};
}

// Both users have the initial settings window open; Anna stores hers, then
// Bruno, whose window still shows what was there before, stores his.
TEST_F(TwoWorkstations, SettingsSavedFromTwoWindowsOverEachOther)
{
    auto anna = workstation();
    auto bruno = workstation();
    for (PeerProcess *p : {anna.get(), bruno.get()})
        ASSERT_EQ(p->ask({QStringLiteral("finestra"), kInizializzazioni}), (QStringList{QStringLiteral("finestra"), kTitolo}));

    anna->ask({QStringLiteral("imposta"), QStringLiteral("SpinMinutiStep"), QStringLiteral("20")});
    EXPECT_EQ(anna->ask({QStringLiteral("premi"), QStringLiteral("ButtonOk")}),
              (QStringList{QStringLiteral("premuto"), QStringLiteral("chiusa")}));

    // Told at once; nothing of his is stored and the window stays open.
    bruno->ask({QStringLiteral("imposta"), QStringLiteral("SpinMinutiStep"), QStringLiteral("30")});
    bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonOk")});
    EXPECT_EQ(bruno->next(), nonSalvata(QStringLiteral("MelvornCodVeicGen"),
                                        QStringLiteral("salvata nel frattempo da un altro utente")));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));
    EXPECT_EQ(rows(kStep), QStringList{QStringLiteral("20")});
    EXPECT_EQ(rows(kDoppie), QStringList());

    // Ok again: now he stores his over hers.
    EXPECT_EQ(bruno->ask({QStringLiteral("premi"), QStringLiteral("ButtonOk")}),
              (QStringList{QStringLiteral("premuto"), QStringLiteral("chiusa")}));
    EXPECT_EQ(rows(kStep), QStringList{QStringLiteral("30")});
    EXPECT_EQ(rows(kDoppie), QStringList());
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

TEST_F(TwoWorkstations, SettingSavedWhileAnotherUsersSaveIsInFlightIsRefusedAtOnce)
{
    auto anna = user();
    auto bruno = workstation();
    ASSERT_EQ(bruno->ask({QStringLiteral("finestra"), kInizializzazioni}), (QStringList{QStringLiteral("finestra"), kTitolo}));

    // Anna's save has updated the row and not committed yet.
    ASSERT_EQ(anna->ask({QStringLiteral("tieni-tabx"), QStringLiteral("MelvornMinutiStep"), QStringLiteral("25")}),
              (QStringList{QStringLiteral("tenuta"), QStringLiteral("1")}));
    // No wait: the answer comes while Anna still holds the row (a waiting
    // save would hang here until she ends).
    bruno->ask({QStringLiteral("imposta"), QStringLiteral("SpinMinutiStep"), QStringLiteral("30")});
    bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonOk")});
    EXPECT_EQ(senzaNumeri(bruno->next()),
              nonSalvata(QStringLiteral("MelvornMinutiStep"),
                         QStringLiteral("deadlock\n-update conflicts with concurrent update\n"
                                        "-concurrent transaction number is N")));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));

    EXPECT_EQ(anna->ask({QStringLiteral("conferma")}), QStringList{QStringLiteral("confermata")});
    EXPECT_EQ(rows(kStep), QStringList{QStringLiteral("25")});

    EXPECT_EQ(bruno->ask({QStringLiteral("premi"), QStringLiteral("ButtonOk")}),
              (QStringList{QStringLiteral("premuto"), QStringLiteral("chiusa")}));
    EXPECT_EQ(rows(kStep), QStringList{QStringLiteral("30")});
    EXPECT_EQ(rows(kDoppie), QStringList());
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// ------------------------------------------------------------ consolidation

// Closing chains consolidated more than once (none is the right answer).
const QString kDoppiTempi = QStringLiteral(
    "SELECT ID_CATENA_CHIUSURA, COUNT(*) FROM MELVORNTIME GROUP BY ID_CATENA_CHIUSURA HAVING COUNT(*) > 1");
// Closing chains without their scan time yet (the demo has consolidated the
// first half of its month).
const QString kDaConsolidare = QStringLiteral(
    "SELECT COUNT(DISTINCT ID_CATENA) FROM MELVORNLOG A WHERE TIPO_CATENA='CHIUSURA'"
    " AND NOT EXISTS(SELECT * FROM MELVORNTIME B WHERE B.ID_CATENA_CHIUSURA=A.ID_CATENA)");
const QString kTempi = QStringLiteral("SELECT COUNT(*) FROM MELVORNTIME");

TEST_F(TwoWorkstations, ConsolidationStartedWhileAnotherRunsFailsAtOnce)
{
    auto anna = user();
    auto bruno = user();
    const int chiuse = rows(kDaConsolidare).value(0).toInt();
    const int prima = rows(kTempi).value(0).toInt();
    ASSERT_GT(chiuse, 10);

    anna->send({QStringLiteral("consolida"), QStringLiteral("verifica")});
    ASSERT_EQ(anna->next(), (QStringList{QStringLiteral("verificato"), QString::number(chiuse)}));
    ASSERT_EQ(anna->next(), (QStringList{QStringLiteral("fermo"), QStringLiteral("verifica")}));

    // Anna holds the run; Bruno's fails at once, before writing anything.
    EXPECT_EQ(bruno->ask({QStringLiteral("consolida")}), (QStringList{QStringLiteral("errore"), kGiaInCorso}));

    anna->send({QString()});
    EXPECT_EQ(anna->next(), (QStringList{QStringLiteral("consolidato"), QString::number(chiuse)}));
    EXPECT_EQ(rows(kTempi), QStringList{QString::number(prima + chiuse)});
    EXPECT_EQ(rows(kDaConsolidare), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(rows(kDoppiTempi).isEmpty());

    // Afterwards Bruno's run finds nothing left to do.
    EXPECT_EQ(bruno->ask({QStringLiteral("consolida")}), (QStringList{QStringLiteral("verificato"), QStringLiteral("0")}));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("consolidato"), QStringLiteral("0")}));
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// Both users press the button at the same moment, round after round, with
// new work closed between rounds: every closing chain ends up with exactly
// one scan time, and a run that loses says so.
TEST_F(TwoWorkstations, ConsolidationsStartedTogetherNeverConsolidateAChainTwice)
{
    auto anna = user();
    auto bruno = user();
    int nuove = rows(kDaConsolidare).value(0).toInt();
    int attese = rows(kTempi).value(0).toInt() + nuove;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // Three more pieces of work closed today, after the last consolidated end.
            for (int k = 0; k < 3; ++k) {
                const int apertura = 900000 + round * 10 + 2 * k;
                const int chiusura = apertura + 1;
                exec(QStringLiteral("INSERT INTO MELVORNLOG (ID, DATAORA, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,"
                                    " TIPO_CATENA, ID_CATENA_COLL) VALUES (%1, '2024-05-15 08:00', 'x', 'CONFERMATO',"
                                    " 'DATO1', %1, 'APERTURA', %2)").arg(apertura).arg(chiusura));
                exec(QStringLiteral("INSERT INTO MELVORNLOG (ID, DATAORA, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA,"
                                    " TIPO_CATENA, ID_CATENA_COLL) VALUES (%1, '2024-05-15 09:00', 'x', 'CONFERMATO',"
                                    " 'DATO1', %1, 'CHIUSURA', %2)").arg(chiusura).arg(apertura));
            }
            attese += 3;
            nuove = 3;
        }
        anna->send({QStringLiteral("consolida")});
        bruno->send({QStringLiteral("consolida")});
        int creati = 0;
        for (PeerProcess *p : {anna.get(), bruno.get()}) {
            const QStringList esito = esitoInsieme(*p, QStringLiteral("consolidato"), kGiaInCorso);
            if (esito.value(0) == QLatin1String("consolidato"))
                creati += esito.value(1).toInt();
        }
        EXPECT_EQ(rows(kTempi), QStringList{QString::number(attese)});
        EXPECT_TRUE(rows(kDoppiTempi).isEmpty());
        EXPECT_EQ(creati, nuove);
    }
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// ------------------------------------------------------------ templates

const QString kModelli = QStringLiteral("ShowZemXlsTemplateFormX");
const QString kTitoloModelli = QStringLiteral("Zem XLS Template - Utente: Demo - Ditta: Dell'Orto S.r.l.");

// Anna and Bruno edit the same template, each in the template window of a
// workstation of their own. Bruno's dialog opened before Anna saved: his OK
// meets her saved change and shows the save's failure, the dialog stays open
// with what he typed; his next OK saves it, and Anna's change stays too.
TEST_F(TwoWorkstations, TheSameTemplateSavedFromTwoWindows)
{
    auto anna = workstation();
    auto bruno = workstation();
    for (PeerProcess *p : {anna.get(), bruno.get()})
        ASSERT_EQ(p->ask({QStringLiteral("finestra"), kModelli}), (QStringList{QStringLiteral("finestra"), kTitoloModelli}));
    const QStringList prima = rows(QStringLiteral("SELECT ID, NOMETEMPLATE, TIPO FROM ZEMXLSTEMPLATE ORDER BY ID"));
    ASSERT_FALSE(prima.isEmpty());

    const QStringList registrato{QStringLiteral("registrato")};
    ASSERT_EQ(bruno->ask({QStringLiteral("dialogo"), QStringLiteral("fermo"), QStringLiteral("scrivi:DBEditTIPO=Z"),
                          QStringLiteral("ok"), QStringLiteral("fermo"), QStringLiteral("ok")}),
              registrato);
    bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonEditaTemplate")});
    ASSERT_EQ(bruno->next(), (QStringList{QStringLiteral("fermo"), QStringLiteral("dialogo")}));

    ASSERT_EQ(anna->ask({QStringLiteral("dialogo"), QStringLiteral("scrivi:DBEditNOMETEMPLATE=Di Anna"), QStringLiteral("ok")}),
              registrato);
    anna->send({QStringLiteral("premi"), QStringLiteral("ButtonEditaTemplate")});
    EXPECT_EQ(anna->next(), (QStringList{QStringLiteral("dialogo"), QStringLiteral("chiuso")}));
    EXPECT_EQ(anna->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));
    const QStringList diAnna = rows(QStringLiteral("SELECT ID FROM ZEMXLSTEMPLATE WHERE NOMETEMPLATE='Di Anna'"));
    ASSERT_EQ(diAnna.size(), 1);
    const QString id = diAnna[0];

    bruno->send({QString()});
    EXPECT_EQ(senzaNumeri(bruno->next()),
              (QStringList{QStringLiteral("messaggio"), QStringLiteral("Errore"),
                           QStringLiteral("Operazione fallita\nErrore durante il salvataggio delle modifiche\n"
                                          "deadlock\n-update conflicts with concurrent update\n"
                                          "-concurrent transaction number is N")}));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("dialogo"), QStringLiteral("aperto")}));
    ASSERT_EQ(bruno->next(), (QStringList{QStringLiteral("fermo"), QStringLiteral("dialogo")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT NOMETEMPLATE FROM ZEMXLSTEMPLATE WHERE ID=") + id),
              QStringList{QStringLiteral("Di Anna")});
    bruno->send({QString()});
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("dialogo"), QStringLiteral("chiuso")}));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));

    // Both changes are there; no other template moved.
    QStringList atteso;
    for (const QString &r : prima)
        atteso << (r.section(QLatin1Char('|'), 0, 0) == id ? id + QStringLiteral("|Di Anna|Z") : r);
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, NOMETEMPLATE, TIPO FROM ZEMXLSTEMPLATE ORDER BY ID")), atteso);
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// ------------------------------------------------------------ QR print table

const QString kGeneraQr = QStringLiteral("ShowZemGenQrFormX");
const QString kTitoloQr = QStringLiteral("Generazione Qr Codes - Utente: Demo - Ditta: Dell'Orto S.r.l.");
const QString kTabellaQr = QStringLiteral("SELECT PROGRESSIVO, CODICE FROM ST_ZEMGENQR ORDER BY PROGRESSIVO");

// The rows of a print of the codes: four per image.
QStringList righeQr(const QString &prefisso, int numeri)
{
    QStringList righe;
    for (int n = 1; n <= numeri; ++n)
        for (int k = 0; k < 4; ++k)
            righe << QStringLiteral("%1|%2%3").arg((n - 1) * 4 + k + 1).arg(prefisso).arg(n);
    return righe;
}

QStringList domandaQr(int numeri)
{
    return {QStringLiteral("messaggio"), QStringLiteral("Conferma"),
            QStringLiteral("Avviare la generazione e la stampa di %1 files?").arg(numeri)};
}

class QrTwoWorkstations : public TwoWorkstations
{
protected:
    // A user at a workstation of its own with the QR window open on the
    // codes prefisso1 .. prefisso<numeri>, the report library a recording
    // stand-in and questions answered Yes.
    std::unique_ptr<PeerProcess> utenteQr(const QString &prefisso, int numeri)
    {
        auto peer = workstation();
        const QString host = lastHost();
        EXPECT_TRUE(installaTorb(kTorbRegistra, host));
        EXPECT_TRUE(QDir().mkpath(host + QStringLiteral("/bin/Report")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MELVORN_ZEMGENQR_LBL), host + QStringLiteral("/bin/Report/ZEMGENQR.LBL")));
        EXPECT_TRUE(QDir().mkpath(host + QStringLiteral("/qr")));
        EXPECT_EQ(peer->ask({QStringLiteral("finestra"), kGeneraQr}), (QStringList{QStringLiteral("finestra"), kTitoloQr}));
        const QStringList impostato{QStringLiteral("impostato")};
        EXPECT_EQ(peer->ask({QStringLiteral("imposta"), QStringLiteral("SpinEditNumeroInizio"), QStringLiteral("1")}), impostato);
        EXPECT_EQ(peer->ask({QStringLiteral("imposta"), QStringLiteral("SpinEditNumeroFine"), QString::number(numeri)}),
                  impostato);
        EXPECT_EQ(peer->ask({QStringLiteral("imposta"), QStringLiteral("SpinEditFormattazione"), QStringLiteral("0")}),
                  impostato);
        EXPECT_EQ(peer->ask({QStringLiteral("imposta"), QStringLiteral("EditPrefisso"), prefisso}), impostato);
        EXPECT_EQ(peer->ask({QStringLiteral("imposta"), QStringLiteral("EditCartella"), host + QStringLiteral("/qr")}),
                  impostato);
        EXPECT_EQ(peer->ask({QStringLiteral("rispondi"), QStringLiteral("si")}),
                  (QStringList{QStringLiteral("risponde"), QStringLiteral("si")}));
        return peer;
    }
    // "Genera e stampa" that stops inside the report library's call.
    void fermaNellaLibreria(PeerProcess &p, int numeri)
    {
        ASSERT_EQ(p.ask({QStringLiteral("ambiente"), QStringLiteral("TORB_STANDIN_FERMO"), QStringLiteral("1")}),
                  QStringList{QStringLiteral("impostato")});
        p.send({QStringLiteral("premi"), QStringLiteral("ButtonGeneraEStampa")});
        ASSERT_EQ(p.next(), domandaQr(numeri));
        ASSERT_EQ(p.next(), (QStringList{QStringLiteral("fermo"), QStringLiteral("torb")}));
    }
    // The refusal while another print holds the table, naming its user and
    // the time the lock was taken (a box shows CR LF as a line break).
    QStringList rifiutoQr()
    {
        const QString ora = rows(QStringLiteral(
            "SELECT FIRST 1 LPAD(EXTRACT(HOUR FROM DATAORA), 2, '0') || ':' || LPAD(EXTRACT(MINUTE FROM DATAORA), 2, '0')"
            " FROM SEMAFORI_LOG WHERE SITUAZIONEOCCUPATA=0 ORDER BY ID DESC")).value(0);
        return {QStringLiteral("messaggio"), QStringLiteral("Attenzione"),
                QStringLiteral("Operazione non consentita\nUn'altra stampa dei QR Codes è in corso (utente Demo, dalle %1,"
                               " su un'altra postazione o in un'altra finestra).\nRiprovare al suo termine.")
                    .arg(ora)};
    }
};

// Anna's print is in the report library's preview when Bruno presses
// "Genera e stampa": he is told at once, and her rows stay as she made them.
TEST_F(QrTwoWorkstations, ASecondPrintIsRefusedAtOnceWhileTheFirstIsInTheLibrary)
{
    auto anna = utenteQr(QStringLiteral("A"), 3);
    auto bruno = utenteQr(QStringLiteral("B"), 2);
    fermaNellaLibreria(*anna, 3);
    ASSERT_EQ(rows(kTabellaQr), righeQr(QStringLiteral("A"), 3));

    bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonGeneraEStampa")});
    EXPECT_EQ(bruno->next(), rifiutoQr());
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));
    EXPECT_EQ(rows(kTabellaQr), righeQr(QStringLiteral("A"), 3));

    // The preview closes: the table is free for Bruno's print.
    anna->send({QString()});
    EXPECT_EQ(anna->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));
    bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonGeneraEStampa")});
    EXPECT_EQ(bruno->next(), domandaQr(2));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));
    EXPECT_EQ(rows(kTabellaQr), righeQr(QStringLiteral("B"), 2));
    // Taken, refused, taken: each taking released.
    EXPECT_EQ(rows(QStringLiteral("SELECT OPERATORE, SITUAZIONE, DETTAGLIOSITUAZIONE, SITUAZIONEOCCUPATA,"
                                  " DATAORALIBERAZIONE IS NOT NULL FROM SEMAFORI_LOG ORDER BY ID")),
              (QStringList{QStringLiteral("1|ST_ZEMGENQR|Demo|0|true"), QStringLiteral("1|ST_ZEMGENQR|Demo|1|false"),
                           QStringLiteral("1|ST_ZEMGENQR|Demo|0|true")}));
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// A workstation that dies in the middle of its print leaves the table free:
// the lock goes with its connection.
TEST_F(QrTwoWorkstations, APrintKilledInTheLibraryLeavesTheTableFree)
{
    auto anna = utenteQr(QStringLiteral("A"), 3);
    auto bruno = utenteQr(QStringLiteral("B"), 2);
    fermaNellaLibreria(*anna, 3);
    anna->kill();

    bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonGeneraEStampa")});
    EXPECT_EQ(bruno->next(), domandaQr(2));
    EXPECT_EQ(bruno->next(), (QStringList{QStringLiteral("premuto"), QStringLiteral("aperta")}));
    EXPECT_EQ(rows(kTabellaQr), righeQr(QStringLiteral("B"), 2));
    EXPECT_TRUE(bruno->finish());
}

// Both press "Genera e stampa" at the same moment, round after round: the
// table always holds one print whole, and the one refused says so.
TEST_F(QrTwoWorkstations, PrintsStartedTogetherLeaveOnePrintWhole)
{
    auto anna = utenteQr(QStringLiteral("A"), 3);
    auto bruno = utenteQr(QStringLiteral("B"), 2);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        anna->send({QStringLiteral("premi"), QStringLiteral("ButtonGeneraEStampa")});
        bruno->send({QStringLiteral("premi"), QStringLiteral("ButtonGeneraEStampa")});
        for (PeerProcess *p : {anna.get(), bruno.get()}) {
            const QStringList risposte = p->until(QStringLiteral("premuto"));
            ASSERT_FALSE(risposte.isEmpty());
            EXPECT_EQ(risposte.last(), QStringLiteral("premuto\taperta"));
            if (risposte.size() == 2 && !risposte.first().contains(QStringLiteral("Avviare"))) {
                EXPECT_TRUE(risposte.first().startsWith(QStringLiteral("messaggio\tAttenzione\tOperazione non consentita\n"
                                                                       "Un'altra stampa dei QR Codes è in corso")))
                    << risposte.first().toStdString();
            }
        }
        const QStringList tabella = rows(kTabellaQr);
        EXPECT_TRUE(tabella == righeQr(QStringLiteral("A"), 3) || tabella == righeQr(QStringLiteral("B"), 2))
            << tabella.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_TRUE(anna->finish());
    EXPECT_TRUE(bruno->finish());
}

// ------------------------------------------------------------ the stored-query archive

// Two users taking successive levels at the same moments: every number is
// taken once, and every level keeps its own user's rows whole.
TEST_F(TwoWorkstations, LevelsTakenTogetherGetANumberEach)
{
    exec(query::CreazioneStoInt().join(QLatin1Char('\n')));
    auto anna = workstation();
    auto bruno = workstation();
    for (PeerProcess *p : {anna.get(), bruno.get()})
        ASSERT_EQ(p->ask({QStringLiteral("attach"), m_server.connectionString(m_main)}),
                  QStringList{QStringLiteral("connesso")});
    constexpr int kLivelli = 15;
    anna->send({QStringLiteral("storico-livelli"), QString::number(kLivelli), QStringLiteral("anna")});
    bruno->send({QStringLiteral("storico-livelli"), QString::number(kLivelli), QStringLiteral("bruno")});
    std::vector<int> presi;
    for (PeerProcess *p : {anna.get(), bruno.get()}) {
        const QStringList risposta = p->next();
        ASSERT_EQ(risposta.value(0), QLatin1String("livelli")) << risposta.join(QStringLiteral(" / ")).toStdString();
        for (const QString &n : risposta.mid(1))
            presi.push_back(n.toInt());
        EXPECT_TRUE(p->finish());
    }
    std::sort(presi.begin(), presi.end());
    std::vector<int> attesi(2 * kLivelli);
    std::iota(attesi.begin(), attesi.end(), 1);
    EXPECT_EQ(presi, attesi);
    QStringList livelli;
    for (int n = 1; n <= 2 * kLivelli; ++n)
        livelli << QStringLiteral("%1|2|1").arg(n);
    EXPECT_EQ(rows(QStringLiteral("SELECT CAST(CODICE2 AS INTEGER), COUNT(*), COUNT(DISTINCT CONDIZIONE) FROM STOINT "
                                  "WHERE CODICE1 = 2000 GROUP BY 1 ORDER BY 1")),
              livelli);
}

} // namespace
} // namespace melvorn::test
