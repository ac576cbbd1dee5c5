// The program: start-up, the title screen and the main menu loop.
#pragma once

#include "app/program.h"

namespace zelvora {

// Runs the whole program on `program`'s console and files until E is chosen.
void RunZelvora(Program& program);
// The main menu's F choice: does nothing, and the menu is drawn again.
void FileConversion(Program& program);

}  // namespace zelvora
