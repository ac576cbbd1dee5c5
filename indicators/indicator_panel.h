// The indicator panel: the strip (10,16)-(630,115) framed in red in which the
// studies plot, and the operations that they share.
#pragma once

#include "app/program.h"

namespace zelvora {

void OpenPanel(Program& program);
void ClearPanel(Program& program);

}  // namespace zelvora
