// The folders of src/ are layered: each includes only folders below it, a
// feature includes no other feature (two pairs excepted), and nothing
// includes entry/. The sibling libraries stay below the features.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rank of each folder, lowest first; the features share one rank.
const std::map<std::string, int> kRank = {
    {"platform", 0}, {"dbutil", 1}, {"dialogs", 2}, {"context", 3}, {"grid", 4},
    {"scan", 5}, {"attendance", 5}, {"labels", 5}, {"xlstemplates", 5}, {"query", 5}, {"output", 5},
    {"entry", 6},
};
constexpr int kFeature = 5;
constexpr int kSiblings = kFeature; // siblings/ sit beside the features and may use what lies below them

bool allowedFeaturePair(const std::string &from, const std::string &to)
{
    return (from == "attendance" && to == "scan") || (from == "query" && to == "output");
}

// Why an include of folder `to` from folder `from` breaks the order, or nothing.
std::optional<std::string> violation(const std::string &from, const std::string &to)
{
    // An include inside the same folder never counts, and neither does a first component missing
    // from kRank, such as a standard or library header's folder; both cases return nothing.
    if (from == to || !kRank.count(to))
        return std::nullopt;
    // This test comes before the siblings branch, so "siblings" including entry/ gets this message
    // rather than the sibling one; entry/ including itself has already passed above.
    if (to == "entry")
        return "nothing includes entry/";
    // kRank.at throws std::out_of_range for a `from` that is neither "siblings" nor a ranked
    // folder, for example a file lying directly in src/.
    const int rf = from == "siblings" ? kSiblings : kRank.at(from);
    const int rt = kRank.at(to);
    // A sibling may include only ranks 0 to 4: grid (4) passes, while labels (5) is refused, as
    // the table test checks.
    if (from == "siblings")
        return rt < kSiblings ? std::nullopt : std::optional<std::string>("a sibling library includes " + to + "/");
    // Example: grid (rank 4) including query (rank 5) gives 5 > 4, so this message is returned.
    if (rt > rf)
        return from + "/ includes " + to + "/, which lies above it";
    // Only two features at the same rank reach this test; a lower folder including a feature was
    // already caught above.
    if (rf == kFeature && rt == kFeature && !allowedFeaturePair(from, to))
        return "feature " + from + "/ includes feature " + to + "/";
    return std::nullopt;
}

// One reported include: the file and 1-based line where it appears, and the reason followed by the
// offending line.
struct Finding
{
    std::string where; // file:line
    std::string why;
};

// Reads every #include "folder/..." of the files under root/<folder>, the
// folder being the first component below root.
std::vector<Finding> scan(const fs::path &root, const std::string &fromOverride = {})
{
    // The capture is the first path component of a quoted include, letters and underscores up to
    // the first slash; angle-bracket includes and quoted names without a slash never match.
    static const std::regex include(R"(^\s*#\s*include\s*\"([A-Za-z_]+)/)");
    std::vector<Finding> found;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".in")
            continue;
        const fs::path rel = fs::relative(entry.path(), root);
        // A non-empty fromOverride charges every file in the tree to one folder name;
        // SourcesKeepTheOrder uses it to treat all of siblings/ as "siblings".
        const std::string from = fromOverride.empty() ? rel.begin()->string() : fromOverride;
        std::ifstream in(entry.path());
        std::string line;
        // n starts at 1, so `where` carries the editor's line number, as the ":3" expected in
        // AClimbingIncludeIsFoundWithItsFileAndLine shows.
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            if (auto why = violation(from, m[1].str()))
                found.push_back({entry.path().string() + ":" + std::to_string(n), *why + ": " + line});
        }
    }
    return found;
}

TEST(Layers, RulesAsATableOfCases)
{
    struct Case
    {
        const char *from, *to;
        bool ok;
    } cases[] = {
        {"dbutil", "platform", true},     {"platform", "dbutil", false}, {"dialogs", "dbutil", true},
        {"dbutil", "dialogs", false},     {"context", "dialogs", true},  {"grid", "context", true},
        {"context", "grid", false},       {"scan", "grid", true},        {"attendance", "scan", true},
        {"scan", "attendance", false},    {"query", "output", true},     {"output", "query", false},
        {"labels", "query", false},       {"scan", "entry", false},      {"context", "entry", false},
        {"entry", "labels", true},        {"entry", "entry", true},      {"siblings", "grid", true},
        {"siblings", "labels", false},    {"siblings", "entry", false},  {"dialogs", "context", false},
    };
    // `ok` means violation returns no reason; the streamed pair names the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(!violation(c.from, c.to).has_value(), c.ok) << c.from << " -> " << c.to;
}

TEST(Layers, AClimbingIncludeIsFoundWithItsFileAndLine)
{
    // The process id in the folder name keeps concurrent test runs from sharing a tree.
    const fs::path dir = fs::temp_directory_path() / ("melvorn_layers_" + std::to_string(::getpid()));
    fs::create_directories(dir / "grid");
    std::ofstream(dir / "grid" / "Climb.h") << "#pragma once\n\n#include \"query/IBLQueryForm.h\"\n";
    const auto found = scan(dir);
    // The tree is removed before the assertions so a failing ASSERT cannot leave it behind; the
    // findings hold only strings, so they stay valid.
    fs::remove_all(dir);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].where, (dir / "grid" / "Climb.h").string() + ":3");
    EXPECT_EQ(found[0].why, "grid/ includes query/, which lies above it: #include \"query/IBLQueryForm.h\"");
}

TEST(Layers, SourcesKeepTheOrder)
{
    // MELVORN_SOURCE_DIR is a macro supplied at build time that holds the source tree's root.
    std::vector<Finding> found = scan(fs::path(MELVORN_SOURCE_DIR) / "src");
    const fs::path siblings = fs::path(MELVORN_SOURCE_DIR) / "siblings";
    for (auto &f : scan(siblings, "siblings"))
        found.push_back(f);
    // Each finding becomes its own non-fatal failure, so one run lists every include that breaks
    // the order.
    for (const Finding &f : found)
        ADD_FAILURE() << f.where << ": " << f.why;
}

} // namespace
