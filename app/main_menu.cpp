// Start-up, the title screen and the main menu: the program's outermost loop.
// Owns the run; called by the main of each executable.
#include "app/main_menu.h"

#include "app/run_chart_commands.h"
#include "chart/draw_price_chart.h"
#include "data/data_path.h"
#include "data/select_and_load_data_set.h"
#include "platform/numbers.h"

namespace zelvora {
namespace {

// The title screen; the four credit lines sit inside the blue box.
constexpr PlacedText kTitleTexts[] = {
    {6, 26, "ZELVORA"},
    {8, 38, "for"},
    {10, 32, "Stocks & Futures"},
    {12, 38, "from"},
    {16, 27, "Zelvora Charting Works, Inc"},
    {17, 27, "Charts for daily price data"},
    {18, 35, "Version 1.00"},
    {19, 32, "Copyright (c) 2026"},
};

constexpr PlacedText kMenuTexts[] = {
    {4, 36, "MAIN MENU"},
    {8, 32, "< C >     Chart"},
    {11, 32, "< D >     Directory"},
    {14, 32, "< F >     File Conversion"},
    {17, 32, "< E >     Exit"},
};

void ShowTitleScreen(Console& console) {
  console.Box(150, 220, 480, 320, kBlue);
  PrintPlacedLines(console, kTitleTexts);
}

void ShowMainMenu(Console& console) {
  console.ClearScreen();
  console.Box(10, 10, 630, 340, kRed);
  console.Box(250, 40, 380, 70, kCyan);
  PrintPlacedLines(console, kMenuTexts);
}

bool LeaveFlagSet(const AppState& state) { return RoundToInt32(state.leaveFlag) == -1; }

void VisitChart(Program& program) {
  SelectAndLoadDataSet(program);
  DrawPriceChart(program);
  while (!LeaveFlagSet(program.state)) RunChartCommands(program);
  program.state.leaveFlag = kFlagClear;
}

}  // namespace

void FileConversion(Program&) {}

void RunZelvoraOn(Backend& backend, const std::optional<std::string>& dataPath) {
  Console console(backend);
  Files files(RealDisk());
  Program program{console, files, {}, {}, {}};
  try {
    RunZelvora(program, dataPath);
    console.Finish();
  } catch (const ProgramEnd&) {
    // The back end ended the run: the window was closed or the script ran
    // out. A file being written, such as DEFAULT.PTH at the new-path prompt,
    // keeps its old content.
    files.Abandon();
    return;
  }
  files.CloseAll();
}

void RunZelvora(Program& program, const std::optional<std::string>& dataPath) {
  Console& console = program.console;
  console.EnterGraphicsMode();
  ArmFileErrorRule(program);
  ShowTitleScreen(console);
  console.WaitKey();
  console.ClearScreen();
  if (dataPath) {
    program.state.dataPath = *dataPath;
  } else {
    ReadDataPath(program);
  }
  program.state.leaveFlag = kFlagClear;
  while (!LeaveFlagSet(program.state)) {
    ShowMainMenu(console);
    const std::string key = UpperCase(console.WaitKey());
    if (key == "C") {
      VisitChart(program);
    } else if (key == "D") {
      DataPathDialog(program);
    } else if (key == "F") {
      FileConversion(program);
    } else if (key == "E") {
      program.state.leaveFlag = kFlagSet;
    }
  }
  program.files.CloseAll();
}

}  // namespace zelvora
