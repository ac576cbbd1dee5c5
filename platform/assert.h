// ZELVORA_ASSERT(condition): a contract of Zelvora's own code, checked in
// Debug and sanitizer builds (where CMake defines ZELVORA_ASSERTIONS) and
// compiled to nothing elsewhere. A failure prints the condition and where it
// is, then aborts. Input from users and files is never asserted: it is checked
// and reported (docs/errors.md).
#pragma once

#if defined(ZELVORA_ASSERTIONS) && ZELVORA_ASSERTIONS

namespace zelvora {
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);
}  // namespace zelvora

#define ZELVORA_ASSERT(condition) \
  ((condition) ? (void)0 : ::zelvora::AssertionFailed(#condition, __FILE__, __LINE__))

#else

// The condition is still compiled (so it cannot rot), never evaluated.
#define ZELVORA_ASSERT(condition) ((void)sizeof(!(condition)))

#endif
