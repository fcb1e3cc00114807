/*
 * Reports a failed FUZZ_CHECK on stderr with its file, line and condition, then aborts the
 * process.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace melvorn::fuzz {

void checkFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace melvorn::fuzz
