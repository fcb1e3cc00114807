// A recording stand-in of the report library, built only for tests. Each
// call appends what it was given to the file named by TORB_STANDIN_LOG:
// "user=<n> zero=<n>\n<request>\n". It also keeps a copy of the layout
// file the request names (NomeReport), as it stands during the call: the
// k-th call's copy is "<log>.<k>", absent when the file could not be read.
// With TORB_STANDIN_ERRORE set, the call then fails with that text. With
// TORB_STANDIN_FERMO set, the call stops in the middle, as a preview stays
// open: it writes "fermo\ttorb" to standard output and waits for a line on
// standard input (the protocol of the tests' peer process).

#include "platform/TorbApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// The text of the first <NomeReport> element, as it stands in the request.
std::string nomeReport(const char *request)
{
    static const char apre[] = "<NomeReport>";
    const char *inizio = std::strstr(request, apre);
    if (!inizio)
        return {};
    inizio += sizeof apre - 1;
    const char *fine = std::strstr(inizio, "</NomeReport>");
    return fine ? std::string(inizio, fine) : std::string();
}

// The number of this call: one more than the last, kept in "<log>.count"
// (the library may be loaded afresh for every call).
int numeroChiamata(const std::string &log)
{
    const std::string contatore = log + ".count";
    int n = 0;
    if (std::FILE *f = std::fopen(contatore.c_str(), "r")) {
        if (std::fscanf(f, "%d", &n) != 1)
            n = 0;
        std::fclose(f);
    }
    ++n;
    if (std::FILE *f = std::fopen(contatore.c_str(), "w")) {
        std::fprintf(f, "%d", n);
        std::fclose(f);
    }
    return n;
}

void copia(const std::string &da, const std::string &a)
{
    std::FILE *in = std::fopen(da.c_str(), "rb");
    if (!in)
        return;
    if (std::FILE *out = std::fopen(a.c_str(), "wb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            std::fwrite(buffer, 1, n, out);
        std::fclose(out);
    }
    std::fclose(in);
}

void registra(const char *log, std::int32_t user, std::int32_t zero, const char *request)
{
    if (std::FILE *f = std::fopen(log, "a")) {
        std::fprintf(f, "user=%d zero=%d\n%s\n", int(user), int(zero), request ? request : "<null>");
        std::fclose(f);
    }
    const int k = numeroChiamata(log);
    const std::string file = request ? nomeReport(request) : std::string();
    if (!file.empty())
        copia(file, std::string(log) + '.' + std::to_string(k));
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t
ShowTorb11UniFormD(std::int32_t user, std::int32_t zero, const char *request)
{
    static_assert(std::is_same_v<decltype(&ShowTorb11UniFormD), melvorn::torb::ShowTorb11UniFormDFn>);
    if (const char *log = std::getenv("TORB_STANDIN_LOG"))
        registra(log, user, zero, request);
    if (std::getenv("TORB_STANDIN_FERMO")) {
        std::fputs("fermo\ttorb\n", stdout);
        std::fflush(stdout);
        std::string riga;
        std::getline(std::cin, riga);
    }
    if (const char *errore = std::getenv("TORB_STANDIN_ERRORE"))
        throw std::runtime_error(errore);
    return 0;
}
