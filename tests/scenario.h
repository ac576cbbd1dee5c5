// Scenario tests: fixture data directories, and zelvora-headless run over a key
// script in a fresh working directory, with its snapshots read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvora::testing {

// One daily record as a data set stores it.
struct Bar {
  float date = 0, open = 0, high = 0, low = 0, close = 0;
};

// A screen snapshot: 30 lines of text (UTF-8) and 640x480 colour indices.
struct Screen {
  std::vector<std::string> text;
  std::vector<std::uint8_t> pixels;
  int At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * 640 + x); }
  // The text of row `row`, columns `column`..`column`+`length`-1 (all from 1);
  // works on ASCII rows.
  std::string Cells(int row, int column, int length) const;
  // How many pixels in the rectangle have `colour`.
  int Count(int x1, int y1, int x2, int y2, int colour) const;
};

// What a command-line tool did: its exit status and what it printed.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// `text` quoted for the shell, whatever it holds.
std::string Quote(const std::string& text);

struct RunResult {
  int exitCode = -1;
  std::string stderrText;
  Screen final;  // final.png / final.txt
};

class Scenario {
 public:
  // A fresh working directory holding DEFAULT.PTH = "data/" and an empty data/.
  Scenario();
  ~Scenario();

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path dataDir() const { return dir_ / "data"; }

  // Writes data/NAME.hdr (fields) and data/NAME.ndx: record 1 holds `count`
  // (default: the number of bars), records 2.. the bars.
  void AddDataSet(const std::string& name, float fields, const std::vector<Bar>& bars,
                  int count = -1);
  // Writes data/BASENAME: the count, then one name a line.
  void WriteDirectory(const std::vector<std::string>& names);
  void WriteFile(const std::filesystem::path& relative, const std::string& content);
  std::string ReadFile(const std::filesystem::path& relative) const;

  // Runs zelvora-headless with `script` in the working directory.
  RunResult Run(const std::string& script);
  // Runs `executable` with `args` in the working directory, `environment`
  // (NAME=VALUE ...) before it and standard input from `input`.
  Outcome RunCommand(const std::string& executable, const std::vector<std::string>& args,
                     const std::string& environment = "", const std::string& input = "/dev/null");
  // A snapshot written by {snap NAME} in the last run.
  Screen Snap(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

// Loads NAME.png / NAME.txt written by zelvora-headless.
Screen LoadScreen(const std::filesystem::path& pngPath, const std::filesystem::path& txtPath);

// Compares the last run's final screen with the golden pair DIR/NAME.png and
// DIR/NAME.txt, text row by row and pixel by pixel. With ZELVORA_UPDATE_GOLDEN
// set it writes the pair instead and returns false (the caller skips).
bool CompareWithGolden(const Scenario& scenario, const std::filesystem::path& dir, const std::string& name);

// The script prefix that chooses data set `number` and window start..end from
// the title screen: a key, C, the number, start and end.
std::string OpenChart(int number, int start, int end);

}  // namespace zelvora::testing
