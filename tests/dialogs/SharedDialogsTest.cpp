/*
 * Tests the shared dialogs through real widgets and simulated input. It checks where the frame
 * dialog lands and how often it redraws, how the date editor rewrites its text as keys are
 * released, and how the directory chooser lists folders and returns its choice. The directory
 * tests show the chooser modally and act on it from a zero-delay timer that fires once the modal
 * loop runs. The remaining forms are checked for their layout, texts and OK or Cancel results.
 */
#include "dialogs/AvanzamentoForm.h"
#include "dialogs/EditData.h"
#include "dialogs/FrameDialog.h"
#include "dialogs/MostraMemoForm.h"
#include "dialogs/QRaggruppamentiForm.h"
#include "dialogs/SelectDirectoryForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::dialogs {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // Counting starts only once the filter is installed, so paints before construction are not
    // counted.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets every event, paints included, still reach the widget.
        return false;
    }
};

TEST(FrameDialogTest, CentredOnItsParent)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    TFrameDialog *frame = MostraFrameDialog(&window, QStringLiteral("Elaborazione"), true);
    EXPECT_EQ(frame->parentWidget(), &window);
    // The 400 by 100 frame is centred on its parent: (800 − 400) / 2 = 200 and (600 − 100) / 2 =
    // 250.
    EXPECT_EQ(frame->geometry(), QRect(200, 250, 400, 100));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->LabelTesto->text(), QStringLiteral("Elaborazione"));
    EXPECT_EQ(frame->LabelTesto->objectName(), QStringLiteral("LabelTesto"));
    EXPECT_EQ(frame->LabelTesto->geometry(), QRect(8, 8, 384, 84));
    EXPECT_TRUE(frame->BarraProgresso->isVisible());
    EXPECT_EQ(frame->BarraProgresso->geometry(), QRect(8, 78, 384, 16));
    EXPECT_EQ(frame->BarraProgresso->minimum(), 0);
    EXPECT_EQ(frame->BarraProgresso->maximum(), 100);
    delete frame;
    // Deleting the frame must take it out of the window's children, leaving no TFrameDialog to
    // find.
    EXPECT_TRUE(window.children().isEmpty() || !window.findChild<TFrameDialog *>());

    QWidget panel;
    panel.resize(301, 99);
    panel.show();
    std::unique_ptr<TFrameDialog> plain(MostraFrameDialog(&panel, QStringLiteral("Stampa"), false));
    // With odd sizes the centre uses integer halves, 301 / 2 = 150 and 99 / 2 = 49, less half the
    // frame. The resulting position of -50, -1 is not clamped to the parent.
    EXPECT_EQ(plain->pos(), QPoint(150 - 200, 49 - 50));
    // Passing false keeps the progress bar hidden.
    EXPECT_FALSE(plain->BarraProgresso->isVisible());
}

TEST(FrameDialogTest, TextIsRepaintedAtOnce)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Painting needs an exposed window; without this wait no paint could happen and the count
    // would stay at zero.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<TFrameDialog> frame(MostraFrameDialog(&window, QStringLiteral("Inizio"), false));
    // Installed after the frame is shown, so only paints caused by SetTesto are counted.
    PaintCounter paints(frame->LabelTesto);
    frame->SetTesto(QStringLiteral("Riga 10 di 500"));
    // No event loop ran: the label was painted within the call.
    EXPECT_GE(paints.count, 1);
    EXPECT_EQ(frame->LabelTesto->text(), QStringLiteral("Riga 10 di 500"));
}

TEST(FrameDialogTest, ProgressIsShownAtMostTwentyTimesASecond)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    std::unique_ptr<TFrameDialog> frame(MostraFrameDialog(&window, QStringLiteral("Stampa"), true));
    frame->BarraProgresso->setRange(0, 1000);
    // The first update after creation is shown at once.
    frame->AggiornaProgresso(1);
    EXPECT_EQ(frame->BarraProgresso->value(), 1);
    for (int i = 2; i < 100; ++i)
        frame->AggiornaProgresso(i);
    // Updates 2 to 99 came within the interval after the first one and were dropped, not deferred.
    EXPECT_EQ(frame->BarraProgresso->value(), 1);
    // Sleeping 10 ms beyond the interval makes sure the next update falls outside it.
    QThread::msleep(TFrameDialog::IntervalloAggiornamentoMs + 10);
    frame->AggiornaProgresso(100);
    EXPECT_EQ(frame->BarraProgresso->value(), 100);
    // Reaching the maximum of 1000 is shown even though it comes right after 100, within the
    // interval.
    frame->AggiornaProgresso(1000); // the end is always shown
    EXPECT_EQ(frame->BarraProgresso->value(), 1000);
}

struct TypingCase
{
    const char *keys;         // typed one by one
    const char *text;         // then shown
    int cursor;               // caret position (without selection)
    const char *selected;     // selected text
};

// Presses and releases each key in turn; '<' stands for Backspace, so one case string can mix
// digits, letters, '/' and deletions.
void type(TEditData &edit, const char *keys)
{
    for (const char *k = keys; *k; ++k) {
        if (*k == '<')
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClick(&edit, *k);
    }
}

TEST(EditDataTest, GuidesTheDateKeyByKey)
{
    // Per these cases, a valid day or month gets its slash appended, and a lone day followed by
    // '/' is padded (5/ gives 05/). A two-digit year becomes 20xx for 24 and 49 and 19xx for 50
    // and 99, while 20 is kept as the start of a four-digit year. An invalid part is selected so
    // the next key replaces it. After Backspace no slash is put back, so 0512< leaves 05/12.
    const TypingCase cases[] = {
        {"5", "5", 1, ""},
        {"51", "51", 2, "51"},               // not a day: all selected
        {"32", "32", 2, "32"},
        {"00", "00", 2, "00"},
        {"05", "05/", 3, ""},
        {"5/", "05/", 3, ""},
        {"31", "31/", 3, ""},
        {"0512", "05/12/", 6, ""},
        {"0513", "05/13", 5, "13"},          // not a month: month selected
        {"0500", "05/00", 5, "00"},
        {"05120", "05/12/0", 7, ""},
        {"051224", "05/12/2024", 10, ""},
        {"051249", "05/12/2049", 10, ""},
        {"051250", "05/12/1950", 10, ""},
        {"051299", "05/12/1999", 10, ""},
        {"051220", "05/12/20", 8, ""},       // a four-digit year is being typed
        {"05122024", "05/12/2024", 10, ""},
        {"05121987", "05/12/1987", 10, ""},
        {"0512ab", "05/12/ab", 8, "ab"},     // not a number: year selected
        {"05<", "05", 2, ""},                // Backspace changes nothing
        {"05<<1", "01/", 3, ""},
        {"0512<", "05/12", 5, ""},
    };
    for (const TypingCase &c : cases) {
        TEditData edit;
        type(edit, c.keys);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.text)) << c.keys;
        EXPECT_EQ(edit.selectedText(), QString::fromUtf8(c.selected)) << c.keys;
        // A selection puts the caret at one of its ends, so the caret is checked only when nothing
        // is selected.
        if (!edit.hasSelectedText()) {
            EXPECT_EQ(edit.cursorPosition(), c.cursor) << c.keys;
        }
    }
}

TEST(EditDataTest, ArrowsAndDeleteChangeNothing)
{
    TEditData edit;
    edit.setText(QStringLiteral("5"));
    QTest::keyClick(&edit, Qt::Key_Left);
    // Left moved the caret before the 5, so the text becomes 15, a valid day, and gains its slash.
    QTest::keyClick(&edit, '1'); // "15" typed before the 5: a day
    EXPECT_EQ(edit.text(), QStringLiteral("15/"));
    edit.setText(QStringLiteral("123"));
    edit.setCursorPosition(1);
    // Delete removes the 2 and leaves 13 without a slash.
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QStringLiteral("13"));
    QTest::keyClick(&edit, Qt::Key_Right);
    EXPECT_EQ(edit.text(), QStringLiteral("13"));
    QTest::keyClick(&edit, Qt::Key_End);
    // End, unlike the arrows and Delete, lets the guide run and complete the day 13.
    EXPECT_EQ(edit.text(), QStringLiteral("13/"));

    // The releases of a held key come only once it is let go.
    edit.clear();
    // Presses alone do nothing: the guide works on key releases, so 05 has no slash yet.
    QTest::keyPress(&edit, '0');
    QTest::keyPress(&edit, '5');
    // The last constructor argument marks this release as auto-repeated, and such releases are
    // ignored.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
    QApplication::sendEvent(&edit, &repeated);
    EXPECT_EQ(edit.text(), QStringLiteral("05"));
    QTest::keyRelease(&edit, '5');
    // Only the real release of 5 completes the day.
    EXPECT_EQ(edit.text(), QStringLiteral("05/"));
}

class SelectDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Folder a gets three visible sub-folders in mixed case plus a hidden one, and b gets a
        // child c. An ASSERT failing in SetUp stops the test before its body runs.
        for (const char *sub : {"a/b/c", "a/Zeta", "a/alfa", "a/.nascosta"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
        // cleanPath removes any trailing slash or doubled separator, matching the form Directory()
        // reports.
        a = QDir::cleanPath(root.filePath(QStringLiteral("a")));
    }

    // Runs `inDialog` on the chooser once it is shown modally.
    static void whileShown(std::function<void(TSelectDirectoryForm *)> inDialog)
    {
        // A zero-delay timer fires only while an event loop runs, here the chooser's own modal
        // loop, so inDialog always sees the shown chooser.
        QTimer::singleShot(0, [inDialog]() {
            auto *form = qobject_cast<TSelectDirectoryForm *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            inDialog(form);
        });
    }

    static QStringList itemTexts(QListWidget *list)
    {
        QStringList texts;
        // Texts are trimmed, so any leading spaces the list uses for depth do not matter.
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text().trimmed();
        return texts;
    }

    QTemporaryDir root;
    QString a;
};

TEST_F(SelectDirectoryTest, TheForm)
{
    TSelectDirectoryForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selezione directory"));
    EXPECT_EQ(form.size(), QSize(482, 594));
    EXPECT_EQ(form.ButtonOk->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(form.ButtonOk->isDefault());
    EXPECT_EQ(form.ButtonCancel->text(), QStringLiteral("Cancel"));
    EXPECT_NE(form.findChild<QComboBox *>(QStringLiteral("DriveComboBoxSelDir")), nullptr);
    EXPECT_NE(form.findChild<QListWidget *>(QStringLiteral("DirectoryListBoxSelDir")), nullptr);
    // Before SetDirectory, the form starts on the process's current folder.
    EXPECT_EQ(form.Directory(), QDir::currentPath());
    EXPECT_GE(form.DriveComboBoxSelDir->findText(QStringLiteral("/")), 0);

    // The trailing slash is dropped from what Directory() returns.
    form.SetDirectory(a + QStringLiteral("/"));
    EXPECT_EQ(form.Directory(), a);
    // The last four entries show the sub-folders sorted without regard to case (alfa, b, Zeta),
    // after the open folder itself.
    const QStringList texts = itemTexts(form.DirectoryListBoxSelDir);
    // The path down to the open folder, then its sub-folders (hidden ones left out).
    EXPECT_EQ(texts.mid(texts.size() - 4),
              (QStringList{QStringLiteral("a"), QStringLiteral("alfa"), QStringLiteral("b"), QStringLiteral("Zeta")}));
    EXPECT_EQ(form.DirectoryListBoxSelDir->currentItem()->text().trimmed(), QStringLiteral("a"));

    // Opening a sub-folder.
    QListWidgetItem *b = form.DirectoryListBoxSelDir->item(form.DirectoryListBoxSelDir->count() - 2);
    ASSERT_EQ(b->text().trimmed(), QStringLiteral("b"));
    // Emitting itemActivated directly stands in for a double click or Enter on the item.
    emit form.DirectoryListBoxSelDir->itemActivated(b);
    EXPECT_EQ(form.Directory(), a + QStringLiteral("/b"));
    // The list now ends with b's only sub-folder.
    EXPECT_EQ(itemTexts(form.DirectoryListBoxSelDir).last(), QStringLiteral("c"));

    // A missing folder opens its nearest existing parent.
    form.SetDirectory(a + QStringLiteral("/manca/ancora"));
    EXPECT_EQ(form.Directory(), a);
}

TEST_F(SelectDirectoryTest, OkGivesTheChosenFolder)
{
    // SelezionaDirectory takes the folder by reference and writes the choice back when OK is
    // pressed.
    QString cartella = a;
    whileShown([](TSelectDirectoryForm *form) {
        form->SetDirectory(form->Directory() + QStringLiteral("/b"));
        QTest::mouseClick(form->ButtonOk, Qt::LeftButton);
    });
    // The call blocks in the modal loop until the timer's click on OK ends it.
    EXPECT_TRUE(SelezionaDirectory(cartella));
    EXPECT_EQ(cartella, a + QStringLiteral("/b"));
}

TEST_F(SelectDirectoryTest, CancelLeavesTheFolder)
{
    QString cartella = a + QStringLiteral("/alfa/");
    QString shown;
    whileShown([&shown](TSelectDirectoryForm *form) {
        shown = form->Directory();
        form->SetDirectory(QStringLiteral("/"));
        QTest::mouseClick(form->ButtonCancel, Qt::LeftButton);
    });
    // Cancel returns false and leaves the caller's string exactly as given, trailing slash
    // included, even though the chooser showed it without one.
    EXPECT_FALSE(SelezionaDirectory(cartella));
    EXPECT_EQ(shown, a + QStringLiteral("/alfa"));
    EXPECT_EQ(cartella, a + QStringLiteral("/alfa/"));
}

TEST_F(SelectDirectoryTest, EmptyFolderOpensOnTheCurrentFolder)
{
    // An empty string opens the chooser on the current folder, which OK then returns.
    QString cartella;
    QString shown;
    whileShown([&shown](TSelectDirectoryForm *form) {
        shown = form->Directory();
        QTest::mouseClick(form->ButtonOk, Qt::LeftButton);
    });
    EXPECT_TRUE(SelezionaDirectory(cartella));
    EXPECT_EQ(shown, QDir::currentPath());
    EXPECT_EQ(cartella, QDir::currentPath());
}

TEST_F(SelectDirectoryTest, TheRootStaysAFolder)
{
    // The root keeps its single slash, both in the returned string and as the drive shown.
    QString cartella = QStringLiteral("/");
    QString drive;
    whileShown([&drive](TSelectDirectoryForm *form) {
        drive = form->DriveComboBoxSelDir->currentText();
        QTest::mouseClick(form->ButtonOk, Qt::LeftButton);
    });
    EXPECT_TRUE(SelezionaDirectory(cartella));
    EXPECT_EQ(cartella, QStringLiteral("/"));
    EXPECT_EQ(drive, QStringLiteral("/"));
}

TEST(FormOnlyDialogsTest, Avanzamento)
{
    TAvanzamentoForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Avanzamento"));
    EXPECT_EQ(form.size(), QSize(700, 55));
    EXPECT_EQ(form.Panel1->objectName(), QStringLiteral("Panel1"));
    EXPECT_EQ(form.BarraProgresso->objectName(), QStringLiteral("BarraProgresso"));
    EXPECT_EQ(form.BarraProgresso->parentWidget(), form.Panel1);
    EXPECT_EQ(form.BarraProgresso->minimum(), 0);
    EXPECT_EQ(form.BarraProgresso->maximum(), 100);
    // The window has neither minimise nor maximise buttons.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST(FormOnlyDialogsTest, MostraMemo)
{
    TMostraMemoForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("MostraMemoForm"));
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_EQ(form.Memo->objectName(), QStringLiteral("Memo"));
    EXPECT_TRUE(form.Memo->isReadOnly());
    EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.ButtonChiudi->text(), QStringLiteral("Chiudi"));
    // The close button cannot be reached with Tab.
    EXPECT_FALSE(form.ButtonChiudi->focusPolicy() & Qt::TabFocus);
    form.setWindowTitle(QStringLiteral("Campo NOTE"));
    form.Memo->setPlainText(QStringLiteral("riga 1\nriga 2"));
    form.show();
    // Clicking Chiudi hides the shown form.
    QTest::mouseClick(form.ButtonChiudi, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST(FormOnlyDialogsTest, QRaggruppamenti)
{
    TQRaggruppamentiForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("QRaggruppamentiForm"));
    EXPECT_EQ(form.size(), QSize(701, 213));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Conteggia i valori sul campo con il fuoco corrente per ogni "
                                                  "combinazione di valori differenti sui campi selezionati"));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Campo con il fuoco corrente"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Nome colonna con conteggi"));
    EXPECT_TRUE(form.EditCampoFuoco->isReadOnly());
    EXPECT_EQ(form.EditNomeConteggi->text(), QStringLiteral("TOT"));
    EXPECT_EQ(form.CheckBoxDeseleziona->text(), QStringLiteral("Deseleziona tutti i campi"));
    EXPECT_EQ(form.ButtonOk->text(), QStringLiteral("Ok"));
    EXPECT_EQ(form.ButtonCancel->text(), QStringLiteral("Cancel"));
    for (const char *name : {"Label1", "Button1", "EditCampoFuoco", "Button2", "EditNomeConteggi",
                             "CheckBoxDeseleziona", "ButtonOk", "ButtonCancel"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;

    // The query window's use: fill, show, read after OK.
    form.EditCampoFuoco->setText(QStringLiteral("IMPORTO"));
    form.EditNomeConteggi->setText(QStringLiteral("VALORE"));
    // The clicks are queued for exec's modal loop, which starts after this call. Clicking Button1
    // must leave the dialog open, so that OK can still accept it.
    QTimer::singleShot(0, [&form]() {
        QTest::mouseClick(form.Button1, Qt::LeftButton); // no action
        form.CheckBoxDeseleziona->setChecked(true);
        QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    // The fields keep what was set before exec, and the checkbox keeps the change made during it,
    // for the caller to read after OK.
    EXPECT_EQ(form.EditCampoFuoco->text(), QStringLiteral("IMPORTO"));
    EXPECT_EQ(form.EditNomeConteggi->text(), QStringLiteral("VALORE"));
    EXPECT_TRUE(form.CheckBoxDeseleziona->isChecked());

    // A second exec on the same form works, and Cancel gives Rejected.
    QTimer::singleShot(0, [&form]() { QTest::mouseClick(form.ButtonCancel, Qt::LeftButton); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

} // namespace
} // namespace melvorn::dialogs
