// IniFile: reading any bytes, saving and reading again.
//
// Input: the file's bytes, optionally followed by "\0\0" and a write to make
// as "section\0key\0value" (Windows-1252).
//
// Properties: a save without writes gives the same lines with CR LF ends,
// in the encoding the file was read in (Windows-1252, or UTF-16 and UTF-8
// after a byte-order mark); what a file says (sections, keys, values)
// survives save and reload, and a second save gives the same bytes; read
// without enclosing quotes, a value loses one pair of them and nothing else;
// a write changes only its own key, in memory and after reload, or is
// refused and changes nothing.

#include "FuzzCheck.h"

#include "platform/IniFile.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using melvorn::IniFile;

struct Section
{
    QString name;
    std::vector<std::pair<QString, QString>> entries; // key, value
};
using Model = std::vector<Section>;

// What the reading side of the class says of the file.
Model modelOf(const IniFile &ini)
{
    Model model;
    for (const QString &section : ini.sections()) {
        FUZZ_CHECK(ini.hasSection(section));
        Section s{section, {}};
        for (const QString &key : ini.keys(section)) {
            FUZZ_CHECK(ini.hasKey(section, key));
            const QString value = ini.readString(section, key, QStringLiteral("\1absent"));
            FUZZ_CHECK(!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')));
            s.entries.emplace_back(key, value);
        }
        model.push_back(std::move(s));
    }
    return model;
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

// The model after a successful writeString(section, key, value).
Model withWrite(Model model, const QString &section, const QString &key, const QString &value)
{
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    for (Section &sec : model) {
        if (!sameName(sec.name, s))
            continue;
        for (auto &entry : sec.entries)
            if (sameName(entry.first, k)) {
                entry.second = value;
                return model;
            }
        sec.entries.emplace_back(k, value);
        return model;
    }
    model.push_back({s, {{k, value}}});
    return model;
}

bool equalModels(const Model &a, const Model &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].entries != b[i].entries)
            return false;
    return true;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

// The lines of the input, split at CR LF, CR or LF, each ended by CR LF.
template <class Text>
Text withCrLf(const Text &bytes)
{
    Text out;
    const Text crlf = Text("\r\n");
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        out += bytes.mid(start, i - start) + crlf;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        out += bytes.mid(start) + crlf;
    return out;
}

// What a save of the file read from these bytes writes, without writes.
QByteArray savedAs(const QByteArray &content)
{
    for (const auto &[marca, codifica] : {std::pair{"\xFF\xFE", QStringConverter::Utf16LE},
                                          {"\xFE\xFF", QStringConverter::Utf16BE},
                                          {"\xEF\xBB\xBF", QStringConverter::Utf8}})
        if (content.startsWith(marca)) {
            QStringDecoder decoder(codifica, QStringConverter::Flag::ConvertInitialBom);
            const QString text = decoder(QByteArrayView(content).sliced(qstrlen(marca)));
            return QByteArray(marca) + QStringEncoder(codifica)(withCrLf(text));
        }
    return withCrLf(content);
}

// Every value read without one pair of enclosing quotes.
void checkQuotesStripped(const QString &path, const Model &asWritten)
{
    const IniFile stripped(path, IniFile::Quotes::Strip);
    for (const Section &s : asWritten)
        for (const auto &[key, value] : s.entries) {
            const bool quoted = value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
            FUZZ_CHECK(stripped.readString(s.name, key) == (quoted ? value.mid(1, value.size() - 2) : value));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In memory where there is room: every save syncs the file to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/melvorn-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/melvorn-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype marker = input.indexOf(QByteArrayLiteral("\0\0"));
    const QByteArray content = marker < 0 ? input : input.first(marker);

    writeBytes(path, content);
    IniFile ini(path);
    const Model read = modelOf(ini);
    checkQuotesStripped(path, read);

    ini.save();
    const QByteArray saved = readBytes(path);
    FUZZ_CHECK(saved == savedAs(content));
    {
        const IniFile again(path);
        FUZZ_CHECK(equalModels(modelOf(again), read));
        again.save();
        FUZZ_CHECK(readBytes(path) == saved);
    }

    if (marker < 0)
        return 0;
    const QList<QByteArray> parts = input.sliced(marker + 2).split('\0');
    const QString section = melvorn::win1252::decode(parts.value(0));
    const QString key = melvorn::win1252::decode(parts.value(1));
    const QString value = melvorn::win1252::decode(parts.value(2));
    try {
        ini.writeString(section, key, value);
    } catch (const std::invalid_argument &) {
        FUZZ_CHECK(equalModels(modelOf(ini), read));
        return 0;
    }
    FUZZ_CHECK(ini.readString(section, key) == value);
    FUZZ_CHECK(equalModels(modelOf(ini), withWrite(read, section, key, value)));

    // Blanks around a value are not kept by the format.
    ini.save();
    const IniFile reloaded(path);
    FUZZ_CHECK(reloaded.readString(section, key, QStringLiteral("\1absent")) == trimBlanks(value));
    FUZZ_CHECK(equalModels(modelOf(reloaded), withWrite(read, section, key, trimBlanks(value))));
    return 0;
}
