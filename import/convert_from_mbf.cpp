/*
 * Converts a data set's record file in place from Microsoft Binary Format reals to IEEE reals. It
 * checks the name, then takes the directory's lock with readOnly false and finishes any
 * interrupted change. It reads the header file to get the record length, then reads the whole
 * record file, capped at that length times kMostRecords plus one. The bytes are converted in
 * memory and staged in a FileTransaction, so the record file changes only when Commit succeeds.
 */
#include "import/convert_from_mbf.h"

#include <cstdio>

#include "formats/data_set_format.h"
#include "import/command_messages.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"
#include "import/mbf.h"
#include "platform/file_io.h"

namespace zelvora::importer {

int ConvertFromMbf(const std::string& directory, const std::string& name) {
  if (Status named = CheckDataSetName(name); !named.ok()) return Usage(Shown(name) + ": " + named.message());
  DirectoryLock lock;
  if (Status locked = LockAndRecover(directory, lock, false); !locked.ok()) return Failed(locked);
  const std::string hdrPath = JoinPath(directory, formats::HeaderFileName(name));
  const std::string ndxPath = JoinPath(directory, formats::RecordFileName(name));
  const Result<std::string> hdr = ReadWholeFile(hdrPath, formats::kLargestTextFile);
  if (!hdr.ok()) return Failed(hdr.message());
  const Result<float> fields = formats::ParseHeaderFile(hdr.value());
  if (!fields.ok()) return Failed(hdrPath + ":1: " + fields.message());
  const int length = formats::RecordLength(fields.value());
  // A length below 4 is refused here, before it sizes the read limit below or reaches the
  // conversion.
  if (length < 4) return Failed(hdrPath + ":1: the fields per record give no usable record length");
  // Record 1 and at most kMostRecords data records.
  const auto most = static_cast<std::size_t>(length) * (formats::kMostRecords + 1);
  Result<std::string> ndx = ReadWholeFile(ndxPath, most);
  if (!ndx.ok()) return Failed(ndx.message());
  std::string bytes = std::move(ndx).value();
  if (Status converted = ConvertRecordFileFromMbf(bytes, length); !converted.ok()) {
    return Failed(ndxPath + ": " + converted.message() + "; not converted");
  }
  // Nothing is written before this point; a failed read or conversion above returns with the
  // record file untouched.
  FileTransaction files(directory);
  files.Stage(formats::RecordFileName(name), std::move(bytes));
  if (Status committed = files.Commit(); !committed.ok()) return Failed(committed);
  std::printf("%s: converted to IEEE reals\n", ndxPath.c_str());
  return 0;
}

}  // namespace zelvora::importer
