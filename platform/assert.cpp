// The end of a broken contract.
#include "platform/assert.h"

#include <cstdio>
#include <cstdlib>

namespace zelvora {

void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: Zelvora's contract broken: ZELVORA_ASSERT(%s)\n", file, line, condition);
  std::abort();
}

}  // namespace zelvora
