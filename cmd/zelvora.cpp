// zelvora: the program in a desktop window. Takes no arguments but --help and
// --version; keys come from the keyboard and the screen is an SDL2 window.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "app/main_menu.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/window_backend.h"

#ifndef ZELVORA_VERSION
#define ZELVORA_VERSION "1.0.0"
#endif

namespace {

constexpr const char* kUsage =
    "usage: zelvora [--help | --version]\n"
    "\n"
    "Zelvora charts daily prices of stocks and futures in a window, driven by\n"
    "the keyboard. It reads DEFAULT.PTH in the working directory for the data\n"
    "directory and asks for it when the file is missing.\n"
    "\n"
    "Keys:\n"
    "  title screen    any key goes on to the main menu\n"
    "  main menu       C chart, D data directory, F file conversion, E exit\n"
    "  Alt+Enter       full screen on and off\n"
    "  closing the window ends the program\n"
    "\n"
    "Without a display, use zelvora-headless. See man zelvora for the chart keys.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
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
    std::error_code error;
    if (!std::filesystem::exists("DEFAULT.PTH", error)) {
      std::fputs("zelvora: no DEFAULT.PTH here; the data path dialog will ask for the data "
                 "directory (the bundled samples are in samples/data/)\n",
                 stderr);
    }
    zelvora::Console console(window);
    zelvora::Files files(zelvora::RealDisk());
    zelvora::Program program{console, files, {}, {}};
    try {
      zelvora::RunZelvora(program);
      console.Finish();
    } catch (const zelvora::ProgramEnd&) {
      // The window was closed: end at once.
    }
    files.CloseAll();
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
