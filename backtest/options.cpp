// Command-line parsing for zelvora-backtest.
#include "backtest/options.h"

#include <charconv>
#include <string_view>

#include "backtest/heat_map.h"

namespace zelvora::backtest {

const char kUsage[] =
    "Usage: zelvora-backtest [--data DIR] NAME... | --all\n"
    "                        [--from R | --since YYYY-MM-DD] [--to R | --until YYYY-MM-DD]\n"
    "                        --x SPEC --y SPEC --z SPEC\n"
    "                        [--top K] [--csv FILE] [--heatmap FILE.png [--axes x,y]]\n"
    "                        [--trades FILE] [--walk-forward TRAIN:TEST] [--threads N]\n"
    "                        [--shard K/N] [--top-csv FILE] [--progress]\n"
    "       zelvora-backtest --merge FILE... [--top K] [--csv FILE] [--heatmap FILE.png]\n"
    "                        [--progress]\n"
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
    "  --top K           print the K best combinations (default 10)\n"
    "  --csv FILE        write every combination to FILE\n"
    "  --heatmap FILE    draw the ranking figure over two axes as a PNG (best over the\n"
    "                    third); --axes picks them (default x,y)\n"
    "  --trades FILE     write the trades of the best combination to FILE\n"
    "  --walk-forward TRAIN:TEST  choose the best on TRAIN days, run it on the next\n"
    "                    TEST days, move on by TEST, repeat\n"
    "  --threads N       threads to use (default: every core)\n"
    "  --shard K/N       run only share K of N of the work, the data sets times the\n"
    "                    grid (for batch schedulers); the CSV starts with a #-line\n"
    "                    that --merge checks\n"
    "  --top-csv FILE    write only each data set's best K rows (--top) to FILE, with\n"
    "                    the same #-line, for merging the best of very large sweeps\n"
    "  --progress        when standard error is no terminal (a batch job's log),\n"
    "                    print how far the run is at most every 10 seconds\n"
    "  --merge FILE...   put the CSVs of the shards of one sweep together: the same\n"
    "                    table, --csv and --heatmap as one run over the whole grid\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 a data set cannot be read or the range is empty,\n"
    "2 bad arguments, 130 interrupted.\n";

namespace {

bool ParseCount(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseRecord(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

int AxisOf(std::string_view name) {
  if (name == "x") return 0;
  if (name == "y") return 1;
  if (name == "z") return 2;
  return -1;
}

// --merge takes its grid, range and data from the files.
ParseResult CheckMergeOptions(const Options& o, bool sweepGiven, std::string& error) {
  if (o.names.empty()) {
    error = "--merge needs the shards' CSV files, e.g. --merge part-*.csv";
  } else if (sweepGiven || o.all || o.dataGiven) {
    error = "--merge reads the grid, the range and the data sets from the shards' files; "
            "give no --x, --y, --z, range, --data or --all";
  } else if (!o.tradesPath.empty() || o.train != 0 || o.shardGiven || !o.topCsvPath.empty()) {
    error = "--merge writes the table, --csv and --heatmap; --trades, --walk-forward, --shard and "
            "--top-csv belong to a sweep";
  } else {
    return ParseResult::kRun;
  }
  return ParseResult::kUsageError;
}

}  // namespace

std::string WindowText(const Options& o) {
  std::string text;
  const auto add = [&](const char* name, const std::string& value) {
    text += (text.empty() ? "--" : " --") + std::string(name) + " " + value;
  };
  if (o.range.from) add("from", std::to_string(*o.range.from));
  if (o.range.since != 0) add("since", std::to_string(o.range.since));
  if (o.range.to) add("to", std::to_string(*o.range.to));
  if (o.range.until != 0) add("until", std::to_string(o.range.until));
  return text.empty() ? "whole" : text;
}

std::string FigureOptionsText(const Options&) { return "none"; }

ParseResult ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  bool haveX = false, haveY = false, haveZ = false, haveAxes = false;
  bool haveFrom = false, haveTo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return ParseResult::kHelp;
    if (arg == "--version") return ParseResult::kVersion;
    if (arg == "--all" || arg == "--progress" || arg == "--merge") {
      (arg == "--all" ? o.all : arg == "--progress" ? o.progress : o.merge) = true;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return ParseResult::kUsageError;
      }
      const std::string value = argv[++i];
      const auto bad = [&](const std::string& what) {
        error = std::string(arg) + " " + value + ": " + what;
        return ParseResult::kUsageError;
      };
      if (arg == "--data") {
        o.dataDirectory = value;
        o.dataGiven = true;
      } else if (arg == "--from" || arg == "--to") {
        std::int32_t record = 0;
        if (!ParseRecord(value, record)) return bad("give a record number, e.g. 2");
        (arg == "--from" ? o.range.from : o.range.to) = record;
        (arg == "--from" ? haveFrom : haveTo) = true;
      } else if (arg == "--since" || arg == "--until") {
        std::int32_t date = 0;
        if (!ParseIsoDate(value, date)) return bad("give a date as YYYY-MM-DD");
        (arg == "--since" ? o.range.since : o.range.until) = date;
      } else if (arg == "--x" || arg == "--y" || arg == "--z") {
        std::vector<float>& axis = arg == "--x" ? o.grid.x : arg == "--y" ? o.grid.y : o.grid.z;
        std::string why;
        if (!ParseGridSpec(value, axis, why)) return bad(why);
        o.gridSpec[arg == "--x" ? 0 : arg == "--y" ? 1 : 2] = value;
        (arg == "--x" ? haveX : arg == "--y" ? haveY : haveZ) = true;
      } else if (arg == "--top") {
        std::uint64_t k = 0;
        if (!ParseCount(value, k) || k < 1 || k > 1000000) return bad("give a count from 1 to 1000000");
        o.top = static_cast<std::size_t>(k);
        o.topGiven = true;
      } else if (arg == "--csv") {
        o.csvPath = value;
      } else if (arg == "--top-csv") {
        o.topCsvPath = value;
      } else if (arg == "--heatmap") {
        o.heatmapPath = value;
      } else if (arg == "--trades") {
        o.tradesPath = value;
      } else if (arg == "--axes") {
        const std::size_t comma = value.find(',');
        const int a = comma == std::string::npos ? -1 : AxisOf(std::string_view(value).substr(0, comma));
        const int b = comma == std::string::npos ? -1 : AxisOf(std::string_view(value).substr(comma + 1));
        if (a < 0 || b < 0 || a == b) return bad("give two different axes of x, y and z, e.g. x,z");
        o.axisA = a;
        o.axisB = b;
        haveAxes = true;
      } else if (arg == "--walk-forward") {
        const std::size_t colon = value.find(':');
        std::uint64_t train = 0, test = 0;
        if (colon == std::string::npos || !ParseCount(std::string_view(value).substr(0, colon), train) ||
            !ParseCount(std::string_view(value).substr(colon + 1), test) || train < 1 || test < 1 ||
            train > 32767 || test > 32767) {
          return bad("give two day counts TRAIN:TEST, e.g. 250:50");
        }
        o.train = static_cast<std::int32_t>(train);
        o.test = static_cast<std::int32_t>(test);
      } else if (arg == "--threads") {
        std::uint64_t n = 0;
        if (!ParseCount(value, n) || n < 1 || n > 1024) return bad("give a count from 1 to 1024");
        o.threads = static_cast<unsigned>(n);
      } else if (arg == "--shard") {
        const std::size_t slash = value.find('/');
        std::uint64_t k = 0, n = 0;
        if (slash == std::string::npos || !ParseCount(std::string_view(value).substr(0, slash), k) ||
            !ParseCount(std::string_view(value).substr(slash + 1), n) || n < 1 || k < 1 || k > n ||
            n > 1000000) {
          return bad("give K/N with 1 <= K <= N, e.g. 3/8");
        }
        o.shard = k;
        o.shards = n;
        o.shardGiven = true;
      } else {
        error = "unknown option " + std::string(arg) + " (see --help)";
        return ParseResult::kUsageError;
      }
      continue;
    }
    o.names.emplace_back(arg);
  }

  if (o.merge) {
    return CheckMergeOptions(o, haveX || haveY || haveZ || haveFrom || haveTo || o.range.since != 0 ||
                                    o.range.until != 0, error);
  }
  if (o.all == !o.names.empty()) {
    error = o.all ? "give data set names or --all, not both" : "name a data set, or give --all";
    return ParseResult::kUsageError;
  }
  if (!haveX || !haveY || !haveZ) {
    error = std::string("give the parameter grid: ") + (haveX ? "" : "--x ") + (haveY ? "" : "--y ") +
            (haveZ ? "" : "--z ") + "missing (e.g. --x 0:5:0.5 --y 50 --z 0,10)";
    return ParseResult::kUsageError;
  }
  if ((haveFrom && o.range.since != 0) || (haveTo && o.range.until != 0)) {
    error = "give the range by record numbers or by dates, not both";
    return ParseResult::kUsageError;
  }
  if (haveAxes && o.heatmapPath.empty()) {
    error = "--axes goes with --heatmap";
    return ParseResult::kUsageError;
  }
  if (o.train != 0 && o.shards != 1) {
    error = "--walk-forward runs the whole grid per segment; it takes no --shard";
    return ParseResult::kUsageError;
  }
  if (o.train != 0 && (!o.csvPath.empty() || !o.heatmapPath.empty() || !o.tradesPath.empty() ||
                       !o.topCsvPath.empty())) {
    error = "--walk-forward prints its segments; run --csv, --heatmap, --trades or --top-csv without it";
    return ParseResult::kUsageError;
  }
  if (!o.heatmapPath.empty()) {
    const std::vector<float>* axes[] = {&o.grid.x, &o.grid.y, &o.grid.z};
    for (int axis : {o.axisA, o.axisB}) {
      if (axes[axis]->size() > kMostHeatMapValues) {
        error = std::string("the heat map takes at most 720 values an axis; --") + "xyz"[axis] +
                " gives " + std::to_string(axes[axis]->size());
        return ParseResult::kUsageError;
      }
    }
  }
  return ParseResult::kRun;
}

}  // namespace zelvora::backtest
