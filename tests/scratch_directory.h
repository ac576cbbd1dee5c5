// A directory of the test's own under the system's temporary directory: made
// empty when the test starts, removed with everything in it when it ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace zelvora {

class ScratchDirectory {
 public:
  // `purpose` names the directory; the process id keeps runs beside each other apart.
  explicit ScratchDirectory(const std::string& purpose)
      : path_(std::filesystem::temp_directory_path() / ("zelvora-" + purpose + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zelvora
