// Where the importer's lines come from, and how their bytes are decoded: a
// file or standard input, or text in memory; UTF-8 with or without its
// byte-order mark, UTF-16 in either byte order (with its mark, or with none
// when the first characters show it: "D\0a\0..."), decoded to UTF-8; lines
// ended by LF, CR LF or a lone CR (old Mac files).
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace zelvora::importer {

// A line is at most this many bytes: more bounds nothing that is a CSV line.
constexpr std::size_t kLongestLine = 65536;

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, in UTF-8, without its line end; false at the end of the
  // input. A line longer than kLongestLine sets `tooLong`, and reading ends
  // there.
  bool Next(std::string& line, bool& tooLong);
  // Why reading failed (a system error), or "".
  const std::string& ReadError() const { return error_; }
  // "UTF-16 LE" or "UTF-16 BE" when the text came in UTF-16, else "".
  const char* Utf16Name() const;
  // True when UTF-16 text held a unit that decodes to no character (a lone
  // surrogate, an odd last byte); it was read as U+FFFD.
  bool BadUtf16() const { return badUtf16_; }

 protected:
  // The next byte of the input, or -1 at its end (setting error_ on a
  // system error).
  virtual int Byte() = 0;
  std::string error_;

 private:
  enum class Encoding { kUnknown, kUtf8, kUtf16Le, kUtf16Be };
  void Start();
  int RawByte();
  int DecodedByte();
  int Utf16Unit();
  Encoding encoding_ = Encoding::kUnknown;
  std::string raw_;      // bytes read ahead while looking for the mark, in order
  std::string decoded_;  // UTF-8 bytes of the last character decoded, not yet taken
  std::size_t taken_ = 0;
  int ahead_ = -2;  // a byte put back after a CR, or -2
  bool badUtf16_ = false;
};

class FileLineSource : public LineSource {
 public:
  explicit FileLineSource(std::FILE* file) : file_(file) {}

 protected:
  int Byte() override;

 private:
  std::FILE* file_;
};

class TextLineSource : public LineSource {
 public:
  explicit TextLineSource(std::string_view text) : text_(text) {}

 protected:
  int Byte() override { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : -1; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Lines read at most from one file, blank and skipped ones included.
constexpr long kMostLines = 1000000;

// A line that holds something, with its number in its file.
struct NumberedLine {
  std::string text;
  int number = 0;
};

// The lines of a source that hold something, each with its line number, and
// room to put lines back after looking ahead. Ends with a failure at a line
// longer than kLongestLine or past kMostLines.
class NumberedLines {
 public:
  explicit NumberedLines(LineSource& in) : in_(in) {}
  // The next line that is not blank, or none at the end of the input. Fails
  // with what is wrong; LinesRead() is then the line it is on.
  Result<std::optional<NumberedLine>> Next();
  void PutBack(NumberedLine line) { back_.push_back(std::move(line)); }
  // The first bytes of the last line read, a too long one included.
  const std::string& Last() const { return last_; }
  // The number of the last line read from the source, blank ones included.
  int LinesRead() const { return number_; }
  LineSource& Source() { return in_; }

 private:
  LineSource& in_;
  std::vector<NumberedLine> back_;
  std::string last_;
  int number_ = 0;
};

}  // namespace zelvora::importer
