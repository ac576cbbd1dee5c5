// The lines a run writes on standard error beside its table: what ran, how
// long it took, and a warning when the best combination sits on the edge of
// the grid, where a better one may lie beyond it. Used by a run and by the
// merging of shards.
#pragma once

#include <cstdint>
#include <string>

#include "backtest/combo_result.h"
#include "backtest/parameter_grid.h"

namespace zelvora::backtest {

// "1 combination", "3 combinations": a count with its noun, singular for 1.
std::string Counted(std::uint64_t count, const std::string& singular, const std::string& plural);

// The instruction set as the man page names it: "AVX-512" for Highway's AVX3.
std::string InstructionSetName(const char* target);

// "the best lies on the edge of the grid: x 5 is the highest x given, ..." for
// every axis of more than one value whose highest or lowest value the best
// has; "" when none.
std::string EdgeWarning(const Grid& grid, const ComboResult& best);

}  // namespace zelvora::backtest
