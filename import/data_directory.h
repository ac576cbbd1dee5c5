// What every zelvora-import command does with a data directory and its input
// files before it reads or changes anything: make the directory, take its lock
// and put right an interrupted change, read its directory file, refuse a name
// that clashes in case, and open a CSV file safely.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "import/data_set_files.h"
#include "import/file_transaction.h"
#include "platform/status.h"

namespace zelvora::importer {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens a CSV file (or standard input for "-"); refuses directories and
// devices.
Status OpenInput(const std::string& path, File& file);

// Finishes an interrupted change of `directory`, if it exists, before a
// command reads its input: under the lock, which it then lets go. Fails with
// why the directory could not be put right.
Status FinishInterruptedChange(const std::string& directory);

// A directory that does not exist yet is made (its parent must exist).
Status EnsureDirectory(const std::string& directory);

// Takes the lock of `directory` and puts right an interrupted change, saying
// which it did.
Status LockAndRecover(const std::string& directory, DirectoryLock& lock, bool readOnly);

// The listed data sets of `directory`, from its BASENAME (none when there is
// no BASENAME).
Result<formats::Directory> ReadDirectory(const std::string& directory);

// Refuses a name that differs only in case from a listed data set or from
// the files in the directory: on a case-insensitive disk they are one.
Status CaseClash(const std::string& directory, const formats::Directory& listed, const std::string& name);

}  // namespace zelvora::importer
