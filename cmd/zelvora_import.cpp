// zelvora-import: builds the data sets that zelvora charts from CSV price
// histories, lists the data sets of a data directory and the dates of one,
// and converts record files of Microsoft Binary Format reals to IEEE reals.
// Every change of a data directory is all or nothing, one writer at a time.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/data_set.h"
#include "formats/stored_dates.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"
#include "import/mbf.h"
#include "import/price_csv.h"
#include "zelvora_version.h"

namespace {

using namespace zelvora::importer;
namespace formats = zelvora::formats;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kHelp = R"(Usage:
  zelvora-import [--data DIR] [--name NAME] [--fields 4|5|7] [--adjusted] [--clamp] FILE.csv...
  zelvora-import [--data DIR] --name NAME [options] -        (the CSV on standard input)
  zelvora-import --list [--data DIR]
  zelvora-import --dates NAME [--data DIR]
  zelvora-import --from-mbf [--data DIR] NAME
  zelvora-import --help | --version

Adds each price history FILE.csv to the data directory DIR (default: the
current directory) as a data set, or replaces the data set of that name, and
lists it in DIR/BASENAME. Several files are committed together: all of them or
none. zelvora charts the data sets of the directory named in its DEFAULT.PTH.

A CSV file has a header row naming its columns, then one row per trading day,
in any order (they are sorted by date; a date given twice is refused):
  Date (or Datetime, DTYYYYMMDD, <DATE>), High, Low, Close (or Price,
  Close/Last), and optionally Open, Volume (Vol.), OpenInterest (OI),
  Adj Close and Time; other columns are ignored. Names match in any case, with
  angle brackets, blanks, dots and underscores dropped.
Separators: commas; semicolons (then decimal commas, and dots between
thousands: 1.234.567); or tabs. Fields may be quoted, and quoted numbers may
hold thousands separators ("6,034.91"). Prices may start with $ ($232.12);
volumes may end in K, M or B (2.41B).
Dates: 2026-12-11, 20261211, 12/11/2026, 11.12.2026, Dec 11, 2026, 11 Dec 2026,
each optionally followed by a midnight time (2026-12-11 00:00:00 or
2026-12-11T00:00:00); a row with another time of day is refused, as Zelvora
charts one row a day.
Rules:
  - A row whose prices are all null or empty is skipped, and said so.
  - A volume or open interest that is no number is stored as 0, and said so.
  - An open or close outside low..high is refused, as is a high below the low;
    --clamp pulls open and close into the range instead.
  - Dates 100 years or more apart are refused: a data set stores two-digit
    years. At most 32767 rows; fewer than 2 cannot be charted (a warning).
  - Every bad line is reported (up to 10, then a count); nothing is written.

Options:
  --data DIR     the data directory (created if it does not exist)
  --name NAME    the data-set name (one file only; required for -); default:
                 the file name without .csv, .tsv or .txt and a leading ^, in
                 upper case. Letters, digits and - _ . + # $ & @ ! ~ only; a
                 name that differs only in case from a listed one is refused.
                 The program's listing has room for 9 characters.
  --fields F     reals per record: 7 = date, open, high, low, close, volume,
                 open interest (needs an Open column); 5 = date, high, low,
                 close, volume; 4 = date, high, low, close. Default: 7 when the
                 file has an Open column, else 5. Absent volumes are 0.
  --adjusted     scale open, high, low and close by Adj Close / Close
  --clamp        pull an open or close outside low..high into that range
  --list         print each data set of DIR: number, name, fields per record,
                 records available, the Start..End range of record numbers the
                 program takes, first and last date, lowest low, highest high
  --dates NAME   print each record of data set NAME: record number, date
                 (grep 2026-06 finds the Start number of a window)
  --from-mbf     convert DIR/NAME.ndx from Microsoft Binary Format reals to
                 IEEE reals, in place; DIR/NAME.hdr gives the record length

Stored dates carry two-digit years; --list and --dates give the first record
a year 69-99 as 19xx and 00-68 as 20xx, and a date that falls back from the
record before starts the next century.

A change to DIR is all or nothing, also when killed: an interrupted change is
rolled back or forward by the next run, whatever it does. One run at a time
changes DIR; a second one waits, and says so. A symlinked BASENAME or data
file is written where the link points; replaced files keep their permission
bits. Exit status: 0 done, 1 refused (the message says why), 2 bad command line.
)";

int Usage(const std::string& message) {
  std::fprintf(stderr, "zelvora-import: %s\nTry 'zelvora-import --help'.\n", message.c_str());
  return kUsage;
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "zelvora-import: %s\n", message.c_str());
  return kFailed;
}

void Say(const std::string& message) { std::fprintf(stderr, "zelvora-import: %s\n", message.c_str()); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string DefaultName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (const char* extension : {".csv", ".tsv", ".txt"}) {
    if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == extension) {
      name.resize(name.size() - 4);
      break;
    }
  }
  if (!name.empty() && name.front() == '^') name.erase(0, 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens a CSV file (or standard input for "-"); refuses directories and
// devices. Returns "" or the message.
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

// A directory that does not exist yet is made (its parent must exist).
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

// Takes the lock of `directory` and puts right an interrupted change.
std::string LockAndRecover(const std::string& directory, DirectoryLock& lock, bool readOnly) {
  if (std::string error = lock.Take(directory, readOnly); !error.empty()) return error;
  std::string said;
  if (std::string error = RecoverInterruptedChange(directory, said); !error.empty()) return error;
  if (!said.empty()) Say(said);
  return "";
}

// The listed data sets of `directory`, from its BASENAME (none when there is
// no BASENAME).
std::string ReadDirectory(const std::string& directory, Directory& out) {
  const std::string path = formats::PathIn(directory, formats::kDirectoryFile);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return "";
  formats::DataSetNames got = formats::ReadDataSetNames(directory);
  if (!got.error.empty()) return got.error;
  // Keep the items after the names as they are.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string text;
  if (f) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  DirectoryOutcome parsed = ParseDirectory(text, path);
  if (!parsed.error.empty()) return parsed.error;
  out = std::move(parsed.directory);
  return "";
}

// Refuses a name that differs only in case from a listed data set or from
// the files in the directory: on a case-insensitive disk they are one.
std::string CaseClash(const std::string& directory, const Directory& listed, const std::string& name) {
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

struct Input {
  std::string path, name;
  int fields = 0;
  CsvOutcome csv;
};

struct ImportOptions {
  std::string directory, name;
  int fields = 0;
  CsvOptions csv;
  std::vector<std::string> files;
};

int Import(const ImportOptions& options) {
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

std::string Real(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return text;
}

int List(const std::string& directory) {
  DirectoryLock lock;
  if (std::string error = LockAndRecover(directory, lock, true); !error.empty()) return Failed(error);
  formats::DataSetNames listed = formats::ReadDataSetNames(directory);
  if (!listed.error.empty()) return Failed(listed.error);
  size_t width = 4;
  for (const std::string& name : listed.names) width = std::max(width, Shown(name).size());
  const int w = static_cast<int>(width);
  std::printf("%-4s %-*s %6s %7s %-13s %-10s %-10s %12s %12s\n", "no.", w, "name", "fields", "records",
              "start..end", "first", "last", "lowest", "highest");
  int status = 0;
  int number = 0;
  for (const std::string& name : listed.names) {
    ++number;
    const formats::DataSetOutcome got = formats::ReadDataSet(directory, name);
    const formats::DataSet& set = got.set;
    const std::string shownName = Shown(name);
    if (!set.records.empty()) {
      float lowest = set.records.front().low, highest = set.records.front().high;
      for (const formats::DataRecord& r : set.records) {
        lowest = std::min(lowest, r.low);
        highest = std::max(highest, r.high);
      }
      const std::string range = "2.." + std::to_string(set.records.back().number);
      std::printf("%-4d %-*s %6s %7d %-13s %-10s %-10s %12.7g %12.7g\n", number, w, shownName.c_str(),
                  Real(set.fieldsPerRecord).c_str(), set.count, range.c_str(),
                  formats::IsoDateText(set.records.front().date).c_str(),
                  formats::IsoDateText(set.records.back().date).c_str(), static_cast<double>(lowest),
                  static_cast<double>(highest));
    } else {
      std::printf("%-4d %-*s %6s %7d %-13s %-10s %-10s %12s %12s\n", number, w, shownName.c_str(),
                  Real(set.fieldsPerRecord).c_str(), set.count, "-", "-", "-", "-", "-");
    }
    for (const std::string& p : got.problems) std::printf("     problem: %s\n", Shown(p).c_str());
    if (!got.problems.empty()) status = kFailed;
  }
  return status;
}

int Dates(const std::string& directory, const std::string& name) {
  if (std::string why = CheckDataSetName(name); !why.empty()) return Usage(Shown(name) + ": " + why);
  DirectoryLock lock;
  if (std::string error = LockAndRecover(directory, lock, true); !error.empty()) return Failed(error);
  const formats::DataSetOutcome got = formats::ReadDataSet(directory, name);
  for (const formats::DataRecord& r : got.set.records) {
    if (r.date != 0) {
      std::printf("%d %s\n", r.number, formats::IsoDateText(r.date).c_str());
    } else {
      std::printf("%d - (stored %s)\n", r.number, formats::StoredDateText(r.storedDate).c_str());
    }
  }
  for (const std::string& p : got.problems) Say(Shown(p));
  return got.problems.empty() ? 0 : kFailed;
}

int FromMbf(const std::string& directory, const std::string& name) {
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

}  // namespace

int main(int argc, char** argv) {
  ImportOptions options;
  options.directory = ".";
  std::string datesOf;
  bool list = false, fromMbf = false, dates = false;
  std::vector<std::string> operands;
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("zelvora-import %s\n", ZELVORA_VERSION);
      return 0;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--from-mbf") {
      fromMbf = true;
    } else if (arg == "--adjusted") {
      options.csv.adjusted = true;
    } else if (arg == "--clamp") {
      options.csv.clamp = true;
    } else if (arg == "--data" || arg == "--name" || arg == "--fields" || arg == "--dates") {
      if (!takeValue()) return Usage(arg + " needs a value");
      if (arg == "--data") {
        options.directory = value;
      } else if (arg == "--name") {
        options.name = value;
      } else if (arg == "--dates") {
        dates = true;
        datesOf = value;
      } else if (value == "4" || value == "5" || value == "7") {
        options.fields = value[0] - '0';
      } else {
        return Usage("--fields takes 4, 5 or 7, not \"" + Shown(value) + "\"");
      }
    } else {
      return Usage("unknown option " + Shown(arg));
    }
  }
  if (options.directory.empty()) return Usage("--data needs a directory");
  const bool importOptions = !options.name.empty() || options.fields != 0 || options.csv.adjusted || options.csv.clamp;
  if (list + fromMbf + dates > 1) return Usage("--list, --dates and --from-mbf do not go together");
  if (list) {
    if (!operands.empty() || importOptions) return Usage("--list takes only --data");
    return List(options.directory);
  }
  if (dates) {
    if (!operands.empty() || importOptions) return Usage("--dates takes a data-set name and --data");
    return Dates(options.directory, datesOf);
  }
  if (fromMbf) {
    if (operands.size() != 1 || importOptions) return Usage("--from-mbf takes --data and one data-set name");
    return FromMbf(options.directory, operands[0]);
  }
  options.files = operands;
  return Import(options);
}
