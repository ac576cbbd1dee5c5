// Command-line parsing for zelvora-backtest: each option reads its value in
// its own small reader, a table maps names to readers, and the checks of
// options that do not go together come last.
#include "backtest/options.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "backtest/heat_map.h"
#include "formats/stored_dates.h"

namespace zelvora::backtest {

// The text printed for --help; the option names it lists are the ones ReadArguments accepts
// through kValueOptions and FlagOf.
const char kUsage[] =
    "Usage: zelvora-backtest [--data DIR] NAME... | --all\n"
    "                        [--from R | --since YYYY-MM-DD] [--to R | --until YYYY-MM-DD]\n"
    "                        --x SPEC --y SPEC --z SPEC [--cost C] [--percent]\n"
    "                        [--rank-by total|closed|drawdown|profit-factor] [--min-trades N]\n"
    "                        [--top K] [--csv FILE] [--heatmap FILE.png [--axes x,y]]\n"
    "                        [--trades FILE] [--walk-forward TRAIN:TEST [--anchored]]\n"
    "                        [--threads N] [--shard K/N] [--top-csv FILE] [--progress] [--count]\n"
    "       zelvora-backtest --merge FILE... [--top K] [--csv FILE] [--heatmap FILE.png]\n"
    "                        [--rank-by FIGURE] [--min-trades N] [--progress]\n"
    "\n"
    "Runs the Profitability System (the chart's P command) for every combination of\n"
    "break-out X, stop loss Y and stop slow-down Z over a range of records, exactly as\n"
    "the P command computes it, and ranks them by the last figure of its summary\n"
    "(closed profit plus the open position's value).\n"
    "\n"
    "  --data DIR        data directory (default: the one named in ./DEFAULT.PTH)\n"
    "  NAME...           data sets listed in DIR/BASENAME; --all takes every one\n"
    "  --from R, --to R  first and last record number, as the Start and End prompts\n"
    "                    take them (default: the whole data set)\n"
    "  --since, --until  the same by date: the first record on or after, the last on\n"
    "                    or before YYYY-MM-DD\n"
    "  --x, --y, --z     SPEC: a number (2), a list (0.5,1,2) or a range start:stop:step\n"
    "                    with both ends included (0:5:0.25), exact in decimal\n"
    "  --cost C          take C price points off every closed trade's profit\n"
    "  --percent         each trade as a percentage of its entry close (compares data\n"
    "                    sets of different price levels; --all then ranks them together)\n"
    "  --rank-by FIGURE  total (total+open, the default), closed (closed profit),\n"
    "                    drawdown (the smallest equity drawdown) or profit-factor\n"
    "  --min-trades N    rank only combinations with at least N closed trades\n"
    "  --top K           print the K best combinations (default 10)\n"
    "  --csv FILE        write every combination to FILE (with --walk-forward: the\n"
    "                    segments)\n"
    "  --heatmap FILE    draw total+open over two axes as a PNG (best over the third),\n"
    "                    beside a map of which third value won each cell; --axes\n"
    "                    picks them (default x,y)\n"
    "  --trades FILE     write the trades of the best combination to FILE (with\n"
    "                    --walk-forward: the out-of-sample trades)\n"
    "  --walk-forward TRAIN:TEST  choose the best on TRAIN days, trade it on the next\n"
    "                    TEST days, move on by TEST, repeat: one continuous replay\n"
    "  --anchored        walk-forward training always from the first record\n"
    "  --threads N       threads to use (default: every core)\n"
    "  --shard K/N       run only share K of N of the work, the data sets times the\n"
    "                    grid (for batch schedulers); the CSV starts with a #-line\n"
    "                    that --merge checks\n"
    "  --top-csv FILE    write only each data set's best K rows (--top) to FILE, with\n"
    "                    the same #-line, for merging the best of very large sweeps\n"
    "  --progress        when standard error is no terminal (a batch job's log),\n"
    "                    print how far the run is at most every 10 seconds\n"
    "  --count           print the combinations, days, estimated time and output\n"
    "                    size, and run nothing\n"
    "  --merge FILE...   put the CSVs of the shards of one sweep together: the same\n"
    "                    table, --csv and --heatmap as one run over the whole grid;\n"
    "                    ranked as the shards were, or by --rank-by and --min-trades\n"
    "                    when they are whole CSVs\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 a data set cannot be read, the range is empty or a file\n"
    "cannot be written, 2 bad arguments, 130 interrupted.\n";

namespace {

// The whole text must be a decimal count: from_chars on an unsigned type takes no sign, so "-3"
// and "+3" fail, the end check refuses trailing text such as "10x", and a value above 2^64-1 fails
// as out of range.
bool ParseCount(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Signed, unlike ParseCount, so "-5" reads; any int32 is accepted here, and a value beyond its
// range fails.
bool ParseRecord(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Two counts around a separator, e.g. 250:50 or 3/8.
bool ParsePair(std::string_view text, char separator, std::uint64_t& a, std::uint64_t& b) {
  // Splits at the first separator, so "250:50:1" leaves "50:1" for the second count, which fails,
  // and "3/" fails on its empty second part.
  const std::size_t at = text.find(separator);
  return at != std::string_view::npos && ParseCount(text.substr(0, at), a) &&
         ParseCount(text.substr(at + 1), b);
}

// The index used by axisA and axisB; -1 for anything else, which ReadAxes refuses.
int AxisOf(std::string_view name) {
  if (name == "x") return 0;
  if (name == "y") return 1;
  if (name == "z") return 2;
  return -1;
}

// Whether `text` has the shape YYYY-MM-DD, whatever the numbers.
bool LooksLikeIsoDate(std::string_view text) {
  // Only chooses ReadDate's message: a text of this shape that ParseIsoDate still refuses gets "no
  // such date in the calendar" rather than the format hint.
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Positions 4 and 7 must be '-', every other position a digit.
    if (i == 4 || i == 7 ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// One option's reader: stores `value` in the options, or says what to give.
using Reader = Status (*)(std::string_view option, const std::string& value, Options& o);

// dataGiven is kept apart from the path so that --merge can refuse --data even when its value is
// empty.
Status ReadData(std::string_view, const std::string& value, Options& o) {
  o.dataDirectory = value;
  o.dataGiven = true;
  return Status();
}

// Serves both --from and --to, telling them apart by the option name; a negative record number
// passes this reader.
Status ReadRecord(std::string_view option, const std::string& value, Options& o) {
  std::int32_t record = 0;
  if (!ParseRecord(value, record)) {
    return Status::Failure("give a record number, e.g. 2");
  }
  (option == "--from" ? o.range.from : o.range.to) = record;
  return Status();
}

// Serves --since and --until; WindowText treats a stored date of 0 as not given.
Status ReadDate(std::string_view option, const std::string& value, Options& o) {
  std::int32_t date = 0;
  if (!formats::ParseIsoDate(value, date)) {
    return Status::Failure(LooksLikeIsoDate(value) ? "no such date in the calendar" : "give a date as YYYY-MM-DD");
  }
  (option == "--since" ? o.range.since : o.range.until) = date;
  return Status();
}

// Only --x, --y and --z reach this reader, so any other name here is --z. The spec text is stored
// before it is parsed, and a parse failure returns ParseGridSpec's own message, which
// ReadArguments prefixes with the option and value.
Status ReadAxis(std::string_view option, const std::string& value, Options& o) {
  const int a = option == "--x" ? 0 : option == "--y" ? 1 : 2;
  std::vector<float>& axis = a == 0 ? o.grid.x : a == 1 ? o.grid.y : o.grid.z;
  o.gridSpec[a] = value;
  Result<std::vector<float>> values = ParseGridSpec(value);
  if (!values.ok()) return values.status();
  axis = std::move(values).value();
  return Status();
}

// topGiven records that --top was given even when it equals the default 10, so that CheckConflicts
// can refuse it with --walk-forward.
Status ReadTop(std::string_view, const std::string& value, Options& o) {
  std::uint64_t k = 0;
  if (!ParseCount(value, k) || k < 1 || k > 1000000) {
    return Status::Failure("give a count from 1 to 1000000");
  }
  o.top = static_cast<std::size_t>(k);
  o.topGiven = true;
  return Status();
}

// The table sends --csv, --heatmap, --top-csv and --trades here; the last branch of the choice
// below is therefore --trades.
Status ReadPath(std::string_view option, const std::string& value, Options& o) {
  if (value.empty()) {
    return Status::Failure("give a file name");
  }
  (option == "--csv"       ? o.csvPath
   : option == "--heatmap" ? o.heatmapPath
   : option == "--top-csv" ? o.topCsvPath
                           : o.tradesPath) = value;
  return Status();
}

// Splits at the first comma: "x,y,z" leaves "y,z" as the second axis, which maps to -1; no comma
// makes both -1; "x,x" is refused by the equality test.
Status ReadAxes(std::string_view, const std::string& value, Options& o) {
  const std::size_t comma = value.find(',');
  const std::string_view text = value;
  const int a = comma == std::string::npos ? -1 : AxisOf(text.substr(0, comma));
  const int b = comma == std::string::npos ? -1 : AxisOf(text.substr(comma + 1));
  if (a < 0 || b < 0 || a == b) {
    return Status::Failure("give two different axes of x, y and z, e.g. x,z");
  }
  o.axisA = a;
  o.axisB = b;
  return Status();
}

// Both counts must be 1 to 32767, so train stays 0 only when --walk-forward is not given; the
// merge and conflict checks rely on that.
Status ReadWalkForward(std::string_view, const std::string& value, Options& o) {
  std::uint64_t train = 0, test = 0;
  if (!ParsePair(value, ':', train, test) || train < 1 || test < 1 || train > 32767 ||
      test > 32767) {
    return Status::Failure("give two day counts TRAIN:TEST, e.g. 250:50");
  }
  o.train = static_cast<std::int32_t>(train);
  o.test = static_cast<std::int32_t>(test);
  return Status();
}

// Reads the cost with the grid's number syntax but wants exactly one value, so "1,2" or "0:1:0.5"
// is refused. The negated test also refuses NaN. "-0" passes and compares equal to 0, so
// FigureOptionsText leaves it out.
Status ReadCost(std::string_view, const std::string& value, Options& o) {
  const Result<std::vector<float>> values = ParseGridSpec(value);
  if (!values.ok() || values.value().size() != 1 || !(values.value()[0] >= 0.0f)) {
    return Status::Failure("give one number of price points, 0 or more, e.g. 0.02");
  }
  o.cost = values.value()[0];
  return Status();
}

// ParseRankBy writes the figure straight into o.ranking.by.
Status ReadRankBy(std::string_view, const std::string& value, Options& o) {
  if (!ParseRankBy(value, o.ranking.by)) {
    return Status::Failure("give total, closed, drawdown or profit-factor");
  }
  return Status();
}

// 0 is accepted and means no minimum; FigureOptionsText leaves a 0 out.
Status ReadMinTrades(std::string_view, const std::string& value, Options& o) {
  std::uint64_t n = 0;
  if (!ParseCount(value, n) || n > 65535) {
    return Status::Failure("give a count from 0 to 65535");
  }
  o.ranking.minTrades = static_cast<std::uint32_t>(n);
  return Status();
}

// An explicit 0 is refused because 0 is kept as the default that means every core.
Status ReadThreads(std::string_view, const std::string& value, Options& o) {
  std::uint64_t n = 0;
  if (!ParseCount(value, n) || n < 1 || n > 1024) {
    return Status::Failure("give a count from 1 to 1024");
  }
  o.threads = static_cast<unsigned>(n);
  return Status();
}

// "0/8" and "9/8" are refused. shardGiven lets --merge refuse even "--shard 1/1", which leaves
// shard and shards at their defaults.
Status ReadShard(std::string_view, const std::string& value, Options& o) {
  std::uint64_t k = 0, n = 0;
  if (!ParsePair(value, '/', k, n) || n < 1 || k < 1 || k > n || n > 1000000) {
    return Status::Failure("give K/N with 1 <= K <= N, e.g. 3/8");
  }
  o.shard = k;
  o.shards = n;
  o.shardGiven = true;
  return Status();
}

// Pairs an option that takes a value with its reader.
struct ValueOption {
  std::string_view name;
  Reader read;
};

// Searched in order by ValueOptionOf; a name here must not also be a flag, because FlagOf is asked
// first.
constexpr ValueOption kValueOptions[] = {
    {"--data", ReadData},        {"--from", ReadRecord},          {"--to", ReadRecord},
    {"--since", ReadDate},       {"--until", ReadDate},           {"--x", ReadAxis},
    {"--y", ReadAxis},           {"--z", ReadAxis},               {"--top", ReadTop},
    {"--csv", ReadPath},         {"--heatmap", ReadPath},         {"--trades", ReadPath},
    {"--axes", ReadAxes},        {"--walk-forward", ReadWalkForward}, {"--cost", ReadCost},
    {"--rank-by", ReadRankBy},   {"--min-trades", ReadMinTrades}, {"--threads", ReadThreads},
    {"--shard", ReadShard},      {"--top-csv", ReadPath},
};

// Options without a value: where each sets its flag.
bool* FlagOf(std::string_view name, Options& o) {
  // A flag is set just by appearing; --merge is one of them, so the arguments that are not options
  // become the files to merge.
  if (name == "--all") return &o.all;
  if (name == "--anchored") return &o.anchored;
  if (name == "--percent") return &o.percent;
  if (name == "--count") return &o.count;
  if (name == "--progress") return &o.progress;
  if (name == "--merge") return &o.merge;
  return nullptr;
}

// A linear search of the table; nullptr for a name that takes no value or is unknown.
const ValueOption* ValueOptionOf(std::string_view name) {
  for (const ValueOption& option : kValueOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Reads every argument into `o`; `seen` gets the options given. Help and
// the version stop the reading.
Result<ParseResult> ReadArguments(int argc, char** argv, Options& o, std::set<std::string>& seen) {
  // Starts at 1 to skip the program name; ReadFigureOptions relies on this when it passes a
  // placeholder first word.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help and --version return at once, so arguments after them are not checked; an error before
    // them still returns first.
    if (arg == "--help" || arg == "-h") return ParseResult::kHelp;
    if (arg == "--version") return ParseResult::kVersion;
    // Anything not starting with '-', and a lone "-", counts as a name.
    if (arg.size() <= 1 || arg[0] != '-') {
      o.names.emplace_back(arg);
      continue;
    }
    const std::string name(arg);
    bool* flag = FlagOf(arg, o);
    const ValueOption* option = flag == nullptr ? ValueOptionOf(arg) : nullptr;
    if (flag == nullptr && option == nullptr) {
      return Status::Failure("unknown option " + name + " (see --help)");
    }
    // Repeats are refused for flags and value options alike, so "--x 1 --x 2" fails rather than
    // the last one winning.
    if (!seen.emplace(arg).second) return Status::Failure(name + " is given twice; give it once");
    if (flag != nullptr) {
      *flag = true;
      continue;
    }
    if (i + 1 >= argc) return Status::Failure(name + " needs a value");
    // The next argument is taken whatever it looks like, so "--from -5" works and "--csv --top"
    // makes "--top" the file name.
    const std::string value = argv[++i];
    if (Status read = option->read(arg, value, o); !read.ok()) {
      // The message names the option and value, e.g. "--top 0: give a count from 1 to 1000000".
      return read.Prefixed(name + " " + value + ": ");
    }
  }
  return ParseResult::kRun;
}

// --merge takes its grid, range and data from the files.
Status CheckMergeOptions(const Options& o, bool sweepGiven) {
  // Under --merge the collected names are the shards' CSV files.
  if (o.names.empty()) {
    return Status::Failure("--merge needs the shards' CSV files, e.g. --merge part-*.csv");
  }
  if (sweepGiven || o.all || o.dataGiven) {
    return Status::Failure("--merge reads the grid, the range and the data sets from the shards' files; "
                           "give no --x, --y, --z, range, --data or --all");
  }
  // Checks values rather than whether the options were seen, so "--cost 0" passes, since it
  // changes nothing.
  if (o.cost != 0.0f || o.percent) {
    return Status::Failure("--merge counts each trade as the shards did (their #-line says how); "
                           "give no --cost or --percent");
  }
  // A train of 0 means --walk-forward was not given, because ReadWalkForward refuses 0.
  if (!o.tradesPath.empty() || o.train != 0 || o.shardGiven || !o.topCsvPath.empty() || o.count) {
    return Status::Failure("--merge writes the table, --csv and --heatmap; --trades, --walk-forward, "
                           "--shard, --top-csv and --count belong to a sweep");
  }
  return Status();
}

// The first pair of options that do not go together.
Status CheckConflicts(const Options& o, const std::set<std::string>& seen) {
  // Only the first conflict found is reported, in the order of the checks below.
  const auto given = [&](const char* name) { return seen.count(name) != 0; };
  const auto conflict = [](std::string message) { return Status::Failure(std::move(message)); };
  // True when both are given or neither is; the message says which.
  if (o.all == !o.names.empty()) {
    return conflict(o.all ? "give data set names or --all, not both" : "name a data set, or give --all");
  }
  // Names each missing axis option: with only --x given the message reads "give the parameter
  // grid: --y --z missing (e.g. ...)".
  if (!given("--x") || !given("--y") || !given("--z")) {
    return conflict(std::string("give the parameter grid: ") + (given("--x") ? "" : "--x ") +
                    (given("--y") ? "" : "--y ") + (given("--z") ? "" : "--z ") +
                    "missing (e.g. --x 0:5:0.5 --y 50 --z 0,10)");
  }
  if ((given("--from") && given("--since")) || (given("--to") && given("--until"))) {
    return conflict("give the range by record numbers or by dates, not both");
  }
  if (given("--axes") && o.heatmapPath.empty()) return conflict("--axes goes with --heatmap");
  if (o.anchored && o.train == 0) return conflict("--anchored goes with --walk-forward");
  // Tests the count rather than shardGiven, so "--shard 1/1" is accepted with --walk-forward.
  if (o.train != 0 && o.shards != 1) {
    return conflict("--walk-forward runs the whole grid per segment; it takes no --shard");
  }
  if (o.train != 0 && (!o.heatmapPath.empty() || !o.topCsvPath.empty())) {
    return conflict("--walk-forward draws no heat map and keeps no best rows; run --heatmap or "
                    "--top-csv without it");
  }
  if (o.train != 0 && o.topGiven) {
    return conflict("--walk-forward chooses one combination per segment; it takes no --top");
  }
  return Status();
}

// The size limits of the grid and the heat map.
Status CheckSizes(const Options& o) {
  // CheckedSize fails when the product of the axis sizes exceeds kMostCombinations; SizeText then
  // gives the exact product, however large.
  std::uint64_t size = 0;
  if (!o.grid.CheckedSize(size)) {
    return Status::Failure("the grid has " + o.grid.SizeText() + " combinations; at most " +
                           kMostCombinationsText + " can run (split it, or use coarser steps)");
  }
  if (!o.heatmapPath.empty()) {
    const std::vector<float>* axes[] = {&o.grid.x, &o.grid.y, &o.grid.z};
    for (int axis : {o.axisA, o.axisB}) {
      // "xyz"[axis] picks the option's letter for the message, e.g. axis 2 gives --z.
      if (axes[axis]->size() > kMostHeatMapValues) {
        return Status::Failure(std::string("the heat map takes at most 720 values an axis; --") +
                               "xyz"[axis] + " gives " + std::to_string(axes[axis]->size()));
      }
    }
  }
  return Status();
}

}  // namespace

// Writes the range options in a fixed order (from, since, to, until) whatever the command-line
// order, so that two shards asking for the same range give the same text: --to 250 --from 2 gives
// "--from 2 --to 250", and no range gives "whole".
std::string WindowText(const Options& o) {
  std::string text;
  const auto add = [&](const char* name, const std::string& value) {
    // The first option gets no leading blank.
    text += (text.empty() ? "--" : " --") + std::string(name) + " " + value;
  };
  if (o.range.from) add("from", std::to_string(*o.range.from));
  if (o.range.since != 0) add("since", std::to_string(o.range.since));
  if (o.range.to) add("to", std::to_string(*o.range.to));
  if (o.range.until != 0) add("until", std::to_string(o.range.until));
  return text.empty() ? "whole" : text;
}

// Fixed order, each option followed by a blank that is removed at the end; no options give "none".
// to_chars without a precision writes the shortest text that reads back as the same float, so a
// cost of 0.02 with --percent gives "--cost 0.02 --percent".
std::string FigureOptionsText(const Options& o) {
  std::string text;
  if (o.cost != 0.0f) {
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, o.cost).ptr;
    text += "--cost " + std::string(number, end) + " ";
  }
  if (o.percent) text += "--percent ";
  if (o.ranking.by != RankBy::kTotal) text += std::string("--rank-by ") + RankByName(o.ranking.by) + " ";
  if (o.ranking.minTrades != 0) text += "--min-trades " + std::to_string(o.ranking.minTrades) + " ";
  if (!text.empty()) text.pop_back();
  return text.empty() ? "none" : text;
}

// Splits the text at single blanks into an argument list, reads it with the same ReadArguments,
// and accepts it only if FigureOptionsText of the result gives back exactly the text. Another
// option, a name, another order, a double blank or "--cost 0.020" (written back as "0.02") are
// therefore refused.
Status ReadFigureOptions(const std::string& text, Options& o) {
  if (text == "none") return Status();
  std::vector<std::string> words = {"zelvora-backtest"};
  // A trailing or doubled blank yields an empty word, which ReadArguments takes as a name, and the
  // name check below then refuses the text.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t blank = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  std::vector<char*> argv;
  // The pointers point into the strings in `words`, which must outlive the ReadArguments call
  // below.
  for (std::string& w : words) argv.push_back(w.data());
  // Read into fresh options, so that only cost, percent and the ranking are copied into `o`, and
  // everything else in `o` is left as it was.
  Options read;
  std::set<std::string> seen;
  const Result<ParseResult> parsed = ReadArguments(static_cast<int>(argv.size()), argv.data(), read, seen);
  if (!parsed.ok()) return parsed.status();
  if (parsed.value() != ParseResult::kRun || !read.names.empty() || FigureOptionsText(read) != text) {
    return Status::Failure("'" + text + "' are no options of a row's figures");
  }
  o.cost = read.cost;
  o.percent = read.percent;
  o.ranking = read.ranking;
  return Status();
}

Result<ParseResult> ParseOptions(int argc, char** argv, Options& o) {
  std::set<std::string> seen;
  Result<ParseResult> read = ReadArguments(argc, argv, o, seen);
  if (!read.ok() || read.value() != ParseResult::kRun) return read;
  // A merge skips the conflict and size checks: its grid and range come from the files.
  if (o.merge) {
    const bool sweepGiven = seen.count("--x") || seen.count("--y") || seen.count("--z") ||
                            seen.count("--from") || seen.count("--to") || seen.count("--since") ||
                            seen.count("--until");
    // Tells MergeShards whether to rank by these options rather than as the shards did.
    o.rankingGiven = seen.count("--rank-by") || seen.count("--min-trades");
    if (Status merge = CheckMergeOptions(o, sweepGiven); !merge.ok()) return merge;
    return ParseResult::kRun;
  }
  if (Status conflicts = CheckConflicts(o, seen); !conflicts.ok()) return conflicts;
  if (Status sizes = CheckSizes(o); !sizes.ok()) return sizes;
  return ParseResult::kRun;
}

}  // namespace zelvora::backtest
