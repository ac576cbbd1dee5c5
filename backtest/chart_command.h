// The command that opens a result on the chart: `zelvora [--data DIR]
// --chart NAME FROM TO --p X,Y,Z`, with X, Y and Z written so that they read
// back as the same single-precision reals, and every word quoted for the
// shell where it needs to be. Printed under the table and with --trades.
#pragma once

#include <cstdint>
#include <string>

namespace zelvora::backtest {

// A run of more than 301 records gives the command of its last 301 (the
// chart's widest window) followed by a shell comment that says so.
// `dataDirectory` empty: the command leaves --data out (zelvora then reads
// the DEFAULT.PTH of the directory it starts in, as zelvora-backtest did).
std::string ChartCommand(const std::string& dataDirectory, const std::string& name,
                         std::int32_t from, std::int32_t to, float x, float y, float z);

// `word` as the shell reads it back: as it is when it holds only safe
// characters, else in single quotes.
std::string ShellWord(const std::string& word);

}  // namespace zelvora::backtest
