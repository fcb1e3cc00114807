/*
 * Stands in for the message sink in tests. Construction installs the recorder with setSink and
 * keeps the previous sink; destruction puts that sink back, so recorders nest when they end in
 * reverse order. Every presented message is stored, and questions take scripted answers from the
 * front of the queue. A question with no answer left and answers left over at the end go to one
 * process-wide failure handler, which by default prints the failure and aborts.
 */
#include "platform/MessageRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace melvorn::messages {
namespace {

void abortOnFailure(const QString &failure)
{
    std::fprintf(stderr, "ScopedMessageRecorder: %s\n", qPrintable(failure));
    std::abort();
}

ScopedMessageRecorder::FailureHandler &failureHandler()
{
    // The handler is a function-local static, so it exists at its first use whatever the static
    // initialization order.
    static ScopedMessageRecorder::FailureHandler handler = abortOnFailure;
    return handler;
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Information: return "Information";
    case Kind::Warning: return "Warning";
    case Kind::Error: return "Error";
    case Kind::Confirmation: return "Confirmation";
    case Kind::WarningYesNo: return "WarningYesNo";
    case Kind::OkCancel: return "OkCancel";
    }
    return "?";
}

} // namespace

std::ostream &operator<<(std::ostream &out, const RecordedMessage &m)
{
    return out << "{" << kindName(m.kind) << ", \"" << m.caption.toStdString() << "\", \""
               << m.text.toStdString() << "\"}";
}

ScopedMessageRecorder::ScopedMessageRecorder() : m_previous(setSink(this)) {}

ScopedMessageRecorder::~ScopedMessageRecorder()
{
    setSink(m_previous);
    // Leftover answers are reported only after the previous sink is back in place.
    if (!m_answers.empty())
        failureHandler()(QStringLiteral("%1 scripted answer(s) left unused: a question expected by the test was never asked")
                             .arg(m_answers.size()));
}

bool ScopedMessageRecorder::present(const Message &message)
{
    // Recorded before any answer is looked up, so an unanswered question still shows in
    // messages().
    m_messages.push_back({message.kind, message.caption, message.text});
    if (!isQuestion(message.kind))
        return false;
    if (m_answers.empty()) {
        failureHandler()(QStringLiteral("question with no scripted answer: \"%1\"").arg(message.text));
        // Reached only when the handler returns; the question then counts as No or Cancel.
        return false;
    }
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

ScopedMessageRecorder::FailureHandler ScopedMessageRecorder::setFailureHandler(FailureHandler handler)
{
    FailureHandler previous = std::move(failureHandler());
    // An empty handler restores the default abort; the previous handler is returned so the caller
    // can put it back.
    failureHandler() = handler ? std::move(handler) : abortOnFailure;
    return previous;
}

} // namespace melvorn::messages
