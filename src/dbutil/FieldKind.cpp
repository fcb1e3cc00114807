/*
 * Maps the engine's column types to the system's field kinds, then derives from a kind its default
 * display width, whether it is numeric, and its display name. fieldKindOf is the entry point and
 * the other three functions take its result; no state is shared, so they can be called in any
 * order.
 */
#include "dbutil/FieldKind.h"

#include <ibase.h>

namespace melvorn::db {

FieldKind fieldKindOf(int sqlType, int subType, int scale)
{
    // A nullable column's type differs only in the low bit, so clearing it lets one case serve
    // both forms.
    switch (sqlType & ~1) {
    case SQL_TEXT:
    case SQL_VARYING: return FieldKind::String;
    // A negative scale marks a fixed-point column, so SMALLINT, INTEGER and BIGINT with a scale
    // such as -2 all become Bcd.
    case SQL_SHORT: return scale < 0 ? FieldKind::Bcd : FieldKind::SmallInt;
    case SQL_LONG: return scale < 0 ? FieldKind::Bcd : FieldKind::Integer;
    case SQL_INT64: return scale < 0 ? FieldKind::Bcd : FieldKind::LargeInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FieldKind::Float;
    case SQL_TYPE_DATE: return FieldKind::Date;
    case SQL_TYPE_TIME: return FieldKind::Time;
    case SQL_TIMESTAMP: return FieldKind::DateTime;
    // Blob subtype 1 is text and becomes Memo; every other subtype becomes Blob.
    case SQL_BLOB: return subType == 1 ? FieldKind::Memo : FieldKind::Blob;
    case SQL_BOOLEAN: return FieldKind::Boolean;
    default: return FieldKind::Unknown;
    }
}

int displayWidthOf(FieldKind kind, unsigned length, int scale, int precision)
{
    switch (kind) {
    case FieldKind::String: return int(length);
    case FieldKind::SmallInt: return 6;
    case FieldKind::Integer: return 11;
    case FieldKind::LargeInt: return 15;
    case FieldKind::Float: return 10;
    case FieldKind::Bcd: {
        // Precision from the storage size when the caller does not know it.
        if (precision <= 0)
            precision = length <= 2 ? 4 : length <= 4 ? 9 : 18;
        (void)scale;
        // The two extra characters make room for sign and decimal point: an 8-byte BCD with
        // unknown precision gets 18 digits and width 20. Scale plays no part.
        return precision + 2;
    }
    case FieldKind::Date:
    case FieldKind::Time: return 10;
    case FieldKind::DateTime: return 18;
    case FieldKind::Memo:
    case FieldKind::Blob: return 10;
    case FieldKind::Boolean: return 5;
    case FieldKind::Unknown: return 10;
    }
    // Reached only when kind holds a value outside the enumerators.
    return 10;
}

bool isNumericKind(FieldKind kind)
{
    switch (kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    case FieldKind::Bcd: return true;
    default: return false;
    }
}

QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Unknown: return QStringLiteral("unknown");
    case FieldKind::String: return QStringLiteral("string");
    case FieldKind::SmallInt: return QStringLiteral("small integer");
    case FieldKind::Integer: return QStringLiteral("integer");
    case FieldKind::LargeInt: return QStringLiteral("large integer");
    case FieldKind::Float: return QStringLiteral("float");
    case FieldKind::Bcd: return QStringLiteral("BCD");
    case FieldKind::Date: return QStringLiteral("date");
    case FieldKind::Time: return QStringLiteral("time");
    case FieldKind::DateTime: return QStringLiteral("date-time");
    case FieldKind::Memo: return QStringLiteral("memo");
    case FieldKind::Blob: return QStringLiteral("blob");
    case FieldKind::Boolean: return QStringLiteral("boolean");
    }
    return {};
}

} // namespace melvorn::db
