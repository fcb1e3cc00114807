#pragma once

#include <cstddef>
#include <cstdint>

// Each fuzz target defines LLVMFuzzerTestOneInput and states its properties
// with FUZZ_CHECK. The same source builds twice: linked with libFuzzer, a
// failed check aborts so that the fuzzer keeps the input; linked with the
// replay runner, it is reported as a failure of that input. An exception
// that leaves LLVMFuzzerTestOneInput is a failure in both.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace melvorn::fuzz {

[[noreturn]] void checkFailed(const char *condition, const char *file, int line);

} // namespace melvorn::fuzz

#define FUZZ_CHECK(condition)                                                 \
    do {                                                                      \
        if (!(condition))                                                     \
            ::melvorn::fuzz::checkFailed(#condition, __FILE__, __LINE__);     \
    } while (false)
