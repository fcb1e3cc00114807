#pragma once

#include "dbutil/Value.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// Reading the tables a report prints.
namespace melvorn::pe {

// A report could not be printed; the message is meant for the user.
class PeError : public std::runtime_error
{
public:
    explicit PeError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Reads the local table at `location` (a path as the system writes it,
// folder and file) whole, in shared use, and gives up the table before
// returning: one row per record, the values of `fields` in their order.
// Throws PeError for a missing table, a missing field or a read failure.
std::vector<std::vector<db::Value>> readTable(const QString &location, const QStringList &fields);

} // namespace melvorn::pe
