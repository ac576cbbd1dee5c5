// The zelvora --chart command of a result.
#include "backtest/chart_command.h"

#include "backtest/csv_output.h"
#include "formats/data_set_format.h"

namespace zelvora::backtest {

std::string ShellWord(const std::string& word) {
  bool safe = !word.empty();
  for (char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("_-+./:=@%,").find(c) != std::string_view::npos;
    safe = safe && plain;
  }
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ChartCommand(const std::string& dataDirectory, const std::string& name,
                         std::int32_t from, std::int32_t to, float x, float y, float z) {
  // A run longer than the chart's window opens on its last 301 records; the
  // shell comment says so, and a pasted line still runs.
  std::string note;
  if (to - from > formats::kWidestWindow) {
    note = "  # the chart holds 301 records: the last 301 of ";
    note += std::to_string(from);
    note += "-";
    note += std::to_string(to);
    note += ", replayed from the first of them";
    from = to - formats::kWidestWindow;
  }
  std::string command = "zelvora";
  if (!dataDirectory.empty()) command += " --data " + ShellWord(dataDirectory);
  // The shortest text of each real reads back as the same real, as the P
  // command's prompts read it.
  command += " --chart " + ShellWord(name) + " " + std::to_string(from) + " " + std::to_string(to) +
             " --p " + ShellWord(RealText(x) + "," + RealText(y) + "," + RealText(z));
  command += note;
  return command;
}

}  // namespace zelvora::backtest
