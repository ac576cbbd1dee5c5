// zelvora: the program in a desktop window. Keys come from the keyboard and
// the screen is an SDL2 window. --user-dir starts in the per-user directory,
// as the desktop entry does; --chart and --keys type keys before the user's
// first, and --data gives the data path for the run.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "app/chart_start_keys.h"
#include "app/main_menu.h"
#include "backends/script_backend.h"
#include "backends/window_backend.h"
#include "data/find_listed_data_set.h"
#include "platform/file_io.h"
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
    "usage: zelvora [--user-dir] [--data DIR] [--chart NAME FROM TO [--p X,Y,Z]]\n"
    "               [--keys SCRIPT]\n"
    "       zelvora --help | --version\n"
    "\n"
    "Zelvora charts daily prices of stocks and futures in a window, driven by\n"
    "the keyboard. It reads DEFAULT.PTH in the working directory for the data\n"
    "directory and asks for it when the file is missing; the path ends with a\n"
    "slash, as in <prefix>/share/zelvora/samples/data/ for the installed samples.\n"
    "\n"
    "  --user-dir      work in $XDG_DATA_HOME/zelvora (~/.local/share/zelvora),\n"
    "                  made on the first start with a DEFAULT.PTH naming the\n"
    "                  installed samples; the desktop entry starts it so\n"
    "  --data DIR      the data directory for this run, in place of the one\n"
    "                  DEFAULT.PTH names (which is neither read nor written)\n"
    "  --chart NAME FROM TO\n"
    "                  open on the chart of data set NAME from record FROM to\n"
    "                  record TO: the keys that reach it are typed for you\n"
    "  --p X,Y,Z       then run the Profitability System with break-out X,\n"
    "                  stop loss Y and stop slow-down Z, not stepping through\n"
    "  --keys SCRIPT   type the keys of a zelvora-headless script (after those\n"
    "                  of --chart); its snapshot markers are left out\n"
    "\n"
    "Keys:\n"
    "  title screen    any key goes on to the main menu\n"
    "  main menu       C chart, D data directory, F file conversion, E exit\n"
    "  chart screen    D redraw, R rate of change, U up & down volatility,\n"
    "                  O moving-average oscillator, P profitability system,\n"
    "                  M key list, E or Esc back to the main menu\n"
    "  F12             save the screen as a PNG in the pictures directory\n"
    "  Alt+Enter       full screen on and off\n"
    "  closing the window ends the program\n"
    "\n"
    "Exit status: 0 when the program ended, 1 without a display or for another\n"
    "failure, 2 for a bad argument, or a chart or script that cannot be had.\n"
    "Without a display, use zelvora-headless. See man zelvora.\n";

// A key script is read whole; its keys then take a byte each.
constexpr std::size_t kLongestScript = std::size_t{1} << 30;

struct Options {
  bool userDirectory = false;
  std::optional<zelvora::ChartRequest> chart;
  std::optional<std::string> keysFile;
  std::optional<std::string> dataDirectory;
};

bool IsDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The sample data directory, with its trailing separator, of whatever this
// executable belongs to: the build tree it was built in (its CMakeCache.txt
// beside it), the installation beside it, or else the configured prefix's.
std::string SamplesDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ZELVORA_SAMPLES_DIR;
  const std::filesystem::path bin = self.parent_path();
  std::filesystem::path samples;
  if (std::filesystem::exists(bin / "CMakeCache.txt", error)) {
    samples = bin / "samples" / "data";
  } else if (IsDirectory(bin / ZELVORA_SAMPLES_FROM_BIN)) {
    samples = (bin / ZELVORA_SAMPLES_FROM_BIN).lexically_normal();
  } else {
    return ZELVORA_SAMPLES_DIR;
  }
  std::string text = samples.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "zelvora: %s; try zelvora --help\n", problem.c_str());
  return 2;
}

int Refuse(const std::string& problem) {
  std::fprintf(stderr, "zelvora: %s\n", problem.c_str());
  return 2;
}

bool ParseRecord(const char* text, std::int32_t& value) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && stop != text;
}

// X,Y,Z: three answers the P prompts take as they are.
bool ParsePercentages(const std::string& text, std::array<std::string, 3>& typed) {
  std::size_t count = 0, at = 0;
  for (;;) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    if (count == typed.size()) return false;
    typed[count] = text.substr(at, comma - at);
    if (!zelvora::IsTypablePercentage(typed[count++])) return false;
    if (comma == text.size()) return count == typed.size();
    at = comma + 1;
  }
}

// Reads the command line into `o`; 0, or the exit status after a message
// (also for --help and --version, which print and end).
int ParseArguments(int argc, char** argv, Options& o, bool& done) {
  std::optional<std::string> percentages;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const int left = argc - i - 1;
    if (arg == "--help" || arg == "--version") {
      if (arg == "--help") std::fputs(kUsage, stdout);
      else std::puts("zelvora " ZELVORA_VERSION);
      done = true;
      return 0;
    }
    if (arg == "--user-dir") {
      o.userDirectory = true;
    } else if (arg == "--chart" && left >= 3) {
      zelvora::ChartRequest request;
      request.name = argv[i + 1];
      if (!ParseRecord(argv[i + 2], request.from) || !ParseRecord(argv[i + 3], request.to)) {
        return Usage("--chart NAME FROM TO takes record numbers for FROM and TO");
      }
      o.chart = request;
      i += 3;
    } else if ((arg == "--p" || arg == "--data" || arg == "--keys") && left >= 1) {
      const std::string value = argv[++i];
      if (arg == "--p") percentages = value;
      else if (arg == "--data") o.dataDirectory = value;
      else o.keysFile = value;
    } else if (arg == "--chart" || arg == "--p" || arg == "--data" || arg == "--keys") {
      return Usage(arg + (arg == "--chart" ? " needs NAME FROM TO" : " needs a value"));
    } else {
      return Usage("unexpected argument '" + arg + "'");
    }
  }
  if (percentages) {
    if (!o.chart) return Usage("--p goes with --chart");
    std::array<std::string, 3> typed;
    if (!ParsePercentages(*percentages, typed)) {
      return Usage("--p takes three numbers X,Y,Z as the P prompts take them, e.g. --p 0.8,50,0");
    }
    o.chart->percentages = typed;
  }
  return 0;
}

// DIR as a data path: the data files' names are the path and the name joined,
// so a directory gets its separator.
std::string DataPathOf(const std::string& directory) {
  if (directory.empty() || directory.back() == '/' || directory.back() == '\\') return directory;
  return directory + '/';
}

// The keys to type before the user's: those of --chart, then the script's.
// 0, or the exit status after a message. Runs before any window opens.
int PrepareKeys(const Options& o, std::string& keys) {
  if (o.chart) {
    zelvora::Files files(zelvora::RealDisk());
    std::string dataPath, why;
    if (o.dataDirectory) {
      dataPath = DataPathOf(*o.dataDirectory);
    } else if (!zelvora::ReadSavedDataPath(files, dataPath, why)) {
      return Refuse(why + "; give the data directory with --data DIR");
    }
    std::string error;
    if (!zelvora::ChartStartKeys(files, dataPath, *o.chart, keys, error)) return Refuse(error);
  }
  if (o.keysFile) {
    const zelvora::Result<std::string> text = zelvora::ReadWholeFile(*o.keysFile, kLongestScript, zelvora::FileKinds::kAnyReadable);
    if (!text.ok()) return Refuse("cannot read the key script: " + text.message());
    zelvora::Script script;
    if (const zelvora::Status parsed = zelvora::ParseScript(text.value(), script); !parsed.ok()) {
      return Refuse(*o.keysFile + ": " + parsed.message());
    }
    keys += script.keys;
  }
  return 0;
}

int EnterUserDirectory() {
  const std::string directory = zelvora::UserDirectoryFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (directory.empty()) {
    std::fprintf(stderr, "zelvora: --user-dir needs HOME or XDG_DATA_HOME set to an absolute path\n");
    return 1;
  }
  if (const zelvora::Status entered = zelvora::EnterUserDirectory(directory, SamplesDirectory()); !entered.ok()) {
    std::fprintf(stderr, "zelvora: %s\n", entered.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool done = false;
  if (const int status = ParseArguments(argc, argv, o, done); status != 0 || done) return status;

  // A chart is checked in the directory it will be drawn from, before the
  // window opens; otherwise the user directory is entered after the window
  // opened, so that a start without a display leaves nothing.
  const bool typing = o.chart || o.keysFile;
  if (o.userDirectory && typing) {
    if (const int status = EnterUserDirectory(); status != 0) return status;
  }
  std::string keys;
  if (const int status = PrepareKeys(o, keys); status != 0) return status;

  try {
    zelvora::WindowBackend window;
    if (o.userDirectory && !typing) {
      if (const int status = EnterUserDirectory(); status != 0) return status;
    }
    std::error_code error;
    if (!o.dataDirectory && !std::filesystem::exists("DEFAULT.PTH", error)) {
      std::fprintf(stderr,
                   "zelvora: no DEFAULT.PTH here; the data path dialog will ask for the data "
                   "directory (answer Y and type %s to chart the samples)\n",
                   SamplesDirectory().c_str());
    }
    window.TypeAhead(keys);
    std::optional<std::string> dataPath;
    if (o.dataDirectory) dataPath = DataPathOf(*o.dataDirectory);
    // Returns when E is chosen or the window is closed, files closed either way.
    zelvora::RunZelvoraOn(window, dataPath);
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
