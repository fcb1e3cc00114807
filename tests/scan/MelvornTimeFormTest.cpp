/*
 * Drives TMelvornTimeForm as a user would. Each Sessione builds the window over its own call
 * context and data module, and the tests find widgets by object name, press tool buttons, and read
 * grids and status labels. A scoped message recorder captures every dialog and supplies the answer
 * to each question, while AllaDomanda runs a test step at the moment the first question is asked,
 * so a close request or a second user's click lands while a consolidation holds its lock. The
 * tests cover captions and pages, totals and the current time in words, the open-work grid and its
 * query, consolidation with its confirmation, overlay, failure and concurrency, and the window
 * position stored on close.
 */
#include "scan/MelvornTimeForm.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dialogs/FrameDialog.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "scan/ScanFixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace melvorn::test {
namespace {

using messages::Kind;
using messages::RecordedMessage;
using scan::TMelvornTimeForm;

const QString A = QStringLiteral("APERTURA");
const QString C = QStringLiteral("CHIUSURA");

// Expected recorded messages: each kind carries its fixed title, and conferma also carries the
// count of closed chains waiting, with CR LF line breaks in the text.
RecordedMessage informazione(const QString &testo) { return {Kind::Information, QStringLiteral("Informazione"), testo}; }
RecordedMessage attenzione(const QString &testo) { return {Kind::Warning, QStringLiteral("Attenzione"), testo}; }
RecordedMessage errore(const QString &testo) { return {Kind::Error, QStringLiteral("Errore"), testo}; }
RecordedMessage conferma(int catene)
{
    return {Kind::Confirmation, QStringLiteral("Conferma"),
            QStringLiteral("Catene chiuse non consolidate: %1\r\nAvviare il consolidamento?").arg(catene)};
}

// One user's window over the test's main database, as an entry point opens
// it: its own call context, data module and attachment.
class Sessione
{
public:
    // Each object is built over a reference to the previous one: the data module over the call
    // context with the demo user, and the window over the data module.
    Sessione()
    {
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
        finestra = std::make_unique<TMelvornTimeForm>(*dataModule);
        finestra->show();
    }
    // Objects are released in reverse order of construction, so nothing outlives what it
    // references.
    ~Sessione()
    {
        finestra.reset();
        dataModule.reset();
        tabX.reset();
    }

    template <class W>
    W *widget(const QString &nome) const
    {
        // A missing widget is reported as a failed expectation that names it, and null is
        // returned.
        W *w = finestra->findChild<W *>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    void premi(const char *pulsante) const { widget<QToolButton>(QString::fromLatin1(pulsante))->click(); }
    void consolida() const { premi("ButtonConsolida"); }
    TKVTGrid *griglia(const char *nome) const { return widget<TKVTGrid>(QString::fromLatin1(nome)); }
    TKVTGrid *tempi() const { return griglia("KVTGridTempiConsolidati"); }
    TKVTGrid *aperte() const { return griglia("KVTGridLavorazioniAperte"); }
    // Panel 0 shows the record total and panel 1 shows the current time, as the tests read them.
    QString stato(int pannello) const { return widget<QLabel>(QStringLiteral("StatusPanel%1").arg(pannello))->text(); }
    QString pagina() const { return widget<QLabel>(QStringLiteral("LabelPagina"))->text(); }
    // Nothing of a consolidation is left over the window.
    bool libera() const
    {
        // During a consolidation the overlay is a TFrameDialog child and PanelClient is disabled;
        // both must be over for the window to count as free.
        return finestra->findChildren<dialogs::TFrameDialog *>().isEmpty()
            && widget<QWidget>(QStringLiteral("PanelClient"))->isEnabled();
    }

    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    std::unique_ptr<TMelvornTimeForm> finestra;
};

// A column of a grid, for the rows it shows.
QStringList colonna(const TKVTGrid &g, const QString &campo)
{
    // FieldIndex is negative when the data source lacks the field. Every row then reads "<no
    // field>", so the comparison fails instead of reading a wrong column.
    const int c = g.SorgenteDati()->FieldIndex(campo);
    QStringList out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out << (c < 0 ? QStringLiteral("<no field>") : g.model()->index(r, c).data().toString());
    return out;
}

class MelvornTimeFormTest : public ScanTest
{
protected:
    void SetUp() override
    {
        ScanTest::SetUp();
        // The variable is set before the users database is created under the host directory, in
        // user/user.fdb, with bin and tmp beside it.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        // Creates the grid's own tables in the test database.
        TKVTGrid::CreaTabelle(db());
        demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), tmp.path(),
                                  host.path() + QStringLiteral("/bin"), host.path() + QStringLiteral("/tmp"));
    }
    void TearDown() override { qunsetenv("MELVORN_HOST_DIR"); }

    // MELVORNTIME rows with IDs 1, 2, ... and these lengths (nullopt: NULL).
    void tempiDiDurata(const std::vector<std::optional<int>> &secondi)
    {
        // All inserts go through one exec call; row i gets ID i + 1 and the same date.
        QStringList sql;
        for (size_t i = 0; i < secondi.size(); ++i)
            sql << QStringLiteral("INSERT INTO MELVORNTIME (ID, DATA, SECONDI) VALUES (%1, '2024-03-10', %2)")
                       .arg(i + 1)
                       .arg(secondi[i] ? QString::number(*secondi[i]) : QStringLiteral("NULL"));
        tmp.exec(sql);
    }

    // Temporary host directory, removed together with the fixture.
    QTemporaryDir host;
    // Captures every message shown during a test, and answer() sets the reply given to questions.
    messages::ScopedMessageRecorder recorder;
};

// ---------------------------------------------------------------- texts

TEST_F(MelvornTimeFormTest, CaptionPagesAndTheTotalOfTheConsolidatedTimes)
{
    // 1234 rows of 3600 s each: the total shows as "1.234", with a dot as the thousands separator,
    // and the first row, current on opening, reads "1 Ora".
    tmp.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1234) DO BEGIN"
        " INSERT INTO MELVORNTIME (ID, SECONDI) VALUES (:I, 3600); I = I + 1; END END"));
    Sessione s;
    EXPECT_EQ(s.finestra->windowTitle(), QStringLiteral("Tempi rilevazioni - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    EXPECT_EQ(s.widget<QToolButton>(QStringLiteral("ButtonTempiConsolidati"))->text(), QStringLiteral("Tempi Consolidati"));
    EXPECT_EQ(s.widget<QToolButton>(QStringLiteral("ButtonLavAperte"))->text(), QStringLiteral("Lavorazioni aperte"));
    EXPECT_EQ(s.widget<QToolButton>(QStringLiteral("ButtonConsolida"))->text(), QStringLiteral("Aggiorna consolidamenti"));
    EXPECT_EQ(s.widget<QToolButton>(QStringLiteral("ButtonChiudi"))->text(), QStringLiteral("Chiudi"));

    // The status bar is visible only on the consolidated-times page.
    auto *pagine = s.widget<QStackedWidget>(QStringLiteral("Pagine"));
    auto *statusBar = s.widget<QStatusBar>(QStringLiteral("StatusBar"));
    // Showing the window clicks the first page's button.
    EXPECT_EQ(s.pagina(), QStringLiteral("Tempi Consolidati"));
    EXPECT_EQ(pagine->currentWidget()->objectName(), QStringLiteral("PanelTempiConsolidati"));
    EXPECT_TRUE(statusBar->isVisible());
    EXPECT_EQ(s.stato(0), QStringLiteral("Totale record: 1.234"));
    EXPECT_EQ(s.stato(1), QStringLiteral("Tempo corrente: 1 Ora"));
    EXPECT_EQ(s.widget<QLineEdit>(QStringLiteral("EditId"))->text(), QStringLiteral("1"));

    s.premi("ButtonLavAperte");
    EXPECT_EQ(s.pagina(), QStringLiteral("Lavorazioni aperte"));
    EXPECT_EQ(pagine->currentWidget()->objectName(), QStringLiteral("PanelLavorazioniAperte"));
    EXPECT_FALSE(statusBar->isVisible());

    s.premi("ButtonTempiConsolidati");
    EXPECT_EQ(s.pagina(), QStringLiteral("Tempi Consolidati"));
    EXPECT_EQ(pagine->currentWidget()->objectName(), QStringLiteral("PanelTempiConsolidati"));
    EXPECT_TRUE(statusBar->isVisible());

    s.premi("ButtonChiudi");
    EXPECT_FALSE(s.finestra->isVisible());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(MelvornTimeFormTest, EmptyScanTimes)
{
    Sessione s;
    EXPECT_EQ(s.tempi()->model()->rowCount(), 0);
    EXPECT_EQ(s.stato(0), QStringLiteral("Totale record: 0"));
    EXPECT_EQ(s.stato(1), QStringLiteral("Tempo corrente: -"));
    EXPECT_EQ(s.widget<QLineEdit>(QStringLiteral("EditId"))->text(), QString());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(MelvornTimeFormTest, LengthOfTheCurrentTimeInWords)
{
    // Durations read as days, hours, minutes and seconds, each in singular or plural, with zero
    // units left out and the rest joined by commas; 0, NULL and negative values show "-". For
    // example, 3*86400 + 45*60 = 261900 s gives "3 Giorni, 45 Minuti".
    const struct
    {
        std::optional<int> secondi;
        const char *testo;
    } casi[] = {
        {86400 + 3600 + 60 + 1, "1 Giorno, 1 Ora, 1 Minuto, 1 Secondo"},
        {7200, "2 Ore"},
        {0, "-"},
        {std::nullopt, "-"},
        {2 * 86400 + 2 * 3600 + 2 * 60 + 2, "2 Giorni, 2 Ore, 2 Minuti, 2 Secondi"},
        {86400, "1 Giorno"},
        {3600 + 1, "1 Ora, 1 Secondo"},
        {59, "59 Secondi"},
        {61, "1 Minuto, 1 Secondo"},
        {3 * 86400 + 45 * 60, "3 Giorni, 45 Minuti"},
        {-5, "-"},
    };
    std::vector<std::optional<int>> secondi;
    for (const auto &c : casi)
        secondi.push_back(c.secondi);
    // Row r gets ID r + 1, which is what EditId is checked against.
    tempiDiDurata(secondi);

    Sessione s;
    TKVTGrid *g = s.tempi();
    ASSERT_EQ(g->model()->rowCount(), int(std::size(casi)));
    // From the last row up, so that every row is a change of the current one.
    for (int r = int(std::size(casi)) - 1; r >= 0; --r) {
        SCOPED_TRACE(casi[r].testo);
        g->setCurrentIndex(g->model()->index(r, 0));
        EXPECT_EQ(s.widget<QLineEdit>(QStringLiteral("EditId"))->text(), QString::number(r + 1));
        EXPECT_EQ(s.stato(1), QStringLiteral("Tempo corrente: ") + QString::fromUtf8(casi[r].testo));
    }
    // The total counts every row, including those with no length.
    EXPECT_EQ(s.stato(0), QStringLiteral("Totale record: 11"));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- open work

class OpenWorkTest : public MelvornTimeFormTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(OpenWorkTest, ConfirmedEventsNotYetLinkedWithTheCustomerOfTheirOrder)
{
    // The parameter is empty for the full query; otherwise it is the name of the customer table
    // dropped before the window opens.
    const QString senzaTabella = QString::fromLatin1(GetParam());
    tmp.exec({
        QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (1, 'ORD', 1)"),
        QStringLiteral("INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, REGOLAZEMDATA) VALUES (2, 'ALTRO', 0)"),
        QStringLiteral("INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES ('OC1', 'C1')"),
        QStringLiteral("INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES ('OC2', 'C9')"),
        QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C1', 'L''Officina del Legno S.n.c.')"),
    });
    // Ids 1-2: open work on order OC1 under the order rule; 3-4: an order of
    // an unknown customer; 5-6: order OC1 under a code without the rule;
    // 7-8: closed work; 9: an event not confirmed.
    catena(10, A, 0, {QStringLiteral("2024-03-10 08:00:00"), QStringLiteral("2024-03-10 08:00:05")}, QStringLiteral("R"), 1,
           QStringLiteral("ORD"));
    // Only the second event, at DATO2, gets an order code, because the order join looks at that
    // position only.
    sql(QStringLiteral("UPDATE MELVORNLOG SET DATOINPUT='OC1' WHERE ID=2"));
    catena(20, A, 0, {QStringLiteral("2024-03-10 08:10:00"), QStringLiteral("2024-03-10 08:10:05")}, QStringLiteral("S"), 1,
           QStringLiteral("ORD"));
    sql(QStringLiteral("UPDATE MELVORNLOG SET DATOINPUT='OC2' WHERE ID=4"));
    catena(30, A, 0, {QStringLiteral("2024-03-10 08:20:00"), QStringLiteral("2024-03-10 08:20:05")}, QStringLiteral("T"), 2,
           QStringLiteral("ALTRO"));
    sql(QStringLiteral("UPDATE MELVORNLOG SET DATOINPUT='OC1' WHERE ID=6"));
    lavoro(40, QStringLiteral("2024-03-10 09:00:00"), 41, QStringLiteral("2024-03-10 10:00:00"));
    Evento nonConfermato;
    nonConfermato.idCatena = 50;
    nonConfermato.tipo = A;
    nonConfermato.posizione = QStringLiteral("DATO1");
    nonConfermato.dataOra = QStringLiteral("2024-03-10 11:00:00");
    nonConfermato.status = QStringLiteral("DATONONVALIDO");
    evento(nonConfermato);
    // Dropping either table makes the window fall back to the query without the customer joins.
    if (!senzaTabella.isEmpty())
        sql(QStringLiteral("DROP TABLE ") + senzaTabella);

    Sessione s;
    s.premi("ButtonLavAperte");
    TKVTGrid *g = s.aperte();
    const QStringList ids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("5"), QStringLiteral("6")};
    // Events 7-8 are left out by their link and event 9 by its status, as the WHERE lines below
    // require.
    EXPECT_EQ(colonna(*g, QStringLiteral("ID")), ids);
    EXPECT_EQ(colonna(*g, QStringLiteral("DATOINPUT")),
              (QStringList{QStringLiteral("R1"), QStringLiteral("OC1"), QStringLiteral("S1"), QStringLiteral("OC2"),
                           QStringLiteral("T1"), QStringLiteral("OC1")}));
    // SQLIniziale is compared line by line: the shared head and tail, with the joins and the
    // RAGSOC column present only when both tables exist.
    const QStringList testa{QStringLiteral("SELECT"), QStringLiteral("  MELVORNLOG.*")};
    const QStringList coda{QStringLiteral("WHERE"), QStringLiteral("  MELVORNLOG.STATUS='CONFERMATO'"),
                           QStringLiteral("  AND"), QStringLiteral("  MELVORNLOG.ID_CATENA_COLL IS NULL")};
    if (senzaTabella.isEmpty()) {
        // The order join needs position DATO2, rule 1 on the event's control row, and an input
        // equal to an order number; the customer join then supplies RAGSOC.
        const QStringList atteso = testa
                      + QStringList{QStringLiteral("  ,CLIENTI.RAGSOC"),
                                    QStringLiteral("FROM"),
                                    QStringLiteral("  MELVORNLOG"),
                                    QStringLiteral("  LEFT JOIN MELVORNCONTROL ON"),
                                    QStringLiteral("  MELVORNLOG.CODICESITUAZIONE=MELVORNCONTROL.CODICESITUAZIONE"),
                                    QStringLiteral("  AND"),
                                    QStringLiteral("  MELVORNLOG.CONTROLLOCODICE=MELVORNCONTROL.CONTROLLOCODICE"),
                                    QStringLiteral("  LEFT JOIN ORDC ON"),
                                    QStringLiteral("  MELVORNLOG.CLASS_IN_CATENA='DATO2'"),
                                    QStringLiteral("  AND"),
                                    QStringLiteral("  MELVORNCONTROL.REGOLAZEMDATA=1"),
                                    QStringLiteral("  AND"),
                                    QStringLiteral("  MELVORNLOG.DATOINPUT=ORDC.SERDOC"),
                                    QStringLiteral("  LEFT JOIN CLIENTI ON"),
                                    QStringLiteral("  ORDC.CODICECLIENTE=CLIENTI.CODICE")}
                      + coda;
        EXPECT_EQ(g->SQLIniziale, atteso);
        // Only event 2 gets a name: event 4's order has customer C9, which is absent from CLIENTI,
        // and event 6's control row has rule 0.
        EXPECT_EQ(colonna(*g, QStringLiteral("RAGSOC")),
                  (QStringList{QString(), QStringLiteral("L'Officina del Legno S.n.c."), QString(), QString(), QString(),
                               QString()}));
    } else {
        const QStringList atteso = testa + QStringList{QStringLiteral("FROM"), QStringLiteral("  MELVORNLOG")} + coda;
        EXPECT_EQ(g->SQLIniziale, atteso);
        // Without the joins, the grid has no RAGSOC field at all.
        EXPECT_EQ(g->SorgenteDati()->FieldIndex(QStringLiteral("RAGSOC")), -1);
    }
    EXPECT_TRUE(recorder.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, OpenWorkTest, ::testing::Values("", "ORDC", "CLIENTI"),
                         [](const auto &info) {
                             return std::string(info.param).empty() ? std::string("WithOrdcAndClienti")
                                                                    : "Without" + std::string(info.param);
                         });

// ---------------------------------------------------------------- consolidation

// Passes every message on to the recorder; at the first question, once it
// has been recorded, runs a step of the test.
class AllaDomanda final : public messages::MessageSink
{
public:
    // Installs itself as the message sink and keeps the sink it replaced, which the destructor
    // puts back.
    AllaDomanda(messages::ScopedMessageRecorder &recorder, std::function<void()> passo)
        : m_recorder(recorder), m_passo(std::move(passo)), m_precedente(messages::setSink(this))
    {
    }
    ~AllaDomanda() override { messages::setSink(m_precedente); }

    // The recorder sees the message first, so it is recorded and answered before the step runs.
    // std::exchange clears the step, so it runs only once even if later questions come.
    bool present(const messages::Message &m) override
    {
        const bool risposta = m_recorder.present(m);
        if (messages::isQuestion(m.kind) && m_passo)
            std::exchange(m_passo, nullptr)();
        return risposta;
    }

private:
    messages::ScopedMessageRecorder &m_recorder;
    std::function<void()> m_passo;
    messages::MessageSink *m_precedente;
};

TEST_F(MelvornTimeFormTest, NothingToConsolidateIsSaid)
{
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    // The chain is consolidated beforehand, so the button finds nothing new and asks no question.
    consolida();
    Sessione s;
    s.consolida();
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{informazione(QStringLiteral("Nessun nuovo dato da consolidare"))});
    EXPECT_TRUE(s.libera());
    EXPECT_EQ(tempi().size(), 1);
}

TEST_F(MelvornTimeFormTest, TheWindowStaysWhileItAsksAndDecliningChangesNothing)
{
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    lavoro(3, QStringLiteral("2024-03-11 08:00:00"), 4, QStringLiteral("2024-03-11 09:30:00"));
    Sessione s;
    {
        // The run holds its lock while it asks: the window stays.
        AllaDomanda intercetta(recorder, [&] { s.finestra->close(); });
        // The question is declined, and the close attempt made at that moment is refused with a
        // warning.
        recorder.answer(false);
        s.consolida();
    }
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{conferma(2), attenzione(QStringLiteral("Elaborazione in corso"))}));
    EXPECT_TRUE(s.finestra->isVisible());
    // Declining writes nothing and leaves the window free.
    EXPECT_TRUE(tempi().isEmpty());
    EXPECT_TRUE(s.libera());

    recorder.clear();
    EXPECT_EQ(consolida(), 2); // the declined run holds nothing
}

TEST_F(MelvornTimeFormTest, ConsolidatesUnderTheOverlayRefusesToCloseAndShowsTheNewTimes)
{
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    lavoro(3, QStringLiteral("2024-03-11 08:00:00"), 4, QStringLiteral("2024-03-11 09:30:00"));
    lavoro(5, QStringLiteral("2024-03-12 08:00:00"), 6, QStringLiteral("2024-03-13 08:00:01"));
    Sessione s;
    ASSERT_EQ(s.stato(0), QStringLiteral("Totale record: 0"));

    // Runs while the run repaints its overlay: what the user sees then, and
    // a close request.
    struct
    {
        // Each default differs from what the test expects, so an overlay that was never seen fails
        // every check.
        QString testo;
        bool barraVisibile = false;
        int massimo = -1;
        bool pannelloAbilitato = true;
    } durante;
    // A zero-delay timer only fires when events are processed, which the run does while its
    // overlay is up. It reads the overlay's label and progress bar, then tries to close the
    // window.
    QTimer::singleShot(0, s.finestra.get(), [&] {
        const auto overlay = s.finestra->findChildren<dialogs::TFrameDialog *>();
        if (overlay.size() == 1) {
            durante.testo = overlay[0]->LabelTesto->text();
            durante.barraVisibile = overlay[0]->BarraProgresso->isVisible();
            durante.massimo = overlay[0]->BarraProgresso->maximum();
        }
        durante.pannelloAbilitato = s.widget<QWidget>(QStringLiteral("PanelClient"))->isEnabled();
        s.finestra->close();
    });
    // Confirms the question, so the run goes on to consolidate.
    recorder.answer(true);
    s.consolida();

    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{conferma(3), attenzione(QStringLiteral("Elaborazione in corso")),
                                            informazione(QStringLiteral("Consolidamento effettuato.\r\nCreati 3 record"))}));
    EXPECT_EQ(durante.testo, QStringLiteral("Consolidamento"));
    EXPECT_TRUE(durante.barraVisibile);
    // The bar's maximum is the number of chains, 3.
    EXPECT_EQ(durante.massimo, 3);
    EXPECT_FALSE(durante.pannelloAbilitato);
    EXPECT_TRUE(s.finestra->isVisible());
    EXPECT_TRUE(s.libera());

    // Both lists come again from a new snapshot.
    EXPECT_EQ(tempi().size(), 3);
    EXPECT_EQ(colonna(*s.tempi(), QStringLiteral("ID_CATENA_CHIUSURA")),
              (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6")}));
    EXPECT_EQ(s.stato(0), QStringLiteral("Totale record: 3"));
    EXPECT_EQ(s.stato(1), QStringLiteral("Tempo corrente: 1 Ora"));
    s.tempi()->setCurrentIndex(s.tempi()->model()->index(2, 0));
    // The third row runs from 08:00 on the 12th to 08:00:01 on the 13th, which is 86401 s.
    EXPECT_EQ(s.stato(1), QStringLiteral("Tempo corrente: 1 Giorno, 1 Secondo"));

    recorder.clear();
    // A second press finds everything consolidated.
    s.consolida();
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{informazione(QStringLiteral("Nessun nuovo dato da consolidare"))});
}

TEST_F(MelvornTimeFormTest, AFailureInALaterChainRollsBackTheWholeRun)
{
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    // Closing chain 3 has no opening link, so the run fails after chain 2 has been written, and
    // the whole run is rolled back.
    catena(3, C, 0, {QStringLiteral("2024-03-10 10:00:00")});
    Sessione s;
    recorder.answer(true);
    s.consolida();
    // The error shows the run's own message after a fixed heading and a blank line.
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  conferma(2),
                  errore(QStringLiteral("Operazione fallita\r\n\r\nCatena chiusura Id 3 non ha una catena di apertura collegata"))}));
    EXPECT_TRUE(tempi().isEmpty());
    EXPECT_TRUE(s.libera());
    EXPECT_EQ(s.stato(0), QStringLiteral("Totale record: 0"));
}

TEST_F(MelvornTimeFormTest, ASecondUserIsRefusedWhileTheFirstRunAsks)
{
    lavoro(1, QStringLiteral("2024-03-10 08:00:00"), 2, QStringLiteral("2024-03-10 09:00:00"));
    Sessione primo;
    Sessione secondo;
    // Each session has its own database attachment, so the two runs really compete for the lock.
    ASSERT_NE(&primo.tabX->IBDatabase1, &secondo.tabX->IBDatabase1);
    {
        // The second user clicks while the first run is asking for confirmation. The lock is
        // already held at that point, so the second user is refused at once.
        AllaDomanda intercetta(recorder, [&] { secondo.consolida(); });
        recorder.answer(true);
        primo.consolida();
    }
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  conferma(1), attenzione(QStringLiteral("Operazione non consentita\r\n\r\n") + kGiaInCorso),
                  informazione(QStringLiteral("Consolidamento effettuato.\r\nCreati 1 record"))}));
    EXPECT_EQ(tempi().size(), 1);
    EXPECT_TRUE(secondo.libera());

    recorder.clear();
    // Once the first run is done, the second user's run finds nothing left.
    secondo.consolida();
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{informazione(QStringLiteral("Nessun nuovo dato da consolidare"))});
    EXPECT_EQ(tempi().size(), 1);
}

// ---------------------------------------------------------------- position

TEST_F(MelvornTimeFormTest, PositionAndLayoutsAreStoredOnCloseAndThePositionComesBackOnShow)
{
    {
        Sessione s;
        // The position and size set before closing are what the close stores.
        s.finestra->move(40, 30);
        s.finestra->resize(900, 500);
        s.finestra->close();
    }
    // One position row is stored for the window under the user, plus one layout row per grid, each
    // checked here by a field of its data: SECONDI for consolidated times and DATOINPUT for open
    // work.
    EXPECT_EQ(valore(QStringLiteral("SELECT POSX||'|'||POSY||'|'||DIMX||'|'||DIMY FROM STOPOS1"
                                    " WHERE CODICEPROGETTO=534 AND CODICESITUAZIONE=1 AND CODICEUTENTE=1")),
              QStringLiteral("40|30|900|500"));
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) FROM STOASP1 WHERE CODICEPROGETTO=534 AND CODICESITUAZIONE=0"
                                    " AND CODICEUTENTE=1 AND NOMECAMPO='SECONDI'")),
              QStringLiteral("1"));
    EXPECT_EQ(valore(QStringLiteral("SELECT COUNT(*) FROM STOASP1 WHERE CODICEPROGETTO=534 AND CODICESITUAZIONE=5"
                                    " AND CODICEUTENTE=1 AND NOMECAMPO='DATOINPUT'")),
              QStringLiteral("1"));

    // A new session reads the stored position and size back when it is shown.
    Sessione s;
    EXPECT_EQ(s.finestra->pos(), QPoint(40, 30));
    EXPECT_EQ(s.finestra->size(), QSize(900, 500));
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
