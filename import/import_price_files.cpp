// The steps of an import, each its own job: finish an interrupted change,
// name the files, read them, commit, report.
#include "import/import_price_files.h"

#include <algorithm>

#include "import/command_messages.h"
#include "import/commit_data_sets.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/name_price_files.h"
#include "import/read_price_files.h"
#include "import/report_imported.h"

namespace zelvora::importer {
namespace {

// Whether the command line can name the files' data sets, and why not.
Status NamingUsage(const ImportOptions& options) {
  // Checks run in order and the first failure is returned, so with no files given no other rule is
  // checked.
  if (options.files.empty()) {
    return Status::Failure("give a CSV file to import, or - to read one from standard input");
  }
  if (options.nameGiven && options.files.size() > 1) {
    return Status::Failure("--name names one data set: give one file with it");
  }
  // With the check above, a "-" that passes here is always the single file, named by --name.
  if (std::count(options.files.begin(), options.files.end(), "-") > 0 && !options.nameGiven) {
    return Status::Failure("- reads the CSV from standard input and needs --name");
  }
  if (options.nameGiven) {
    if (Status named = CheckDataSetName(options.name); !named.ok()) {
      return named.Prefixed("--name \"" + Shown(options.name) + "\": ");
    }
  }
  return Status();
}

}  // namespace

// Each step's failure ends the run with the status that Usage or Failed returns; 0 only after the
// commit and the report.
int ImportPriceFiles(const ImportOptions& options) {
  if (Status usage = NamingUsage(options); !usage.ok()) return Usage(usage.message());
  // Runs before any file is named or read.
  if (Status finished = FinishInterruptedChange(options.directory); !finished.ok()) return Failed(finished);
  std::vector<std::string> problems;
  std::vector<PriceInput> inputs = NamePriceFiles(options, problems);
  for (const std::string& problem : problems) Say(problem);
  // Runs even when naming found problems, so one run shows the problems of every file.
  const bool read = ReadPriceFiles(inputs, options);
  // Any naming problem or unreadable file stops the run before anything is committed.
  if (!problems.empty() || !read) {
    return Failed(inputs.size() > 1 ? "nothing imported: every file must be right" : "nothing imported");
  }
  problems = CommitDataSets(options.directory, inputs);
  if (!problems.empty()) {
    // Every problem but the last is said; the last becomes the failure message.
    for (std::size_t i = 0; i + 1 < problems.size(); ++i) Say(problems[i]);
    return Failed(problems.back());
  }
  ReportImported(inputs, options);
  return 0;
}

}  // namespace zelvora::importer
