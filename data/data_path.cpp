// The data path: read once from DEFAULT.PTH at start, shown and changed in the
// data path dialog (main menu key D), and the file-error rule that brings the
// same dialog up whenever a file operation fails.
#include "data/data_path.h"

namespace zelvora {
namespace {

// Shows the dialog at rows 24 to 27 over whatever is on the screen; returns
// true when the user answered Y and typed a new path.
bool RunDialog(Program& program) {
  Console& console = program.console;
  Files& files = program.files;
  console.Locate(24, 23);
  console.Print("Current Default Path is -> ");
  console.PrintLine(program.state.dataPath);
  console.Locate(25, 23);
  console.PrintLine("Want to change the default path? (Y/N) ");
  if (UpperCase(console.WaitKey()) != "Y") return false;

  // A failure inside the dialog is told on row 28 and never brings the dialog
  // back; the typed path stays in force for this run.
  bool told = false;
  const FileErrorRule outer = files.ArmErrorRule([&](const FileFailure& failure) {
    if (!told) {
      console.Locate(28, 23);
      console.Print(failure.file + " " + failure.why);
      told = true;
    }
    return false;
  });
  files.CloseAll();
  files.OpenForWriting("", kDataPathFile);  // keeps its old content until the typed path replaces it
  console.Locate(26, 23);
  console.PrintLine("Enter the new path like A:\\ or C:\\DATA\\");
  console.Locate(27, 23);
  program.state.dataPath = console.PromptText("and include the trailing backslash: -> ");
  files.WriteLine(program.state.dataPath);
  files.CloseAll();
  files.ArmErrorRule(outer);
  return true;
}

}  // namespace

void ReadDataPath(Program& program) {
  program.files.OpenForReading("", kDataPathFile);
  program.state.dataPath = program.files.ReadText();
  program.files.CloseAll();
}

void DataPathDialog(Program& program) { RunDialog(program); }

void ArmFileErrorRule(Program& program) {
  // After Y the failed operation is tried again under the new path; otherwise
  // the program goes on after it with nothing read.
  program.files.ArmErrorRule([&program](const FileFailure&) { return RunDialog(program); });
}

}  // namespace zelvora
