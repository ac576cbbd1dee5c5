// The test hooks' state; compiled only into a build with ZELVORA_TEST_HOOKS.
#include "platform/test_hooks.h"

#include <cstdlib>
#include <utility>

namespace zelvora::test_hooks {
namespace {

FileCallObserver& Observer() {
  static FileCallObserver observer;
  return observer;
}

}  // namespace

int EnvironmentNumber(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : 0;
}

void ObserveFileCalls(FileCallObserver observer) { Observer() = std::move(observer); }

void FileCall(const std::string& call, const std::string& path) {
  if (Observer()) Observer()(call, path);
}

}  // namespace zelvora::test_hooks
