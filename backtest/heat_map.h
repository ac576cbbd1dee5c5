// The heat map of a sweep: the ranking figure over two parameter axes (the
// best over the third), drawn as a true-colour PNG with the program's 8x16
// font: labelled axes with the parameter values, a colour legend with profit
// values, losses red, gains green, and the best cell framed in yellow.
// Filled as the sweep goes; written by the command line with --heatmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/output_file.h"
#include "backtest/parameter_grid.h"
#include "backtest/ranking.h"

namespace zelvora::backtest {

// An axis may hold this many values at most (a cell is at least a pixel).
constexpr std::size_t kMostHeatMapValues = 720;

class HeatMap {
 public:
  // axisA across, axisB up: 0 x, 1 y, 2 z.
  HeatMap(const Grid& grid, int axisA, int axisB, RankingRule rule = {});
  void Offer(const ComboResult& result);

  // The best result of cell (a, b), or nullptr when no combination fell in it.
  const ComboResult* Cell(std::size_t a, std::size_t b) const;

  // `title` is the first line of the picture (data set and range). Writes
  // and commits `file`; false with `error` set when it cannot be written.
  bool WritePng(OutputFile& file, const std::string& title, std::string& error) const;

 private:
  const Grid& grid_;
  int axisA_, axisB_;
  RankingRule rule_;
  std::size_t countA_, countB_;
  std::vector<ComboResult> cells_;
  std::vector<bool> filled_;
};

}  // namespace zelvora::backtest
