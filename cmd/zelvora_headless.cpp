// zelvora-headless: the program with keys from a script and the screen written
// to PNG and text snapshots. For tests, batch pictures and scripting.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "app/main_menu.h"
#include "model/program.h"
#include "backends/script_backend.h"
#include "platform/file_io.h"
#include "zelvora_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zelvora-headless --script FILE [--out DIR]\n"
    "       zelvora-headless --help | --version\n"
    "\n"
    "Runs Zelvora in the working directory with keys from FILE and writes the\n"
    "screen as DIR/NAME.png and DIR/NAME.txt (DIR defaults to the current one).\n"
    "\n"
    "Script: every character is one key press; line breaks are ignored.\n"
    "  {enter} {esc} {bs} {tab}   Enter, Esc, Backspace, Tab\n"
    "  {f1}..{f12} {up} {down} {left} {right} {home} {end}   keys with no character\n"
    "  {snap NAME}                snapshot of the screen at the next wait for a key\n"
    "  {{                         a literal {\n"
    "When the script runs out, or the program ends (E in the main menu),\n"
    "final.png and final.txt are written and the run stops.\n"
    "\n"
    "Exit status: 0 when the script ended or the program ended, 2 for a bad\n"
    "command line or a malformed script, 1 for any other failure.\n"
    "See man zelvora-headless.\n";

// A script is one byte per key; a larger one is no script but a mistake.
constexpr std::size_t kLargestScript = 256u << 20;

int Usage(const char* problem) {
  std::fprintf(stderr, "zelvora-headless: %s; try zelvora-headless --help\n", problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scriptPath;
  std::filesystem::path outDir = ".";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("zelvora-headless " ZELVORA_VERSION);
      return 0;
    }
    if ((arg == "--script" || arg == "--out") && i + 1 < argc) {
      if (arg == "--script") scriptPath = argv[++i];
      else outDir = argv[++i];
      continue;
    }
    return Usage(("unexpected argument '" + arg + "'").c_str());
  }
  if (scriptPath.empty()) return Usage("--script FILE is required");

  zelvora::Script script;
  {
    // A script may come from a pipe: zelvora-headless --script <(make-keys).
    const zelvora::Result<std::string> text =
        zelvora::ReadWholeFile(scriptPath, kLargestScript, zelvora::FileKinds::kAnyReadable);
    if (!text.ok()) {
      std::fprintf(stderr, "zelvora-headless: cannot read the script %s\n", text.message().c_str());
      return 2;
    }
    if (const zelvora::Status parsed = zelvora::ParseScript(text.value(), script); !parsed.ok()) {
      std::fprintf(stderr, "zelvora-headless: %s: %s\n", scriptPath.c_str(), parsed.message().c_str());
      return 2;
    }
  }  // the text is no longer needed: the keys are one byte each
  std::error_code made;
  std::filesystem::create_directories(outDir, made);

  try {
    zelvora::ScriptBackend backend(std::move(script), outDir);
    zelvora::RunZelvoraOn(backend);
  } catch (const std::exception& e) {  // a snapshot that cannot be written, among others
    std::fprintf(stderr, "zelvora-headless: %s\n", e.what());
    return 1;
  }
  return 0;
}
