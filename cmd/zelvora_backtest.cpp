// zelvora-backtest: the Profitability System over a grid of X, Y and Z, on one
// or more data sets, exact to the P command's summary. Prints the best
// combinations; writes every one as CSV, a heat map, the trades of the best,
// or walk-forward segments. See --help and zelvora-backtest(1).
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "backtest/options.h"
#include "backtest/run_backtest.h"
#include "zelvora_version.h"

namespace {

int Run(int argc, char** argv) {
  using namespace zelvora::backtest;
  Options options;
  const zelvora::Result<ParseResult> parsed = ParseOptions(argc, argv, options);
  if (!parsed.ok()) {
    std::fprintf(stderr, "zelvora-backtest: %s\n", parsed.message().c_str());
    return 2;
  }
  switch (parsed.value()) {
    case ParseResult::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case ParseResult::kVersion:
      std::printf("zelvora-backtest %s\n", ZELVORA_VERSION);
      return 0;
    case ParseResult::kRun:
      break;
  }
  return RunBacktest(options);
}

}  // namespace

// Any failure unwinds to here, so every unfinished output file is removed on
// the way.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zelvora-backtest: out of memory; no output file written (a smaller grid, "
               "--top or --shard needs less)\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelvora-backtest: %s; no output file written\n", e.what());
  }
  return 1;
}
