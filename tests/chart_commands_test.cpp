// The chart screen's command loop through zelvora-headless: the panel's red
// border on entry and after a redraw, the key list, lower-case keys, keys that
// do nothing, leaving with E or Esc, and a second visit to the chart screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

constexpr int kBlack = 0, kCyan = 3, kRed = 4;

std::vector<Bar> Month(float base) {
  std::vector<Bar> bars;
  for (int k = 0; k < 11; ++k) {
    const float close = base + static_cast<float>(k % 4);
    bars.push_back({970301.0f + static_cast<float>(k), close, close + 2.0f, close - 2.0f, close});
  }
  return bars;
}

// A chart of 11 bars (records 2 to 12) is on screen before `keys`; the chart
// as it first stands is the snapshot "entry".
class ChartCommands : public ::testing::Test {
 protected:
  ChartCommands() {
    scenario.AddDataSet("bars", 5.0f, Month(20.0f));
    scenario.WriteDirectory({"bars"});
  }
  RunResult Run(const std::string& keys) {
    RunResult result = scenario.Run(OpenChart(1, 2, 12) + "{snap entry}" + keys);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    return result;
  }
  Scenario scenario;
};

// The border lies just outside the panel (10,16)-(630,115); the inside is empty.
void ExpectEmptyPanelWithBorder(const Screen& s) {
  EXPECT_EQ(s.Count(9, 15, 631, 15, kRed), 623);
  EXPECT_EQ(s.Count(9, 116, 631, 116, kRed), 623);
  EXPECT_EQ(s.Count(9, 15, 9, 116, kRed), 102);
  EXPECT_EQ(s.Count(631, 15, 631, 116, kRed), 102);
  EXPECT_EQ(s.Count(10, 16, 630, 115, kBlack), 621 * 100);
}

int DifferingPixels(const Screen& a, const Screen& b, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 479) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

TEST_F(ChartCommands, PanelBorderOnEntryAndAfterRedraw) {
  const RunResult result = Run("M{snap listed}D");
  const Screen entry = scenario.Snap("entry");
  ExpectEmptyPanelWithBorder(entry);
  EXPECT_EQ(entry.Cells(30, 68, 8), " (M)enu ");
  EXPECT_GT(entry.Count(8, 144, 631, 447, kCyan), 0);
  // D redraws the chart: the key list is gone and the screen is as on entry.
  ExpectEmptyPanelWithBorder(result.final);
  EXPECT_EQ(DifferingPixels(result.final, entry), 0);
  EXPECT_EQ(result.final.text, entry.text);
  EXPECT_NE(scenario.Snap("listed").Cells(4, 5, 18), entry.Cells(4, 5, 18));
}

TEST_F(ChartCommands, MListsTheKeysInThePanel) {
  for (const std::string key : {"M", "m"}) {
    SCOPED_TRACE(key);
    const RunResult result = Run(key);
    const Screen& s = result.final;
    struct Label {
      int row, column;
      std::string text;
    };
    for (const Label& label : {Label{4, 5, "re-(D)isplay Chart"}, Label{5, 5, "   (E)xit"},
                               Label{4, 30, "(O)scillator"}, Label{5, 30, "(P)rofitability"},
                               Label{4, 55, "(R)ate-of-Change"}, Label{5, 55, "(U)p & Down Volatility"}})
      EXPECT_EQ(s.Cells(label.row, label.column, static_cast<int>(label.text.size())), label.text);
    EXPECT_EQ(s.Cells(3, 3, 76), std::string(76, ' '));  // columns 2 and 79 hold the border
    EXPECT_EQ(s.Cells(6, 3, 76), std::string(76, ' '));
    // Outside the panel nothing changed.
    const Screen entry = scenario.Snap("entry");
    EXPECT_EQ(DifferingPixels(s, entry, 0, 117, 639, 479), 0);
    EXPECT_EQ(DifferingPixels(s, entry, 0, 0, 639, 15), 0);
  }
}

TEST_F(ChartCommands, AStudyClearsTheKeyList) {
  const RunResult result = Run("MR1{enter}");
  EXPECT_NE(result.final.Cells(4, 5, 18), "re-(D)isplay Chart");
  EXPECT_NE(result.final.Cells(5, 55, 22), "(U)p & Down Volatility");
  EXPECT_NE(result.final.Cells(5, 5, 9), "   (E)xit");
}

TEST_F(ChartCommands, OtherKeysChangeNothing) {
  const RunResult result = Run("1 {enter}xZ{f1}{up}{tab}{bs}#");
  const Screen entry = scenario.Snap("entry");
  EXPECT_EQ(DifferingPixels(result.final, entry), 0);
  EXPECT_EQ(result.final.text, entry.text);
  EXPECT_EQ(result.stderrText, "script ended\n");
}

TEST_F(ChartCommands, EAndEscLeaveToTheMainMenu) {
  for (const std::string key : {"E", "e", "{esc}"}) {
    SCOPED_TRACE(key);
    const Screen s = Run(key).final;
    EXPECT_EQ(s.Cells(4, 36, 9), "MAIN MENU");
    EXPECT_EQ(s.Cells(8, 32, 15), "< C >     Chart");
    // No trace of the panel border or of the chart.
    EXPECT_EQ(s.Count(9, 15, 9, 116, kRed), 0);
    EXPECT_EQ(s.Count(631, 15, 631, 116, kRed), 0);
    EXPECT_EQ(s.Count(11, 116, 629, 116, kRed), 0);
    EXPECT_EQ(s.Count(0, 341, 639, 479, kCyan) + s.Count(0, 341, 639, 479, 15), 0);
    EXPECT_EQ(s.Cells(30, 68, 8), std::string(8, ' '));
  }
}

TEST_F(ChartCommands, EInTheMenuAfterAVisitEndsTheProgram) {
  const RunResult result = Run("EE");
  EXPECT_EQ(result.stderrText, "program ended\n");
}

TEST_F(ChartCommands, SecondVisitListsTheDataSetsAfreshWithNothingClipped) {
  // Between the visits the data path moves to another directory.
  scenario.WriteFile("other/BASENAME", "2\nfirst\nsecond\n");
  scenario.WriteFile("other/first.hdr", "5\n");
  const auto second = Month(60.0f);
  {
    Scenario other;  // builds second.hdr / second.ndx to copy into other/
    other.AddDataSet("second", 5.0f, second);
    scenario.WriteFile("other/second.hdr", other.ReadFile("data/second.hdr"));
    scenario.WriteFile("other/second.ndx", other.ReadFile("data/second.ndx"));
  }
  const RunResult result = Run("EDYother/{enter}C{snap listing}2{enter}2{enter}12{enter}");
  const Screen listing = scenario.Snap("listing");
  EXPECT_EQ(listing.Cells(5, 5, 12), "< 1 >  first");
  EXPECT_EQ(listing.Cells(7, 5, 13), "< 2 >  second");
  EXPECT_EQ(listing.Cells(2, 23, 30), "Enter file number to chart -> ");
  // The whole cyan box, also outside the panel: the full-screen viewport clips nothing.
  EXPECT_EQ(listing.Count(2, 2, 630, 2, kCyan), 629);
  EXPECT_EQ(listing.Count(2, 360, 630, 360, kCyan), 629);
  EXPECT_EQ(listing.Count(2, 2, 2, 360, kCyan), 359);
  // The second chart: Max 65, Min 58 from the other directory's data set.
  EXPECT_EQ(result.final.Cells(9, 3, 9), " Max  65 ");
  EXPECT_EQ(result.final.Cells(29, 65, 9), " Min  58 ");
  ExpectEmptyPanelWithBorder(result.final);
}

}  // namespace
}  // namespace zelvora::testing
