/*
 * Packs the rows of a select into compact byte runs and decodes single values only on request.
 * reset chooses a Layout per column from its SQL type. append packs the statement's current output
 * buffer into the scratch vector m_packing as a null bitmap followed by each non-NULL value, and
 * keep copies that run into the last block or a new one. rowData finds a row's block by binary
 * search over each block's first row number. value walks the run from its start, skipping earlier
 * non-NULL values, to reach the asked column.
 */
#include "dbutil/RowStore.h"

#include "dbutil/DbError.h"
#include "dbutil/FbImpl.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace melvorn::db {

namespace {

// Rows are laid in blocks of this size; a longer row gets a block of its own.
constexpr std::size_t kBlockSize = 64 * 1024;

// Character set of raw-byte texts: their CHAR padding is NUL rather than space.
constexpr unsigned kCharsetOctets = 1;

// Lengths in 7-bit groups, low first: one byte below 128.
void putLength(std::vector<unsigned char> &out, std::size_t n)
{
    // Example: 300 is written as 0xAC (its low seven bits, 44, with the continuation bit set) and
    // then 0x02.
    while (n >= 0x80) {
        out.push_back(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<unsigned char>(n));
}

// The pointer is taken by reference and is left just past the length, at the bytes it describes.
std::size_t getLength(const unsigned char *&p)
{
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        n |= std::size_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return n;
    }
}

void putBytes(std::vector<unsigned char> &out, const void *data, std::size_t n)
{
    putLength(out, n);
    const auto *b = static_cast<const unsigned char *>(data);
    out.insert(out.end(), b, b + n);
}

} // namespace

void RowStore::reset(std::vector<ColumnInfo> columns)
{
    m_columns = std::move(columns);
    m_layout.assign(m_columns.size(), Layout{});
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const ColumnInfo &info = m_columns[c];
        Layout &l = m_layout[c];
        switch (info.sqlType) {
        case SQL_VARYING: l.packing = Packing::Varying; break;
        // A CHAR is kept without its trailing padding and padded again.
        case SQL_TEXT:
            l.packing = Packing::Padded;
            // The pad byte is stripped from the end on append and restored on read.
            l.pad = info.charSet == kCharsetOctets ? '\0' : ' ';
            break;
        case SQL_BLOB: l.packing = Packing::Blob; break;
        default:
            l.size = std::uint8_t(fixedLength(unsigned(info.sqlType)));
            // A type whose fixedLength is zero is kept as always NULL: no bytes are ever stored
            // for it.
            l.packing = l.size ? Packing::Fixed : Packing::AlwaysNull;
            break;
        }
    }
    // One bit per column, rounded up: 9 columns take 2 bytes.
    m_nullBytes = (m_columns.size() + 7) / 8;
    m_blocks.clear();
    // shrink_to_fit also gives back the memory of the previous answer, not only its contents.
    m_blocks.shrink_to_fit();
    m_firstRows.clear();
    m_firstRows.shrink_to_fit();
    m_offsets.clear();
    m_offsets.shrink_to_fit();
}

void RowStore::append(Statement &st)
{
    const Statement::Impl &d = st.impl();
    // The offsets read below come from the statement's prepared layout, so they are only
    // meaningful when its columns match the store's.
    if (!d.rowLoaded || d.columns.size() != m_columns.size())
        throw DbError(QStringLiteral("RowStore::append"), QStringLiteral("no current row of the store's columns"));
    const unsigned char *buf = d.outBuf.data();
    std::vector<unsigned char> &out = m_packing;
    // Reusing m_packing avoids one allocation per row; the null bitmap starts all clear.
    out.assign(m_nullBytes, 0);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Layout &l = m_layout[c];
        short nullFlag;
        std::memcpy(&nullFlag, buf + d.outNullOffsets[c], sizeof nullFlag);
        if (nullFlag != 0 || l.packing == Packing::AlwaysNull) {
            // Example: column 10 sets bit 2 of byte 1. A NULL adds no bytes to the run.
            out[c / 8] |= static_cast<unsigned char>(1u << (c % 8));
            continue;
        }
        const unsigned char *p = buf + d.outOffsets[c];
        switch (l.packing) {
        case Packing::Fixed: out.insert(out.end(), p, p + l.size); break;
        case Packing::Varying: {
            unsigned short n;
            std::memcpy(&n, p, sizeof n);
            // A VARCHAR's bytes start after its two-byte length.
            putBytes(out, p + 2, n);
            break;
        }
        case Packing::Padded: {
            std::size_t n = m_columns[c].length;
            // Example: a CHAR(5) holding "ab" plus three spaces is stored as length 2 followed by
            // "ab".
            while (n > 0 && p[n - 1] == l.pad)
                --n;
            putBytes(out, p, n);
            break;
        }
        case Packing::Blob: {
            const QByteArray b = st.field(int(c)).asBytes();
            putBytes(out, b.constData(), std::size_t(b.size()));
            break;
        }
        case Packing::AlwaysNull: break;
        }
    }
    // The row joins the store only here, so an exception above (such as a failed blob read) leaves
    // rowCount unchanged.
    keep(out.data(), out.size());
}

void RowStore::keep(const unsigned char *row, std::size_t size)
{
    // A row that does not fit the free space of the last block opens a new block; the old block's
    // unused tail stays unused.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < size) {
        Block b;
        b.capacity = std::uint32_t(std::max(kBlockSize, size));
        b.data.reset(new unsigned char[b.capacity]); // left uninitialised: untouched pages stay free
        m_blocks.push_back(std::move(b));
        // Records the index this block's first row will have, for the search in rowData.
        m_firstRows.push_back(rowCount());
    }
    Block &b = m_blocks.back();
    std::memcpy(b.data.get() + b.size, row, size);
    m_offsets.push_back(b.size);
    b.size += std::uint32_t(size);
}

const unsigned char *RowStore::rowData(int row) const
{
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("RowStore: no such row");
    // upper_bound finds the first block starting after the row, so the block before it holds the
    // row. Example: first rows {0, 500} and row 500 give index 2, minus 1, which is block 1.
    const auto block = std::upper_bound(m_firstRows.begin(), m_firstRows.end(), row) - m_firstRows.begin() - 1;
    return m_blocks[std::size_t(block)].data.get() + m_offsets[std::size_t(row)];
}

Value RowStore::value(int row, int column) const
{
    const unsigned char *nulls = rowData(row);
    if (column < 0 || column >= columnCount())
        throw std::out_of_range("RowStore: no such column");
    const auto isNull = [nulls](int c) { return (nulls[c / 8] >> (c % 8)) & 1; };
    if (isNull(column))
        return {};
    const unsigned char *p = nulls + m_nullBytes;
    // Values are reached by walking the run, so the cost grows with the column's position.
    for (int c = 0; c < column; ++c) {
        if (isNull(c))
            continue;
        const Layout &l = m_layout[std::size_t(c)];
        if (l.packing == Packing::Fixed)
            p += l.size;
        else
            p += getLength(p);
    }
    const Layout &l = m_layout[std::size_t(column)];
    const ColumnInfo &info = m_columns[std::size_t(column)];
    if (l.packing == Packing::Fixed)
        return fixedValue(info, p);
    const std::size_t n = getLength(p);
    const char *text = reinterpret_cast<const char *>(p);
    // Non-padded texts, and CHARs stored at full length, are decoded in place. Shorter CHARs are
    // first padded back to the column's length.
    if (l.packing != Packing::Padded || n == info.length)
        return bytesValue(info, text, qsizetype(n));
    QByteArray padded(qsizetype(info.length), char(l.pad));
    std::memcpy(padded.data(), text, n);
    return bytesValue(info, padded.constData(), padded.size());
}

} // namespace melvorn::db
