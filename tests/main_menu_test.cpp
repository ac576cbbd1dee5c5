// The title screen and the main menu through zelvora-headless.
#include <gtest/gtest.h>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

struct Placed {
  int row, column;
  std::string text;
};

// Compares the cells starting at each expected position, as many as the expected text has
// characters, and names the row and column of any mismatch.
void ExpectTexts(const Screen& screen, const std::vector<Placed>& texts) {
  for (const auto& t : texts) {
    EXPECT_EQ(screen.Cells(t.row, t.column, static_cast<int>(t.text.size())), t.text)
        << "row " << t.row << " column " << t.column;
  }
}

// Every pixel of the outline of (x1,y1)-(x2,y2) has the colour.
void ExpectOutline(const Screen& s, int x1, int y1, int x2, int y2, int colour) {
  // Count takes inclusive bounds, so each side must match its full length in pixels; a single
  // pixel of another colour anywhere on the outline fails the check.
  EXPECT_EQ(s.Count(x1, y1, x2, y1, colour), x2 - x1 + 1);
  EXPECT_EQ(s.Count(x1, y2, x2, y2, colour), x2 - x1 + 1);
  EXPECT_EQ(s.Count(x1, y1, x1, y2, colour), y2 - y1 + 1);
  EXPECT_EQ(s.Count(x2, y1, x2, y2, colour), y2 - y1 + 1);
}

TEST(MainMenu, TitleScreenTextsAndBlueBox) {
  Scenario scenario;
  // An empty script leaves the title screen in place until the script runs out, which ends the run
  // with code 0.
  const RunResult run = scenario.Run("");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.stderrText, "script ended\n");
  const Screen& s = run.final;
  ExpectTexts(s, {{6, 26, "ZELVORA"}, {8, 38, "for"}, {10, 32, "Stocks & Futures"}, {12, 38, "from"}});
  // The four credit lines: 27, 27, 12 and 18 characters, inside the box.
  const std::pair<int, int> credits[] = {{16, 27}, {17, 27}, {18, 35}, {19, 32}};
  // Only the length of each credit line is fixed: the line must begin and end with a non-blank and
  // be followed by a blank, so its exact wording is not checked.
  const int lengths[] = {27, 27, 12, 18};
  for (int k = 0; k < 4; ++k) {
    const auto [row, column] = credits[k];
    const std::string line = s.Cells(row, column, lengths[k]);
    EXPECT_NE(line.front(), ' ') << row;
    EXPECT_NE(line.back(), ' ') << row;
    EXPECT_EQ(s.Cells(row, column + lengths[k], 1), " ") << row;
  }
  ExpectOutline(s, 150, 220, 480, 320, 1);
  // The box is 331 pixels wide and 101 tall; its two sides add 99 pixels each once the shared
  // corners are taken out, so the 860 pixels of colour 1 are exactly the outline and nothing else.
  EXPECT_EQ(s.Count(0, 0, 639, 479, 1), 2 * 331 + 2 * 99);
}

const std::vector<Placed> kMenu = {{4, 36, "MAIN MENU"},
                                   {8, 32, "< C >     Chart"},
                                   {11, 32, "< D >     Directory"},
                                   {14, 32, "< F >     File Conversion"},
                                   {17, 32, "< E >     Exit"}};

TEST(MainMenu, MenuScreenTextsAndBoxes) {
  Scenario scenario;
  // The single key x leaves the title screen for the menu.
  const RunResult run = scenario.Run("x");
  const Screen& s = run.final;
  ExpectTexts(s, kMenu);
  ExpectOutline(s, 10, 10, 630, 340, 4);
  ExpectOutline(s, 250, 40, 380, 70, 3);
  // The title's outline colour must have no pixel left anywhere on the screen.
  EXPECT_EQ(s.Count(0, 0, 639, 479, 1), 0);  // the title box is gone
}

TEST(MainMenu, OtherKeysAndFRedrawTheMenuUnchanged) {
  Scenario scenario;
  // The plain menu is captured once; each script below must then give the same pixels and the same
  // text, so f, F and the ignored keys leave the menu as it was.
  const Screen menu = scenario.Run("x").final;
  for (const std::string keys : {"f", "F", "{enter}", "{esc}", "7", "{f1}", "x{up}F"}) {
    const RunResult run = scenario.Run("x" + keys);
    EXPECT_EQ(run.final.pixels, menu.pixels) << keys;
    EXPECT_EQ(run.final.text, menu.text) << keys;
  }
}

TEST(MainMenu, EEndsTheProgramInEitherCase) {
  for (const std::string key : {"E", "e"}) {
    Scenario scenario;
    // The snapshot requested after the key must hold the same text as the final screen.
    const RunResult run = scenario.Run("x" + key + "{snap after}");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stderrText, "program ended\n");
    EXPECT_EQ(run.final.text, scenario.Snap("after").text);
  }
}

TEST(MainMenu, LowerCaseDOpensTheDialogAndNChangesNothing) {
  Scenario scenario;
  const RunResult run = scenario.Run("xd{snap dialog}n");
  const Screen dialog = scenario.Snap("dialog");
  EXPECT_EQ(dialog.Cells(24, 23, 33), "Current Default Path is -> data/ ");
  EXPECT_EQ(dialog.Cells(25, 23, 40), "Want to change the default path? (Y/N)  ");
  ExpectTexts(run.final, kMenu);
  // After n the dialog row is blanked, and the path file keeps its content.
  EXPECT_EQ(run.final.Cells(24, 23, 10), std::string(10, ' '));
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "data/\n");
}

TEST(MainMenu, LowerCaseCStartsTheChartVisit) {
  Scenario scenario;
  scenario.WriteDirectory({"ONE"});
  const RunResult run = scenario.Run("xc");
  EXPECT_EQ(run.final.Cells(5, 5, 11), "< 1 >  ONE ");
}

TEST(ScriptedPlayer, MalformedScriptsExitTwoNamingThePosition) {
  Scenario scenario;
  const RunResult unknown = scenario.Run("x\nab{nope}");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.stderrText.find("line 2, column 3"), std::string::npos) << unknown.stderrText;
  EXPECT_EQ(scenario.Run("x{enter").exitCode, 2);
  EXPECT_EQ(scenario.Run("{snap ../escape}").exitCode, 2);
}

TEST(ScriptedPlayer, SnapshotsAreTakenAtTheNextWait) {
  Scenario scenario;
  // {{ types a literal brace, which the menu ignores.
  scenario.Run("{snap title}x{snap menu}{{{snap menu2}");
  EXPECT_EQ(scenario.Snap("title").Cells(6, 26, 7), "ZELVORA");
  EXPECT_EQ(scenario.Snap("menu").Cells(4, 36, 9), "MAIN MENU");
  EXPECT_EQ(scenario.Snap("menu2").text, scenario.Snap("menu").text);
  const Screen title = scenario.Snap("title");
  // Cells clips a request that runs past the end of a row to that row's length, and column 80 must
  // hold a character, so each of the 30 rows reaches column 80.
  ASSERT_EQ(title.text.size(), 30u);
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(title.Cells(row, 1, 90).size(), title.text[row - 1].size());  // no 81st character
    EXPECT_NE(title.Cells(row, 80, 1), "");
  }
}

}  // namespace
}  // namespace zelvora::testing
