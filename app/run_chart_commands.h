#pragma once

#include "model/program.h"

namespace zelvora {

// The chart screen's command loop; returns once the user leaves with E or Esc.
void RunChartCommands(Program& program);

}  // namespace zelvora
