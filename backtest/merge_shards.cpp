// The merge: shard lines checked against each other, then every row read
// back, checked and offered to the same results a run makes.
#include "backtest/merge_shards.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backtest/backtest_jobs.h"
#include "backtest/csv_output.h"
#include "backtest/heat_map.h"
#include "backtest/progress.h"
#include "backtest/shard_header.h"
#include "backtest/sweep.h"
#include "backtest/sweep_results.h"

namespace zelvora::backtest {
namespace {

// One line at a time, with its line end, from a file of any size.
class LineReader {
 public:
  // Opens in binary mode. On failure it returns a SystemFailure carrying the path, the strerror
  // text and errno.
  Status Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return Status::SystemFailure(path + ": " + std::strerror(errno), errno);
    return Status();
  }
  // Frees the buffer that getline grew across all calls, and closes the file only if Open
  // succeeded.
  ~LineReader() {
    std::free(buffer_);
    if (file_ != nullptr) std::fclose(file_);
  }
  // False at the end of the file.
  bool Next(std::string_view& line) {
    // POSIX getline grows buffer_ as needed and updates capacity_. It returns the byte count,
    // including the '\n' when there is one, or -1 at end of file or on error.
    const ssize_t got = getline(&buffer_, &capacity_, file_);
    if (got < 0) return false;
    // The view points into buffer_, so the next call to Next invalidates it.
    line = std::string_view(buffer_, static_cast<std::size_t>(got));
    return true;
  }
  // After Next returns false, this tells a read error apart from a clean end of file.
  bool failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// One shard's file, its parsed first line, and, once CollectSets has run, the half-open work range
// [begin, end) and the range of data sets [firstSet, setEnd) it covers.
struct ShardFile {
  std::string path;
  ShardHeader header;
  std::uint64_t begin = 0, end = 0;        // its share of the work
  std::size_t firstSet = 0, setEnd = 0;    // the data sets it ran
};

// More data sets than any listing holds: a shard line that claims more is
// damaged, and the merge would not hold their rows in memory.
constexpr std::uint64_t kMostSets = 10'000'000;

// Builds the option text for one axis: "xyz"[axis] picks the letter, so axis 2 with spec S gives
// "--z S". axis must be 0, 1 or 2.
std::string SpecText(int axis, const std::string& spec) {
  return std::string("--") + "xyz"[axis] + " " + spec;
}

// Compares bit patterns, not values, so 0.0 and -0.0 differ and a NaN equals its own bits.
bool SameValues(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The grid the shard line gives, or why it gives none.
Result<Grid> GridOf(const ShardFile& f) {
  // Each of the three specs is parsed separately. The first one that fails names the file and the
  // axis, e.g. "--y ...".
  Grid grid;
  const std::string* specs[] = {&f.header.x, &f.header.y, &f.header.z};
  std::vector<float>* axes[] = {&grid.x, &grid.y, &grid.z};
  for (int a = 0; a < 3; ++a) {
    Result<std::vector<float>> values = ParseGridSpec(*specs[a]);
    if (!values.ok()) {
      return values.status().Prefixed(f.path + ": its shard line's grid " + SpecText(a, *specs[a]) +
                                      " is not a grid: ");
    }
    *axes[a] = std::move(values).value();
  }
  return grid;
}

// Every shard line against the first: 0 or an exit status.
int CheckAgreement(const std::vector<ShardFile>& files, const Grid& grid) {
  // The first file is the reference. It is also compared with itself, which always passes.
  const ShardFile& a = files.front();
  const ShardHeader& h = a.header;
  for (const ShardFile& f : files) {
    const ShardHeader& g = f.header;
    const std::string both = a.path + " and " + f.path;
    if (g.version != h.version) {
      return Fail(kDataError, a.path + " was written by zelvora-backtest " + h.version + " and " +
                                f.path + " by " + g.version + "; run every shard with one version");
    }
    if (g.shards != h.shards) {
      return Fail(kDataError, both + " belong to different splits (" + std::to_string(h.shards) +
                                " and " + std::to_string(g.shards) + " shards)");
    }
    if (g.top != h.top) {
      // A top of 0 marks a whole CSV; anything else marks a best-rows file.
      const auto kind = [](std::uint64_t top) {
        return top == 0 ? std::string("every row of its shard")
                        : "each data set's best " + std::to_string(top) + " rows";
      };
      return Fail(kDataError, a.path + " holds " + kind(h.top) + " and " + f.path + " " + kind(g.top) +
                                "; merge files of one kind");
    }
    if (g.setCount != h.setCount || g.names != h.names) {
      return Fail(kDataError, both + " are shards of sweeps over different data sets (" +
                                std::to_string(h.setCount) + " and " + std::to_string(g.setCount) +
                                " named)");
    }
    // Grids are compared by their parsed values, not their spec text. Two specs written
    // differently that expand to the same values therefore agree.
    const Result<Grid> read = GridOf(f);
    if (!read.ok()) return Fail(kDataError, read.message());
    const Grid& other = read.value();
    if (!SameValues(other.x, grid.x) || !SameValues(other.y, grid.y) || !SameValues(other.z, grid.z)) {
      return Fail(kDataError, both + " are shards of different grids (--x " + h.x + " --y " + h.y +
                                " --z " + h.z + " and --x " + g.x + " --y " + g.y + " --z " + g.z + ")");
    }
    if (g.window != h.window) {
      return Fail(kDataError, both + " are shards of different ranges (" + h.window + " and " +
                                g.window + ")");
    }
    if (g.options != h.options) {
      return Fail(kDataError, both + " are shards run with different options (" + h.options +
                                " and " + g.options + ")");
    }
  }
  return 0;
}

// Sorts the files by shard and finds a missing or repeated one.
int CheckCompleteness(std::vector<ShardFile>& files) {
  // stable_sort keeps command-line order among equal shard numbers, so a duplicate is reported
  // with its two paths in the order they were given.
  std::stable_sort(files.begin(), files.end(), [](const ShardFile& a, const ShardFile& b) {
    return a.header.shard < b.header.shard;
  });
  // The first file's count stands for all of them, because CheckAgreement has already required
  // every file to have the same count.
  const std::uint64_t n = files.front().header.shards;
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].header.shard == files[i - 1].header.shard) {
      return Fail(kDataError, "shard " + std::to_string(files[i].header.shard) + " of " +
                                std::to_string(n) + " is given twice: " + files[i - 1].path +
                                " and " + files[i].path);
    }
  }
  // Walks the sorted, now distinct, shard numbers from 1 and stops at the first gap. With n 4 and
  // shards 1, 2, 4, expected stops at 3 and shard 3 is reported missing. With 1 to 4 present it
  // reaches 5, past n.
  std::uint64_t expected = 1;
  for (const ShardFile& f : files) {
    if (f.header.shard != expected) break;
    ++expected;
  }
  if (expected <= n) {
    return Fail(kDataError, "shard " + std::to_string(expected) + " of " + std::to_string(n) +
                              " is missing; give the files of all " + std::to_string(n) + " shards");
  }
  return 0;
}

// The data sets of the whole sweep from the shards that ran them, each range
// and digest the same wherever a data set was split. 0 or an exit status.
int CollectSets(std::vector<ShardFile>& files, std::uint64_t gridSize, std::vector<ShardSet>& sets,
                std::vector<std::string>& sources) {
  // The count is bounded before assign so that a damaged header cannot make the merge allocate
  // without limit.
  const std::uint64_t setCount = files.front().header.setCount;
  if (setCount > kMostSets) {
    return Fail(kDataError, files.front().path + ": its shard line names " + std::to_string(setCount) +
                              " data sets, more than a merge can hold");
  }
  sets.assign(setCount, ShardSet{});
  sources.assign(setCount, std::string());
  for (ShardFile& f : files) {
    // ShareOf gives this shard its [begin, end) of the gridSize*setCount work items. Work item w
    // is combination w % gridSize of data set w / gridSize.
    ShareOf(gridSize * setCount, f.header.shard, f.header.shards, f.begin, f.end);
    const std::uint64_t first = f.begin / gridSize;
    // The number of data sets the range overlaps. With gridSize 100, begin 150 and end 320: first
    // is 1, (319 / 100) - 1 + 1 is 3, so sets 1 to 3. An empty share touches none.
    const std::uint64_t touched = f.end == f.begin ? 0 : (f.end - 1) / gridSize - first + 1;
    if (f.header.sets.size() != touched) {
      return Fail(kDataError, f.path + ": its shard line names " + std::to_string(f.header.sets.size()) +
                                " data sets where its share of the work covers " +
                                std::to_string(touched));
    }
    // A whole CSV must hold exactly one row per work item. Best-rows files are only checked
    // against their announced count while reading.
    if (f.header.top == 0 && f.header.rows != f.end - f.begin) {
      return Fail(kDataError, f.path + ": its shard line announces " + std::to_string(f.header.rows) +
                                " rows where its share of the work holds " +
                                std::to_string(f.end - f.begin));
    }
    f.firstSet = static_cast<std::size_t>(first);
    f.setEnd = static_cast<std::size_t>(first + touched);
    for (std::uint64_t k = 0; k < touched; ++k) {
      const ShardSet& s = f.header.sets[k];
      ShardSet& known = sets[first + k];
      // The first shard to cover a data set records it. Any later shard that also ran part of that
      // set must match it in name, records, dates and digest.
      if (sources[first + k].empty()) {
        known = s;
        sources[first + k] = f.path;
      } else if (s.name != known.name || s.from != known.from || s.to != known.to ||
                 s.fromDate != known.fromDate || s.toDate != known.toDate || s.digest != known.digest) {
        return Fail(kDataError, sources[first + k] + " and " + f.path + " ran different data: " +
                                  known.name + " records " + std::to_string(known.from) + "-" +
                                  std::to_string(known.to) + " (digest " + known.digest + ") and " +
                                  s.name + " records " + std::to_string(s.from) + "-" +
                                  std::to_string(s.to) + " (digest " + s.digest + ")");
      }
    }
  }
  return 0;
}

// The place of value `v` on an axis (its first), for rows that are not
// consecutive; the axis size when it is none of its values.
class AxisIndex {
 public:
  // Iterating backwards lets an earlier index overwrite a later one, so a repeated value maps to
  // its first place. Keys are bit patterns, so lookup is exact in the same way SameReal is.
  explicit AxisIndex(const std::vector<float>& values) {
    for (std::size_t i = values.size(); i-- > 0;) at_[Bits(values[i])] = i;
    size_ = values.size();
  }
  std::size_t Of(float v) const {
    const auto it = at_.find(Bits(v));
    return it == at_.end() ? size_ : it->second;
  }

 private:
  static std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  std::map<std::uint32_t, std::size_t> at_;
  std::size_t size_ = 0;
};

bool SameReal(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads one file's rows into `results`; 0 or an exit status.
int ReadRows(const ShardFile& f, const Grid& grid, const std::vector<AxisIndex>& axes,
             const std::vector<ShardSet>& sets, SweepResults& results, Progress& progress,
             std::uint64_t& rowsRead) {
  // Each file is opened afresh; its first line was already parsed in MergeShards and is skipped
  // here.
  LineReader in;
  if (Status opened = in.Open(f.path); !opened.ok()) return Fail(kDataError, opened.message());
  std::string_view line;
  in.Next(line);  // the shard line, read before
  // The header must match kCsvHeader byte for byte, including its line end.
  if (!in.Next(line) || line != std::string(kCsvHeader) + "\n") {
    return Fail(kDataError, f.path + ": its second line is not the CSV header this version writes");
  }
  const std::uint64_t size = grid.Size();
  const bool whole = f.header.top == 0;
  std::uint64_t count = 0;
  std::size_t set = f.firstSet;
  std::string name, written;
  while (in.Next(line)) {
    const std::string where = f.path + " line " + std::to_string(count + 3);
    // A non-negative getline result has at least one byte, so back() is defined. A last line
    // without '\n' means the file stops mid-row.
    if (line.back() != '\n') {
      return Fail(kDataError, where + " is cut short (no line end): the file is truncated");
    }
    // This is checked before parsing, so an overlong file fails at its first extra row.
    if (count == f.header.rows) {
      return Fail(kDataError, where + ": more rows than the " + std::to_string(f.header.rows) +
                                " its shard line announces");
    }
    const std::string_view row = line.substr(0, line.size() - 1);
    std::int32_t from = 0, to = 0;
    ComboResult r;
    written.clear();
    // This is a round trip: the row is parsed, then rewritten, and the rewrite must equal the line
    // exactly. Any other spacing or number format is rejected. If parsing fails, `written` stays
    // empty and cannot match.
    if (ParseCsvRow(row, name, from, to, r)) AppendCsvRow(written, name, from, to, r);
    if (written.size() != line.size() || written != line) {
      return Fail(kDataError, where + " is not a row as zelvora-backtest writes it: " +
                                std::string(row.substr(0, 80)));
    }
    // Whole CSVs hold their share in work order, so the row's place gives its set and combination.
    // With size 100, begin 150 and count 7, work is 157: set 1, index 57.
    if (whole) {
      const std::uint64_t work = f.begin + count;
      set = static_cast<std::size_t>(work / size);
      r.index = work % size;
    } else {
      while (set < f.setEnd && sets[set].name != name) ++set;
      const std::size_t xi = axes[0].Of(r.x), yi = axes[1].Of(r.y), zi = axes[2].Of(r.z);
      if (set == f.setEnd || xi == grid.x.size() || yi == grid.y.size() || zi == grid.z.size()) {
        return Fail(kDataError, where + " is no row of its shard (data set " + name + ", x " +
                                  RealText(r.x) + ", y " + RealText(r.y) + ", z " + RealText(r.z) + ")");
      }
      // This is the grid's order, x outermost and z innermost. With 3 y values, 4 z values and
      // places 1, 2, 3: (1*3 + 2)*4 + 3 = 23.
      r.index = (static_cast<std::uint64_t>(xi) * grid.y.size() + yi) * grid.z.size() + zi;
    }
    const ShardSet& s = sets[set];
    // In both modes the row's name, record range and parameters must match what the data set and
    // the grid give at the derived index. For whole CSVs this is what catches rows out of order.
    if (name != s.name || from != s.from || to != s.to || !SameReal(r.x, grid.X(r.index)) ||
        !SameReal(r.y, grid.Y(r.index)) || !SameReal(r.z, grid.Z(r.index))) {
      return Fail(kDataError, where + " is not the row its place in the shard holds (" + s.name +
                                " records " + std::to_string(s.from) + "-" + std::to_string(s.to) +
                                ", x " + RealText(grid.X(r.index)) + ", y " +
                                RealText(grid.Y(r.index)) + ", z " + RealText(grid.Z(r.index)) + ")");
    }
    results.Offer(set, r);
    // Progress is advanced in steps of 4096 rows, and the remainder is added after the loop.
    if (++count % 4096 == 0) progress.Advance(4096);
  }
  progress.Advance(count % 4096);
  // errno is the one left by the read that failed.
  if (in.failed()) return Fail(kDataError, f.path + ": " + std::strerror(errno));
  // Fewer rows than announced also means the file was cut off.
  if (count != f.header.rows) {
    return Fail(kDataError, f.path + " is truncated: it holds " + std::to_string(count) + " of the " +
                              std::to_string(f.header.rows) + " rows its shard line announces");
  }
  // Rows are added to the shared count only when the whole file has passed.
  rowsRead += count;
  return 0;
}

// --min-trades appears only when it is nonzero, as in "--rank-by NAME --min-trades 5".
std::string RankingText(const RankingRule& r) {
  std::string text = std::string("--rank-by ") + RankByName(r.by);
  if (r.minTrades != 0) text += " --min-trades " + std::to_string(r.minTrades);
  return text;
}

// The ranking of the merge: the shards' own, or the one its command line
// gives (--rank-by and --min-trades, each its default when not given), as
// one run with those options would rank. Whole CSVs hold every row's
// figures, so any ranking can be made from them; best-rows files only the
// one they were kept by. 0 or an exit status.
int TakeRanking(const Options& o, std::uint64_t top, Options& merged) {
  // Without a ranking on the command line, `merged` keeps the rule set for it in MergeShards.
  if (!o.rankingGiven) return 0;
  const RankingRule asked = o.ranking;
  // A best-rows file kept only the rows that were best under its shards' ranking, so a different
  // ranking cannot be rebuilt from it.
  if (top != 0 && (asked.by != merged.ranking.by || asked.minTrades != merged.ranking.minTrades)) {
    return Fail(kUsageError, "these files hold each data set's best " + std::to_string(top) + " rows by " +
                                 RankingText(merged.ranking) + "; they rank only so (" + RankingText(asked) +
                                 " needs the shards' whole CSVs: --shard K/N --csv FILE)");
  }
  merged.ranking = asked;
  return 0;
}

}  // namespace

// Each file's first line is parsed as its shard header before anything else is checked.
int MergeShards(const Options& o) {
  std::vector<ShardFile> files;
  for (const std::string& path : o.names) {
    LineReader in;
    if (Status opened = in.Open(path); !opened.ok()) return Fail(kDataError, opened.message());
    std::string_view line;
    ShardFile f;
    f.path = path;
    // A file that is empty, or whose first line has no '\n', is turned into a failed header, so it
    // gets the same "no shard's CSV" message.
    const Result<ShardHeader> header = in.Next(line) && line.back() == '\n'
                                           ? ParseShardHeader(std::string(line.substr(0, line.size() - 1)))
                                           : Status::Failure("it is empty or its first line is cut short");
    if (!header.ok()) {
      return Fail(kDataError, path + " is no shard's CSV: " + header.message() +
                                " (write shards with --shard K/N --csv FILE or --top-csv FILE)");
    }
    f.header = header.value();
    files.push_back(std::move(f));
  }

  // The grid and the figure options come from the first file. CheckAgreement then requires every
  // other file to match them.
  Options merged = o;
  merged.ranking = RankingRule{};  // the shards' until TakeRanking
  Result<Grid> grid = GridOf(files.front());
  if (!grid.ok()) return Fail(kDataError, grid.message());
  merged.grid = std::move(grid).value();
  if (Status read = ReadFigureOptions(files.front().header.options, merged); !read.ok()) {
    return Fail(kDataError, files.front().path + ": " + read.message());
  }
  // Agreement must come first: CheckCompleteness takes the shard count from the first file, and
  // CollectSets derives every share from one grid and one shard count.
  if (const int status = CheckAgreement(files, merged.grid); status != 0) return status;
  if (const int status = CheckCompleteness(files); status != 0) return status;
  std::vector<ShardSet> sets;
  std::vector<std::string> sources;
  if (const int status = CollectSets(files, merged.grid.Size(), sets, sources); status != 0) {
    return status;
  }

  // What the files allow.
  const std::uint64_t top = files.front().header.top;
  if (const int status = TakeRanking(o, top, merged); status != 0) return status;
  // keep is the number of rows per data set that the table will show.
  const std::size_t keep = TableRowsPerSet(o, sets.size());
  // Best-rows files lack most combinations, so they can only fill the table.
  if (top != 0 && (!o.csvPath.empty() || !o.heatmapPath.empty())) {
    return Fail(kUsageError, "these files hold each data set's best " + std::to_string(top) +
                                 " rows: they give the table only; --csv and --heatmap need "
                                 "the shards' whole CSVs (--shard K/N --csv FILE)");
  }
  if (top != 0 && keep > top) {
    return Fail(kUsageError, "these files hold each data set's best " + std::to_string(top) +
                                 " rows; ask for --top " + std::to_string(top) + " or fewer");
  }
  if (!o.heatmapPath.empty() && sets.size() != 1) {
    return Fail(kUsageError, "--heatmap draws one data set; these shards ran " +
                                 std::to_string(sets.size()));
  }
  if (!o.heatmapPath.empty()) {
    const std::vector<float>* axes[] = {&merged.grid.x, &merged.grid.y, &merged.grid.z};
    for (int axis : {o.axisA, o.axisB}) {
      // Each drawn axis must fit the heat map's limit. The message's 720 is kMostHeatMapValues.
      if (axes[axis]->size() > kMostHeatMapValues) {
        return Fail(kUsageError, std::string("the heat map takes at most 720 values an axis; --") +
                                     "xyz"[axis] + " gives " + std::to_string(axes[axis]->size()));
      }
    }
  }

  // Ranges are listed in set order, so a set's position here is the number that ReadRows passes to
  // Offer.
  std::vector<SetRange> ranges;
  for (const ShardSet& s : sets) ranges.push_back({s.name, s.from, s.to, s.fromDate, s.toDate});
  SweepResults results(merged, std::move(ranges), keep);
  if (Status opened = results.OpenFiles(); !opened.ok()) return Fail(kDataError, opened.message());
  // The axis indexes are built once and shared by every file.
  const std::vector<AxisIndex> axes = {AxisIndex(merged.grid.x), AxisIndex(merged.grid.y),
                                       AxisIndex(merged.grid.z)};
  std::uint64_t rows = 0, total = 0;
  // The progress total uses the announced row counts, which ReadRows then holds each file to.
  for (const ShardFile& f : files) total += f.header.rows;
  Progress progress(total, "merge", o.progress);
  for (const ShardFile& f : files) {
    if (const int status = ReadRows(f, merged.grid, axes, sets, results, progress, rows); status != 0) {
      return status;
    }
  }
  progress.Finish();
  // The table goes to stdout before the output files are written.
  std::fputs(results.Table().c_str(), stdout);
  if (Status written = results.WriteFiles(); !written.ok()) return Fail(kDataError, written.message());
  // The summary goes to stderr and says which outputs files of this kind can give.
  std::fprintf(stderr, "zelvora-backtest: merged %zu shards, %llu rows (%s)\n", files.size(),
               static_cast<unsigned long long>(rows),
               top == 0 ? "whole CSVs: they give the table, --csv and --heatmap"
                        : ("each data set's best " + std::to_string(top) +
                           ": they give the table for --top " + std::to_string(top) + " or fewer")
                              .c_str());
  return 0;
}

}  // namespace zelvora::backtest
