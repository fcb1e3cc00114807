#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The print spooler: the print server's destinations and raw jobs, which
// reach the printer exactly as sent (no filter renders or alters them). The
// only place that speaks to the print server's client library; the server
// is the one the library's usual settings name (CUPS_SERVER, client.conf).
namespace melvorn::spooler {

// The destinations' names in the server's order, instances left out. Empty
// when the server does not answer.
QStringList Stampanti();

// Whether the last request this thread made to the print server succeeded.
// The page printers' driver sends its job in the middle of its own work and
// says nothing of the outcome: a refused job is known only here, right after.
bool UltimaRichiestaRiuscita();

// One destination opened for raw jobs. Used on one thread.
class CodaRaw
{
public:
    enum class Apertura {
        Aperta,
        NonTrovata,       // no destination of that name
        SenzaDatiRaw,     // its formats lack raw data
        NonRaggiungibile, // the server gives no answer about it
    };
    enum class Invio {
        Inviato,
        Rifiutato,   // the server made no job
        NonConcluso, // the data or the document's end did not get through
    };

    CodaRaw();
    ~CodaRaw();
    CodaRaw(const CodaRaw &) = delete;
    CodaRaw &operator=(const CodaRaw &) = delete;

    // Finds the destination by name without regard to letter case and asks
    // the server whether it takes raw data. Closes what was open first; on
    // any failure the queue stays closed.
    Apertura Apri(const QString &Nome);
    void Chiudi();
    bool Aperta() const;
    // The destination's name as the server spells it.
    QString Nome() const;

    // One job titled Titolo holding the bytes, made by one request that
    // carries them all: the server makes the job only once every byte has
    // arrived, so that nothing half-sent prints and nothing stays queued,
    // even when the server stops in the middle; the queue stays open for the
    // next job. No bytes: a job closed without a document, which reaches the
    // printer as nothing at all (cancelled when its closing fails).
    Invio Invia(const QString &Titolo, const QByteArray &Dati);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace melvorn::spooler
