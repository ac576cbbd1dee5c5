// The data path: read from DEFAULT.PTH, shown and changed in the data path
// dialog, and the file-error rule that brings the dialog up on any failure.
#pragma once

#include "model/program.h"

namespace zelvora {

inline constexpr const char* kDataPathFile = "DEFAULT.PTH";

void ReadDataPath(Program& program);
void DataPathDialog(Program& program);
// Every later file failure shows the dialog; Y tries the operation again.
void ArmFileErrorRule(Program& program);

}  // namespace zelvora
