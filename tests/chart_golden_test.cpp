// Golden chart on real prices: MSFT (7 fields a record) from samples/csv,
// records 50 to 250, a 200-day window. tests/data/golden/chart_msft_200.script is
// the key script, .png and .txt the expected final screen, compared exactly;
// the picture is also checked against the chart worked out from its rules.
// ZELVORA_UPDATE_GOLDEN=1 writes the screen anew after a deliberate change;
// look at the picture before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/chart_expect.h"
#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(ZELVORA_SOURCE_DIR) / "tests" / "data" / "golden";
const fs::path kCsv = fs::path(ZELVORA_SOURCE_DIR) / "samples" / "csv" / "msft.csv";

// Date,Open,High,Low,Close,Volume with dates YYYY-MM-DD, oldest first.
std::vector<Bar> ReadMsft() {
  std::ifstream in(kCsv);
  std::vector<Bar> bars;
  std::string line;
  std::getline(in, line);  // header row
  while (std::getline(in, line)) {
    int year, month, day;
    Bar bar;
    if (std::sscanf(line.c_str(), "%d-%d-%d,%f,%f,%f,%f", &year, &month, &day, &bar.open, &bar.high, &bar.low,
                    &bar.close) != 7)
      continue;
    bar.date = static_cast<float>(year % 100 * 10000 + month * 100 + day);
    bars.push_back(bar);
  }
  return bars;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ChartGolden, Msft200Days) {
  const std::vector<Bar> bars = ReadMsft();
  ASSERT_EQ(bars.size(), 249u);
  Scenario scenario;
  scenario.AddDataSet("MSFT", 7.0f, bars);
  scenario.WriteDirectory({"MSFT"});
  const RunResult result = scenario.Run(Slurp(kGolden / "chart_msft_200.script"));
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;

  // Records 50..250 are bars 48..248.
  const std::vector<Bar> window(bars.begin() + 48, bars.end());
  const chart::Expected e = chart::Work(window, 7.0f);
  EXPECT_EQ(e.spacing, 3);
  chart::ExpectGraphics(result.final, e);

  if (!CompareWithGolden(scenario, kGolden, "chart_msft_200")) GTEST_SKIP() << "wrote chart_msft_200";
}

}  // namespace
}  // namespace zelvora::testing
