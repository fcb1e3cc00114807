#pragma once

#include <QString>

#include <stdexcept>

namespace melvorn::attendance {

// A check of the attendance data failed; message() is the Italian text the
// caller shows or logs (possibly after adding its own prefix).
class AttendanceError : public std::runtime_error
{
public:
    explicit AttendanceError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace melvorn::attendance
