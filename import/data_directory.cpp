/*
 * Prepares a data directory and its input files for the import commands. A command opens its
 * input, makes or checks the directory, then goes through LockAndRecover. That function recovers
 * an interrupted change only once the lock is held, so recovery never runs unlocked.
 * FinishInterruptedChange does the same with a read-only lock that it lets go on return.
 * ReadDirectory and CaseClash then work on what BASENAME lists and what files the directory holds.
 */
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

namespace {

Status CannotOpen(const std::string& shown, int error) {
  return Status::SystemFailure("cannot open " + shown + ": " + std::strerror(error), error);
}

}  // namespace

Status OpenInput(const std::string& path, File& file) {
  if (path == "-") {
    // Standard input gets a closer that does nothing, so destroying the File never closes stdin.
    file = File(stdin, [](std::FILE*) { return 0; });
    return Status();
  }
  const std::string shown = Shown(path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return CannotOpen(shown, errno);
  // The File owns the stream from here, so each early return below still closes it.
  file = File(f, &std::fclose);
  struct stat st;
  // fstat on the open descriptor checks the very file that was opened rather than looking the path
  // up again.
  if (::fstat(::fileno(f), &st) != 0) return CannotOpen(shown, errno);
  if (S_ISDIR(st.st_mode)) return Status::Failure(shown + " is a directory; give a CSV file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Status::Failure(shown + " is a device; give a CSV file");
  return Status();
}

Status EnsureDirectory(const std::string& directory) {
  struct stat st;
  if (::stat(directory.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? Status() : Status::Failure(directory + ": not a directory");
  }
  // Only a missing path is made; any other stat error is reported as it is.
  if (const int error = errno; error != ENOENT) {
    return Status::SystemFailure(directory + ": " + std::strerror(error), error);
  }
  if (::mkdir(directory.c_str(), 0777) != 0) {
    const int error = errno;
    // EEXIST here means the directory appeared between stat and mkdir; it is accepted only if it
    // now is a directory.
    if (error == EEXIST && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status();  // made by another run
    return Status::SystemFailure("cannot create the directory " + directory + ": " + std::strerror(error), error);
  }
  return Status();
}

Status LockAndRecover(const std::string& directory, DirectoryLock& lock, bool readOnly) {
  if (Status locked = lock.Take(directory, readOnly); !locked.ok()) return locked;
  const Result<std::string> said = RecoverInterruptedChange(directory);
  if (!said.ok()) return said.status();
  // Recovery reports what it put right as text; empty text means there was nothing to recover, and
  // nothing is said.
  if (!said.value().empty()) Say(said.value());
  return Status();
}

Status FinishInterruptedChange(const std::string& directory) {
  struct stat st;
  // A directory that does not exist has nothing to finish, so no lock is taken and nothing is
  // made; other stat errors go on to the lock.
  if (::stat(directory.c_str(), &st) != 0 && errno == ENOENT) return Status();
  // As --list reads: where no lock file is, no change was ever made.
  DirectoryLock lock;
  return LockAndRecover(directory, lock, true);
}

Result<formats::Directory> ReadDirectory(const std::string& directory) {
  const std::string path = JoinPath(directory, formats::kDirectoryFile);
  struct stat st;
  // Only a missing BASENAME gives an empty listing; one that lstat finds, even a link whose target
  // is gone, is read and its read error returned.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return formats::Directory();
  const Result<std::string> text = ReadWholeFile(path, formats::kLargestTextFile);
  if (!text.ok()) return text.status();
  return formats::ParseDirectory(text.value(), path);  // the items after the names kept as they are
}

Status CaseClash(const std::string& directory, const formats::Directory& listed, const std::string& name) {
  const std::string lower = Lower(name);
  for (const std::string& other : listed.names) {
    // A listed name identical to `name` is no clash: giving it replaces that same data set.
    if (other != name && Lower(other) == lower) {
      return Status::Failure("the name " + name + " differs only in case from the listed data set " + Shown(other) +
                             "; on a case-insensitive disk they are the same files. Give another name, or --name " +
                             Shown(other) + " to replace that data set");
    }
  }
  DIR* dir = ::opendir(directory.c_str());
  // An unreadable directory skips the file check rather than failing; the listed names were
  // already checked.
  if (!dir) return Status();
  std::string clash;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    for (const std::string& own : {formats::HeaderFileName(name), formats::RecordFileName(name)}) {
      // Each entry is compared with both the header and the record file name; the last clashing
      // entry read is the one reported.
      if (file != own && Lower(file) == Lower(own)) clash = file;
    }
  }
  ::closedir(dir);
  if (!clash.empty()) {
    return Status::Failure("the name " + name + " differs only in case from the file " + Shown(clash) + " in " +
                           directory + "; on a case-insensitive disk they are the same file. Give another name");
  }
  return Status();
}

}  // namespace zelvora::importer
