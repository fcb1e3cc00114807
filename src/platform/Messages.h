#pragma once

#include <QString>

class QWidget;

// Every message and question box of the library goes through here: message
// boxes in the program, a recorder in tests (MessageRecorder.h).
namespace melvorn::messages {

enum class Kind {
    Information,  // information icon, OK
    Warning,      // warning icon, OK
    Error,        // error icon, OK
    Confirmation, // question icon, Yes/No
    WarningYesNo, // warning icon, Yes/No
    OkCancel,     // question icon, OK/Cancel
};

bool isQuestion(Kind kind);

struct Message
{
    Kind kind = Kind::Information;
    QString caption; // as shown: the caller's, or the kind's default
    QString text;    // as the caller gave it
    QWidget *parent = nullptr;
};

// Where messages are shown.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Shows the message and waits for the user; for a question, true means
    // Yes or OK. The result of other kinds is not read.
    virtual bool present(const Message &message) = 0;
};

// Installs a sink (nullptr: the message boxes) and returns the previous one
// (nullptr when the message boxes were in use).
MessageSink *setSink(MessageSink *sink);

// An empty caption shows the kind's default ("Informazione", "Attenzione",
// "Errore", "Conferma").
void information(const QString &text, const QString &caption = {}, QWidget *parent = nullptr);
void warning(const QString &text, const QString &caption = {}, QWidget *parent = nullptr);
void error(const QString &text, const QString &caption = {}, QWidget *parent = nullptr);
// Yes/No with the question icon; true on Yes.
bool confirm(const QString &text, const QString &caption = {}, QWidget *parent = nullptr);
// Yes/No with the warning icon; true on Yes.
bool confirmWarning(const QString &text, const QString &caption = {}, QWidget *parent = nullptr);
// OK/Cancel with the question icon; true on OK.
bool confirmOkCancel(const QString &text, const QString &caption = {}, QWidget *parent = nullptr);

// The text as a box shows it: "\r\n" and a lone "\r" become line breaks.
QString displayText(const QString &text);

} // namespace melvorn::messages
