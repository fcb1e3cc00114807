/*
 * Tests for the list form that shows the `ZEMLISTA` rows in a grid and prints a ZPL label for each
 * row in an ID range chosen in a modal dialog. `AlDialogo` plays the user at that dialog: a 5 ms
 * timer polls for the active modal range dialog and runs the next queued step on it, and cancels
 * any dialog no step is left for. Steps must be queued before Print is pressed, because pressing
 * it blocks while the dialog is open. Each test checks the recorded messages, the bytes and jobs
 * at the private print server, the clipboard, and the position rows stored in the database.
 */
#include "labels/ZemListaForm.h"

#include "dialogs/FrameDialog.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"
#include "labels/LabelsFixture.h"
#include "labels/ZemListaStampaDlgForm.h"
#include "platform/MessageRecorder.h"
#include "support/SelectRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace melvorn::test {
namespace {

using labels::TZemListaForm;
using labels::TZemListaStampaDlgForm;


// The user at the range dialog: each time the dialog waits, the next step
// runs on it. A dialog that no step is left for is cancelled and noted.
class AlDialogo
{
public:
    using Passo = std::function<void(TZemListaStampaDlgForm &)>;

    // Polling starts as soon as the object is built and runs until it is destroyed, so each test
    // creates it only around the press that opens the dialog.
    AlDialogo()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { guarda(); });
        m_timer.start(5);
    }

    // Steps run in the order they were queued, one for each time the dialog is shown.
    void poi(Passo passo) { m_passi.push_back(std::move(passo)); }
    // Types the range and presses OK, noting what the inputs showed first.
    void range(const QString &inizio, const QString &fine, std::function<void()> dopo = {})
    {
        // The current inputs are noted before typing, which shows what the dialog was prefilled
        // with or kept from the last attempt. `dopo` runs just before OK is clicked, so it can
        // change state, such as the print queue, right before the run begins.
        poi([this, inizio, fine, dopo](TZemListaStampaDlgForm &d) {
            visti << testo(d, "EditIdInizio") + QLatin1Char('-') + testo(d, "EditIdFine");
            d.findChild<QLineEdit *>(QStringLiteral("EditIdInizio"))->setText(inizio);
            d.findChild<QLineEdit *>(QStringLiteral("EditIdFine"))->setText(fine);
            if (dopo)
                dopo();
            d.findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
        });
    }
    void annulla()
    {
        // Like `range`, the step notes the inputs it found before closing the dialog.
        poi([this](TZemListaStampaDlgForm &d) {
            visti << testo(d, "EditIdInizio") + QLatin1Char('-') + testo(d, "EditIdFine");
            d.findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->click();
        });
    }

    bool finito() const { return m_passi.empty(); }

    QStringList visti;    // the inputs each time a step began: "first-last"
    int inattesi = 0;     // dialogs no step was left for
    QString titolo;

private:
    static QString testo(TZemListaStampaDlgForm &d, const char *nome)
    {
        return d.findChild<QLineEdit *>(QString::fromLatin1(nome))->text();
    }

    // Each timer tick either returns, cancels an unexpected dialog, or hands one queued step to
    // the dialog on screen.
    void guarda()
    {
        auto *dialogo = qobject_cast<TZemListaStampaDlgForm *>(QApplication::activeModalWidget());
        // `m_agendo` stays set from handing out a step until that step starts. Without it, a later
        // tick would give the same dialog a second step.
        if (!dialogo || m_agendo)
            return;
        titolo = dialogo->windowTitle();
        // A dialog with no step left is rejected and counted, so a test can check that no dialog
        // opened beyond those it planned for.
        if (m_passi.empty()) {
            ++inattesi;
            dialogo->reject();
            return;
        }
        // Out of the timer: the step may start the print loop.
        Passo passo = std::move(m_passi.front());
        m_passi.pop_front();
        m_agendo = true;
        QTimer::singleShot(0, dialogo, [this, dialogo, passo] {
            m_agendo = false;
            passo(*dialogo);
        });
    }

    QTimer m_timer;
    std::deque<Passo> m_passi;
    bool m_agendo = false;
};

// Every placeholder a list label knows, and some it does not.
const QByteArray kModello = "^XA\r\n^FO10,10^FD<ID>^FS\n^FD<DATO1>|<DATO2>|<DATO3>^FS\r^FD<DATO4>|<DATO5>|<DATO6>^FS\r\n"
                            "^FD<dato1> <DATO7> <<DATO4>>^FS\r\n^XZ";

// The expected output of the template for one row. Every line ends in CRLF, including a final CRLF
// after `^XZ`, and the last line keeps the literal unknown placeholders.
QByteArray etichetta(const QByteArray &id, const QByteArray &d1, const QByteArray &d2, const QByteArray &d3,
                     const QByteArray &d4, const QByteArray &d5, const QByteArray &d6)
{
    // `d4` appears twice because `<DATO4>` occurs in two places in the template.
    return "^XA\r\n^FO10,10^FD" + id + "^FS\r\n^FD" + d1 + "|" + d2 + "|" + d3 + "^FS\r\n^FD" + d4 + "|" + d5 + "|" + d6
        + "^FS\r\n^FD<dato1> <DATO7> <" + d4 + ">^FS\r\n^XZ\r\n";
}

class ZemListaFormTest : public LabelsTest
{
protected:
    void SetUp() override
    {
        LabelsTest::SetUp();
        if (IsSkipped())
            return;
        // Only the template is written here; tests that need rows call `righe()` themselves.
        modello(QStringLiteral("ZemLista.txt"), kModello);
    }

    // Rows 1-8, stored out of order; rows 3 and 5 have NULLs, row 4 a value
    // that holds a placeholder and characters beyond ASCII.
    void righe()
    {
        QStringList sql;
        // IDs are inserted out of order, so any ID order seen later must come from the form, not
        // from insertion order.
        for (int id : {8, 3, 1, 6, 2, 7, 5, 4}) {
            QString valori = QStringLiteral("'A%1', 'B%1', 'C%1', 'D%1', 'E%1', 'F%1'").arg(id);
            if (id == 3 || id == 5)
                valori = QStringLiteral("NULL, 'B%1', NULL, '', NULL, 'F%1'").arg(id);
            if (id == 4)
                valori = QStringLiteral("'<DATO2>', 'Perchè 5€', 'C4', 'D4', 'E4', 'F4'");
            sql << QStringLiteral("INSERT INTO ZEMLISTA (ID, DATO1, DATO2, DATO3, DATO4, DATO5, DATO6) VALUES (%1, %2)")
                       .arg(id)
                       .arg(valori);
        }
        tmp.exec(sql);
    }

    messages::ScopedMessageRecorder recorder;
};

TEST_F(ZemListaFormTest, TheWindowListsTheRowsAndNamesItsVariables)
{
    righe();
    Sessione<TZemListaForm> s;
    EXPECT_EQ(s.finestra->windowTitle(), QStringLiteral("Zem Lista - Utente: Demo - Ditta: Dell'Orto S.r.l."));
    auto *griglia = s.widget<TKVTGrid>(QStringLiteral("KVTGridZemLista"));
    // The grid starts from a plain select of the whole table.
    EXPECT_EQ(griglia->SQLIniziale, QStringList{QStringLiteral("SELECT * FROM ZEMLISTA")});
    EXPECT_EQ(griglia->Situazione(), 2);
    ASSERT_EQ(griglia->model()->rowCount(), 8);
    // Row 3 holds ID 4 even though ID 4 was inserted last, so the grid lists rows by ID. Column 2
    // is `DATO2`, with `ID` at column 0.
    EXPECT_EQ(griglia->model()->index(3, 2).data().toString(), QStringLiteral("Perchè 5€"));

    auto *stampanti = s.widget<QComboBox>(QStringLiteral("ComboBoxStampante"));
    // The printer list holds exactly one entry, the private test queue.
    ASSERT_EQ(stampanti->count(), 1);
    EXPECT_EQ(stampanti->itemText(0), PrivateCups::kQueue);
    // The report field holds a bare file name, which is resolved against the report folder.
    EXPECT_EQ(s.widget<QLineEdit>(QStringLiteral("EditReport"))->text(), QStringLiteral("ZemLista.txt"));
    EXPECT_EQ(s.widget<QPushButton>(QStringLiteral("ButtonStampa"))->text(), QStringLiteral("Stampa etichette"));
    EXPECT_EQ(s.widget<QPushButton>(QStringLiteral("ButtonChiudi"))->text(), QStringLiteral("Chiudi"));

    // The label under the check box toggles it.
    auto *copia = s.widget<QCheckBox>(QStringLiteral("CheckBoxClipboard"));
    EXPECT_EQ(copia->text(), QStringLiteral("Copia su clipboard"));
    auto *label = s.widget<QLabel>(QStringLiteral("LabelClipboard"));
    EXPECT_EQ(label->text(), QStringLiteral("ultima etichetta"));
    EXPECT_FALSE(copia->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(copia->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(copia->isChecked());

    s.premi("ButtonHelp");
    EXPECT_EQ(recorder.messages(),
              Messaggi{informazione(QStringLiteral("Variabili riconosciute:\r\n- <ID>\r\n- <DATO1>\r\n- <DATO2>\r\n"
                                                   "- <DATO3>\r\n- <DATO4>\r\n- <DATO5>\r\n- <DATO6>"))});
}

TEST_F(ZemListaFormTest, ARangeOfFiveRowsMakesFiveJobsInIdOrder)
{
    righe();
    Sessione<TZemListaForm> s;
    s.widget<QCheckBox>(QStringLiteral("CheckBoxClipboard"))->setChecked(true);
    // The clipboard starts with a known value so that the replacement can be seen.
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    AlDialogo utente;
    utente.range(QStringLiteral("2"), QStringLiteral("6"));
    s.premi("ButtonStampa");

    EXPECT_EQ(recorder.messages(), Messaggi{kCompletata});
    EXPECT_EQ(utente.titolo, QStringLiteral("Stampa"));
    // A single entry means the dialog opened once, prefilled with the smallest and largest ID:
    // "1-8".
    EXPECT_EQ(utente.visti, QStringList{QStringLiteral("1-8")});
    ASSERT_TRUE(cups.waitForReceived(5));
    // The range 2-6 includes both ends: five labels in ID order, with NULLs printed as nothing and
    // non-ASCII characters sent as the single bytes shown.
    const QList<QByteArray> attese{
        etichetta("2", "A2", "B2", "C2", "D2", "E2", "F2"),
        etichetta("3", "", "B3", "", "", "", "F3"),
        etichetta("4", "<DATO2>", "Perch\xE8 5\x80", "C4", "D4", "E4", "F4"),
        etichetta("5", "", "B5", "", "", "", "F5"),
        etichetta("6", "A6", "B6", "C6", "D6", "E6", "F6"),
    };
    EXPECT_EQ(cups.received(), attese);
    ASSERT_TRUE(cups.waitForJobs(5));
    for (const PrivateCups::Job &j : cups.jobs())
        EXPECT_EQ(j.title, QStringLiteral("Stampa ZPL"));
    // The last label printed stays on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(attese.last()));
    EXPECT_TRUE(s.widget<QWidget>(QStringLiteral("PanelClient"))->isEnabled());
    EXPECT_TRUE(s.finestra->findChildren<dialogs::TFrameDialog *>().isEmpty());
}

TEST_F(ZemListaFormTest, TheDialogChecksItsInputsInOrderAndComesBackWhenTheRangeIsEmpty)
{
    righe();
    Sessione<TZemListaForm> s;
    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    AlDialogo utente;
    // Each bad input is refused with its own warning. A non-number start fails first, then an
    // empty end, then a start above the end. Then 9-20, which matches no row, closes the dialog,
    // warns, and opens it again with the same values. The final cancel ends the run.
    utente.range(QStringLiteral("x"), QStringLiteral("y"));
    utente.range(QStringLiteral("3"), QStringLiteral(""));
    utente.range(QStringLiteral("6"), QStringLiteral("5"));
    utente.range(QStringLiteral("9"), QStringLiteral("20"));
    utente.annulla();
    s.premi("ButtonStampa");
    // Every queued step was used, and no dialog opened without one.
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(utente.inattesi, 0);
    EXPECT_EQ(recorder.messages(),
              (Messaggi{attenzione(QStringLiteral("ID Inizio non valido")), attenzione(QStringLiteral("ID Fine non valido")),
                        attenzione(QStringLiteral("Range non valido")),
                        attenzione(QStringLiteral("Nessun record trovato nel range specificato"))}));
    // Each step saw what the one before typed: the dialog stayed, or came back with it.
    EXPECT_EQ(utente.visti, (QStringList{"1-8", "x-y", "3-", "6-5", "9-20"}));
    EXPECT_TRUE(cups.jobs().isEmpty());
    // Without the check box the clipboard is left alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("prima"));
}

TEST_F(ZemListaFormTest, AnEmptyListOpensTheDialogWithEmptyInputs)
{
    Sessione<TZemListaForm> s;
    AlDialogo utente;
    // With no rows the dialog opens with both inputs empty. The range 1-1 finds nothing, so the
    // dialog comes back and is cancelled.
    utente.range(QStringLiteral("1"), QStringLiteral("1"));
    utente.annulla();
    s.premi("ButtonStampa");
    EXPECT_EQ(utente.visti, (QStringList{"-", "1-1"}));
    EXPECT_EQ(recorder.messages(), Messaggi{attenzione(QStringLiteral("Nessun record trovato nel range specificato"))});
    EXPECT_TRUE(cups.jobs().isEmpty());
}

// The printer is opened before the template is looked for.
TEST_F(ZemListaFormTest, WhatIsMissingIsSaidBeforeTheDialogOpens)
{
    righe();
    const QString mancante = reportDir() + QStringLiteral("/Manca.txt");
    // The cases follow the order of the checks: empty printer, unknown printer, empty report,
    // missing report. Each case passes the checks before the one it fails. "etichette" and
    // "Etichette" both get past the printer check, which shows the printer lookup ignores case.
    const struct
    {
        const char *stampante;
        const char *report;
        QString messaggio;
    } casi[] = {
        {"", "Manca.txt", QStringLiteral("Stampante non specificata")},
        {"Nessuna", "Manca.txt", QStringLiteral("Non trovata tra le stampanti di sistema")},
        {"etichette", "", QStringLiteral("Report non specificato")},
        {"Etichette", "Manca.txt", QStringLiteral("Report \"%1\" non trovato").arg(mancante)},
    };
    Sessione<TZemListaForm> s;
    AlDialogo utente;
    for (const auto &c : casi) {
        recorder.clear();
        s.widget<QComboBox>(QStringLiteral("ComboBoxStampante"))->setEditText(QString::fromLatin1(c.stampante));
        s.widget<QLineEdit>(QStringLiteral("EditReport"))->setText(QString::fromLatin1(c.report));
        s.premi("ButtonStampa");
        // These refusals put an empty line between the fixed first line and the reason, and no
        // dialog is ever shown for them.
        EXPECT_EQ(recorder.messages(), Messaggi{attenzione(QStringLiteral("Operazione non consentita\r\n\r\n") + c.messaggio)});
    }
    EXPECT_EQ(utente.inattesi, 0);
    EXPECT_TRUE(cups.jobs().isEmpty());
}

TEST_F(ZemListaFormTest, ClosingWhilePrintingIsRefused)
{
    righe();
    Sessione<TZemListaForm> s;
    struct
    {
        QString testo;
        int massimo = -1;
        bool pannelloAbilitato = true;
    } durante;
    AlDialogo utente;
    // The timer is set from the step just before OK is clicked, so it fires once the print loop
    // processes events.
    utente.range(QStringLiteral("1"), QStringLiteral("8"), [&] {
        // Runs at the loop's first repaint of the overlay.
        QTimer::singleShot(0, s.finestra.get(), [&] {
            const auto overlay = s.finestra->findChildren<dialogs::TFrameDialog *>();
            if (overlay.size() == 1) {
                durante.testo = overlay[0]->LabelTesto->text();
                durante.massimo = overlay[0]->BarraProgresso->maximum();
            }
            durante.pannelloAbilitato = s.widget<QWidget>(QStringLiteral("PanelClient"))->isEnabled();
            s.finestra->close();
        });
    });
    s.premi("ButtonStampa");
    EXPECT_EQ(recorder.messages(), (Messaggi{attenzione(QStringLiteral("Elaborazione in corso")), kCompletata}));
    EXPECT_EQ(durante.testo, QStringLiteral("Stampa"));
    // The progress bar's maximum is the number of rows in the chosen range, 1-8 here.
    EXPECT_EQ(durante.massimo, 8);
    EXPECT_FALSE(durante.pannelloAbilitato);
    EXPECT_TRUE(s.finestra->isVisible());
    // The refused close does not cut the run short: all eight labels arrive.
    EXPECT_TRUE(cups.waitForReceived(8));
}

TEST_F(ZemListaFormTest, AFailureWhilePrintingStopsTheRun)
{
    righe();
    Sessione<TZemListaForm> s;
    AlDialogo utente;
    // The queue is set to reject jobs just before OK is clicked, so the dialog check passes but
    // the first label fails.
    utente.range(QStringLiteral("1"), QStringLiteral("8"),
                 [&] { ASSERT_TRUE(cups.run(QStringLiteral("cupsreject"), {PrivateCups::kQueue})); });
    s.premi("ButtonStampa");
    // The run ends with a single error, with no completion message after it.
    EXPECT_EQ(recorder.messages(),
              Messaggi{errore(QStringLiteral("Operazione fallita\r\n\r\nProcesso di stampa rifiutato dallo spooler di stampa"))});
    // After the failure the panel is enabled again and no overlay is left.
    EXPECT_TRUE(s.widget<QWidget>(QStringLiteral("PanelClient"))->isEnabled());
    EXPECT_TRUE(s.finestra->findChildren<dialogs::TFrameDialog *>().isEmpty());
    EXPECT_TRUE(cups.jobs().isEmpty());
}

TEST_F(ZemListaFormTest, PositionAndLayoutAreStoredOnClose)
{
    righe();
    {
        Sessione<TZemListaForm> s;
        s.finestra->move(30, 20);
        s.finestra->resize(800, 450);
        s.finestra->close();
    }
    // The stored row is matched by the form's project, situation and user codes. Position and size
    // are joined with "|" in the order x, y, width, height.
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT POSX, POSY, DIMX, DIMY FROM STOPOS1 WHERE CODICEPROGETTO=534"
                                              " AND CODICESITUAZIONE=3 AND CODICEUTENTE=1"),
                         QStringLiteral("NULL")),
              QStringList{QStringLiteral("30|20|800|450")});
    // The grid's columns are stored in their on-screen order, ID first.
    EXPECT_EQ(selectRows(db(), QStringLiteral("SELECT NOMECAMPO FROM STOASP1 WHERE CODICEPROGETTO=534"
                                              " AND CODICESITUAZIONE=2 AND CODICEUTENTE=1 ORDER BY POSIZIONE"),
                         QStringLiteral("NULL")),
              (QStringList{"ID", "DATO1", "DATO2", "DATO3", "DATO4", "DATO5", "DATO6"}));
    Sessione<TZemListaForm> s;
    // A new session restores the stored position and size without showing any message.
    EXPECT_EQ(s.finestra->pos(), QPoint(30, 20));
    EXPECT_EQ(s.finestra->size(), QSize(800, 450));
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
