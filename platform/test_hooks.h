// Fault injection for the tests: kill points, a full disk, an interrupt, and
// an observer of the file calls. It exists only in a build configured with
// -DZELVORA_TEST_HOOKS=ON (the developers' and CI's test builds); a build
// without it (Release, a packager's, what users install) compiles none of it,
// not even the names of the variables, so no environment can change what an
// installed program does.
//
// A new hook is one line where the fault is to happen:
//
//   static const int failAt = ZELVORA_TEST_HOOK_NUMBER("ZELVORA_FOLDER_WHAT_AT");
//   if (failAt > 0 && ++count == failAt) ...;   // the compiler drops it without hooks
//
// and the tests that set the variable start with ZELVORA_REQUIRE_TEST_HOOKS()
// (tests/test_hooks.h). Name the variable ZELVORA_<FOLDER>_<WHAT> and list it
// in docs/errors.md.
#pragma once

#if defined(ZELVORA_TEST_HOOKS) && ZELVORA_TEST_HOOKS

#include <functional>
#include <string>

namespace zelvora::test_hooks {

// The whole number in environment variable `name`; 0 when unset or no number.
int EnvironmentNumber(const char* name);

// Called by the file module after each call that makes a file durable or moves
// it: ("write", temporary), ("fsync", file), ("rename", "from -> to"),
// ("fsync-directory", directory), ("unlink", file). Empty: nothing is called.
using FileCallObserver = std::function<void(const std::string& call, const std::string& path)>;
void ObserveFileCalls(FileCallObserver observer);
void FileCall(const std::string& call, const std::string& path);

}  // namespace zelvora::test_hooks

#define ZELVORA_TEST_HOOK_NUMBER(name) (::zelvora::test_hooks::EnvironmentNumber(name))
#define ZELVORA_TEST_FILE_CALL(call, path) (::zelvora::test_hooks::FileCall((call), (path)))

#else

#define ZELVORA_TEST_HOOK_NUMBER(name) 0
#define ZELVORA_TEST_FILE_CALL(call, path) ((void)0)

#endif
