// zelvora-import: builds the data sets that zelvora charts from CSV price
// histories, lists the data sets of a data directory and the dates of one,
// and converts record files of Microsoft Binary Format reals to IEEE reals.
// Every change of a data directory is all or nothing, one writer at a time.

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "formats/stored_dates.h"
#include "import/command_messages.h"
#include "import/convert_from_mbf.h"
#include "import/data_set_files.h"
#include "import/import_price_files.h"
#include "import/list_data_sets.h"
#include "import/update_data_set.h"
#include "zelvora_version.h"

namespace {

using namespace zelvora::importer;

// Printed whole to standard output for --help or -h, after which Run returns 0 without touching
// any directory.
constexpr const char* kHelp = R"(Usage:
  zelvora-import [--data DIR] [--name NAME] [--fields 4|5|7] [--adjusted] [--clamp]
                 [--date-order dmy|mdy|ymd] [--decimal .|,] [--since DATE] FILE.csv...
  zelvora-import [--data DIR] --update NAME [options] FILE.csv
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
in any order (they are sorted by date): Date, High, Low, Close, and optionally
Open, Volume, OpenInterest, Adj Close and Time, under the names download pages,
spreadsheets and trading platforms give them (Close*, Settle, Last, Price,
Close/Last, <CLOSE>, Datum, Schluss, Zuletzt, Clôture...; see the man page);
other columns are ignored. A "sep=;" line and one title line before the header
are skipped; a MetaTrader 4 history needs no header. UTF-8 or UTF-16 text,
any line ends; commas, semicolons or tabs; fields may be quoted. Prices may
start with $; volumes may end in K, M or B (2.41B).
Each file is read whole, then every row one way, or the file is refused:
  - Dates: 2026-12-11, 2026.12.11, 20261211 and Dec 11, 2026 show their
    order. 11/12/2026, 11-12-2026 and 11/12/26 are read day first or month
    first as the file settles it: a date that reads only one way, or German
    or French column names (day first) or Close/Last (month first); else
    give --date-order. 11.12.2026 is day first. 20-01-02 is read year
    first when only that reads every date, or keeps the rows in date
    order where day or month first does not. Two-digit years: 69-99 are
    19xx, 00-68 20xx. Unix seconds and stamps ending in Z give their date in
    UTC; a stamp with a zone offset gives the date it shows.
  - Numbers: 1,234.56 or 1.234,56 as the file settles it (a mark twice, both
    marks, other than three digits after a mark); if every number such as
    23,319 reads both ways, give --decimal. Blanks and ' may separate
    thousands (6 036,55; 1'234.50).
  - Times of day: one time on every row, or Unix times and zoned stamps on
    different dates, make a daily file; two rows of one date, or times
    that differ from day to day, are intraday: refused.
Rules:
  - A row whose prices are all null or empty is skipped, and said so; so
    are notes, dividend and split lines among the rows, and a row that
    repeats another exactly. Two different rows of one date are refused.
  - A volume or open interest that is no number is stored as 0, and said so.
  - An open or close outside low..high is refused, as is a high below the low;
    --clamp pulls open and close into the range instead.
  - A data set stores two-digit years: a file whose newest date lies outside
    1969-2068, or whose dates span 100 years or more, is refused (--since
    imports part of it). At most 32767 rows; fewer than 2 cannot be charted
    (a warning).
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
  --date-order O dmy, mdy or ymd: the order of day, month and year in dates
                 the file leaves open (02/01/2020; ymd for 20/01/02)
  --decimal M    . (1,234.56) or , (1.234,56): the decimal mark the file
                 leaves open (23,319)
  --since DATE   import only the rows from DATE (YYYY-MM-DD) on
  --update NAME  add the rows of FILE after data set NAME's last date; the
                 rows both hold must agree, or nothing changes (import the
                 whole file again when a split or dividend re-adjusted it)
  --list         print each data set of DIR: number, name, fields per record,
                 records available, the Start..End range of record numbers the
                 program takes, first and last date, lowest low, highest high
  --dates NAME   print each record of data set NAME: record number, date
                 (grep 2026-06 finds the Start number of a window)
  --from-mbf     convert DIR/NAME.ndx from Microsoft Binary Format reals to
                 IEEE reals, in place; DIR/NAME.hdr gives the record length

Stored dates carry two-digit years; every tool reads the newest record's year
in 1969-2068 and each earlier record in the century that keeps the records in
date order. A set whose dates step back otherwise is reported as damaged.

A change to DIR is all or nothing, also when killed: an interrupted change is
rolled back or forward by the next run, whatever it does. One run at a time
changes DIR; a second one waits, and says so. A symlinked BASENAME or data
file is written where the link points; replaced files keep their permission
bits. Exit status: 0 done, 1 refused (the message says why), 2 bad command line.
)";

// Reads every argument first, then checks the combination and hands the work to exactly one of
// ListDataSets, ListDates, ConvertFromMbf, UpdateDataSet or ImportPriceFiles, returning its
// status. Command-line mistakes return through Usage before any of them is called.
int Run(int argc, char** argv) {
  ImportOptions options;
  // Without --data, every mode works in the current directory.
  options.directory = ".";
  std::string datesOf;
  bool list = false, fromMbf = false, dates = false;
  std::vector<std::string> operands;
  bool onlyOperands = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An argument counts as an operand when it does not start with '-', or is "-" alone, or is
    // empty, or comes after "--". For example, `--name X -` leaves the operands {"-"}.
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // The "--" itself is consumed. Every later argument, even "--list", becomes an operand.
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Long options may carry their value after '='. The split is at the first '=', so "--data=a=b"
    // gives arg "--data" and value "a=b". Single-dash arguments are never split.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    }
    // Uses the '=' value when there is one, else consumes the next argument and advances i. It
    // fails only when nothing follows, so the next argument is taken even if it starts with '-':
    // "--name --list" names the set "--list".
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
    } else if (arg == "--date-order" || arg == "--decimal") {
      if (!takeValue()) return Usage(arg + " needs a value");
      // Both conventions are checked and stored into options.csv by ParseConventionOption. Its
      // message, when it refuses, goes straight to Usage.
      if (zelvora::Status given = ParseConventionOption(arg, value, options.csv); !given.ok()) return Usage(given.message());
    } else if (arg == "--data" || arg == "--name" || arg == "--fields" || arg == "--dates" || arg == "--since" ||
               arg == "--update") {
      if (!takeValue()) return Usage(arg + " needs a value");
      if (arg == "--data") {
        options.directory = value;
      } else if (arg == "--name") {
        options.name = value;
        options.nameGiven = true;
      } else if (arg == "--since") {
        // The date is stored in options.csv.since. A nonzero since later marks it as given.
        if (!zelvora::formats::ParseIsoDate(value, options.csv.since)) {
          return Usage("--since takes a date YYYY-MM-DD, not \"" + Shown(value) + "\"");
        }
      } else if (arg == "--update") {
        options.updating = true;
        options.update = value;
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
  // "--data=" or an empty --data value leaves no directory and is refused here, before any mode
  // runs.
  if (options.directory.empty()) return Usage("--data needs a directory");
  // True when any import-only option was given. fields and since count as given only when nonzero,
  // and the conventions only when not kUnknown, since those are their unset values.
  const bool importOptions = options.nameGiven || options.fields != 0 || options.csv.adjusted || options.csv.clamp ||
                             options.csv.since != 0 || options.updating ||
                             options.csv.dateOrder != DateOrder::kUnknown || options.csv.decimal != DecimalMark::kUnknown;
  // The bools add as 0 or 1, so any two modes are refused. For example, --list --dates X sums to
  // 2.
  if (list + fromMbf + dates + options.updating > 1) {
    return Usage("--list, --dates, --from-mbf and --update do not go together");
  }
  if (list) {
    // --list reads the directory alone; neither operands nor import options are allowed.
    if (!operands.empty() || importOptions) return Usage("--list takes only --data");
    return ListDataSets(options.directory);
  }
  if (dates) {
    // The name comes from --dates itself, so no operand is allowed.
    if (!operands.empty() || importOptions) return Usage("--dates takes a data-set name and --data");
    return ListDates(options.directory, datesOf);
  }
  if (fromMbf) {
    // Unlike --dates, --from-mbf takes its data-set name as the single operand.
    if (operands.size() != 1 || importOptions) return Usage("--from-mbf takes --data and one data-set name");
    return ConvertFromMbf(options.directory, operands[0]);
  }
  // Only the update and import modes use operands, as the CSV files in the order given.
  options.files = operands;
  if (options.updating) {
    // --name and --fields are refused before the operand count is checked, so that message wins
    // when both are wrong.
    if (options.nameGiven || options.fields != 0) {
      return Usage("--update keeps the data set's name and fields: give no --name or --fields with it");
    }
    if (operands.size() != 1) return Usage("--update takes a data-set name and one CSV file");
    return UpdateDataSet(options);
  }
  // Every remaining case goes here with the operands as files, including a run with no operands.
  return ImportPriceFiles(options);
}

}  // namespace

// A bug or an exhausted machine unwinds to here, so a change of the data
// directory that has not committed is rolled back on the way and the lock is
// let go; one that has committed is finished by the next run.
int main(int argc, char** argv) {
  // The try covers the whole of Run, so an exception from any mode ends here.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // A bad_alloc is recognised by the dynamic_cast on the caught reference and reported as "out
    // of memory" instead of its what() text. Any other exception's message is passed to Say as it
    // is.
    Say(dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what());
  }
  // Reached only after an exception; every other path returns Run's own status.
  return kFailed;
}
