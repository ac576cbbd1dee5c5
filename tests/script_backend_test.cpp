// The script back end: the parser's work stays linear in the script's length
// whatever its lines hold, keys are stored one byte each, markers that meet at
// one wait write each name once, a snapshot that cannot be written is an error
// for main to report, and typed text decodes as the window's does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backends/script_backend.h"
#include "platform/cp437.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// A failed parse is recorded with the parser's message, but the partly filled script is still
// returned so the test can go on.
Script Parsed(const std::string& text) {
  Script script;
  const Status parsed = ParseScript(text, script);
  EXPECT_TRUE(parsed.ok()) << parsed.message();
  return script;
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// charactersScanned is the parser's own count of characters read. Keeping it at or below the
// text's length shows each character is read at most once, whatever mix of tokens and lines the
// text holds.
TEST(ScriptParser, WorkIsLinearOnOneLongLine) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"64000 {enter} on one line", Repeated("{enter}", 64000)},
      {"64000 {enter} a line", Repeated("{enter}\n", 64000)},
      {"markers and keys on one line", Repeated("{snap s}x{{", 20000)},
      {"plain characters", std::string(200000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Script script = Parsed(c.text);
    EXPECT_LE(script.charactersScanned, c.text.size());
  }
  const Script enters = Parsed(Repeated("{enter}", 64000));
  // Each {enter} is stored as the single byte '\r'.
  EXPECT_EQ(enters.keys, std::string(64000, '\r'));
}

// Errors are given as "line L, column C", both counting from 1, with the column pointing at the
// offending '{'. The second case shows that a '}' on a later line does not close a brace.
TEST(ScriptParser, AMalformedLongLineIsRefusedAfterReadingItOnce) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {std::string(100000, 'x') + "{" + std::string(100000, 'y'), "line 1, column 100001: unclosed {"},
      {"ab{" + std::string(100000, 'y') + "\n}", "line 1, column 3: unclosed {"},
      {"\n\nx{nope}" + Repeated("{enter}", 1000), "line 3, column 2: unknown key {nope}"},
  };
  for (const Case& c : cases) {
    Script script;
    EXPECT_EQ(ParseScript(c.text, script).message(), c.error);
    EXPECT_LE(script.charactersScanned, c.text.size());
  }
}

// beforeKey is the index of the key a marker precedes. Repeats at the same index collapse: s, s,
// t, s before key 0 leave s and t; after the x, s and 500000 u's leave s and u at index 1.
TEST(ScriptParser, MarkersAtOneWaitKeepEachNameOnce) {
  const Script script = Parsed("{snap s}{snap s}{snap t}{snap s}x{snap s}" + Repeated("{snap u}", 500000));
  EXPECT_EQ(script.keys, "x");
  ASSERT_EQ(script.snaps.size(), 4u);
  const std::pair<std::size_t, std::string> expected[] = {{0, "s"}, {0, "t"}, {1, "s"}, {1, "u"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(script.snaps[i].beforeKey, expected[i].first);
    EXPECT_EQ(script.snaps[i].name, expected[i].second);
  }
}

// Each test gets a snapshot directory named after the process id, removed when the fixture is
// destroyed.
class ScriptSnapshots : public ::testing::Test {
 protected:
  ScriptSnapshots() : dir_(fs::temp_directory_path() / ("zelvora-script-test-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~ScriptSnapshots() override { fs::remove_all(dir_); }
  fs::path dir_;
  Surface screen_;
};

// The first wait writes s and t, then returns 'x'. The second wait has no key left: it writes the
// thousand s markers once, then final, then throws ProgramEnd.
TEST_F(ScriptSnapshots, EachNameIsWrittenOncePerWait) {
  ScriptBackend backend(Parsed("{snap s}{snap s}{snap t}x" + Repeated("{snap s}", 1000)), dir_);
  EXPECT_EQ(backend.WaitKey(screen_), 'x');
  EXPECT_EQ(backend.snapshotsWritten(), 2u);  // s and t
  EXPECT_THROW(backend.WaitKey(screen_), ProgramEnd);
  EXPECT_EQ(backend.snapshotsWritten(), 4u);  // s again, at the new wait, and final
  for (const char* name : {"s", "t", "final"}) {
    EXPECT_TRUE(fs::exists(dir_ / (std::string(name) + ".png"))) << name;
    EXPECT_TRUE(fs::exists(dir_ / (std::string(name) + ".txt"))) << name;
  }
}

// When the program ends, every marker still pending shows the same last screen. Each name is
// written once, and a marker named final coincides with the final snapshot.
TEST_F(ScriptSnapshots, MarkersLeftWhenTheProgramEndsShowItsLastScreenOnce) {
  ScriptBackend backend(Parsed("x{snap a}y{snap a}{snap b}z{snap final}"), dir_);
  EXPECT_EQ(backend.WaitKey(screen_), 'x');
  backend.ProgramEnded(screen_);
  EXPECT_EQ(backend.snapshotsWritten(), 3u);  // a, b and final
}

// The failure must arrive as SnapshotError, carrying the path it tried, rather than as ProgramEnd.
TEST_F(ScriptSnapshots, ASnapshotThatCannotBeWrittenIsAnErrorNotAnExit) {
  ScriptBackend backend(Parsed("{snap s}x"), dir_ / "missing" / "folder");
  try {
    backend.WaitKey(screen_);
    FAIL() << "no error";
  } catch (const SnapshotError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/folder/s.png"), std::string::npos) << e.what();
  }
}

// One decoder and one mapping serve the script and the window.
TEST(TypedText, Utf8DecodesToCodePage437) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"ASCII and control characters as themselves", "A~\t\x7f", {'A', '~', 9, 127}},
      {"upper half by the table", "\xC3\xA9\xC2\xA3\xE2\x95\x94\xE2\x96\x91", {130, 156, 201, 176}},
      {"characters the code page lacks", "\xE2\x98\xBA\xE2\x82\xAC\xF0\x9F\x98\x80", {0, 0, 0}},
      {"a stray continuation byte", "\x80" "A", {0, 'A'}},
      {"a lead byte cut short", "\xE2\x82" "A", {0, 'A'}},
      {"a lead byte at the end", "A\xE2", {'A', 0}},
      {"overlong forms", "\xC0\x81\xC1\xBF\xE0\x80\x81", {0, 0, 0, 0, 0}},
      {"a surrogate", "\xED\xA0\x80", {0}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> codes;
    // DecodeUtf8 advances `at` past what it consumed, even for bad input, so the loop always ends.
    // Anything undecodable, or missing from code page 437, maps to 0.
    for (std::size_t at = 0; at < c.bytes.size();) codes.push_back(UnicodeToCp437(DecodeUtf8(c.bytes, at)));
    EXPECT_EQ(codes, c.codes);
    const Script script = Parsed(c.bytes);
    std::vector<int> keys;
    // The cast to uint8 keeps codes above 127 from turning negative where char is signed.
    for (char key : script.keys) keys.push_back(static_cast<std::uint8_t>(key));
    EXPECT_EQ(keys, codes);
  }
  std::size_t at = 0;
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80", at), U'\U0001F600');
  EXPECT_EQ(at, 4u);
}

// The encoder that snapshots and the importer use: each length of sequence at
// both of its ends, read back by the decoder.
TEST(TypedText, Utf8EncodesWhatTheDecoderReads) {
  // Each case sits at one end of the range for a sequence of 1, 2, 3 or 4 bytes.
  const struct {
    char32_t c;
    const char* bytes;
  } cases[] = {
      {U'A', "A"}, {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"}, {0x2554, "\xE2\x95\x94"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // The "<" prefix checks that AppendUtf8 appends rather than overwrites, and that decoding
    // works from a non-zero offset.
    std::string out = "<";
    AppendUtf8(out, c.c);
    EXPECT_EQ(out.substr(1), c.bytes) << static_cast<unsigned>(c.c);
    std::size_t at = 1;
    EXPECT_EQ(DecodeUtf8(out, at), c.c);
    // The decoder must consume exactly the encoder's bytes, leaving `at` at the end of the string.
    EXPECT_EQ(at, out.size());
  }
}

}  // namespace
}  // namespace zelvora
