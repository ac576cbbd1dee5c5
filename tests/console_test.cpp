// Text output and prompts of the console, driven by keys from a string.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "backends/snapshot.h"
#include "tests/study_fixture.h"

namespace zelvora {
namespace {

using testing::ScriptKeys;

// Each test gets fresh scripted keys and a console reading from them, switched to graphics mode
// before the test body runs.
struct ConsoleTest : ::testing::Test {
  ScriptKeys keys;
  Console console{keys};
  void SetUp() override { console.EnterGraphicsMode(); }
  // Row `row` of the text dump, as ASCII.
  std::string Row(int row) const {
    const std::string dump = TextDump(console.screen());
    std::size_t start = 0;
    // Rows are counted from 1, so row 1 starts at offset 0 and row 3 starts after the second
    // newline.
    for (int r = 1; r < row; ++r) start = dump.find('\n', start) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
  }
};

TEST_F(ConsoleTest, PrintPlacesTextAndEndsOrStaysOnTheLine) {
  console.Locate(3, 5);
  console.Print("AB");
  console.PrintNumber(-2.5f);
  console.PrintLine("C");
  console.Print("D");
  // Locate(3, 5) puts "AB" at column 5, after four blanks; the number prints as "-2.5" plus a
  // space, and PrintLine then moves to row 4, where "D" lands.
  EXPECT_EQ(Row(3).substr(0, 14), "    AB-2.5 C  ");
  EXPECT_EQ(Row(4).substr(0, 2), "D ");
}

TEST_F(ConsoleTest, NothingPastColumn80AndNoScrollOnRow30) {
  console.Locate(1, 78);
  console.Print("WXYZ");
  // From column 78, "W", "X" and "Y" fill columns 78 to 80 and "Z" is dropped rather than wrapped
  // to row 2.
  EXPECT_EQ(Row(1).substr(77), "WXY");
  EXPECT_EQ(Row(2).substr(0, 1), " ");
  console.Locate(30, 80);
  console.Print("Q");
  console.PrintLine("R");
  console.PrintLine("S");
  EXPECT_EQ(Row(30).substr(79), "Q");
  EXPECT_EQ(Row(1).substr(77), "WXY");  // nothing moved up
}

TEST_F(ConsoleTest, PrintUsingAndFrameCharacters) {
  console.Locate(2, 1);
  console.PrintUsing("####.###", 103.0f);
  console.Print(std::string("\xC9\xCD\xBB"));
  const std::string row = Row(2);
  // The eight-character format right-aligns 103 with three decimals.
  EXPECT_EQ(row.substr(0, 8), " 103.000");
  // The three bytes show up as three frame cells right after the number.
  EXPECT_EQ(row.substr(8, 9), "╔═╗");
}

TEST_F(ConsoleTest, IntegerPromptEditsRefusesAndRoundsTrip) {
  struct Case {
    const char* typed;
    std::int16_t value;
  } cases[] = {
      {"12\r", 12},         {"12\b3\r", 13},        {"\b\b7\r", 7},   {"abc\r5\r", 5},
      {"\r9\r", 9},         {"40000\r-32768\r", -32768}, {"32767\r", 32767}, {"1-\r-1\r", -1},
      {"2.5\r", 2},         {" 4\r6\r", 6},
  };
  for (const auto& c : cases) {
    keys.Type(c.typed);
    console.Locate(5, 10);
    EXPECT_EQ(console.PromptInteger("N: "), c.value) << c.typed;
    // No keys may remain, so each prompt stops at its final Enter: "40000" is refused before
    // "-32768", and "2.5" yields 2.
    EXPECT_EQ(keys.left(), 0u) << c.typed;
  }
}

TEST_F(ConsoleTest, RefusedAnswerIsErasedAndAskedAgainInPlace) {
  keys.Type("hello\r42\r");
  console.Locate(5, 10);
  console.PromptInteger("Start: ");
  // "hello" is erased and "42" is typed at the same place; the three trailing blanks are the
  // cleared rest of the refused answer.
  EXPECT_EQ(Row(5).substr(9, 12), "Start: 42   ");
}

TEST_F(ConsoleTest, RealAndTextPrompts) {
  keys.Type("-1.5e1\r");
  EXPECT_EQ(console.PromptReal("X "), -15.0f);
  keys.Type("\r");
  EXPECT_EQ(console.PromptText("Path "), "");
  keys.Type("C:\\DATA\\\r");
  EXPECT_EQ(console.PromptText("Path "), "C:\\DATA\\");
}

TEST_F(ConsoleTest, WaitKeyGivesOneCharacterWithoutEcho) {
  // The explicit length keeps the NUL byte as a key of its own.
  keys.Type(std::string("\x1b", 1) + std::string(1, '\0'));
  EXPECT_EQ(console.WaitKey(), "\x1b");
  EXPECT_EQ(console.WaitKey(), std::string(1, '\0'));
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST(TextHelpers, UpperCaseSpacesRepeat) {
  EXPECT_EQ(UpperCase("msft-1a"), "MSFT-1A");
  EXPECT_EQ(UpperCase("\x1b"), "\x1b");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Repeat(2, 'x'), "xx");
  // A negative count gives an empty string.
  EXPECT_EQ(Repeat(-1, 'x'), "");
}

}  // namespace
}  // namespace zelvora
