/*
 * Rewrites SQL with named parameters into positional form: each :NAME or :"Name" becomes ? and its
 * name is pushed to out.names in order, while quoted text and comments are copied untouched so
 * colons inside them are not taken as parameters. A bare ? also takes a slot, with an empty name,
 * so names lines up one-to-one with the placeholders in the output. Unquoted names are
 * upper-cased; quoted ones keep their case.
 */
#include "dbutil/Statement.h"

namespace melvorn::db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// Besides letters and digits, a name may contain _ and $, but must start with a letter or _.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

ParsedSql parseNamedParameters(const QString &sql)
{
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](QStringView closing) {
        // Copies through the closing text (or to the end).
        const qsizetype end = sql.indexOf(closing, i);
        const qsizetype stop = end < 0 ? n : end + closing.size();
        out.sql.append(QStringView(sql).mid(i, stop - i));
        i = stop;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is an escaped quote: the scan simply
            // closes and reopens, which copies the same text.
            out.sql.append(c);
            ++i;
            // The closing text is the same quote character: 'it''s' closes after "it" and reopens
            // at once, copying the same text.
            copyUntil(QStringView(&sql.constData()[i - 1], 1));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A line comment is copied through its newline.
            copyUntil(u"\n");
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            out.sql.append(QStringLiteral("/*"));
            i += 2;
            copyUntil(u"*/");
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.names.push_back(sql.mid(i + 1, j - i - 1).toUpper());
            out.sql.append(QLatin1Char('?'));
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char('"')) {
            // :"Name" keeps the case of the quoted name.
            const qsizetype close = sql.indexOf(QLatin1Char('"'), i + 2);
            // With no closing quote, the rest is copied verbatim and scanning stops without
            // recording a name.
            if (close < 0) {
                out.sql.append(QStringView(sql).mid(i));
                break;
            }
            out.names.push_back(sql.mid(i + 2, close - i - 2));
            out.sql.append(QLatin1Char('?'));
            i = close + 1;
        } else {
            if (c == QLatin1Char('?'))
                out.names.emplace_back();
            out.sql.append(c);
            ++i;
        }
    }
    return out;
}

} // namespace melvorn::db
