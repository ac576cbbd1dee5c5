// A test that sets a fault-injection hook (platform/test_hooks.h) runs only in
// a build that has the hooks; elsewhere it is skipped, saying why.
#pragma once

#include <gtest/gtest.h>

#include "platform/test_hooks.h"

#if defined(ZELVORA_TEST_HOOKS) && ZELVORA_TEST_HOOKS
#define ZELVORA_REQUIRE_TEST_HOOKS() ((void)0)
#else
#define ZELVORA_REQUIRE_TEST_HOOKS() GTEST_SKIP() << "needs a build with -DZELVORA_TEST_HOOKS=ON"
#endif
