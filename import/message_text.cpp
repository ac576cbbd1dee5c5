/*
 * Prepares file text for messages. Shown escapes control bytes and leaves bytes of 0x80 and above
 * as they are. ShownField also cuts a field near kFieldShown bytes, keeps whole UTF-8 characters,
 * and writes bytes that start no character in hex. Counted and LineTally word counts and line
 * lists. FileReport gathers a file's errors: Bad keeps only the first kLinesShown messages but
 * counts every bad line, and Finish adds one summary for the lines not shown.
 */
#include "import/message_text.h"

namespace zelvora::importer {

std::string Shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// The length of the UTF-8 character at text[i], or 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // Continuation bytes, 0xC0, 0xC1 and lead bytes of 0xF5 and above give 0, because no valid UTF-8
  // character starts with them.
  const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                             : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  for (std::size_t k = 1; k < length; ++k) {
    // A sequence cut off by the end of the text also counts as no character.
    if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string ShownField(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && i < kFieldShown;) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      // No UTF-8 here (binary data, Latin-1): the byte in hex.
      static constexpr char kHex[] = "0123456789ABCDEF";
      const unsigned char c = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
      continue;
    }
    // A character that would cross the limit is dropped whole, so the shown text never ends
    // mid-character.
    if (i + length > kFieldShown) break;
    out += Shown(text.substr(i, length));
    i += length;
  }
  // "..." is added only when input is left unshown.
  return i < text.size() ? out + "..." : out;
}

std::string Counted(long long count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string LineTally::List() const {
  std::string text = total == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
  if (total > lines.size()) text += " and " + std::to_string(total - lines.size()) + " more";
  return text;
}

void FileReport::Bad(int line, const std::string& what) {
  // Messages stop at kLinesShown, but every bad line still counts toward the summary and toward
  // Refused.
  if (errors.size() < kLinesShown) errors.push_back(Where(line) + ": " + what);
  ++badLines_;
}

void FileReport::Refuse(int line, const std::string& what) {
  errors.push_back(Where(line) + ": " + what);
  ++badLines_;
  whole_ = true;
}

void FileReport::Finish() {
  // After a whole-file refusal, no summary is added. With 15 bad lines and 10 messages, it adds
  // "FILE: 5 more bad lines" and sets the count to 11. Refused stays true, and a second call adds
  // nothing.
  if (!whole_ && badLines_ > errors.size()) {
    errors.push_back(file_ + ": " + Counted(static_cast<long long>(badLines_ - errors.size()), "more bad line",
                                            "more bad lines"));
    badLines_ = errors.size();
  }
}

}  // namespace zelvora::importer
