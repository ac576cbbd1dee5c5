// The sweep over threads. Workers take chunks in order from a counter, run
// them through the lanes and hand them in; whoever hands in the chunk that is
// due next delivers every due chunk to the consumer. A worker does not start a
// chunk far ahead of the next due one, which bounds the memory.
#include "backtest/sweep.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvora::backtest {
namespace {

// About a million lane-days a chunk, and at least 512 combinations: progress
// and balance without overhead (a long range's chunk would otherwise be a
// couple of groups, each paying the run's setup over every day).
std::uint64_t ChunkSize(const PreparedDays& days) {
  const std::uint64_t stepped = std::max<std::uint64_t>(1, days.magnitude.size());
  const std::uint64_t size = std::clamp<std::uint64_t>((1u << 20) / stepped, 512, 8192);
  return size / 64 * 64;  // whole groups of four AVX-512 vectors
}

// The best options.keepBest rows of `rows`, in grid order.
std::vector<ComboResult> KeepBest(const SweepOptions& options, const std::vector<ComboResult>& rows) {
  TopK best(options.keepBest, options.ranking);
  for (const ComboResult& r : rows) best.Offer(r);
  std::vector<ComboResult> kept = best.Sorted();
  std::sort(kept.begin(), kept.end(),
            [](const ComboResult& a, const ComboResult& b) { return a.index < b.index; });
  return kept;
}

// The rows of combinations begin..end - 1 to hand in; `out` is the worker's
// buffer, kept from chunk to chunk when only the best rows are handed in.
std::vector<ComboResult> RunChunk(const PreparedDays& days, const Grid& grid,
                                  const SweepOptions& options, std::uint64_t begin,
                                  std::uint64_t end, std::vector<ComboResult>& out) {
  const std::size_t count = static_cast<std::size_t>(end - begin);
  std::vector<float> x(count), y(count), z(count);
  // The axes' places, counted on rather than divided out for each combination.
  std::size_t xi = static_cast<std::size_t>(begin / (grid.y.size() * grid.z.size()));
  std::size_t yi = static_cast<std::size_t>(begin / grid.z.size() % grid.y.size());
  std::size_t zi = static_cast<std::size_t>(begin % grid.z.size());
  for (std::size_t i = 0; i < count; ++i) {
    x[i] = grid.x[xi];
    y[i] = grid.y[yi];
    z[i] = grid.z[zi];
    if (++zi == grid.z.size()) {
      zi = 0;
      if (++yi == grid.y.size()) {
        yi = 0;
        ++xi;
      }
    }
  }
  out.resize(count);
  RunLanes(days, x.data(), y.data(), z.data(), count, out.data(), options.costs, options.allFigures);
  for (std::size_t i = 0; i < count; ++i) out[i].index = begin + i;
  if (options.keepBest != 0 && count > options.keepBest) return KeepBest(options, out);
  return std::move(out);
}

class OrderedSweep {
 public:
  OrderedSweep(const PreparedDays& days, const Grid& grid, const SweepOptions& options,
               const ChunkConsumer& consume)
      : days_(days), grid_(grid), options_(options), consume_(consume),
        chunkSize_(ChunkSize(days)),
        chunks_((options.end - options.begin + chunkSize_ - 1) / chunkSize_),
        maxAhead_(4 * std::max(1u, options.threads)) {}

  // A failure in any thread (out of memory, a thread that cannot start) stops
  // every thread and is thrown again here, so that the caller unwinds and
  // removes its unfinished files.
  bool Run() {
    const unsigned threads = std::max(1u, options_.threads);
    if (threads == 1) {
      Work();
    } else {
      std::vector<std::thread> workers;
      try {
        for (unsigned t = 0; t < threads; ++t) workers.emplace_back([this] { Work(); });
      } catch (...) {
        Abort(std::current_exception());
      }
      for (std::thread& w : workers) w.join();
    }
    if (failure_) std::rethrow_exception(failure_);
    return nextDue_ == chunks_;
  }

 private:
  bool Stopped() const { return options_.stop != nullptr && options_.stop->load(); }

  void Abort(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = failure;
    aborted_ = true;
    due_.notify_all();
  }

  void Work() {
    try {
      WorkChunks();
    } catch (...) {
      Abort(std::current_exception());
    }
  }

  void WorkChunks() {
    std::vector<ComboResult> rows;
    while (!Stopped() && !aborted_.load()) {
      const std::uint64_t chunk = nextTaken_.fetch_add(1);
      if (chunk >= chunks_) return;
      {
        std::unique_lock lock(mutex_);
        due_.wait(lock, [&] { return chunk < nextDue_ + maxAhead_ || aborted_; });
        if (aborted_) return;
      }
      const std::uint64_t begin = options_.begin + chunk * chunkSize_;
      const std::uint64_t end = std::min(begin + chunkSize_, options_.end);
      HandIn(chunk, RunChunk(days_, grid_, options_, begin, end, rows), end - begin);
    }
    // Stopped: wake those waiting for a chunk that will never be handed in.
    std::lock_guard lock(mutex_);
    aborted_ = true;
    due_.notify_all();
  }

  void HandIn(std::uint64_t chunk, std::vector<ComboResult>&& rows, std::uint64_t combinations) {
    std::unique_lock lock(mutex_);
    pending_.emplace(chunk, Chunk{std::move(rows), combinations});
    if (delivering_) return;
    delivering_ = true;
    while (!pending_.empty() && pending_.begin()->first == nextDue_) {
      Chunk due = std::move(pending_.begin()->second);
      pending_.erase(pending_.begin());
      lock.unlock();
      consume_(due.rows, due.combinations);
      lock.lock();
      ++nextDue_;
      due_.notify_all();
    }
    delivering_ = false;
  }

  const PreparedDays& days_;
  const Grid& grid_;
  const SweepOptions& options_;
  const ChunkConsumer& consume_;
  const std::uint64_t chunkSize_;
  const std::uint64_t chunks_;
  const std::uint64_t maxAhead_;
  std::atomic<std::uint64_t> nextTaken_{0};
  std::mutex mutex_;
  std::condition_variable due_;
  struct Chunk {
    std::vector<ComboResult> rows;
    std::uint64_t combinations;
  };
  std::map<std::uint64_t, Chunk> pending_;
  std::uint64_t nextDue_ = 0;
  bool delivering_ = false;
  std::atomic<bool> aborted_{false};
  std::exception_ptr failure_;
};

}  // namespace

bool Sweep(const PreparedDays& days, const Grid& grid, const SweepOptions& options,
           const ChunkConsumer& consume) {
  if (options.end <= options.begin) return true;
  return OrderedSweep(days, grid, options, consume).Run();
}

void ShareOf(std::uint64_t size, std::uint64_t k, std::uint64_t n, std::uint64_t& begin,
             std::uint64_t& end) {
  const unsigned __int128 s = size;
  begin = static_cast<std::uint64_t>(s * (k - 1) / n);
  end = static_cast<std::uint64_t>(s * k / n);
}

}  // namespace zelvora::backtest
