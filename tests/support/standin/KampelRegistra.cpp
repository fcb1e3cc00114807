// A recording stand-in of the company-registry library, built only for
// tests. Each call appends what it was given to the file named by
// KAMPEL_STANDIN_LOG and answers with the UTF-8 text of KAMPEL_STANDIN_RESULT.

#include "grid/KampelApi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) std::int32_t
ShowKVTRicercheFormY(std::int32_t user, std::int32_t zero, const char *request, char *result, std::int32_t resultSize)
{
    static_assert(std::is_same_v<decltype(&ShowKVTRicercheFormY), melvorn::grid::ShowKVTRicercheFormYFn>);
    if (const char *log = std::getenv("KAMPEL_STANDIN_LOG")) {
        if (std::FILE *f = std::fopen(log, "a")) {
            std::fprintf(f, "user=%d zero=%d resultSize=%d\n%s\n", int(user), int(zero), int(resultSize), request);
            std::fclose(f);
        }
    }
    const char *answer = std::getenv("KAMPEL_STANDIN_RESULT");
    if (!answer)
        answer = "";
    const std::size_t size = std::strlen(answer);
    if (size >= std::size_t(resultSize))
        return -1;
    std::memcpy(result, answer, size + 1);
    return 0;
}
