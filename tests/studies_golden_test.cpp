// Golden screens of the three studies on real prices: MSFT, records 50 to 250
// (a 200-day window), from the bundled sample data. Each pair in
// tests/data/golden is a key script and its expected final screen, NAME.png
// and NAME.txt. Run with ZELVORA_UPDATE_GOLDEN=1 to write the screens anew
// after a deliberate change, then look at the pictures before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(ZELVORA_SOURCE_DIR) / "tests" / "data" / "golden";
const fs::path kSamples = fs::path(ZELVORA_BINARY_DIR) / "samples" / "data";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class StudyGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(StudyGolden, MatchesTheRecordedScreen) {
  const std::string name = GetParam();
  ASSERT_TRUE(fs::exists(kSamples / "MSFT.ndx")) << "the sample data is built with the project";
  Scenario scenario;
  for (const char* file : {"MSFT.hdr", "MSFT.ndx"}) fs::copy_file(kSamples / file, scenario.dataDir() / file);
  scenario.WriteDirectory({"MSFT"});

  const RunResult result = scenario.Run(Slurp(kGolden / (name + ".script")));
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;

  if (!CompareWithGolden(scenario, kGolden, name)) GTEST_SKIP() << "wrote " << name;
}

INSTANTIATE_TEST_SUITE_P(Msft200Days, StudyGolden,
                         ::testing::Values("msft_rate_of_change", "msft_up_down_volatility",
                                           "msft_moving_average_oscillator",
                                           "msft_profitability_system"));

}  // namespace
}  // namespace zelvora::testing
