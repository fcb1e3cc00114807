// The stored-query archive switched on (codes 0 and 5, user 7): the
// tables, the stored list and layout, the questions of closing, the chain
// of successive levels and its lock, on a real database, offscreen.
#include "dbutil/DbError.h"
#include "dbutil/SemaforiSituazioni.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "query/ListaCampi.h"
#include "query/MotoreQuery.h"
#include "query/QueryFixture.h"
#include "query/ElabAvanForm.h"
#include "query/IBFQuerForm.h"
#include "query/QueryFormFixture.h"
#include "query/RispostaQuery.h"
#include "query/StoricoQuery.h"
#include "schema/ExternalTables.h"
#include "query/CodiciRaggruppa.h"
#include "support/SelectRows.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// Tests the stored-query archive of the query form on a real database, with the user number 7 that
// shows up as 0007 in the lock name and the level tables. StoricoTest opens the form through
// CreaConParametri with the codes 0 and 5 and checks the STOINT and STOASP tables directly with
// SQL. Each test arranges its rows with SalvaQuerySuStorico or SalvaAspettoSuStorico, drives the
// form with buttons, menu items and keys, and queues answers on the recorder before any question
// is asked. The Chiusura cases cover the questions asked on closing, QueryCollegate covers linked
// queries, and the other tests cover the chain of successive levels and its lock.
constexpr qint32 kUtente = 7;

// Builds the confirmation that the recorder is expected to hold, with the title "Conferma" and the
// text converted from UTF-8, so the accented Italian questions compare equal.
RecordedMessage domanda(const char *testo) { return {Kind::Confirmation, QStringLiteral("Conferma"), QString::fromUtf8(testo)}; }
// Builds the error the recorder is expected to hold. It takes a QString so that a message caught
// from DbError can be compared as it is.
RecordedMessage errore(const QString &testo) { return {Kind::Error, QStringLiteral("Errore"), testo}; }

// Triggers the entry of the form's PopupMenu1 whose text matches nome exactly. The test fails if
// no entry matches, and at most one entry is triggered.
void voce(TIBLQueryForm &f, const char *nome)
{
    for (QAction *a : figlio<QMenu>(f, "PopupMenu1")->actions())
        if (a->text() == QString::fromUtf8(nome)) {
            a->trigger();
            return;
        }
    // Reached only when no action matched. It records a failure without stopping the test, so the
    // assertions that follow report the state that results.
    ADD_FAILURE() << "no item " << nome;
}

class StoricoTest : public QueryFormTest
{
protected:
    // Opens the form with the archive switched on for the codes Codice1 and Codice2. The default
    // codes 0 and 5 are the ones that stoInt(0, 5) reads back.
    std::unique_ptr<TIBLQueryForm> apriStorico(qint32 Codice1 = 0, double Codice2 = 5)
    {
        // The transaction is kept in the fixture because the form receives it by reference and
        // must not outlive it. Each call replaces the previous transaction, so only one form
        // opened this way should be alive at a time.
        m_tr = std::make_unique<db::Transaction>(tmp.db(), db::kConcurrencyNowait);
        m_tr->start();
        auto f = TIBLQueryForm::CreaConParametri(nullptr, kUtente, tmp.db(), *m_tr, QStringLiteral("DITTA"),
                                                 lavoro.path(), QStringLiteral("BIN"),
                                                 ApriTabella(*m_tr, QStringLiteral("ORDINI")),
                                                 {true, Codice1, Codice2, QString()});
        // The form is shown so that isVisible can tell a form that stayed open from one that
        // closed.
        f->show();
        return f;
    }

    // Returns each row as its fields joined by '|', with NULL written for null values.
    QStringList righe(const QString &sql) { return selectRows(tmp.db(), sql, QStringLiteral("NULL")); }
    // Reads the stored list of one code pair in NUMERO order, in the same layout that testi
    // produces.
    QStringList stoInt(qint32 c1, double c2)
    {
        return righe(QStringLiteral("SELECT NUMERO, NOME, MOSTRA, CONDIZIONE FROM STOINT WHERE CODICE1 = %1 AND "
                                    "CODICE2 = %2 ORDER BY NUMERO")
                         .arg(c1)
                         .arg(c2));
    }
    // Lists the table names that match a LIKE pattern. A name without '%' checks whether that one
    // table exists, and an empty result means it does not.
    QStringList tabelle(const QString &come)
    {
        return righe(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME "
                                    "LIKE '%1' ORDER BY 1")
                         .arg(come));
    }
    // Formats rows as Numero|Nome|Mostra|Condizione, so an empty condition leaves a trailing '|',
    // as in "2|CODICE|1|". This lets rows in memory be compared with stoInt.
    static QStringList testi(const std::vector<RigaCampo> &r)
    {
        QStringList out;
        for (const RigaCampo &c : r)
            out << QStringLiteral("%1|%2|%3|%4").arg(c.Numero).arg(c.Nome).arg(c.Mostra).arg(c.Condizione);
        return out;
    }

    // The working directory passed to the form and to TMotoreQuery as their path.
    QTemporaryDir lavoro;
    std::unique_ptr<db::Transaction> m_tr;
};

TEST_F(StoricoTest, TheTwoTablesAreMadeOnceWithTheirColumnsAndKeys)
{
    // Opening the form twice with the archive on must not fail when the tables already exist. No
    // message is recorded, which the last check confirms.
    apriStorico().reset();
    apriStorico().reset();
    // Checks the columns of both tables in position order, with their type code, character length
    // and not-null flag. NOME holds 27 characters and CONDIZIONE 255, the limits that the length
    // tests exceed.
    EXPECT_EQ(righe(QStringLiteral(
                  "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                  "COALESCE(F.RDB$CHARACTER_LENGTH, 0), COALESCE(RF.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS RF "
                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME IN "
                  "('STOINT', 'STOASP') ORDER BY 1, RF.RDB$FIELD_POSITION")),
              (QStringList{"STOASP|CODICE1|8|0|1", "STOASP|CODICE2|10|0|1", "STOASP|NCAMPO|8|0|1",
                           "STOASP|NOMECAMPO|37|27|0", "STOASP|DIM|8|0|0", "STOASP|VIS|8|0|0", "STOASP|POS|8|0|0",
                           "STOASP|RAGGRUPPA|8|0|0", "STOINT|CODICE1|8|0|1", "STOINT|CODICE2|10|0|1",
                           "STOINT|NUMERO|8|0|1", "STOINT|NOME|37|27|0", "STOINT|MOSTRA|8|0|0",
                           "STOINT|CONDIZIONE|37|255|0"}));
    // Each table has one primary key, whose name is the table name followed by _CHIAVEPRIMARIA.
    EXPECT_EQ(righe(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$RELATION_NAME) FROM "
                                   "RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
                                   "RDB$RELATION_NAME IN ('STOINT', 'STOASP') ORDER BY 1")),
              (QStringList{"STOASP_CHIAVEPRIMARIA|STOASP", "STOINT_CHIAVEPRIMARIA|STOINT"}));
    EXPECT_TRUE(recorder.messages().empty());
}

// A locked list with a side-by-side query and a successive level.
const std::vector<RigaCampo> kListaBloccata{
    {1, "CODICE", 1, ""},
    {2, "CLIENTE", 1, "d'angelo"},
    {3, "QUERY BLOCCATA", 7, ""},
    {4, "ORDINI = B", 9, ""},
    {5, "B.CODICE", 1, ">3"},
    {6, "QUERY SUCCESSIVA", 4, "3"},
};

TEST_F(StoricoTest, AStoredListIsLoadedWithItsFlagsMarksAndKeys)
{
    CreaTabelleStorico(tmp.db());
    SalvaQuerySuStorico(tmp.db(), 0, 5, kListaBloccata);
    // A list under another CODICE2 proves that only the rows of the pair 0 and 5 are loaded.
    SalvaQuerySuStorico(tmp.db(), 0, 6, {{1, "NON QUESTA", 1, ""}});
    auto f = apriStorico();
    // The loaded list replaces the table's own list row for row, and its conditions, including the
    // quote in d'angelo, come back unchanged.
    EXPECT_EQ(testi(f->TabIntTmp().TutteLeRighe()), testi(kListaBloccata));
    EXPECT_TRUE(f->QueryBloccata());
    EXPECT_TRUE(f->QueryAffiancata());
    EXPECT_TRUE(f->QuerySuccessiva());
    // Level 0 has nothing to go back to, so the F11 label is hidden. The stored successive level
    // makes the F12 label visible.
    EXPECT_FALSE(figlio<QLabel>(*f, "LabelF11")->isVisible());
    EXPECT_TRUE(figlio<QLabel>(*f, "LabelF12")->isVisible());
    EXPECT_EQ(figlio<QLabel>(*f, "LabelF12")->text(), QStringLiteral("F12 Succ."));
    // Stored as it came back, nothing asked and nothing changed.
    premi(*f, "ButtonChiudi");
    // An unchanged list asks nothing on closing, and the stored rows are the same afterwards.
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(stoInt(0, 5), testi(kListaBloccata));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(StoricoTest, WithNothingStoredTheTableListStays)
{
    auto f = apriStorico();
    // With no archive rows the list is the one built from the ORDINI table, which starts with
    // CODICE.
    EXPECT_EQ(f->TabIntTmp().Riga(0).Nome, QStringLiteral("CODICE"));
    EXPECT_FALSE(f->QueryBloccata());
    EXPECT_FALSE(figlio<QLabel>(*f, "LabelF11")->isVisible());
    EXPECT_FALSE(figlio<QLabel>(*f, "LabelF12")->isVisible());
}

// One closing scenario: the answers queued in order, the questions expected in order, and whether
// the edited list ends up stored.
struct CasoChiusura
{
    const char *nome;
    bool livelli;             // the list has a stored successive level
    // Consumed in order by the questions that the form asks.
    std::vector<bool> risposte;
    std::vector<const char *> domande;
    // True when the STATO condition edited to APERTO must appear in STOINT, and false when the
    // stored rows stay unchanged.
    bool salvata;
};

// Makes gtest print the case name in place of the struct's bytes.
void PrintTo(const CasoChiusura &c, std::ostream *os) { *os << c.nome; }

class Chiusura : public StoricoTest, public ::testing::WithParamInterface<CasoChiusura>
{
};

const char *const kValidazione = "La query è stata modificata; Effettuo il controllo di validazione delle query successive ?";
const char *const kSenzaValidazione =
    "La query è stata modificata; Effettuo il salvataggio senza il controllo validazione delle query successive ?";
const char *const kStorico = "Aggiornare lo storico interrogazioni?";
const char *const kAspetto = "Aggiornare lo storico aspetto?";

// Edits the condition of row 2 (STATO) and closes the form. With a stored level the first question
// asks whether to validate the successive queries: yes leads to the archive question, and no leads
// to the question on saving without validation. The last answer decides whether the edit is
// stored.
TEST_P(Chiusura, AsksAndStoresAsAnswered)
{
    const CasoChiusura &c = GetParam();
    CreaTabelleStorico(tmp.db());
    std::vector<RigaCampo> stored{{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, ""}, {3, "STATO", 0, ""}};
    if (c.livelli) {
        stored.push_back({4, "QUERY SUCCESSIVA", 4, "1"});
        // Level 1 under CodiceLivelli points back to code 5 through its first row and reads CODICE
        // from the previous answer.
        SalvaQuerySuStorico(tmp.db(), CodiceLivelli, 1, {{1, "QUERY PRECEDENTE", 4, "5"}, {2, "CODICE", 1, ""}});
    }
    SalvaQuerySuStorico(tmp.db(), 0, 5, stored);
    auto f = apriStorico();
    ASSERT_TRUE(scrivi(*lista(*f), 2, QStringLiteral("APERTO")));
    std::vector<RigaCampo> attese = stored;
    attese[2].Condizione = QStringLiteral("APERTO");
    for (bool r : c.risposte)
        recorder.answer(r);
    premi(*f, "ButtonChiudi");
    std::vector<RecordedMessage> domande;
    for (const char *d : c.domande)
        domande.push_back(domanda(d));
    EXPECT_EQ(recorder.messages(), domande);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(stoInt(0, 5), testi(c.salvata ? attese : stored));
    // The level was run again on the stored list's answer.
    if (c.livelli && c.salvata && c.risposte.front()) {
        // After a validated save, level 1 is run again and its table TMP_RSUCC0007_0000 holds the
        // 2 rows that the new list returns.
        EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM TMP_RSUCC0007_0000")), QStringList{"2"});
    }
}

// Without levels only the archive question is asked. With levels the first answer chooses between
// kStorico and kSenzaValidazione as the second question.
INSTANTIATE_TEST_SUITE_P(
    StoricoTest, Chiusura,
    ::testing::Values(CasoChiusura{"NoLevelsYes", false, {true}, {kStorico}, true},
                      CasoChiusura{"NoLevelsNo", false, {false}, {kStorico}, false},
                      CasoChiusura{"LevelsValidatedYes", true, {true, true}, {kValidazione, kStorico}, true},
                      CasoChiusura{"LevelsValidatedNo", true, {true, false}, {kValidazione, kStorico}, false},
                      CasoChiusura{"LevelsUncheckedYes", true, {false, true}, {kValidazione, kSenzaValidazione}, true},
                      CasoChiusura{"LevelsUncheckedNo", true, {false, false}, {kValidazione, kSenzaValidazione}, false}),
    [](const ::testing::TestParamInfo<CasoChiusura> &info) { return std::string(info.param.nome); });

TEST_F(StoricoTest, ALevelThatNoLongerRunsOffersTheStoredListBack)
{
    CreaTabelleStorico(tmp.db());
    const std::vector<RigaCampo> stored{{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, ""}, {3, "QUERY SUCCESSIVA", 4, "1"}};
    SalvaQuerySuStorico(tmp.db(), 0, 5, stored);
    SalvaQuerySuStorico(tmp.db(), CodiceLivelli, 1, {{1, "QUERY PRECEDENTE", 4, "5"}, {2, "CLIENTE", 1, ""}});
    auto f = apriStorico();
    // The level reads CLIENTE, which the new list no longer gives.
    f->TabIntTmp().ScriviMostra(1, mostra::Nascosto);
    // The three yes answers are to validate, to update the archive, and to restore the original
    // list once validation fails. Restoring leaves the stored rows untouched and lets the form
    // close.
    recorder.answer({true, true, true});
    premi(*f, "ButtonChiudi");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{domanda(kValidazione), domanda(kStorico),
                                            domanda("Attenzione: non è possibile eseguire le modifiche apportate;"
                                                    "Ripristino la query iniziale cancellando tali cambiamenti?")}));
    EXPECT_EQ(stoInt(0, 5), testi(stored));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(StoricoTest, TheLayoutIsAskedForOnTheWayBackAndOnClosing)
{
    auto f = apriStorico();
    soloCampi(*f, {"CODICE", "CLIENTE"});
    premi(*f, "ButtonEseguiInterrogazione");
    ASSERT_TRUE(risposta(*f)->isVisible());
    // Hiding the second column of the answer changes the layout, so going back to the query asks
    // whether to update the layout archive.
    risposta(*f)->setColumnHidden(1, true);
    recorder.answer(true);
    premi(*f, "ButtonRitornaQuery");
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{domanda(kAspetto)});
    const QStringList aspetto =
        righe(QStringLiteral("SELECT NCAMPO, NOMECAMPO, VIS, POS, RAGGRUPPA FROM STOASP WHERE CODICE1 = 0 AND "
                             "CODICE2 = 5 ORDER BY NCAMPO"));
    // The stored layout gives each field its number, visibility, position and grouping. CLIENTE is
    // stored as not visible (0) at position 1.
    EXPECT_EQ(aspetto, (QStringList{"1|CODICE|1|0|0", "2|CLIENTE|0|1|0"}));
    recorder.clear();
    // The layout is as stored: only the list is asked for.
    recorder.answer(false);
    premi(*f, "ButtonChiudi");
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{domanda(kStorico)});
    EXPECT_TRUE(stoInt(0, 5).isEmpty());
}

TEST_F(StoricoTest, NoLayoutIsStoredForCode1000)
{
    // With CodiceSenzaAspetto as the first code, neither a run nor going back asks about the
    // layout.
    auto f = apriStorico(CodiceSenzaAspetto, 5);
    premi(*f, "ButtonEseguiInterrogazione");
    premi(*f, "ButtonRitornaQuery");
    recorder.answer(true);
    premi(*f, "ButtonChiudi");
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{domanda(kStorico)});
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM STOASP")), QStringList{"0"});
    // The whole list of ORDINI is 12 rows, all stored under CODICE1 1000 after the yes answer.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM STOINT WHERE CODICE1 = 1000")), QStringList{"12"});
}

// A row the archive cannot hold is refused before anything is deleted, and
// the window stays open.
TEST_F(StoricoTest, AConditionTooLongForTheArchiveIsRefusedWhole)
{
    CreaTabelleStorico(tmp.db());
    const std::vector<RigaCampo> stored{{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, "'rossi'"}};
    SalvaQuerySuStorico(tmp.db(), 0, 5, stored);
    auto f = apriStorico();
    // 300 characters exceed the 255 of CONDIZIONE, so the save is refused with the name of the
    // field, and the window stays open because closing did not succeed.
    f->TabIntTmp().ScriviCondizione(1, QString(300, QLatin1Char('x')));
    recorder.answer(true);
    premi(*f, "ButtonChiudi");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  domanda(kStorico),
                  errore(QStringLiteral("Impossibile salvare la query nello storico: il campo CLIENTE supera la "
                                        "lunghezza consentita"))}));
    EXPECT_TRUE(f->isVisible());
    // The earlier rows are still there, so the length check runs before the old rows are deleted.
    EXPECT_EQ(stoInt(0, 5), testi(stored));
}

TEST_F(StoricoTest, ASaveReplacesTheStoredRowsInOneTransaction)
{
    CreaTabelleStorico(tmp.db());
    const std::vector<RigaCampo> prima{{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, "d'angelo"}};
    SalvaQuerySuStorico(tmp.db(), 0, 5, prima);
    // Two rows of one Numero: the second insert fails, the first save stays.
    EXPECT_THROW(SalvaQuerySuStorico(tmp.db(), 0, 5, {{1, "STATO", 1, ""}, {1, "DATA", 1, ""}}), db::DbError);
    EXPECT_EQ(stoInt(0, 5), testi(prima));
    // 28 characters exceed the 27 of NOME, and this is caught as ErroreStorico, not as a database
    // error.
    EXPECT_THROW(SalvaQuerySuStorico(tmp.db(), 0, 5, {{1, QString(28, QLatin1Char('N')), 1, ""}}), ErroreStorico);
    EXPECT_EQ(RecuperaQuery(tmp.db(), 0, 5), prima);
}

// Two users taking a level at once: the one that comes second takes the
// next number, and both levels are kept.
TEST_F(StoricoTest, TwoUsersTakingALevelGetTwoNumbers)
{
    CreaTabelleStorico(tmp.db());
    // A second attachment plays the other user. Its transaction holds the row (2000, 1)
    // uncommitted while this attachment saves a level.
    auto altro = tmp.attachAnother();
    db::Transaction tr(*altro, db::kConcurrencyNowait);
    tr.start();
    {
        db::Statement st(tr, QStringLiteral("INSERT INTO STOINT (CODICE1, CODICE2, NUMERO, NOME, MOSTRA, CONDIZIONE) "
                                            "VALUES (2000, 1, 1, 'QUERY PRECEDENTE', 4, '9')"));
        st.execute();
    }
    // The level number 1 is held by the open insert, so SalvaNuovoLivello takes 2 without waiting
    // or failing.
    EXPECT_EQ(SalvaNuovoLivello(tmp.db(), {{1, "QUERY PRECEDENTE", 4, "5"}}), 2);
    tr.commit();
    EXPECT_EQ(stoInt(2000, 1), QStringList{"1|QUERY PRECEDENTE|4|9"});
    EXPECT_EQ(stoInt(2000, 2), QStringList{"1|QUERY PRECEDENTE|4|5"});
    // After the commit, 1 and 2 are taken and the next number is 3.
    EXPECT_EQ(SalvaNuovoLivello(tmp.db(), {{1, "QUERY PRECEDENTE", 4, "2"}}), 3);
}

TEST_F(StoricoTest, AChainOfTwoLevelsAndBack)
{
    auto f = apriStorico();
    soloCampi(*f, {"CODICE", "CLIENTE", "STATO"});
    // Row 6 of the grid gets the condition APERTO, so the first answer holds only open orders.
    ASSERT_TRUE(scrivi(*lista(*f), 6, QStringLiteral("APERTO")));
    // Successiva runs the query, stores its answer in TMP_RSUCC0007_0000, and starts level 1 on
    // that answer.
    voce(*f, "Successiva");
    EXPECT_TRUE(recorder.messages().empty());
    ASSERT_EQ(f->Livello(), 1);
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM TMP_RSUCC0007_0000 ORDER BY 1")),
              (QStringList{"1|Rossi Mario|APERTO", "4|Calcio Club|APERTO"}));
    // The level's list starts with a QUERY PRECEDENTE row that points back to code 5, followed by
    // the columns the answer provides.
    EXPECT_EQ(testi(f->TabIntTmp().TutteLeRighe()),
              (QStringList{"1|QUERY PRECEDENTE|4|5", "2|CODICE|1|", "3|CLIENTE|1|", "4|STATO|1|"}));
    EXPECT_TRUE(figlio<QLabel>(*f, "LabelF11")->isVisible());
    EXPECT_FALSE(figlio<QLabel>(*f, "LabelF12")->isVisible());
    // The 12 table rows gain a 13th row linking to level 1, and the level's own list is stored
    // under (2000, 1).
    EXPECT_EQ(stoInt(0, 5).last(), QStringLiteral("13|QUERY SUCCESSIVA|4|1"));
    EXPECT_EQ(stoInt(2000, 1), testi(f->TabIntTmp().TutteLeRighe()));

    soloCampi(*f, {"CODICE"});
    premi(*f, "ButtonEseguiInterrogazione");
    // Level 1 queries the previous answer's table under the alias XX, not ORDINI.
    EXPECT_TRUE(f->TabRispTmp().SQL().contains(QStringLiteral("\"TMP_RSUCC0007_0000\" XX ")));
    EXPECT_EQ(RigheRisposta(f->TabRispTmp()), (QStringList{"1", "4"}));
    recorder.answer(false); // the level's layout
    premi(*f, "ButtonRitornaQuery");
    voce(*f, "Successiva");
    ASSERT_EQ(f->Livello(), 2);
    // Level 2 reads TMP_RSUCC0007_0001, so level n reads the table numbered n - 1. The row linking
    // level 1 to level 2 is appended as row 5 of level 1.
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM TMP_RSUCC0007_0001 ORDER BY 1")), (QStringList{"1", "4"}));
    EXPECT_EQ(stoInt(2000, 1).last(), QStringLiteral("5|QUERY SUCCESSIVA|4|2"));
    premi(*f, "ButtonEseguiInterrogazione");
    EXPECT_TRUE(f->TabRispTmp().SQL().contains(QStringLiteral("\"TMP_RSUCC0007_0001\" XX ")));
    recorder.answer(false);
    premi(*f, "ButtonRitornaQuery");
    // One layout question is asked per return from a run, and both were answered no.
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{domanda(kAspetto), domanda(kAspetto)}));
    recorder.clear();

    // F11 goes back, F12 forth on the stored levels; F11 does nothing at level 0.
    tasto(*f, Qt::Key_F11);
    EXPECT_EQ(f->Livello(), 1);
    EXPECT_TRUE(figlio<QLabel>(*f, "LabelF12")->isVisible());
    tasto(*f, Qt::Key_F12);
    EXPECT_EQ(f->Livello(), 2);
    tasto(*f, Qt::Key_F11);
    tasto(*f, Qt::Key_F11);
    EXPECT_EQ(f->Livello(), 0);
    tasto(*f, Qt::Key_F11);
    EXPECT_TRUE(f->isVisible());
    // Back at level 0 the list is the stored one, which still ends with its link to level 1.
    EXPECT_EQ(f->TabIntTmp().TutteLeRighe().back().Nome, QStringLiteral("QUERY SUCCESSIVA"));
    premi(*f, "ButtonChiudi");
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(StoricoTest, OnlyTheLastLevelCanBeRemoved)
{
    CreaTabelleStorico(tmp.db());
    SalvaQuerySuStorico(tmp.db(), 0, 5, {{1, "CODICE", 1, ""}, {2, "QUERY SUCCESSIVA", 4, "1"}});
    const std::vector<RigaCampo> livello1{
        {1, "QUERY PRECEDENTE", 4, "5"}, {2, "CODICE", 1, ""}, {3, "QUERY SUCCESSIVA", 4, "2"}};
    SalvaQuerySuStorico(tmp.db(), CodiceLivelli, 1, livello1);
    SalvaQuerySuStorico(tmp.db(), CodiceLivelli, 2, {{1, "QUERY PRECEDENTE", 4, "1"}, {2, "CODICE", 1, ""}});
    SalvaAspettoSuStorico(tmp.db(), CodiceLivelli, 2, {{1, "CODICE", 10, 1, 0, 0}});
    auto f = apriStorico();
    // Presses ButtonEliminaSuccessiva in the TElabAvanForm that ButtonElabAvanzate opens. The
    // handler is registered before the press because that form is modal.
    auto elimina = [&] {
        alProssimo<TElabAvanForm>([](TElabAvanForm &d) { premi(d, "ButtonEliminaSuccessiva"); });
        premi(*f, "ButtonElabAvanzate");
    };
    tasto(*f, Qt::Key_F12);
    ASSERT_EQ(f->Livello(), 1);
    // Level 1 still has level 2 after it, so removal is refused with a warning and nothing
    // changes.
    elimina();
    EXPECT_EQ(recorder.messages(),
              std::vector<RecordedMessage>{avviso("Attenzione: Si può eliminare soltanto l'ultima query successiva!")});
    EXPECT_EQ(f->Livello(), 1);
    EXPECT_EQ(stoInt(2000, 1), testi(livello1));
    recorder.clear();

    tasto(*f, Qt::Key_F12);
    ASSERT_EQ(f->Livello(), 2);
    // Level 2 is the last level: its rows and its layout are deleted, the form returns to level 1,
    // and level 1 loses its QUERY SUCCESSIVA row.
    elimina();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(f->Livello(), 1);
    EXPECT_EQ(stoInt(2000, 2), QStringList{});
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM STOASP")), QStringList{"0"});
    EXPECT_EQ(stoInt(2000, 1), (QStringList{"1|QUERY PRECEDENTE|4|5", "2|CODICE|1|"}));
    EXPECT_EQ(testi(f->TabIntTmp().TutteLeRighe()), stoInt(2000, 1));
    EXPECT_FALSE(figlio<QLabel>(*f, "LabelF12")->isVisible());
}

TEST_F(StoricoTest, TheLockHeldElsewhereStopsTheLevel)
{
    auto altro = tmp.attachAnother();
    // The other attachment takes the lock named QUERY_SUCC_0007 for the same user 7.
    db::TSemaforiSituazioni semaforo(*altro, kUtente);
    semaforo.CreaTabelle();
    ASSERT_TRUE(semaforo.Occupa(QStringLiteral("QUERY_SUCC_0007"), QStringLiteral("altra")));
    auto f = apriStorico();
    // With the lock held elsewhere, Successiva warns and stops before it makes the level table or
    // stores anything.
    voce(*f, "Successiva");
    EXPECT_EQ(recorder.messages(),
              std::vector<RecordedMessage>{avviso(
                  "ATTENZIONE: SI STA PROVANDO AD OPERARE CON LE QUERY SUCCESSIVE CON LO STESSO UTENTE SUGLI STESSI "
                  "ARCHIVI.\rQUESTA OPERATIVITA' NON E' AMMESSA E PROVOCA UN BLOCCO DI TUTTE LE SESSIONI "
                  "COINVOLTE.\rSI PREGA DI CHIUDERE TUTTE LE ISTANZE DEL GESTIONALE APERTE CON L'UTENTE CORRENTE E "
                  "POI DOPO AVERLE RIAPERTE DI OPERARE CON UNA SOLA DI ESSE CON LE QUERY SUCCESSIVE.")});
    EXPECT_EQ(f->Livello(), 0);
    EXPECT_EQ(tabelle(QStringLiteral("TMP_RSUCC0007_0000")), QStringList{});
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM STOINT")), QStringList{"0"});
}

// Reads the SEMAFORI_LOG entries of this user's lock in order, with HELD while no release time is
// written.
TEST_F(StoricoTest, TheLockIsHeldAboveLevelZeroOnly)
{
    const QString log = QStringLiteral("SELECT SITUAZIONEOCCUPATA, CASE WHEN DATAORALIBERAZIONE IS NULL THEN 'HELD' "
                                       "ELSE 'FREE' END FROM SEMAFORI_LOG WHERE SITUAZIONE = 'QUERY_SUCC_0007' "
                                       "ORDER BY ID");
    auto f = apriStorico();
    voce(*f, "Successiva");
    ASSERT_EQ(f->Livello(), 1);
    EXPECT_EQ(righe(log), QStringList{"0|HELD"});
    tasto(*f, Qt::Key_F11);
    ASSERT_EQ(f->Livello(), 0);
    // Going back to level 0 releases the lock, and F12 takes it again as a new log row.
    EXPECT_EQ(righe(log), QStringList{"0|FREE"});
    tasto(*f, Qt::Key_F12);
    ASSERT_EQ(f->Livello(), 1);
    // Destroying the form at level 1 releases the second hold as well.
    f.reset();
    EXPECT_EQ(righe(log), (QStringList{"0|FREE", "0|FREE"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(StoricoTest, WithTheArchiveOffNothingIsMadeOrLocked)
{
    // Opens the form with the fixture's apri, which in this test makes no STO or SEMAFORI tables
    // and holds no lock.
    const bool aperta = apri([&](TIBLQueryForm &f) {
        soloCampi(f, {"CODICE", "CLIENTE"});
        premi(f, "ButtonEseguiInterrogazione");
        premi(f, "ButtonRitornaQuery");
        premi(f, "ButtonChiudi");
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(aperta);
    EXPECT_EQ(tabelle(QStringLiteral("STO%")), QStringList{});
    // The run still makes its answer table, TMP_RSUCC0007_0001, and it is the only table with that
    // prefix.
    EXPECT_EQ(tabelle(QStringLiteral("TMP_RSUCC%")), QStringList{"TMP_RSUCC0007_0001"});
    EXPECT_EQ(tabelle(QStringLiteral("SEMAFORI%")), QStringList{});
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(StoricoTest, ALockThatCannotBeTakenGivesItsErrorAndNoLevel)
{
    // A lock table of another shape: the lock component fails with the engine's text.
    tmp.exec(QStringLiteral("CREATE TABLE SEMAFORI_SITUAZIONI (ALTRO Integer)"));
    QString atteso;
    try {
        db::TSemaforiSituazioni semaforo(tmp.db(), kUtente);
        semaforo.CreaTabelle();
        semaforo.Occupa(QStringLiteral("QUERY_SUCC_0007"), QStringLiteral("prova"));
    } catch (const db::DbError &e) {
        // The text of the database error is captured once, so the form is expected to show the
        // same text as its error.
        atteso = e.message();
    }
    ASSERT_FALSE(atteso.isEmpty());
    auto f = apriStorico();
    voce(*f, "Successiva");
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{errore(atteso)});
    EXPECT_EQ(f->Livello(), 0);
    EXPECT_EQ(tabelle(QStringLiteral("TMP_RSUCC0007_0000")), QStringList{});
}

// Running sums answer from a table in memory: the level's table is filled row by row.
TEST_F(StoricoTest, ALevelOnRunningSums)
{
    auto f = apriStorico();
    soloCampi(*f, {"CODICE", "IMPORTO"});
    // Row 5 gets a calculated running sum named PROG, ordered by CODICE.
    f->TabIntTmp().ScriviCondizione(5, QStringLiteral("(CALC (SOMMAPROG(IMPORTO, CODICE)) AS PROG)"));
    voce(*f, "Successiva");
    EXPECT_TRUE(recorder.messages().empty());
    ASSERT_EQ(f->Livello(), 1);
    // Each PROG is the previous sum plus IMPORTO: 100, then 100 + 250.5 = 350.5, then 430.5, 470.5
    // and 480.5. The sums reach the level table row by row.
    EXPECT_EQ(righe(QStringLiteral("SELECT CODICE, IMPORTO, PROG FROM TMP_RSUCC0007_0000 ORDER BY 1")),
              (QStringList{"1|100|100", "2|250.5|350.5", "3|80|430.5", "4|40|470.5", "5|10|480.5"}));
    EXPECT_EQ(testi(f->TabIntTmp().TutteLeRighe()),
              (QStringList{"1|QUERY PRECEDENTE|4|5", "2|CODICE|1|", "3|IMPORTO|1|", "4|PROG|1|"}));
}

class QueryCollegate : public StoricoTest
{
protected:
    // Creates only the STOQUER table from the external schema statements, plus the archive tables,
    // and maps the codes 42 and 43 to the tables COLLEGATA42 and COLLEGATA43.
    QueryCollegate()
    {
        for (const QString &st : schema::externalTablesStatements())
            if (st.startsWith(QLatin1String("CREATE TABLE STOQUER")))
                tmp.exec(st);
        CreaTabelleStorico(tmp.db());
        tmp.exec({QStringLiteral("INSERT INTO STOQUER (CODICE, TABELLA, PERCORSO) VALUES (42, 'COLLEGATA42', 'Q')"),
                  QStringLiteral("INSERT INTO STOQUER (CODICE, TABELLA, PERCORSO) VALUES (43, 'COLLEGATA43', 'Q')")});
        // 42: open orders, then the level keeps those of a "calcio" customer.
        SalvaQuerySuStorico(tmp.db(), 0, 42,
                            {{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, ""}, {3, "STATO", 0, "APERTO"},
                             {4, "QUERY SUCCESSIVA", 4, "7"}});
        // Level 7 keeps the rows of the first answer whose CLIENTE matches calcio.
        SalvaQuerySuStorico(tmp.db(), CodiceLivelli, 7,
                            {{1, "QUERY PRECEDENTE", 4, "42"}, {2, "CODICE", 1, ""}, {3, "CLIENTE", 1, "calcio"}});
        // 43: its level reads a column the first answer lacks.
        SalvaQuerySuStorico(tmp.db(), 0, 43, {{1, "CODICE", 1, ""}, {2, "QUERY SUCCESSIVA", 4, "8"}});
        // Level 8 reads CLIENTE, which the answer of code 43 does not include because it lists
        // only CODICE.
        SalvaQuerySuStorico(tmp.db(), CodiceLivelli, 8, {{1, "QUERY PRECEDENTE", 4, "43"}, {2, "CLIENTE", 1, ""}});
    }

    // Builds a three-row list whose second row carries Condizione as a linked-query code, and
    // returns what TestQueryCollegate reports for it.
    bool controlla(const QString &Condizione)
    {
        db::Transaction tr(tmp.db(), db::kConcurrencyNowait);
        TListaCampi lista;
        {
            // The rows are appended inside a Caricamento scope that ends before the list is handed
            // to TMotoreQuery.
            TListaCampi::Caricamento c(lista);
            lista.Appendi({1, "CODICE", 1, ""});
            lista.Appendi({2, "XXXXXXXX.XXX", mostra::TestataLeft, Condizione});
            lista.Appendi({3, "CLIENTI = A", mostra::TestataLeft, ""});
        }
        TMotoreQuery motore(kUtente, tr, lista, QStringLiteral("ORDINI"), 0, QStringLiteral("DITTA"), lavoro.path(),
                            QStringLiteral("BIN"));
        return motore.TestQueryCollegate(lista, QStringLiteral("ARCHIVIO\\"));
    }
};

TEST_F(QueryCollegate, TheLinkedQueryFillsItsTableOnce)
{
    EXPECT_TRUE(controlla(QStringLiteral("0042")));
    // Code 42 fills COLLEGATA42 with the level's result and leaves the first answer in RSUCC4200.
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM COLLEGATA42")), QStringList{"4|Calcio Club"});
    EXPECT_EQ(righe(QStringLiteral("SELECT * FROM RSUCC4200 ORDER BY 1")),
              (QStringList{"1|Rossi Mario", "4|Calcio Club"}));
    tmp.exec(QStringLiteral("DELETE FROM COLLEGATA42"));
    // After the table is emptied a second check succeeds without filling it again, so the linked
    // query is run only while its table does not exist.
    EXPECT_TRUE(controlla(QStringLiteral("0042")));
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM COLLEGATA42")), QStringList{"0"});
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(QueryCollegate, ACodeThatLeadsNowhereFailsWithTheMessage)
{
    const RecordedMessage collegate = errore(QStringLiteral("Errore di esecuzione query collegate"));
    // A non-numeric code, a code missing from STOQUER, an empty code and code 0 each fail with a
    // single general message.
    for (const char *codice : {"00AB", "0099", "", "0000"}) {
        recorder.clear();
        EXPECT_FALSE(controlla(QString::fromLatin1(codice))) << codice;
        EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{collegate}) << codice;
    }
    recorder.clear();
    // Code 43 fails inside its level, so the specific error comes before the general one, and
    // COLLEGATA43 is never created.
    EXPECT_FALSE(controlla(QStringLiteral("0043")));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{errore(QStringLiteral("Errore in esecuzione della query collegata")),
                                            collegate}));
    EXPECT_EQ(tabelle(QStringLiteral("COLLEGATA43")), QStringList{});
}

TEST_F(QueryCollegate, AFailingLinkedQueryStopsTheRun)
{
    // A stored list whose row with Mostra 9 carries the failing code 0043.
    std::vector<RigaCampo> stored{{1, "CODICE", 1, ""}, {2, "XXXXXXXX.XXX", 9, "0043"}};
    SalvaQuerySuStorico(tmp.db(), 0, 5, stored);
    auto f = apriStorico();
    premi(*f, "ButtonEseguiInterrogazione");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{errore(QStringLiteral("Errore in esecuzione della query collegata")),
                                            errore(QStringLiteral("Errore di esecuzione query collegate"))}));
    // The failed linked query stops the run: no answer is shown and the answer table is not
    // opened.
    EXPECT_FALSE(risposta(*f)->isVisible());
    EXPECT_FALSE(f->TabRispTmp().Active());
}

TEST_F(StoricoTest, TheStoredLayoutIsAppliedAfterARun)
{
    CreaTabelleStorico(tmp.db());
    SalvaQuerySuStorico(tmp.db(), 0, 5, {{1, "CODICE", 1, ""}, {2, "CLIENTE", 1, ""}, {3, "STATO", 1, ""}});
    // Sort code for a descending order on the field, stored as STATO's RAGGRUPPA in the layout.
    const int decrescente = CodiceAggiornato(0, 1, true, false);
    // Each layout row holds the field number, name, width, visibility, position and grouping.
    // CLIENTE is hidden, STATO moves to position 0, and CODICE moves to position 2.
    SalvaAspettoSuStorico(tmp.db(), 0, 5,
                          {{1, "CODICE", 8, 1, 2, 0}, {2, "CLIENTE", 20, 0, 1, 0}, {3, "STATO", 12, 1, 0, decrescente}});
    auto f = apriStorico();
    premi(*f, "ButtonEseguiInterrogazione");
    ASSERT_TRUE(risposta(*f)->isVisible());
    QTableView &g = *risposta(*f);
    EXPECT_FALSE(g.isColumnHidden(0));
    EXPECT_TRUE(g.isColumnHidden(1));
    EXPECT_EQ(g.horizontalHeader()->visualIndex(2), 0);
    EXPECT_EQ(g.horizontalHeader()->visualIndex(0), 2);
    // The last three parts of the answer's SQL add the descending sort on column 3, STATO, and the
    // engine records that it added the ORDER BY.
    EXPECT_EQ(f->TabRispTmp().SQL().mid(f->TabRispTmp().SQL().size() - 3),
              (QStringList{"ORDER BY", "3", "DESCENDING"}));
    EXPECT_TRUE(f->Motore()->OrderByAggiunto);
    EXPECT_EQ(RigheRisposta(f->TabRispTmp()).first(), QStringLiteral("2|D'ANGELO CLIENTE|STATO"));
    // As stored: nothing to ask on the way back nor on closing.
    premi(*f, "ButtonRitornaQuery");
    premi(*f, "ButtonChiudi");
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
