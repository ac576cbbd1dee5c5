// Keys from a script, snapshots to files.
#include "backends/script_backend.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/cp437.h"
#include "backends/snapshot.h"

namespace zelvora {
namespace {

const std::map<std::string, std::uint8_t>& NamedKeys() {
  static const std::map<std::string, std::uint8_t> keys = [] {
    std::map<std::string, std::uint8_t> k = {
        {"enter", 13}, {"esc", 27}, {"bs", 8}, {"tab", 9}, {"up", 0}, {"down", 0},
        {"left", 0}, {"right", 0}, {"home", 0}, {"end", 0},
    };
    for (int f = 1; f <= 12; ++f) k["f" + std::to_string(f)] = 0;
    return k;
  }();
  return keys;
}

// One UTF-8 character at `at` (advanced past it); U+FFFD when malformed.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto b = static_cast<std::uint8_t>(text[at++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t c = b & (0x3F >> extra);
  while (extra-- > 0) {
    if (at >= text.size() || (static_cast<std::uint8_t>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (static_cast<std::uint8_t>(text[at++]) & 0x3F);
  }
  return c;
}

// The code-page-437 character typed for a Unicode character, 0 if none.
std::uint8_t KeyFor(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  for (int code = 128; code < 256; ++code) {
    if (kCp437[code] == c) return static_cast<std::uint8_t>(code);
  }
  return 0;
}

// Snapshot names stay inside the output directory: no separator, no "." or "..".
bool SafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
  int line = 1;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  const auto fail = [&](std::size_t where, const std::string& what) {
    error = "line " + std::to_string(line) + ", column " + std::to_string(where - lineStart + 1) + ": " + what;
    return false;
  };
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n' || c == '\r') {
      if (c == '\n') {
        ++line;
        lineStart = at + 1;
      }
      ++at;
      continue;
    }
    if (c == '{' && at + 1 < text.size() && text[at + 1] == '{') {
      steps.push_back({'{', {}});
      at += 2;
      continue;
    }
    if (c == '{') {
      const std::size_t close = text.find('}', at);
      const std::size_t newline = text.find('\n', at);
      if (close == std::string_view::npos || close > newline) return fail(at, "unclosed {");
      const std::string word(text.substr(at + 1, close - at - 1));
      if (word.rfind("snap ", 0) == 0) {
        const std::string name = word.substr(5);
        if (!SafeName(name)) return fail(at, "a snapshot name must not be empty, \".\", \"..\" or hold a slash");
        steps.push_back({0, name});
      } else if (auto it = NamedKeys().find(word); it != NamedKeys().end()) {
        steps.push_back({it->second, {}});
      } else {
        return fail(at, "unknown key {" + word + "}");
      }
      at = close + 1;
      continue;
    }
    steps.push_back({KeyFor(DecodeUtf8(text, at)), {}});
  }
  return true;
}

void ScriptBackend::Write(const Surface& screen, const std::string& name) {
  std::string why;
  if (!WriteSnapshot(screen, outDir_, name, why)) {
    std::fprintf(stderr, "zelvora-headless: %s\n", why.c_str());
    std::exit(1);
  }
}

void ScriptBackend::WritePendingSnaps(const Surface& screen) {
  while (next_ < steps_.size() && !steps_[next_].snap.empty()) Write(screen, steps_[next_++].snap);
}

std::uint8_t ScriptBackend::WaitKey(const Surface& screen) {
  WritePendingSnaps(screen);
  if (next_ >= steps_.size()) {
    Write(screen, "final");
    std::fprintf(stderr, "script ended\n");
    throw ProgramEnd{};
  }
  return steps_[next_++].key;
}

void ScriptBackend::ProgramEnded(const Surface& screen) {
  WritePendingSnaps(screen);
  // Snapshot markers after the last key still describe this final screen.
  while (next_ < steps_.size()) {
    if (!steps_[next_].snap.empty()) Write(screen, steps_[next_].snap);
    ++next_;
  }
  Write(screen, "final");
  std::fprintf(stderr, "program ended\n");
}

}  // namespace zelvora
