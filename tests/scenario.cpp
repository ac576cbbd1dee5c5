// Scenario test support: fixture data directories and runs of zelvora-headless.
#include "tests/scenario.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "backends/snapshot.h"

namespace zelvora::testing {
namespace {

// Reads the whole file through its stream buffer, byte for byte.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AppendReal(std::string& out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int b = 0; b < 4; ++b) out += static_cast<char>(bits >> (8 * b) & 0xFF);
}

// Splits a UTF-8 line into its characters, one string each.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    // The sequence length comes from the lead byte alone. substr clamps at the end of the line, so
    // a sequence cut short yields a shorter string.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    chars.push_back(line.substr(i, n));
    i += n;
  }
  return chars;
}

}  // namespace

// Row and columns count from 1. text.at throws for a row past the last line. Columns past the end
// of the line are skipped, so the result can be shorter than `length`; for example, on the line
// "Max  100", Cells(r, 6, 9) returns "100".
std::string Screen::Cells(int row, int column, int length) const {
  const auto chars = Characters(text.at(static_cast<std::size_t>(row - 1)));
  std::string out;
  for (int c = column; c < column + length && c <= static_cast<int>(chars.size()); ++c) {
    out += chars[static_cast<std::size_t>(c - 1)];
  }
  return out;
}

// Both corners are inclusive, so Count(10, 83, 630, 83, c) checks 621 pixels. At throws for any
// pixel outside the 640x480 grid.
int Screen::Count(int x1, int y1, int x2, int y2, int colour) const {
  int n = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
  }
  return n;
}

// A PNG that cannot be read becomes an exception carrying ReadPng's message, which fails the
// calling test with that reason.
Screen LoadScreen(const std::filesystem::path& pngPath, const std::filesystem::path& txtPath) {
  Screen screen;
  if (const Status read = ReadPng(pngPath, screen.pixels); !read.ok()) throw std::runtime_error(read.message());
  std::istringstream lines(Slurp(txtPath));
  for (std::string line; std::getline(lines, line);) screen.text.push_back(line);
  return screen;
}

// mkdtemp has already replaced the X's in `pattern` when it is copied into dir_.
Scenario::Scenario() {
  char pattern[] = "/tmp/zelvora-scenario-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a scenario directory");
  dir_ = pattern;
  std::filesystem::create_directories(dataDir());
  WriteFile("DEFAULT.PTH", "data/\n");
}

// Uses the error_code overload so the destructor never throws, even if cleanup fails.
Scenario::~Scenario() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void Scenario::WriteFile(const std::filesystem::path& relative, const std::string& content) {
  std::filesystem::create_directories((dir_ / relative).parent_path());
  std::ofstream(dir_ / relative, std::ios::binary) << content;
}

std::string Scenario::ReadFile(const std::filesystem::path& relative) const { return Slurp(dir_ / relative); }

// Each record is `fields` floats, 4 bytes each. Record 1 is zero-filled and holds the count as a
// little-endian 16-bit value. Each bar writes date, then open only when fields is 7, then high,
// low and close, and is padded with zeros to the record length. With 5 fields, the four values
// fill 16 of the 20 bytes. Counts above 65535 wrap in the 16-bit field.
void Scenario::AddDataSet(const std::string& name, float fields, const std::vector<Bar>& bars, int count) {
  WriteFile("data/" + name + ".hdr", std::to_string(static_cast<int>(fields)) + "\n");
  const int length = static_cast<int>(fields) * 4;
  std::string records(static_cast<std::size_t>(length), '\0');
  const auto stored = static_cast<std::uint16_t>(count < 0 ? static_cast<int>(bars.size()) : count);
  records[0] = static_cast<char>(stored & 0xFF);
  records[1] = static_cast<char>(stored >> 8);
  for (const Bar& bar : bars) {
    std::string record;
    AppendReal(record, bar.date);
    if (fields == 7) AppendReal(record, bar.open);
    AppendReal(record, bar.high);
    AppendReal(record, bar.low);
    AppendReal(record, bar.close);
    record.resize(static_cast<std::size_t>(length), '\0');
    records += record;
  }
  WriteFile("data/" + name + ".ndx", records);
}

void Scenario::WriteDirectory(const std::vector<std::string>& names) {
  std::string text = std::to_string(names.size()) + "\n";
  for (const auto& name : names) text += name + "\n";
  WriteFile("data/BASENAME", text);
}

RunResult Scenario::Run(const std::string& script) {
  WriteFile("script.txt", script);
  // Removes the previous run's snapshots so they cannot be read back as this run's.
  std::filesystem::remove_all(dir_ / "out");
  // ZELVORA_HEADLESS is a string literal joined to the command at compile time. stderr is
  // redirected to a file in the working directory so it can be read afterwards.
  const std::string command = "cd '" + dir_.string() + "' && '" ZELVORA_HEADLESS
                              "' --script script.txt --out out 2> stderr.txt";
  const int status = std::system(command.c_str());
  RunResult result;
  // std::system returns a wait status; a process that did not exit normally, for example one
  // killed by a signal, is reported as -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.stderrText = ReadFile("stderr.txt");
  // If final.png was not written, `final` stays an empty Screen.
  if (std::filesystem::exists(dir_ / "out" / "final.png")) result.final = Snap("final");
  return result;
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close the quote, an
// escaped quote, reopen), so "it's" becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Outcome Scenario::RunCommand(const std::string& executable, const std::vector<std::string>& args,
                             const std::string& environment, const std::string& input) {
  // `environment` is left unquoted so its NAME=VALUE words act as shell assignments for this one
  // command only.
  std::string command = "cd " + Quote(dir_.string()) + " && " + environment + " " + Quote(executable);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " <" + Quote(input) + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadFile("out.txt");
  outcome.err = ReadFile("err.txt");
  return outcome;
}

Screen Scenario::Snap(const std::string& name) const {
  return LoadScreen(dir_ / "out" / (name + ".png"), dir_ / "out" / (name + ".txt"));
}

// In update mode it copies final.png and final.txt over the golden pair. Otherwise it compares the
// two, and failures are reported through EXPECT so that every differing row is listed.
bool CompareWithGolden(const Scenario& scenario, const std::filesystem::path& dir, const std::string& name) {
  const auto out = scenario.dir() / "out";
  if (std::getenv("ZELVORA_UPDATE_GOLDEN")) {
    for (const char* ext : {".png", ".txt"}) {
      std::filesystem::copy_file(out / (std::string("final") + ext), dir / (name + ext),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return false;
  }
  const Screen expected = LoadScreen(dir / (name + ".png"), dir / (name + ".txt"));
  const Screen actual = scenario.Snap("final");
  EXPECT_EQ(actual.text.size(), expected.text.size());
  for (std::size_t row = 0; row < expected.text.size() && row < actual.text.size(); ++row) {
    EXPECT_EQ(actual.text[row], expected.text[row]) << "text row " << row + 1;
  }
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The post-increment compares the old count, so the position is recorded only for the first
      // differing pixel while every difference is still counted.
      if (actual.At(x, y) != expected.At(x, y) && differing++ == 0) firstX = x, firstY = y;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels differ, the first at (" << firstX << "," << firstY << ")";
  return true;
}

// The leading space is the key that leaves the title screen. For example, OpenChart(1, 2, 12)
// returns " C1{enter}2{enter}12{enter}".
std::string OpenChart(int number, int start, int end) {
  return " C" + std::to_string(number) + "{enter}" + std::to_string(start) + "{enter}" +
         std::to_string(end) + "{enter}";
}

}  // namespace zelvora::testing
