// zelvora-import, run as a command over fixture data directories: CSV to data
// set to --list, the CSV layouts it reads, what it refuses (leaving the data
// directory exactly as it was), and the MBF conversion.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scenario.h"
#include "tests/test_hooks_required.h"

#ifdef ZELVORA_IMPORT

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so NUL bytes and CR LF pairs come back unchanged.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under `dir` with its bytes, directories marked as such.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Keys are paths relative to dir, so snapshots of the same tree taken at different times compare
  // equal; a directory shows as "<dir>", so an empty one still counts, and a symbolic link to a
  // file shows its target's bytes because Slurp follows it.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    files[e.path().lexically_relative(dir).string()] =
        e.is_directory() ? std::string("<dir>") : Slurp(e.path());
  }
  return files;
}

float FloatAt(const std::string& bytes, size_t at) {
  uint32_t bits = 0;
  // Builds the 32-bit pattern from four bytes, least significant first, then copies it into a
  // float; at() throws when fewer than four bytes remain at the offset.
  for (int b = 0; b < 4; ++b) bits |= uint32_t{static_cast<unsigned char>(bytes.at(at + b))} << 8 * b;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int CountOf(const std::string& ndx) {
  // The first two bytes, low byte first, read as a signed 16-bit count: bytes FE FF give 0xFFFE,
  // which is -2.
  return static_cast<int16_t>(static_cast<unsigned char>(ndx.at(0)) |
                              static_cast<unsigned char>(ndx.at(1)) << 8);
}

// `text` with each run of blanks made one blank.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A blank is dropped only when the last kept character is a blank, so "1   GOOD  5" becomes "1
    // GOOD 5"; tabs and a single leading blank stay.
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  }
  return out;
}

// The data records of a record file with `fields` reals per record.
std::vector<std::vector<float>> Records(const std::string& ndx, int fields) {
  std::vector<std::vector<float>> records;
  const size_t length = 4 * static_cast<size_t>(fields);
  // Starts one record in, skipping the first record that holds the count, and drops a trailing
  // partial record: with 4 fields (16 bytes), a 70-byte file gives the records at 16, 32 and 48.
  for (size_t at = length; at + length <= ndx.size(); at += length) {
    std::vector<float> record;
    for (int k = 0; k < fields; ++k) record.push_back(FloatAt(ndx, at + 4 * k));
    records.push_back(record);
  }
  return records;
}

// Each test runs zelvora-import as a separate command and inspects what it leaves, so what a test
// can prove is the exit status, stdout, stderr and the bytes on disk; gtest builds the fixture
// anew for each test, so each starts from its own Scenario.
class ImportTest : public ::testing::Test {
 protected:
  Scenario scenario;
  fs::path Data() const { return scenario.dataDir(); }

  // Runs zelvora-import with `args` in the scenario's working directory, with
  // `env` (NAME=VALUE ...) before it and standard input from `input`.
  Outcome Run(const std::vector<std::string>& args, const std::string& env = "",
              const std::string& input = "/dev/null") {
    return scenario.RunCommand(ZELVORA_IMPORT, args, env, input);
  }

  // Writes `csv` as FILE in the working directory and imports it into data/.
  Outcome Import(const std::string& csv, std::vector<std::string> args = {},
                 const std::string& file = "prices.csv") {
    scenario.WriteFile(file, csv);
    // The CSV name is always the last argument, after --data data and the case's own options.
    std::vector<std::string> all = {"--data", "data"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(file);
    return Run(all);
  }
};

// The rows are out of date order, so the tests below see the sort; their stored dates are 10102,
// 991231 and 927.
const char* kThreeDays =
    "Date,Open,High,Low,Close,Volume\n"
    "2001-01-02,10.5,11,10,10.75,1000\n"
    "1999-12-31,9,9.5,8.25,9.25,2000\n"
    "2000-09-27,63.4375,63.5625,59.8125,60.625,53077800\n";

TEST_F(ImportTest, WritesEachRecordLayoutSortedByDate) {
  struct Case {
    std::string fields;
    std::vector<std::vector<float>> records;
  };
  // Dates are stored as YYMMDD numbers: 1999-12-31 gives 991231, 2000-09-27 gives 000927, that is
  // 927, and 2001-01-02 gives 10102, so the sorted order follows the real dates, not the numbers.
  // Seven fields hold date, open, high, low, close, volume and a 0; five drop the open, and four
  // drop the volume as well.
  const std::vector<Case> cases = {
      {"7",
       {{991231, 9, 9.5f, 8.25f, 9.25f, 2000, 0},
        {927, 63.4375f, 63.5625f, 59.8125f, 60.625f, 53077800, 0},
        {10102, 10.5f, 11, 10, 10.75f, 1000, 0}}},
      {"5",
       {{991231, 9.5f, 8.25f, 9.25f, 2000},
        {927, 63.5625f, 59.8125f, 60.625f, 53077800},
        {10102, 11, 10, 10.75f, 1000}}},
      {"4", {{991231, 9.5f, 8.25f, 9.25f}, {927, 63.5625f, 59.8125f, 60.625f}, {10102, 11, 10, 10.75f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("fields " + c.fields);
    const std::string name = "SET" + c.fields;
    Outcome o = Import(kThreeDays, {"--name", name, "--fields", c.fields});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(scenario.ReadFile("data/" + name + ".hdr"), c.fields + "\n");
    const std::string ndx = scenario.ReadFile("data/" + name + ".ndx");
    const int fields = std::stoi(c.fields);
    // One first record for the count plus three data records, 4 bytes a field: 112 bytes for 7
    // fields.
    ASSERT_EQ(ndx.size(), 4u * 4 * fields);
    EXPECT_EQ(CountOf(ndx), 3);
    // Past its 2-byte count the first record is all zero bytes.
    EXPECT_EQ(ndx.substr(2, 4 * fields - 2), std::string(4 * fields - 2, '\0'));
    EXPECT_EQ(Records(ndx, fields), c.records);
  }
  // The directory file holds the count, then the names in the order they were imported.
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "3\nSET7\nSET5\nSET4\n");

  Outcome list = Run({"--list", "--data", "data"});
  ASSERT_EQ(list.status, 0) << list.out << list.err;
  // Records 2..4 because record 1 holds the count; lowest and highest are the least low, 8.25, and
  // the greatest high, 63.5625, over the three days.
  EXPECT_EQ(Squeeze(list.out),
            "no. name fields records start..end first last lowest highest\n"
            "1 SET7 7 3 2..4 1999-12-31 2001-01-02 8.25 63.5625\n"
            "2 SET5 5 3 2..4 1999-12-31 2001-01-02 8.25 63.5625\n"
            "3 SET4 4 3 2..4 1999-12-31 2001-01-02 8.25 63.5625\n");
}

TEST_F(ImportTest, DefaultsTakeNameAndFieldsFromTheFile) {
  // Without --name or --fields the name is the file name upper-cased without its extension, and
  // here the file with Open and Volume gets 7 fields while the one without gets 5, its volume
  // stored as 0; 2000-01-03 is stored as 103.
  ASSERT_EQ(Import(kThreeDays, {}, "msft.csv").status, 0);
  ASSERT_EQ(Import("date,high,low,close\n2000-01-03,2,1,1.5\n", {}, "gold.CSV").status, 0);
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "2\nMSFT\nGOLD\n");
  EXPECT_EQ(scenario.ReadFile("data/MSFT.hdr"), "7\n");
  EXPECT_EQ(scenario.ReadFile("data/GOLD.hdr"), "5\n");
  EXPECT_EQ(Records(scenario.ReadFile("data/GOLD.ndx"), 5),
            (std::vector<std::vector<float>>{{103, 2, 1, 1.5f, 0}}));
}

TEST_F(ImportTest, ReplacingASetKeepsItsPlaceAndTheCount) {
  ASSERT_EQ(Import(kThreeDays, {"--name", "OLD"}).status, 0);
  ASSERT_EQ(Import(kThreeDays, {"--name", "KEEP"}).status, 0);
  // Importing OLD again replaces its files in place: it keeps the first entry, the count stays 2,
  // and its record file now holds the one new row with 5 fields.
  ASSERT_EQ(Import("Date,High,Low,Close\n2000-01-03,2,1,1.5\n", {"--name", "OLD"}).status, 0);
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "2\nOLD\nKEEP\n");
  EXPECT_EQ(CountOf(scenario.ReadFile("data/OLD.ndx")), 1);
  EXPECT_EQ(scenario.ReadFile("data/OLD.hdr"), "5\n");
}

TEST_F(ImportTest, RewritesTheDirectoryFileAsTheProgramReadsIt) {
  struct Case {
    const char* what;
    std::string before, after;
  };
  // Each case starts from its own BASENAME: listed names come after the count, names beyond the
  // count stay after them unlisted, and NEW goes right after the listed ones, so "1\nA\nHIDDEN\n"
  // becomes a count of 2 with A, NEW, then HIDDEN.
  const std::vector<Case> cases = {
      {"no directory file yet", "", "1\nNEW\n"},
      {"count 0", "0\n", "1\nNEW\n"},
      {"names after the count are kept, unlisted", "1\nA\nHIDDEN\n", "2\nA\nNEW\nHIDDEN\n"},
      {"items separated by commas, CR LF, blanks", "2, A ,B\r\n", "3\nA\nB\nNEW\n"},
      {"a quoted name keeps its comma", "1\n\"A,B\" tail\n", "2\n\"A,B\"\nNEW\n"},
      {"an empty line is an empty name", "2\n\nA\n", "3\n\nA\nNEW\n"},
      {"listed already", "2\nNEW\nA\n", "2\nNEW\nA\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed first so that the case without a directory file starts without one, whatever the
    // case before it wrote.
    fs::remove(Data() / "BASENAME");
    if (!c.before.empty()) scenario.WriteFile("data/BASENAME", c.before);
    Outcome o = Import(kThreeDays, {"--name", "NEW"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(scenario.ReadFile("data/BASENAME"), c.after);
  }
}

TEST_F(ImportTest, ReadsTheUsualCsvLayouts) {
  // Both days as date, high, low, close; each CSV below writes them in another layout, and the
  // second row's 2000-09-27 is stored as 927.
  const std::vector<std::vector<float>> expected = {{991231, 9.5f, 8.25f, 9.25f},
                                                    {927, 63.5f, 59.75f, 60.625f}};
  struct Case {
    const char* what;
    std::string csv;
  };
  // Each CSV holds the same two days; blanks, quotes, a byte-order mark, extra trailing separators
  // and values in unnamed columns must not change what is stored.
  const std::vector<Case> cases = {
      {"ISO dates, columns in another order and case",
       "close,LOW,Date,HIGH,Adj Close\n60.625,59.75,2000-09-27,63.5,1\n9.25,8.25,1999-12-31,9.5,1\n"},
      {"YYYYMMDD", "Date,High,Low,Close\n19991231,9.5,8.25,9.25\n20000927,63.5,59.75,60.625\n"},
      {"MM/DD/YYYY, one-digit month", "Date,High,Low,Close\n12/31/1999,9.5,8.25,9.25\n9/27/2000,63.5,59.75,60.625\n"},
      {"DD.MM.YYYY with semicolons and decimal commas",
       "Date;High;Low;Close\n31.12.1999;9,5;8,25;9,25\n27.09.2000;63,5;59,75;60,625\n"},
      {"tabs", "Date\tHigh\tLow\tClose\n1999-12-31\t9.5\t8.25\t9.25\n2000-09-27\t63.5\t59.75\t60.625\n"},
      {"quoted fields, byte-order mark, CR LF, blank lines, blanks",
       "\xEF\xBB\xBF\"Date\",\"High\",\"Low\",\"Close\"\r\n\r\n"
       "\"1999-12-31\", 9.5 ,8.25,9.25\r\n\"2000-09-27\",\"63.5\",59.75,+60.625\r\n\r\n"},
      {"separators ending the header row only", "Date,High,Low,Close,,\n1999-12-31,9.5,8.25,9.25\n"
                                                "2000-09-27,63.5,59.75,60.625\n"},
      {"separators ending the header row and the data rows", "Date,High,Low,Close,\n1999-12-31,9.5,8.25,9.25,\n"
                                                             "2000-09-27,63.5,59.75,60.625,\n"},
      {"unnamed columns at the end, filled on one row", "Date,High,Low,Close,,\n1999-12-31,9.5,8.25,9.25,x,y\n"
                                                        "2000-09-27,63.5,59.75,60.625\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites data set X, so each check reads only its own import.
    Outcome o = Import(c.csv, {"--name", "X", "--fields", "4"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Records(scenario.ReadFile("data/X.ndx"), 4), expected);
  }
}

TEST_F(ImportTest, RefusalsNameFileAndLineAndLeaveTheDirectoryAsItWas) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string head = "Date,Open,High,Low,Close\n";
  std::string tooMany = "Date,High,Low,Close\n";
  for (int i = 0; i < 32768; ++i) tooMany += "2000-01-01,2,1,1\n";
  // Status 1 is a refusal of the input or of the directory's contents and 2 a misuse of an option,
  // as the cases expect; each message need only appear somewhere in stderr, so many are given as a
  // prefix.
  const std::vector<Case> cases = {
      {"missing column", "Date,Open,Low,Close\n2000-01-03,1,1,1\n", {}, 1,
       "prices.csv:1: missing column High"},
      {"no Open for 7 fields", "Date,High,Low,Close\n2000-01-03,1,1,1\n", {"--fields", "7"}, 1,
       "prices.csv:1: missing column Open"},
      {"column named twice", "Date,High,Low,Close,high\n", {}, 1, "prices.csv:1: the header names column High twice"},
      {"bad number", head + "2000-01-03,1,2,1,1\n2000-01-04,1,2,x1,1\n", {}, 1,
       "prices.csv:3: column Low: bad number \"x1\""},
      {"empty number", head + "2000-01-03,1,,1,1\n", {}, 1, "prices.csv:2: column High: bad number \"\""},
      {"not finite", head + "2000-01-03,1,inf,1,1\n", {}, 1, "prices.csv:2: column High: bad number"},
      {"too big for a float", head + "2000-01-03,1,1e39,1,1\n", {}, 1, "prices.csv:2: column High: number \"1e39\" is out of range"},
      {"high below low", head + "2000-01-03,1,1,2,1\n", {}, 1, "prices.csv:2: high \"1\" is below low \"2\""},
      {"non-positive price", head + "2000-01-03,0,2,1,1\n", {}, 1,
       "prices.csv:2: column Open: price \"0\" is not positive"},
      {"bad date", head + "2000-02-30,1,2,1,1\n", {}, 1, "prices.csv:2: column Date: bad date \"2000-02-30\""},
      {"two-digit parts no order reads", head + "00-01-32,1,2,1,1\n", {}, 1, "prices.csv:2: column Date: bad date"},
      {"duplicate date", head + "2000-01-04,1,2,1,1\n2000-01-03,1,2,1,1\n01/04/2000,1,2,1,1\n01/13/2000,1,2,1,1\n", {}, 1,
       "prices.csv:4: date 2000-01-04 repeats the date of line 2"},
      {"short row", head + "2000-01-03,1,2,1\n", {}, 1, "prices.csv:2: the row has 4 fields, the header 5"},
      {"decimal comma with commas", head + "2000-01-03,1,2,5,1,1,1\n", {}, 1, "prices.csv:2: the row has 7 fields"},
      {"unterminated quote", head + "\"2000-01-03,1,2,1,1\n", {}, 1, "prices.csv:2: unterminated quote"},
      {"empty file", "\n\n", {}, 1, "prices.csv: the file is empty"},
      {"only empty rows", head + ",,,,\n", {}, 1, "prices.csv: no price rows after the header row"},
      {"header only", head, {}, 1, "prices.csv: no price rows after the header row"},
      {"more rows than a data set holds", tooMany, {}, 1,
       "prices.csv:32769: more than 32767 rows; a data set holds at most 32767 records"},
      {"open above the high", head + "2000-01-03,3,2,1,1.5\n", {}, 1,
       "prices.csv:2: Open \"3\" lies outside low \"1\" .. high \"2\" (--clamp pulls it into the range)"},
      {"close below the low", head + "2000-01-03,1.5,2,1,0.5\n", {}, 1, "prices.csv:2: Close \"0.5\" lies outside low"},
      {"a real time of day", head + "2000-01-03 09:30:00,1,2,1,1\n", {}, 1,
       "prices.csv:2: intraday rows are not supported: Zelvora charts one row a day"},
      {"a Time column", "Date,Time,High,Low,Close\n20000103,000000,2,1,1\n20000103,093000,2,1,1\n", {}, 1,
       "prices.csv:3: intraday rows are not supported"},
      {"100 years apart", head + "1920-01-02,1,2,1,1\n1921-01-03,1,2,1,1\n2020-01-02,1,2,1,1\n", {}, 1,
       "prices.csv: the dates run from 1920-01-02 (line 2) to 2020-01-02 (line 4), 100 years or more: a data set"
       " stores two-digit years, so it holds less than 100 years. Import the rows from 1921-01-03 on with --since"
       " 1921-01-03, or from a later date"},
      {"100 years apart after --since", head + "1920-01-02,1,2,1,1\n1921-01-03,1,2,1,1\n2020-01-02,1,2,1,1\n",
       {"--since", "1920-01-01"}, 1, "Import the rows from 1921-01-03 on with --since 1921-01-03"},
      {"the newest date before 1969", head + "1950-01-03,1,2,1,1\n1968-12-31,1,2,1,1\n", {}, 1,
       "prices.csv: the newest date is 1968-12-31 (line 3), outside 1969-2068: a data set stores two-digit years"},
      {"the newest date after 2068", head + "2069-01-02,1,2,1,1\n", {}, 1,
       "prices.csv: the newest date is 2069-01-02 (line 2), outside 1969-2068"},
      {"no rows from --since on", head + "2000-01-03,1,2,1,1\n", {"--since", "2000-01-04"}, 1,
       "prices.csv: no price rows from 2000-01-04 on (--since)"},
      {"--since that is no date", head, {"--since", "2000-02-30"}, 2,
       "--since takes a date YYYY-MM-DD, not \"2000-02-30\""},
      {"an empty --name", head, {"--name", ""}, 2, "--name \"\": a data-set name cannot be empty"},
      {"a NUL in a quoted field", head + std::string("\"2000-01-03\",\"1\0x\",2,1,1\n", 25), {}, 1,
       "prices.csv:2: column Open: bad number \"1\\x00x\""},
      {"a line longer than any CSV line", head + std::string(70000, '1') + "\n", {}, 1,
       "prices.csv:2: the line is longer than 65536 bytes"},
      {"a line longer than any CSV line where a download's Date row may stand",
       "Price,Close,High,Low,Open\nTicker,AAPL,AAPL,AAPL,AAPL\n" + std::string(70000, '1') + "\n", {}, 1,
       "prices.csv:3: the line is longer than 65536 bytes"},
      {"a name with a comma", head, {"--name", "A,B"}, 2, "a comma ends a name in BASENAME"},
      {"name with a quote", head, {"--name", "A\"B"}, 2, "cannot hold a double quote"},
      {"name with a slash", head, {"--name", "../X"}, 2, "cannot start with a dot"},
      {"name too long", head, {"--name", std::string(65, 'A')}, 2, "at most 64 characters"},
      {"bad --fields", head, {"--fields", "6"}, 2, "--fields takes 4, 5 or 7"},
      {"a name differing only in case", head + "2000-01-03,1,2,1,1\n", {"--name", "keep"}, 1,
       "the name keep differs only in case from the listed data set KEEP; on a case-insensitive disk"},
      {"a file differing only in case", head + "2000-01-03,1,2,1,1\n", {"--name", "Other"}, 1,
       "the name Other differs only in case from the file OTHER.hdr"},
  };
  // The directory every case starts from: KEEP, listed, is the name that the case-only differences
  // collide with, and OTHER.hdr is an unlisted file for the same check against files.
  scenario.WriteFile("data/BASENAME", "1\nKEEP\n");
  scenario.WriteFile("data/KEEP.hdr", "4\n");
  scenario.WriteFile("data/KEEP.ndx", std::string(32, '\1'));
  scenario.WriteFile("data/OTHER.hdr", "4\n");
  scenario.WriteFile("data/.zelvora-import.lock", "");  // stays from the first import on
  // Taken once; every case's run must leave the tree byte for byte as here, so no case may depend
  // on another having written anything.
  const auto before = Snapshot(Data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Import(c.csv, c.args);
    EXPECT_EQ(o.status, c.status);
    // Searched anywhere in stderr, so a case may give just the start of a longer message.
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // Compared after every case, so the first case that writes anything fails right there.
    EXPECT_EQ(Snapshot(Data()), before);
  }
}

TEST_F(ImportTest, AFaultyDirectoryIsLeftAsItWas) {
  const std::string csv = "Date,High,Low,Close\n2000-01-03,2,1,1.5\n";
  scenario.WriteFile("data/.zelvora-import.lock", "");  // stays from the first import on
  struct Case {
    const char* what;
    std::string basename;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"count above the names", "3\nA\nB\n", "data/BASENAME:3: the count is 3 but only 2 names follow"},
      {"count not a number", "many\nA\n", "data/BASENAME:1: the count \"many\" is not a whole number"},
      {"negative count", "-1\n", "data/BASENAME:1: the count \"-1\""},
      {"fractional count", "1.5\nA\nB\n", "data/BASENAME:1: the count \"1.5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes its own faulty directory file and snapshots after it, so the refusal is
    // checked against that case's state.
    scenario.WriteFile("data/BASENAME", c.basename);
    const auto before = Snapshot(Data());
    Outcome o = Import(csv, {"--name", "NEW"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(Snapshot(Data()), before);
  }

  // A rename that fails after the record file was replaced puts it back.
  scenario.WriteFile("data/BASENAME", "1\nOLD\n");
  scenario.WriteFile("data/OLD.ndx", "old records");
  // A directory with a file inside stands where OLD.hdr belongs, so replacing it fails while
  // OLD.ndx may already be replaced; the snapshot shows the old records put back.
  fs::create_directories(Data() / "OLD.hdr" / "in-the-way");
  const auto before = Snapshot(Data());
  Outcome o = Import(csv, {"--name", "OLD"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("OLD.hdr"), std::string::npos) << o.err;
  EXPECT_EQ(Snapshot(Data()), before);
}

TEST_F(ImportTest, ImportsTheLargestDataSet) {
  std::string csv = "Date,High,Low,Close\n";
  for (int i = 0; i < 32767; ++i) {
    // Each row gets a valid date: day 1 + i % 28, month 1 + i / 28 % 12 and year 1900 + i / 336,
    // so i = 28 gives 1900-02-01 and the last row, i = 32766, gives 1997-07-07, under 100 years
    // after the first.
    csv += std::to_string(19000101 + (i / 28 / 12 * 10000) + (i / 28 % 12 * 100) + i % 28) + ",2,1,1\n";
  }
  Outcome o = Import(csv, {"--name", "BIG", "--fields", "4"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string ndx = scenario.ReadFile("data/BIG.ndx");
  EXPECT_EQ(CountOf(ndx), 32767);
  // The count record plus 32767 data records of 16 bytes.
  EXPECT_EQ(ndx.size(), 32768u * 16);
}

TEST_F(ImportTest, ListReportsFaultyDataSets) {
  // Each set below is wrong in one way that --list must name, while GOOD is still listed in full.
  scenario.AddDataSet("GOOD", 5, {{10103, 2, 3, 1, 2}, {10104, 2, 4, 2, 3}});
  scenario.AddDataSet("ZERO", 4, {{10103, 0, 3, 1, 2}}, 0);
  scenario.AddDataSet("SHORT", 4, {{10103, 0, 3, 1, 2}}, 5);
  scenario.AddDataSet("NAN", 4, {{10103, 0, NAN, 1, 2}});
  scenario.AddDataSet("NEG", 4, {{10103, 0, 3, 1, 2}});
  std::string negative = scenario.ReadFile("data/NEG.ndx");
  // Bytes FE FF make the count -2, which the listing shows beside dashes for the values it cannot
  // give.
  negative[0] = '\xFE';  // count -2
  negative[1] = '\xFF';
  scenario.WriteFile("data/NEG.ndx", negative);
  scenario.WriteFile("data/BADF.hdr", "0\n");
  scenario.WriteFile("data/BADF.ndx", "");
  scenario.WriteFile("data/HUGEF.hdr", "1e30\n");
  scenario.WriteFile("data/HUGEF.ndx", "");
  scenario.WriteFile("data/TEXTF.hdr", "seven\n");
  scenario.WriteFile("data/EMPTY.hdr", "4\n");
  scenario.WriteFile("data/EMPTY.ndx", "");
  scenario.WriteFile("data/TORN.hdr", "4\n");
  // A count of 1 followed by 20 zero bytes: 22 bytes in all, not a multiple of 16.
  scenario.WriteFile("data/TORN.ndx", std::string("\1\0", 2) + std::string(20, '\0'));
  // MISSING is listed with no files at all, and TEXTF has no record file.
  scenario.WriteDirectory({"GOOD", "ZERO", "SHORT", "NAN", "NEG", "BADF", "HUGEF", "TEXTF", "MISSING",
                           "EMPTY", "TORN"});
  Outcome o = Run({"--list", "--data", "data"});
  // Status 1 because faulty sets were found, although the sound one is still listed.
  EXPECT_EQ(o.status, 1);
  EXPECT_FALSE(fs::exists(Data() / ".zelvora-import.lock"));  // reading makes no lock file
  for (const char* text : {
           "1 GOOD 5 2 2..3 2001-01-03 2001-01-04 1 4\n",
           "ZERO.ndx: the count is 0, so the program refuses",
           "SHORT.ndx: the count is 5 but the file holds only 1 data record\n",
           "NAN.ndx: record 2 holds a value that is not a finite number",
           "5 NEG 4 -2 - - - - -\n",
           "NEG.ndx: the count -2 is negative",
           "BADF.ndx: fields per record 0 gives no record length",
           "HUGEF.ndx: fields per record 1e+30 gives no record length",
           "TEXTF.hdr:1: the fields per record \"seven\" is not a number",
           "MISSING.hdr: cannot open",
           "EMPTY.ndx: the record file holds no count",
           "TORN.ndx: the file size 22 is not a whole number of 16-byte records",
       }) {
    // Blanks are squeezed so the column widths of the listing do not matter.
    EXPECT_NE(Squeeze(o.out).find(text), std::string::npos) << text << "\n" << o.out;
  }
}

// IEEE single -> Microsoft Binary Format, for normal numbers and 0.
uint32_t ToMbf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Both zeros, with the sign bit set or not, map to an all-zero word.
  if ((bits & 0x7FFFFFFF) == 0) return 0;
  const uint32_t exponent = (bits >> 23 & 0xFF) + 2;
  // The IEEE exponent plus 2 goes to the top byte, the sign to bit 23, and the 23 mantissa bits
  // stay where they are.
  return exponent << 24 | (bits >> 31) << 23 | (bits & 0x007FFFFF);
}

TEST_F(ImportTest, ConvertsMbfRecordFilesOnce) {
  ASSERT_EQ(Import(kThreeDays, {"--name", "OLD", "--fields", "7"}).status, 0);
  const std::string ieee = scenario.ReadFile("data/OLD.ndx");
  std::string mbf = ieee;
  // Starts at byte 28, past the first 7-field record, so the count stays a plain 16-bit integer
  // and only the data fields are converted.
  for (size_t at = 28; at < mbf.size(); at += 4) {
    const uint32_t m = ToMbf(FloatAt(ieee, at));
    for (int b = 0; b < 4; ++b) mbf[at + b] = static_cast<char>(m >> 8 * b & 0xFF);
  }
  // Guards against a conversion that changes nothing, which would let the checks below pass
  // without proving anything.
  ASSERT_NE(mbf, ieee);

  scenario.WriteFile("data/OLD.ndx", mbf);
  Outcome o = Run({"--from-mbf", "--data", "data", "OLD"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(scenario.ReadFile("data/OLD.ndx"), ieee);

  // Converting again would turn the dates into nonsense: refused, file kept.
  o = Run({"--from-mbf", "--data", "data", "OLD"});
  EXPECT_EQ(o.status, 1);
  // A second conversion reads the IEEE numbers as MBF; the date it would give record 2 is refused,
  // and the file stays as it was.
  EXPECT_NE(o.err.find("data/OLD.ndx: record 2 gets the date"), std::string::npos) << o.err;
  EXPECT_EQ(scenario.ReadFile("data/OLD.ndx"), ieee);

  // One extra byte leaves the size off a whole number of 28-byte records.
  scenario.WriteFile("data/OLD.ndx", ieee + "x");
  o = Run({"--from-mbf", "--data", "data", "OLD"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("not a whole number of 28-byte records"), std::string::npos) << o.err;
}

TEST_F(ImportTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string text;  // in stdout for status 0, else in stderr
  };
  // Status 2 marks a misuse of the command line and status 1 an input that cannot be used, such as
  // a missing CSV, a device or a directory; with neither a.csv nor b.csv present, the message
  // names a.csv.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "zelvora-import [--data DIR] --update NAME [options] FILE.csv\n"},
      {{"--version"}, 0, "zelvora-import "},
      {{}, 2, "give a CSV file to import, or - to read one from standard input"},
      {{"--data", "data", "a.csv", "b.csv"}, 1, "cannot open a.csv: No such file or directory"},
      {{"--data", "data", "-"}, 2, "- reads the CSV from standard input and needs --name"},
      {{"--data", "data", "--name", "X", "a.csv", "b.csv"}, 2, "--name names one data set"},
      {{"--dates", "X", "x.csv"}, 2, "--dates takes a data-set name and --data"},
      {{"--list", "--dates", "X"}, 2, "do not go together"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--data"}, 2, "--data needs a value"},
      {{"--list", "x.csv"}, 2, "--list takes only --data"},
      {{"--list", "--data", "nowhere"}, 1, "nowhere/BASENAME: cannot open"},
      {{"--data", "data", "missing.csv"}, 1, "cannot open missing.csv: No such file or directory"},
      {{"--data", "data", "/dev/zero", "--name", "Z"}, 1, "/dev/zero is a device; give a CSV file"},
      {{"--data", "data", ".", "--name", "D"}, 1, ". is a directory; give a CSV file"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.text;
    EXPECT_NE((c.status == 0 ? o.out : o.err).find(c.text), std::string::npos) << o.out << o.err;
  }
}


// ---- Real download layouts ---------------------------------------------------

fs::path Fixture(const std::string& name) { return fs::path(ZELVORA_SOURCE_DIR) / "tests/data/import" / name; }

// The three days every layout fixture holds: date, open, high, low, close, volume.
const std::vector<std::vector<float>> kFixtureDays = {
    {261209, 6010.5f, 6050.25f, 5990.75f, 6034.91f, 2410000000.0f, 0},
    {261210, 6034, 6061, 6001.5f, 6051.25f, 1200000, 0},
    {261211, 6050, 6090.75f, 6040, 6088.5f, 850300, 0},
};

TEST_F(ImportTest, ReadsTheUsualDownloadLayoutsInOneGo) {
  struct Case {
    const char* file;
    const char* name;       // the default name taken from the file
    std::string warning;    // on stderr, or ""
  };
  const std::vector<Case> cases = {
      {"yahoo.csv", "YAHOO", "yahoo.csv: skipped 1 row without prices (null or empty), line 3"},
      {"stooq.csv", "STOOQ", ""},
      {"investing.csv", "INVESTING", ""},
      {"nasdaq.csv", "NASDAQ", ""},
      {"metastock.txt", "METASTOCK", ""},
      {"european.csv", "EUROPEAN", ""},
      {"tabs.tsv", "TABS", ""},
      {"midnight.csv", "MIDNIGHT", ""},
      {"datetime.csv", "DATETIME", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each fixture is copied into the working directory and imported under its own file name, so
    // the default name comes from the file.
    fs::copy_file(Fixture(c.file), scenario.dir() / c.file);
    Outcome o = Run({"--data", "data", "--fields", "7", c.file});
    ASSERT_EQ(o.status, 0) << o.err;
    // The fixtures' dates 2026-12-09 to 2026-12-11 are stored as 261209 to 261211, as in
    // kFixtureDays.
    EXPECT_NE(o.out.find(std::string(c.name) + ": 3 records of 7 fields, 2026-12-09 to 2026-12-11 (records 2 to 4)"),
              std::string::npos) << o.out;
    if (!c.warning.empty()) {
      EXPECT_NE(o.err.find(c.warning), std::string::npos) << o.err;
    }
    EXPECT_EQ(Records(scenario.ReadFile("data/" + std::string(c.name) + ".ndx"), 7), kFixtureDays);
  }
  // Without --adjusted, Adj Close is left unused, and the summary says so once.
  fs::copy_file(Fixture("yahoo.csv"), scenario.dir() / "y2.csv");
  // yahoo.csv was already imported above; importing it again together with a copy in one run must
  // give one note naming both files.
  Outcome yahoo = Run({"--data", "data", "yahoo.csv", "y2.csv"});
  const std::string note = "note: the Adj Close column of yahoo.csv, y2.csv was not used; --adjusted scales";
  EXPECT_NE(yahoo.out.find(note), std::string::npos) << yahoo.out;
  // The first and last occurrence coincide only when the note appears once.
  EXPECT_EQ(yahoo.out.find("note: the Adj Close"), yahoo.out.rfind("note: the Adj Close")) << yahoo.out;
}

TEST_F(ImportTest, AdjustedScalesThePricesByAdjClose) {
  fs::copy_file(Fixture("yahoo.csv"), scenario.dir() / "yahoo.csv");
  // The expected prices are half those of kFixtureDays, within 0.01, so the fixture's Adj Close
  // halves each price while the date stays as it was.
  Outcome o = Run({"--data", "data", "--adjusted", "--fields", "7", "yahoo.csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find("Adj Close"), std::string::npos) << o.out;
  const auto records = Records(scenario.ReadFile("data/YAHOO.ndx"), 7);
  ASSERT_EQ(records.size(), 3u);
  for (size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(records[r][0], kFixtureDays[r][0]);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(records[r][k], kFixtureDays[r][k] / 2, 0.01) << r << " " << k;
    EXPECT_LE(records[r][3], records[r][1]);  // the bar stays whole: low <= open, close <= high
    EXPECT_LE(records[r][4], records[r][2]);
  }
}

// ---- Every daily layout, and the rules that settle an ambiguous file ----------

// The three days the 2020 layout fixtures hold: stored date, open, high, low,
// close, volume, open interest.
const std::vector<std::vector<float>> kLayoutDays = {
    {200110, 3215.5f, 3220.25f, 3199.75f, 3210.5f, 1234567, 0},
    {200113, 3212, 3240, 3210, 3238.75f, 2000000, 0},
    {200114, 3238, 3250.5f, 3225, 3230.25f, 950300, 0},
};

TEST_F(ImportTest, ReadsEveryDailyLayoutInOneCommandWithoutOptions) {
  struct Case {
    const char* file;
    std::string warning;  // on stderr, or ""
    std::vector<std::vector<float>> records = kLayoutDays;
  };
  // Each cell is {row, field, value} and overrides one value of kLayoutDays: {0, 5, 1234570} sets
  // the first day's volume, read from 1.234,57K.
  auto changed = [](std::vector<std::vector<int>> cells) {
    std::vector<std::vector<float>> records = kLayoutDays;
    for (const auto& c : cells) records[c[0]][c[1]] = static_cast<float>(c[2]);
    return records;
  };
  const std::vector<Case> cases = {
      {"yfinance.csv", ""},  // Price/Ticker/Date header rows
      {"yahoo_paste.tsv", "skipped 2 lines of notes, dividends or splits, lines 4, 6"},
      {"metatrader5.tsv", ""},  // <VOL> is read before <TICKVOL>
      {"metatrader4.csv", ""},  // no header: known by its shape
      {"tradingview.csv", ""},  // Unix seconds at 14:30 UTC, NaN indicators
      {"tradingview_iso.csv", ""},
      {"futures.csv", "", changed({{0, 6, 2469134}, {1, 6, 4000000}, {2, 6, 1900600}})},  // Settle, not Last
      {"barchart.csv", "skipped 1 line of notes, dividends or splits, line 5"},
      {"google_sheets.csv", ""},  // 16:00:00 on every row
      {"google_finance.csv", ""},
      {"wsj.csv", ""},
      {"german.csv", ""},
      {"investing_de.csv", "", changed({{0, 5, 1234570}})},  // 1.234,57K
      {"french.csv", ""},
      {"excel_unicode.txt", ""},
      {"utf16be.csv", ""},
      {"mac.csv", ""},
      {"tabs_thousands.tsv", ""},
      {"trailing_commas.csv", "left out 1 row that repeats another row exactly, line 6"},
      {"title_line.csv", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::copy_file(Fixture(c.file), scenario.dir() / c.file, fs::copy_options::overwrite_existing);
    // Each case replaces data set L, so the record check reads that case's import only.
    Outcome o = Run({"--data", "data", "--name", "L", "--fields", "7", c.file});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Records(scenario.ReadFile("data/L.ndx"), 7), c.records);
    if (c.warning.empty()) {
      // With no warning expected, none may appear at all.
      EXPECT_EQ(o.err.find("warning"), std::string::npos) << o.err;
    } else {
      // The warning is prefixed by the file it concerns.
      EXPECT_NE(o.err.find("warning: " + std::string(c.file) + ": " + c.warning), std::string::npos) << o.err;
    }
  }
}

// A file whose dates or numbers read two ways is refused, naming the option
// that settles it, unless something in the file settles it; then every row
// is read the one way.
TEST_F(ImportTest, OneReadingPerFileOrARefusalNamingTheOption) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> args;
    std::string refusal;                       // on stderr; "" when it imports
    std::vector<std::vector<float>> records;  // stored date, high, low, close, volume
  };
  // 23 monthly rows 01/MM/YYYY from 01/01/2018 to 01/11/2019: every date is valid both day first
  // and month first, so the file is refused.
  std::string monthly = "Date,High,Low,Close\n";
  for (int i = 0; i < 23; ++i) {
    monthly += "01/" + std::string(i % 12 + 1 < 10 ? "0" : "") + std::to_string(i % 12 + 1) + "/" +
               std::to_string(2018 + i / 12) + ",2,1,1.5\n";
  }
  // 02/01/2020 and 03/01/2020 are valid in either order, and neither the semicolons nor the
  // decimal commas settle which.
  const std::string dayFirst = "Date;High;Low;Close\n02/01/2020;2;1;1,5\n03/01/2020;2;1;1,5\n";
  const std::string bothOrders =
      "every date reads both day first and month first (\"02/01/2020\"), and no date of the file settles which;"
      " give --date-order dmy|mdy|ymd";
  // Each number with a comma has exactly three digits after it, so 23,400 fits both a thousands
  // separator and a decimal comma.
  const std::string nikkei = "Date\tHigh\tLow\tClose\tVolume\n2020-01-06\t23,400\t23,100\t23,319\t72,000\n";
  // The same doubt with a rate: 1,125 reads as 1125 or as 1.125.
  const std::string euro = "\"Date\",\"High\",\"Low\",\"Close\"\n\"02.01.2020\",\"1,125\",\"1,120\",\"1,123\"\n";
  // A date such as 13/01/2020, which only one order reads, settles the order for every row of the
  // file, and --date-order or --decimal settle it from outside; a case with no refusal must import
  // its records exactly.
  const std::vector<Case> cases = {
      {"day first, nothing settles it", dayFirst, {}, "prices.csv:2: " + bothOrders, {}},
      {"day first, by the option", dayFirst, {"--date-order", "dmy"}, "",
       {{200102, 2, 1, 1.5f, 0}, {200103, 2, 1, 1.5f, 0}}},
      {"day first, settled by a later 13th", dayFirst + "13/01/2020;2;1;1,5\n", {}, "",
       {{200102, 2, 1, 1.5f, 0}, {200103, 2, 1, 1.5f, 0}, {200113, 2, 1, 1.5f, 0}}},
      {"month first, settled by a 13th", "Date,High,Low,Close\n01/13/2020,2,1,1.5\n02/01/2020,2,1,1.5\n", {}, "",
       {{200113, 2, 1, 1.5f, 0}, {200201, 2, 1, 1.5f, 0}}},
      {"a monthly file", monthly, {}, "prices.csv:2: every date reads both day first and month first", {}},
      {"German names write day first", "Datum;Hoch;Tief;Schluss\n02/01/2020;2;1;1,5\n", {}, "",
       {{200102, 2, 1, 1.5f, 0}}},
      {"dates that read only one way each, but not the same way",
       "Date,High,Low,Close\n13/01/2020,2,1,1.5\n01/14/2020,2,1,1.5\n", {},
       "prices.csv:2: the dates do not read one way: \"13/01/2020\" reads only day first, but \"01/14/2020\" on"
       " line 3 only month first; give --date-order",
       {}},
      {"two-digit years, year first by the option", "Date,High,Low,Close\n20/01/13,2,1,1.5\n",
       {"--date-order", "ymd"}, "", {{200113, 2, 1, 1.5f, 0}}},
      {"two-digit parts, year first or day first, nothing settles it",
       "Date,High,Low,Close\n20-01-02,2,1,1.5\n20-01-03,2,1,1.5\n20-01-06,2,1,1.5\n20-01-31,2,1,1.5\n", {},
       "prices.csv:2: every date reads both day first and year first (\"20-01-02\"), and no date of the file"
       " settles which; give --date-order dmy|mdy|ymd",
       {}},
      {"two-digit parts, year first, day first or month first", "Date,High,Low,Close\n10/01/13,2,1,1.5\n", {},
       "prices.csv:2: every date reads day first, month first, and year first (\"10/01/13\")", {}},
      {"two-digit parts, year first: only it keeps the rows in order",
       "Date,High,Low,Close\n20-01-31,2,1,1.5\n20-02-03,2,1,1.5\n20-02-04,2,1,1.5\n", {}, "",
       {{200131, 2, 1, 1.5f, 0}, {200203, 2, 1, 1.5f, 0}, {200204, 2, 1, 1.5f, 0}}},
      {"two-digit parts, day first: only it keeps the rows in order, newest first",
       "Date,High,Low,Close\n03/02/20,2,1,1.5\n31/01/20,2,1,1.5\n30/01/20,2,1,1.5\n", {}, "",
       {{200130, 2, 1, 1.5f, 0}, {200131, 2, 1, 1.5f, 0}, {200203, 2, 1, 1.5f, 0}}},
      {"two-digit parts, year first: only it reads every date",
       "Date,High,Low,Close\n98-12-31,2,1,1.5\n99-01-04,2,1,1.5\n", {}, "",
       {{981231, 2, 1, 1.5f, 0}, {990104, 2, 1, 1.5f, 0}}},
      {"the rows' order does not tell day first from month first",
       "Date,High,Low,Close\n01/02/2020,2,1,1.5\n01/03/2020,2,1,1.5\n02/01/2020,2,1,1.5\n", {},
       "prices.csv:2: every date reads both day first and month first (\"01/02/2020\")", {}},
      {"a two-digit year first is no date without the option", "Date,High,Low,Close\n20/13/01,2,1,1.5\n", {},
       "prices.csv:2: column Date: bad date \"20/13/01\"", {}},
      {"thousands or decimals, nothing settles it", nikkei, {},
       "prices.csv:2: \"23,400\" reads as 23400 or as 23.4, and no number of the file settles which; give --decimal ."
       " (a decimal point: 23400) or --decimal , (a decimal comma: 23.4)",
       {}},
      {"thousands, by the option", nikkei, {"--decimal", "."}, "", {{200106, 23400, 23100, 23319, 72000}}},
      {"thousands, settled by a volume of three groups", nikkei + "2020-01-07\t23,500\t23,200\t23,400\t1,234,567\n", {},
       "", {{200106, 23400, 23100, 23319, 72000}, {200107, 23500, 23200, 23400, 1234567}}},
      {"thousands, settled by a price with both marks", nikkei + "2020-01-07\t23,500.5\t23,200\t23,400\t0\n", {}, "",
       {{200106, 23400, 23100, 23319, 72000}, {200107, 23500.5f, 23200, 23400, 0}}},
      {"a euro rate of three decimals, nothing settles it", euro, {}, "prices.csv:2: \"1,125\" reads as 1125 or as 1.125",
       {}},
      {"a euro rate, settled by one of four decimals", euro + "\"03.01.2020\",\"1,1251\",\"1,12\",\"1,1234\"\n", {}, "",
       {{200102, 1.125f, 1.12f, 1.123f, 0}, {200103, 1.1251f, 1.12f, 1.1234f, 0}}},
      {"a euro rate, by the option", euro, {"--decimal", ","}, "", {{200102, 1.125f, 1.12f, 1.123f, 0}}},
      {"neither dates nor numbers settled: both options at once",
       "Date\tHigh\tLow\tClose\tVolume\n1/6/2020\t23,400\t23,100\t23,319\t72,000\n", {},
       "prices.csv:2: every date reads both day first and month first (\"1/6/2020\"), and no date of the file "
       "settles which; give --date-order dmy|mdy|ymd (day, month and year in the order the file writes them)\n"
       "zelvora-import: prices.csv:2: \"23,400\" reads as 23400 or as 23.4",
       {}},
      {"blanks between thousands, a decimal comma",
       "Date;High;Low;Close;Volume\n2020-01-02;6 050,00;6\xC2\xA0" "020,10;6\xE2\x80\xAF" "040,5;1 234 000\n", {}, "",
       {{200102, 6050, 6020.1f, 6040.5f, 1234000}}},
      {"apostrophes between thousands, a decimal point",
       "Date,High,Low,Close\n2020-01-02,1'240.00,1'230.25,1'235.5\n", {}, "", {{200102, 1240, 1230.25f, 1235.5f, 0}}},
      {"blanks that do not group by three", "Date;High;Low;Close\n2020-01-02;60 50,00;6 020,10;6 040,5\n", {},
       "prices.csv:2: column High: bad number \"60 50,00\"", {}},
      {"a decimal comma with a semicolon", "Date;High;Low;Close;Volume\n2020-01-02;2,5;1,25;2;1.500\n", {}, "",
       {{200102, 2.5f, 1.25f, 2, 1500}}},
      {"two times of day on one date", "Date,High,Low,Close\n2020-01-02 10:00,2,1,1.5\n2020-01-02 11:00,2,1,1.5\n", {},
       "prices.csv:3: intraday rows are not supported", {}},
      {"times of day that differ from day to day",
       "Date,High,Low,Close\n2020-01-02 10:00,2,1,1.5\n2020-01-03 11:00,2,1,1.5\n", {},
       "prices.csv:3: intraday rows are not supported", {}},
      {"instants on one UTC date", "time,high,low,close\n1577975400,2,1,1.5\n1577979000,2,1,1.5\n", {},
       "prices.csv:3: intraday rows are not supported", {}},
      {"instants whose time of day moves with daylight saving time",
       "time,high,low,close\n1583764200,2,1,1.5\n1583501400,2,1,1.5\n", {}, "",
       {{200306, 2, 1, 1.5f, 0}, {200309, 2, 1, 1.5f, 0}}},
      {"a stamp with a zone gives the date written", "Date,High,Low,Close\n2020-01-06T00:00:00+09:00,2,1,1.5\n", {}, "",
       {{200106, 2, 1, 1.5f, 0}}},
      {"two rows of one date that differ", "Date,High,Low,Close\n2020-01-02,2,1,1.5\n2020-01-02,2,1,1.75\n", {},
       "prices.csv:3: date 2020-01-02 repeats the date of line 2 with other prices", {}},
      {"bad option values", "", {"--date-order", "ddmm"}, "--date-order takes dmy (day first), mdy (month first) or ymd", {}},
      {"bad option values", "", {"--decimal", ";"}, "--decimal takes . (1,234.56) or , (1.234,56), not \";\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Five fields, so each expected record is date, high, low, close and volume.
    std::vector<std::string> args = {"--name", "A", "--fields", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The data directory is removed before every case, so a missing A.ndx after a refusal shows
    // that the refused run wrote nothing, with no leftovers from the case before.
    fs::remove_all(Data());
    Outcome o = Import(c.csv, args);
    if (!c.refusal.empty()) {
      EXPECT_NE(o.status, 0);
      EXPECT_NE(o.err.find(c.refusal), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(Data() / "A.ndx"));
      continue;
    }
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Records(scenario.ReadFile("data/A.ndx"), 5), c.records);
  }
}

TEST_F(ImportTest, TwoDigitYearsFollowThePosixRule) {
  struct Case {
    std::string date;
    std::string iso;
  };
  // For these cases a two-digit year of 68 or below lands in 20xx and one of 69 or above in 19xx;
  // the summary's date range shows the result.
  for (const Case& c : std::vector<Case>{{"12/31/68", "2068-12-31"}, {"01/13/69", "1969-01-13"}, {"13-Feb-00", "2000-02-13"},
                                         {"13-Feb-99", "1999-02-13"}}) {
    SCOPED_TRACE(c.date);
    Outcome o = Import("Date,High,Low,Close\n" + c.date + ",2,1,1.5\n", {"--name", "Y"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(c.iso + " to " + c.iso), std::string::npos) << o.out;
  }
}

TEST_F(ImportTest, AdjustedPricesAreRoundedOnceFromTheNumbersAsWritten) {
  struct Case {
    const char* open;
    const char* adjClose;
    const char* close;
    double o, a, c;
  };
  // Each row writes the open as both open and low and the close as both high and close, so open
  // and low must scale alike.
  const std::vector<Case> cases = {{"55.21", "28.8703", "55.31", 55.21, 28.8703, 55.31},
                                   {"124.74", "42.5402", "125.37", 124.74, 42.5402, 125.37},
                                   {"12.50", "5.7726", "12.67", 12.50, 5.7726, 12.67}};
  std::string csv = "Date,Open,High,Low,Close,Adj Close\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    csv += "2020-01-0" + std::to_string(i + 2) + "," + c.open + "," + c.close + "," + c.open + "," + c.close + "," +
           c.adjClose + "\n";
  }
  Outcome o = Import(csv, {"--name", "ADJ", "--adjusted"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto records = Records(scenario.ReadFile("data/ADJ.ndx"), 7);
  ASSERT_EQ(records.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.open);
    // The expected value is worked in double from the decimals as written and rounded to float
    // once: 55.21 x 28.8703 / 55.31 for the first row.
    EXPECT_EQ(records[i][1], static_cast<float>(c.o * c.a / c.c));  // open
    EXPECT_EQ(records[i][3], static_cast<float>(c.o * c.a / c.c));  // low
    EXPECT_EQ(records[i][4], static_cast<float>(c.a));              // close
  }
}

// What is no table of prices is refused as what it looks like, quoting its
// first line, and no message repeats more than about 80 bytes of a field.
TEST_F(ImportTest, FilesThatAreNoTableSayWhatTheyLookLike) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Given with an explicit length because the bytes hold NULs; the same holds for the UTF-16 bytes
  // below.
  const std::string gzip("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03sI,I\xE5\x02\x00", 17);
  const std::string loneSurrogate("\xFF\xFE" "D\0a\0t\0e\0\x00\xD8,\0", 14);
  // Each is refused with status 1, saying what the bytes look like and quoting the first line
  // where it has one.
  const std::vector<Case> cases = {
      {"an HTML page", "<!DOCTYPE html>\n<html><head><title>Yahoo</title></head>\n",
       "prices.csv:1: this looks like an HTML page, not a table of daily prices (a header row naming Date, High, Low and"
       " Close, then one row a day); the first line read: \"<!DOCTYPE html>\""},
      {"JSON", "{\"chart\":{\"result\":null,\"error\":{\"code\":\"Not Found\"}}}",
       "prices.csv:1: this looks like JSON, not a table of daily prices"},
      {"gzip", gzip, "prices.csv:1: this looks like gzip-compressed data, not a table of daily prices"},
      {"a rate-limit notice", "Too Many Requests\n",
       "prices.csv:1: this looks like a line of text, not a table of daily prices (a header row naming Date, High, Low"
       " and Close, then one row a day); the first line read: \"Too Many Requests\""},
      {"UTF-16 that does not decode", loneSurrogate, "this looks like UTF-16 LE text that does not decode"},
      {"binary data", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\n", 9), "this looks like binary data"},
      {"a title and no header", "Prices\nnothing here\n", "prices.csv:1: this looks like a line of text"},
      {"yfinance's header rows for several tickers",
       "Price,Close,Close,High,High,Low,Low,Open,Open\nTicker,AAPL,MSFT,AAPL,MSFT,AAPL,MSFT,AAPL,MSFT\nDate,,,,,,,,\n"
       "2020-01-02,75.0,160.6,75.1,160.7,73.7,158.3,74.0,158.7\n",
       "prices.csv:1: the file holds the prices of several tickers (AAPL, MSFT); a data set is one history:"
       " download one ticker a file"},
      {"rows without their header", "2020-01-02,1,2,0.5,1.5,100\n2020-01-03,1,2,0.5,1.5,100\n",
       "prices.csv:1: rows of prices without a header row; put one before them naming the columns in their order,"
       " e.g. Date,Open,High,Low,Close,Volume (the first line read: \"2020-01-02,1,2,0.5,1.5,100\")"},
      {"one row without its header, decimal commas", "13.01.2020;1,5;2;1;1,75\n",
       "prices.csv:1: rows of prices without a header row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Import(c.bytes, {"--name", "N"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // None of these may get as far as the column check.
    EXPECT_EQ(o.err.find("missing column"), std::string::npos) << o.err;
  }
  // A 65,000-byte field on 12 rows: each message shows its first 80 bytes.
  std::string csv = "Date,High,Low,Close\n";
  // Twelve rows each with a 65000-byte High; the 2000-byte bound on stderr shows that no message
  // repeats a whole field.
  for (int i = 0; i < 12; ++i) csv += "2020-01-02," + std::string(65000, '9') + ",1,1\n";
  Outcome o = Import(csv, {"--name", "N"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("prices.csv:2: column High: \"" + std::string(80, '9') + "...\" (65000 bytes) is no date or number"),
            std::string::npos) << o.err.substr(0, 400);
  EXPECT_LT(o.err.size(), 2000u);
}

TEST_F(ImportTest, RulesThatLetAFileInWithAWarning) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> args;
    std::string warning, out;
  };
  const std::string head = "Date,Open,High,Low,Close,Volume\n";
  std::string manySkipped = head;
  for (int i = 1; i <= 12; ++i) manySkipped += "2000-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ",null,null,null,null,null\n";
  manySkipped += "2000-01-20,1,2,1,1,5\n2000-01-21,1,2,1,1,5\n";
  // Each case imports as X and must succeed, its warning found after "warning: prices.csv: " and
  // its summary in stdout; an empty out matches any output.
  const std::vector<Case> cases = {
      {"volumes that are no number", head + "2000-01-03,1,2,1,1,-\n2000-01-04,1,2,1,1,n/a\n2000-01-05,1,2,1,1,-7\n", {},
       "column Volume: 3 fields that are no number or negative, stored as 0 (the chart does not use them), lines 2, 3, 4", ""},
      {"one row", head + "2000-01-03,1,2,1,1,5\n", {}, "only 1 row: the program needs at least 2 records to chart",
       "X: 1 record of 7 fields, 2000-01-03 to 2000-01-03 (records 2 to 2)"},
      {"clamped", head + "2000-01-03,3,2,1,0.5,5\n2000-01-04,1.5,2,1,1.5,5\n", {"--clamp"},
       "--clamp pulled the open or close of 1 row into its low..high range", ""},
      {"skipped rows named up to ten", manySkipped, {},
       "skipped 12 rows without prices (null or empty), lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 2 more", ""},
      // 2020-01-01T22:00:00Z and the next evening: the UTC days, told.
      {"instants in the evening", "time,open,high,low,close\n1577916000,1,2,1,1\n1578002400,1,2,1,1\n"
                                  "2020-01-03T23:59:59Z,1,2,1,1\n", {},
       "2 rows are stamped at 20:00 or later and dated by the day of the stamp, lines 2, 3; a session that opens"
       " then (the currency market, Sydney, Wellington) trades on the next day: check the dates with --dates",
       "X: 3 records of 7 fields, 2020-01-01 to 2020-01-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--name", "X"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = Import(c.csv, args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("warning: prices.csv: " + c.warning), std::string::npos) << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
  }
  // The clamped bar: open 3 -> high 2, close 0.5 -> low 1.
  Outcome o = Import(head + "2000-01-03,3,2,1,0.5,5\n2000-01-04,1.5,2,1,1.5,5\n", {"--name", "C", "--clamp"});
  ASSERT_EQ(o.status, 0);
  EXPECT_EQ(Records(scenario.ReadFile("data/C.ndx"), 7).front(), (std::vector<float>{103, 2, 2, 1, 1, 5, 0}));
}

TEST_F(ImportTest, EveryBadLineIsReportedUpToTenThenACount) {
  std::string csv = "Date,High,Low,Close\n";
  for (int i = 1; i <= 13; ++i) csv += "2000-01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ",1,2,1\n";
  csv += "2000-02-01,2,1,1\n";
  Outcome o = Import(csv, {"--name", "X"});
  EXPECT_EQ(o.status, 1);
  for (int line = 2; line <= 11; ++line) {
    EXPECT_NE(o.err.find("prices.csv:" + std::to_string(line) + ": high \"1\" is below low \"2\""), std::string::npos) << line;
  }
  EXPECT_EQ(o.err.find("prices.csv:12:"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("prices.csv: 3 more bad lines"), std::string::npos) << o.err;
  // No data set is written when any line is bad.
  EXPECT_FALSE(fs::exists(Data() / "X.ndx"));
}

TEST_F(ImportTest, DefaultNamesAreSafeAndFitTheListing) {
  struct Case {
    const char* file;
    const char* name;
  };
  const std::string csv = "Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n";
  // EURUSD=X.csv becomes EURUSD_X, the = turning into _; verylongname.csv is cut to 9 characters;
  // ^GSPC.csv loses its ^; brk.b.csv keeps its inner dot.
  const Case cases[] = {
      {"^GSPC.csv", "GSPC"},        {"eurusd.TSV", "EURUSD"},   {"spx.txt", "SPX"},
      {"EURUSD=X.csv", "EURUSD_X"}, {"AAPL (1).csv", "AAPL_1"}, {"GC=F.csv", "GC_F"},
      {"brk.b.csv", "BRK.B"},       {"verylongname.csv", "VERYLONGN"}, {"sp 500 - daily.csv", "SP_500"},
  };
  std::vector<std::string> args = {"--data", "data"};
  std::string names;
  for (const Case& c : cases) {
    scenario.WriteFile(c.file, csv);
    args.push_back(c.file);
    names += std::string(c.name) + "\n";
  }
  Outcome o = Run(args);
  ASSERT_EQ(o.status, 0) << o.err;
  // All nine files go in one run, and the directory file lists them in argument order.
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), std::to_string(std::size(cases)) + "\n" + names);
  EXPECT_NE(o.out.find("note: data-set names hold letters, digits and - _ . and fit the 9 columns of the program's "
                       "listing: EURUSD=X.csv gives EURUSD_X, AAPL (1).csv gives AAPL_1, GC=F.csv gives GC_F, "
                       "verylongname.csv gives VERYLONGN, sp 500 - daily.csv gives SP_500 (--name gives another name)\n"),
            std::string::npos) << o.out;

  // A name given with --name is kept as it is, and a wide one noted.
  o = Import(csv, {"--name", "VERYLONGNAME1"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("note: a name is longer than 9 characters and runs into the next column of the program's "
                       "listing: VERYLONGNAME1\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("note:"), o.out.rfind("note:")) << o.out;  // once per run
}

TEST_F(ImportTest, ABatchReportsEveryBadNameAtOnce) {
  const std::string csv = "Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n";
  // a.csv and A.csv both give A, and b=1.csv and b_1.csv both give B_1 once the = becomes _.
  for (const char* file : {"().csv", "a.csv", "A.csv", "b=1.csv", "b_1.csv", "ok.csv"}) scenario.WriteFile(file, csv);
  scenario.WriteFile("bad.csv", "Date,High,Low,Close\n2000-01-03,2,1,x\n");
  Outcome o = Run({"--data", "data", "().csv", "a.csv", "A.csv", "b=1.csv", "b_1.csv", "ok.csv", "bad.csv"});
  EXPECT_EQ(o.status, 1);
  for (const char* message : {
           "zelvora-import: ().csv: the file name gives no data-set name (a data-set name cannot be empty); give one"
           " with --name\n",
           "zelvora-import: a.csv and A.csv both give the data set A; import them in two runs, or name one with --name\n",
           "zelvora-import: b=1.csv and b_1.csv both give the data set B_1;",
           "zelvora-import: bad.csv:2: column Close: bad number \"x\"\n",
           "zelvora-import: nothing imported: every file must be right\n",
       }) {
    EXPECT_NE(o.err.find(message), std::string::npos) << message << "\n" << o.err;
  }
  // Nothing is written, not even the directory file.
  EXPECT_FALSE(fs::exists(Data() / "BASENAME"));
}

TEST_F(ImportTest, SeveralFilesAreCommittedTogetherOrNotAtAll) {
  const std::string good = "Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n";
  scenario.WriteFile("a.csv", good);
  scenario.WriteFile("b.csv", "Date,High,Low,Close\n2000-01-03,2,1,x\n");
  scenario.WriteFile("c.csv", good);
  ASSERT_EQ(Import(good, {"--name", "OLD"}).status, 0);
  // OLD was imported first, so the snapshot also shows that the failed batch leaves an existing
  // set alone.
  const auto before = Snapshot(Data());
  Outcome o = Run({"--data", "data", "a.csv", "b.csv", "c.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("b.csv:2: column Close: bad number \"x\""), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("nothing imported: every file must be right"), std::string::npos) << o.err;
  EXPECT_EQ(Snapshot(Data()), before);

  scenario.WriteFile("b.csv", good);
  o = Run({"--data", "data", "a.csv", "b.csv", "c.csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The three new sets follow OLD in argument order.
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "4\nOLD\nA\nB\nC\n");

  scenario.WriteFile("A.csv", good);
  // a.csv and A.csv in one run give the same name, so the run is refused.
  o = Run({"--data", "data", "a.csv", "A.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("a.csv and A.csv both give the data set A"), std::string::npos) << o.err;
}

TEST_F(ImportTest, StandardInputNeedsAName) {
  scenario.WriteFile("in.csv", "Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n");
  // The third argument of Run is the file that standard input is read from.
  Outcome o = Run({"--data", "data", "--name", "PIPED", "-"}, "", (scenario.dir() / "in.csv").string());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("PIPED: 2 records"), std::string::npos);
  scenario.WriteFile("bad.csv", "Date,High,Low,Close\n2000-01-03,1,2,1.5\n");
  // Messages about standard input call it "standard input" in place of a file name.
  o = Run({"--data", "data", "--name", "P2", "-"}, "", (scenario.dir() / "bad.csv").string());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("standard input:2: high \"1\" is below low \"2\""), std::string::npos) << o.err;
  // An endless stream of zero bytes ends at the first 64 KiB.
  o = Run({"--data", "data", "--name", "P3", "-"}, "", "/dev/zero");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("standard input:1: the line is longer than 65536 bytes"), std::string::npos) << o.err;
}

TEST_F(ImportTest, ListAndDatesGiveRecordNumbersAndIsoDates) {
  // Stored dates 991230, 991231, 000103: the century follows the record order.
  ASSERT_EQ(Import("Date,High,Low,Close\n1999-12-30,2,1,1.5\n1999-12-31,2,1,1.5\n2000-01-03,3,1,2\n",
                   {"--name", "Y2K", "--fields", "4"}).status, 0);
  Outcome list = Run({"--list", "--data", "data"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Lowest 1 and highest 3 over the three days.
  EXPECT_NE(Squeeze(list.out).find("1 Y2K 4 3 2..4 1999-12-30 2000-01-03 1 3\n"), std::string::npos) << list.out;
  Outcome dates = Run({"--dates", "Y2K", "--data", "data"});
  ASSERT_EQ(dates.status, 0) << dates.err;
  // Each line gives the record number, then the ISO date, from record 2 on.
  EXPECT_EQ(dates.out, "2 1999-12-30\n3 1999-12-31\n4 2000-01-03\n");
  Outcome missing = Run({"--dates", "NONE", "--data", "data"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("data/NONE.hdr: cannot open: No such file or directory"), std::string::npos) << missing.err;
}

// ---- A data directory no kill, full disk or second import can damage -----------

// The data directory's files and bytes, the lock file left out (it stays from
// the first run on, empty).
std::map<std::string, std::string> DataFiles(const fs::path& dir) {
  auto files = Snapshot(dir);
  // Snapshots then compare equal whether or not a run made the lock.
  files.erase(".zelvora-import.lock");
  return files;
}

struct KillTest : ImportTest {
  // older and newer differ in columns, dates and prices, so a run that replaces A with newer
  // changes A's record file.
  const std::string older = "Date,Open,High,Low,Close\n2000-01-03,1,2,1,1.5\n2000-01-04,1,2,1,1.5\n";
  const std::string newer = "Date,High,Low,Close\n2001-01-03,4,3,3.5\n2001-01-04,4,3,3.5\n2001-01-05,5,3,4\n";
  // The old directory: data sets OLD and A, A's files reached through links.
  void MakeOld() {
    // Removes data/ and builds it again, so every kill step starts from the same old directory.
    fs::remove_all(Data());
    fs::create_directories(Data());
    fs::create_directories(scenario.dir() / "elsewhere");
    scenario.WriteFile("old.csv", older);
    scenario.WriteFile("a.csv", older);
    scenario.WriteFile("b.csv", newer);
    // Imports OLD and A from old.csv and a.csv in one run.
    ASSERT_EQ(Run({"--data", "data", "old.csv", "a.csv"}).status, 0);
    // A's record file moves out of data/ and a relative link takes its place, so the change must
    // write through the link.
    fs::rename(Data() / "A.ndx", scenario.dir() / "elsewhere" / "A.ndx");
    fs::create_symlink("../elsewhere/A.ndx", Data() / "A.ndx");
    // Owner read and write only, a mode the replacement must keep on the link's target.
    fs::permissions(scenario.dir() / "elsewhere" / "A.ndx", fs::perms::owner_read | fs::perms::owner_write);
  }
  std::map<std::string, std::string> State() {
    // Snapshot follows data/A.ndx to its target, and the target is also added under elsewhere/, so
    // both a replaced link and a changed target show in the state.
    auto state = DataFiles(Data());
    for (auto& [name, bytes] : Snapshot(scenario.dir() / "elsewhere")) state["elsewhere/" + name] = bytes;
    return state;
  }
  // Replaces A (through its link) and adds B, in one run.
  Outcome Change(const std::string& env = "") {
    // a.csv gets newer so A is replaced, and b.csv, written by MakeOld, adds B.
    scenario.WriteFile("a.csv", newer);
    return Run({"--data", "data", "a.csv", "b.csv"}, env);
  }
};

TEST_F(KillTest, AKillAtAnyStepOfACommitLeavesAllOldOrAllNew) {
  ZELVORA_REQUIRE_TEST_HOOKS();
  MakeOld();
  // Both reference states come from complete runs: the old one from MakeOld, the new one from an
  // uninterrupted Change.
  const auto oldState = State();
  ASSERT_EQ(Change().status, 0);
  const auto newState = State();
  // The change must alter the state, or the all-old-or-all-new checks below would prove nothing.
  ASSERT_NE(oldState, newState);
  EXPECT_TRUE(fs::is_symlink(Data() / "A.ndx"));
  EXPECT_EQ(fs::status(scenario.dir() / "elsewhere" / "A.ndx").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Two data sets and BASENAME: 5 files, so 2 + 5 + 1 + 5 + 1 steps.
  const int steps = 14;
  int rolledBack = 0, rolledForward = 0;
  // One run past the last step meets no kill and must finish with status 0, so a commit with more
  // steps than counted shows as a failure.
  for (int step = 1; step <= steps + 1; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    MakeOld();
    scenario.WriteFile("a.csv", older);
    Outcome killed = Change("ZELVORA_IMPORT_KILL_AT=" + std::to_string(step));
    if (step > steps) {
      EXPECT_EQ(killed.status, 0) << "a commit has more steps than counted";
      continue;
    }
    // A run killed at its step must end with this status, not finish.
    ASSERT_EQ(killed.status, 137) << killed.err;
    // The next run, whatever it does, puts the directory right first.
    Outcome next = Run({"--list", "--data", "data"});
    // Read after the repairing run, which must have left the state all old or all new.
    const auto state = State();
    EXPECT_TRUE(state == oldState || state == newState);
    if (next.err.find("rolled back an interrupted import") != std::string::npos) {
      ++rolledBack;
      EXPECT_EQ(state, oldState);
    } else if (next.err.find("finished an interrupted import (rolled forward): A.ndx, A.hdr, B.ndx, B.hdr, BASENAME") !=
               std::string::npos) {
      ++rolledForward;
      EXPECT_EQ(state, newState);
    } else {
      // With neither message, the state must be new after a kill at the last step and old after
      // any other.
      EXPECT_EQ(state, step == steps ? newState : oldState) << next.err;
    }
    EXPECT_TRUE(fs::is_symlink(Data() / "A.ndx"));
  }
  EXPECT_EQ(rolledBack, 7);     // killed before the commit: steps 1 to 7
  EXPECT_EQ(rolledForward, 6);  // killed after it: steps 8 to 13
}

TEST_F(KillTest, ANewRunAfterAKillFinishesTheChangeBeforeItsOwn) {
  ZELVORA_REQUIRE_TEST_HOOKS();
  MakeOld();
  ASSERT_EQ(Change("ZELVORA_IMPORT_KILL_AT=9").status, 137);  // committed, one rename done
  scenario.WriteFile("c.csv", older);
  Outcome o = Run({"--data", "data", "c.csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("rolled forward"), std::string::npos) << o.err;
  // C is added after the finished change, so B, listed by that change, comes before C.
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "4\nOLD\nA\nB\nC\n");
}

TEST_F(KillTest, AFullDiskChangesNothing) {
  ZELVORA_REQUIRE_TEST_HOOKS();
  MakeOld();
  const auto oldState = State();
  for (int write = 1; write <= 6; ++write) {  // the intent, then the five files
    SCOPED_TRACE("disk full at write " + std::to_string(write));
    // Each run fails its Nth write with no space left; the state after must be the old one however
    // far the run got.
    Outcome o = Change("ZELVORA_IMPORT_DISK_FULL_AT=" + std::to_string(write));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("cannot write: No space left on device"), std::string::npos) << o.err;
    EXPECT_EQ(State(), oldState);
  }
}

TEST_F(KillTest, ARunThatRefusesItsInputFinishesTheChangeFirst) {
  ZELVORA_REQUIRE_TEST_HOOKS();
  scenario.WriteFile("bad.csv", "Date,High,Low,Close\n2000-01-03,1,2,1\n");
  const std::vector<std::vector<std::string>> refusing = {
      {"--data", "data", "bad.csv"},
      {"--data", "data", "missing.csv"},
      {"--data", "data", "--update", "A", "bad.csv"},
      {"--data", "data", "--dates", "A,B"},
  };
  for (const auto& args : refusing) {
    // args[2] tells the cases apart: bad.csv, missing.csv, --update or --dates.
    SCOPED_TRACE(args[2]);
    for (int step : {3, 9}) {  // before the commit, and after it with one rename done
      MakeOld();
      const auto oldState = State();
      ASSERT_EQ(Change("ZELVORA_IMPORT_KILL_AT=" + std::to_string(step)).status, 137);
      // Each run refuses its own work but still puts the directory right first, rolling back after
      // a kill at step 3 and forward after one at step 9.
      Outcome o = Run(args);
      EXPECT_NE(o.status, 0);
      EXPECT_NE(o.err.find(step == 3 ? "rolled back an interrupted import" : "rolled forward"), std::string::npos)
          << o.err;
      // Neither the journal nor the intent file may remain after the repair.
      EXPECT_FALSE(fs::exists(Data() / ".zelvora-import.journal"));
      EXPECT_FALSE(fs::exists(Data() / ".zelvora-import.intent"));
      if (step == 3) {
        EXPECT_EQ(State(), oldState);
      } else {
        // After rolling forward, B is listed after OLD and A.
        EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "3\nOLD\nA\nB\n");
      }
    }
  }
}

// Between a kill and the next run of zelvora-import, the program and
// zelvora-backtest read the directory as the commit left it: all old before
// the commit, all new after it, and they change nothing.
TEST_F(KillTest, ReadersAfterAKillSeeAllOldOrAllNew) {
  ZELVORA_REQUIRE_TEST_HOOKS();
  struct Seen {
    std::vector<std::string> chart;
    std::string a, b;  // what zelvora-backtest says of A and B
  };
  // Records what a reader sees: the chart's text and, for A and B, zelvora-backtest's status with
  // its stderr cut before the first '(', or whole when there is none.
  auto see = [&]() {
    Seen seen;
    const RunResult chart = scenario.Run(OpenChart(2, 2, 3));
    EXPECT_EQ(chart.exitCode, 0) << chart.stderrText;
    seen.chart = chart.final.text;
    for (const char* name : {"A", "B"}) {
      const Outcome o = scenario.RunCommand(ZELVORA_BACKTEST, {"--data", "data/", name, "--x", "1", "--y", "50",
                                                              "--z", "0", "--csv", "run.csv"});
      (std::string(name) == "A" ? seen.a : seen.b) = std::to_string(o.status) + " " + o.err.substr(0, o.err.find('('));
    }
    return seen;
  };
  MakeOld();
  const Seen oldSeen = see();
  ASSERT_EQ(Change().status, 0);
  const Seen newSeen = see();
  // The old and new views must differ, or the step-by-step comparison below proves nothing.
  ASSERT_NE(oldSeen.chart, newSeen.chart);
  ASSERT_NE(oldSeen.a, newSeen.a);
  ASSERT_NE(oldSeen.b, newSeen.b);
  for (int step = 1; step <= 13; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    MakeOld();
    scenario.WriteFile("a.csv", older);
    // Each reader runs straight after the kill, before any zelvora-import run could put things
    // right.
    ASSERT_EQ(Change("ZELVORA_IMPORT_KILL_AT=" + std::to_string(step)).status, 137);
    const auto killed = State();
    const Seen seen = see();
    // Steps 1 to 7 come before the commit and must look all old, steps 8 to 13 all new.
    const Seen& expected = step <= 7 ? oldSeen : newSeen;
    EXPECT_EQ(seen.chart, expected.chart);
    EXPECT_EQ(seen.a, expected.a);
    EXPECT_EQ(seen.b, expected.b);
    EXPECT_EQ(State(), killed);  // readers put nothing right themselves
  }
}

TEST_F(KillTest, AJournalNamingAnythingButAFileOfTheDirectoryIsRefusedAndKept) {
  struct Case {
    const char* what;
    std::string journal, says;
  };
  const std::string head = "zelvora-import change 1\n";
  // A journal entry is a name and then its new file's name, each ended by a NUL.
  auto entry = [](const std::string& name) { return name + '\0' + name + ".zelvora-new" + '\0'; };
  const std::string victim = (scenario.dir() / "elsewhere" / "victim").string();
  const Case cases[] = {
      {"an absolute path", head + entry(victim), "names \"" + victim + "\", which is no file of its data directory"},
      {"a path up", head + entry("../elsewhere/victim"), "names \"../elsewhere/victim\", which is no file"},
      {"a path down", head + entry("sub/x"), "names \"sub/x\""},
      {"the directory itself", head + entry(".."), "names \"..\""},
      {"the lock file", head + entry(".zelvora-import.lock"), "names \".zelvora-import.lock\""},
      {"another new file", head + "A.ndx" + '\0' + "victim" + '\0', "damaged (the new file of A.ndx is not"},
      {"no head", entry("A.ndx"), "damaged (no change list of zelvora-import)"},
      {"cut short", head + "A.ndx", "damaged (cut short)"},
  };
  // The same damaged content is tried first as the journal and then as the intent file.
  for (const char* file : {".zelvora-import.journal", ".zelvora-import.intent"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.what);
      MakeOld();
      scenario.WriteFile("elsewhere/victim", "old");
      // Victim files, old and new, exist beside data/, so any use of the entries naming them would
      // show in State.
      scenario.WriteFile("elsewhere/victim.zelvora-new", "new");
      scenario.WriteFile(std::string("data/") + file, c.journal);
      const auto before = State();
      // --list is refused with status 1, names the bad entry and leaves the file in place.
      const Outcome list = Run({"--list", "--data", "data"});
      EXPECT_EQ(list.status, 1);
      EXPECT_NE(list.err.find("data/" + std::string(file) + ": " + c.says), std::string::npos) << list.err;
      EXPECT_NE(list.err.find("left in place"), std::string::npos) << list.err;
      EXPECT_EQ(State(), before);
      EXPECT_EQ(Run({"--data", "data", "old.csv"}).status, 1);
      EXPECT_EQ(State(), before);
      // zelvora-backtest must also refuse a damaged journal, with the same words.
      if (std::string(file) == ".zelvora-import.journal") {
        const Outcome run = scenario.RunCommand(ZELVORA_BACKTEST, {"--data", "data/", "A", "--x", "1", "--y", "50",
                                                                  "--z", "0"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("data/.zelvora-import.journal: " + c.says), std::string::npos) << run.err;
      }
    }
  }
}

TEST_F(ImportTest, LinksThatLoopOrLeadToNoFileAndABadLockFileAreRefusedByName) {
  const std::string csv = "Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  };
  const Case cases[] = {
      {"a link to itself", [&] { fs::create_symlink("MSFT.ndx", Data() / "MSFT.ndx"); },
       "data/MSFT.ndx: a symbolic link that loops"},
      {"two links to each other",
       [&] {
         fs::create_symlink("MSFT.hdr", Data() / "MSFT.ndx");
         fs::create_symlink("MSFT.ndx", Data() / "MSFT.hdr");
       },
       "data/MSFT.ndx: a symbolic link that loops"},
      {"a link to a directory",
       [&] {
         fs::create_directories(scenario.dir() / "folder");
         fs::create_symlink("../folder", Data() / "MSFT.ndx");
       },
       "data/MSFT.ndx (a link to data/../folder): not a regular file"},
      {"a link to a pipe",
       [&] {
         // An ASSERT inside the lambda ends only the lambda on failure; the failure is still
         // recorded.
         ASSERT_EQ(::mkfifo((scenario.dir() / "pipe").c_str(), 0600), 0);
         fs::create_symlink("../pipe", Data() / "BASENAME");
       },
       "data/BASENAME: not a regular file"},
      {"a linked lock file",
       [&] {
         scenario.WriteFile("lock", "");
         fs::create_symlink("../lock", Data() / ".zelvora-import.lock");
       },
       "data/.zelvora-import.lock: the lock file is a symbolic link, which zelvora-import does not follow"},
      {"a directory for a lock file", [&] { fs::create_directories(Data() / ".zelvora-import.lock"); },
       "data/.zelvora-import.lock: cannot open the lock file, so nothing can be changed in data"},
  };
  // Each case starts from an empty data directory and removes what the previous case made outside
  // it, the folder and the pipe.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Data());
    fs::remove_all(scenario.dir() / "folder");
    fs::remove(scenario.dir() / "pipe");
    fs::create_directories(Data());
    c.make();
    // Every link and its target are noted before the import, to check afterwards that none was
    // replaced or redirected.
    std::map<std::string, std::string> links;
    for (const auto& e : fs::directory_iterator(Data())) {
      // symlink_status does not follow the link, so a link to a directory or a pipe still counts
      // as a link here.
      if (fs::is_symlink(e.symlink_status())) links[e.path().filename().string()] = fs::read_symlink(e.path()).string();
    }
    const Outcome o = Import(csv, {"--name", "MSFT"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    for (const auto& [name, target] : links) {  // every link stays a link, unchanged
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Data() / name))) << name;
      EXPECT_EQ(fs::read_symlink(Data() / name).string(), target);
    }
    // No new file of the import may stay in data/.
    for (const auto& e : fs::directory_iterator(Data())) {
      EXPECT_EQ(e.path().filename().string().find("zelvora-new"), std::string::npos) << e.path();
    }
  }
}

// A data directory the user may not write: the run fails, saying why, and
// every file stays as it was. The import runs as another user (nobody), since
// root may write anywhere.
TEST_F(KillTest, AReadOnlyDirectoryChangesNothing) {
  // Root may write into the read-only directory, so the import must run as another user, which
  // needs root to arrange.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the import as another user";
  MakeOld();
  const auto oldState = State();
  // Others may read and enter the working directory but not write to it, so the other user can
  // reach data/ and the CSVs and change nothing.
  fs::permissions(scenario.dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // setpriv runs the import with user and group id 65534 and no supplementary groups.
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  // --version under the other user shows whether it can run the built executables at all; if not,
  // the case is skipped rather than failed.
  if (Run({"--version"}, asNobody).status != 0) GTEST_SKIP() << "another user cannot run the build's executables here";
  Outcome o = Change(asNobody);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Permission denied"), std::string::npos) << o.err;
  EXPECT_EQ(State(), oldState);
}

TEST_F(ImportTest, ConcurrentImportsAllGetIn) {
  constexpr int kImports = 6;
  std::vector<std::string> expected(kImports);
  for (int i = 0; i < kImports; ++i) {
    std::string csv = "Date,High,Low,Close\n";
    // 28 February days per set, with high 10 + i + d, low i + d and close 5 + i + d, so set 0's
    // first row is 11, 1, 6.
    for (int d = 1; d <= 28; ++d) {
      csv += "2001-02-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "," + std::to_string(10 + i + d) +
             "," + std::to_string(i + d) + "," + std::to_string(5 + i + d) + "\n";
    }
    scenario.WriteFile("s" + std::to_string(i) + ".csv", csv);
    // Each set is first imported alone into its own directory, giving the bytes the concurrent
    // runs must reproduce.
    ASSERT_EQ(Run({"--data", "alone", "--name", "S" + std::to_string(i), "s" + std::to_string(i) + ".csv"}).status, 0);
    expected[i] = scenario.ReadFile("alone/S" + std::to_string(i) + ".ndx");
  }
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(Data());
    // One shell command starts the six imports in the background and waits for all of them.
    std::string command = "cd " + Quote(scenario.dir().string()) + " && { ";
    for (int i = 0; i < kImports; ++i) {
      command += Quote(ZELVORA_IMPORT) + " --data data s" + std::to_string(i) + ".csv >out" + std::to_string(i) +
                 ".txt 2>&1 & ";
    }
    command += "wait; }";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < kImports; ++i) {
      const std::string out = scenario.ReadFile("out" + std::to_string(i) + ".txt");
      EXPECT_NE(out.find("S" + std::to_string(i) + ": 28 records"), std::string::npos) << out;
      // Each set's bytes must match its lone import, so the concurrent runs did not mix their
      // data.
      EXPECT_EQ(scenario.ReadFile("data/S" + std::to_string(i) + ".ndx"), expected[i]);
    }
    Outcome list = Run({"--list", "--data", "data"});
    EXPECT_EQ(list.status, 0) << list.out << list.err;
    const std::string basename = scenario.ReadFile("data/BASENAME");
    // All six sets are listed: the count 6 and each name, in any order.
    EXPECT_EQ(basename.substr(0, 2), "6\n") << basename;
    for (int i = 0; i < kImports; ++i) EXPECT_NE(basename.find("S" + std::to_string(i) + "\n"), std::string::npos);
    for (const auto& [name, bytes] : DataFiles(Data())) {
      // Besides the lock, which DataFiles drops, no file whose name holds "zelvora" may remain.
      EXPECT_EQ(name.find("zelvora"), std::string::npos) << "stray file " << name;
    }
  }
}

TEST_F(ImportTest, ASecondImportWaitsAndSaysSo) {
  scenario.WriteFile("a.csv", "Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n");
  fs::create_directories(Data());
  // flock(1) holds the directory's lock while the import starts.
  const std::string command = "cd " + Quote(scenario.dir().string()) +
                              " && touch data/.zelvora-import.lock && (flock data/.zelvora-import.lock sleep 1 &) "
                              "&& sleep 0.3 && " + Quote(ZELVORA_IMPORT) + " --data data a.csv >out.txt 2>err.txt";
  // flock holds the lock for one second in the background; the import starts 0.3 s in and must
  // wait for it, and the command's status is the import's.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(scenario.ReadFile("err.txt").find("waiting for another zelvora-import to finish with data"),
            std::string::npos);
  // Once the lock is free the import completes, adding A.
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "1\nA\n");
}

TEST_F(ImportTest, ALinkedDirectoryFileIsWrittenWhereItPoints) {
  fs::create_directories(scenario.dir() / "shared");
  scenario.WriteFile("shared/BASENAME", "1\nKEEP\n");
  fs::permissions(scenario.dir() / "shared/BASENAME", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // data/BASENAME is a link into shared/, whose file has mode 640.
  fs::create_symlink("../shared/BASENAME", Data() / "BASENAME");
  ASSERT_EQ(Import("Date,High,Low,Close\n2000-01-03,2,1,1.5\n2000-01-04,2,1,1.5\n", {"--name", "NEW"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(Data() / "BASENAME"));
  EXPECT_EQ(scenario.ReadFile("shared/BASENAME"), "2\nKEEP\nNEW\n");
  EXPECT_EQ(fs::status(scenario.dir() / "shared/BASENAME").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(DataFiles(scenario.dir() / "shared").size(), 1u);  // no stray files beside the link's file
}

// ---- An imported set, charted --------------------------------------------------

TEST_F(ImportTest, TheProgramChartsAnImportedSetAsItsOwnRecords) {
  fs::copy_file(Fixture("investing.csv"), scenario.dir() / "investing.csv");
  ASSERT_EQ(Run({"--data", "data", "--fields", "7", "investing.csv"}).status, 0);
  // Both runs use the same OpenChart script, so only the origin of the data set differs.
  const RunResult imported = scenario.Run(OpenChart(1, 2, 4));
  ASSERT_EQ(imported.exitCode, 0) << imported.stderrText;

  // The same three days written directly as a data set.
  Scenario direct;
  std::vector<Bar> bars;
  // Each bar takes the first five values of a fixture day: date, open, high, low, close.
  for (const auto& d : kFixtureDays) bars.push_back({d[0], d[1], d[2], d[3], d[4]});
  direct.AddDataSet("INVESTING", 7, bars);
  direct.WriteDirectory({"INVESTING"});
  const RunResult expected = direct.Run(OpenChart(1, 2, 4));
  ASSERT_EQ(expected.exitCode, 0) << expected.stderrText;
  EXPECT_EQ(imported.final.text, expected.final.text);
  // The imported set must draw the same text and pixels as the one written directly.
  EXPECT_TRUE(imported.final.pixels == expected.final.pixels);
  // And the chart is there: something drawn besides the frame and the text.
  int drawn = 0;
  // Sums the counts for colours 1 to 15 over one area of the final screen.
  for (int colour = 1; colour < 16; ++colour) drawn += imported.final.Count(20, 40, 620, 330, colour);
  EXPECT_GT(drawn, 500);
}

TEST(ImportSamples, TheBundledDataSetsAreBuilt) {
  const fs::path data = fs::path(ZELVORA_BINARY_DIR) / "samples" / "data";
  // DEFAULT.PTH sits next to the data directory and holds data/.
  EXPECT_EQ(Slurp(data.parent_path() / "DEFAULT.PTH"), "data/\n");
  // The samples come first; a user may have added more.
  const std::string listed = Slurp(data / "BASENAME");
  // The three samples must appear one after another, in this order.
  ASSERT_NE(listed.find("\nMSFT\nUSDCHF\nTTRC\n"), std::string::npos) << listed;
  // The first newline is the one before MSFT, so MSFT is the first name after the count.
  ASSERT_EQ(listed.find('\n'), listed.find("\nMSFT\n"));
  struct Case {
    const char* name;
    const char* fields;
    int count;
    size_t length;
  };
  // Record length is 4 bytes a field, 28 for 7 fields, 20 for 5 and 16 for 4, and each file holds
  // count + 1 records.
  for (const Case& c : {Case{"MSFT", "7\n", 249, 28}, Case{"USDCHF", "5\n", 1302, 20},
                        Case{"TTRC", "4\n", 5550, 16}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Slurp(data / (std::string(c.name) + ".hdr")), c.fields);
    const std::string ndx = Slurp(data / (std::string(c.name) + ".ndx"));
    EXPECT_EQ(CountOf(ndx), c.count);
    EXPECT_EQ(ndx.size(), (c.count + 1) * c.length);
  }
  // The first MSFT day, 2000-09-27: date, open, high, low, close.
  const std::string msft = Slurp(data / "MSFT.ndx");
  // The first record after the count holds 2000-09-27, stored as 927.
  EXPECT_EQ(Records(msft, 7).front(),
            (std::vector<float>{927, 63.4375f, 63.5625f, 59.8125f, 60.625f, 53077800, 0}));
}

}  // namespace
}  // namespace zelvora::testing

#endif  // ZELVORA_IMPORT
