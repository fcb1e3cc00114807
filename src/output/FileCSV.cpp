#include "output/FileCSV.h"

#include "output/ErroreEsportazione.h"

#include <QFile>

namespace melvorn::output {

TFileCSV::TFileCSV(const QString &NomeFile) : m_nomeFile(NomeFile) {}

TFileCSV::~TFileCSV() = default;

TFileCSVWrite::~TFileCSVWrite()
{
    if (m_stream && m_stream->isOpen())
        m_stream->close();
}

void TFileCSVWrite::errore() const
{
    throw ErroreEsportazione(QStringLiteral("Impossibile scrivere il file \"%1\":\r\n%2")
                                 .arg(m_nomeFile, m_stream ? m_stream->errorString() : QString()));
}

void TFileCSVWrite::Apri(bool Sovrascrivi)
{
    m_stream = std::make_unique<QFile>(m_nomeFile);
    const QIODevice::OpenMode modo = Sovrascrivi || !m_stream->exists() ? QIODevice::WriteOnly | QIODevice::Truncate
                                                                        : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_stream->open(modo))
        errore();
    m_righe = 0;
}

void TFileCSVWrite::ImpostaValore(int Indice, const QString &Testo)
{
    if (Indice < 0)
        return;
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
    if (!m_stream || !m_stream->isOpen())
        errore();
    const QByteArray riga = (m_valori.join(Separatore) + QStringLiteral("\r\n")).toUtf8();
    if (m_stream->write(riga) != riga.size())
        errore();
    ++m_righe;
}

void TFileCSVWrite::Chiudi()
{
    if (!m_stream || !m_stream->isOpen())
        return;
    const bool scritto = m_stream->flush() && m_stream->error() == QFileDevice::NoError;
    m_stream->close();
    if (!scritto || m_stream->error() != QFileDevice::NoError)
        errore();
}

} // namespace melvorn::output
