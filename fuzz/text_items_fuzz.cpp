// Fuzzes the program's text item reader: zelvora::Files over a MemoryDisk
// reads any file item by item, as the data path, directory and header files
// are read. Every loop that reads until the end of the file must end, a number
// read is always finite, a read past the end gives 0 or empty text with no
// failure, and a line written is read back as the one item it was.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/files.h"
#include "tests/doubles/memory_disk.h"

namespace {

// A text that a line written holds as its one item: no item ends, quotes or
// blanks at its ends.
bool SurvivesAsItem(std::string_view text) {
  if (text.find_first_of(",\"\r\n") != std::string_view::npos) return false;
  return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                          text.back() != '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  zelvora::testing::MemoryDisk disk;
  disk.files()["data/BASENAME"] = content;
  zelvora::Files files(disk);
  int failures = 0;
  files.ArmErrorRule([&](const zelvora::FileFailure&) {
    ++failures;
    return false;
  });

  // Items until the end, numbers and texts mixed by the content's own bytes.
  files.OpenForReading("data/", "BASENAME");
  Check(files.IsOpen() && failures == 0);
  std::size_t reads = 0;
  while (!files.AtEndOfFile()) {
    Check(++reads <= size + 1);  // every item takes at least one byte
    if (data[reads % size] & 1) {
      Check(std::isfinite(files.ReadNumber()));
    } else {
      const std::string item = files.ReadText();
      Check(item.size() <= size);
    }
  }
  // Past the end: nothing more, and no failure.
  Check(files.ReadNumber() == 0.0f && files.ReadText().empty() && failures == 0);

  // The directory listing's loop: a count, then names while any are left.
  files.OpenForReading("data/", "BASENAME");
  const float count = files.ReadNumber();
  Check(std::isfinite(count));
  reads = 0;
  for (float i = 1.0f; i <= count && !files.AtEndOfFile(); i += 1.0f) {
    Check(++reads <= size + 1);
    files.ReadText();
  }
  files.CloseAll();

  // Reading a closed file is a failure handed to the rule, and reads nothing.
  Check(files.ReadText().empty() && failures == 1);
  Check(files.ReadNumber() == 0.0f && failures == 2);

  // A missing file is a failure; the directory is used as given.
  files.OpenForReading("data", "BASENAME");
  Check(!files.IsOpen() && failures == 3);

  // DEFAULT.PTH: a line written and read back.
  const std::string line = content.substr(0, content.find('\n'));
  files.OpenForWriting("", "DEFAULT.PTH");
  files.WriteLine(line);
  files.CloseAll();
  files.OpenForReading("", "DEFAULT.PTH");
  const std::string back = files.ReadText();
  files.CloseAll();
  Check(failures == 3);
  if (SurvivesAsItem(line)) Check(back == line);
  return 0;
}
