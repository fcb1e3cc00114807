// Runs a fuzz target's checks over every file of its committed corpus, so
// that the ordinary test run keeps every input the fuzzer ever found.

#include "FuzzCheck.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace melvorn::fuzz {

namespace {

struct CheckFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path &arg)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
        for (const auto &entry : std::filesystem::directory_iterator(arg))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(arg);
    }
    return files;
}

} // namespace

void checkFailed(const char *condition, const char *file, int line)
{
    throw CheckFailure(std::string(file) + ":" + std::to_string(line) + ": check failed: " + condition);
}

} // namespace melvorn::fuzz

int main(int argc, char **argv)
{
    int replayed = 0;
    int failed = 0;
    for (int a = 1; a < argc; ++a) {
        for (const auto &path : melvorn::fuzz::inputsOf(argv[a])) {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
                ++failed;
                continue;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ++replayed;
            // As under libFuzzer, an empty input still comes with a valid pointer.
            static const char none = 0;
            const char *data = bytes.empty() ? &none : bytes.data();
            try {
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data), bytes.size());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
                ++failed;
            }
        }
    }
    std::printf("%d inputs replayed, %d failed\n", replayed, failed);
    // An empty corpus means a wrong path, not a passing target.
    return replayed > 0 && failed == 0 ? 0 : 1;
}
