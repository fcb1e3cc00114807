/*
 * Tests the functions in melvorn::messages in two ways. A ScopedMessageRecorder captures each call
 * as kind, caption and text and answers questions from a script; real QMessageBox dialogs are
 * pressed from a timer. Recorders nest with the innermost one taking the messages, and a question
 * without a scripted answer or an answer left unused goes to a replaceable failure handler. The
 * dialog tests check icons, buttons, Italian button texts, line ends and that the locale is left
 * as found.
 */
#include "platform/MessageRecorder.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace melvorn::messages {
namespace {

TEST(MessageRecorder, RecordsInOrderAndAnswersFromTheScript)
{
    ScopedMessageRecorder recorder;
    // Answers are used in order by the question calls; information, warning and error use none.
    recorder.answer({true, false});
    recorder.answer(true);

    information(QStringLiteral("Operazione completata"));
    EXPECT_TRUE(confirm(QStringLiteral("Catene chiuse non consolidate: 3\r\nAvviare il consolidamento?")));
    warning(QStringLiteral("Database non trovato"), QStringLiteral("Melvorn"));
    EXPECT_FALSE(confirmWarning(QStringLiteral("Il file x esiste già")));
    error(QStringLiteral("Operazione fallita\r\n\r\nerrore"));
    EXPECT_TRUE(confirmOkCancel(QStringLiteral("Azzero i collegamenti presenti?")));

    // Without a caption each kind gets its own Italian default, while an explicit caption, as for
    // the warning, replaces it.
    const std::vector<RecordedMessage> expected = {
        {Kind::Information, QStringLiteral("Informazione"), QStringLiteral("Operazione completata")},
        {Kind::Confirmation, QStringLiteral("Conferma"), QStringLiteral("Catene chiuse non consolidate: 3\r\nAvviare il consolidamento?")},
        {Kind::Warning, QStringLiteral("Melvorn"), QStringLiteral("Database non trovato")},
        {Kind::WarningYesNo, QStringLiteral("Attenzione"), QStringLiteral("Il file x esiste già")},
        {Kind::Error, QStringLiteral("Errore"), QStringLiteral("Operazione fallita\r\n\r\nerrore")},
        {Kind::OkCancel, QStringLiteral("Conferma"), QStringLiteral("Azzero i collegamenti presenti?")},
    };
    EXPECT_EQ(recorder.messages(), expected);
}

TEST(MessageRecorder, UnscriptedQuestionsAndUnusedAnswersAreFailures)
{
    QStringList failures;
    // Failures are collected here instead of going to the current handler, which is kept so it can
    // be put back.
    const auto previous = ScopedMessageRecorder::setFailureHandler(
        [&](const QString &failure) { failures.append(failure); });
    {
        ScopedMessageRecorder recorder;
        // An unscripted question answers false, is still recorded, and reports a failure that
        // names its text.
        EXPECT_FALSE(confirm(QStringLiteral("Avviare l'import?")));
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].contains(QStringLiteral("Avviare l'import?")));
        EXPECT_EQ(recorder.messages().size(), 1u);
        // No question asks for this answer, so destroying the recorder reports it as left unused.
        recorder.answer(true);
    }
    ScopedMessageRecorder::setFailureHandler(previous);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[1].contains(QStringLiteral("left unused")));
}

TEST(MessageRecorder, InnerRecorderHandsBackToTheOuter)
{
    ScopedMessageRecorder outer;
    {
        ScopedMessageRecorder inner;
        information(QStringLiteral("dentro"));
        EXPECT_EQ(inner.messages().size(), 1u);
    }
    // Once the inner recorder is gone, messages go to the outer one again.
    information(QStringLiteral("fuori"));
    ASSERT_EQ(outer.messages().size(), 1u);
    EXPECT_EQ(outer.messages()[0].text, QStringLiteral("fuori"));
}

// What the real message box showed, and which button the test pressed.
struct Shown
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts; // as read, without the "&" of the shortcut
    // Set only when a box was actually found, so the test can tell when no press happened.
    bool seen = false;
};

// Presses `button` on the next message box once it is shown.
void pressWhenShown(QMessageBox::StandardButton button, Shown &shown)
{
    // The zero-delay timer fires from the event loop that the modal box runs. If no message box is
    // active yet, it schedules itself again and retries.
    QTimer::singleShot(0, [button, &shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            pressWhenShown(button, shown);
            return;
        }
        QStringList texts;
        // Only these four buttons are read, in this order, which is the order the cases expect in
        // buttonTexts.
        for (const QMessageBox::StandardButton b :
             {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            if (QAbstractButton *shownButton = box->button(b))
                texts << shownButton->text().remove(QLatin1Char('&'));
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), texts, true};
        // The click closes the box, and the blocking call returns that button's result.
        box->button(button)->click();
    });
}

// The buttons read Italian whatever the system locale (the tests run with
// LANG=C), and the locale stays as it was.
TEST(MessageBoxes, ShowKindCaptionTextAndItalianButtons)
{
    struct Case
    {
        Kind kind;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts;
        QMessageBox::StandardButton press;
        bool expected;
    };
    const QStringList ok{QStringLiteral("OK")};
    const QStringList siNo{QStringLiteral("Sì"), QStringLiteral("No")};
    const QStringList okAnnulla{QStringLiteral("OK"), QStringLiteral("Annulla")};
    const Case cases[] = {
        {Kind::Information, QMessageBox::Information, QMessageBox::Ok, ok, QMessageBox::Ok, false},
        {Kind::Warning, QMessageBox::Warning, QMessageBox::Ok, ok, QMessageBox::Ok, false},
        {Kind::Error, QMessageBox::Critical, QMessageBox::Ok, ok, QMessageBox::Ok, false},
        {Kind::Confirmation, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, siNo, QMessageBox::Yes, true},
        {Kind::Confirmation, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, siNo, QMessageBox::No, false},
        {Kind::WarningYesNo, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, siNo, QMessageBox::Yes, true},
        {Kind::OkCancel, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, okAnnulla, QMessageBox::Ok, true},
        {Kind::OkCancel, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, okAnnulla, QMessageBox::Cancel,
         false},
    };
    // Both the Qt and the C locale are saved, to check afterwards that showing Italian buttons
    // switched neither of them.
    const QString locale = QLocale().name();
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    // CRLF and lone CR line ends must all reach the box as single newlines.
    const QString text = QStringLiteral("Riga uno\r\nRiga due\rRiga tre");
    for (const Case &c : cases) {
        Shown shown;
        pressWhenShown(c.press, shown);
        bool answer = false;
        switch (c.kind) {
        case Kind::Information: information(text, QStringLiteral("Titolo")); break;
        case Kind::Warning: warning(text, QStringLiteral("Titolo")); break;
        case Kind::Error: error(text, QStringLiteral("Titolo")); break;
        case Kind::Confirmation: answer = confirm(text, QStringLiteral("Titolo")); break;
        case Kind::WarningYesNo: answer = confirmWarning(text, QStringLiteral("Titolo")); break;
        case Kind::OkCancel: answer = confirmOkCancel(text, QStringLiteral("Titolo")); break;
        }
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.title, QStringLiteral("Titolo"));
        EXPECT_EQ(shown.text, QStringLiteral("Riga uno\nRiga due\nRiga tre"));
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.buttonTexts, c.buttonTexts);
        // Only questions return an answer; for the other kinds answer stays false and is not
        // checked.
        if (isQuestion(c.kind)) {
            EXPECT_EQ(answer, c.expected);
        }
    }
    EXPECT_EQ(QLocale().name(), locale);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), cLocale);
}

// A host that gives Qt's texts a language of its own keeps it: the library
// adds no translation over it.
TEST(MessageBoxes, AHostsOwnTranslationOfQtIsKept)
{
    class Tedesco final : public QTranslator
    {
    public:
        // Translates only Yes and No in the QPlatformTheme context and returns an empty string
        // elsewhere, so Qt keeps its own text.
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            if (QLatin1String(context) != QLatin1String("QPlatformTheme"))
                return {};
            return QLatin1String(source) == QLatin1String("&Yes") ? QStringLiteral("&Ja")
                 : QLatin1String(source) == QLatin1String("&No")  ? QStringLiteral("&Nein")
                                                                   : QString();
        }
        // A translator with nothing loaded counts as empty. Overriding isEmpty makes this one
        // count as loaded when it is installed.
        bool isEmpty() const override { return false; }
    } tedesco;
    ASSERT_TRUE(QCoreApplication::installTranslator(&tedesco));
    Shown shown;
    pressWhenShown(QMessageBox::No, shown);
    EXPECT_FALSE(confirm(QStringLiteral("Avviare?")));
    QCoreApplication::removeTranslator(&tedesco);
    // The German texts show the library laid no Italian text over a translator the host had
    // installed.
    EXPECT_EQ(shown.buttonTexts, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
}

} // namespace
} // namespace melvorn::messages
