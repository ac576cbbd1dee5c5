// The data-set screen's reading of the directory file and of one data set's
// header and first record, done without a screen, so that a chart asked for on
// the command line is known to exist before the keys that reach it are typed.
#include "data/find_listed_data_set.h"

#include <optional>

#include "data/data_path.h"
#include "formats/data_set_format.h"
#include "platform/text_items.h"

namespace zelvora {
namespace {

// The listing reads no further than the largest number the prompt takes.
constexpr float kLargestNumber = 32767.0f;

// Arms a rule that keeps the first failure and goes on, and puts the old
// rule back when it goes.
class FailureCatcher {
 public:
  explicit FailureCatcher(Files& files) : files_(files) {
    outer_ = files_.ArmErrorRule([this](const FileFailure& failure) {
      if (!failure_) failure_ = failure;
      return false;
    });
  }
  ~FailureCatcher() { files_.ArmErrorRule(outer_); }
  FailureCatcher(const FailureCatcher&) = delete;
  FailureCatcher& operator=(const FailureCatcher&) = delete;

  bool failed() const { return failure_.has_value(); }
  std::string text() const { return failure_ ? failure_->file + " " + failure_->why : ""; }

 private:
  Files& files_;
  FileErrorRule outer_;
  std::optional<FileFailure> failure_;
};

}  // namespace

ListedDataSet FindListedDataSet(Files& files, const std::string& dataPath, const std::string& name) {
  ListedDataSet found;
  FailureCatcher catcher(files);
  files.OpenForReading(dataPath, formats::kDirectoryFile);
  const float count = files.ReadNumber();
  if (catcher.failed()) {
    found.error = catcher.text();
  } else if (count < 1.0f) {
    found.error = DataFileName(dataPath, formats::kDirectoryFile) + " holds no count of data sets";
  }
  found.names.emplace_back();
  for (float i = 1.0f; found.error.empty() && i <= count && i <= kLargestNumber && !files.AtEndOfFile(); i += 1.0f) {
    found.names.push_back(files.ReadText());
    if (found.number == 0 && found.names.back() == name) found.number = static_cast<int>(found.names.size()) - 1;
  }
  files.CloseAll();
  if (!found.error.empty() || found.number == 0) return found;

  files.OpenForReading(dataPath, name + ".hdr");
  const float fields = files.ReadNumber();
  files.CloseAll();
  if (!catcher.failed()) {
    files.OpenRecordFile(dataPath, name + ".ndx", RecordLengthOf(fields));
    files.ReadRecord(1);
    found.available = files.RecordInteger();
    files.CloseAll();
  }
  if (catcher.failed()) {
    found.error = catcher.text();
  } else if (found.available <= 0) {
    found.error = DataFileName(dataPath, name + ".ndx") + " holds no records";
  }
  return found;
}

bool ReadSavedDataPath(Files& files, std::string& dataPath, std::string& why) {
  FailureCatcher catcher(files);
  files.OpenForReading("", kDataPathFile);
  dataPath = files.ReadText();
  files.CloseAll();
  why = catcher.text();
  return !catcher.failed();
}

}  // namespace zelvora
