#pragma once

#include <QString>

#include <stdexcept>

namespace melvorn::labels {

// A check, an image or the print of the QR-code window stopped; message()
// is the Italian text the window shows.
class ZemGenQrError : public std::runtime_error
{
public:
    explicit ZemGenQrError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace melvorn::labels
