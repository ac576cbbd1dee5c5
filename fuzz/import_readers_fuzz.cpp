// Fuzzes what zelvora-import reads from a data directory: BASENAME (a
// directory that parses writes back and parses again the same), a header
// file, a record file with any fields per record, and the MBF conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "formats/data_set.h"
#include "import/data_set_files.h"
#include "import/mbf.h"

using namespace zelvora::importer;
namespace formats = zelvora::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const zelvora::Result<formats::Directory> parsed = formats::ParseDirectory(text, "BASENAME");
  if (parsed.ok()) {
    const zelvora::Result<formats::Directory> again = formats::ParseDirectory(formats::EncodeDirectory(parsed.value()), "BASENAME");
    Check(again.ok() && again.value().names == parsed.value().names);
  }

  if (const zelvora::Result<float> fields = formats::ParseHeaderFile(text); fields.ok()) {
    std::istringstream in{std::string(text)};
    zelvora::formats::ReadRecordFile(in, "fuzz.ndx", fields.value());
  }

  // The record file itself, its fields per record taken from its first bytes.
  if (size >= 4) {
    float head;
    std::memcpy(&head, data, sizeof head);
    const float choices[] = {4.0f, 5.0f, 7.0f, head};
    std::istringstream in{std::string(text.substr(4))};
    const float f = choices[data[0] % 4];
    const zelvora::formats::DataSetOutcome s = zelvora::formats::ReadRecordFile(in, "fuzz.ndx", f);
    Check(s.set.records.size() <= 32767 && static_cast<int64_t>(s.set.records.size()) <= s.set.recordsInFile);
    Check(s.problems.empty() == s.error.empty());
    const int length = formats::RecordLength(f);
    if (length > 0) {
      std::string bytes(text.substr(4));
      (void)ConvertRecordFileFromMbf(bytes, length);
    }
  }
  return 0;
}
