#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

namespace melvorn::test {

// Sets an environment variable while it lives (a null value unsets it) and
// puts the old value back.
class VariabileAmbiente
{
public:
    VariabileAmbiente(const char *Name, const QString &Value);
    ~VariabileAmbiente();
    VariabileAmbiente(const VariabileAmbiente &) = delete;
    VariabileAmbiente &operator=(const VariabileAmbiente &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Small file helpers of the export tests: the bytes of a file ("<manca>"
// when it cannot be read), a file written whole, the names in a folder
// (hidden ones too).
QByteArray leggiFile(const QString &File);
bool scriviFile(const QString &File, const QByteArray &Bytes);
QStringList fileIn(const QString &Folder);

// Our spreadsheet libraries built in siblings/, and their stand-ins.
inline const QString kMarvolteVero = QStringLiteral(MELVORN_MARVOLTE);
inline const QString kZorquantelinVero = QStringLiteral(MELVORN_ZORQUANTELIN);
inline const QString kFogliRegistra = QStringLiteral(MELVORN_FOGLI_REGISTRA);
inline const QString kFogliSenzaFunzione = QStringLiteral(MELVORN_FOGLI_SENZA_FUNZIONE);

// Puts Library into Folder as the file of the Windows library name
// ("Marvolte.dll" -> libMarvolte.so, a link); false on failure.
bool installaLibreria(const QString &Library, const QString &Folder, const QString &WindowsName);

// For one test: the recording stand-in writes its calls into a file of its
// own and returns Result.
class FogliRegistra
{
public:
    explicit FogliRegistra(const QString &Folder, int Result = 1);
    ~FogliRegistra();
    FogliRegistra(const FogliRegistra &) = delete;
    FogliRegistra &operator=(const FogliRegistra &) = delete;

    // Every call so far: the function's name, then its texts, one a line.
    QString calls() const;
    // The bytes of the last CSV file handed over.
    QByteArray csv() const;

private:
    QString m_log;
};

// A stand-in of the office suite's converter in a folder of its own, with
// soffice.bin and a soffice beside it. Every run appends its arguments, one
// a line, and then "==" to a log; like the real one it sets up the profile
// it is named on its first run in that profile and ends with 81. Then it
// keeps a copy of its input and, as told, writes the converted file named
// after the input into the output folder (holding "foglio <format>"),
// writes an error text (and the file), writes nothing, or ends with code 3.
class SofficeFinto
{
public:
    enum class Modo { Converte, Errore, NessunFile, Codice };

    SofficeFinto();
    QString cartella() const { return m_dir.path(); }
    QString soffice() const { return m_dir.filePath(QStringLiteral("soffice")); }
    void imposta(Modo modo, const QString &errore = {});

    // The runs' arguments, the profile's folder written "<profilo>".
    QStringList chiamate() const;
    // The profile folders named by the runs, in order.
    QStringList profili() const;
    QString lcAll() const;
    QByteArray ultimoInput() const;

private:
    QTemporaryDir m_dir;
};

// A stand-in of a console program (iconv) in a folder of its own: it writes
// Output to its standard output, Errors to its error output and ends with Code.
QString programmaFinto(const QTemporaryDir &Folder, const QString &Name, const QByteArray &Output,
                       const QByteArray &Errors, int Code);

// A spreadsheet file read back through the real office suite as CSV:
// ";" between cells, texts quoted, numbers and dates as the cells show them.
QString leggiFoglio(const QString &File);

// Closes every message box that opens while it lives (those of our sibling
// libraries, which do not go through the test's recorder) and keeps their texts.
class ChiudiMessaggi
{
public:
    ChiudiMessaggi();
    const QStringList &testi() const { return m_testi; }

private:
    QTimer m_timer;
    QStringList m_testi;
};

} // namespace melvorn::test
