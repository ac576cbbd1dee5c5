// The heat map of a sweep: the ranking's best over two parameter axes (the
// best over the third), drawn as a true-colour PNG with the program's 8x16
// font. Beside the map of total+open, a second map of the same cells shows
// which value of the third parameter won each cell. Both are legible for any
// grid shape up to kMostHeatMapValues values an axis, a single value
// included; the colours are told apart by readers with any colour vision
// (losses orange, gains purple, the third parameter from dark blue to
// yellow), and the best cell is framed in black and white, which shows on
// every colour. Filled as the sweep goes; written by the command line with
// --heatmap.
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

struct HeatMapColour {
  std::uint8_t r, g, b;
};

// The colour of a figure t times the map's largest magnitude, t in -1..1:
// orange for losses, a light grey for 0, purple for gains.
HeatMapColour FigureColour(double t);
// The colour of the k-th of n values of the third parameter, dark blue for
// the first through green to yellow for the last.
HeatMapColour ThirdColour(std::size_t k, std::size_t n);

class HeatMap {
 public:
  // axisA across, axisB up: 0 x, 1 y, 2 z.
  HeatMap(const Grid& grid, int axisA, int axisB, RankingRule rule = {});
  void Offer(const ComboResult& result);

  // The best result of cell (a, b), or nullptr when no combination fell in it.
  const ComboResult* Cell(std::size_t a, std::size_t b) const;

  // `title` is the first line of the picture (data set and range). Writes
  // and commits `file`; fails when it cannot be written.
  Status WritePng(OutputFile& file, const std::string& title) const;

  const Grid& grid() const { return grid_; }
  int axisA() const { return axisA_; }
  int axisB() const { return axisB_; }
  const RankingRule& rule() const { return rule_; }

 private:
  const Grid& grid_;
  int axisA_, axisB_;
  RankingRule rule_;
  std::size_t countA_, countB_;
  std::vector<ComboResult> cells_;
  std::vector<bool> filled_;
};

}  // namespace zelvora::backtest
