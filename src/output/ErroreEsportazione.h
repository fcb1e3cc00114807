#pragma once

#include <QString>

#include <stdexcept>

namespace melvorn::output {

// A step of an export failed; message() is the Italian text the export shows.
class ErroreEsportazione : public std::runtime_error
{
public:
    explicit ErroreEsportazione(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace melvorn::output
