#pragma once

// Private to the database layer: the handles behind the public classes.
#include "dbutil/Database.h"
#include "dbutil/FbApi.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"

#include <set>
#include <vector>

namespace melvorn::db {

class Transaction;
class Statement;

struct Database::Impl
{
    Firebird::IAttachment *att = nullptr;
    std::set<Transaction *> transactions;
    std::set<Statement *> statements;
};

struct Transaction::Impl
{
    Firebird::ITransaction *tra = nullptr;
    std::set<Statement *> statements; // statements bound to this transaction
};

struct Statement::Impl
{
    Database *db = nullptr;
    Firebird::IStatement *stmt = nullptr;
    Firebird::IResultSet *cursor = nullptr;
    unsigned type = 0; // isc_info_sql_stmt_*
    bool rowLoaded = false;

    // Parameters: one entry per distinct name; positions of its '?' marks.
    struct Param
    {
        QString name;
        std::vector<unsigned> positions;
        Value value;
    };
    std::vector<Param> params;
    std::vector<int> paramOfPosition;
    std::vector<ColumnInfo> paramInfo;
    Firebird::IMessageMetadata *inDescribed = nullptr;
    Firebird::IMessageMetadata *inMeta = nullptr; // as last sent
    struct Slot // how one '?' was last sent
    {
        unsigned type = 0, length = 0, charSet = 0;
        int subType = 0, scale = 0;
        bool operator==(const Slot &) const = default;
    };
    std::vector<Slot> inSlots;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned> inOffsets, inNullOffsets;

    // Answer.
    Firebird::IMessageMetadata *outMeta = nullptr;
    std::vector<ColumnInfo> columns;
    std::vector<unsigned> outOffsets, outNullOffsets;
    std::vector<unsigned char> outBuf;
};

// The bytes a value of a fixed-size type takes in a message; 0 for texts
// and types of no fixed size.
inline unsigned fixedLength(unsigned type)
{
    switch (type) {
    case SQL_SHORT: return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_TIMESTAMP:
    case SQL_BLOB:
    case SQL_QUAD: return 8;
    case SQL_BOOLEAN: return 1;
    default: return 0;
    }
}

// A column's value from its data in a fetched message (not NULL): numbers,
// dates, times and booleans; NULL for a type that has no Value.
Value fixedValue(const ColumnInfo &c, const unsigned char *p);
// A text or blob column's value from its bytes (a CHAR's with its padding).
Value bytesValue(const ColumnInfo &c, const char *data, qsizetype size);

} // namespace melvorn::db
