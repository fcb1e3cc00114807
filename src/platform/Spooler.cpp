#include "platform/Spooler.h"

#include <cups/cups.h>

namespace melvorn::spooler {

namespace {

// A connection of our own to the server, so that a job's failure never
// leaves the library's shared connection in a broken state.
http_t *connetti()
{
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

bool riuscito(ipp_status_t stato) { return stato <= IPP_STATUS_OK_EVENTS_COMPLETE; }

} // namespace

QStringList Stampanti()
{
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList nomi;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            nomi << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return nomi;
}

struct CodaRaw::Impl
{
    ~Impl() { chiudi(); }

    void chiudi()
    {
        chiudiConnessione();
        if (info)
            cupsFreeDestInfo(info);
        info = nullptr;
        if (dests)
            cupsFreeDests(numDests, dests);
        dests = nullptr;
        numDests = 0;
        dest = nullptr;
    }

    void chiudiConnessione()
    {
        if (http)
            httpClose(http);
        http = nullptr;
    }

    // Over a fresh connection: the job's own may be what failed. The job's
    // connection is dropped too; the next job opens another.
    void annulla(int job)
    {
        chiudiConnessione();
        if (http_t *altra = connetti()) {
            cupsCancelJob2(altra, dest->name, job, 0);
            httpClose(altra);
        }
    }

    cups_dest_t *dests = nullptr;
    int numDests = 0;
    cups_dest_t *dest = nullptr; // inside dests
    cups_dinfo_t *info = nullptr;
    http_t *http = nullptr;
};

CodaRaw::CodaRaw() : d(std::make_unique<Impl>()) {}

CodaRaw::~CodaRaw() = default;

CodaRaw::Apertura CodaRaw::Apri(const QString &Nome)
{
    Chiudi();
    d->numDests = cupsGetDests2(CUPS_HTTP_DEFAULT, &d->dests);
    d->dest = cupsGetDest(Nome.toUtf8().constData(), nullptr, d->numDests, d->dests);
    if (!d->dest) {
        Chiudi();
        return Apertura::NonTrovata;
    }
    d->http = connetti();
    d->info = d->http ? cupsCopyDestInfo(d->http, d->dest) : nullptr;
    if (!d->info) {
        Chiudi();
        return Apertura::NonRaggiungibile;
    }
    if (!cupsCheckDestSupported(d->http, d->dest, d->info, "document-format", CUPS_FORMAT_RAW)) {
        Chiudi();
        return Apertura::SenzaDatiRaw;
    }
    return Apertura::Aperta;
}

void CodaRaw::Chiudi() { d->chiudi(); }

bool CodaRaw::Aperta() const { return d->info != nullptr; }

QString CodaRaw::Nome() const { return d->dest ? QString::fromUtf8(d->dest->name) : QString(); }

CodaRaw::Invio CodaRaw::Invia(const QString &Titolo, const QByteArray &Dati)
{
    if (!Aperta())
        return Invio::Rifiutato;
    if (!d->http)
        d->http = connetti();
    if (!d->http)
        return Invio::Rifiutato;
    const QByteArray titolo = Titolo.toUtf8();
    const char *nome = d->dest->name;
    const int job = cupsCreateJob(d->http, nome, titolo.constData(), 0, nullptr);
    if (job == 0) {
        d->chiudiConnessione();
        return Invio::Rifiutato;
    }
    // A document without data is refused and would leave the job held for
    // ever: the job is closed without one.
    if (Dati.isEmpty()) {
        if (riuscito(cupsCloseDestJob(d->http, d->dest, d->info, job)))
            return Invio::Inviato;
        d->annulla(job);
        return Invio::NonConcluso;
    }
    if (cupsStartDocument(d->http, nome, job, titolo.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        d->annulla(job);
        return Invio::NonAvviato;
    }
    if (cupsWriteRequestData(d->http, Dati.constData(), size_t(Dati.size())) != HTTP_STATUS_CONTINUE) {
        d->annulla(job);
        return Invio::NonConcluso;
    }
    if (!riuscito(cupsFinishDocument(d->http, nome))) {
        d->annulla(job);
        return Invio::NonConcluso;
    }
    return Invio::Inviato;
}

} // namespace melvorn::spooler
