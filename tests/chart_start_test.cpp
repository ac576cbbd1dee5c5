// The keys that `zelvora --chart` types before the user's: worked out from the
// data the data-set screen lists, refused with the data set's range when the
// chart cannot be had, and, played through zelvora-headless, the very screen
// that a person's keys give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/chart_start_keys.h"
#include "data/find_listed_data_set.h"
#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

std::vector<Bar> Days(int count, float base) {
  std::vector<Bar> bars;
  for (int k = 0; k < count; ++k) {
    const float close = base + static_cast<float>(k % 7) - static_cast<float>(k % 3);
    bars.push_back({950101.0f + static_cast<float>(k), close, close + 2, close - 2, close});
  }
  return bars;
}

// The data used below: a directory listing SHORT (10 records), LONG (400) and
// SHORT again; EMPTY lists no records, GONE has no files.
struct ChartStart : ::testing::Test {
  Scenario scenario;
  void SetUp() override {
    scenario.AddDataSet("SHORT", 5.0f, Days(10, 20.0f));
    scenario.AddDataSet("LONG", 7.0f, Days(400, 50.0f));
    scenario.AddDataSet("EMPTY", 5.0f, {}, 0);
    scenario.WriteDirectory({"SHORT", "LONG", "EMPTY", "GONE", "SHORT"});
  }
  // The keys in the script syntax, Enter written as {enter}.
  static std::string AsScript(const std::string& keys) {
    std::string script;
    for (const char key : keys) script += key == '\r' ? std::string("{enter}") : std::string(1, key);
    return script;
  }
};

TEST_F(ChartStart, KeysOrTheReasonWhyNot) {
  const struct {
    ChartRequest request;
    std::string keysOrError;
  } cases[] = {
      {{"SHORT", 2, 11, {}}, " C1{enter}2{enter}11{enter}"},
      {{"LONG", 101, 401, {}}, " C2{enter}101{enter}401{enter}"},
      {{"LONG", 2, 3, {{"0.8", "50", "-1e3"}}}, " C2{enter}2{enter}3{enter}P0.8{enter}50{enter}-1e3{enter}N"},
      {{"SHORT", 1, 11, {}}, "SHORT holds records 2 to 11;"},
      {{"SHORT", 2, 12, {}}, "SHORT holds records 2 to 11;"},
      {{"SHORT", 5, 5, {}}, "FROM below TO"},
      {{"LONG", 2, 303, {}}, "LONG holds records 2 to 401; a chart takes FROM and TO among them, FROM below TO and at most 300 apart (asked for 2 to 303)"},
      {{"short", 2, 11, {}}, "no data set short in " + scenario.dir().string() + "/data/BASENAME, which lists SHORT, LONG, EMPTY, GONE, SHORT; names are exact: did you mean SHORT?"},
      {{"EMPTY", 2, 3, {}}, "EMPTY.ndx holds no records"},
      {{"GONE", 2, 3, {}}, "GONE.hdr cannot be opened"},
  };
  Files files(RealDisk());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.name + " " + std::to_string(c.request.from) + " " + std::to_string(c.request.to));
    std::string keys, error;
    const bool ok = ChartStartKeys(files, scenario.dir().string() + "/data/", c.request, keys, error);
    if (c.keysOrError[0] == ' ') {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(AsScript(keys), c.keysOrError);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.keysOrError), std::string::npos) << error;
    }
  }
  // A directory that is not there, or that lists nothing.
  std::string keys, error;
  EXPECT_FALSE(ChartStartKeys(files, "/nonexistent/", {"SHORT", 2, 3, {}}, keys, error));
  EXPECT_NE(error.find("/nonexistent/BASENAME cannot be opened"), std::string::npos) << error;
  scenario.WriteFile("none/BASENAME", "0\n");
  EXPECT_FALSE(ChartStartKeys(files, scenario.dir().string() + "/none\\", {"SHORT", 2, 3, {}}, keys, error));
  EXPECT_NE(error.find("none/BASENAME holds no count of data sets"), std::string::npos) << error;
}

TEST(ChartStartPercentages, WhatThePPromptsTakeAtOnce) {
  for (const std::string text : {"0", "0.8", "-5", "1e3", ".5", "5.", "+3", "-0"}) {
    EXPECT_TRUE(IsTypablePercentage(text)) << text;
  }
  for (const std::string& text : std::vector<std::string>{"", "x", "1,5", "5%", "1 ", "1\t", std::string(256, '1'), "\x7f"}) {
    EXPECT_FALSE(IsTypablePercentage(text)) << text;
  }
}

// Played through the program, the keys give what a person's keys give: the
// chart of the listed set (the first of two with the same name), and the P
// summary over it.
TEST_F(ChartStart, TheKeysReachTheChartAPersonReaches) {
  const struct {
    ChartRequest request;
    std::string personTypes;
  } cases[] = {
      {{"SHORT", 3, 9, {}}, " C1{enter}3{enter}9{enter}"},
      {{"LONG", 60, 360, {{"0.5", "20", "1"}}}, " C2{enter}60{enter}360{enter}P0.5{enter}20{enter}1{enter}N"},
  };
  Files files(RealDisk());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.name);
    std::string keys, error;
    ASSERT_TRUE(ChartStartKeys(files, scenario.dir().string() + "/data/", c.request, keys, error)) << error;
    const RunResult typed = scenario.Run(AsScript(keys));
    const RunResult person = scenario.Run(c.personTypes);
    ASSERT_EQ(typed.exitCode, 0) << typed.stderrText;
    EXPECT_EQ(typed.final.text, person.final.text);
    EXPECT_TRUE(typed.final.pixels == person.final.pixels);
    for (const std::string& line : typed.final.text) {
      EXPECT_EQ(line.find("Enter file number"), std::string::npos) << "the chart was not reached";
    }
  }
}

TEST(SavedDataPath, ReadAsAtStart) {
  Scenario scenario;
  scenario.WriteFile("DEFAULT.PTH", "elsewhere\\data\\,ignored\r\n");
  std::string path, why;
  {
    Files files(RealDisk());
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(scenario.dir());
    const bool read = ReadSavedDataPath(files, path, why);
    std::filesystem::remove(scenario.dir() / "DEFAULT.PTH");
    std::string none, whyNot;
    const bool readNone = ReadSavedDataPath(files, none, whyNot);
    std::filesystem::current_path(here);
    EXPECT_TRUE(read) << why;
    EXPECT_EQ(path, "elsewhere\\data\\");
    EXPECT_FALSE(readNone);
    EXPECT_NE(whyNot.find("DEFAULT.PTH cannot be opened"), std::string::npos) << whyNot;
  }
}

}  // namespace
}  // namespace zelvora::testing
