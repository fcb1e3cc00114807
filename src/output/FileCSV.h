#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

namespace melvorn::file {
class FileIntero;
class FileInCoda;
} // namespace melvorn::file

namespace melvorn::output {

// A CSV file: its name, its stream (made by Apri: a file written whole, or
// one appended to), the separator and the values of the current line.
class TFileCSV
{
public:
    explicit TFileCSV(const QString &NomeFile);
    virtual ~TFileCSV();
    TFileCSV(const TFileCSV &) = delete;
    TFileCSV &operator=(const TFileCSV &) = delete;

    const QString &NomeFile() const { return m_nomeFile; }

    QChar Separatore = QLatin1Char(';');

protected:
    QString m_nomeFile;
    std::unique_ptr<file::FileIntero> m_nuovo;
    std::unique_ptr<file::FileInCoda> m_inCoda;
    QStringList m_valori;
};

// Writes lines of values joined by the separator and ended by CR LF, as
// UTF-8. A value never holds the separator or a line break: they become
// SostituzioneSeparatore and SostituzioneACapo.
class TFileCSVWrite final : public TFileCSV
{
public:
    using TFileCSV::TFileCSV;
    ~TFileCSVWrite() override;

    QString SostituzioneSeparatore = QStringLiteral(",");
    QString SostituzioneACapo = QStringLiteral(" ");

    // With Sovrascrivi a new file, written beside the name and put in place
    // by Chiudi (an earlier file stays until then); without, the file is
    // opened at its end, created when missing, never through a link at its
    // name. No lines written yet. Throws ErroreEsportazione.
    void Apri(bool Sovrascrivi);
    // Value Indice (from 0) of the current line; the line grows with empty
    // values up to it. Separators become SostituzioneSeparatore, then CR LF,
    // LF and CR each become SostituzioneACapo.
    void ImpostaValore(int Indice, const QString &Testo);
    int NumeroValori() const { return int(m_valori.size()); }
    // Writes the current line; its values stay for the next one. Throws
    // ErroreEsportazione when the file cannot be written.
    void ScriviRiga();
    int RigheScritte() const { return m_righe; }
    // Closes, a new file taking its name; throws ErroreEsportazione when the
    // data did not reach the file. Freed without it, a new file goes.
    void Chiudi();

private:

    int m_righe = 0;
};

} // namespace melvorn::output
