// ZELVORA_ASSERT: where contracts are checked (Debug and sanitizer builds) a
// broken one stops the program naming the condition and its place; elsewhere
// the condition is compiled but never run.
#include <gtest/gtest.h>

#include "platform/assert.h"
#include "platform/status.h"

namespace zelvora {
namespace {

TEST(Contracts, ABrokenOneStopsTheProgramWhereContractsAreChecked) {
  const Result<int> failed = Status::Failure("no number");
#if defined(ZELVORA_ASSERTIONS) && ZELVORA_ASSERTIONS
  // A Result's value asked for after a failure: a bug of the caller.
  EXPECT_DEATH((void)failed.value(), "status\\.h:[0-9]+: Zelvora's contract broken: ZELVORA_ASSERT\\(ok\\(\\)\\)");
#else
  int evaluated = 0;
  ZELVORA_ASSERT(++evaluated > 0);
  EXPECT_EQ(evaluated, 0);
  EXPECT_FALSE(failed.ok());
#endif
}

}  // namespace
}  // namespace zelvora
