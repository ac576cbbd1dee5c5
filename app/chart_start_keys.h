// The keys a person presses from the title screen to a chart (and, when
// asked, through the Profitability System's prompts), worked out before the
// program starts, so that `zelvora --chart` opens on exactly what those keys
// give.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace zelvora {

struct ChartRequest {
  std::string name;   // the data set, as listed in the directory file
  std::int32_t from = 0, to = 0;  // the start and the end record
  // X, Y and Z as they are to be typed at the P prompts, when given.
  std::optional<std::array<std::string, 3>> percentages;
};

// A break-out, stop loss or stop slow-down percentage as it is typed: true
// when the P prompt takes `text` at once (a real, printable, not too long).
bool IsTypablePercentage(const std::string& text);

// The keys: any key for the title, C, the data set's number as listed, Enter,
// the start, Enter, the end, Enter; then P, X, Enter, Y, Enter, Z, Enter and
// N (no stepping through the days) when percentages are given. Checks first,
// under `dataPath`, that the data set is listed and holds both records as a
// window the chart takes; false with a message for the user otherwise.
bool ChartStartKeys(Files& files, const std::string& dataPath, const ChartRequest& request,
                    std::string& keys, std::string& error);

}  // namespace zelvora
