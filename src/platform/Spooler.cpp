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

bool UltimaRichiestaRiuscita() { return riuscito(cupsLastError()); }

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
    // A document without data is refused and would leave the job held for
    // ever: the job is closed without one.
    if (Dati.isEmpty()) {
        const int job = cupsCreateJob(d->http, nome, titolo.constData(), 0, nullptr);
        if (job == 0) {
            d->chiudiConnessione();
            return Invio::Rifiutato;
        }
        if (riuscito(cupsCloseDestJob(d->http, d->dest, d->info, job)))
            return Invio::Inviato;
        d->annulla(job);
        return Invio::NonConcluso;
    }
    // Job and document in one request: the server makes the job only once
    // the whole document has arrived, so a server stopped or a connection
    // lost in the middle leaves no job behind (a job made first and then
    // left without its document stays held in the spool, and a cancel sent
    // to a server that is gone never arrives).
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s", nome);
    const QByteArray risorsa = QByteArrayLiteral("/printers/") + QByteArray(nome);
    ipp_t *richiesta = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(richiesta, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(richiesta, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(richiesta, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, titolo.constData());
    ippAddString(richiesta, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    // The length is the whole body's: the request's attributes and the data.
    http_status_t stato =
        cupsSendRequest(d->http, richiesta, risorsa.constData(), ippLength(richiesta) + size_t(Dati.size()));
    const bool inviata = stato == HTTP_STATUS_CONTINUE;
    if (inviata)
        stato = cupsWriteRequestData(d->http, Dati.constData(), size_t(Dati.size()));
    const bool scritta = inviata && stato == HTTP_STATUS_CONTINUE;
    ipp_t *risposta = scritta ? cupsGetResponse(d->http, risorsa.constData()) : nullptr;
    const bool risposto = risposta != nullptr;
    const bool fatto = risposto && riuscito(ippGetStatusCode(risposta));
    ippDelete(risposta);
    ippDelete(richiesta);
    if (fatto)
        return Invio::Inviato;
    // The connection's state after a failed request is unknown: the next job opens another.
    d->chiudiConnessione();
    // Refused before its data, or answered with a refusal: no job. Cut off
    // in the middle, or no answer: the job did not get through.
    return !inviata || risposto ? Invio::Rifiutato : Invio::NonConcluso;
}

} // namespace melvorn::spooler
