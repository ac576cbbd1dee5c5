// Counts, the instruction set's name and the edge warning.
#include "backtest/run_summary.h"

#include <algorithm>

#include "backtest/csv_output.h"

namespace zelvora::backtest {

// Only a count of exactly 1 takes the singular: 0 gives "0 combinations".
std::string Counted(std::uint64_t count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string InstructionSetName(const char* target) {
  const std::string name = target;
  // rfind at position 0 tests for the prefix, so a name starting with AVX3 keeps the rest of its
  // text after "AVX-512".
  if (name.rfind("AVX3", 0) == 0) return "AVX-512" + name.substr(4);
  return name;
}

std::string EdgeWarning(const Grid& grid, const ComboResult& best) {
  const std::pair<const std::vector<float>*, float> axes[] = {
      {&grid.x, best.x}, {&grid.y, best.y}, {&grid.z, best.z}};
  std::string edges;
  for (int a = 0; a < 3; ++a) {
    const std::vector<float>& values = *axes[a].first;
    // An axis of one value, or of values that are all equal, has no edge to report.
    if (values.size() < 2) continue;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    if (*lo == *hi) continue;
    const float v = axes[a].second;
    // The best value must equal the lowest or highest exactly: x {1, 2, 3} with a best x of 3
    // gives "x 3 is the highest x given".
    const char* side = v == *lo ? "lowest" : v == *hi ? "highest" : nullptr;
    if (side == nullptr) continue;
    const char letter = "xyz"[a];
    edges += std::string(edges.empty() ? "" : ", ") + letter + " " + RealText(v) + " is the " +
             side + " " + letter + " given";
  }
  if (edges.empty()) return "";
  return "the best lies on the edge of the grid (" + edges +
         "); a better one may lie beyond it";
}

}  // namespace zelvora::backtest
