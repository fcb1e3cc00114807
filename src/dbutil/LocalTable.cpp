#include "dbutil/LocalTable.h"

#include "platform/ErroreSistema.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

namespace melvorn::db {

namespace {

// Days of the format are counted from 1 January of year 1 (day 1).
constexpr qint64 kJulianDayOfDayZero = 1721425;
constexpr double kMsPerDay = 86400000.0;
constexpr int kMemoBlobInfo = 10; // bytes after the in-record part of a memo
constexpr int kMaxBcdDecimals = 18; // what a Decimal holds

QString msg(const char *text) { return QString::fromUtf8(text); }

QByteArray fileName(const QString &path) { return QFile::encodeName(path); }

// A companion file of the table: same name, another extension, in the letter
// case of the table's own extension.
QString companionPath(const QString &tablePath, const char *extension)
{
    const QFileInfo info(tablePath);
    const QString suffix = info.suffix();
    QString ext = QString::fromLatin1(extension);
    if (!suffix.isEmpty() && suffix[0].isLower())
        ext = ext.toLower();
    QString base = tablePath;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + QLatin1Char('.') + ext;
}

struct Column
{
    LocalField field;
    char pxType = pxfAlpha;
    int length = 0;   // bytes in the record
    int decimals = 0; // BCD only
    int offset = 0;
};

bool isBlobType(char pxType)
{
    return pxType == pxfMemoBLOb || pxType == pxfFmtMemoBLOb || pxType == pxfBLOb;
}

// A table with such a field has a memo file beside it.
bool needsMemoFile(const std::vector<Column> &columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const Column &c) { return isBlobType(c.pxType); });
}

Column columnFor(const LocalField &field)
{
    Column c;
    c.field = field;
    const auto sizeError = [&field]() {
        return LocalTableError(msg("Dimensione %1 non valida per il campo \"%2\"").arg(field.size).arg(field.name));
    };
    switch (field.kind) {
    case FieldKind::String:
        if (field.size < 1 || field.size > 255)
            throw sizeError();
        c.pxType = pxfAlpha;
        c.length = field.size;
        break;
    case FieldKind::SmallInt: c.pxType = pxfShort; c.length = 2; break;
    case FieldKind::Integer: c.pxType = pxfLong; c.length = 4; break;
    case FieldKind::LargeInt:
        c.pxType = pxfBCD;
        c.length = 17;
        c.field.kind = FieldKind::Bcd;
        c.field.size = 0;
        break;
    case FieldKind::Float: c.pxType = pxfNumber; c.length = 8; break;
    case FieldKind::Bcd:
        if (field.size < 0 || field.size > kMaxBcdDecimals)
            throw sizeError();
        c.pxType = pxfBCD;
        c.length = 17;
        c.decimals = field.size;
        break;
    case FieldKind::Date: c.pxType = pxfDate; c.length = 4; break;
    case FieldKind::Time: c.pxType = pxfTime; c.length = 4; break;
    case FieldKind::DateTime: c.pxType = pxfTimestamp; c.length = 8; break;
    case FieldKind::Boolean: c.pxType = pxfLogical; c.length = 1; break;
    case FieldKind::Memo:
    case FieldKind::Blob: {
        if (field.size < 0 || field.size > 240)
            throw sizeError();
        const int kept = field.size == 0 ? 10 : field.size;
        c.pxType = field.kind == FieldKind::Memo ? pxfMemoBLOb : pxfBLOb;
        c.length = kept + kMemoBlobInfo;
        c.field.size = kept;
        break;
    }
    case FieldKind::Unknown:
        throw LocalTableError(msg("Tipo non valido per il campo \"%1\"").arg(field.name));
    }
    if (field.name.isEmpty())
        throw LocalTableError(msg("Un campo della tabella non ha nome"));
    return c;
}

// The column of a field read from a table file.
Column columnFromFile(const pxfield_t &f)
{
    Column c;
    c.field.name = win1252::decode(QByteArray(f.px_fname ? f.px_fname : ""));
    c.pxType = f.px_ftype;
    c.length = f.px_flen;
    switch (f.px_ftype) {
    case pxfAlpha: c.field.kind = FieldKind::String; c.field.size = f.px_flen; break;
    case pxfShort: c.field.kind = FieldKind::SmallInt; break;
    case pxfLong:
    case pxfAutoInc: c.field.kind = FieldKind::Integer; break;
    case pxfNumber:
    case pxfCurrency: c.field.kind = FieldKind::Float; break;
    case pxfBCD:
        c.field.kind = FieldKind::Bcd;
        c.field.size = f.px_fdc;
        c.decimals = f.px_fdc;
        break;
    case pxfDate: c.field.kind = FieldKind::Date; break;
    case pxfTime: c.field.kind = FieldKind::Time; break;
    case pxfTimestamp: c.field.kind = FieldKind::DateTime; break;
    case pxfLogical: c.field.kind = FieldKind::Boolean; break;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        c.field.kind = FieldKind::Memo;
        c.field.size = f.px_flen - kMemoBlobInfo;
        break;
    case pxfBLOb:
        c.field.kind = FieldKind::Blob;
        c.field.size = f.px_flen - kMemoBlobInfo;
        break;
    default:
        throw LocalTableError(msg("Il campo \"%1\" è di un tipo non gestito").arg(c.field.name));
    }
    return c;
}

// Whether a decimal digit string (no sign, no leading zeros but "0") fits a 64-bit integer.
bool fitsInt64(const std::string &digits, bool negative)
{
    const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

// "-123.45" with exactly `decimals` digits after the point (half away from
// zero); refused when the value could not be read back as a Decimal.
std::string bcdText(const Decimal &value, int decimals, const QString &fieldName)
{
    std::int64_t v = value.value;
    int scale = value.scale;
    while (scale > decimals) {
        const std::int64_t rest = v % 10;
        v /= 10;
        if (rest >= 5)
            ++v;
        else if (rest <= -5)
            --v;
        --scale;
    }
    const bool negative = v < 0;
    std::string digits = std::to_string(negative ? std::uint64_t(-(v + 1)) + 1 : std::uint64_t(v));
    if (v != 0)
        digits.append(size_t(decimals - scale), '0');
    if (!fitsInt64(digits, negative))
        throw LocalTableError(msg("Il valore non sta nel campo \"%1\"").arg(fieldName));
    if (digits.size() <= size_t(decimals))
        digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
    std::string text = negative ? "-" : "";
    text += digits.substr(0, digits.size() - size_t(decimals));
    text += '.';
    text += digits.substr(digits.size() - size_t(decimals));
    return text;
}

Decimal decimalFromBcdText(const char *text, int decimals, const QString &fieldName)
{
    // The library writes the locale's decimal point: anything but sign and digits is the point.
    bool negative = false;
    std::string digits;
    for (const char *p = text; *p; ++p) {
        if (*p == '-')
            negative = true;
        else if (*p >= '0' && *p <= '9' && !(digits.empty() && *p == '0'))
            digits += *p;
    }
    if (digits.empty())
        return Decimal{0, decimals};
    if (!fitsInt64(digits, negative))
        throw LocalTableError(msg("Il valore del campo \"%1\" è troppo grande").arg(fieldName));
    const std::uint64_t magnitude = std::stoull(digits);
    return Decimal{negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude), decimals};
}

// A 32-bit integer of a record: big-endian with the sign bit flipped, all
// zero for NULL. (The library's own reader looks at 8 bytes on 64-bit
// systems and misses NULLs.)
std::optional<std::int32_t> getLong(const char *data)
{
    std::uint32_t raw = 0;
    for (int i = 0; i < 4; ++i)
        raw = (raw << 8) | quint8(data[i]);
    if (raw == 0)
        return std::nullopt;
    return std::int32_t(raw ^ 0x80000000u);
}

void errorHandler(pxdoc_t *, int type, const char *msg, void *data)
{
    if (type != PX_Warning && data && msg)
        *static_cast<QString *>(data) = QString::fromLocal8Bit(msg);
}

// One use of a table file through the library: read, or append at the end.
class PxFile
{
public:
    PxFile() : m_doc(PX_new3(errorHandler, nullptr, nullptr, nullptr, &m_error))
    {
        if (!m_doc)
            throw LocalTableError(msg("Memoria insufficiente per aprire la tabella"));
    }
    ~PxFile() { release(); }
    PxFile(const PxFile &) = delete;
    PxFile &operator=(const PxFile &) = delete;

    pxdoc_t *doc() const { return m_doc; }

    // Opens an existing table file.
    void open(const QString &path, bool forWriting)
    {
        m_fp = std::fopen(fileName(path).constData(), forWriting ? "r+b" : "rb");
        if (!m_fp)
            throw failure(msg("Impossibile aprire la tabella \"%1\": %2").arg(path, sistema::causa(errno)));
        if (PX_open_fp(m_doc, m_fp) < 0)
            throw failure(msg("Il file \"%1\" non è una tabella valida").arg(path));
        m_path = path;
    }

    // Writes a new table file with the columns and no rows; the header
    // carries the table's name, whatever the file is called for now.
    void create(const QString &path, const std::vector<Column> &columns, int keyFields, const QString &tableName)
    {
        m_fp = std::fopen(fileName(path).constData(), "w+b");
        if (!m_fp)
            throw LocalTableError(msg("Impossibile creare la tabella \"%1\": %2")
                                      .arg(path, sistema::causa(errno)));
        // The library owns the field list from here on and frees it with the document.
        auto *fields = static_cast<pxfield_t *>(m_doc->malloc(m_doc, columns.size() * sizeof(pxfield_t), "fields"));
        for (size_t i = 0; i < columns.size(); ++i) {
            fields[i].px_fname = PX_strdup(m_doc, win1252::encode(columns[i].field.name).constData());
            fields[i].px_ftype = columns[i].pxType;
            fields[i].px_flen = columns[i].length;
            fields[i].px_fdc = columns[i].decimals;
        }
        if (PX_create_fp(m_doc, fields, int(columns.size()), m_fp,
                         keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
            throw failure(msg("Impossibile creare la tabella \"%1\"").arg(path));
        m_path = path;
        const QByteArray name = win1252::encode(QFileInfo(tableName).completeBaseName());
        if ((keyFields > 0 && PX_set_value(m_doc, "numprimkeys", float(keyFields)) < 0)
            || PX_set_tablename(m_doc, name.constData()) < 0)
            throw failure(msg("Impossibile creare la tabella \"%1\"").arg(path));
    }

    // Right after create(): creates the companion memo file (its header block).
    void createBlobFile(const QString &blobPath)
    {
        if (PX_set_blob_file(m_doc, fileName(blobPath).constData()) < 0)
            throw failure(msg("Impossibile creare il file dei memo \"%1\"").arg(blobPath));
    }

    // Writes everything out; throws when the data could not be written.
    void finish()
    {
        const bool ok = release();
        if (!ok)
            throw LocalTableError(msg("Errore nella scrittura della tabella \"%1\"").arg(m_path));
    }

    // The library's own text is English: it goes to the log, the user reads ours.
    LocalTableError failure(const QString &text) const
    {
        if (!m_error.isEmpty())
            qWarning("melvorn: %s (%s)", qUtf8Printable(text), qUtf8Printable(m_error));
        return LocalTableError(text);
    }

private:
    bool release()
    {
        bool ok = true;
        if (m_doc) {
            PX_close(m_doc);
            PX_delete(m_doc);
            m_doc = nullptr;
        }
        if (m_fp) {
            ok = std::fclose(m_fp) == 0;
            m_fp = nullptr;
        }
        return ok;
    }

    QString m_error;
    pxdoc_t *m_doc = nullptr;
    FILE *m_fp = nullptr;
    QString m_path;
};

// Little-endian integers of the files' control structures (headers, block
// heads, memo references).
template <typename T>
void putLe(char *p, T v)
{
    using U = std::make_unsigned_t<T>;
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = char((U(v) >> (8 * i)) & 0xff);
}
template <typename T>
T getLe(const char *p)
{
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = U(v | (U(quint8(p[i])) << (8 * i)));
    return T(v);
}

// The memo data of a table. The library writes the memo file's header block
// when the table is created, but cannot reopen an existing memo file (it
// overruns a buffer while listing the blocks), so the memo data is read and
// written here: a field holds the first bytes of the memo and a 10-byte
// reference (offset with index, length, modification number); longer memos
// are read from single blocks (type 2) or sub-allocated ones (type 3) and
// written to blocks of their own at the end of the file.
class MemoFile
{
public:
    static constexpr qint64 BlockSize = 4096;

    void open(const QString &path, bool forWriting)
    {
        // Written in place, never through a link at its name.
        const int fd = ::open(fileName(path).constData(), (forWriting ? O_RDWR | O_NOFOLLOW : O_RDONLY) | O_CLOEXEC);
        if (fd < 0 || !m_file.open(fd, forWriting ? QIODevice::ReadWrite : QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            const int codice = errno;
            if (fd >= 0)
                ::close(fd);
            throw LocalTableError(msg("Impossibile aprire il file dei memo \"%1\": %2").arg(path, sistema::causa(codice)));
        }
        m_nextBlock = (m_file.size() + BlockSize - 1) / BlockSize;
        if (m_nextBlock < 1)
            throw LocalTableError(msg("Il file dei memo \"%1\" non è valido").arg(path));
    }

    void put(char *field, int length, const QByteArray &value, const QString &fieldName)
    {
        const int inRecord = length - kMemoBlobInfo;
        std::memcpy(field, value.constData(), size_t(std::min<qsizetype>(inRecord, value.size())));
        char *info = field + inRecord;
        std::uint32_t reference = 0;
        std::uint16_t mod = 0;
        if (value.size() > inRecord) {
            const qint64 blocks = (value.size() + kHeader2 + BlockSize - 1) / BlockSize;
            const qint64 offset = m_nextBlock * BlockSize;
            if (offset > 0xffffff00LL || blocks > 0xffff)
                throw LocalTableError(msg("Il memo del campo \"%1\" non sta nel file dei memo").arg(fieldName));
            mod = ++m_mod;
            char header[kHeader2] = {2};
            putLe(header + 1, std::uint16_t(blocks));
            putLe(header + 3, std::uint32_t(value.size()));
            putLe(header + 7, mod);
            QByteArray block(blocks * BlockSize, '\0');
            std::memcpy(block.data(), header, kHeader2);
            std::memcpy(block.data() + kHeader2, value.constData(), size_t(value.size()));
            if (!m_file.seek(offset) || m_file.write(block) != block.size())
                throw LocalTableError(msg("Impossibile scrivere il memo del campo \"%1\"").arg(fieldName));
            m_nextBlock += blocks;
            reference = std::uint32_t(offset) | 0xff;
        }
        putLe(info, reference);
        putLe(info + 4, std::uint32_t(value.size()));
        putLe(info + 8, mod);
    }

    // The memo of a field; a null array when it is empty.
    QByteArray get(const char *field, int length, const QString &fieldName)
    {
        const int inRecord = length - kMemoBlobInfo;
        const char *info = field + inRecord;
        const auto size = qint64(getLe<std::uint32_t>(info + 4));
        if (size == 0)
            return {};
        if (size <= inRecord)
            return QByteArray(field, size);
        const std::uint32_t reference = getLe<std::uint32_t>(info);
        const qint64 offset = reference & 0xffffff00u;
        const int index = int(reference & 0xffu);
        const auto fail = [&fieldName]() {
            return LocalTableError(msg("Impossibile leggere il memo del campo \"%1\"").arg(fieldName));
        };
        if (!m_file.isOpen() || offset == 0 || !m_file.seek(offset))
            throw fail();
        const QByteArray head = m_file.read(kHeader2);
        if (head.size() != kHeader2)
            throw fail();
        qint64 start = 0;
        if (head[0] == 2 && index == 0xff && getLe<std::uint32_t>(head.constData() + 3) == size) {
            start = offset + kHeader2;
        } else if (head[0] == 3 && index < 64) {
            char entry[5];
            if (!m_file.seek(offset + 12 + index * 5) || m_file.read(entry, 5) != 5)
                throw fail();
            const auto chunks = quint8(entry[1]);
            const auto lastChunk = quint8(entry[4]);
            if ((qint64(chunks) - 1) * 16 + lastChunk != size)
                throw fail();
            start = offset + qint64(quint8(entry[0])) * 16;
        } else {
            throw fail();
        }
        if (!m_file.seek(start))
            throw fail();
        QByteArray data = m_file.read(size);
        if (data.size() != size)
            throw fail();
        return data;
    }

    bool close()
    {
        const bool ok = !m_file.isOpen() || m_file.flush();
        m_file.close();
        return ok;
    }

private:
    static constexpr int kHeader2 = 9; // type, block count, length, modification number

    QFile m_file;
    qint64 m_nextBlock = 0;
    std::uint16_t m_mod = 0;
};

// Appends records to a table file a whole data block at a time: the library
// rewrites the header and its block at every record. A data block is a
// 6-byte head (next block, previous block, offset of its last record; block
// numbers from 1, 0 for none) and the records one after the other, the rest
// zero. Blocks are added at the end of the file and chained after the last
// block; the header's counts are written when the writer finishes, so the
// file reads as the library writes it.
class BlockWriter
{
public:
    BlockWriter(const QString &path, int recordSize) : m_path(path), m_recordSize(recordSize)
    {
        // Appended to in place, never through a link at its name.
        m_fd = ::open(fileName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0)
            throw LocalTableError(msg("Impossibile aprire la tabella \"%1\": %2").arg(path, sistema::causa(errno)));
        char head[kHeadSize];
        if (!readAt(head, kHeadSize, 0))
            throw invalid();
        m_headerSize = getLe<std::uint16_t>(head + 0x02);
        m_blockSize = int(quint8(head[0x05])) * 0x400;
        m_records = getLe<std::uint32_t>(head + 0x06);
        m_fileBlocks = getLe<std::uint16_t>(head + 0x0C);
        m_firstBlock = getLe<std::uint16_t>(head + 0x0E);
        m_lastBlock = getLe<std::uint16_t>(head + 0x10);
        m_perBlock = (m_blockSize - kBlockHead) / m_recordSize;
        if (getLe<std::uint16_t>(head) != m_recordSize || m_headerSize == 0 || m_perBlock < 1
            || (m_fileBlocks == 0) != (m_lastBlock == 0))
            throw invalid();
        if (m_lastBlock > 0) {
            // Go on in the last block while it has room.
            QByteArray last(m_blockSize, '\0');
            if (!readAt(last.data(), m_blockSize, blockOffset(m_lastBlock)))
                throw invalid();
            const int used = getLe<std::int16_t>(last.constData() + 4) / m_recordSize + 1;
            if (used < 0 || used > m_perBlock)
                throw invalid();
            if (used < m_perBlock) {
                m_current = std::move(last);
                m_currentNumber = m_lastBlock;
                m_currentUsed = used;
            }
        }
    }
    // Without finish() what was appended is still written out, silently.
    ~BlockWriter()
    {
        if (m_fd < 0)
            return;
        if (m_currentNumber != 0 || !m_pending.isEmpty())
            write();
        ::close(m_fd);
    }
    BlockWriter(const BlockWriter &) = delete;
    BlockWriter &operator=(const BlockWriter &) = delete;

    void append(const char *record, const QString &tableName)
    {
        if (m_currentNumber == 0 || m_currentUsed == m_perBlock) {
            if (m_fileBlocks >= 0xffff)
                throw LocalTableError(msg("La tabella \"%1\" non può contenere altre righe").arg(tableName));
            const int number = ++m_fileBlocks;
            if (m_currentNumber != 0) {
                putLe(m_current.data(), std::uint16_t(number));
                if (!keep())
                    throw writeError();
            } else if (m_lastBlock != 0) {
                // The full last block of an earlier write gets its next block.
                char next[2];
                putLe(next, std::uint16_t(number));
                if (!writeAt(next, 2, blockOffset(m_lastBlock)))
                    throw writeError();
            }
            m_current = QByteArray(m_blockSize, '\0');
            putLe(m_current.data() + 2, std::uint16_t(m_currentNumber != 0 ? m_currentNumber : m_lastBlock));
            m_currentNumber = number;
            m_currentUsed = 0;
            m_lastBlock = number;
            if (m_firstBlock == 0)
                m_firstBlock = number;
        }
        std::memcpy(m_current.data() + kBlockHead + m_currentUsed * m_recordSize, record, size_t(m_recordSize));
        ++m_currentUsed;
        putLe(m_current.data() + 4, std::int16_t((m_currentUsed - 1) * m_recordSize));
        ++m_records;
        if (m_pending.size() >= kPendingBytes && !flushPending())
            throw writeError();
    }

    // Writes what is left and the header's counts; throws when it could not.
    void finish()
    {
        if (!write())
            throw writeError();
    }

private:
    static constexpr int kHeadSize = 0x58;
    static constexpr int kBlockHead = 6;
    static constexpr qsizetype kPendingBytes = 1 << 20;

    // The current block goes out: with the blocks that follow it on disk, or
    // on its own when it lies elsewhere (the last block of an older write).
    bool keep()
    {
        if (!m_pending.isEmpty() && m_pendingFirst + m_pending.size() / m_blockSize != m_currentNumber
            && !flushPending())
            return false;
        if (m_pending.isEmpty())
            m_pendingFirst = m_currentNumber;
        m_pending += m_current;
        return true;
    }
    bool write()
    {
        if (m_currentNumber != 0 && !keep())
            return false;
        m_currentNumber = 0;
        if (!flushPending())
            return false;
        char counts[12];
        putLe(counts, std::uint32_t(m_records));
        putLe(counts + 4, std::uint16_t(m_fileBlocks)); // next block to use
        putLe(counts + 6, std::uint16_t(m_fileBlocks)); // blocks in the file
        putLe(counts + 8, std::uint16_t(m_firstBlock));
        putLe(counts + 10, std::uint16_t(m_lastBlock));
        char largest[2];
        putLe(largest, std::uint16_t(m_fileBlocks));
        return writeAt(counts, 12, 0x06) && writeAt(largest, 2, 0x3A);
    }

    bool flushPending()
    {
        if (m_pending.isEmpty())
            return true;
        const bool ok = writeAt(m_pending.constData(), m_pending.size(), blockOffset(m_pendingFirst));
        m_pendingFirst += int(m_pending.size() / m_blockSize);
        m_pending.clear();
        return ok;
    }

    qint64 blockOffset(int number) const { return qint64(m_headerSize) + qint64(number - 1) * m_blockSize; }

    bool readAt(char *data, qsizetype size, qint64 offset)
    {
        return ::pread(m_fd, data, size_t(size), offset) == size;
    }
    bool writeAt(const char *data, qsizetype size, qint64 offset)
    {
        while (size > 0) {
            const ssize_t n = ::pwrite(m_fd, data, size_t(size), offset);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
            offset += n;
        }
        return true;
    }
    LocalTableError writeError() const
    {
        return LocalTableError(msg("Errore nella scrittura della tabella \"%1\": %2")
                                   .arg(m_path, sistema::causa(errno)));
    }
    LocalTableError invalid() const { return LocalTableError(msg("Il file \"%1\" non è una tabella valida").arg(m_path)); }

    QString m_path;
    int m_fd = -1;
    int m_recordSize;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_perBlock = 0;
    qint64 m_records = 0;
    int m_fileBlocks = 0;
    int m_firstBlock = 0;
    int m_lastBlock = 0;
    QByteArray m_current;
    int m_currentNumber = 0;
    int m_currentUsed = 0;
    QByteArray m_pending;
    int m_pendingFirst = 0;
};

// Writes a table file (and its memo file when a field needs one) with no
// rows, under the names given.
void writeEmptyTable(const QString &path, const QString &memoPath, const std::vector<Column> &columns, int keyFields,
                     const QString &tableName)
{
    const bool hasBlobs = needsMemoFile(columns);
    PxFile file;
    file.create(path, columns, keyFields, tableName);
    if (hasBlobs)
        file.createBlobFile(memoPath);
    file.finish();
}

// ---- Replacing a table whole
//
// A table is never rewritten where readers find it: the new one is written
// beside it under staged names (table and memo file + ".~" + a tag) and takes
// the table's names at the end. A table and its memo file are two names, so
// the step is recorded first in a journal beside them ("<table>.~journal":
// the tag and what becomes of the memo file); whoever next finds the journal
// carries the step out, so that a process killed between the two renames
// leaves the new pair, never a table with the other's memo file. Journal and
// renames are done under a lock on the folder.

const QString kJournal = QStringLiteral(".~journal");
const QByteArray kJournalHead = "melvorn local table commit 1";

QString stagedName(const QString &path, const QString &tag) { return path + QStringLiteral(".~") + tag; }

LocalTableError fileError(const char *text, const QString &path)
{
    return LocalTableError(msg(text).arg(path, sistema::causa(errno)));
}

// Exclusive use of a folder for the moment of a journal; waits for it.
class FolderLock
{
public:
    explicit FolderLock(const QString &tablePath)
    {
        const QString folder = QFileInfo(tablePath).absolutePath();
        m_fd = ::open(fileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            throw fileError("Impossibile aprire la cartella \"%1\": %2", folder);
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                throw fileError("Impossibile riservare la cartella \"%1\": %2", folder);
            }
        }
    }
    ~FolderLock() { ::close(m_fd); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Makes the renames in the folder durable.
    void sync() const { ::fsync(m_fd); }

private:
    int m_fd = -1;
};

bool syncFile(const QString &path)
{
    const int fd = ::open(fileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

bool removeFile(const QString &path) { return ::unlink(fileName(path).constData()) == 0 || errno == ENOENT; }

// The staged files of `tag` take the table's names; what is no longer there
// was moved by an earlier try. The folder is held.
void applyCommit(const QString &path, const QString &tag, bool memo)
{
    const QString memoPath = companionPath(path, "MB");
    const QString stagedMemo = stagedName(memoPath, tag);
    const QString stagedTable = stagedName(path, tag);
    if (memo) {
        if (::rename(fileName(stagedMemo).constData(), fileName(memoPath).constData()) != 0 && errno != ENOENT)
            throw fileError("Impossibile sostituire il file dei memo \"%1\": %2", memoPath);
    } else if (!removeFile(memoPath)) {
        throw fileError("Impossibile eliminare il file dei memo \"%1\": %2", memoPath);
    }
    // No primary index file is written: an old one would not match the rows.
    if (!removeFile(companionPath(path, "PX")))
        throw fileError("Impossibile eliminare l'indice \"%1\": %2", companionPath(path, "PX"));
    if (::rename(fileName(stagedTable).constData(), fileName(path).constData()) != 0 && errno != ENOENT)
        throw fileError("Impossibile sostituire la tabella \"%1\": %2", path);
}

// Carries out the step of a journal left by a process that ended in the
// middle of it; the folder is held.
void recoverHeld(const QString &path, const FolderLock &folder)
{
    const QString journal = path + kJournal;
    // Never read through a link: whatever has the journal's name goes below.
    QFile file;
    const int fd = ::open(fileName(journal).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return;
    QList<QByteArray> lines;
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        lines = file.readAll().split('\n');
        file.close();
    } else if (fd >= 0) {
        ::close(fd);
    }
    // A journal cut short was never acted on: no rename comes before it is whole.
    if (lines.size() == 4 && lines[0] == kJournalHead && !lines[1].isEmpty()
        && (lines[2] == "memo" || lines[2] == "nomemo") && lines[3].isEmpty()) {
        applyCommit(path, QString::fromLatin1(lines[1]), lines[2] == "memo");
        folder.sync();
    }
    if (!removeFile(journal))
        throw fileError("Impossibile eliminare il file \"%1\": %2", journal);
}

void recover(const QString &path)
{
    if (!QFileInfo::exists(path + kJournal))
        return;
    const FolderLock folder(path);
    recoverHeld(path, folder);
}

// Gives the staged table and memo file of `tag` the table's names; with
// onlyIfAbsent, only where no table has the name (false otherwise).
bool commitStaged(const QString &path, const QString &tag, bool memo, bool onlyIfAbsent = false)
{
    if (!syncFile(stagedName(path, tag)) || (memo && !syncFile(stagedName(companionPath(path, "MB"), tag))))
        throw fileError("Errore nella scrittura della tabella \"%1\": %2", path);
    const FolderLock folder(path);
    recoverHeld(path, folder);
    if (onlyIfAbsent && QFileInfo::exists(path))
        return false;
    const QString journal = path + kJournal;
    {
        // A new file where recoverHeld left none: a link planted at the name is refused.
        const int fd = ::open(fileName(journal).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            throw fileError("Impossibile scrivere il file \"%1\": %2", journal);
        const QByteArray text = kJournalHead + '\n' + tag.toLatin1() + '\n' + (memo ? "memo" : "nomemo") + '\n';
        const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fdatasync(fd) == 0;
        ::close(fd);
        if (!ok) {
            removeFile(journal);
            throw fileError("Impossibile scrivere il file \"%1\": %2", journal);
        }
    }
    folder.sync();
    applyCommit(path, tag, memo);
    folder.sync();
    if (!removeFile(journal))
        throw fileError("Impossibile eliminare il file \"%1\": %2", journal);
    return true;
}

QString newTag()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Staged files of runs that ended before giving them their names. A live
// run holds its staged table locked, and makes it before its memo file (and
// removes it after). A journal left by a run that ended goes first: its
// staged files are no litter. Done with the folder held.
void removeStaleStages(const QString &path)
{
    const FolderLock held(path);
    recoverHeld(path, held);
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString tablePrefix = info.fileName() + QStringLiteral(".~");
    const QString memoPrefix = QFileInfo(companionPath(path, "MB")).fileName() + QStringLiteral(".~");
    const QStringList names = folder.entryList({tablePrefix + QLatin1Char('*'), memoPrefix + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.startsWith(memoPrefix)) {
            if (!names.contains(tablePrefix + name.mid(memoPrefix.size())))
                removeFile(folder.filePath(name));
            continue;
        }
        if (name == info.fileName() + kJournal)
            continue;
        const QString staged = folder.filePath(name);
        const int fd = ::open(fileName(staged).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeFile(folder.filePath(memoPrefix + name.mid(tablePrefix.size())));
            removeFile(staged);
        }
        ::close(fd);
    }
}

} // namespace

// A table being written beside the one readers see: the staged table file,
// held locked while it exists, and its memo file.
class StagedTable
{
public:
    explicit StagedTable(const QString &path) : m_path(path), m_tag(newTag())
    {
        removeStaleStages(path);
        const QString table = tablePath();
        m_fd = ::open(fileName(table).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0)
            throw fileError("Impossibile creare la tabella \"%1\": %2", table);
        ::flock(m_fd, LOCK_EX);
    }
    // Without commit() the staged files go.
    ~StagedTable() { discard(); }
    StagedTable(const StagedTable &) = delete;
    StagedTable &operator=(const StagedTable &) = delete;

    QString tablePath() const { return stagedName(m_path, m_tag); }
    QString memoPath() const { return stagedName(companionPath(m_path, "MB"), m_tag); }

    // Gives the staged files the table's names.
    void commit(bool memo)
    {
        commitStaged(m_path, m_tag, memo);
        ::close(m_fd);
        m_fd = -1;
    }

    // Gives the staged files the table's names where no table has them, and
    // returns the lock, now the named table's: held from the moment it
    // appears. -1 when a table of the name appeared meanwhile.
    int commitHeld(bool memo)
    {
        if (!commitStaged(m_path, m_tag, memo, true))
            return -1;
        return std::exchange(m_fd, -1);
    }

    void discard()
    {
        if (m_fd < 0)
            return;
        removeFile(memoPath());
        removeFile(tablePath());
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    QString m_tag;
    int m_fd = -1;
};

namespace {

// Copies a file whole, for changes staged on top of a table's rows; `to`
// is a staged name, never followed as a link.
void copyFile(const QString &from, const QString &to)
{
    const int in = ::open(fileName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw fileError("Impossibile leggere \"%1\": %2", from);
    const int out = ::open(fileName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        const LocalTableError e = fileError("Impossibile scrivere \"%1\": %2", to);
        ::close(in);
        throw e;
    }
    const auto close = qScopeGuard([in, out] {
        ::close(in);
        ::close(out);
    });
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fileError("Impossibile leggere \"%1\": %2", from);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw fileError("Impossibile scrivere \"%1\": %2", to);
            done += w;
        }
    }
}

} // namespace

LocalTableError::LocalTableError(const QString &message) : std::runtime_error(message.toStdString()) {}

struct LocalTable::Impl
{
    enum class Lock { None, Shared, Exclusive };

    int lockFd = -1;
    Lock lock = Lock::None;
    std::vector<Column> columns;
    std::vector<LocalField> fields;
    int keyFields = 0;
    int rowCount = 0;
    int recordSize = 0;
    bool hasBlobs = false;
    std::unique_ptr<BlockWriter> writer;
    std::unique_ptr<MemoFile> memoWriter;
    // Turns values into record bytes; no file.
    std::unique_ptr<PxFile> encoder;
    QByteArray record;
    // What a table held exclusively has written so far, beside the table.
    std::unique_ptr<StagedTable> staged;

    bool isOpen() const { return lock != Lock::None; }

    // Where the rows are read and written now.
    QString dataPath(const QString &path) const { return staged ? staged->tablePath() : path; }
    QString memoPath(const QString &path) const { return staged ? staged->memoPath() : companionPath(path, "MB"); }

    void setStructure(std::vector<Column> cols, int keys)
    {
        columns = std::move(cols);
        fields.clear();
        hasBlobs = false;
        int offset = 0;
        for (Column &c : columns) {
            c.offset = offset;
            offset += c.length;
            fields.push_back(c.field);
            hasBlobs = hasBlobs || isBlobType(c.pxType);
        }
        recordSize = offset;
        keyFields = keys;
    }

    void readStructure(const QString &path)
    {
        PxFile file;
        file.open(path, false);
        std::vector<Column> cols;
        const int count = PX_get_num_fields(file.doc());
        for (int i = 0; i < count; ++i)
            cols.push_back(columnFromFile(*PX_get_field(file.doc(), i)));
        float keys = 0;
        PX_get_value(file.doc(), "numprimkeys", &keys);
        setStructure(std::move(cols), int(keys));
        rowCount = PX_get_num_records(file.doc());
        file.finish();
    }

    void closeWriter()
    {
        std::unique_ptr<BlockWriter> w = std::move(writer);
        std::unique_ptr<MemoFile> m = std::move(memoWriter);
        const bool memoOk = !m || m->close();
        if (w)
            w->finish();
        if (!memoOk)
            throw LocalTableError(msg("Errore nella scrittura dei memo della tabella"));
    }

    // Puts the rows of the table held exclusively beside it, for appending.
    void stageCopy(const QString &path)
    {
        auto stage = std::make_unique<StagedTable>(path);
        copyFile(path, stage->tablePath());
        if (hasBlobs)
            copyFile(companionPath(path, "MB"), stage->memoPath());
        staged = std::move(stage);
    }

    // Writes out what is staged and gives it the table's names; nothing
    // changes where readers look when it fails.
    void commit()
    {
        std::unique_ptr<StagedTable> stage = std::move(staged);
        closeWriter();
        if (stage)
            stage->commit(hasBlobs);
    }

    // Opens the table at path with the lock of the mode and reads its structure.
    void openLocked(const QString &path, const QString &name, Lock mode);

    // Writes the table anew, with no rows: staged while the table is held
    // exclusively, otherwise in place of the table at once.
    void rebuild(const QString &path, const QString &name, const std::vector<Column> &cols, int keys);

    void encode(pxdoc_t *doc, MemoFile *memo, char *record, const std::vector<Value> &values) const;
    Value decode(pxdoc_t *doc, MemoFile *memo, char *record, const Column &c) const;
};

namespace {

// Opens the table file and takes LOCK_SH or LOCK_EX on it without waiting;
// returns the descriptor, which holds the lock. The lock is taken on the
// file that has the name when it is held, not on one replaced meanwhile.
int lockTableFile(const QString &path, const QString &name, int operation)
{
    for (;;) {
        recover(path);
        const int fd = ::open(fileName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            throw LocalTableError(msg("Impossibile aprire la tabella \"%1\": %2")
                                      .arg(name, sistema::causa(errno)));
        if (::flock(fd, operation | LOCK_NB) != 0) {
            ::close(fd);
            throw LocalTableError(operation == LOCK_SH
                                      ? msg("La tabella \"%1\" è in uso esclusivo da un altro utente o programma").arg(name)
                                      : msg("La tabella \"%1\" è in uso da un altro utente o programma").arg(name));
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(fileName(path).constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

} // namespace

// Takes the exclusive lock on the table file for one operation, unless the
// table holds it itself.
class LocalTableLock
{
public:
    LocalTableLock(int heldExclusive, const QString &path, const QString &name)
    {
        if (heldExclusive < 0)
            m_fd = lockTableFile(path, name, LOCK_EX);
    }
    ~LocalTableLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LocalTableLock(const LocalTableLock &) = delete;
    LocalTableLock &operator=(const LocalTableLock &) = delete;

private:
    int m_fd = -1;
};

void LocalTable::Impl::openLocked(const QString &path, const QString &name, Lock mode)
{
    const int fd = lockTableFile(path, name, mode == Lock::Exclusive ? LOCK_EX : LOCK_SH);
    try {
        readStructure(path);
    } catch (const LocalTableError &) {
        ::close(fd);
        throw;
    }
    lockFd = fd;
    lock = mode;
}

void LocalTable::Impl::rebuild(const QString &path, const QString &name, const std::vector<Column> &cols, int keys)
{
    if (lock == Lock::Shared)
        throw LocalTableError(msg("La tabella \"%1\" deve essere chiusa o aperta in modo esclusivo").arg(name));
    closeWriter();
    const bool memo = needsMemoFile(cols);
    if (lock == Lock::Exclusive) {
        staged.reset();
        auto stage = std::make_unique<StagedTable>(path);
        writeEmptyTable(stage->tablePath(), stage->memoPath(), cols, keys, name);
        staged = std::move(stage);
        setStructure(cols, keys);
        rowCount = 0;
        return;
    }
    // A table nobody has yet is made whole beside its name, then named.
    std::optional<LocalTableLock> held;
    if (QFileInfo(path).isFile())
        held.emplace(-1, path, name);
    StagedTable stage(path);
    writeEmptyTable(stage.tablePath(), stage.memoPath(), cols, keys, name);
    stage.commit(memo);
}

void LocalTable::Impl::encode(pxdoc_t *doc, MemoFile *memo, char *record, const std::vector<Value> &values) const
{
    std::memset(record, 0, size_t(recordSize));
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        const Value &v = values[i];
        char *data = record + c.offset;
        if (v.isNull())
            continue;
        const auto outOfRange = [&c, &v]() {
            return LocalTableError(msg("Il valore %1 non sta nel campo \"%2\"").arg(v.toString(), c.field.name));
        };
        switch (c.pxType) {
        case pxfAlpha: {
            QByteArray bytes = win1252::encode(v.toString());
            bytes.truncate(c.length);
            PX_put_data_alpha(doc, data, c.length, bytes.data());
            break;
        }
        case pxfShort: {
            const std::int64_t n = v.toInt64();
            if (n < -32767 || n > 32767)
                throw outOfRange();
            PX_put_data_short(doc, data, 2, short(n));
            break;
        }
        case pxfLong:
        case pxfAutoInc: {
            const std::int64_t n = v.toInt64();
            if (n < -2147483647 || n > 2147483647)
                throw outOfRange();
            PX_put_data_long(doc, data, 4, int(n));
            break;
        }
        case pxfNumber:
        case pxfCurrency: PX_put_data_double(doc, data, 8, v.toDouble()); break;
        case pxfBCD: {
            std::string text = bcdText(v.toDecimal(), c.decimals, c.field.name);
            PX_put_data_bcd(doc, data, c.decimals, text.data());
            break;
        }
        case pxfDate: {
            const QDate date = v.toDate();
            if (date.isValid())
                PX_put_data_long(doc, data, 4, int(date.toJulianDay() - kJulianDayOfDayZero));
            break;
        }
        case pxfTime: PX_put_data_long(doc, data, 4, int(v.toTime().ticks / (kTicksPerSecond / 1000))); break;
        case pxfTimestamp: {
            const Timestamp ts = v.toTimestamp();
            if (ts.date.isValid())
                PX_put_data_double(doc, data, 8,
                                   double(ts.date.toJulianDay() - kJulianDayOfDayZero) * kMsPerDay
                                       + double(ts.time.ticks / (kTicksPerSecond / 1000)));
            break;
        }
        case pxfLogical: PX_put_data_byte(doc, data, 1, v.toBool() ? 1 : 0); break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
        case pxfBLOb: {
            const QByteArray bytes = c.pxType == pxfBLOb ? v.toBytes() : win1252::encode(v.toString());
            if (!bytes.isEmpty())
                memo->put(data, c.length, bytes, c.field.name);
            break;
        }
        default: break;
        }
    }
}

Value LocalTable::Impl::decode(pxdoc_t *doc, MemoFile *memo, char *record, const Column &c) const
{
    char *data = record + c.offset;
    switch (c.pxType) {
    case pxfAlpha: {
        if (data[0] == '\0')
            return {};
        const char *end = static_cast<const char *>(std::memchr(data, '\0', size_t(c.length)));
        return win1252::decode(data, end ? end - data : c.length);
    }
    case pxfShort: {
        short n = 0;
        return PX_get_data_short(doc, data, 2, &n) > 0 ? Value(n) : Value();
    }
    case pxfLong:
    case pxfAutoInc: {
        const auto n = getLong(data);
        return n ? Value(*n) : Value();
    }
    case pxfNumber:
    case pxfCurrency: {
        double x = 0;
        return PX_get_data_double(doc, data, 8, &x) > 0 ? Value(x) : Value();
    }
    case pxfBCD: {
        if (data[0] == '\0')
            return {};
        char *text = nullptr;
        if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char *>(data), c.decimals, &text) <= 0 || !text)
            throw LocalTableError(msg("Valore non valido nel campo \"%1\"").arg(c.field.name));
        const Decimal value = [&]() {
            struct Free
            {
                pxdoc_t *doc;
                char *text;
                ~Free() { doc->free(doc, text); }
            } free{doc, text};
            return decimalFromBcdText(text, c.decimals, c.field.name);
        }();
        return value;
    }
    case pxfDate: {
        const auto n = getLong(data);
        return n ? Value(QDate::fromJulianDay(*n + kJulianDayOfDayZero)) : Value();
    }
    case pxfTime: {
        const auto n = getLong(data);
        return n ? Value(Time{std::uint32_t(*n) * (kTicksPerSecond / 1000)}) : Value();
    }
    case pxfTimestamp: {
        double ms = 0;
        if (PX_get_data_double(doc, data, 8, &ms) <= 0)
            return {};
        const double days = std::floor(ms / kMsPerDay);
        const auto msOfDay = std::uint32_t(std::llround(ms - days * kMsPerDay));
        return Value(Timestamp{QDate::fromJulianDay(qint64(days) + kJulianDayOfDayZero),
                               Time{msOfDay * (kTicksPerSecond / 1000)}});
    }
    case pxfLogical: {
        char b = 0;
        return PX_get_data_byte(doc, data, 1, &b) > 0 ? Value(b != 0) : Value();
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb: {
        const QByteArray bytes = memo->get(data, c.length, c.field.name);
        if (bytes.isNull())
            return {};
        return c.pxType == pxfBLOb ? Value(bytes) : Value(win1252::decode(bytes));
    }
    default: return {};
    }
}

LocalTable::LocalTable() : d(std::make_unique<Impl>()) {}

LocalTable::LocalTable(const QString &databaseName, const QString &tableName)
    : d(std::make_unique<Impl>()), m_databaseName(databaseName), m_tableName(tableName)
{
}

LocalTable::~LocalTable()
{
    // Left without close(), as when a failure ends the filling: what was
    // staged goes, and the table stays as it was.
    discardAndClose();
}

void LocalTable::setDatabaseName(const QString &name)
{
    if (isOpen())
        throw LocalTableError(msg("Impossibile cambiare la cartella di una tabella aperta"));
    m_databaseName = name;
}

void LocalTable::setTableName(const QString &name)
{
    if (isOpen())
        throw LocalTableError(msg("Impossibile cambiare il nome di una tabella aperta"));
    m_tableName = name;
}

QString LocalTable::filePath() const
{
    return paths::toLocalPath(paths::joinPath(m_databaseName, m_tableName));
}

bool LocalTable::exists() const
{
    const QString path = filePath();
    try {
        recover(path);
    } catch (const LocalTableError &) {
        // Whoever next opens the table tries again, and reports it.
    }
    return QFileInfo(path).isFile();
}

namespace {

std::vector<Column> columnsFor(const std::vector<LocalField> &fields, int keyFields, const QString &tableName)
{
    if (fields.empty() || keyFields < 0 || keyFields > int(fields.size()))
        throw LocalTableError(msg("Struttura non valida per la tabella \"%1\"").arg(tableName));
    std::vector<Column> columns;
    for (const LocalField &f : fields)
        columns.push_back(columnFor(f));
    return columns;
}

} // namespace

void LocalTable::createTable(const std::vector<LocalField> &fields, int keyFields)
{
    d->rebuild(filePath(), m_tableName, columnsFor(fields, keyFields, m_tableName), keyFields);
}

void LocalTable::createTableExclusive(const std::vector<LocalField> &fields, int keyFields)
{
    const std::vector<Column> columns = columnsFor(fields, keyFields, m_tableName);
    if (isOpen()) {
        d->rebuild(filePath(), m_tableName, columns, keyFields);
        return;
    }
    const QString path = filePath();
    int fd;
    if (exists()) {
        // Whatever has the name is replaced: held, but not read.
        fd = lockTableFile(path, m_tableName, LOCK_EX);
    } else {
        // None has the name: an empty table takes it at once, held from the
        // moment it appears, so that another run finds it in use and takes
        // the next name rather than replacing this one's at its close.
        StagedTable empty(path);
        writeEmptyTable(empty.tablePath(), empty.memoPath(), columns, keyFields, m_tableName);
        fd = empty.commitHeld(needsMemoFile(columns));
        if (fd < 0)
            throw LocalTableError(msg("La tabella \"%1\" è in uso da un altro utente o programma").arg(m_tableName));
    }
    try {
        auto stage = std::make_unique<StagedTable>(path);
        writeEmptyTable(stage->tablePath(), stage->memoPath(), columns, keyFields, m_tableName);
        d->staged = std::move(stage);
    } catch (const LocalTableError &) {
        ::close(fd);
        throw;
    }
    d->setStructure(columns, keyFields);
    d->rowCount = 0;
    d->lockFd = fd;
    d->lock = Impl::Lock::Exclusive;
}

void LocalTable::deleteTable()
{
    if (isOpen())
        throw LocalTableError(msg("Impossibile eliminare la tabella aperta \"%1\"").arg(m_tableName));
    const QString path = filePath();
    if (!exists())
        throw LocalTableError(msg("La tabella \"%1\" non esiste").arg(m_tableName));
    LocalTableLock lock(-1, path, m_tableName);
    // The table first: a memo file left alone is no table.
    if (!QFile::remove(path))
        throw LocalTableError(msg("Impossibile eliminare la tabella \"%1\"").arg(m_tableName));
    for (const char *ext : {"MB", "PX"})
        QFile::remove(companionPath(path, ext));
}

void LocalTable::emptyTable()
{
    if (isOpen()) {
        const std::vector<Column> columns = d->columns;
        d->rebuild(filePath(), m_tableName, columns, d->keyFields);
        return;
    }
    if (!exists())
        throw LocalTableError(msg("La tabella \"%1\" non esiste").arg(m_tableName));
    // Read the structure under the lock, so that nobody changes it in between.
    const QString path = filePath();
    LocalTableLock lock(-1, path, m_tableName);
    Impl current;
    current.readStructure(path);
    StagedTable stage(path);
    writeEmptyTable(stage.tablePath(), stage.memoPath(), current.columns, current.keyFields, m_tableName);
    stage.commit(current.hasBlobs);
}

void LocalTable::open()
{
    if (isOpen())
        return;
    const QString path = filePath();
    if (!exists())
        throw LocalTableError(msg("La tabella \"%1\" non esiste").arg(m_tableName));
    d->openLocked(path, m_tableName, Impl::Lock::Shared);
}

void LocalTable::openExclusive()
{
    if (d->lock == Impl::Lock::Exclusive)
        return;
    if (isOpen())
        throw LocalTableError(msg("La tabella \"%1\" è già aperta in modo condiviso").arg(m_tableName));
    const QString path = filePath();
    if (!exists())
        throw LocalTableError(msg("La tabella \"%1\" non esiste").arg(m_tableName));
    d->openLocked(path, m_tableName, Impl::Lock::Exclusive);
}

void LocalTable::close()
{
    if (!isOpen())
        return;
    const int fd = d->lockFd;
    d->lockFd = -1;
    d->lock = Impl::Lock::None;
    try {
        d->commit();
    } catch (const LocalTableError &) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

void LocalTable::discardAndClose()
{
    if (!isOpen())
        return;
    d->writer.reset();
    d->memoWriter.reset();
    d->staged.reset();
    if (d->lockFd >= 0)
        ::close(d->lockFd);
    d->lockFd = -1;
    d->lock = Impl::Lock::None;
}

bool LocalTable::isOpen() const { return d->isOpen(); }

bool LocalTable::isExclusive() const { return d->lock == Impl::Lock::Exclusive; }

const std::vector<LocalField> &LocalTable::fields() const
{
    return d->fields;
}

int LocalTable::keyFieldCount() const { return d->keyFields; }

int LocalTable::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int LocalTable::rowCount() const { return d->rowCount; }

void LocalTable::appendRow(const std::vector<Value> &values)
{
    if (!isOpen())
        throw LocalTableError(msg("La tabella \"%1\" non è aperta").arg(m_tableName));
    if (values.size() != d->columns.size())
        throw LocalTableError(msg("Numero di valori errato per la tabella \"%1\"").arg(m_tableName));
    if (!d->writer) {
        if (d->lock == Impl::Lock::Exclusive && !d->staged)
            d->stageCopy(filePath());
        auto writer = std::make_unique<BlockWriter>(d->dataPath(filePath()), d->recordSize);
        if (d->hasBlobs) {
            auto memo = std::make_unique<MemoFile>();
            memo->open(d->memoPath(filePath()), true);
            d->memoWriter = std::move(memo);
        }
        d->writer = std::move(writer);
        if (!d->encoder)
            d->encoder = std::make_unique<PxFile>();
        d->record.resize(d->recordSize);
    }
    d->encode(d->encoder->doc(), d->memoWriter.get(), d->record.data(), values);
    d->writer->append(d->record.constData(), m_tableName);
    ++d->rowCount;
}

std::vector<std::vector<Value>> LocalTable::rows() const
{
    if (!isOpen())
        throw LocalTableError(msg("La tabella \"%1\" non è aperta").arg(m_tableName));
    // The library's block list goes stale after appends: read through a fresh file.
    d->closeWriter();
    PxFile file;
    file.open(d->dataPath(filePath()), false);
    MemoFile memo;
    if (d->hasBlobs)
        memo.open(d->memoPath(filePath()), false);
    pxdoc_t *doc = file.doc();
    const int count = PX_get_num_records(doc);
    std::vector<std::vector<Value>> result;
    result.reserve(size_t(count));
    QByteArray record(d->recordSize, '\0');
    for (int r = 0; r < count; ++r) {
        if (!PX_get_record(doc, r, record.data()))
            throw file.failure(msg("Impossibile leggere la riga %1 della tabella \"%2\"").arg(r + 1).arg(m_tableName));
        std::vector<Value> row;
        row.reserve(d->columns.size());
        for (const Column &c : d->columns)
            row.push_back(d->decode(doc, &memo, record.data(), c));
        result.push_back(std::move(row));
    }
    file.finish();
    return result;
}

} // namespace melvorn::db
