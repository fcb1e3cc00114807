// A recording stand-in of the report library, built only for tests. Each
// call appends what it was given to the file named by TORB_STANDIN_LOG:
// "user=<n> zero=<n>\n<request>\n".

#include "platform/TorbApi.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

void registra(std::FILE *log, std::int32_t user, std::int32_t zero, const char *request)
{
    std::fprintf(log, "user=%d zero=%d\n%s\n", int(user), int(zero), request ? request : "<null>");
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t
ShowTorb11UniFormD(std::int32_t user, std::int32_t zero, const char *request)
{
    static_assert(std::is_same_v<decltype(&ShowTorb11UniFormD), melvorn::torb::ShowTorb11UniFormDFn>);
    if (const char *nome = std::getenv("TORB_STANDIN_LOG")) {
        if (std::FILE *log = std::fopen(nome, "a")) {
            registra(log, user, zero, request);
            std::fclose(log);
        }
    }
    return 0;
}
