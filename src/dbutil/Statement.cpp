/*
 * Wraps an engine statement. prepare sends the SQL, after optional named-parameter parsing, to the
 * engine, builds the table that maps each parameter to its positions, and lays out the output
 * buffer from the engine's metadata. execute chooses a Slot for each input position from the
 * parameter's Value and the engine's description, rebuilds the input metadata only when a Slot
 * changes, fills the input buffer, and then either opens a cursor or runs the statement once.
 * fetch loads rows into the output buffer, from which FieldRef, fixedValue and bytesValue decode
 * values. Each statement registers itself with its transaction and its database, and unregisters
 * on destruction or when it moves to another transaction.
 */
#include "dbutil/Statement.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/FbImpl.h"
#include "dbutil/Transaction.h"
#include "platform/Win1252.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

namespace melvorn::db {

using Firebird::IMessageMetadata;
using Firebird::IStatement;

namespace {

constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
// Adding this turns an ISC_DATE into the Julian day that QDate uses; subtracting it does the
// reverse.
constexpr int kJulianOffset = 2400001; // ISC_DATE 0 is 17 November 1858

QString metaText(const char *s) { return win1252::decode(s, qsizetype(std::strlen(s))); }

// Used with the negated scale: scale -2 gives 100.
std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

bool isText(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }

// The pointer is set to null, so releasing the same member again does nothing.
void releaseMeta(IMessageMetadata *&m)
{
    if (m) {
        m->release();
        m = nullptr;
    }
}

// Errors from each column's getters collect in st and are checked once per column.
std::vector<ColumnInfo> describe(IMessageMetadata *meta)
{
    fb::Status st;
    const unsigned n = meta->getCount(&st);
    st.check("describe");
    std::vector<ColumnInfo> cols(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo &c = cols[i];
        c.name = metaText(meta->getField(&st, i));
        c.alias = metaText(meta->getAlias(&st, i));
        c.relation = metaText(meta->getRelation(&st, i));
        c.owner = metaText(meta->getOwner(&st, i));
        // The lowest type bit marks a nullable slot. It is cleared here, and execute sets it again
        // on every input slot.
        c.sqlType = int(meta->getType(&st, i) & ~1u);
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = meta->getCharSet(&st, i);
        c.nullable = meta->isNullable(&st, i);
        st.check("describe");
    }
    return cols;
}

} // namespace

QString ColumnInfo::origin() const
{
    if (relation.isEmpty() || name.isEmpty())
        return {};
    return relation + QLatin1Char('.') + name;
}

FieldKind ColumnInfo::kind() const { return fieldKindOf(sqlType, subType, scale); }

int ColumnInfo::displayWidth() const { return displayWidthOf(kind(), length, scale); }

QString ColumnInfo::ddlType() const
{
    // Texts are declared in characters: UTF8 (4) counts four bytes each.
    const unsigned caratteri = charSet == 4 ? length / 4 : charSet == 3 ? length / 3 : length;
    const auto numerico = [this](int precisione) {
        // Precision follows the storage type: scale -2 on SQL_LONG gives NUMERIC(9,2).
        return QStringLiteral("NUMERIC(%1,%2)").arg(precisione).arg(-scale);
    };
    switch (sqlType) {
    case SQL_TEXT: return QStringLiteral("CHAR(%1)").arg(std::max(1u, caratteri));
    case SQL_VARYING: return QStringLiteral("VARCHAR(%1)").arg(std::max(1u, caratteri));
    case SQL_SHORT: return scale < 0 ? numerico(4) : QStringLiteral("SMALLINT");
    case SQL_LONG: return scale < 0 ? numerico(9) : QStringLiteral("INTEGER");
    case SQL_INT64: return scale < 0 ? numerico(18) : QStringLiteral("BIGINT");
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    case SQL_DOUBLE: case SQL_D_FLOAT: return QStringLiteral("DOUBLE PRECISION");
    case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_BLOB: return subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    case SQL_BOOLEAN: return QStringLiteral("BOOLEAN");
    default: break;
    }
    throw DbError(QStringLiteral("describe"), QStringLiteral("column type %1 cannot be declared").arg(sqlType));
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Transaction &tr) : m_tr(&tr), m_impl(std::make_unique<Impl>())
{
    m_impl->db = &tr.database();
    // The database and the transaction each keep a set of their statements; the destructor and
    // setTransaction keep both sets current.
    m_impl->db->m_impl->statements.insert(this);
    tr.m_impl->statements.insert(this);
}

Statement::Statement(Transaction &tr, const QString &sql) : Statement(tr) { setSql(sql); }

Statement::~Statement()
{
    // Unprepared before unregistering, while the database pointer is still known.
    unprepare();
    if (m_tr)
        m_tr->m_impl->statements.erase(this);
    if (m_impl->db)
        m_impl->db->m_impl->statements.erase(this);
}

Database &Statement::database() const
{
    if (!m_impl->db)
        throw DbError(QStringLiteral("statement"), QStringLiteral("database detached"));
    return *m_impl->db;
}

void Statement::setTransaction(Transaction &tr)
{
    if (&tr == m_tr)
        return;
    close();
    // A prepared handle belongs to one database, so it is dropped only when the database changes.
    // Moving to another transaction of the same database keeps it.
    if (&tr.database() != m_impl->db)
        unprepare();
    if (m_tr)
        m_tr->m_impl->statements.erase(this);
    m_tr = &tr;
    tr.m_impl->statements.insert(this);
    if (m_impl->db != &tr.database()) {
        if (m_impl->db)
            m_impl->db->m_impl->statements.erase(this);
        m_impl->db = &tr.database();
        m_impl->db->m_impl->statements.insert(this);
    }
}

void Statement::setParseParams(bool on)
{
    // Changing how parameters are parsed invalidates both the prepared text and the parameter
    // table.
    if (on != m_parse) {
        unprepare();
        m_parse = on;
    }
}

void Statement::setSql(const QString &sql)
{
    unprepare();
    m_sql = sql;
}

bool Statement::isPrepared() const { return m_impl->stmt != nullptr; }

void Statement::unprepare()
{
    close();
    Impl &d = *m_impl;
    if (d.stmt) {
        fb::Status st;
        // When free fails, release still drops this side's reference to the handle.
        d.stmt->free(&st);
        if (st.failed())
            d.stmt->release();
        d.stmt = nullptr;
    }
    releaseMeta(d.inDescribed);
    releaseMeta(d.inMeta);
    releaseMeta(d.outMeta);
    d.params.clear();
    d.paramOfPosition.clear();
    d.paramInfo.clear();
    d.inSlots.clear();
    d.inBuf.clear();
    d.columns.clear();
    d.outBuf.clear();
    d.rowLoaded = false;
    // After this there is no cursor and no current row, so field access throws until execute (and
    // fetch, for a select) loads a row.
    m_eof = true;
}

void Statement::forget() { unprepare(); }

void Statement::prepare()
{
    if (isPrepared())
        return;
    if (!m_tr)
        throw DbError(QStringLiteral("prepare"), QStringLiteral("transaction gone"));
    Impl &d = *m_impl;
    Database &db = database();
    if (!db.isConnected())
        throw DbError(QStringLiteral("prepare"), QStringLiteral("database not connected"));
    // Started before preparing, because prepare passes the transaction's handle to the engine.
    m_tr->ensureStarted();

    ParsedSql parsed;
    if (m_parse)
        parsed = parseNamedParameters(m_sql);
    else
        parsed.sql = m_sql;
    const QByteArray text = win1252::encode(parsed.sql);

    fb::Status st;
    // Dialect 3, with the metadata prefetched so that the type and metadata queries below need no
    // further request.
    d.stmt = db.m_impl->att->prepare(&st, m_tr->m_impl->tra, unsigned(text.size()), text.constData(), 3,
                                     IStatement::PREPARE_PREFETCH_METADATA);
    if (st.failed()) {
        d.stmt = nullptr;
        st.raise("prepare");
    }
    d.type = d.stmt->getType(&st);
    st.check("prepare");
    // Without a '?' there is no input; asking the engine would cost an info
    // request as dear as running a small statement.
    if (parsed.sql.contains(QLatin1Char('?'))) {
        d.inDescribed = d.stmt->getInputMetadata(&st);
        st.check("prepare");
        d.paramInfo = describe(d.inDescribed);
    }
    const unsigned nIn = unsigned(d.paramInfo.size());
    // Without parsing, each position becomes an anonymous parameter of its own.
    if (!m_parse)
        parsed.names.assign(nIn, QString());
    // The parser and the engine must count the same positions; otherwise the statement is
    // unprepared before the error is thrown.
    if (parsed.names.size() != nIn) {
        const QString msg = QStringLiteral("parameter count mismatch: %1 in the text, %2 for the engine")
                                .arg(parsed.names.size()).arg(nIn);
        unprepare();
        throw DbError(QStringLiteral("prepare"), msg);
    }
    d.paramOfPosition.assign(nIn, -1);
    for (unsigned pos = 0; pos < nIn; ++pos) {
        const QString &name = parsed.names[pos];
        int found = -1;
        // A name repeated in the text shares one entry, while unnamed positions always get their
        // own. Example: "A=:X OR B=:X" gives one parameter X with positions 0 and 1.
        if (!name.isEmpty())
            for (size_t k = 0; k < d.params.size(); ++k)
                if (d.params[k].name == name)
                    found = int(k);
        if (found < 0) {
            d.params.push_back({name, {}, Value()});
            found = int(d.params.size() - 1);
        }
        d.params[size_t(found)].positions.push_back(pos);
        d.paramOfPosition[pos] = found;
    }

    d.outMeta = d.stmt->getOutputMetadata(&st);
    st.check("prepare");
    d.columns = describe(d.outMeta);
    const unsigned nOut = unsigned(d.columns.size());
    d.outOffsets.resize(nOut);
    d.outNullOffsets.resize(nOut);
    for (unsigned i = 0; i < nOut; ++i) {
        d.outOffsets[i] = d.outMeta->getOffset(&st, i);
        d.outNullOffsets[i] = d.outMeta->getNullOffset(&st, i);
    }
    // Sized once from the engine's message length; each fetch overwrites it with the next row.
    d.outBuf.assign(d.outMeta->getMessageLength(&st), 0);
    st.check("prepare");
}

StatementKind Statement::kind()
{
    prepare();
    switch (m_impl->type) {
    case isc_info_sql_stmt_select: return StatementKind::Select;
    case isc_info_sql_stmt_select_for_upd: return StatementKind::SelectForUpdate;
    case isc_info_sql_stmt_insert: return StatementKind::Insert;
    case isc_info_sql_stmt_update: return StatementKind::Update;
    case isc_info_sql_stmt_delete: return StatementKind::Delete;
    case isc_info_sql_stmt_ddl: return StatementKind::Ddl;
    case isc_info_sql_stmt_exec_procedure: return StatementKind::ExecProcedure;
    default: return StatementKind::Other;
    }
}

// ---------------------------------------------------------------- parameters

int Statement::paramCount()
{
    prepare();
    return int(m_impl->params.size());
}

QStringList Statement::paramNames()
{
    prepare();
    QStringList out;
    for (const auto &p : m_impl->params)
        out << p.name;
    return out;
}

bool Statement::hasParam(const QString &name)
{
    prepare();
    // A name matches as given or upper-cased, so "id" finds a parameter stored as "ID".
    const QString up = name.toUpper();
    for (const auto &p : m_impl->params)
        if (p.name == up || p.name == name)
            return true;
    return false;
}

ParamRef Statement::param(const QString &name)
{
    prepare();
    const QString up = name.toUpper();
    for (size_t k = 0; k < m_impl->params.size(); ++k)
        if (m_impl->params[k].name == up || m_impl->params[k].name == name)
            return ParamRef(*this, int(k));
    throw DbError(QStringLiteral("param"), QStringLiteral("no parameter named %1").arg(name));
}

ParamRef Statement::param(int index)
{
    prepare();
    if (index < 0 || size_t(index) >= m_impl->params.size())
        throw DbError(QStringLiteral("param"), QStringLiteral("no parameter %1").arg(index));
    return ParamRef(*this, index);
}

const ColumnInfo &Statement::paramInfo(int index)
{
    prepare();
    // For a parameter used at several positions, the description of its first position stands for
    // all of them.
    return m_impl->paramInfo.at(m_impl->params.at(size_t(index)).positions.front());
}

// Does not prepare. Values stay until unprepare clears the parameter table.
void Statement::clearParams()
{
    for (auto &p : m_impl->params)
        p.value = Value();
}

// Stored under the upper-cased parameter name; execute uses this field name when a text cannot be
// encoded.
void Statement::nominaCampo(const QString &param, const QString &campo) { m_nomiCampi.insert(param.toUpper(), campo); }

const QString &ParamRef::name() const { return m_st->m_impl->params[size_t(m_index)].name; }
const Value &ParamRef::value() const { return m_st->m_impl->params[size_t(m_index)].value; }
// Setting only stores the Value; it is converted for the engine in execute.
void ParamRef::set(const Value &v) { m_st->m_impl->params[size_t(m_index)].value = v; }

// ---------------------------------------------------------------- execution

namespace {

using Slot = Statement::Impl::Slot;

QByteArray textBytes(const Value &v, unsigned charSet)
{
    // Bytes values pass unchanged. Strings go as UTF-8 to octet targets and through the
    // Windows-1252 code page otherwise.
    if (v.type() == Value::Type::Bytes)
        return v.toBytes();
    if (charSet == kCharsetOctets)
        return v.toString().toUtf8();
    return win1252::encode(v.toString());
}

// Whether a value's text reaches the engine through the code page.
bool perCodePage(const Value &v, const Slot &s)
{
    // Only strings bound for a non-octet VARCHAR or text-blob slot go through the code page and so
    // are checked.
    if (v.type() != Value::Type::String)
        return false;
    if (s.type == SQL_VARYING)
        return s.charSet != kCharsetOctets;
    return s.type == SQL_BLOB && s.subType == 1 && s.charSet != kCharsetOctets;
}

bool scrive(unsigned type)
{
    // The encodability check runs only for these statement types.
    return type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update || type == isc_info_sql_stmt_delete
           || type == isc_info_sql_stmt_exec_procedure;
}

// How a value goes to the engine at one position, given what the engine
// described there; the engine converts to the column's own type.
Slot slotFor(const Value &v, const ColumnInfo &described, const Slot *last)
{
    Slot s;
    const unsigned dt = unsigned(described.sqlType);
    switch (v.type()) {
    case Value::Type::Null:
        // A NULL keeps the previous slot, so alternating NULL and non-NULL values do not rebuild
        // the metadata. With no previous slot, it takes the engine's description.
        if (last && last->type)
            return *last;
        s.type = dt;
        s.length = described.length;
        s.scale = described.scale;
        s.subType = described.subType;
        s.charSet = described.charSet;
        return s;
    case Value::Type::Bool: s.type = dt == SQL_BOOLEAN ? SQL_BOOLEAN : SQL_INT64; break;
    case Value::Type::Int: s.type = SQL_INT64; break;
    case Value::Type::Decimal:
        // Decimals go as scaled integers: 12.34 with scale 2 is sent as 1234 with scale -2.
        s.type = SQL_INT64;
        s.scale = -v.toDecimal().scale;
        break;
    case Value::Type::Double: s.type = SQL_DOUBLE; break;
    case Value::Type::Date: s.type = SQL_TYPE_DATE; break;
    case Value::Type::Time: s.type = SQL_TYPE_TIME; break;
    case Value::Type::Timestamp: s.type = SQL_TIMESTAMP; break;
    case Value::Type::String:
    case Value::Type::Bytes:
        if (dt == SQL_BLOB) {
            s.type = SQL_BLOB;
            s.subType = described.subType;
            s.charSet = described.charSet;
        } else {
            s.type = SQL_VARYING;
            // Text columns keep their charset. For other columns, bytes go as octets and strings
            // with no charset, and the engine converts them.
            s.charSet = isText(dt) ? described.charSet
                                   : (v.type() == Value::Type::Bytes ? kCharsetOctets : kCharsetNone);
            const unsigned need = unsigned(textBytes(v, s.charSet).size());
            // Capacity never shrinks for a VARCHAR slot of the same charset: "abc" sent after a
            // 10-byte value keeps length 10, so the message is reused. The minimum is 1.
            s.length = std::max({need, 1u, last && last->type == SQL_VARYING && last->charSet == s.charSet ? last->length : 0u});
        }
        break;
    }
    if (!s.length)
        s.length = fixedLength(s.type);
    return s;
}

} // namespace

void Statement::execute()
{
    prepare();
    if (!m_tr)
        throw DbError(QStringLiteral("execute"), QStringLiteral("transaction gone"));
    m_tr->ensureStarted();
    close();
    Impl &d = *m_impl;
    fb::Status st;
    Firebird::ITransaction *tra = m_tr->m_impl->tra;
    Firebird::IAttachment *att = database().m_impl->att;

    // Input message: rebuilt only when a position's type or capacity changes.
    const size_t nIn = d.paramInfo.size();
    std::vector<Slot> wanted(nIn);
    for (size_t pos = 0; pos < nIn; ++pos) {
        const Impl::Param &p = d.params[size_t(d.paramOfPosition[pos])];
        // The previous slot is offered only when the message was built for the same number of
        // positions.
        wanted[pos] = slotFor(p.value, d.paramInfo[pos], d.inSlots.size() == nIn ? &d.inSlots[pos] : nullptr);
        if (scrive(d.type) && perCodePage(p.value, wanted[pos])) {
            const QString fuori = win1252::unencodable(p.value.toString());
            if (!fuori.isEmpty()) {
                const QString nome = p.name.isEmpty() ? QStringLiteral("valore %1").arg(pos + 1) : p.name;
                // Names the field set with nominaCampo if there is one, otherwise the parameter or
                // "valore n", along with the characters that cannot be encoded.
                throw TestoNonMemorizzabile(m_nomiCampi.value(p.name.toUpper(), nome), fuori);
            }
        }
    }
    // Rebuilt on the first execute or when any slot differs. Each type gets the nullable bit, so
    // the null flag below can mark NULL.
    if (nIn && (wanted != d.inSlots || !d.inMeta)) {
        Firebird::IMetadataBuilder *b = d.inDescribed->getBuilder(&st);
        st.check("execute: metadata");
        for (unsigned pos = 0; pos < nIn; ++pos) {
            const Slot &s = wanted[pos];
            b->setType(&st, pos, s.type | 1u);
            b->setLength(&st, pos, s.length);
            b->setScale(&st, pos, s.scale);
            b->setSubType(&st, pos, s.subType);
            if (isText(s.type) || s.type == SQL_BLOB)
                b->setCharSet(&st, pos, s.charSet);
        }
        // Setter errors collect in st. getMetadata is skipped after a failure, and the builder is
        // released either way before the check.
        IMessageMetadata *meta = st.failed() ? nullptr : b->getMetadata(&st);
        b->release();
        st.check("execute: metadata");
        // The old message is released only after the new one has been built.
        releaseMeta(d.inMeta);
        d.inMeta = meta;
        d.inSlots = wanted;
        d.inOffsets.resize(nIn);
        d.inNullOffsets.resize(nIn);
        for (unsigned pos = 0; pos < nIn; ++pos) {
            d.inOffsets[pos] = meta->getOffset(&st, pos);
            d.inNullOffsets[pos] = meta->getNullOffset(&st, pos);
        }
        d.inBuf.assign(meta->getMessageLength(&st), 0);
        st.check("execute: metadata");
    }

    for (size_t pos = 0; pos < nIn; ++pos) {
        const Value &v = d.params[size_t(d.paramOfPosition[pos])].value;
        unsigned char *p = d.inBuf.data() + d.inOffsets[pos];
        auto *nullFlag = reinterpret_cast<short *>(d.inBuf.data() + d.inNullOffsets[pos]);
        *nullFlag = v.isNull() ? -1 : 0;
        if (v.isNull())
            continue;
        const Slot &s = d.inSlots[pos];
        switch (s.type) {
        case SQL_BOOLEAN: *reinterpret_cast<FB_BOOLEAN *>(p) = v.toBool() ? FB_TRUE : FB_FALSE; break;
        case SQL_INT64: {
            const std::int64_t n = v.type() == Value::Type::Decimal ? v.toDecimal().value : v.toInt64();
            std::memcpy(p, &n, 8);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.toDouble();
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE x = ISC_DATE(v.toDate().toJulianDay() - kJulianOffset);
            std::memcpy(p, &x, 4);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME x = v.toTime().ticks;
            std::memcpy(p, &x, 4);
            break;
        }
        case SQL_TIMESTAMP: {
            const Timestamp ts = v.toTimestamp();
            ISC_TIMESTAMP x{ISC_DATE(ts.date.toJulianDay() - kJulianOffset), ts.time.ticks};
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_VARYING: {
            const QByteArray b = textBytes(v, s.charSet);
            // The two-byte length precedes the bytes, within the capacity chosen by slotFor.
            const unsigned short len = static_cast<unsigned short>(b.size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, b.constData(), len);
            break;
        }
        case SQL_BLOB: {
            // Text blobs use the slot's charset; binary blobs carry the value's bytes unchanged.
            const QByteArray b = textBytes(v, s.subType == 1 ? s.charSet : kCharsetOctets);
            ISC_QUAD id{};
            Firebird::IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
            st.check("create blob");
            // Written in 32 KiB segments. The loop stops at the first failure, after which the
            // blob is released and the error raised.
            for (qsizetype off = 0; off < b.size() && !st.failed(); off += 32768)
                blob->putSegment(&st, unsigned(std::min<qsizetype>(32768, b.size() - off)), b.constData() + off);
            if (st.failed()) {
                blob->release();
                st.raise("write blob");
            }
            blob->close(&st);
            if (st.failed()) {
                blob->release();
                st.raise("close blob");
            }
            // The parameter carries the new blob's id.
            std::memcpy(p, &id, 8);
            break;
        }
        default:
            // Null values keep the type last sent; nothing else lands here.
            break;
        }
    }

    const void *inBuf = nIn ? d.inBuf.data() : nullptr;
    if (d.type == isc_info_sql_stmt_select || d.type == isc_info_sql_stmt_select_for_upd) {
        // A select opens a cursor, and m_eof stays false until fetch finds no more rows.
        d.cursor = d.stmt->openCursor(&st, tra, nIn ? d.inMeta : nullptr, const_cast<void *>(inBuf), d.outMeta, 0);
        if (st.failed()) {
            d.cursor = nullptr;
            st.raise("open cursor");
        }
        m_eof = false;
        d.rowLoaded = false;
    } else {
        const bool hasOut = !d.columns.empty();
        // Other statements run once. When they have output columns, their single row lands
        // directly in outBuf and can be read without fetch.
        d.stmt->execute(&st, tra, nIn ? d.inMeta : nullptr, const_cast<void *>(inBuf),
                        hasOut ? d.outMeta : nullptr, hasOut ? d.outBuf.data() : nullptr);
        st.check("execute");
        d.rowLoaded = hasOut;
        m_eof = true;
    }
}

bool Statement::fetch()
{
    Impl &d = *m_impl;
    // Without an open cursor (not a select, or already closed) there is nothing to fetch.
    if (!d.cursor)
        return false;
    fb::Status st;
    // RESULT_OK means a row was loaded; any other result ends the rows.
    const int r = d.cursor->fetchNext(&st, d.outBuf.data());
    st.check("fetch");
    if (r == Firebird::IStatus::RESULT_OK) {
        d.rowLoaded = true;
        return true;
    }
    d.rowLoaded = false;
    m_eof = true;
    return false;
}

bool Statement::isOpen() const { return m_impl->cursor != nullptr; }

void Statement::close()
{
    Impl &d = *m_impl;
    if (d.cursor) {
        fb::Status st;
        d.cursor->close(&st);
        // When close fails, release still drops this side's reference.
        if (st.failed())
            d.cursor->release();
        d.cursor = nullptr;
    }
    d.rowLoaded = false;
    m_eof = true;
}

void Statement::dropCursor() { close(); }

std::int64_t Statement::rowsAffected()
{
    // Zero when the statement is not prepared.
    if (!m_impl->stmt)
        return 0;
    fb::Status st;
    const ISC_UINT64 n = m_impl->stmt->getAffectedRecords(&st);
    st.check("affected records");
    return std::int64_t(n);
}

// Fetches up to max rows, calling keep after each. Example: with max 100 and 30 rows left, keep
// runs 30 times, ended becomes true, the cursor closes, announce(30) is called and 30 is returned.
// On a DbError the rows already read are still announced before the error propagates.
int fetchRows(Statement &cursor, int max, bool &ended, const std::function<void()> &keep,
              const std::function<void(int)> &announce)
{
    int read = 0;
    try {
        while (read < max) {
            if (!cursor.fetch()) {
                ended = true;
                break;
            }
            keep();
            ++read;
        }
    } catch (const DbError &) {
        ended = true;
        cursor.close();
        if (read > 0)
            announce(read);
        throw;
    }
    if (ended)
        cursor.close();
    if (read > 0)
        announce(read);
    return read;
}

// ---------------------------------------------------------------- columns

int Statement::columnCount()
{
    prepare();
    return int(m_impl->columns.size());
}

const ColumnInfo &Statement::column(int index)
{
    prepare();
    return m_impl->columns.at(size_t(index));
}

const std::vector<ColumnInfo> &Statement::columns()
{
    prepare();
    return m_impl->columns;
}

int Statement::columnIndex(const QString &name)
{
    prepare();
    const auto &cols = m_impl->columns;
    // Aliases are searched first, so a column aliased X wins over another column whose field name
    // is X.
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    // -1 when there is no match; field turns it into a DbError.
    return -1;
}

FieldRef Statement::field(const QString &name)
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("field"), QStringLiteral("no column named %1").arg(name));
    return FieldRef(*this, i);
}

// ---------------------------------------------------------------- fields

namespace {

struct Raw
{
    const ColumnInfo *info;
    const unsigned char *p;
    bool null;
};

// memcpy lets buffer offsets be used without regard to T's alignment.
template <typename T>
T load(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Returns the integer as stored; callers apply the scale.
std::int64_t scaledInt(const Raw &r)
{
    switch (r.info->sqlType) {
    case SQL_SHORT: return load<std::int16_t>(r.p);
    case SQL_LONG: return load<std::int32_t>(r.p);
    default: return load<std::int64_t>(r.p);
    }
}

QByteArray readBlob(const Statement &stmt, const unsigned char *p);

} // namespace

namespace {

Raw rawOf(const Statement &st, int index)
{
    const Statement::Impl &d = st.impl();
    if (index < 0 || size_t(index) >= d.columns.size())
        throw DbError(QStringLiteral("field"), QStringLiteral("no column %1").arg(index));
    // Reading requires a loaded row: after close, unprepare or the last fetch, this throws.
    if (!d.rowLoaded)
        throw DbError(QStringLiteral("field"), QStringLiteral("no current row"));
    const unsigned char *buf = d.outBuf.data();
    return Raw{&d.columns[size_t(index)], buf + d.outOffsets[size_t(index)],
               load<short>(buf + d.outNullOffsets[size_t(index)]) != 0};
}

QByteArray readBlob(const Statement &stmt, const unsigned char *p)
{
    // The blob is opened in the statement's transaction on its database's attachment.
    ISC_QUAD id = load<ISC_QUAD>(p);
    fb::Status st;
    Firebird::IBlob *blob = stmt.database().impl().att->openBlob(
        &st, stmt.transaction().impl().tra, &id, 0, nullptr);
    st.check("open blob");
    QByteArray out;
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
        if (st.failed()) {
            blob->release();
            st.raise("read blob");
        }
        // RESULT_SEGMENT is a partial segment, and both results append. Any other result ends the
        // blob.
        if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT)
            out.append(chunk, got);
        else
            break;
    }
    blob->close(&st);
    if (st.failed()) {
        blob->release();
        st.raise("close blob");
    }
    return out;
}

QByteArray textOf(const Raw &r)
{
    // A CHAR is returned at its full declared length, padding included.
    if (r.info->sqlType == SQL_TEXT)
        return QByteArray(reinterpret_cast<const char *>(r.p), qsizetype(r.info->length));
    const unsigned short len = load<unsigned short>(r.p);
    return QByteArray(reinterpret_cast<const char *>(r.p + 2), len);
}

} // namespace

const ColumnInfo &FieldRef::info() const { return m_st->m_impl->columns.at(size_t(m_index)); }

bool FieldRef::isNull() const { return rawOf(*m_st, m_index).null; }

std::int32_t FieldRef::asInt() const { return std::int32_t(asInt64()); }

std::int64_t FieldRef::asInt64() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return 0;
    switch (r.info->sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (r.info->scale == 0)
            return scaledInt(r);
        // A scaled integer is turned into a Decimal and converted through Value's own rules.
        return Value(Decimal{scaledInt(r), -r.info->scale}).toInt64();
    default: return value().toInt64();
    }
}

double FieldRef::asDouble() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return 0;
    switch (r.info->sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    // Example: 1234 with scale -2 gives 12.34.
    case SQL_INT64: return double(scaledInt(r)) / double(pow10(-r.info->scale));
    case SQL_DOUBLE: return load<double>(r.p);
    case SQL_FLOAT: return load<float>(r.p);
    default: return value().toDouble();
    }
}

QString FieldRef::asString() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return {};
    switch (r.info->sqlType) {
    case SQL_TEXT: return win1252::decode(reinterpret_cast<const char *>(r.p), qsizetype(r.info->length));
    case SQL_VARYING: return win1252::decode(reinterpret_cast<const char *>(r.p + 2), load<unsigned short>(r.p));
    // Blob contents are decoded through the code page whatever the blob's subtype.
    case SQL_BLOB: return win1252::decode(readBlob(*m_st, r.p));
    default: return value().toString();
    }
}

QDate FieldRef::asDate() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return {};
    if (r.info->sqlType == SQL_TYPE_DATE)
        return QDate::fromJulianDay(load<ISC_DATE>(r.p) + kJulianOffset);
    return value().toDate();
}

Time FieldRef::asTime() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return {};
    if (r.info->sqlType == SQL_TYPE_TIME)
        return Time{load<ISC_TIME>(r.p)};
    return value().toTime();
}

Timestamp FieldRef::asTimestamp() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return {};
    if (r.info->sqlType == SQL_TIMESTAMP) {
        const auto ts = load<ISC_TIMESTAMP>(r.p);
        return Timestamp{QDate::fromJulianDay(ts.timestamp_date + kJulianOffset), Time{ts.timestamp_time}};
    }
    return value().toTimestamp();
}

bool FieldRef::asBool() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return false;
    if (r.info->sqlType == SQL_BOOLEAN)
        return load<FB_BOOLEAN>(r.p) != FB_FALSE;
    return value().toBool();
}

QByteArray FieldRef::asBytes() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return {};
    if (isText(unsigned(r.info->sqlType)))
        return textOf(r);
    if (r.info->sqlType == SQL_BLOB)
        return readBlob(*m_st, r.p);
    // Other types give the UTF-8 bytes of their text form.
    return value().toString().toUtf8();
}

Value FieldRef::value() const
{
    const Raw r = rawOf(*m_st, m_index);
    if (r.null)
        return {};
    switch (r.info->sqlType) {
    case SQL_TEXT: return bytesValue(*r.info, reinterpret_cast<const char *>(r.p), qsizetype(r.info->length));
    case SQL_VARYING: return bytesValue(*r.info, reinterpret_cast<const char *>(r.p + 2), load<unsigned short>(r.p));
    case SQL_BLOB: {
        const QByteArray b = readBlob(*m_st, r.p);
        return bytesValue(*r.info, b.constData(), b.size());
    }
    default: return fixedValue(*r.info, r.p);
    }
}

// Decodes the fixed-size types from raw bytes; used both here and by RowStore for stored rows.
// Scaled integers become Decimals, and unknown types give NULL.
Value fixedValue(const ColumnInfo &c, const unsigned char *p)
{
    switch (c.sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const std::int64_t n = scaledInt(Raw{&c, p, false});
        if (c.scale == 0)
            return Value(n);
        return Value(Decimal{n, -c.scale});
    }
    case SQL_FLOAT: return Value(double(load<float>(p)));
    case SQL_DOUBLE: return Value(load<double>(p));
    case SQL_TYPE_DATE: return Value(QDate::fromJulianDay(load<ISC_DATE>(p) + kJulianOffset));
    case SQL_TYPE_TIME: return Value(Time{load<ISC_TIME>(p)});
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        return Value(Timestamp{QDate::fromJulianDay(ts.timestamp_date + kJulianOffset), Time{ts.timestamp_time}});
    }
    case SQL_BOOLEAN: return Value(load<FB_BOOLEAN>(p) != FB_FALSE);
    default: return {};
    }
}

Value bytesValue(const ColumnInfo &c, const char *data, qsizetype size)
{
    // Blobs are bytes unless their subtype is 1 (text). Other texts are bytes only in the octet
    // charset; everything else is decoded through the code page.
    const bool bytes = c.sqlType == SQL_BLOB ? c.subType != 1 : c.charSet == kCharsetOctets;
    if (bytes)
        return Value(QByteArray(data, size));
    return Value(win1252::decode(data, size));
}

QString FieldRef::displayText() const { return db::displayText(value()); }

} // namespace melvorn::db
