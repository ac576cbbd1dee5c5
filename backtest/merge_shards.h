// zelvora-backtest --merge: the CSVs of the shards of one sweep read back and
// put together, giving the same table, CSV and heat map as one run over the
// whole grid. Every file's shard line is checked against the others first: a
// missing or repeated shard, another grid, range, data, version or option, a
// row that does not read back as written or a file cut short is refused with
// the reason. Called by the run.
#pragma once

#include "backtest/options.h"

namespace zelvora::backtest {

// Returns the exit status: 0 done, 1 the files cannot be merged (the message
// says why), 2 outputs the files cannot give.
int MergeShards(const Options& options);

}  // namespace zelvora::backtest
