/*
 * Lets GoogleTest print a Value in failure messages as its type name, then either a decimal's
 * unscaled digits and scale or up to 40 characters of its text.
 */
#pragma once

#include "dbutil/Value.h"

#include <ostream>

namespace melvorn::db {

// Readable values in test failures.
inline void PrintTo(const Value &v, std::ostream *os)
{
    // The type's enum value is used as the index, so this order must follow Value::Type.
    static const char *const types[] = {"null", "bool", "int", "decimal", "double", "string",
                                        "bytes", "date", "time", "timestamp"};
    *os << types[int(v.type())];
    if (v.type() == Value::Type::Decimal)
        *os << "(" << v.toDecimal().value << "e-" << v.toDecimal().scale << ")";
    else if (!v.isNull())
        *os << "(" << v.toString().left(40).toStdString() << ")";
}

} // namespace melvorn::db
