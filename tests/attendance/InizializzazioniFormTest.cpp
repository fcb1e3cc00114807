/*
 * Drives the settings window through its widgets over a temporary main database. The fixture fills
 * vehicles, justification codes and some TABX settings, including one non-numeric number and one
 * unknown code. It opens the window for the demo user and keeps TABX as found, so each test can
 * compare what OK or Cancel stored against that snapshot. Messages are recorded rather than shown,
 * and the tests check both their text and whether the window closed. Widgets are looked up by
 * object name.
 */
#include "attendance/InizializzazioniForm.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "schema/ExternalTables.h"
#include "grid/KVTGrid.h"
#include "support/SelectRows.h"
#include "support/SiblingStandIn.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace melvorn;
using attendance::TInizializzazioniForm;
using messages::Kind;
using messages::RecordedMessage;

namespace {

// The six code rows, in the order Ok checks them.
const char *const kCodici[] = {"CodVeicGen",      "CodGiustStraordinari",     "CodGiustRitardo",
                               "CodGiustAssenza", "CodGiustFestivitaGoduta", "CodGiustFestivitaNonGoduta"};

// The window over a main database with vehicles, justification codes and a
// few stored settings, opened for the demo user as an entry point would.
class InizializzazioniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The variable points to the temporary host folder for the whole test and is cleared in
        // TearDown.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        // The external tables, RET_VEICOLI and ZEMDIP_GIUST among them, and the grid's tables must
        // exist before the inserts below.
        archivio.applyExternalTables();
        TKVTGrid::CreaTabelle(archivio.db());
        // MelvornMinutiTolleranza holds non-numeric text and MelvornCodGiustRitardo holds a code
        // missing from ZEMDIP_GIUST. FER is a justification code that no setting uses.
        archivio.exec({
            QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES ('AB123CD', 'Fiat Ducato 2.3')"),
            QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES ('CD456EF', 'Iveco Daily')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('STR', 'Straordinario')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('RIT', 'Ritardo')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('ASS', 'Assenza non giustificata')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('FEG', 'Festività goduta')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('FNG', 'Festività non goduta')"),
            QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES ('FER', 'Ferie')"),
            QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'MelvornCodVeicGen', 'AB123CD')"),
            QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'MelvornMinutiStep', '30')"),
            QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'MelvornMinutiTolleranza', 'abc')"),
            QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'MelvornCodGiustStraordinari', 'STR')"),
            QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'MelvornCodGiustRitardo', 'XXX')"),
        });
        demo::createUsersDatabase(host.path() + QStringLiteral("/user/user.fdb"), archivio.path(),
                                  host.path() + QStringLiteral("/bin"), host.path() + QStringLiteral("/tmp"));
        tabX = std::make_unique<TTabXForm>();
        tabX->SetUserPerNum(demo::kDemoUser);
        dataModule = std::make_unique<TDataModuleMelvorn>(nullptr, *tabX);
        ASSERT_TRUE(tabX->IBDatabase1.isConnected());
        // The window is built only once the data module is connected, and it is shown so that
        // isVisible tells whether OK or Cancel closed it.
        finestra = std::make_unique<TInizializzazioniForm>(*dataModule);
        finestra->show();
        prima = tabx();
    }
    void TearDown() override
    {
        // The window goes first, then the data module and the context it uses, and the variable is
        // cleared last.
        finestra.reset();
        dataModule.reset();
        tabX.reset();
        qunsetenv("MELVORN_HOST_DIR");
    }

    template<class W>
    W *widget(const QString &nome) const
    {
        // findChild searches all descendants by object name. A null result fails the expectation
        // with the name and is still returned as is.
        W *w = finestra->findChild<W *>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    QLineEdit *edit(const char *codice) const { return widget<QLineEdit>(QStringLiteral("Edit") + QLatin1String(codice)); }
    QString descrizione(const char *codice) const
    {
        return widget<QLabel>(QStringLiteral("Static") + QLatin1String(codice))->text();
    }
    QSpinBox *spin(const char *nome) const { return widget<QSpinBox>(QString::fromLatin1(nome)); }
    void premi(const QString &nome) const { widget<QPushButton>(nome)->click(); }
    void ok() const { premi(QStringLiteral("ButtonOk")); }

    // Every TABX row as NOME|TESTO|UTENTE, by name.
    QStringList tabx()
    {
        // NULL columns read as <null>, which keeps an empty TESTO apart from a missing one, as in
        // "MelvornCodGiustRitardo||<null>".
        return test::selectRows(archivio.db(), QStringLiteral("SELECT NOME, TESTO, UTENTE FROM TABX ORDER BY NOME"),
                                QStringLiteral("<null>"));
    }

    QTemporaryDir host;
    test::TempDatabase archivio;
    messages::ScopedMessageRecorder recorder;
    std::unique_ptr<TTabXForm> tabX;
    std::unique_ptr<TDataModuleMelvorn> dataModule;
    std::unique_ptr<TInizializzazioniForm> finestra;
    QStringList prima; // TABX as the window found it
};

TEST_F(InizializzazioniTest, ShowsTheStoredSettingsWithTheirDescriptions)
{
    EXPECT_EQ(finestra->windowTitle(), QStringLiteral("Inizializzazioni - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    auto *pagine = widget<QTabWidget>(QStringLiteral("PageControl"));
    ASSERT_EQ(pagine->count(), 2);
    EXPECT_EQ(pagine->tabText(0), QStringLiteral("Custom rettifiche"));
    EXPECT_EQ(pagine->tabText(1), QStringLiteral("Rilevazione presenze"));
    EXPECT_EQ(widget<QPushButton>(QStringLiteral("BtnCodVeicGen"))->text(), QStringLiteral("Codice veicolo generico"));
    EXPECT_EQ(widget<QPushButton>(QStringLiteral("BtnCodGiustFestivitaNonGoduta"))->text(),
              QStringLiteral("Giustificativo festività non goduta"));

    EXPECT_EQ(edit("CodVeicGen")->text(), QStringLiteral("AB123CD"));
    EXPECT_EQ(descrizione("CodVeicGen"), QStringLiteral("Fiat Ducato 2.3"));
    EXPECT_EQ(spin("SpinMinutiStep")->value(), 30);
    // 7 is what the window shows when the stored text does not parse as a number.
    EXPECT_EQ(spin("SpinMinutiTolleranza")->value(), 7); // stored as "abc"
    EXPECT_EQ(edit("CodGiustStraordinari")->text(), QStringLiteral("STR"));
    EXPECT_EQ(descrizione("CodGiustStraordinari"), QStringLiteral("Straordinario"));
    EXPECT_EQ(edit("CodGiustRitardo")->text(), QStringLiteral("XXX"));
    EXPECT_EQ(descrizione("CodGiustRitardo"), QString()); // not found
    EXPECT_EQ(edit("CodGiustAssenza")->text(), QString());
    EXPECT_EQ(descrizione("CodGiustAssenza"), QString());
    // Loading non-numeric or unknown stored values raises no message.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(InizializzazioniTest, TheDescriptionFollowsTheTypingAfterAPause)
{
    QLineEdit *assenza = edit("CodGiustAssenza");
    // The code is typed in two bursts and the label is checked before any wait lets a timer fire,
    // so it must still be empty.
    QTest::keyClicks(assenza, QStringLiteral("AS"));
    QTest::keyClicks(assenza, QStringLiteral("S"));
    EXPECT_EQ(descrizione("CodGiustAssenza"), QString()); // not before the pause
    // qWaitFor runs the event loop for up to 2000 ms until the lookup fills the label.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !descrizione("CodGiustAssenza").isEmpty(); }, 2000));
    EXPECT_EQ(descrizione("CodGiustAssenza"), QStringLiteral("Assenza non giustificata"));

    // Deleting a letter leaves "AS", which has no description, so the label empties again.
    QTest::keyClick(assenza, Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return descrizione("CodGiustAssenza").isEmpty(); }, 2000));
}

TEST_F(InizializzazioniTest, EmptyCodesAreStoredWithoutChecks)
{
    // Clearing all six codes, the stored unknown XXX included, leaves no code to look up.
    for (const char *codice : kCodici)
        edit(codice)->clear();
    spin("SpinMinutiStep")->setValue(20);
    spin("SpinMinutiTolleranza")->setValue(0);
    ok();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_FALSE(finestra->isVisible());
    // Codes that already had a row keep it with an empty TESTO, while codes without one get a new
    // row with NULL TESTO. UTENTE stays NULL in every row.
    EXPECT_EQ(tabx(), (QStringList{
                          QStringLiteral("MelvornCodGiustAssenza|<null>|<null>"),
                          QStringLiteral("MelvornCodGiustFestivitaGoduta|<null>|<null>"),
                          QStringLiteral("MelvornCodGiustFestivitaNonGoduta|<null>|<null>"),
                          QStringLiteral("MelvornCodGiustRitardo||<null>"),
                          QStringLiteral("MelvornCodGiustStraordinari||<null>"),
                          QStringLiteral("MelvornCodVeicGen||<null>"),
                          QStringLiteral("MelvornMinutiStep|20|<null>"),
                          QStringLiteral("MelvornMinutiTolleranza|0|<null>"),
                      }));
}

TEST_F(InizializzazioniTest, AWrongCodeStopsTheSaveAndStoresNothing)
{
    // Each case types some codes over the stored ones and expects exactly one warning. The warning
    // names the first wrong code in kCodici order, the window stays open and TABX is unchanged.
    const struct
    {
        std::vector<std::pair<const char *, const char *>> codici; // typed over the stored ones
        const char *messaggio;
    } casi[] = {
        {{{"CodGiustRitardo", "RIT"}, {"CodVeicGen", "ZZ999ZZ"}}, "Codice veicolo generico \"ZZ999ZZ\" non trovato"},
        {{{"CodGiustRitardo", "RIT"}, {"CodGiustStraordinari", "str"}}, "Codice giustificativo straordinari \"str\" non trovato"},
        {{}, "Codice giustificativo ritardo \"XXX\" non trovato"}, // as stored
        {{{"CodGiustRitardo", "RIT"}, {"CodGiustAssenza", "AS"}, {"CodGiustFestivitaGoduta", "F"}},
         "Codice giustificativo assenza \"AS\" non trovato"},
        {{{"CodGiustRitardo", "RIT"}, {"CodGiustFestivitaGoduta", "FE"}}, "Codice giustificativo festività goduta \"FE\" non trovato"},
        {{{"CodGiustRitardo", "RIT"}, {"CodGiustFestivitaNonGoduta", "FNG'"}},
         "Codice giustificativo festività non goduta \"FNG'\" non trovato"},
    };
    // RIT replaces the stored XXX in every case but the third, so XXX is not the code that fails
    // first. In the fourth case both AS and F are wrong and only AS, earlier in the order, is
    // reported. "str" shows the match is case-sensitive, and "FNG'" is reported exactly as typed.
    for (const auto &c : casi) {
        SCOPED_TRACE(c.messaggio);
        for (const auto &[codice, valore] : c.codici)
            edit(codice)->setText(QString::fromUtf8(valore));
        // Changing the step as well shows that no setting is stored when a code fails.
        spin("SpinMinutiStep")->setValue(45);
        recorder.clear();
        ok();
        // The warning has the caption Attenzione and the text "Operazione non consentita" followed
        // by CR LF and the detail.
        EXPECT_EQ(recorder.messages(),
                  (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                                 QStringLiteral("Operazione non consentita\r\n") + QString::fromUtf8(c.messaggio)}}));
        EXPECT_TRUE(finestra->isVisible());
        EXPECT_EQ(tabx(), prima);
        // Clearing the typed codes and restoring XXX makes the next case start with only its own
        // codes plus the stored unknown one.
        for (const auto &[codice, valore] : c.codici)
            edit(codice)->setText(QString());
        edit("CodGiustRitardo")->setText(QStringLiteral("XXX"));
    }
}

TEST_F(InizializzazioniTest, GoodCodesAreStored)
{
    const std::pair<const char *, const char *> codici[] = {
        {"CodVeicGen", "CD456EF"}, {"CodGiustStraordinari", "STR"}, {"CodGiustRitardo", " RIT "},
        {"CodGiustAssenza", "ASS"}, {"CodGiustFestivitaGoduta", "FEG"}, {"CodGiustFestivitaNonGoduta", "FNG"},
    };
    // Every code is valid here, so OK stores all eight settings and closes the window.
    for (const auto &[codice, valore] : codici)
        edit(codice)->setText(QString::fromLatin1(valore));
    spin("SpinMinutiStep")->setValue(10);
    spin("SpinMinutiTolleranza")->setValue(3);
    ok();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_FALSE(finestra->isVisible());
    EXPECT_EQ(tabx(), (QStringList{
                          QStringLiteral("MelvornCodGiustAssenza|ASS|<null>"),
                          QStringLiteral("MelvornCodGiustFestivitaGoduta|FEG|<null>"),
                          QStringLiteral("MelvornCodGiustFestivitaNonGoduta|FNG|<null>"),
                          QStringLiteral("MelvornCodGiustRitardo|RIT|<null>"), // blanks around a code are typing slips
                          QStringLiteral("MelvornCodGiustStraordinari|STR|<null>"),
                          QStringLiteral("MelvornCodVeicGen|CD456EF|<null>"),
                          QStringLiteral("MelvornMinutiStep|10|<null>"),
                          QStringLiteral("MelvornMinutiTolleranza|3|<null>"),
                      }));
}

TEST_F(InizializzazioniTest, StepAndToleranceStayWithin16Bits)
{
    for (const char *nome : {"SpinMinutiStep", "SpinMinutiTolleranza"}) {
        SCOPED_TRACE(nome);
        QSpinBox *s = spin(nome);
        s->selectAll();
        // Typing 70000 must be held within the spin box's range; only the upper bound of 65535 is
        // checked.
        QTest::keyClicks(s, QStringLiteral("70000"));
        s->interpretText();
        EXPECT_LE(s->value(), 65535);
        // setValue clamps to the range from 0 to 65535 at both ends.
        s->setValue(-5);
        EXPECT_EQ(s->value(), 0);
        s->setValue(65535);
        EXPECT_EQ(s->value(), 65535);
    }
    // Clearing the stored XXX lets OK through, so the two maxima reach TABX.
    edit("CodGiustRitardo")->clear();
    ok();
    const QStringList dopo = tabx();
    EXPECT_TRUE(dopo.contains(QStringLiteral("MelvornMinutiStep|65535|<null>")));
    EXPECT_TRUE(dopo.contains(QStringLiteral("MelvornMinutiTolleranza|65535|<null>")));
}

TEST_F(InizializzazioniTest, AFailedWriteIsShownAndTheWindowStaysOpen)
{
    edit("CodGiustRitardo")->setText(QStringLiteral("RIT"));
    spin("SpinMinutiTolleranza")->setValue(9);

    // Another user is saving the same setting.
    auto altro = archivio.attachAnother();
    // The other transaction stays open and holds its update on the tolerance row until the
    // rollback below, so the window's write of that row conflicts.
    auto transazione = std::make_unique<db::Transaction>(*altro);
    transazione->start();
    db::Statement(*transazione, QStringLiteral("UPDATE TABX SET TESTO='8' WHERE NOME='MelvornMinutiTolleranza'")).execute();

    ok();
    // ErroreTabX keeps the database error text, which the error message repeats after the
    // setting's name.
    EXPECT_TRUE(tabX->ErroreTabX().contains(QStringLiteral("update conflicts with concurrent update"))) << tabX->ErroreTabX().toStdString();
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Error, QStringLiteral("Errore"),
                   QStringLiteral("Operazione fallita\r\n\r\nImpostazione \"MelvornMinutiTolleranza\" non salvata:\r\n")
                       + tabX->ErroreTabX()}}));
    // The typed values stay in the inputs after the failure, so OK can simply be pressed again.
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_EQ(spin("SpinMinutiTolleranza")->value(), 9);
    EXPECT_EQ(edit("CodGiustRitardo")->text(), QStringLiteral("RIT"));
    // What came before it in the order is stored; what follows is not.
    const QStringList dopo = tabx();
    EXPECT_TRUE(dopo.contains(QStringLiteral("MelvornMinutiTolleranza|abc|<null>")));
    // The code setting comes after the failed tolerance, so its typed RIT has not been stored yet.
    EXPECT_TRUE(dopo.contains(QStringLiteral("MelvornCodGiustRitardo|XXX|<null>")));

    // Once the other user gives up, Ok stores everything.
    transazione->rollback();
    recorder.clear();
    // With the conflict gone, the same typed values are saved in full, with no new message.
    ok();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_FALSE(finestra->isVisible());
    const QStringList salvate = tabx();
    EXPECT_TRUE(salvate.contains(QStringLiteral("MelvornMinutiTolleranza|9|<null>")));
    EXPECT_TRUE(salvate.contains(QStringLiteral("MelvornCodGiustRitardo|RIT|<null>")));
}

TEST_F(InizializzazioniTest, CancelStoresNothing)
{
    // A code and a number are both changed before Cancel, so the snapshot check covers both kinds
    // of input.
    edit("CodVeicGen")->setText(QStringLiteral("CD456EF"));
    spin("SpinMinutiStep")->setValue(5);
    premi(QStringLiteral("ButtonCancel"));
    EXPECT_FALSE(finestra->isVisible());
    EXPECT_EQ(tabx(), prima);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(InizializzazioniTest, CodeButtonsSearchTheirTables)
{
    // As the test uses it, the program installed in the host folder answers each search with the
    // set code and records every request it gets.
    ASSERT_TRUE(test::installaKampel(test::kKampelRegistra, host.path()));
    test::KampelRegistra kampel(host.path(), QStringLiteral("CD456EF"));
    premi(QStringLiteral("BtnCodVeicGen"));
    EXPECT_EQ(edit("CodVeicGen")->text(), QStringLiteral("CD456EF"));
    EXPECT_EQ(descrizione("CodVeicGen"), QStringLiteral("Iveco Daily"));

    kampel.setResult({}); // nothing chosen: the code stays
    premi(QStringLiteral("BtnCodGiustStraordinari"));
    EXPECT_EQ(edit("CodGiustStraordinari")->text(), QStringLiteral("STR"));
    EXPECT_EQ(descrizione("CodGiustStraordinari"), QStringLiteral("Straordinario"));

    kampel.setResult(QStringLiteral("FER"));
    premi(QStringLiteral("BtnCodGiustFestivitaGoduta"));
    EXPECT_EQ(edit("CodGiustFestivitaGoduta")->text(), QStringLiteral("FER"));
    EXPECT_EQ(descrizione("CodGiustFestivitaGoduta"), QStringLiteral("Ferie"));

    // Each button sends one request of this shape, differing in the table and two situation
    // numbers. The vehicle button uses RET_VEICOLI with 11 and 10, and both justification buttons
    // use ZEMDIP_GIUST with 20 and 19.
    const QString richiesta = QStringLiteral(
        "user=1 zero=0 resultSize=65536\n"
        "<KVTForm><NomeTabella>%1</NomeTabella><CodiceProgetto>534</CodiceProgetto>"
        "<SituazioneKVTGrid>%2</SituazioneKVTGrid><CodiceProgettoForm>0</CodiceProgettoForm>"
        "<SituazioneForm>%3</SituazioneForm><CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>Codice</Etichetta>"
        "</CampoRic><CampoRic><Nome>DESCRIZIONE</Nome><Etichetta>Descrizione</Etichetta></CampoRic></CampiRic>"
        "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></KVTForm>\n");
    const QString giustificativi = richiesta.arg(QStringLiteral("ZEMDIP_GIUST")).arg(20).arg(19);
    // The requests are concatenated in the order the buttons were pressed, including the search in
    // which nothing was chosen.
    EXPECT_EQ(kampel.calls(), richiesta.arg(QStringLiteral("RET_VEICOLI")).arg(11).arg(10) + giustificativi + giustificativi);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(tabx(), prima); // nothing stored before Ok
}

} // namespace
