#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace melvorn {

// Reading or writing an INI file failed; the message is meant for the user.
class IniFileError : public std::runtime_error
{
public:
    explicit IniFileError(const QString &message);
};

// A small INI file in the classic format: "[Section]" lines and "Key=Value"
// lines, CR LF line ends on disk. Sections and keys are found without
// regard to letter case and keep their spelling; every line that is neither
// (comments, blank or odd lines) is kept on rewrite.
//
// Text is Windows-1252, unless the file starts with a byte-order mark:
// UTF-16 (little or big endian) and UTF-8 files with one are read too, as
// Windows reads them, and written back in the encoding they were read in.
class IniFile
{
public:
    enum class Encoding { Windows1252, Utf8, Utf16LE, Utf16BE };
    // Values as written, or without one pair of enclosing double quotes
    // (Key="a b" reads a b), as the connection file is read.
    enum class Quotes { Keep, Strip };

    // Loads the file; a missing file gives an empty one. Throws IniFileError
    // when the file exists but cannot be read.
    explicit IniFile(const QString &path, Quotes quotes = Quotes::Keep);
    // The text of a file that is not on disk (an editor's); its path is empty.
    static IniFile fromText(const QString &text);

    const QString &path() const { return m_path; }
    // What the file was read in; a new file is Windows-1252.
    Encoding encoding() const { return m_encoding; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // Adds the section and the key when missing. Throws std::invalid_argument
    // for names or values that the format cannot hold (line breaks, a ']' in
    // a section, a '=' in a key, an empty key).
    void writeString(const QString &section, const QString &key, const QString &value);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // Line numbers from 1, for messages that name the line; 0 when absent.
    int sectionLineNumber(const QString &section) const;
    int keyLineNumber(const QString &section, const QString &key) const;

    // Writes the whole file through a temporary file beside it, so that a
    // failure leaves the previous file as it was. Throws IniFileError.
    void save() const;

private:
    IniFile() = default;
    void parse(const QString &text);

    struct Line
    {
        enum class Kind { Other, Section, Entry };
        Kind kind = Kind::Other;
        QString text;  // as read; for entries rebuilt on write
        QString name;  // section or key name, trimmed
        QString value; // entries only
    };

    // Index of the section line, or -1.
    qsizetype findSection(const QString &section) const;
    // Index of the entry line inside the section starting at sectionLine, or -1.
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;

    QString m_path;
    Quotes m_quotes = Quotes::Keep;
    Encoding m_encoding = Encoding::Windows1252;
    std::vector<Line> m_lines;
};

} // namespace melvorn
