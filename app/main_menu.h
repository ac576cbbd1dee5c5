// The program: start-up, the title screen and the main menu loop.
#pragma once

#include "model/program.h"

namespace zelvora {

// Runs the whole program on `program`'s console and files until E is chosen.
void RunZelvora(Program& program);
// Runs the program with a back end's keys and screen over the real disk. It
// returns when the user exits (the back end then records the last screen) or
// when the back end ends the run (window closed, script done); all files are
// closed either way.
void RunZelvoraOn(Backend& backend);
// The main menu's F choice: does nothing, and the menu is drawn again.
void FileConversion(Program& program);

}  // namespace zelvora
