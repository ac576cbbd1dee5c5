// The per-user working directory that the desktop entry starts zelvora in
// (`zelvora --user-dir`): $XDG_DATA_HOME/zelvora, so that DEFAULT.PTH is kept
// there and not in the home directory. Called by cmd/zelvora.cpp.
#pragma once

#include <string>

#include "platform/status.h"

namespace zelvora {

// The directory for these values of XDG_DATA_HOME and HOME (either may be
// null): XDG_DATA_HOME/zelvora, or HOME/.local/share/zelvora when
// XDG_DATA_HOME is unset, empty or relative, as the XDG base directory rules
// say. Empty when neither names an absolute directory.
std::string UserDirectoryFor(const char* xdgDataHome, const char* home);

// Changes into `directory`. On the first start it is made (parents as
// needed, itself private to the user), and when `samples` is a directory a
// DEFAULT.PTH naming it is written there, so that the first chart needs no
// typed path.
Status EnterUserDirectory(const std::string& directory, const std::string& samples);

}  // namespace zelvora
