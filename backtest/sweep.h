// The sweep: every combination of a grid (or one shard of it) over one range
// of records, spread over threads in chunks, each chunk through the SIMD
// lanes. Finished chunks reach the consumer in grid order, one at a time, so
// CSV rows can be written as they come, and only a few chunks wait in memory.
// Called by the command line for the sweep and for each walk-forward segment.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "backtest/combo_result.h"
#include "backtest/parameter_grid.h"
#include "backtest/ranking.h"
#include "backtest/simd_lanes.h"

namespace zelvora::backtest {

struct SweepOptions {
  unsigned threads = 1;
  std::uint64_t begin = 0;  // the share of the grid: combinations begin..end - 1
  std::uint64_t end = 0;
  const std::atomic<bool>* stop = nullptr;  // set (e.g. by Ctrl-C) to stop early
  TradeCosts costs;  // what each closed trade costs, and percent figures
  // False: only the summary's figures (trades, long and short profit, the
  // open position), enough to rank by total + open, in about two thirds of
  // the time; the other figures stay 0.
  bool allFigures = true;
  // Above 0: only the best `keepBest` rows of each chunk by `ranking` reach
  // the consumer, still in grid order; for a consumer that keeps the best
  // rows alone (each of the grid's best K is among its chunk's best K), so
  // that a million rows need not be handed over one by one.
  std::size_t keepBest = 0;
  RankingRule ranking;
};

// Receives the results of a chunk of consecutive combinations, in grid order,
// and how many combinations the chunk held (more than the rows with
// keepBest).
using ChunkConsumer = std::function<void(std::span<const ComboResult> rows, std::uint64_t combinations)>;

// False when stopped before the end.
bool Sweep(const PreparedDays& days, const Grid& grid, const SweepOptions& options,
           const ChunkConsumer& consume);

// The deterministic share K of N (1-based): a contiguous block of the grid
// order, so that the shards' rows, put one after another, are the whole grid's.
void ShareOf(std::uint64_t size, std::uint64_t k, std::uint64_t n, std::uint64_t& begin,
             std::uint64_t& end);

}  // namespace zelvora::backtest
