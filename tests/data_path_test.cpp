// The data path dialog and the file-error rule through zelvora-headless: the
// dialog from the main menu, DEFAULT.PTH kept through the new-path prompt and
// replaced after it, a missing DEFAULT.PTH or data file, the paths on which the
// program resumes, a failure inside the dialog, and the files the program writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCurrent = "Current Default Path is -> ";
const std::string kAsk = "Want to change the default path? (Y/N) ";
const std::string kLike = "Enter the new path like A:\\ or C:\\DATA\\";
const std::string kTrailing = "and include the trailing backslash: -> ";

std::vector<Bar> Days(float base) {
  std::vector<Bar> bars;
  for (int k = 0; k < 6; ++k) bars.push_back({980601.0f + static_cast<float>(k), 0, base + 2, base - 2, base});
  return bars;
}

void ExpectDialog(const Screen& s, const std::string& path) {
  EXPECT_EQ(s.Cells(24, 23, static_cast<int>((kCurrent + path).size()) + 1), kCurrent + path + " ");
  EXPECT_EQ(s.Cells(25, 23, static_cast<int>(kAsk.size())), kAsk);
}

bool OnMainMenu(const Screen& s) { return s.Cells(4, 36, 9) == "MAIN MENU"; }

TEST(DataPathDialog, FromTheMainMenuAnyAnswerButYChangesNothing) {
  for (const std::string answer : {"N", "x", "{esc}"}) {
    SCOPED_TRACE(answer);
    Scenario scenario;
    const RunResult result = scenario.Run(" D{snap dialog}" + answer);
    const Screen dialog = scenario.Snap("dialog");
    ExpectDialog(dialog, "data/");
    EXPECT_EQ(dialog.Cells(17, 32, 14), "< E >     Exit");  // drawn over the menu
    EXPECT_EQ(dialog.Cells(26, 23, 10), std::string(10, ' '));
    EXPECT_TRUE(OnMainMenu(result.final));
    EXPECT_EQ(result.final.Cells(24, 23, 27), std::string(27, ' '));
    EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "data/\n");
  }
}

// The saved path survives a program that ends at the new-path prompt (the
// script runs out here; a closed window or a kill is the same): the file is
// written only when Enter ends the new path.
TEST(DataPathDialog, YKeepsTheFileUntilTheNewPathIsEntered) {
  for (const std::string yes : {"Y", "y"}) {
    SCOPED_TRACE(yes);
    Scenario scenario;
    const RunResult result = scenario.Run(" D" + yes + "new");  // ends while the path is typed
    EXPECT_EQ(result.final.Cells(26, 23, static_cast<int>(kLike.size())), kLike);
    EXPECT_EQ(result.final.Cells(27, 23, static_cast<int>(kTrailing.size()) + 3), kTrailing + "new");
    EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "data/\n");
  }
  // Where there was no DEFAULT.PTH, Y creates it empty, as the prompt appears.
  Scenario scenario;
  fs::remove(scenario.dir() / "DEFAULT.PTH");
  scenario.Run(" Ynew");
  ASSERT_TRUE(fs::exists(scenario.dir() / "DEFAULT.PTH"));
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "");
}

// The new path replaces the file whole, through a temporary file beside it:
// nothing else is left in the working directory, and the file keeps its
// permissions.
TEST(DataPathDialog, TheNewPathReplacesTheFileWhole) {
  Scenario scenario;
  fs::permissions(scenario.dir() / "DEFAULT.PTH", fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read);
  scenario.Run(" DYnewer/{enter}");
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "newer/\n");
  EXPECT_EQ(fs::status(scenario.dir() / "DEFAULT.PTH").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto& entry : fs::directory_iterator(scenario.dir())) {
    EXPECT_EQ(entry.path().filename().string().find("DEFAULT.PTH."), std::string::npos) << entry.path();
  }
}

TEST(DataPathDialog, TheTypedPathIsWrittenAndUsedAtOnce) {
  Scenario scenario;
  scenario.WriteFile("other/BASENAME", "1\nelsewhere\n");
  RunResult result = scenario.Run(" DYother/{enter}{snap menu}C");
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "other/\n");
  EXPECT_TRUE(OnMainMenu(scenario.Snap("menu")));
  EXPECT_EQ(result.final.Cells(5, 5, 16), "< 1 >  elsewhere");
  // The next run reads it back.
  result = scenario.Run(" D");
  ExpectDialog(result.final, "other/");
}

TEST(DataPathDialog, APathWithoutItsSeparatorIsJoinedAsTyped) {
  Scenario scenario;
  scenario.WriteFile("dirBASENAME", "1\njoined\n");
  const RunResult result = scenario.Run(" DYdir{enter}C");
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "dir\n");
  EXPECT_EQ(result.final.Cells(5, 5, 13), "< 1 >  joined");
}

// A backslash in the data path separates directories: a DEFAULT.PTH holding
// data\ charts exactly as one holding data/, and the path is shown as typed;
// typed in the dialog, a backslash path is stored as typed and used at once.
TEST(DataPathDialog, BackslashesInThePathSeparateDirectories) {
  const std::string chart = " C{snap sets}1{enter}2{enter}7{enter}{snap chart}E D{snap dialog}";
  Screen expected;
  for (const std::string path : {"data/", "data\\", ".\\data\\", "data\\sub\\..\\"}) {
    SCOPED_TRACE(path);
    Scenario scenario;
    scenario.AddDataSet("MSFT", 5.0f, Days(10.0f));
    scenario.WriteDirectory({"MSFT"});
    fs::create_directory(scenario.dataDir() / "sub");
    scenario.WriteFile("DEFAULT.PTH", path + "\r\n");
    scenario.Run(chart);
    EXPECT_EQ(scenario.Snap("sets").Cells(5, 5, 11), "< 1 >  MSFT");
    const Screen shown = scenario.Snap("chart");
    if (expected.pixels.empty()) {
      expected = shown;
    } else {
      EXPECT_EQ(shown.text, expected.text);
      EXPECT_TRUE(shown.pixels == expected.pixels);
    }
    ExpectDialog(scenario.Snap("dialog"), path);
    EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), path + "\r\n");
  }
  Scenario scenario;
  scenario.WriteFile("other/BASENAME", "1\nelsewhere\n");
  const RunResult result = scenario.Run(" DYother\\{enter}C");
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "other\\\n");
  EXPECT_EQ(result.final.Cells(5, 5, 16), "< 1 >  elsewhere");
}

TEST(FileErrorRule, MissingDefaultPathAnsweredYes) {
  Scenario scenario;
  fs::remove(scenario.dir() / "DEFAULT.PTH");
  scenario.AddDataSet("set", 5.0f, Days(10.0f));
  scenario.WriteDirectory({"set"});
  const RunResult result = scenario.Run(" {snap dialog}Ydata/{enter}{snap menu}C");
  const Screen dialog = scenario.Snap("dialog");
  ExpectDialog(dialog, "");
  EXPECT_EQ(dialog.Count(0, 0, 639, 479, 1), 0);  // the title screen was cleared
  EXPECT_EQ(dialog.Cells(4, 36, 9), std::string(9, ' '));
  // Read again under the file just written: straight to the menu.
  EXPECT_TRUE(OnMainMenu(scenario.Snap("menu")));
  EXPECT_EQ(scenario.Snap("menu").Cells(24, 23, 27), std::string(27, ' '));
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "data/\n");
  EXPECT_EQ(result.final.Cells(5, 5, 10), "< 1 >  set");
}

TEST(FileErrorRule, MissingDefaultPathAnsweredNoLeavesThePathEmpty) {
  // Going on after the failed open, the read fails too: a second dialog.
  // Then the path is empty and the working directory holds the data.
  Scenario scenario;
  fs::remove(scenario.dir() / "DEFAULT.PTH");
  scenario.WriteFile("BASENAME", "1\nhere\n");
  const RunResult result = scenario.Run(" N{snap second}N{snap menu}C");
  ExpectDialog(scenario.Snap("second"), "");
  EXPECT_TRUE(OnMainMenu(scenario.Snap("menu")));
  EXPECT_EQ(result.final.Cells(5, 5, 11), "< 1 >  here");
  EXPECT_FALSE(fs::exists(scenario.dir() / "DEFAULT.PTH"));
}

TEST(FileErrorRule, MissingDirectoryFileAnsweredYesWithAGoodPath) {
  Scenario scenario;
  scenario.WriteFile("DEFAULT.PTH", "nowhere/\n");
  scenario.WriteDirectory({"listed"});
  const RunResult result = scenario.Run(" C{snap dialog}Ydata/{enter}");
  const Screen dialog = scenario.Snap("dialog");
  ExpectDialog(dialog, "nowhere/");
  EXPECT_EQ(dialog.Count(2, 2, 630, 2, 3), 629);  // over the data-set screen
  EXPECT_EQ(result.final.Cells(5, 5, 13), "< 1 >  listed");
  EXPECT_EQ(result.final.Cells(2, 23, 30), "Enter file number to chart -> ");
  EXPECT_EQ(scenario.ReadFile("DEFAULT.PTH"), "data/\n");
}

TEST(FileErrorRule, DirectoryCountBelowOneCountsAsAFailedOpen) {
  for (const std::string count : {"0", "-3", "many"}) {
    SCOPED_TRACE(count);
    Scenario scenario;
    scenario.WriteFile("data/BASENAME", count + "\nname\n");
    scenario.WriteFile("other/BASENAME", "1\nthere\n");
    const RunResult result = scenario.Run(" C{snap dialog}Yother/{enter}");
    ExpectDialog(scenario.Snap("dialog"), "data/");
    EXPECT_EQ(result.final.Cells(5, 5, 12), "< 1 >  there");
  }
}

TEST(FileErrorRule, MissingHeaderFileAnsweredYesIsTriedUnderTheNewPath) {
  Scenario scenario;
  scenario.WriteDirectory({"moved"});
  {
    Scenario source;
    source.AddDataSet("moved", 5.0f, Days(10.0f));
    for (const char* file : {"moved.hdr", "moved.ndx"})
      scenario.WriteFile(std::string("other/") + file, source.ReadFile(std::string("data/") + file));
  }
  const RunResult result = scenario.Run(" C1{enter}{snap dialog}Yother/{enter}2{enter}7{enter}");
  ExpectDialog(scenario.Snap("dialog"), "data/");
  EXPECT_EQ(result.final.Cells(30, 68, 8), " (M)enu ");
  EXPECT_EQ(result.final.Cells(29, 65, 8), " Min  8 ");
}

TEST(FileErrorRule, MissingHeaderFileAnsweredNoEndsWithTheWrongNameMessage) {
  // Going on after each failure: the header open, its read, the record file
  // (no record length) and its first record each bring the dialog once; the
  // count then reads 0 and the number is asked again.
  Scenario scenario;
  scenario.AddDataSet("good", 5.0f, Days(10.0f));
  scenario.WriteDirectory({"ghost", "good"});
  const RunResult result =
      scenario.Run(" C1{enter}{snap d1}N{snap d2}N{snap d3}N{snap d4}N{snap asked}2{enter}");
  for (const char* snap : {"d1", "d2", "d3", "d4"}) {
    SCOPED_TRACE(snap);
    ExpectDialog(scenario.Snap(snap), "data/");
  }
  const Screen asked = scenario.Snap("asked");
  EXPECT_EQ(asked.Cells(28, 23, 34), "Wrong file name - please re-enter!");
  EXPECT_EQ(asked.Cells(2, 23, 30), "Enter file number to chart -> ");
  EXPECT_EQ(result.final.Cells(3, 12, 4), " 6  ");
}

TEST(FileErrorRule, AFailureInsideTheDialogIsToldOnRow28) {
  // DEFAULT.PTH is a directory: it can be neither read nor written.
  Scenario scenario;
  fs::remove(scenario.dir() / "DEFAULT.PTH");
  fs::create_directory(scenario.dir() / "DEFAULT.PTH");
  scenario.WriteDirectory({"typed"});
  const RunResult result = scenario.Run(" NN{snap menu}DY{snap told}data/{enter}{snap after}C");
  EXPECT_TRUE(OnMainMenu(scenario.Snap("menu")));
  const Screen told = scenario.Snap("told");
  EXPECT_EQ(told.Cells(28, 23, 11), "DEFAULT.PTH");
  EXPECT_EQ(told.Cells(27, 23, static_cast<int>(kTrailing.size())), kTrailing);
  // No second dialog: the menu comes back, and the typed path is in force.
  EXPECT_TRUE(OnMainMenu(scenario.Snap("after")));
  EXPECT_EQ(scenario.Snap("after").Cells(24, 23, 27), std::string(27, ' '));
  EXPECT_EQ(result.final.Cells(5, 5, 12), "< 1 >  typed");
}

// Every file under the working directory with its content.
std::map<std::string, std::string> Files(const Scenario& scenario) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(scenario.dir())) {
    const std::string name = fs::relative(entry.path(), scenario.dir()).string();
    if (entry.is_regular_file() && name.rfind("out", 0) != 0 && name != "stderr.txt" && name != "script.txt")
      files[name] = scenario.ReadFile(name);
  }
  return files;
}

TEST(FileErrorRule, OnlyDefaultPathIsEverWritten) {
  Scenario scenario;
  scenario.AddDataSet("set", 7.0f, Days(10.0f));
  scenario.WriteDirectory({"set"});
  scenario.Run("x");  // makes script.txt and out/ once
  const auto before = Files(scenario);
  scenario.Run(" C1{enter}2{enter}7{enter}MDR2{enter}EDNFC1{enter}3{enter}5{enter}{esc}E");
  EXPECT_EQ(Files(scenario), before);
  scenario.Run(" DYdata/{enter}E");
  auto after = Files(scenario);
  EXPECT_EQ(after.at("DEFAULT.PTH"), "data/\n");
  after.erase("DEFAULT.PTH");
  auto expected = before;
  expected.erase("DEFAULT.PTH");
  EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace zelvora::testing
