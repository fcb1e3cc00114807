/*
 * Wraps a raw spooler queue. Opening maps the queue's result to one of three texts and each job's
 * result to one of two, so every failure reaches the caller as a LabelsError that names no
 * printer.
 */
#include "labels/StampaTermica2024.h"

#include "labels/LabelsError.h"
#include "platform/Spooler.h"
#include "platform/Win1252.h"

namespace melvorn::labels {

namespace {

const QString kTitoloLavoro = QStringLiteral("Stampa ZPL");

} // namespace

void ElencaStampanti(QStringList &Lista) { Lista = spooler::Stampanti(); }

TStampaTermica2024::TStampaTermica2024() : m_Coda(std::make_unique<spooler::CodaRaw>()) {}

TStampaTermica2024::~TStampaTermica2024() { ChiudiStampante(); }

void TStampaTermica2024::ApriStampante(const QString &Nome)
{
    using Apertura = spooler::CodaRaw::Apertura;
    switch (m_Coda->Apri(Nome)) {
    case Apertura::Aperta: return;
    case Apertura::NonTrovata: throw LabelsError(QStringLiteral("Non trovata tra le stampanti di sistema"));
    case Apertura::SenzaDatiRaw: throw LabelsError(QStringLiteral("Non supporta l'invio di script"));
    case Apertura::NonRaggiungibile: throw LabelsError(QStringLiteral("Non raggiungibile dallo spooler di stampa"));
    }
}

void TStampaTermica2024::ChiudiStampante() { m_Coda->Chiudi(); }

bool TStampaTermica2024::Aperta() const { return m_Coda->Aperta(); }

void TStampaTermica2024::InviaComandi(const QString &Testo) { Invia(win1252::encode(Testo)); }

void TStampaTermica2024::StampaCopie(const QString &Testo, int Copie)
{
    // The text is encoded once. Each copy is its own job, and a failed one stops the copies after
    // it, while those already sent stay sent.
    if (Copie <= 0)
        return;
    const QByteArray dati = win1252::encode(Testo);
    for (int i = 0; i < Copie; ++i)
        Invia(dati);
}

// Every send, from InviaComandi or StampaCopie, goes through here under the same job title.
void TStampaTermica2024::Invia(const QByteArray &Dati)
{
    using Invio = spooler::CodaRaw::Invio;
    switch (m_Coda->Invia(kTitoloLavoro, Dati)) {
    case Invio::Inviato: return;
    case Invio::Rifiutato: throw LabelsError(QStringLiteral("Processo di stampa rifiutato dallo spooler di stampa"));
    case Invio::NonConcluso: throw LabelsError(QStringLiteral("Impossibile concludere il processo di stampa"));
    }
}

} // namespace melvorn::labels
