#include "import/import_price_files.h"

#include <algorithm>
#include <cstdio>

#include "formats/data_set.h"
#include "import/command_messages.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"

namespace zelvora::importer {
namespace {

struct Input {
  std::string path, name;
  int fields = 0;
  CsvOutcome csv;
};

}  // namespace

int ImportPriceFiles(const ImportOptions& options) {
  const std::string& directory = options.directory;
  if (options.files.empty()) return Usage("give a CSV file to import, or - to read one from standard input");
  const bool nameGiven = !options.name.empty();
  if (nameGiven && options.files.size() > 1) return Usage("--name names one data set: give one file with it");
  if (std::count(options.files.begin(), options.files.end(), "-") > 0 && !nameGiven) {
    return Usage("- reads the CSV from standard input and needs --name");
  }
  if (nameGiven) {
    if (std::string why = CheckDataSetName(options.name); !why.empty()) {
      return Usage("--name " + Shown(options.name) + ": " + why);
    }
  }
  std::vector<Input> inputs;
  for (const std::string& path : options.files) {
    Input in;
    in.path = path;
    in.name = nameGiven ? options.name : DefaultName(path);
    if (std::string why = CheckDataSetName(in.name); !why.empty()) {
      return Failed(Shown(path) + ": the data-set name " + Shown(in.name) +
                    " taken from the file name will not do (" + why + "); give one with --name");
    }
    for (const Input& other : inputs) {
      if (Lower(other.name) == Lower(in.name)) {
        return Failed(Shown(other.path) + " and " + Shown(path) + " both give the data set " + in.name +
                      "; import them in two runs, or name one with --name");
      }
    }
    inputs.push_back(std::move(in));
  }

  // Every file is read and checked before the data directory is touched, so
  // that a slow standard input never holds up another import.
  bool refused = false;
  for (Input& in : inputs) {
    File file(nullptr, &std::fclose);
    if (std::string error = OpenInput(in.path, file); !error.empty()) {
      Say(error);
      refused = true;
      continue;
    }
    FileLineSource lines(file.get());
    CsvOptions csvOptions = options.csv;
    csvOptions.needOpen = options.fields == 7;
    in.csv = ReadPriceCsv(lines, in.path == "-" ? "standard input" : in.path, csvOptions);
    for (const std::string& error : in.csv.errors) Say(error);
    for (const std::string& warning : in.csv.warnings) Say("warning: " + warning);
    refused = refused || !in.csv.ok();
    in.fields = options.fields != 0 ? options.fields : in.csv.table.hasOpen ? 7 : 5;
  }
  if (refused) {
    return Failed(inputs.size() > 1 ? "nothing imported: every file must be right" : "nothing imported");
  }

  // From here to the commit the directory is locked.
  if (std::string error = EnsureDirectory(directory); !error.empty()) return Failed(error);
  DirectoryLock lock;
  // The lock file is never removed, not even from a directory this run made:
  // a run waiting for the lock holds it open, and a new lock file beside it
  // would let a third run in at once.
  auto fail = [](const std::string& message) { return Failed(message); };
  if (std::string error = LockAndRecover(directory, lock, false); !error.empty()) return fail(error);

  Directory listed;
  if (std::string error = ReadDirectory(directory, listed); !error.empty()) return fail(error);
  for (const Input& in : inputs) {
    if (std::string error = CaseClash(directory, listed, in.name); !error.empty()) return fail(error);
  }
  FileTransaction files(directory);
  for (const Input& in : inputs) {
    AddName(listed, in.name);
    files.Stage(formats::RecordFileName(in.name), EncodeRecordFile(in.csv.table.rows, in.fields));
    files.Stage(formats::HeaderFileName(in.name), EncodeHeaderFile(in.fields));
  }
  files.Stage(formats::kDirectoryFile, EncodeDirectory(listed));
  if (std::string error = files.Commit(); !error.empty()) return fail(error);

  std::vector<std::string> wide, unadjusted;
  for (const Input& in : inputs) {
    if (in.csv.table.hasAdjClose && !options.csv.adjusted) unadjusted.push_back(Shown(in.path));
    const std::vector<PriceRow>& rows = in.csv.table.rows;
    const long long n = static_cast<long long>(rows.size());
    std::printf("%s: %s of %d fields, %s to %s (records 2 to %lld), in %s\n", in.name.c_str(),
                Counted(n, "record", "records").c_str(), in.fields, FormatIsoDate(rows.front().date).c_str(),
                FormatIsoDate(rows.back().date).c_str(), n + 1,
                files.PathOf(formats::RecordFileName(in.name)).c_str());
    if (in.name.size() > kListingNameWidth) wide.push_back(in.name);
  }
  if (!unadjusted.empty()) {
    std::string files;
    for (const std::string& file : unadjusted) files += (files.empty() ? "" : ", ") + file;
    std::printf("note: the Adj Close column of %s was not used; --adjusted scales open, high, low and close"
                " by Adj Close / Close\n", files.c_str());
  }
  if (!wide.empty()) {
    std::string names;
    for (const std::string& name : wide) names += (names.empty() ? "" : ", ") + name;
    std::printf("note: %s longer than %zu characters and run%s into the next column of the program's"
                " listing: %s\n", wide.size() == 1 ? "a name is" : "names are", kListingNameWidth,
                wide.size() == 1 ? "s" : "", names.c_str());
  }
  return 0;
}

}  // namespace zelvora::importer
