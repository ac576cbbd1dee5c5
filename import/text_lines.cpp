/*
 * Splits a byte stream into UTF-8 lines and numbers the ones that hold something. A subclass
 * supplies bytes through Byte. The first Next call runs Start, which reads up to four bytes to
 * choose the encoding and keeps in raw_ the ones that are not a mark, so RawByte hands them out
 * before any new byte. DecodedByte turns UTF-16 units into UTF-8 one byte at a time, and Next cuts
 * lines from those bytes. NumberedLines counts every line, skips blank ones, enforces the limits
 * and serves put-back lines first.
 */
#include "import/text_lines.h"

#include <cerrno>
#include <cstring>

#include "formats/data_set_format.h"
#include "platform/cp437.h"

namespace zelvora::importer {
namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

// Only the first system error is kept; both end and error give -1.
int FileLineSource::Byte() {
  const int c = getc_unlocked(file_);
  if (c == EOF && std::ferror(file_) && error_.empty()) error_ = std::strerror(errno);
  return c == EOF ? -1 : c;
}

const char* LineSource::Utf16Name() const {
  return encoding_ == Encoding::kUtf16Le ? "UTF-16 LE" : encoding_ == Encoding::kUtf16Be ? "UTF-16 BE" : "";
}

// Reads the byte-order mark, or the first two characters of UTF-16 text
// without one; whatever is not a mark is read again as text.
void LineSource::Start() {
  for (int i = 0; i < 4; ++i) {
    const int b = Byte();
    if (b < 0) break;
    raw_ += static_cast<char>(b);
  }
  // Past the bytes read, at gives 256, which matches no test, so an input of under four bytes
  // without a mark reads as UTF-8.
  const auto at = [&](std::size_t i) { return i < raw_.size() ? static_cast<unsigned char>(raw_[i]) : 256u; };
  encoding_ = Encoding::kUtf8;
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    raw_.erase(0, 3);
  } else if (at(0) == 0xFF && at(1) == 0xFE) {
    encoding_ = Encoding::kUtf16Le;
    raw_.erase(0, 2);
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    encoding_ = Encoding::kUtf16Be;
    raw_.erase(0, 2);
  } else if (Printable(static_cast<unsigned char>(at(0))) && at(1) == 0 && Printable(static_cast<unsigned char>(at(2))) &&
             at(3) == 0) {
    // With no mark, the pattern printable, zero, printable, zero (44 00 61 00 for "Da") reads as
    // little-endian; the four bytes stay in raw_ and are decoded as text.
    encoding_ = Encoding::kUtf16Le;
  } else if (at(0) == 0 && Printable(static_cast<unsigned char>(at(1))) && at(2) == 0 &&
             Printable(static_cast<unsigned char>(at(3)))) {
    encoding_ = Encoding::kUtf16Be;
  }
}

int LineSource::RawByte() {
  if (!raw_.empty()) {
    const int b = static_cast<unsigned char>(raw_.front());
    raw_.erase(0, 1);
    return b;
  }
  return Byte();
}

// One UTF-16 code unit, or -1 at the end (an odd last byte is a bad unit).
int LineSource::Utf16Unit() {
  const int a = RawByte();
  if (a < 0) return -1;
  const int b = RawByte();
  if (b < 0) {
    badUtf16_ = true;
    return 0xFFFD;
  }
  return encoding_ == Encoding::kUtf16Le ? a | b << 8 : a << 8 | b;
}

int LineSource::DecodedByte() {
  if (ahead_ != -2) {
    const int b = ahead_;
    ahead_ = -2;
    return b;
  }
  if (encoding_ == Encoding::kUtf8) return RawByte();
  if (taken_ < decoded_.size()) return static_cast<unsigned char>(decoded_[taken_++]);
  int unit = Utf16Unit();
  if (unit < 0) return -1;
  unsigned code = static_cast<unsigned>(unit);
  if (code >= 0xD800 && code <= 0xDBFF) {
    const int low = Utf16Unit();
    if (low >= 0xDC00 && low <= 0xDFFF) {
      // The high and low surrogates D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
    } else {
      badUtf16_ = true;
      code = 0xFFFD;
      // A character after a lone high surrogate is kept: the UTF-8 bytes of U+FFFD and of that
      // character are both queued, and the first is returned now.
      if (low >= 0 && !(low >= 0xD800 && low <= 0xDFFF)) {
        decoded_.clear();
        AppendUtf8(decoded_, 0xFFFD);
        AppendUtf8(decoded_, static_cast<unsigned>(low));
        taken_ = 1;
        return static_cast<unsigned char>(decoded_[0]);
      }
    }
  } else if (code >= 0xDC00 && code <= 0xDFFF) {
    badUtf16_ = true;
    code = 0xFFFD;
  }
  decoded_.clear();
  AppendUtf8(decoded_, code);
  taken_ = 1;
  return static_cast<unsigned char>(decoded_[0]);
}

bool LineSource::Next(std::string& line, bool& tooLong) {
  if (encoding_ == Encoding::kUnknown) Start();
  line.clear();
  tooLong = false;
  bool any = false;
  for (int c; (c = DecodedByte()) >= 0;) {
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      const int next = DecodedByte();
      // Only a byte that is not LF goes back into ahead_, so CR LF ends one line and a lone CR
      // ends its own; -2 marks ahead_ empty because -1 means the end.
      if (next >= 0 && next != '\n') ahead_ = next;
      return true;
    }
    if (line.size() == kLongestLine) {
      tooLong = true;  // no CSV line is this long: stop here, whatever follows
      return true;
    }
    line += static_cast<char>(c);
  }
  return any;
}

Result<std::optional<NumberedLine>> NumberedLines::Next() {
  if (!back_.empty()) {
    NumberedLine line = std::move(back_.back());
    back_.pop_back();
    return std::optional<NumberedLine>(std::move(line));
  }
  bool tooLong = false;
  while (in_.Next(last_, tooLong)) {
    if (++number_ > kMostLines) {
      return Status::Failure("more than " + std::to_string(kMostLines) + " lines; a data set holds at most " +
                             std::to_string(formats::kMostRecords) + " records");
    }
    if (tooLong) {
      return Status::Failure("the line is longer than " + std::to_string(kLongestLine) +
                             " bytes; is this a CSV file of daily prices?");
    }
    // Lines holding only spaces and tabs are skipped but still counted in number_.
    if (last_.find_first_not_of(" \t") == std::string::npos) continue;
    return std::optional<NumberedLine>(NumberedLine{last_, number_});
  }
  return std::optional<NumberedLine>();
}

}  // namespace zelvora::importer
