#include "import/data_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "formats/data_set_format.h"
#include "import/command_messages.h"
#include "import/csv_fields.h"
#include "platform/file_io.h"

namespace zelvora::importer {

std::string OpenInput(const std::string& path, File& file) {
  if (path == "-") {
    file = File(stdin, [](std::FILE*) { return 0; });
    return "";
  }
  const std::string shown = Shown(path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot open " + shown + ": " + std::strerror(errno);
  file = File(f, &std::fclose);
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) return "cannot open " + shown + ": " + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return shown + " is a directory; give a CSV file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return shown + " is a device; give a CSV file";
  return "";
}

std::string EnsureDirectory(const std::string& directory) {

  struct stat st;
  if (::stat(directory.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? "" : directory + ": not a directory";
  }
  if (errno != ENOENT) return directory + ": " + std::strerror(errno);
  if (::mkdir(directory.c_str(), 0777) != 0) {
    if (errno == EEXIST && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "";  // made by another run
    return "cannot create the directory " + directory + ": " + std::strerror(errno);
  }

  return "";
}

std::string LockAndRecover(const std::string& directory, DirectoryLock& lock, bool readOnly) {
  if (std::string error = lock.Take(directory, readOnly); !error.empty()) return error;
  std::string said;
  if (std::string error = RecoverInterruptedChange(directory, said); !error.empty()) return error;
  if (!said.empty()) Say(said);
  return "";
}

std::string FinishInterruptedChange(const std::string& directory) {
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0 && errno == ENOENT) return "";
  // As --list reads: where no lock file is, no change was ever made.
  DirectoryLock lock;
  return LockAndRecover(directory, lock, true);
}

std::string ReadDirectory(const std::string& directory, formats::Directory& out) {
  const std::string path = JoinPath(directory, formats::kDirectoryFile);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return "";
  const Result<std::string> text = ReadWholeFile(path, formats::kLargestTextFile);
  if (!text.ok()) return text.message();
  Result<formats::Directory> parsed = formats::ParseDirectory(text.value(), path);  // the items after the names kept as they are
  if (!parsed.ok()) return parsed.message();
  out = std::move(parsed).value();
  return "";
}

std::string CaseClash(const std::string& directory, const formats::Directory& listed, const std::string& name) {
  const std::string lower = Lower(name);
  for (const std::string& other : listed.names) {
    if (other != name && Lower(other) == lower) {
      return "the name " + name + " differs only in case from the listed data set " + Shown(other) +
             "; on a case-insensitive disk they are the same files. Give another name, or --name " +
             Shown(other) + " to replace that data set";
    }
  }
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return "";
  std::string clash;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    for (const std::string& own : {formats::HeaderFileName(name), formats::RecordFileName(name)}) {
      if (file != own && Lower(file) == Lower(own)) clash = file;
    }
  }
  ::closedir(dir);
  if (!clash.empty()) {
    return "the name " + name + " differs only in case from the file " + Shown(clash) + " in " + directory +
           "; on a case-insensitive disk they are the same file. Give another name";
  }
  return "";
}

}  // namespace zelvora::importer
