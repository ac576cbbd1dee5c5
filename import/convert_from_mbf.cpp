#include "import/convert_from_mbf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/data_set.h"
#include "import/command_messages.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"
#include "import/mbf.h"

namespace zelvora::importer {

int ConvertFromMbf(const std::string& directory, const std::string& name) {
  if (std::string why = CheckDataSetName(name); !why.empty()) return Usage(Shown(name) + ": " + why);
  DirectoryLock lock;
  if (std::string error = LockAndRecover(directory, lock, false); !error.empty()) return Failed(error);
  const std::string hdrPath = formats::PathIn(directory, formats::HeaderFileName(name));
  const std::string ndxPath = formats::PathIn(directory, formats::RecordFileName(name));
  auto slurp = [](const std::string& path, std::string& bytes) -> std::string {
    File file(nullptr, &std::fclose);
    if (std::string error = OpenInput(path, file); !error.empty()) return error;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(file.get())) return "cannot read " + path + ": " + std::strerror(errno);
    return "";
  };
  std::string hdr, bytes, why;
  float fields = 0;
  if (std::string error = slurp(hdrPath, hdr); !error.empty()) return Failed(error);
  if (!ParseHeaderFile(hdr, fields, why)) return Failed(hdrPath + ":1: " + why);
  const int length = RecordLength(fields);
  if (length < 4) return Failed(hdrPath + ":1: the fields per record give no usable record length");
  if (std::string error = slurp(ndxPath, bytes); !error.empty()) return Failed(error);
  if (std::string error = ConvertRecordFileFromMbf(bytes, length); !error.empty()) {
    return Failed(ndxPath + ": " + error + "; not converted");
  }
  FileTransaction files(directory);
  files.Stage(formats::RecordFileName(name), std::move(bytes));
  if (std::string error = files.Commit(); !error.empty()) return Failed(error);
  std::printf("%s: converted to IEEE reals\n", ndxPath.c_str());
  return 0;
}

}  // namespace zelvora::importer
