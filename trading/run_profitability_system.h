#pragma once

#include "model/program.h"

namespace zelvora {

// The Profitability System (chart key P): asks its percentages, replays the
// window day by day, draws the trades and shows the summary.
void RunProfitabilitySystem(Program& program);

}  // namespace zelvora
