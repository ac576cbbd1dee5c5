// The first step of every visit to the chart screen (main menu key C): lists
// the data sets of the directory file, takes a data-set number and a window of
// at most 300 days, and loads that window into the price series.
#include "data/select_and_load_data_set.h"

#include <vector>

#include "formats/data_set_format.h"
#include "platform/numbers.h"
#include "platform/text_items.h"

namespace zelvora {
namespace {


// Opens the directory file and reads its count; a count below 1 counts as a
// failed open, so the user can point the data path elsewhere.
float ReadDataSetCount(Program& program) {
  Files& files = program.files;
  float count = 0.0f;
  while (count < 1.0f) {
    files.OpenForReading(program.state.dataPath, formats::kDirectoryFile);
    count = files.ReadNumber();
    if (count < 1.0f && files.IsOpen()) {
      files.ReportFailure({program.state.dataPath + formats::kDirectoryFile, "holds no count of data sets"});
    }
  }
  return count;
}

// Lists the names in blocks of nine: column 5, 23, 41, 59 ...; entry 0 stays
// empty. The names are read only as far as a data-set number can reach (the
// number prompt takes at most 32767), and only those in the text grid are
// printed: past that, a larger count or a longer file changes nothing.
std::vector<std::string> ListDataSets(Program& program, float count) {
  constexpr float kLargestNumber = 32767.0f;
  Console& console = program.console;
  Files& files = program.files;
  std::vector<std::string> names(1);
  float column = 5.0f, rowBase = 3.0f;
  for (float i = 1.0f; i <= count && i <= kLargestNumber && !files.AtEndOfFile(); i += 1.0f) {
    names.push_back(files.ReadText());
    const std::int16_t textColumn = RoundToInt16(column);
    if (textColumn <= kTextColumns) {
      console.Locate(RoundToInt16(2.0f * i + rowBase), textColumn);
      // Built by appending: on a literal + std::string temporary,
      // GCC 12 at -O3 falsely reports an overlap (-Wrestrict, GCC bug 105329).
      std::string line = "<";
      line += NumberText(i) + " >  " + names.back();
      console.PrintLine(line);
    }
    if (RoundToInt32(i) % 9 == 0) {
      column = column + 18.0f;
      rowBase = rowBase - 18.0f;
    }
  }
  files.CloseAll();
  return names;
}

void SayWrongFileName(Console& console) {
  console.Locate(28, 23);
  console.PrintLine("Wrong file name - please re-enter!");
}

// Asks for a data-set number until its record file reports records; leaves
// that record file open and returns its records-available count.
std::int16_t ChooseDataSet(Program& program, const std::vector<std::string>& names) {
  Console& console = program.console;
  Files& files = program.files;
  const std::string& dataPath = program.state.dataPath;
  LoadedWindow& window = program.window;
  std::int16_t available = 0;
  while (available == 0) {
    console.Locate(2, 23);
    const std::int16_t number = console.PromptInteger("Enter file number to chart -> ");
    if (number < 0 || number >= static_cast<int>(names.size())) {
      SayWrongFileName(console);  // no such entry: no file is touched
      continue;
    }
    window.dataSetName = names[static_cast<std::size_t>(number)];
    files.OpenForReading(dataPath, window.dataSetName + ".hdr");
    window.fieldsPerRecord = files.ReadNumber();
    files.CloseAll();
    files.OpenRecordFile(dataPath, window.dataSetName + ".ndx",
                         RecordLengthOf(window.fieldsPerRecord));
    files.ReadRecord(1);
    available = files.RecordInteger();
    if (available == 0) {
      SayWrongFileName(console);
      files.CloseAll();
    }
  }
  return available;
}

// Asks for start and end until they form a window of 1 to 300 days.
void ChooseWindow(Program& program, std::int16_t available) {
  Console& console = program.console;
  std::int16_t start = 100, end = 10;
  while (!(start < end && end - start <= formats::kWidestWindow)) {
    console.Locate(3, 12);
    console.PrintNumber(available);
    console.Print(" records available (max = 300)  ");
    start = console.PromptInteger("Start: ");
    console.Locate(3, 60);
    end = console.PromptInteger("End: ");
  }
  program.window.windowLength = static_cast<std::int16_t>(end - start);
  program.window.lastRecord = end;
}

void LoadWindow(Program& program) {
  LoadedWindow& window = program.window;
  PriceSeries& series = window.series;
  Files& files = program.files;
  const float last = window.lastRecord;
  const std::int32_t first = RoundToInt32(last - window.windowLength);
  ResetWindow(program, first, RoundToInt32(last));
  float highest = 0.0f, lowest = 1000000.0f;
  const formats::FieldLayout layout = formats::LayoutOf(window.fieldsPerRecord);
  for (float r = last - window.windowLength; r <= last; r += 1.0f) {
    const std::int32_t i = RoundToInt32(r);
    files.ReadRecord(i);
    series.date[i] = files.RecordReal(layout.date);
    if (layout.open != 0) series.open[i] = files.RecordReal(layout.open);
    series.high[i] = files.RecordReal(layout.high);
    series.low[i] = files.RecordReal(layout.low);
    series.close[i] = files.RecordReal(layout.close);
    if (series.high[i] > highest) highest = series.high[i];
    if (series.low[i] < lowest) lowest = series.low[i];
  }
  window.highestHigh = highest;
  window.lowestLow = lowest;
  files.CloseAll();
}

}  // namespace

void SelectAndLoadDataSet(Program& program) {
  Console& console = program.console;
  console.ClearScreen();
  console.Box(2, 2, 630, 360, kCyan);
  const float count = ReadDataSetCount(program);
  const std::vector<std::string> names = ListDataSets(program, count);
  const std::int16_t available = ChooseDataSet(program, names);
  ChooseWindow(program, available);
  LoadWindow(program);
}

}  // namespace zelvora
