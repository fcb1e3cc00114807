#pragma once

#include "dbutil/Statement.h"
#include "dbutil/Value.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace melvorn::db {

// The rows of a select kept compactly, for answers read whole: each row is
// packed into one run of bytes (which columns are NULL, then the other
// values: numbers, dates and times as the engine sends them, texts and
// blobs as their bytes after their length), runs back to back in blocks.
// A value is unpacked only when asked for, and is then the Value the
// statement's field gave.
class RowStore
{
public:
    RowStore() = default;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // Drops the rows; the rows to come have these columns.
    void reset(std::vector<ColumnInfo> columns);
    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_offsets.size()); }

    // Keeps the statement's current row, whose columns are the store's;
    // its blobs are read now. A failure keeps no part of the row.
    void append(Statement &st);

    // Throws std::out_of_range for a row or a column that is not there.
    Value value(int row, int column) const;

private:
    enum class Packing : std::uint8_t { AlwaysNull, Fixed, Varying, Padded, Blob };
    struct Layout
    {
        Packing packing = Packing::AlwaysNull;
        std::uint8_t size = 0;    // of a fixed value
        unsigned char pad = ' ';  // of a padded text
    };
    struct Block
    {
        std::unique_ptr<unsigned char[]> data;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };

    const unsigned char *rowData(int row) const;
    void keep(const unsigned char *row, std::size_t size);

    std::vector<ColumnInfo> m_columns;
    std::vector<Layout> m_layout;
    std::size_t m_nullBytes = 0;
    std::vector<Block> m_blocks;
    std::vector<int> m_firstRows;          // of each block
    std::vector<std::uint32_t> m_offsets;  // of each row in its block
    std::vector<unsigned char> m_packing;  // the row being packed
};

} // namespace melvorn::db
