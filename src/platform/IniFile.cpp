/*
 * Turns INI bytes into a vector of Line records, one per physical line, and writes them back. The
 * encoding comes from a byte-order mark, or is Windows-1252 without one, and is kept for save.
 * Each line is classed as a section header, an entry or other text. Lookups scan the vector from
 * the top: a section runs from its header to the next header, and names compare without regard to
 * case after trimming blanks, so the first matching section and the first matching key in it win.
 * writeString replaces or inserts Line records and rebuilds only the entry's text. save joins
 * every line's text with CR LF.
 */
#include "platform/IniFile.h"

#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace melvorn {
namespace {

// Only space and tab count as blanks; any other whitespace stays part of names and values.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// The stored name was trimmed at parse time; only the asked name is trimmed here, so " Key " finds
// "Key".
bool sameName(const QString &stored, const QString &asked)
{
    return QStringView(stored).compare(trimBlanks(asked), Qt::CaseInsensitive) == 0;
}

// CR LF, a lone CR and a lone LF each end a line: "a\r\nb\n" gives "a", "b". A final break adds no
// empty line, but "a\n\nb" keeps the blank middle line. Empty text gives no lines.
std::vector<QStringView> splitLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.sliced(start));
    return lines;
}

bool hasLineBreak(const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// The encoding a byte-order mark names, and the text after it; no mark
// means Windows-1252.
QString decodeText(const QByteArray &bytes, IniFile::Encoding &encoding)
{
    struct Mark
    {
        const char *bytes;
        IniFile::Encoding encoding;
        QStringConverter::Encoding codec;
    };
    static constexpr Mark marks[] = {
        {"\xFF\xFE", IniFile::Encoding::Utf16LE, QStringConverter::Utf16LE},
        {"\xFE\xFF", IniFile::Encoding::Utf16BE, QStringConverter::Utf16BE},
        {"\xEF\xBB\xBF", IniFile::Encoding::Utf8, QStringConverter::Utf8},
    };
    for (const Mark &m : marks) {
        if (!bytes.startsWith(m.bytes))
            continue;
        encoding = m.encoding;
        // The mark is already sliced off, so ConvertInitialBom makes a second mark at the start of
        // the rest come through as a U+FEFF character instead of being dropped.
        QStringDecoder decoder(m.codec, QStringConverter::Flag::ConvertInitialBom);
        // qstrlen stops at the first zero byte, which works because none of the marks contains a
        // zero byte.
        return decoder(QByteArrayView(bytes).sliced(qstrlen(m.bytes)));
    }
    encoding = IniFile::Encoding::Windows1252;
    return win1252::decode(bytes);
}

// Writes the same mark again, so that reading the file back picks the same encoding; Windows-1252
// gets no mark.
QByteArray encodeText(const QString &text, IniFile::Encoding encoding)
{
    switch (encoding) {
    case IniFile::Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + QStringEncoder(QStringConverter::Utf8)(text);
    case IniFile::Encoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE)(text);
    case IniFile::Encoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE)(text);
    case IniFile::Encoding::Windows1252:
        break;
    }
    return win1252::encode(text);
}

// Strips only one pair, and only when both ends are quotes: "\"a b\"" gives a b, "\"\"" gives
// empty, a lone "\"" stays, and inner quotes are untouched.
QString withoutQuotes(const QString &value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFileError::IniFileError(const QString &message) : std::runtime_error(message.toStdString()) {}

IniFile::IniFile(const QString &path, Quotes quotes) : m_path(path), m_quotes(quotes)
{
    if (!QFile::exists(path))
        return;
    // decodeText sets m_encoding as it strips the mark, so save writes in the encoding the file
    // was read in. A missing file leaves no lines and Windows-1252.
    parse(decodeText(file::comeErrore<IniFileError>([&] { return file::leggiIntero(path); }), m_encoding));
}

IniFile IniFile::fromText(const QString &text)
{
    // The private default constructor leaves the path empty and the quotes on Keep.
    IniFile ini;
    ini.parse(text);
    return ini;
}

void IniFile::parse(const QString &text)
{
    // Headers are tested first: a trimmed line that starts with '[' and has a ']' is a section
    // even when it holds a '=', e.g. "[A]x=1" is section A and the text after ']' is ignored.
    // Otherwise a line is an entry, "k = v " giving name k and value v. Any other line stays Other
    // and keeps its text.
    for (QStringView raw : splitLines(text)) {
        Line line;
        line.text = raw.toString();
        const QStringView t = trimBlanks(raw);
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // close > 0 holds for any ']' after the leading '[', so "[]" is a section with an empty
        // name.
        if (t.startsWith(QLatin1Char('[')) && close > 0) {
            line.kind = Line::Kind::Section;
            line.name = trimBlanks(t.sliced(1, close - 1)).toString();
        } else if (eq > 0 && !t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#'))
                   && !trimBlanks(t.first(eq)).isEmpty()) {
            line.kind = Line::Kind::Entry;
            line.name = trimBlanks(t.first(eq)).toString();
            line.value = trimBlanks(t.sliced(eq + 1)).toString();
        }
        // Other lines are kept too, so save writes comments and odd lines back unchanged.
        m_lines.push_back(std::move(line));
    }
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i)
        if (m_lines[i].kind == Line::Kind::Section && sameName(m_lines[i].name, section))
            return i;
    return -1;
}

// Returns the index of the next header, or the line count. Every line in between, comments
// included, belongs to the section.
qsizetype IniFile::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < qsizetype(m_lines.size()) && m_lines[i].kind != Line::Kind::Section)
        ++i;
    return i;
}

// Searches only the range of this header, so keys in a later header with the same name are not
// found.
qsizetype IniFile::findKey(qsizetype sectionLine, const QString &key) const
{
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Kind::Entry && sameName(m_lines[i].name, key))
            return i;
    return -1;
}

int IniFile::sectionLineNumber(const QString &section) const
{
    return int(findSection(section) + 1);
}

int IniFile::keyLineNumber(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    // Both lookups give -1 when absent, so the result is 0 both when the section is missing and
    // when the key is.
    return s < 0 ? 0 : int(findKey(s, key) + 1);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype s = findSection(section);
    const qsizetype k = s < 0 ? -1 : findKey(s, key);
    // A present entry with an empty value returns empty, not the default.
    if (k < 0)
        return defaultValue;
    // Strip applies only to a stored value; the default is returned as given.
    return m_quotes == Quotes::Strip ? withoutQuotes(m_lines[k].value) : m_lines[k].value;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = trimBlanks(section).toString();
    const QString keyName = trimBlanks(key).toString();
    // Every check runs before any change, so a throw leaves the lines untouched. Keys starting
    // with '[', ';' or '#', or holding '=', are refused because they would not read back as
    // entries.
    if (hasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw std::invalid_argument("INI section name with a line break or ']'");
    if (keyName.isEmpty() || hasLineBreak(key) || key.contains(QLatin1Char('='))
        || keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';'))
        || keyName.startsWith(QLatin1Char('#')))
        throw std::invalid_argument("INI key name that the format cannot hold");
    if (hasLineBreak(value))
        throw std::invalid_argument("INI value with a line break");

    Line entry{Line::Kind::Entry, {}, keyName, value};
    qsizetype s = findSection(sectionName);
    // A missing section is appended as a new header at the end of the file.
    if (s < 0) {
        m_lines.push_back({Line::Kind::Section, QLatin1Char('[') + sectionName + QLatin1Char(']'), sectionName, {}});
        s = qsizetype(m_lines.size()) - 1;
    }
    const qsizetype k = findKey(s, keyName);
    if (k >= 0) {
        // The existing key's spelling is kept, but its line is rebuilt: "key = old" becomes
        // "key=new".
        entry.name = m_lines[k].name;
        entry.text = entry.name + QLatin1Char('=') + value;
        m_lines[k] = std::move(entry);
        return;
    }
    // After the section's last entry, so that comments and blank lines that
    // close the section stay where they are.
    qsizetype at = s + 1;
    for (qsizetype i = s + 1; i < sectionEnd(s); ++i)
        if (m_lines[i].kind == Line::Kind::Entry)
            at = i + 1;
    entry.text = keyName + QLatin1Char('=') + value;
    m_lines.insert(m_lines.begin() + at, std::move(entry));
}

QStringList IniFile::sections() const
{
    QStringList names;
    // A name that repeats in another letter case is listed once, with its first spelling.
    for (const Line &line : m_lines)
        if (line.kind == Line::Kind::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    // Only the keys of the first matching section are listed, each name once in its first
    // spelling.
    const qsizetype s = findSection(section);
    if (s < 0)
        return names;
    for (qsizetype i = s + 1; i < sectionEnd(s); ++i)
        if (m_lines[i].kind == Line::Kind::Entry && !names.contains(m_lines[i].name, Qt::CaseInsensitive))
            names.append(m_lines[i].name);
    return names;
}

bool IniFile::hasSection(const QString &section) const { return findSection(section) >= 0; }

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

void IniFile::save() const
{
    QString text;
    for (const Line &line : m_lines)
        text += line.text + QLatin1String("\r\n");
    const QByteArray bytes = encodeText(text, m_encoding);
    file::comeErrore<IniFileError>([&] { file::scriviIntero(m_path, bytes); });
}

} // namespace melvorn
