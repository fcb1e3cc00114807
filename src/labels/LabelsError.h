#pragma once

#include "dbutil/DbError.h"

#include <QString>

#include <stdexcept>

namespace melvorn::labels {

// A label run stopped; message() is the Italian text the window shows, after
// its own prefix where it adds one ("Operazione non consentita", "Operazione
// fallita").
class LabelsError : public std::runtime_error
{
public:
    explicit LabelsError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The text a window shows for a failure: the Italian message of ours or of
// the engine, else what the exception says.
inline QString MotivoErrore(const std::exception &e)
{
    if (const auto *l = dynamic_cast<const LabelsError *>(&e))
        return l->message();
    if (const auto *d = dynamic_cast<const db::DbError *>(&e); d && !d->message().isEmpty())
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace melvorn::labels
