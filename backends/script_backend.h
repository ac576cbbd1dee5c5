// The script back end of zelvora-headless.
// Supports: keys from a script file, snapshots ({snap NAME}) as PNG and text
// dump, the final snapshot when the script runs out or the program ends.
// Lacks: any display, timing, and keys beyond those the script syntax names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/status.h"

namespace zelvora {

// A parsed script, one byte a key so that a long script stays small.
struct Script {
  struct Snap {
    std::size_t beforeKey;  // taken at the wait that consumes key `beforeKey`
    std::string name;
  };
  std::string keys;         // the character each key delivers, 0 for keys with none
  std::vector<Snap> snaps;  // in script order; a name appears once per wait
  // Characters the parser examined, so that tests can bound its work.
  std::size_t charactersScanned = 0;
};

// Parses a script; false with a message naming the line and column. Linear in
// the length of the text, whatever its lines hold.
// The keys read before a fault stay in `script`, with the characters scanned.
Status ParseScript(std::string_view text, Script& script);

// A snapshot could not be written; main reports it and exits 1.
class SnapshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptBackend : public Backend {
 public:
  ScriptBackend(Script script, std::filesystem::path outDir)
      : script_(std::move(script)), outDir_(std::move(outDir)) {}

  // Throws SnapshotError when a snapshot cannot be written.
  std::uint8_t WaitKey(const Surface& screen) override;
  void ProgramEnded(const Surface& screen) override;

  // Snapshots written so far (a PNG and a text dump each), for tests.
  std::size_t snapshotsWritten() const { return written_; }

 private:
  // Writes the markers up to key `lastKey`, then `alsoFinal` if set: each name
  // once, the picture encoded once.
  void WriteSnaps(const Surface& screen, std::size_t lastKey, bool alsoFinal);

  Script script_;
  std::size_t nextKey_ = 0;
  std::size_t nextSnap_ = 0;
  std::size_t written_ = 0;
  std::filesystem::path outDir_;
};

}  // namespace zelvora
