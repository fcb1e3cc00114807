#pragma once

#include <QString>

namespace melvorn::db {

// The kinds of field the system speaks of, from the engine's column types.
enum class FieldKind {
    Unknown, String, SmallInt, Integer, LargeInt, Float, Bcd, Date, Time, DateTime, Memo, Blob, Boolean
};

// Kind of an engine column (sqlType without the nullable bit).
FieldKind fieldKindOf(int sqlType, int subType, int scale);
// Default display width in characters.
int displayWidthOf(FieldKind kind, unsigned length, int scale, int precision = 0);
QString fieldKindName(FieldKind kind);
// Small, large and plain integers, floats and BCD: right-aligned, summed.
bool isNumericKind(FieldKind kind);

} // namespace melvorn::db
