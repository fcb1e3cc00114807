// The attendance control window and its import and export dialogs, driven
// offscreen over a real main database and call context.

#include "attendance/PresenzeControlForm.h"
#include "attendance/PresenzeExportForm.h"
#include "attendance/FinestrePresenzeFixture.h"
#include "attendance/PresenzeImportForm.h"
#include "attendance/TRORAPROFileWriter.h"
#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/DbRoutines.h"
#include "dialogs/FrameDialog.h"
#include "dialogs/SelectDirectoryForm.h"
#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "grid/RKVTGridForm.h"
#include "host/DemoData.h"
#include "platform/MessageRecorder.h"
#include "support/SiblingStandIn.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace melvorn;
using namespace melvorn::attendance;
using messages::Kind;
using messages::RecordedMessage;
using Messaggi = std::vector<RecordedMessage>;
using test::contenuto;
using test::spuntati;
using test::testi;

namespace {

// December 2024: the dialogs open with year 2024, index 24 of a list starting at 2000, and month
// Dicembre, index 11.
const TAnnoMese kDicembre(2024, 12);

// The dialogs and the window opened inside the test, messages recorded.
class FinestrePresenze : public test::FinestrePresenzeTest
{
protected:
    void TearDown() override
    {
        // The window is built on the fixture's tabX or dataModule, so it is destroyed before the
        // base TearDown runs.
        finestra.reset();
        FinestrePresenzeTest::TearDown();
    }

    template<class W>
    W *widget(const QString &nome) const
    {
        // Found by object name at any depth; when missing, a failure naming the widget is recorded
        // and null is returned.
        W *w = finestra->findChild<W *>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    QComboBox *combo(const char *nome) const { return widget<QComboBox>(QString::fromLatin1(nome)); }
    void premi(const char *nome) const { widget<QPushButton>(QString::fromLatin1(nome))->click(); }
    // The dialog counts as busy while it has a TFrameDialog child, the overlay shown during a run.
    bool occupata() const { return !finestra->findChildren<dialogs::TFrameDialog *>().isEmpty(); }

    template<class F>
    F &apri(std::unique_ptr<F> f)
    {
        // The typed reference is taken before the move empties f; assigning finestra destroys any
        // window opened before.
        F &aperta = *f;
        finestra = std::move(f);
        finestra->show();
        return aperta;
    }

    // Messages are recorded instead of shown; answer sets the reply to the questions that follow.
    messages::ScopedMessageRecorder recorder;
    std::unique_ptr<QWidget> finestra;
};

// ---------------------------------------------------------------- import

using ImportDialog = FinestrePresenze;

TEST_F(ImportDialog, ListsEveryEmployeeUntickedAndTicksByTheButtons)
{
    apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    EXPECT_EQ(finestra->windowTitle(), QStringLiteral("Import rilevazioni"));
    const QStringList anni = testi(*combo("ComboAnno"));
    EXPECT_EQ(anni.first(), QStringLiteral("2000"));
    EXPECT_EQ(anni.last(), QString::number(QDate::currentDate().year()));
    // Years run from 2000 to the current year, so in 2025 there are 26 entries.
    EXPECT_EQ(anni.size(), QDate::currentDate().year() - 1999);
    EXPECT_EQ(testi(*combo("ComboMese")),
              (QStringList{"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto",
                           "Settembre", "Ottobre", "Novembre", "Dicembre"}));
    EXPECT_EQ(combo("ComboAnno")->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(combo("ComboMese")->currentText(), QStringLiteral("Dicembre"));

    auto *lista = widget<QListWidget>(QStringLiteral("CheckListDipendenti"));
    EXPECT_EQ(testi(*lista), (QStringList{"Bianchi Gina", "Neri Luca", "Rossi Mario", "Verdi Anna"}));
    EXPECT_EQ(spuntati(*lista), QStringList());
    premi("ButtonTutti");
    EXPECT_EQ(spuntati(*lista), testi(*lista));
    premi("ButtonNessuno");
    EXPECT_EQ(spuntati(*lista), QStringList());
    // Verdi Anna is the only employee this button leaves unticked.
    premi("ButtonSoloAttivi");
    EXPECT_EQ(spuntati(*lista), (QStringList{"Bianchi Gina", "Neri Luca", "Rossi Mario"}));
    // A click and then a double click on a row flip its tick once: Bianchi, at row 0, goes from
    // ticked to unticked and Verdi, at row 3, from unticked to ticked.
    for (int riga : {0, 3}) {
        const QPoint punto = lista->visualItemRect(lista->item(riga)).center();
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, punto);
    }
    EXPECT_EQ(spuntati(*lista), (QStringList{"Neri Luca", "Rossi Mario", "Verdi Anna"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ImportDialog, RefusesWhatCannotBeImportedAndWritesNothing)
{
    // ID 4 is Neri Luca, so the last case below has an employee without a user name.
    tmp.exec(QStringLiteral("UPDATE ZEMDIP SET NOMEUTENTE=NULL WHERE ID=4"));
    apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    auto *lista = widget<QListWidget>(QStringLiteral("CheckListDipendenti"));
    const struct
    {
        // An index of -1 leaves the combo with no selection.
        int anno, mese; // combo indexes
        QStringList spunta;
        const char *messaggio;
    } casi[] = {
        {-1, 11, {"Rossi Mario"}, "Anno non specificato"},
        {24, -1, {"Rossi Mario"}, "Mese non specificato"},
        {24, 11, {}, "Nessun dipendente specificato"},
        {24, 11, {"Rossi Mario", "Neri Luca"}, "Dipendente Neri Luca - NomeUtente non valorizzato"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.messaggio);
        combo("ComboAnno")->setCurrentIndex(c.anno);
        combo("ComboMese")->setCurrentIndex(c.mese);
        // Ticks exactly the employees of the case and unticks every other one.
        for (int i = 0; i < lista->count(); ++i)
            lista->item(i)->setCheckState(c.spunta.contains(lista->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        // Cleared before each press, so only that press's message is compared.
        recorder.clear();
        premi("ButtonOk");
        // Every refusal is a single Warning whose text is "Operazione non consentita" and the
        // reason on the next line.
        EXPECT_EQ(recorder.messages(), (Messaggi{{Kind::Warning, QStringLiteral("Attenzione"),
                                                  QStringLiteral("Operazione non consentita\r\n")
                                                      + QString::fromUtf8(c.messaggio)}}));
        // A refused run leaves the dialog on its input page, not busy and still open.
        EXPECT_EQ(widget<QStackedWidget>(QStringLiteral("Notebook"))->currentWidget()->objectName(),
                  QStringLiteral("PaginaInput"));
        EXPECT_FALSE(occupata());
        EXPECT_TRUE(finestra->isVisible());
    }
    // No refused attempt wrote any row.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE")), QStringList{"0"});
}

TEST_F(ImportDialog, ImportsAfterTheQuestionAndShowsTheLog)
{
    // Two closed ranges on the 2nd and an open one on the 3rd; only the open one produces a log
    // line.
    lettura(rossi.NomeUtente, QDate(2024, 12, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));
    lettura(rossi.NomeUtente, QDate(2024, 12, 2), QStringLiteral("13:00"), QStringLiteral("17:00"));
    lettura(rossi.NomeUtente, QDate(2024, 12, 3), QStringLiteral("08:00"), QString()); // never closed
    auto &dialogo = apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    auto *lista = widget<QListWidget>(QStringLiteral("CheckListDipendenti"));
    // The list is alphabetical: index 0 is Bianchi and index 2 is Rossi.
    lista->item(0)->setCheckState(Qt::Checked); // Bianchi
    lista->item(2)->setCheckState(Qt::Checked); // Rossi

    const RecordedMessage domanda{Kind::Confirmation, QStringLiteral("Conferma"), QStringLiteral("Avviare l'import?")};
    // Answering No to the question writes nothing and keeps the input page.
    recorder.answer(false);
    premi("ButtonOk");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda});
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE")), QStringList{"0"});
    EXPECT_EQ(widget<QStackedWidget>(QStringLiteral("Notebook"))->currentWidget()->objectName(),
              QStringLiteral("PaginaInput"));

    recorder.clear();
    recorder.answer(true);
    premi("ButtonOk");
    EXPECT_EQ(recorder.messages(), Messaggi{domanda});
    EXPECT_FALSE(occupata());
    EXPECT_EQ(widget<QStackedWidget>(QStringLiteral("Notebook"))->currentWidget()->objectName(),
              QStringLiteral("PaginaLog"));
    EXPECT_EQ(testi(*widget<QListWidget>(QStringLiteral("ListLog"))),
              (QStringList{"03/12/2024 Rossi Mario - Individuata una rilevazione non valida - Range orario incompleto"
                           " (fine non valorizzata)",
                           "Operazione completata"}));
    EXPECT_TRUE(finestra->isMaximized()); // more than one line to read
    // Entry 1 is 2 December, with both shifts giving 8 theoretical and 8 worked hours.
    EXPECT_EQ(giorni(42).value(1), QStringLiteral("02/12 GL 08:00-12:00 13:00-17:00 T=8:00 L=8:00"));
    // Each ticked employee gets one daily record for each of the 31 days of December, and no one
    // else gets any.
    EXPECT_EQ(giorni(42).size(), 31);
    EXPECT_EQ(giorni(43).size(), 31);
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE WHERE MATRICOLA_DIPE NOT IN (42, 43)")),
              QStringList{"0"});

    premi("ButtonChiudi");
    // Closing from the log page accepts the dialog.
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_FALSE(finestra->isVisible());

    // A second run over the same month asks before it overwrites.
    auto &secondo = apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    // Bianchi already has December rows from the first run, so the warning about consolidated data
    // comes before any import, and No leaves the dialog open for Cancel.
    widget<QListWidget>(QStringLiteral("CheckListDipendenti"))->item(0)->setCheckState(Qt::Checked);
    recorder.clear();
    recorder.answer(false);
    premi("ButtonOk");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{{Kind::WarningYesNo, QStringLiteral("Attenzione"),
                         QStringLiteral("Rilevati dati già consolidati\r\nAvviare comunque l'import?\r\n"
                                        "(I dati già presenti verranno sovrascritti)")}}));
    premi("ButtonCancel");
    EXPECT_EQ(secondo.result(), QDialog::Rejected);
}

TEST_F(ImportDialog, AMonthWithoutShiftsIsSaid)
{
    apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    widget<QListWidget>(QStringLiteral("CheckListDipendenti"))->item(0)->setCheckState(Qt::Checked);
    recorder.answer(true);
    premi("ButtonOk");
    EXPECT_EQ(testi(*widget<QListWidget>(QStringLiteral("ListLog"))),
              (QStringList{"Operazione completata", "Nessun turno rilevato"}));
    // Here the log had one line when the dialog decided whether to maximize, unlike the run above.
    EXPECT_FALSE(finestra->isMaximized()); // one line when the dialog decided
    EXPECT_EQ(giorni(43).size(), 31);
}

// Closing the dialog would free the run under its own feet: while the busy
// overlay shows, the dialog stays.
TEST_F(ImportDialog, StaysOpenWhileItRuns)
{
    auto &dialogo = apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    widget<QListWidget>(QStringLiteral("CheckListDipendenti"))->item(2)->setCheckState(Qt::Checked);
    bool durante = false;
    // Runs at the first repaint of the overlay, once the run has started.
    QTimer::singleShot(0, &dialogo, [&] {
        durante = occupata();
        dialogo.reject();
        dialogo.close();
    });
    recorder.answer(true);
    premi("ButtonOk");
    EXPECT_TRUE(durante);
    // The dialog outlived both attempts and the run finished with its log and its 31 records for
    // Rossi.
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(testi(*widget<QListWidget>(QStringLiteral("ListLog"))),
              (QStringList{"Operazione completata", "Nessun turno rilevato"}));
    EXPECT_EQ(giorni(42).size(), 31);
}

// A failure while the month is written takes back the whole run and returns
// to the choices.
TEST_F(ImportDialog, AFailedRunWritesNothingAndReturnsToTheChoices)
{
    lettura(rossi.NomeUtente, QDate(2024, 12, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));
    // Any insert for an employee other than 42 raises the exception, so Rossi's records can be
    // written and Bianchi's fail.
    tmp.exec({QStringLiteral("CREATE EXCEPTION PRESENZE_RIFIUTATE 'Scrittura rifiutata'"),
              QStringLiteral("CREATE TRIGGER PRESENZE_SOLO_ROSSI FOR ZEMDIP_PRESENZE BEFORE INSERT AS BEGIN"
                             " IF (NEW.MATRICOLA_DIPE <> 42) THEN EXCEPTION PRESENZE_RIFIUTATE; END")});
    apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    auto *lista = widget<QListWidget>(QStringLiteral("CheckListDipendenti"));
    // Rossi is ticked before Bianchi, and the zero count at the end shows that none of the run's
    // rows survive, Rossi's included.
    lista->item(2)->setCheckState(Qt::Checked); // Rossi first
    lista->item(0)->setCheckState(Qt::Checked);
    recorder.answer(true);
    premi("ButtonOk");
    // The confirmation first, then the warning carrying the engine's exception text.
    ASSERT_EQ(recorder.messages().size(), 2u);
    const RecordedMessage &errore = recorder.messages()[1];
    EXPECT_EQ(errore.kind, Kind::Warning);
    EXPECT_TRUE(errore.text.startsWith(QStringLiteral("Operazione non consentita\r\n"))) << errore.text.toStdString();
    EXPECT_TRUE(errore.text.contains(QStringLiteral("Scrittura rifiutata"))) << errore.text.toStdString();
    EXPECT_EQ(widget<QStackedWidget>(QStringLiteral("Notebook"))->currentWidget()->objectName(),
              QStringLiteral("PaginaInput"));
    EXPECT_FALSE(occupata());
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE")), QStringList{"0"});
    premi("ButtonCancel");
    EXPECT_EQ(static_cast<QDialog *>(finestra.get())->result(), QDialog::Rejected);
}

// ---------------------------------------------------------------- an employee that cannot be read

// Neri Luca's fiscal code is a character the connection's WIN1252 cannot
// carry: the engine refuses his row half-way through the list. No window
// offers the employees read before it as if they were all of them.
TEST_F(FinestrePresenze, AnEmployeeThatCannotBeReadIsNamedAndNoPartOfTheListIsOffered)
{
    // The column is recreated with a UTF8 character set so that it can hold a value the
    // connection's character set cannot carry.
    tmp.exec({QStringLiteral("ALTER TABLE ZEMDIP DROP CODICE_FISCALE"),
              QStringLiteral("ALTER TABLE ZEMDIP ADD CODICE_FISCALE VARCHAR(16) CHARACTER SET UTF8")});
    tmp.exec(QStringLiteral("UPDATE ZEMDIP SET CODICE_FISCALE = _UTF8 x'C581' WHERE ID = 4"));
    // The same error is expected from each of the three windows: the engine's text, then the
    // employee's name, number and ID and the field.
    const Messaggi fallita{{Kind::Error, QStringLiteral("Errore"),
                            QStringLiteral("Operazione fallita\r\n\r\n"
                                           "arithmetic exception, numeric overflow, or string truncation\n"
                                           "-Cannot transliterate character between character sets\r\n"
                                           "Dipendente Neri Luca (matricola 45, ID 4) non leggibile: campo CODICE_FISCALE")}};

    apri(std::make_unique<TPresenzeImportForm>(*tabX, kDicembre));
    EXPECT_EQ(recorder.messages(), fallita);
    // An employee list that failed to load is left empty, and OK cannot be pressed.
    EXPECT_EQ(testi(*widget<QListWidget>(QStringLiteral("CheckListDipendenti"))), QStringList());
    EXPECT_FALSE(widget<QPushButton>(QStringLiteral("ButtonOk"))->isEnabled());
    finestra.reset();

    recorder.clear();
    apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    EXPECT_EQ(recorder.messages(), fallita);
    // The export dialog offers no codes when the employees cannot be read.
    EXPECT_EQ(testi(*combo("ComboCodiceDitta")), QStringList());
    finestra.reset();

    recorder.clear();
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    EXPECT_EQ(recorder.messages(), fallita);
    // The control window keeps only the blank entry of its employee combo.
    EXPECT_EQ(testi(*combo("ComboDipendente")), QStringList{QString()});
    finestra.reset();
    // None of the three windows wrote any attendance row.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE")), QStringList{"0"});
}

// ---------------------------------------------------------------- export

class ExportDialog : public FinestrePresenze
{
protected:
    void SetUp() override
    {
        FinestrePresenze::SetUp();
        // One reading for Rossi and a December import for both employees, so the month has rows
        // for 42 and 43 before every export test.
        lettura(rossi.NomeUtente, QDate(2024, 12, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));
        importa(rossi, kDicembre);
        importa(bianchi, kDicembre);
    }

    void compila(const QString &codice, const QString &cartella)
    {
        combo("ComboCodiceDitta")->setCurrentText(codice);
        widget<QLineEdit>(QStringLiteral("EditDirectory"))->setText(cartella);
    }
    // The file as the writer makes it from the month's rows.
    QByteArray atteso(const QString &codice, const TAnnoMese &periodo)
    {
        // The expected bytes come from the same writer over the same rows, written as atteso.txt
        // in the test folder.
        const QString file = cartella.filePath(QStringLiteral("atteso.txt"));
        db::Transaction tr(db());
        TTRORAPROFileWriter::Esporta(tr, codice, periodo, file);
        return contenuto(file);
    }

    QTemporaryDir cartella;
};

TEST_F(ExportDialog, OffersTheCodesOfActiveEmployeesAndStartsEmpty)
{
    apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    EXPECT_EQ(finestra->windowTitle(), QStringLiteral("Export rilevazioni"));
    // These are the codes offered; with no settings stored yet, the code and the folder start
    // empty.
    EXPECT_EQ(testi(*combo("ComboCodiceDitta")), (QStringList{"0001234", "0005555"}));
    EXPECT_EQ(combo("ComboCodiceDitta")->currentText(), QString());
    EXPECT_EQ(widget<QLineEdit>(QStringLiteral("EditDirectory"))->text(), QString());
    EXPECT_EQ(combo("ComboAnno")->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(combo("ComboMese")->currentText(), QStringLiteral("Dicembre"));
    EXPECT_EQ(testi(*combo("ComboMese")).first(), QStringLiteral("Gennaio"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ExportDialog, ChecksInOrderAndWritesNoFile)
{
    apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    // This folder is never created, for the "non trovata" case.
    const QString manca = cartella.filePath(QStringLiteral("manca"));
    const struct
    {
        int anno, mese;
        QString codice, cartella;
        QString messaggio;
    } casi[] = {
        {-1, 11, "0001234", cartella.path(), "Anno non specificato"},
        {24, -1, "0001234", cartella.path(), "Mese non specificato"},
        {24, 11, "", cartella.path(), "Codice ditta non specificata"},
        {24, 11, "0001234", "", "Directory non specificata"},
        {24, 11, "0001234", manca, QStringLiteral("Directory %1 non trovata").arg(manca)},
        {24, 10, "0001234", cartella.path(), "Non è stato rilevato nessun dato da esportare"},
        {24, 11, "0009999", cartella.path(), "Non è stato rilevato nessun dato da esportare"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.messaggio.toStdString());
        combo("ComboAnno")->setCurrentIndex(c.anno);
        combo("ComboMese")->setCurrentIndex(c.mese);
        compila(c.codice, c.cartella);
        recorder.clear();
        premi("ButtonOk");
        EXPECT_EQ(recorder.messages(), (Messaggi{{Kind::Warning, QStringLiteral("Attenzione"),
                                                  QStringLiteral("Operazione non consentita\r\n") + c.messaggio}}));
        EXPECT_TRUE(finestra->isVisible());
        EXPECT_FALSE(occupata());
    }
    // No refused attempt left a file, and the folder setting was never stored.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(tabx(QStringLiteral("PresenzeExport_Directory")), QStringLiteral("<no row>"));
}

TEST_F(ExportDialog, WritesTheMonthAndRemembersCodeAndFolder)
{
    // The file name is ORARIO_, the company code, then month and year as MMYYYY: December 2024
    // gives 122024.
    const QString file = cartella.filePath(QStringLiteral("ORARIO_0001234_122024.TXT"));
    auto &dialogo = apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    compila(QStringLiteral("0001234"), cartella.path());
    recorder.answer(true);
    premi("ButtonOk");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{{Kind::Confirmation, QStringLiteral("Conferma"),
                         QStringLiteral("Avviare l'export del file %1?").arg(file)},
                        {Kind::Information, QStringLiteral("Informazione"), QStringLiteral("Operazione completata")}}));
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_FALSE(finestra->isVisible());
    const QByteArray scritto = contenuto(file);
    // Days of both, then Rossi's OL, ASS, FNG and FEG and Bianchi's ASS, FNG and FEG.
    EXPECT_EQ(scritto.size(), (31 + 31 + 4 + 3) * TTRORAPROFileWriter::LunghezzaRecord);
    EXPECT_EQ(scritto, atteso(QStringLiteral("0001234"), kDicembre));
    // A successful export stores the code and the folder as TabX settings.
    EXPECT_EQ(tabx(QStringLiteral("PresenzeExport_CodiceDitta")), QStringLiteral("0001234"));
    EXPECT_EQ(tabx(QStringLiteral("PresenzeExport_Directory")), cartella.path());

    // The next opening starts from them; the file is there now, and No
    // leaves it alone.
    QFile::resize(file, 10);
    apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    EXPECT_EQ(combo("ComboCodiceDitta")->currentText(), QStringLiteral("0001234"));
    EXPECT_EQ(widget<QLineEdit>(QStringLiteral("EditDirectory"))->text(), cartella.path());
    recorder.clear();
    recorder.answer(false);
    // The file now exists, so a Yes/No warning comes first; No keeps the 10 bytes and the dialog
    // open.
    premi("ButtonOk");
    EXPECT_EQ(recorder.messages(),
              (Messaggi{{Kind::WarningYesNo, QStringLiteral("Attenzione"),
                         QStringLiteral("Il file %1 esiste già\r\nAvviare l'export comunque?\r\n"
                                        "(Il file esistente verrà sovrascritto)")
                             .arg(file)}}));
    EXPECT_EQ(contenuto(file).size(), 10);
    EXPECT_TRUE(finestra->isVisible());
}

// A value the payroll file cannot carry stops the run; no file is left.
TEST_F(ExportDialog, AFailedRunIsShownAndLeavesNoFile)
{
    // A monthly record with the six-digit employee number 123456, which the writer refuses.
    tmp.exec(QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD,"
                            " PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE, PROGRESSIVO) VALUES"
                            " (GEN_ID(ID_ZEMDIP_PRESENZE_COUNTER, 1), '0001234', 123456, '2', 2024, 12, 1)"));
    auto &dialogo = apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    compila(QStringLiteral("0001234"), cartella.path());
    recorder.answer(true);
    premi("ButtonOk");
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1],
              (RecordedMessage{Kind::Error, QStringLiteral("Errore"),
                               QStringLiteral("Operazione fallita\r\nDipendente matricola 123456 - Campo MATRICOLA_DIPE:"
                                              " il valore 123456 supera le 5 cifre")}));
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_FALSE(occupata());
    // The failed write left no file behind, partial or whole.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    // The code is not stored either, since the run did not succeed.
    EXPECT_EQ(tabx(QStringLiteral("PresenzeExport_CodiceDitta")), QStringLiteral("<no row>"));
}

// The setting column holds 128 characters: a longer folder cannot be
// remembered, and the user hears of it instead of finding it gone next time.
TEST_F(ExportDialog, AFolderThatCannotBeRememberedIsTold)
{
    // A folder name of 140 characters, beyond the 128 that the setting column holds.
    const QString lunga = cartella.filePath(QString(140, QLatin1Char('c')));
    ASSERT_TRUE(QDir().mkpath(lunga));
    auto &dialogo = apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    compila(QStringLiteral("0001234"), lunga);
    recorder.answer(true);
    premi("ButtonOk");
    // The confirmation, the warning about the unsaved folder, then the completion.
    ASSERT_EQ(recorder.messages().size(), 3u);
    // ErroreTabX holds the storage error, which the warning quotes.
    EXPECT_FALSE(tabX->ErroreTabX().isEmpty());
    EXPECT_EQ(recorder.messages()[1],
              (RecordedMessage{Kind::Warning, QStringLiteral("Attenzione"),
                               QStringLiteral("L'export è stato eseguito, ma l'impostazione \"PresenzeExport_Directory\" "
                                              "(%1) non è stata memorizzata per il prossimo export:\r\n%2")
                                   .arg(lunga, tabX->ErroreTabX())}));
    EXPECT_EQ(recorder.messages()[2],
              (RecordedMessage{Kind::Information, QStringLiteral("Informazione"), QStringLiteral("Operazione completata")}));
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // The file is still written in full inside the long folder.
    EXPECT_EQ(contenuto(lunga + QStringLiteral("/ORARIO_0001234_122024.TXT")), atteso(QStringLiteral("0001234"), kDicembre));
    EXPECT_EQ(tabx(QStringLiteral("PresenzeExport_CodiceDitta")), QStringLiteral("0001234"));
    // Only the folder is missing from the settings; the code was stored.
    EXPECT_EQ(tabx(QStringLiteral("PresenzeExport_Directory")), QStringLiteral("<no row>"));
}

TEST_F(ExportDialog, TheFolderButtonOpensTheChooser)
{
    apri(std::make_unique<TPresenzeExportForm>(*tabX, kDicembre));
    auto *edit = widget<QLineEdit>(QStringLiteral("EditDirectory"));
    // The edit points at a missing folder, and "scelta" is created for the chooser to pick.
    edit->setText(cartella.filePath(QStringLiteral("manca")));
    QDir(cartella.path()).mkdir(QStringLiteral("scelta"));

    // The user answers the chooser once it is up: Cancel first, then a folder.
    QString apertaSu;
    bool conferma = false;
    QTimer utente;
    // Polled every 5 ms, since the button blocks in the chooser's modal loop; it notes the folder
    // the chooser opened on and then cancels, or picks "scelta" once conferma is set.
    QObject::connect(&utente, &QTimer::timeout, [&] {
        auto *scelta = qobject_cast<dialogs::TSelectDirectoryForm *>(QApplication::activeModalWidget());
        if (!scelta)
            return;
        apertaSu = scelta->Directory();
        if (!conferma) {
            scelta->ButtonCancel->click();
            return;
        }
        scelta->SetDirectory(cartella.filePath(QStringLiteral("scelta")));
        scelta->ButtonOk->click();
    });
    utente.start(5);
    premi("ButtonDirectory");
    // Because the folder in the edit does not exist, the chooser opens on the current working
    // directory.
    EXPECT_EQ(apertaSu, QDir::currentPath()); // the folder in the edit is missing
    // Cancel leaves the edit as it was.
    EXPECT_EQ(edit->text(), cartella.filePath(QStringLiteral("manca")));
    conferma = true;
    premi("ButtonDirectory");
    EXPECT_EQ(edit->text(), cartella.filePath(QStringLiteral("scelta")));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- control window

class ControlWindow : public FinestrePresenze
{
protected:
    // A record of the employee number for the period, with its hours.
    void record(std::int32_t id, std::int32_t matricola, const TAnnoMese &periodo, double ore = 8)
    {
        // Writes a daily record with the given hours; QString::arg on a double uses '.' as decimal
        // separator, so 7.5 reaches the SQL as 7.5.
        tmp.exec(QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD,"
                                " PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE, ORE_LAVORATE) VALUES (%1, '0001234', %2, '1',"
                                " %3, %4, %5)")
                     .arg(id)
                     .arg(matricola)
                     .arg(periodo.Anno())
                     .arg(periodo.Mese())
                     .arg(ore));
    }
    TKVTGrid *griglia() const { return widget<TKVTGrid>(QStringLiteral("KVTGrid")); }
    // Column `campo` of every row as the grid shows it.
    QStringList colonna(const char *campo) const
    {
        TKVTGrid *g = griglia();
        // The column is looked up by field name in the grid's data source and read from the model
        // at that same index.
        const int c = g->SorgenteDati()->FieldIndex(QString::fromLatin1(campo));
        EXPECT_GE(c, 0) << campo;
        QStringList t;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            t << g->model()->index(r, c).data().toString();
        return t;
    }

    // On 15 January 2025, precedente is 2024/12 and primaAncora, computed from its first day, is
    // 2024/11.
    const TAnnoMese precedente = MesePrecedente(QDate::currentDate());
    const TAnnoMese primaAncora = MesePrecedente(precedente.Data(1));
};

TEST_F(ControlWindow, OpensOnThePreviousMonthOfEveryEmployee)
{
    record(1, 42, precedente, 7.5);
    record(2, 43, precedente, 1234.5);
    // The row of the older month must not appear at opening.
    record(3, 42, primaAncora);
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    EXPECT_EQ(finestra->windowTitle(), QStringLiteral("Presenze - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    EXPECT_EQ(combo("ComboAnno")->currentText(), QString::number(precedente.Anno()));
    EXPECT_EQ(combo("ComboMese")->currentIndex() + 1, precedente.Mese());
    // The blank first entry stands for every employee and is the one chosen at opening.
    EXPECT_EQ(testi(*combo("ComboDipendente")),
              (QStringList{"", "Bianchi Gina", "Neri Luca", "Rossi Mario", "Verdi Anna"}));
    EXPECT_EQ(combo("ComboDipendente")->currentIndex(), 0);

    // At opening the query filters only by year and month.
    EXPECT_EQ(griglia()->SQLIniziale,
              (QStringList{"SELECT", "  *", "FROM", "  ZEMDIP_PRESENZE", "WHERE", "  ID IS NOT NULL", "  AND",
                           QStringLiteral("  PERIODO_PAGHE_ANNO=%1").arg(precedente.Anno()), "  AND",
                           QStringLiteral("  PERIODO_PAGHE_MESE=%1").arg(precedente.Mese())}));
    // 57 columns, the same count as the layout rows stored on close.
    EXPECT_EQ(griglia()->model()->columnCount(), 57);
    EXPECT_EQ(colonna("ID"), (QStringList{"1", "2"}));
    // Hour fields use the Italian format with two decimals and a thousands separator: 1234.5 shows
    // as "1.234,50".
    EXPECT_EQ(colonna("ORE_LAVORATE"), (QStringList{"7,50", "1.234,50"}));
    // A NULL hour field shows as empty.
    EXPECT_EQ(colonna("ORE_TEORICHE"), (QStringList{"", ""}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ControlWindow, EveryHourFieldShowsTwoDecimals)
{
    tmp.exec(QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                            " PERIODO_PAGHE_MESE, ORE_TEORICHE, ORE_LAVORATE, ORE_GIUST_1, ORE_GIUST_2, ORE_GIUST_3,"
                            " ORE_GIUST_4, ORE_GIUST_5, ORE_GIUST_6, TOT_ORE_GIUST_MENSILE, ORE_CONTRATTO, PROGRESSIVO)"
                            " VALUES (1, '0001234', 1042, '1', %1, %2, 1042.5, 1042.5, 1042.5, 1042.5, 1042.5, 1042.5,"
                            " 1042.5, 1042.5, 1042.5, 1042.5, 1042)")
                 .arg(precedente.Anno())
                 .arg(precedente.Mese()));
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    for (const char *campo : {"ORE_TEORICHE", "ORE_LAVORATE", "ORE_GIUST_1", "ORE_GIUST_2", "ORE_GIUST_3", "ORE_GIUST_4",
                              "ORE_GIUST_5", "ORE_GIUST_6", "TOT_ORE_GIUST_MENSILE"})
        EXPECT_EQ(colonna(campo), QStringList{"1.042,50"}) << campo;
    // Other numbers as they are.
    EXPECT_EQ(colonna("ORE_CONTRATTO"), QStringList{"1042,5"});
    EXPECT_EQ(colonna("MATRICOLA_DIPE"), QStringList{"1042"});
    EXPECT_EQ(colonna("PROGRESSIVO"), QStringList{"1042"});
}

TEST_F(ControlWindow, TheChoicesFilterTheRows)
{
    record(1, 42, precedente);
    record(2, 43, precedente);
    record(3, 42, primaAncora);
    record(4, 45, primaAncora);
    // Two rows in precedente, two in primaAncora and one a year earlier, all for 42 except 43's
    // row 2 and 45's row 4.
    record(5, 42, TAnnoMese(quint16(primaAncora.Anno() - 1), primaAncora.Mese()));
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    const struct
    {
        TAnnoMese periodo;
        // Index 1 is Bianchi (43), 2 is Neri (45), 3 is Rossi (42) and 0 is everyone; Neri has no
        // rows in precedente.
        int dipendente; // combo index
        QStringList id;
    } casi[] = {
        {precedente, 3, {"1"}},
        {precedente, 1, {"2"}},
        {precedente, 2, {}},
        {precedente, 0, {"1", "2"}},
        {primaAncora, 0, {"3", "4"}},
        {primaAncora, 3, {"3"}},
        {TAnnoMese(quint16(primaAncora.Anno() - 1), primaAncora.Mese()), 3, {"5"}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(testing::Message() << c.periodo.Anno() << "/" << c.periodo.Mese() << " " << c.dipendente);
        // Each change of employee, year or month refreshes the grid, and the rows are checked
        // after all three.
        combo("ComboDipendente")->setCurrentIndex(c.dipendente);
        combo("ComboAnno")->setCurrentText(QString::number(c.periodo.Anno()));
        combo("ComboMese")->setCurrentIndex(c.periodo.Mese() - 1);
        EXPECT_EQ(colonna("ID"), c.id);
    }
    // After the last case the query carries the year before primaAncora, its month and Rossi's
    // number; mid(5) skips the lines up to WHERE.
    EXPECT_EQ(griglia()->SQLIniziale.mid(5),
              (QStringList{"  ID IS NOT NULL", "  AND",
                           QStringLiteral("  PERIODO_PAGHE_ANNO=%1").arg(primaAncora.Anno() - 1), "  AND",
                           QStringLiteral("  PERIODO_PAGHE_MESE=%1").arg(primaAncora.Mese()), "  AND",
                           "  MATRICOLA_DIPE=42"}));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ControlWindow, TheEmployeeSearchChoosesTheEmployee)
{
    record(1, 42, precedente);
    record(2, 43, precedente);
    ASSERT_TRUE(test::installaKampel(test::kKampelRegistra, host.path()));
    // The search program installed in the host folder returns "2", the ID of Bianchi Gina, whose
    // row in precedente is ID 2.
    test::KampelRegistra kampel(host.path(), QStringLiteral("2"));
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    premi("ButtonDipendente");
    EXPECT_EQ(combo("ComboDipendente")->currentText(), QStringLiteral("Bianchi Gina"));
    EXPECT_EQ(colonna("ID"), QStringList{"2"});

    // Nothing chosen, or an employee the window does not know, changes nothing.
    for (const char *risultato : {"", "99"}) {
        kampel.setResult(QString::fromLatin1(risultato));
        premi("ButtonDipendente");
        EXPECT_EQ(combo("ComboDipendente")->currentText(), QStringLiteral("Bianchi Gina"));
    }
    const QString richiesta = QStringLiteral(
        "user=1 zero=0 resultSize=65536\n"
        "<KVTForm><NomeTabella>ZEMDIP</NomeTabella><CodiceProgetto>534</CodiceProgetto>"
        "<SituazioneKVTGrid>16</SituazioneKVTGrid><CodiceProgettoForm>0</CodiceProgettoForm>"
        "<SituazioneForm>15</SituazioneForm><CampiRic><CampoRic><Nome>COGNOME</Nome><Etichetta>Cognome</Etichetta>"
        "</CampoRic><CampoRic><Nome>NOME</Nome><Etichetta>Nome</Etichetta></CampoRic></CampiRic>"
        "<CampiRitorno><CampoRitorno>ID</CampoRitorno></CampiRitorno></KVTForm>\n");
    // All three presses sent the same request: table ZEMDIP, searched by COGNOME and NOME,
    // returning ID.
    EXPECT_EQ(kampel.calls(), richiesta + richiesta + richiesta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ControlWindow, PositionAndLayoutAreKeptOnClose)
{
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    finestra->move(120, 80);
    finestra->resize(1100, 600);
    finestra->close();
    // Closing stores position and size under situation 13 for project 534 and user 1.
    EXPECT_EQ(righe(QStringLiteral("SELECT CODICEPROGETTO, CODICEUTENTE, POSX, POSY, DIMX, DIMY FROM STOPOS1"
                                   " WHERE CODICESITUAZIONE=13")),
              QStringList{"534|1|120|80|1100|600"});
    // It also stores one layout row for each of the 57 columns under situation 14.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM STOASP1 WHERE CODICESITUAZIONE=14 AND CODICEPROGETTO=534"
                                   " AND CODICEUTENTE=1")),
              QStringList{"57"});

    // A new window on the same project and user starts from the stored position and size.
    apri(std::make_unique<TPresenzeControlForm>(*dataModule));
    EXPECT_EQ(finestra->pos(), QPoint(120, 80));
    EXPECT_EQ(finestra->size(), QSize(1100, 600));
}

TEST_F(ControlWindow, AfterASearchEndedAnyWayTheGridShowsTheMonthChosen)
{
    record(1, 42, precedente);
    record(2, 43, precedente);
    record(3, 42, primaAncora);
    record(4, 45, primaAncora);
    // The search runs at every key.
    tmp.exec(QStringLiteral("INSERT INTO SETGRID (CODICEPROGETTO, CODICEUTENTE, ABILITATIMERRIC) VALUES (534, 1, 0)"));
    const struct
    {
        const char *nome;
        std::function<void(TRKVTGridForm &)> chiudi;
        // Enter and closing by the title bar keep the search, so the other month shows only row 4;
        // Esc drops it and both rows show.
        QStringList primaAncoraId; // the other month's rows: the search kept, or not
    } casi[] = {
        {"Enter", [](TRKVTGridForm &f) { QTest::keyClick(f.EditStringa, Qt::Key_Return); }, {"4"}},
        {"Esc", [](TRKVTGridForm &f) { QTest::keyClick(f.EditStringa, Qt::Key_Escape); }, {"3", "4"}},
        {"TitleBar", [](TRKVTGridForm &f) { f.close(); }, {"4"}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        apri(std::make_unique<TPresenzeControlForm>(*dataModule));
        TKVTGrid *g = griglia();
        // The current cell is in MATRICOLA_DIPE, so F5 opens the search on that column.
        g->setCurrentIndex(g->model()->index(0, g->SorgenteDati()->FieldIndex(QStringLiteral("MATRICOLA_DIPE"))));
        QStringList trovati;
        QTimer utente;
        utente.setSingleShot(true);
        // A single-shot timer started before F5 fires inside the search form's modal loop, types
        // "43", notes the rows shown and closes the form in the case's way.
        QObject::connect(&utente, &QTimer::timeout, [&] {
            TRKVTGridForm *form = g->FormRicerca();
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Ricerca su MATRICOLA_DIPE"));
            QTest::keyClicks(form->EditStringa, QStringLiteral("43"));
            trovati = colonna("ID");
            c.chiudi(*form);
        });
        utente.start(0);
        QTest::keyClick(g, Qt::Key_F5);
        EXPECT_EQ(trovati, QStringList{"2"});
        // The grid no longer counts a search as running, however the form was closed.
        EXPECT_FALSE(g->RicercaInCorso);
        combo("ComboAnno")->setCurrentText(QString::number(primaAncora.Anno()));
        combo("ComboMese")->setCurrentIndex(primaAncora.Mese() - 1);
        EXPECT_EQ(colonna("ID"), c.primaAncoraId);
        EXPECT_EQ(g->SQLIniziale.mid(7, 1), QStringList{QStringLiteral("  PERIODO_PAGHE_ANNO=%1").arg(primaAncora.Anno())});
        finestra->close();
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(MesePrecedente, IsTheMonthBeforeToday)
{
    const struct
    {
        QDate oggi;
        int anno, mese;
    } casi[] = {
        {QDate(2025, 1, 15), 2024, 12},
        {QDate(2025, 1, 1), 2024, 12},
        {QDate(2024, 3, 31), 2024, 2},
        {QDate(2024, 12, 31), 2024, 11},
    };
    for (const auto &c : casi) {
        const TAnnoMese p = MesePrecedente(c.oggi);
        EXPECT_EQ(p.Anno(), c.anno) << c.oggi.toString().toStdString();
        EXPECT_EQ(p.Mese(), c.mese) << c.oggi.toString().toStdString();
    }
}

} // namespace
