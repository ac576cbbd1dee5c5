#pragma once

#include "model/program.h"

namespace zelvora {

// Lists the data sets, takes a data-set number and a window, and loads it.
void SelectAndLoadDataSet(Program& program);

}  // namespace zelvora
