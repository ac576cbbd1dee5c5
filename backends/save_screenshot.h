// F12 in the window: the screen saved as the same 640x480 PNG that
// zelvora-headless writes, under a name made of the date and time, in the
// user's pictures directory. No SDL here: the window back end hands over the
// screen and shows the outcome in its title.
#pragma once

#include <ctime>
#include <string>

#include "platform/status.h"
#include "platform/surface.h"

namespace zelvora {

// Where pictures go: $XDG_PICTURES_DIR when it is set; else the pictures
// directory named in user-dirs.dirs of $XDG_CONFIG_HOME (or ~/.config), when
// that exists; else ~/Pictures when it exists; else the working directory ("").
// Each argument is the environment variable's value, or null.
std::string PicturesDirectory(const char* xdgPicturesDir, const char* xdgConfigHome, const char* home);

// "zelvora-YYYYMMDD-HHMMSS.png" in local time; `sequence` 2, 3 ... puts "-2",
// "-3" before ".png" for further pictures within the same second.
std::string ScreenshotFileName(std::time_t when, int sequence = 1);

// Writes the screen's PNG into `directory` under the name for `when`, never
// over a file that is there. The path written, or why nothing was.
Result<std::string> SaveScreenshot(const Surface& screen, const std::string& directory, std::time_t when);

}  // namespace zelvora
