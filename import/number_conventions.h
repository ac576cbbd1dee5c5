// How a file writes its numbers, decided once for the whole file: a decimal
// point with commas between thousands (1,234.56), or a decimal comma with
// dots between thousands (1.234,56). A number such as 23,319 reads either
// way; the file's other numbers settle which, or the user does (--decimal).
#pragma once

#include <string>
#include <string_view>

#include "import/message_text.h"
#include "platform/status.h"

namespace zelvora::importer {

enum class DecimalMark { kUnknown, kPoint, kComma };

// Prices may start with '$'; counts (volume, open interest) may end in K, M
// or B (850.30K, 2.41B).
enum class NumberKind { kPrice, kCount };

// True for a field that stands for no value: empty, null, NaN, N/A, NA, -.
bool IsNullField(std::string_view text);

// A finite real written with `mark` (kPoint or kComma), read to a 4-byte real
// with one rounding, and to a double when `exact` is given.
Status ParseNumber(std::string_view text, DecimalMark mark, NumberKind kind, float& value,
                        double* exact = nullptr);

// What the numbers of one file allow, noted one number at a time.
class DecimalEvidence {
 public:
  void Note(std::string_view text, NumberKind kind, int line);
  // The file's mark: `given` when the user gave one; else the one mark that
  // reads every number; else, when both do and every number reads alike,
  // kPoint. kUnknown when both read every number but some number reads
  // differently (see Ambiguous), or neither reads them all (the rows then
  // report their bad numbers under the mark that reads more of them:
  // Likelier).
  DecimalMark Decide(DecimalMark given) const;
  DecimalMark Likelier() const;
  // True when both marks read every number and some number reads two ways.
  bool TwoWays() const { return pointFails_ == 0 && commaFails_ == 0 && twoWays_; }
  // Why the file needs --decimal: the first number that reads two ways,
  // in a message about `file` ("FILE:LINE: ").
  Status Refusal(const FileReport& file) const;

 private:
  long pointFails_ = 0, commaFails_ = 0;
  bool twoWays_ = false;
  int twoWaysLine_ = 0;
  std::string twoWaysText_;
  double asPoint_ = 0, asComma_ = 0;
};

}  // namespace zelvora::importer
