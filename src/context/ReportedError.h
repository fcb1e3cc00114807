#pragma once

#include <QString>

#include <stdexcept>

namespace melvorn {

// A failure that has already been shown to the user: whoever catches it
// releases what it built and shows nothing more.
class ReportedError : public std::runtime_error
{
public:
    explicit ReportedError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace melvorn
