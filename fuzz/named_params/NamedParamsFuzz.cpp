// parseNamedParameters over any statement text (UTF-8).
//
// Properties: string literals, quoted identifiers and comments come out
// exactly as they went in; the result has one '?' outside them per name;
// parsing the result again changes nothing and finds only positional
// parameters.

#include "FuzzCheck.h"

#include "dbutil/Statement.h"

#include <vector>

namespace {

using melvorn::db::ParsedSql;
using melvorn::db::parseNamedParameters;

struct Scan
{
    std::vector<QString> kept; // literals, quoted identifiers and comments, in order
    int marks = 0;             // '?' outside them
};

// A plain walk over the text, written apart from the parser: a quoted name
// after ':' is a parameter, not a quoted identifier.
Scan scan(const QString &sql)
{
    Scan out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto keepUntil = [&](qsizetype from, const QString &closing) {
        const qsizetype end = sql.indexOf(closing, from);
        const qsizetype stop = end < 0 ? n : end + closing.size();
        out.kept.push_back(sql.mid(i, stop - i));
        i = stop;
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char(':') && next == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(QLatin1Char('"'), i + 2);
            if (close < 0) {
                ++i;
                keepUntil(i + 1, QStringLiteral("\""));
            } else {
                i = close + 1;
            }
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            keepUntil(i + 1, QString(c));
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            keepUntil(i + 2, QStringLiteral("\n"));
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            keepUntil(i + 2, QStringLiteral("*/"));
        } else {
            if (c == QLatin1Char('?'))
                ++out.marks;
            ++i;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedSql parsed = parseNamedParameters(sql);

    const Scan before = scan(sql);
    const Scan after = scan(parsed.sql);
    FUZZ_CHECK(after.kept == before.kept);
    FUZZ_CHECK(size_t(after.marks) == parsed.names.size());

    int positional = 0;
    for (const QString &name : parsed.names)
        if (name.isEmpty())
            ++positional;
    FUZZ_CHECK(positional >= before.marks);

    const ParsedSql again = parseNamedParameters(parsed.sql);
    FUZZ_CHECK(again.sql == parsed.sql);
    FUZZ_CHECK(again.names.size() == parsed.names.size());
    for (const QString &name : again.names)
        FUZZ_CHECK(name.isEmpty());
    return 0;
}
