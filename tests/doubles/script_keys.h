// The fake back end of tests and benchmarks: hands out the characters of a
// string as key presses and ends the program when none are left.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/console.h"

namespace zelvora::testing {

class ScriptKeys : public Backend {
 public:
  explicit ScriptKeys(std::string keys = {}) : keys_(std::move(keys)) {}
  // Replaces the keys still to come.
  void Type(std::string keys) { keys_ = std::move(keys), next_ = 0; }
  // Hands out the same keys again from the first.
  void Rewind() { next_ = 0; }
  std::size_t left() const { return keys_.size() - next_; }

  std::uint8_t WaitKey(const Surface&) override {
    if (next_ >= keys_.size()) throw ProgramEnd{};
    return static_cast<std::uint8_t>(keys_[next_++]);
  }
  void ProgramEnded(const Surface&) override {}

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

}  // namespace zelvora::testing
