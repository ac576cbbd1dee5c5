// zelvora-import: builds the data sets that zelvora charts from CSV price
// histories, lists the data sets of a data directory, and converts record
// files of Microsoft Binary Format reals to IEEE reals.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/data_set_files.h"
#include "import/file_transaction.h"
#include "import/mbf.h"
#include "import/price_csv.h"

#ifndef ZELVORA_VERSION
#define ZELVORA_VERSION "unknown"
#endif

namespace {

using namespace zelvora::importer;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kHelp = R"(Usage:
  zelvora-import [--data DIR] [--name NAME] [--fields 4|5|7] FILE.csv
  zelvora-import --list [--data DIR]
  zelvora-import --from-mbf [--data DIR] NAME
  zelvora-import --help | --version

Adds the price history in FILE.csv to the data directory DIR (default: the
current directory) as the data set NAME, or replaces the data set of that name,
and lists it in DIR/BASENAME. zelvora charts the data sets of the directory
named in its DEFAULT.PTH.

FILE.csv has one row per trading day after a header row naming its columns:
Date, High, Low and Close, and optionally Open, Volume and OpenInterest, in any
order and any case; other columns are ignored. Fields are separated by commas,
or by semicolons (then a decimal comma is accepted too). Dates are YYYY-MM-DD,
YYYYMMDD, MM/DD/YYYY or DD.MM.YYYY. Rows may come in any order; they are sorted
by date, and a date given twice is refused. At most 32767 rows.

Options:
  --data DIR     the data directory (created if it does not exist)
  --name NAME    the data-set name; default: the file name without .csv, in
                 upper case. Letters, digits and - _ . + # $ & @ ! ~ only; the
                 program's listing has room for 9 characters.
  --fields F     reals per record: 7 = date, open, high, low, close, volume,
                 open interest (needs an Open column); 5 = date, high, low,
                 close, volume; 4 = date, high, low, close. Default: 7 when the
                 file has an Open column, else 5. Absent volumes are 0.
  --list         print each data set of DIR: name, fields per record, records,
                 first and last date (YYMMDD), lowest low and highest high
  --from-mbf     convert DIR/NAME.ndx from Microsoft Binary Format reals to
                 IEEE reals, in place; DIR/NAME.hdr gives the record length

Nothing in DIR changes unless the whole command succeeds. Exit status: 0 done,
1 refused (the message names the file and line), 2 bad command line.
)";

int Usage(const std::string& message) {
  std::fprintf(stderr, "zelvora-import: %s\nTry 'zelvora-import --help'.\n", message.c_str());
  return kUsage;
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "zelvora-import: %s\n", message.c_str());
  return kFailed;
}

// Reads a whole file; "" error on success.
std::string ReadFile(const std::string& path, std::string& bytes) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path + ": is a directory";
  std::ifstream in(path, std::ios::binary);
  if (!in) return path + ": cannot open";
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return path + ": cannot read";
  bytes = text.str();
  return "";
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The listed data sets of `directory`, from its BASENAME (none when there is
// no BASENAME and `mayBeMissing`).
std::string ReadDirectory(const std::string& directory, bool mayBeMissing, Directory& out) {
  const std::string path = JoinPath(directory, "BASENAME");
  if (mayBeMissing && !FileExists(path)) return "";
  std::string text;
  if (std::string error = ReadFile(path, text); !error.empty()) return error;
  DirectoryOutcome parsed = ParseDirectory(text, path);
  if (!parsed.error.empty()) return parsed.error;
  out = std::move(parsed.directory);
  return "";
}

std::string DefaultName(const std::string& csvPath) {
  std::string name = csvPath.substr(csvPath.find_last_of('/') + 1);
  if (name.size() > 4) {
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".csv") name.resize(name.size() - 4);
  }
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

int Import(const std::string& directory, std::string name, int fields, const std::string& csvPath) {
  const bool nameGiven = !name.empty();
  if (!nameGiven) name = DefaultName(csvPath);
  if (std::string why = CheckDataSetName(name); !why.empty()) {
    return nameGiven ? Usage("--name " + name + ": " + why)
                     : Failed(csvPath + ": the data-set name " + name + " taken from the file name"
                              " will not do (" + why + "); give one with --name");
  }
  std::string text;
  if (std::string error = ReadFile(csvPath, text); !error.empty()) return Failed(error);
  CsvOutcome csv = ReadPriceCsv(text, csvPath, fields == 7);
  if (!csv.error.empty()) return Failed(csv.error);
  if (fields == 0) fields = csv.table.hasOpen ? 7 : 5;

  Directory listed;
  if (std::string error = ReadDirectory(directory, true, listed); !error.empty()) {
    return Failed(error);
  }
  AddName(listed, name);

  FileTransaction files(directory.empty() ? "." : directory);
  files.Stage(name + ".ndx", EncodeRecordFile(csv.table.rows, fields));
  files.Stage(name + ".hdr", EncodeHeaderFile(fields));
  files.Stage("BASENAME", EncodeDirectory(listed));
  if (std::string error = files.Commit(); !error.empty()) return Failed(error);

  const std::vector<PriceRow>& rows = csv.table.rows;
  std::printf("%s: %zu records of %d fields, %s to %s, in %s\n", name.c_str(), rows.size(), fields,
              FormatIsoDate(rows.front().date).c_str(), FormatIsoDate(rows.back().date).c_str(),
              files.PathOf(name + ".ndx").c_str());
  if (name.size() > kListingNameWidth) {
    std::printf("note: the name %s is longer than %zu characters and runs into the next column"
                " of the program's listing\n", name.c_str(), kListingNameWidth);
  }
  return 0;
}

int List(const std::string& directory) {
  Directory listed;
  if (std::string error = ReadDirectory(directory, false, listed); !error.empty()) {
    return Failed(error);
  }
  size_t width = 4;
  for (const std::string& name : listed.names) width = std::max(width, name.size());
  std::printf("%-4s %-*s %6s %7s %-6s %-6s %12s %12s\n", "no.", static_cast<int>(width), "name",
              "fields", "records", "first", "last", "lowest", "highest");
  int status = 0;
  int number = 0;
  for (const std::string& name : listed.names) {
    ++number;
    std::vector<std::string> problems;
    std::string hdr;
    float fields = 0;
    RecordSummary s;
    if (std::string error = ReadFile(JoinPath(directory, name + ".hdr"), hdr); !error.empty()) {
      problems.push_back(error);
    } else if (std::string why; !ParseHeaderFile(hdr, fields, why)) {
      problems.push_back(JoinPath(directory, name + ".hdr") + ": " + why);
    } else {
      const std::string ndx = JoinPath(directory, name + ".ndx");
      std::ifstream in(ndx, std::ios::binary);
      if (!in) {
        problems.push_back(ndx + ": cannot open");
      } else {
        s = SummarizeRecordFile(in, fields);
        for (const std::string& p : s.problems) problems.push_back(ndx + ": " + p);
      }
    }
    char fieldsText[32];
    std::snprintf(fieldsText, sizeof fieldsText, "%.7g", static_cast<double>(fields));
    if (s.scanned > 0) {
      std::printf("%-4d %-*s %6s %7d %-6s %-6s %12.7g %12.7g\n", number, static_cast<int>(width),
                  name.c_str(), fieldsText, s.count, FormatShortDate(s.firstDate).c_str(),
                  FormatShortDate(s.lastDate).c_str(), static_cast<double>(s.lowest),
                  static_cast<double>(s.highest));
    } else {
      std::printf("%-4d %-*s %6s %7d %-6s %-6s %12s %12s\n", number, static_cast<int>(width),
                  name.c_str(), fieldsText, s.count, "-", "-", "-", "-");
    }
    for (const std::string& p : problems) std::printf("     problem: %s\n", p.c_str());
    if (!problems.empty()) status = kFailed;
  }
  return status;
}

int FromMbf(const std::string& directory, const std::string& name) {
  if (std::string why = CheckDataSetName(name); !why.empty()) return Usage(name + ": " + why);
  const std::string hdrPath = JoinPath(directory, name + ".hdr");
  const std::string ndxPath = JoinPath(directory, name + ".ndx");
  std::string hdr, bytes, why;
  float fields = 0;
  if (std::string error = ReadFile(hdrPath, hdr); !error.empty()) return Failed(error);
  if (!ParseHeaderFile(hdr, fields, why)) return Failed(hdrPath + ":1: " + why);
  const int length = RecordLength(fields);
  if (length < 4) return Failed(hdrPath + ":1: the fields per record give no usable record length");
  if (std::string error = ReadFile(ndxPath, bytes); !error.empty()) return Failed(error);
  if (std::string error = ConvertRecordFileFromMbf(bytes, length); !error.empty()) {
    return Failed(ndxPath + ": " + error + "; not converted");
  }
  FileTransaction files(directory.empty() ? "." : directory);
  files.Stage(name + ".ndx", std::move(bytes));
  if (std::string error = files.Commit(); !error.empty()) return Failed(error);
  std::printf("%s: converted to IEEE reals\n", ndxPath.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = ".";
  std::string name;
  int fields = 0;
  bool list = false, fromMbf = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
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
    } else if (arg == "--data" || arg == "--name" || arg == "--fields") {
      if (!takeValue()) return Usage(arg + " needs a value");
      if (arg == "--data") {
        directory = value;
      } else if (arg == "--name") {
        name = value;
      } else if (value == "4" || value == "5" || value == "7") {
        fields = value[0] - '0';
      } else {
        return Usage("--fields takes 4, 5 or 7, not \"" + value + "\"");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else {
      operands.push_back(arg);
    }
  }
  if (directory.empty()) return Usage("--data needs a directory");
  if (list && fromMbf) return Usage("--list and --from-mbf do not go together");
  if (list) {
    if (!operands.empty() || !name.empty() || fields != 0) {
      return Usage("--list takes only --data");
    }
    return List(directory);
  }
  if (fromMbf) {
    if (operands.size() != 1 || !name.empty() || fields != 0) {
      return Usage("--from-mbf takes --data and one data-set name");
    }
    return FromMbf(directory, operands[0]);
  }
  if (operands.size() != 1) return Usage("give one CSV file to import");
  return Import(directory, name, fields, operands[0]);
}
