/*
 * Writes CSV lines through one of two streams chosen by Apri: a whole-file writer that Chiudi
 * confirms, or an appending one that Chiudi closes. The call order is Apri, then ImpostaValore and
 * ScriviRiga per line, then Chiudi; ScriviRiga with no stream open throws. Stream errors come back
 * as ErroreEsportazione through file::comeErrore.
 */
#include "output/FileCSV.h"

#include "output/ErroreEsportazione.h"
#include "platform/ScritturaFile.h"

namespace melvorn::output {

TFileCSV::TFileCSV(const QString &NomeFile) : m_nomeFile(NomeFile) {}

TFileCSV::~TFileCSV() = default;

TFileCSVWrite::~TFileCSVWrite() = default;

void TFileCSVWrite::Apri(bool Sovrascrivi)
{
    // Both streams are dropped first; if making the new one throws, neither is set and ScriviRiga
    // refuses to write.
    m_nuovo.reset();
    m_inCoda.reset();
    file::comeErrore<ErroreEsportazione>([&] {
        if (Sovrascrivi)
            m_nuovo = std::make_unique<file::FileIntero>(m_nomeFile);
        else
            m_inCoda = std::make_unique<file::FileInCoda>(m_nomeFile);
    });
    m_righe = 0;
}

void TFileCSVWrite::ImpostaValore(int Indice, const QString &Testo)
{
    if (Indice < 0)
        return;
    // Indice 3 on an empty line adds three empty values before setting the fourth.
    while (m_valori.size() <= Indice)
        m_valori.append(QString());
    QString valore;
    valore.reserve(Testo.size());
    for (qsizetype i = 0; i < Testo.size(); ++i) {
        const QChar c = Testo[i];
        if (c == Separatore) {
            valore += SostituzioneSeparatore;
        } else if (c == QLatin1Char('\r')) {
            valore += SostituzioneACapo;
            // CR LF is one break: "a\r\nb" gives "a b", not "a  b".
            if (i + 1 < Testo.size() && Testo[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            valore += SostituzioneACapo;
        } else {
            valore += c;
        }
    }
    m_valori[Indice] = valore;
}

void TFileCSVWrite::ScriviRiga()
{
    if (!m_nuovo && !m_inCoda)
        throw ErroreEsportazione(QStringLiteral("Impossibile scrivere il file \"%1\": il file non è aperto").arg(m_nomeFile));
    // Values left from earlier lines are written again unless overwritten.
    const QByteArray riga = (m_valori.join(Separatore) + QStringLiteral("\r\n")).toUtf8();
    file::comeErrore<ErroreEsportazione>([&] {
        if (m_nuovo)
            m_nuovo->scrivi(riga);
        else
            m_inCoda->scrivi(riga);
    });
    ++m_righe;
}

void TFileCSVWrite::Chiudi()
{
    // The streams are moved out first, so the object counts as closed even when confirming throws;
    // a later ScriviRiga throws.
    const std::unique_ptr<file::FileIntero> nuovo = std::move(m_nuovo);
    const std::unique_ptr<file::FileInCoda> inCoda = std::move(m_inCoda);
    file::comeErrore<ErroreEsportazione>([&] {
        if (nuovo)
            nuovo->conferma();
        if (inCoda)
            inCoda->chiudi();
    });
}

} // namespace melvorn::output
