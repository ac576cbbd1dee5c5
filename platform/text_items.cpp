// The text-item splitter, the number-item rule and the record-length rule.
#include "platform/text_items.h"

#include <algorithm>

#include "platform/numbers.h"

namespace zelvora {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool EndsItem(char c) { return c == ',' || c == '\n' || c == '\r'; }

}  // namespace

std::string_view NextTextItem(std::string_view t, TextItemCursor& at) {
  std::size_t p = at.pos;
  // moveTo counts every LF it passes into at.line, including LFs inside a quoted item.
  const auto moveTo = [&](std::size_t to) {
    for (; p < to; ++p) at.line += t[p] == '\n';
  };
  while (p < t.size() && IsBlank(t[p])) ++p;
  std::string_view item;
  if (p < t.size() && t[p] == '"') {
    const std::size_t close = t.find('"', p + 1);
    // A quote that is never closed runs to the end of the text.
    const std::size_t end = close == std::string_view::npos ? t.size() : close;
    item = t.substr(p + 1, end - p - 1);
    // min keeps p at t.size() when there is no closing quote.
    moveTo(std::min(end + 1, t.size()));
    while (p < t.size() && !EndsItem(t[p])) ++p;
  } else {
    const std::size_t start = p;
    while (p < t.size() && !EndsItem(t[p])) ++p;
    item = t.substr(start, p - start);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
  }
  // Step over the item's end: a comma, LF, CR or CR LF.
  if (p < t.size() && t[p] == '\r') ++p;
  // A CR is stepped over without being counted; the LF after it is counted here, but a lone CR
  // adds no line.
  if (p < t.size() && (t[p] == ',' || t[p] == '\n')) moveTo(p + 1);
  at.pos = p;
  return item;
}

// 5 fields give 20; 2.625 fields give 10.5, which rounds to 10 (halves to even).
std::int32_t RecordLengthOf(float fieldsPerRecord) { return RoundToInt32(4.0f * fieldsPerRecord); }

}  // namespace zelvora
