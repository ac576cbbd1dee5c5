// The script back end of zelvora-headless.
// Supports: keys from a script file, snapshots ({snap NAME}) as PNG and text
// dump, the final snapshot when the script runs out or the program ends.
// Lacks: any display, timing, and keys beyond those the script syntax names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace zelvora {

struct ScriptStep {
  std::uint8_t key = 0;  // the character delivered, 0 for keys with none
  std::string snap;      // non-empty: write a snapshot of that name, no key
};

// Parses a script; false with a message naming the line and column.
bool ParseScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);

class ScriptBackend : public Backend {
 public:
  ScriptBackend(std::vector<ScriptStep> steps, std::filesystem::path outDir)
      : steps_(std::move(steps)), outDir_(std::move(outDir)) {}

  std::uint8_t WaitKey(const Surface& screen) override;
  void ProgramEnded(const Surface& screen) override;

 private:
  void WritePendingSnaps(const Surface& screen);
  void Write(const Surface& screen, const std::string& name);

  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::filesystem::path outDir_;
};

}  // namespace zelvora
