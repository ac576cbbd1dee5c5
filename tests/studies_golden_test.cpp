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
const fs::path kSamples = fs::path(ZELVORA_SOURCE_DIR) / "samples" / "data";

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

  if (std::getenv("ZELVORA_UPDATE_GOLDEN")) {
    for (const char* ext : {".png", ".txt"})
      fs::copy_file(scenario.dir() / "out" / (std::string("final") + ext), kGolden / (name + ext),
                    fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "wrote " << name;
  }

  const Screen expected = LoadScreen(kGolden / (name + ".png"), kGolden / (name + ".txt"));
  const Screen& actual = result.final;
  ASSERT_EQ(actual.text.size(), expected.text.size());
  for (std::size_t row = 0; row < expected.text.size(); ++row)
    EXPECT_EQ(actual.text[row], expected.text[row]) << "text row " << row + 1;
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (actual.At(x, y) != expected.At(x, y) && differing++ == 0) firstX = x, firstY = y;
  EXPECT_EQ(differing, 0) << "pixels differ, the first at (" << firstX << "," << firstY << ")";
}

INSTANTIATE_TEST_SUITE_P(Msft200Days, StudyGolden,
                         ::testing::Values("msft_rate_of_change", "msft_up_down_volatility",
                                           "msft_moving_average_oscillator",
                                           "msft_profitability_system"));

}  // namespace
}  // namespace zelvora::testing
