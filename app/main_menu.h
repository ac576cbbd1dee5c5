// The program: start-up, the title screen and the main menu loop.
#pragma once

#include <optional>
#include <string>

#include "model/program.h"

namespace zelvora {

// Runs the whole program on `program`'s console and files until E is chosen.
void RunZelvora(Program& program, const std::optional<std::string>& dataPath = std::nullopt);
// Runs the program with a back end's keys and screen over the real disk. It
// returns when the user exits (the back end then records the last screen) or
// when the back end ends the run (window closed, script done); all files are
// closed either way. A `dataPath` given for the run is in force from the
// start in place of the one DEFAULT.PTH holds, which is then not read.
void RunZelvoraOn(Backend& backend, const std::optional<std::string>& dataPath = std::nullopt);
// The main menu's F choice: does nothing, and the menu is drawn again.
void FileConversion(Program& program);

}  // namespace zelvora
