#pragma once

#include <QString>

#include <stdexcept>

namespace melvorn::scan {

// A scan-time operation stopped; message() is the Italian text the window
// shows after its own prefix.
class ScanError : public std::runtime_error
{
public:
    explicit ScanError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace melvorn::scan
