#pragma once

#include "platform/Messages.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <vector>

namespace melvorn::messages {

struct RecordedMessage
{
    Kind kind = Kind::Information;
    QString caption;
    QString text;

    bool operator==(const RecordedMessage &) const = default;
};

std::ostream &operator<<(std::ostream &out, const RecordedMessage &m);

// For tests: while it lives, every message is recorded instead of shown and
// every question is answered from a queue of scripted answers, so no test
// ever waits for a user. A question with no answer left, or answers left
// unused when the recorder ends, is a failure of the test: it goes to the
// failure handler (the question is then answered No/Cancel).
class ScopedMessageRecorder final : public MessageSink
{
public:
    using FailureHandler = std::function<void(const QString &)>;

    ScopedMessageRecorder();
    ~ScopedMessageRecorder() override;
    ScopedMessageRecorder(const ScopedMessageRecorder &) = delete;
    ScopedMessageRecorder &operator=(const ScopedMessageRecorder &) = delete;

    // Queues answers for the next questions: true is Yes or OK.
    void answer(bool yes) { m_answers.push_back(yes); }
    void answer(std::initializer_list<bool> answers) { m_answers.insert(m_answers.end(), answers); }

    const std::vector<RecordedMessage> &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

    bool present(const Message &message) override;

    // Process-wide; the default prints the failure and aborts. The test
    // support's main reports failures to the running test instead.
    // Returns the previous handler.
    static FailureHandler setFailureHandler(FailureHandler handler);

private:
    MessageSink *m_previous = nullptr;
    std::deque<bool> m_answers;
    std::vector<RecordedMessage> m_messages;
};

} // namespace melvorn::messages
