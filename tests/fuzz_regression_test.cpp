// Every input kept in tests/fuzz_regressions/ goes through the same checks the fuzz targets run.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/fuzz_checks.h"
#include "tests/support/temp_directory.h"

// Names the target in test listings rather than dumping the struct's bytes (found by argument
// lookup, so beside FuzzTarget).
void PrintTo(const FuzzTarget& target, std::ostream* out);
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

class FuzzRegression : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegression, EveryKeptInputKeepsTheRules) {
    const std::filesystem::path folder =
        std::filesystem::path(ZARN_SOURCE_DIR) / "tests/fuzz_regressions" / GetParam().name;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = ReadFileBytes(entry.path().string());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(GetParam().find_fault(data, bytes.size()), "") << entry.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "nothing kept in " << folder;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(kFuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
