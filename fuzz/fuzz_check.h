// What every fuzz target asserts with: a property that does not hold aborts,
// and libFuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

inline void Check(bool ok) {
  if (!ok) std::abort();
}
