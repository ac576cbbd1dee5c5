// zelvora: the program in a desktop window. Takes no arguments but --user-dir
// (start in the per-user directory, as the desktop entry does), --help and
// --version; keys come from the keyboard and the screen is an SDL2 window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "app/main_menu.h"
#include "backends/window_backend.h"
#include "platform/user_directory.h"
#include "zelvora_version.h"

#ifndef ZELVORA_SAMPLES_DIR
#define ZELVORA_SAMPLES_DIR "/usr/local/share/zelvora/samples/data/"
#endif
#ifndef ZELVORA_SAMPLES_FROM_BIN
#define ZELVORA_SAMPLES_FROM_BIN "../share/zelvora/samples/data/"
#endif

namespace {

constexpr const char* kUsage =
    "usage: zelvora [--user-dir | --help | --version]\n"
    "\n"
    "Zelvora charts daily prices of stocks and futures in a window, driven by\n"
    "the keyboard. It reads DEFAULT.PTH in the working directory for the data\n"
    "directory and asks for it when the file is missing; the path ends with a\n"
    "slash, as in <prefix>/share/zelvora/samples/data/ for the installed samples.\n"
    "\n"
    "  --user-dir      work in $XDG_DATA_HOME/zelvora (~/.local/share/zelvora),\n"
    "                  made on the first start with a DEFAULT.PTH naming the\n"
    "                  installed samples; the desktop entry starts it so\n"
    "\n"
    "Keys:\n"
    "  title screen    any key goes on to the main menu\n"
    "  main menu       C chart, D data directory, F file conversion, E exit\n"
    "  chart screen    D redraw, R rate of change, U up & down volatility,\n"
    "                  O moving-average oscillator, P profitability system,\n"
    "                  M key list, E or Esc back to the main menu\n"
    "  Alt+Enter       full screen on and off\n"
    "  closing the window ends the program\n"
    "\n"
    "Exit status: 0 when the program ended, 1 without a display or for another\n"
    "failure, 2 for a bad argument.\n"
    "Without a display, use zelvora-headless. See man zelvora.\n";

// The installed sample data directory, with its trailing separator: the one
// beside this executable when it is there, else the one of the configured prefix.
std::string SamplesDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside =
        (self.parent_path() / ZELVORA_SAMPLES_FROM_BIN).lexically_normal();
    if (std::filesystem::is_directory(beside, error)) {
      std::string text = beside.string();
      if (text.empty() || text.back() != '/') text += '/';
      return text;
    }
  }
  return ZELVORA_SAMPLES_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  bool userDirectory = false;
  if (argc == 2 && std::strcmp(argv[1], "--user-dir") == 0) {
    userDirectory = true;
  } else if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::puts("zelvora " ZELVORA_VERSION);
      return 0;
    }
    std::fprintf(stderr, "zelvora: unexpected argument '%s'; try zelvora --help\n", argv[1]);
    return 2;
  }

  try {
    zelvora::WindowBackend window;
    // After the window opened, so that a start without a display leaves nothing.
    if (userDirectory) {
      const std::string directory =
          zelvora::UserDirectoryFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
      if (directory.empty()) {
        std::fprintf(stderr, "zelvora: --user-dir needs HOME or XDG_DATA_HOME set to an absolute path\n");
        return 1;
      }
      const std::string failure = zelvora::EnterUserDirectory(directory, SamplesDirectory());
      if (!failure.empty()) {
        std::fprintf(stderr, "zelvora: %s\n", failure.c_str());
        return 1;
      }
    }
    std::error_code error;
    if (!std::filesystem::exists("DEFAULT.PTH", error)) {
      std::fprintf(stderr,
                   "zelvora: no DEFAULT.PTH here; the data path dialog will ask for the data "
                   "directory (answer Y and type %s to chart the samples)\n",
                   SamplesDirectory().c_str());
    }
    // Returns when E is chosen or the window is closed, files closed either way.
    zelvora::RunZelvoraOn(window);
  } catch (const zelvora::WindowUnavailable& e) {
    if (e.noDisplay()) {
      std::fprintf(stderr,
                   "zelvora: no display available (%s); use zelvora-headless to run without one\n",
                   e.what());
    } else {
      std::fprintf(stderr, "zelvora: cannot open the window (%s)\n", e.what());
    }
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelvora: %s\n", e.what());
    return 1;
  }
  return 0;
}
