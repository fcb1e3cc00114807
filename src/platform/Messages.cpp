/*
 * Every public call goes through present(), which fills in the kind's default caption and passes a
 * Message to the current sink. That sink is the one installed with setSink, or a static
 * message-box sink when none is installed. The box sink picks icon, buttons, default button and
 * Escape button from the kind, and returns true only for Yes or OK. setSink keeps a raw pointer,
 * so an installed sink has to stay alive until it is replaced.
 */
#include "platform/Messages.h"

#include "platform/TraduzioniQt.h"

#include <QMessageBox>

namespace melvorn::messages {
namespace {

// The question kinds share captions with their plain kinds: WarningYesNo uses "Attenzione",
// OkCancel uses "Conferma".
QString defaultCaption(Kind kind)
{
    switch (kind) {
    case Kind::Information: return QStringLiteral("Informazione");
    case Kind::Warning:
    case Kind::WarningYesNo: return QStringLiteral("Attenzione");
    case Kind::Error: return QStringLiteral("Errore");
    case Kind::Confirmation:
    case Kind::OkCancel: return QStringLiteral("Conferma");
    }
    return {};
}

class MessageBoxSink final : public MessageSink
{
public:
    bool present(const Message &m) override
    {
        // "Sì" and "No" also on a box that no entry point's window asks.
        traduzioni::assicuraQtItaliano();
        // Only the text goes through displayText; the caption is shown as given.
        QMessageBox box(icon(m.kind), m.caption, displayText(m.text), buttons(m.kind), m.parent);
        switch (m.kind) {
        case Kind::Confirmation:
        case Kind::WarningYesNo:
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case Kind::OkCancel:
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        // The kinds with only an OK button get it as default.
        default:
            box.setDefaultButton(QMessageBox::Ok);
        }
        const int result = box.exec();
        // Escape, or closing a question box, gives No or Cancel and so false. Single-button boxes
        // return true, but their callers ignore the result.
        return result == QMessageBox::Yes || result == QMessageBox::Ok;
    }

private:
    static QMessageBox::Icon icon(Kind kind)
    {
        switch (kind) {
        case Kind::Information: return QMessageBox::Information;
        case Kind::Warning:
        case Kind::WarningYesNo: return QMessageBox::Warning;
        case Kind::Error: return QMessageBox::Critical;
        case Kind::Confirmation:
        case Kind::OkCancel: return QMessageBox::Question;
        }
        return QMessageBox::NoIcon;
    }

    static QMessageBox::StandardButtons buttons(Kind kind)
    {
        switch (kind) {
        case Kind::Confirmation:
        case Kind::WarningYesNo: return QMessageBox::Yes | QMessageBox::No;
        case Kind::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        default: return QMessageBox::Ok;
        }
    }
};

MessageSink *g_sink = nullptr;

MessageSink &sink()
{
    // The box sink is created on first use, the first time no sink is installed.
    static MessageBoxSink boxes;
    return g_sink ? *g_sink : boxes;
}

bool present(Kind kind, const QString &text, const QString &caption, QWidget *parent)
{
    // The sink receives the final caption, never an empty one.
    return sink().present({kind, caption.isEmpty() ? defaultCaption(kind) : caption, text, parent});
}

} // namespace

bool isQuestion(Kind kind)
{
    return kind == Kind::Confirmation || kind == Kind::WarningYesNo || kind == Kind::OkCancel;
}

MessageSink *setSink(MessageSink *newSink)
{
    MessageSink *previous = g_sink;
    g_sink = newSink;
    return previous;
}

void information(const QString &text, const QString &caption, QWidget *parent)
{
    present(Kind::Information, text, caption, parent);
}

void warning(const QString &text, const QString &caption, QWidget *parent)
{
    present(Kind::Warning, text, caption, parent);
}

void error(const QString &text, const QString &caption, QWidget *parent)
{
    present(Kind::Error, text, caption, parent);
}

bool confirm(const QString &text, const QString &caption, QWidget *parent)
{
    return present(Kind::Confirmation, text, caption, parent);
}

bool confirmWarning(const QString &text, const QString &caption, QWidget *parent)
{
    return present(Kind::WarningYesNo, text, caption, parent);
}

bool confirmOkCancel(const QString &text, const QString &caption, QWidget *parent)
{
    return present(Kind::OkCancel, text, caption, parent);
}

QString displayText(const QString &text)
{
    // "\r\n" is replaced first so that it becomes one break and not two: "a\r\nb" gives "a\nb";
    // any lone "\r" left is replaced next.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace melvorn::messages
