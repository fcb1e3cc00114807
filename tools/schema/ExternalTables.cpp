#include "schema/ExternalTables.h"

namespace melvorn::schema {

namespace {

// True when nothing but blanks, or blanks and a "--" comment, follow
// position pos up to the end of its line.
bool onlyCommentToLineEnd(const QString &s, qsizetype pos)
{
    while (pos < s.size() && (s[pos] == QLatin1Char(' ') || s[pos] == QLatin1Char('\t')))
        ++pos;
    return pos >= s.size() || s[pos] == QLatin1Char('\n') || QStringView(s).sliced(pos).startsWith(u"--");
}

void trimTrailingBlanks(QString &s)
{
    qsizetype end = s.size();
    while (end > 0 && (s[end - 1] == QLatin1Char(' ') || s[end - 1] == QLatin1Char('\t')))
        --end;
    s.truncate(end);
}

} // namespace

QStringList splitStatements(const QString &script)
{
    // Line ends are made LF first, inside quotes too.
    QString text = script;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QStringList statements;
    QString current;
    auto finish = [&] {
        const QString statement = current.trimmed();
        if (!statement.isEmpty())
            statements << statement;
        current.clear();
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name runs to its closing quote; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = qMin(j + 1, n);
            current += QStringView(text).sliced(i, end - i);
            i = end - 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            while (i + 1 < n && text[i + 1] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n - 1 : close + 1;
            // The comment separates the words on either side of it.
            if (!current.isEmpty() && !current.back().isSpace() && i + 1 < n && !text[i + 1].isSpace())
                current += QLatin1Char(' ');
        } else if (c == QLatin1Char(';') && onlyCommentToLineEnd(text, i + 1)) {
            finish();
        } else if (c == QLatin1Char('\n')) {
            // Blank lines and trailing blanks go; text inside quotes never reaches here.
            trimTrailingBlanks(current);
            if (!current.isEmpty() && current.back() != QLatin1Char('\n'))
                current += c;
        } else {
            current += c;
        }
    }
    finish();
    return statements;
}

QStringList externalTablesStatements()
{
    return splitStatements(externalTablesSql());
}

} // namespace melvorn::schema
