// How the importer quotes what it read: control bytes escaped, long fields
// cut, counts and lists of lines in words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace zelvora::importer {

// `text` for a message: control bytes, a NUL among them, as \n, \t, \r or
// \xNN, so that nothing cuts the message short or moves the terminal.
std::string Shown(std::string_view text);

// A field of the file for a message: Shown, and cut to its first
// kFieldShown bytes (at a character's start) with "..." after, so that no
// message repeats a long field whole.
constexpr std::size_t kFieldShown = 80;
std::string ShownField(std::string_view text);

// "1 record", "2 records".
std::string Counted(long long count, const std::string& singular, const std::string& plural);

// Messages list at most this many lines, then how many more there are.
constexpr std::size_t kLinesShown = 10;

// Lines of one kind of event, for one message: the first ten and a count.
struct LineTally {
  std::vector<int> lines;
  std::size_t total = 0;
  void Add(int line) {
    if (lines.size() < kLinesShown) lines.push_back(line);
    ++total;
  }
  // "line 3" or "lines 2, 3, 4 and 2 more".
  std::string List() const;
};

// The messages about one file: each error "FILE:LINE: what is wrong" (up to
// kLinesShown bad lines, then a count), warnings "FILE: what".
class FileReport {
 public:
  explicit FileReport(const std::string& fileName) : file_(Shown(fileName)) {}
  // A bad line; the file is refused at the end.
  void Bad(int line, const std::string& what);
  // The file is refused whole, for this reason alone.
  // (After it, the bad lines not shown are not counted.)
  void Refuse(int line, const std::string& what);
  void Warn(const std::string& what) { warnings.push_back(file_ + ": " + what); }
  // The whole file is refused for `failure`, whose message names file and line.
  void Refuse(const Status& failure) {
    errors.push_back(failure.message());
    ++badLines_;
    whole_ = true;
  }
  // Adds the count of bad lines not shown.
  void Finish();
  bool Refused() const { return badLines_ > 0; }
  // "FILE:LINE", or "FILE" for line 0: the start of a message.
  std::string Where(int line) const { return file_ + (line > 0 ? ":" + std::to_string(line) : std::string()); }
  std::vector<std::string> errors, warnings;

 private:
  std::string file_;
  std::size_t badLines_ = 0;
  bool whole_ = false;
};

}  // namespace zelvora::importer
