// Files as the libraries and tools read and write them: a whole file read
// with a bound, a file replaced so that a crash leaves the old content or the
// new, the little-endian numbers of binary files, and paths joined.
//
//   Result<std::string> text = ReadWholeFile(path, 16u << 20);
//   if (!text.ok()) return text.status();
//   if (Status saved = ReplaceFile(path, bytes); !saved.ok()) return saved;
//
// Every failure names the file. The chart program reads and writes through
// Files (platform/files.h), which takes its replacements from here.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace zelvora {

// ---- Paths ------------------------------------------------------------------

// `name` in `directory`: "" is the working directory, a '/' is put between
// unless the directory ends in one.
std::string JoinPath(const std::string& directory, const std::string& name);
// The directory part of `path` ("." without a '/', "/" for a file at the root).
std::string DirectoryOf(const std::string& path);
// The part of `path` after its last '/'.
std::string BaseNameOf(const std::string& path);
// Follows symbolic links from `path` to the path they finally name, which may
// not exist yet; fails on a loop of links.
Result<std::string> ResolveLinks(const std::string& path);

// ---- Reading ----------------------------------------------------------------

enum class FileKinds {
  kRegularOnly,  // a directory, a device or a pipe is refused unread
  kAnyReadable,  // a pipe or a device is read to its end (a script from <(...))
};

// The whole content of `path`, at most `mostBytes` of it: a larger file is
// refused ("larger than ..."), as are read errors.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t mostBytes,
                                  FileKinds kinds = FileKinds::kRegularOnly);

// The rest of what open descriptor `fd` gives, at most `mostBytes` of it, as
// ReadWholeFile reads; failures name `name`. For input opened and checked by
// the caller, or standard input. The one failure that is no system call's
// (systemError() 0) is "larger than ...".
Result<std::string> ReadRest(int fd, const std::string& name, std::size_t mostBytes);

// ---- Writing ----------------------------------------------------------------

// A file written under a temporary name beside its target and put in place at
// Commit: synced, renamed over the target, the directory synced. The target's
// permission bits are kept (a new file gets 0666 less the umask); a target
// that is a symbolic link is replaced where the link points. Dropped without
// Commit, or on any failure, the temporary file is removed, and the target
// keeps its old content.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Discard(); }

  Status Open(const std::string& path);
  // Buffered; a failure also shows at Commit.
  Status Write(std::string_view bytes);
  // For a writer that needs a stdio stream (libpng); null when not open.
  std::FILE* stream() { return file_; }
  Status Commit();
  // Removes the temporary file; the target is untouched. Safe to repeat.
  void Discard();

  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;       // as given
  std::string target_;     // the file that is replaced, links followed
  std::string temporary_;  // beside target_
  std::FILE* file_ = nullptr;
};

// The whole of `path` replaced by `content`, as ReplacementFile does.
Status ReplaceFile(const std::string& path, std::string_view content);

// A new file at exactly `path` (nothing may be there, not even a link)
// holding `bytes`, synced; removed again on a failure. It gets permission bits
// `mode`, or without one 0666 less the umask. For a change of several files
// that renames them itself.
Status WriteNewFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

// Creates or truncates `path` and writes `content`, without syncing: for
// files that are made again when lost (pictures of the screen).
Status WriteWholeFile(const std::string& path, std::string_view content);

// Makes the renames and removals in `directory` durable. A file system that
// cannot sync a directory counts as success.
Status SyncDirectory(const std::string& directory);

// ---- Little-endian numbers --------------------------------------------------

inline std::uint16_t LoadLe16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}
inline std::uint32_t LoadLe32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}
inline float LoadLeFloat(std::string_view bytes, std::size_t at) {
  const std::uint32_t bits = LoadLe32(bytes, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline void StoreLe16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
inline void StoreLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>(value >> (8 * b) & 0xFF);
}
inline void StoreLeFloat(std::string& bytes, std::size_t at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  StoreLe32(bytes, at, bits);
}

}  // namespace zelvora
