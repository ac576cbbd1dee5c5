/*
 * Tells from a file's first line whether it is plainly no price table. It checks, in order: UTF-16
 * that LineSource could not decode, fixed leading byte signatures, a byte-level binary test on the
 * first 4096 bytes, and then HTML, XML or JSON markers in the first 200 trimmed, lower-cased
 * characters. An empty result lets the caller try the line as a header or title. NoTableMessage
 * wraps the verdict, or "a line of text", with the quoted first line.
 */
#include "import/not_a_table.h"

#include <algorithm>

#include "import/csv_fields.h"
#include "import/message_text.h"

namespace zelvora::importer {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Bytes that text holds rarely or never: NUL and the control characters
// other than tab; many bytes that are no UTF-8 (a few are Latin-1 letters).
bool LooksBinary(std::string_view s) {
  std::size_t controls = 0, notUtf8 = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A single NUL byte marks the text as binary at once.
    if (c == 0) return true;
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      ++controls;
    } else if (c >= 0x80) {
      const std::size_t more = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
      bool ok = more > 0;
      for (std::size_t k = 1; ok && k <= more; ++k) {
        ok = i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
      }
      if (ok) {
        // A well-formed sequence is skipped whole, so its continuation bytes are not judged again.
        i += more;
      } else {
        ++notUtf8;
      }
    }
  }
  // Two control bytes are enough, while stray high bytes must exceed a quarter of the text. With
  // 100 bytes, 26 invalid high bytes is binary but 25 is not, which lets a few Latin-1 letters
  // pass.
  return controls >= 2 || notUtf8 * 4 > s.size();
}

}  // namespace

std::string PlainlyNoTable(std::string_view firstLine, const LineSource& in) {
  // Decoding failure is checked first, since the line then holds nothing else worth testing.
  if (in.BadUtf16()) return std::string(in.Utf16Name()) + " text that does not decode";
  const std::string_view s = firstLine;
  if (StartsWith(s, "\x1F\x8B")) return "gzip-compressed data";
  if (StartsWith(s, "PK\x03\x04")) return "a ZIP archive (an .xlsx workbook is one; save it as CSV)";
  if (StartsWith(s, "BZh")) return "bzip2-compressed data";
  if (StartsWith(s, "\xFD" "7zXZ")) return "xz-compressed data";
  if (StartsWith(s, "\x28\xB5\x2F\xFD")) return "zstd-compressed data";
  if (StartsWith(s, "7z\xBC\xAF")) return "a 7-Zip archive";
  if (StartsWith(s, "\xD0\xCF\x11\xE0")) return "an old Excel workbook or other binary document (save it as CSV)";
  if (StartsWith(s, "%PDF")) return "a PDF document";
  if (LooksBinary(s.substr(0, 4096))) return "binary data";
  const std::string head = Lower(Trim(s).substr(0, 200));
  if (StartsWith(head, "<!doctype html") || StartsWith(head, "<html") || head.find("<head") != std::string::npos ||
      head.find("<body") != std::string::npos || head.find("<meta") != std::string::npos) {
    return "an HTML page";
  }
  if (StartsWith(head, "<?xml")) return "XML";
  // Only [{, [" and [] count as JSON, so a line starting with [ and some other character is left
  // for table parsing.
  if (StartsWith(head, "{") || StartsWith(head, "[{") || StartsWith(head, "[\"") || StartsWith(head, "[]")) {
    return "JSON";
  }
  return "";
}

std::string NoTableMessage(std::string_view look, std::string_view firstLine) {
  return "this looks like " + (look.empty() ? std::string("a line of text") : std::string(look)) +
         ", not a table of daily prices (a header row naming Date, High, Low and Close, then one row a day);"
         " the first line read: \"" +
         ShownField(firstLine) + "\"";
}

}  // namespace zelvora::importer
