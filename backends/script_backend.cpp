// Keys from a script, snapshots to files.
#include "backends/script_backend.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "backends/snapshot.h"
#include "platform/cp437.h"

namespace zelvora {
namespace {

const std::map<std::string, std::uint8_t, std::less<>>& NamedKeys() {
  static const std::map<std::string, std::uint8_t, std::less<>> keys = [] {
    std::map<std::string, std::uint8_t, std::less<>> k = {
        {"enter", 13}, {"esc", 27}, {"bs", 8}, {"tab", 9}, {"up", 0}, {"down", 0},
        {"left", 0}, {"right", 0}, {"home", 0}, {"end", 0},
    };
    // Built by appending: on a literal + std::string temporary,
    // GCC 12 at -O3 falsely reports an overlap (-Wrestrict, GCC bug 105329).
    for (int f = 1; f <= 12; ++f) k[std::string("f") += std::to_string(f)] = 0;
    return k;
  }();
  return keys;
}

// Snapshot names stay inside the output directory: no separator, no "." or "..".
bool SafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

}  // namespace

Status ParseScript(std::string_view text, Script& script) {
  int line = 1;
  std::size_t lineStart = 0;
  std::size_t at = 0;
  // The names of the markers met since the last key: each is kept once.
  std::unordered_set<std::string_view> namesAtThisWait;
  const auto fail = [&](std::size_t where, const std::string& what) {
    return Status::Failure("line " + std::to_string(line) + ", column " + std::to_string(where - lineStart + 1) +
                           ": " + what);
  };
  script.keys.reserve(script.keys.size() + text.size());  // a key takes at least one character
  const auto key = [&](std::uint8_t code) {
    script.keys += static_cast<char>(code);
    if (!namesAtThisWait.empty()) namesAtThisWait.clear();
  };
  while (at < text.size()) {
    const char c = text[at];
    ++script.charactersScanned;
    if (c == '\n' || c == '\r') {
      if (c == '\n') {
        ++line;
        lineStart = at + 1;
      }
      ++at;
      continue;
    }
    if (c == '{' && at + 1 < text.size() && text[at + 1] == '{') {
      key('{');
      at += 2;
      continue;
    }
    if (c == '{') {
      // The brace form ends at the next '}'; a line end or the end of the
      // text before it leaves it unclosed. Only its own characters are read.
      std::size_t close = at + 1;
      while (close < text.size() && text[close] != '}' && text[close] != '\n') ++close;
      script.charactersScanned += std::min(close + 1, text.size()) - (at + 1);
      if (close >= text.size() || text[close] != '}') return fail(at, "unclosed {");
      const std::string_view word = text.substr(at + 1, close - at - 1);
      if (word.substr(0, 5) == "snap ") {
        const std::string_view name = word.substr(5);
        if (!SafeName(name)) return fail(at, "a snapshot name must not be empty, \".\", \"..\" or hold a slash");
        if (namesAtThisWait.insert(name).second) script.snaps.push_back({script.keys.size(), std::string(name)});
      } else if (auto it = NamedKeys().find(word); it != NamedKeys().end()) {
        key(it->second);
      } else {
        return fail(at, "unknown key {" + std::string(word) + "}");
      }
      at = close + 1;
      continue;
    }
    const std::size_t from = at;
    key(UnicodeToCp437(DecodeUtf8(text, at)));
    script.charactersScanned += at - from - 1;
  }
  return Status();
}

void ScriptBackend::WriteSnaps(const Surface& screen, std::size_t lastKey, bool alsoFinal) {
  std::vector<const std::string*> names;
  std::unordered_set<std::string_view> seen;
  for (; nextSnap_ < script_.snaps.size() && script_.snaps[nextSnap_].beforeKey <= lastKey; ++nextSnap_) {
    const std::string& name = script_.snaps[nextSnap_].name;
    if (seen.insert(name).second) names.push_back(&name);
  }
  static const std::string kFinal = "final";
  if (alsoFinal && seen.insert(kFinal).second) names.push_back(&kFinal);
  if (names.empty()) return;
  const Snapshot snapshot = TakeSnapshot(screen);
  for (const std::string* name : names) {
    if (Status written = WriteSnapshot(snapshot, outDir_, *name); !written.ok()) throw SnapshotError(written.message());
    ++written_;
  }
}

std::uint8_t ScriptBackend::WaitKey(const Surface& screen) {
  const bool ran = nextKey_ >= script_.keys.size();
  WriteSnaps(screen, nextKey_, ran);
  if (ran) {
    std::fprintf(stderr, "script ended\n");
    throw ProgramEnd{};
  }
  return static_cast<std::uint8_t>(script_.keys[nextKey_++]);
}

void ScriptBackend::ProgramEnded(const Surface& screen) {
  // Snapshot markers after the last key still describe this final screen.
  WriteSnaps(screen, script_.keys.size(), true);
  std::fprintf(stderr, "program ended\n");
}

}  // namespace zelvora
