// How zelvora-import's commands speak: every message on standard error starts
// with the program's name; a refusal is exit status 1, a bad command line 2.
#pragma once

#include <cstdio>
#include <string>

#include "platform/status.h"

namespace zelvora::importer {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

inline void Say(const std::string& message) { std::fprintf(stderr, "zelvora-import: %s\n", message.c_str()); }

inline int Usage(const std::string& message) {
  std::fprintf(stderr, "zelvora-import: %s\nTry 'zelvora-import --help'.\n", message.c_str());
  return kUsage;
}

inline int Failed(const std::string& message) {
  Say(message);
  return kFailed;
}
inline int Failed(const Status& failure) { return Failed(failure.message()); }

}  // namespace zelvora::importer
