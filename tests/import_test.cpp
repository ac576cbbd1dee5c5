// zelvora-import, run as a command over fixture data directories: CSV to data
// set to --list, the CSV layouts it reads, what it refuses (leaving the data
// directory exactly as it was), and the MBF conversion.
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scenario.h"

#ifdef ZELVORA_IMPORT

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under `dir` with its bytes, directories marked as such.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    files[e.path().lexically_relative(dir).string()] =
        e.is_directory() ? std::string("<dir>") : Slurp(e.path());
  }
  return files;
}

float FloatAt(const std::string& bytes, size_t at) {
  uint32_t bits = 0;
  for (int b = 0; b < 4; ++b) bits |= uint32_t{static_cast<unsigned char>(bytes.at(at + b))} << 8 * b;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int CountOf(const std::string& ndx) {
  return static_cast<int16_t>(static_cast<unsigned char>(ndx.at(0)) |
                              static_cast<unsigned char>(ndx.at(1)) << 8);
}

// `text` with each run of blanks made one blank.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  }
  return out;
}

// The data records of a record file with `fields` reals per record.
std::vector<std::vector<float>> Records(const std::string& ndx, int fields) {
  std::vector<std::vector<float>> records;
  const size_t length = 4 * static_cast<size_t>(fields);
  for (size_t at = length; at + length <= ndx.size(); at += length) {
    std::vector<float> record;
    for (int k = 0; k < fields; ++k) record.push_back(FloatAt(ndx, at + 4 * k));
    records.push_back(record);
  }
  return records;
}

class ImportTest : public ::testing::Test {
 protected:
  Scenario scenario;
  fs::path Data() const { return scenario.dataDir(); }

  // Runs zelvora-import with `args` in the scenario's working directory.
  Outcome Run(const std::vector<std::string>& args) {
    std::string command = "cd " + Quote(scenario.dir().string()) + " && " + Quote(ZELVORA_IMPORT);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >out.txt 2>err.txt";
    Outcome o;
    int raw = std::system(command.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = scenario.ReadFile("out.txt");
    o.err = scenario.ReadFile("err.txt");
    return o;
  }

  // Writes `csv` as FILE in the working directory and imports it into data/.
  Outcome Import(const std::string& csv, std::vector<std::string> args = {},
                 const std::string& file = "prices.csv") {
    scenario.WriteFile(file, csv);
    std::vector<std::string> all = {"--data", "data"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(file);
    return Run(all);
  }
};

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
    ASSERT_EQ(ndx.size(), 4u * 4 * fields);
    EXPECT_EQ(CountOf(ndx), 3);
    EXPECT_EQ(ndx.substr(2, 4 * fields - 2), std::string(4 * fields - 2, '\0'));
    EXPECT_EQ(Records(ndx, fields), c.records);
  }
  EXPECT_EQ(scenario.ReadFile("data/BASENAME"), "3\nSET7\nSET5\nSET4\n");

  Outcome list = Run({"--list", "--data", "data"});
  ASSERT_EQ(list.status, 0) << list.out << list.err;
  EXPECT_EQ(Squeeze(list.out),
            "no. name fields records first last lowest highest\n"
            "1 SET7 7 3 991231 010102 8.25 63.5625\n"
            "2 SET5 5 3 991231 010102 8.25 63.5625\n"
            "3 SET4 4 3 991231 010102 8.25 63.5625\n");
}

TEST_F(ImportTest, DefaultsTakeNameAndFieldsFromTheFile) {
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
    fs::remove(Data() / "BASENAME");
    if (!c.before.empty()) scenario.WriteFile("data/BASENAME", c.before);
    Outcome o = Import(kThreeDays, {"--name", "NEW"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(scenario.ReadFile("data/BASENAME"), c.after);
  }
}

TEST_F(ImportTest, ReadsTheUsualCsvLayouts) {
  const std::vector<std::vector<float>> expected = {{991231, 9.5f, 8.25f, 9.25f},
                                                    {927, 63.5f, 59.75f, 60.625f}};
  struct Case {
    const char* what;
    std::string csv;
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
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
      {"negative volume", "Date,High,Low,Close,Volume\n2000-01-03,2,1,1,-5\n", {}, 1,
       "prices.csv:2: column Volume: negative value \"-5\""},
      {"bad date", head + "2000-02-30,1,2,1,1\n", {}, 1, "prices.csv:2: column Date: bad date \"2000-02-30\""},
      {"two-digit year", head + "00-01-03,1,2,1,1\n", {}, 1, "prices.csv:2: column Date: bad date"},
      {"duplicate date", head + "2000-01-04,1,2,1,1\n2000-01-03,1,2,1,1\n01/04/2000,1,2,1,1\n", {}, 1,
       "prices.csv:4: date 2000-01-04 repeats the date of line 2"},
      {"short row", head + "2000-01-03,1,2,1\n", {}, 1, "prices.csv:2: the row has 4 fields, the header 5"},
      {"decimal comma with commas", head + "2000-01-03,1,2,5,1,1,1\n", {}, 1, "prices.csv:2: the row has 7 fields"},
      {"unterminated quote", head + "\"2000-01-03,1,2,1,1\n", {}, 1, "prices.csv:2: unterminated quote"},
      {"empty file", "\n\n", {}, 1, "prices.csv: the file is empty"},
      {"header only", head, {}, 1, "prices.csv: no price rows after the header row"},
      {"more rows than a data set holds", tooMany, {}, 1,
       "prices.csv:32769: more than 32767 rows; a data set holds at most 32767 records"},
      {"name with a comma", head, {"--name", "A,B"}, 2, "a comma ends a name in BASENAME"},
      {"name with a quote", head, {"--name", "A\"B"}, 2, "cannot hold a double quote"},
      {"name with a slash", head, {"--name", "../X"}, 2, "cannot start with a dot"},
      {"name too long", head, {"--name", std::string(65, 'A')}, 2, "at most 64 characters"},
      {"bad --fields", head, {"--fields", "6"}, 2, "--fields takes 4, 5 or 7"},
  };
  scenario.WriteFile("data/BASENAME", "1\nKEEP\n");
  scenario.WriteFile("data/KEEP.hdr", "4\n");
  scenario.WriteFile("data/KEEP.ndx", std::string(32, '\1'));
  const auto before = Snapshot(Data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Import(c.csv, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(Snapshot(Data()), before);
  }
}

TEST_F(ImportTest, AFaultyDirectoryIsLeftAsItWas) {
  const std::string csv = "Date,High,Low,Close\n2000-01-03,2,1,1.5\n";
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
    csv += std::to_string(19000101 + (i / 28 / 12 * 10000) + (i / 28 % 12 * 100) + i % 28) + ",2,1,1\n";
  }
  Outcome o = Import(csv, {"--name", "BIG", "--fields", "4"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string ndx = scenario.ReadFile("data/BIG.ndx");
  EXPECT_EQ(CountOf(ndx), 32767);
  EXPECT_EQ(ndx.size(), 32768u * 16);
}

TEST_F(ImportTest, ListReportsFaultyDataSets) {
  scenario.AddDataSet("GOOD", 5, {{10103, 2, 3, 1, 2}, {10104, 2, 4, 2, 3}});
  scenario.AddDataSet("ZERO", 4, {{10103, 0, 3, 1, 2}}, 0);
  scenario.AddDataSet("SHORT", 4, {{10103, 0, 3, 1, 2}}, 5);
  scenario.AddDataSet("NAN", 4, {{10103, 0, NAN, 1, 2}});
  scenario.AddDataSet("NEG", 4, {{10103, 0, 3, 1, 2}});
  std::string negative = scenario.ReadFile("data/NEG.ndx");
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
  scenario.WriteFile("data/TORN.ndx", std::string("\1\0", 2) + std::string(20, '\0'));
  scenario.WriteDirectory({"GOOD", "ZERO", "SHORT", "NAN", "NEG", "BADF", "HUGEF", "TEXTF", "MISSING",
                           "EMPTY", "TORN"});
  Outcome o = Run({"--list", "--data", "data"});
  EXPECT_EQ(o.status, 1);
  for (const char* text : {
           "1 GOOD 5 2 010103 010104 1 4\n",
           "ZERO.ndx: the count is 0, so the program refuses",
           "SHORT.ndx: the count is 5 but the file holds only 1 data records",
           "NAN.ndx: record 2 holds a value that is not a finite number",
           "5 NEG 4 -2 - - - -\n",
           "NEG.ndx: the count is negative",
           "BADF.ndx: fields per record 0 gives no record length",
           "HUGEF.ndx: fields per record 1e+30 gives no record length",
           "TEXTF.hdr: the fields per record \"seven\" is not a number",
           "MISSING.hdr: cannot open",
           "EMPTY.ndx: the record file holds no count",
           "TORN.ndx: the file size 22 is not a whole number of 16-byte records",
       }) {
    EXPECT_NE(Squeeze(o.out).find(text), std::string::npos) << text << "\n" << o.out;
  }
}

// IEEE single -> Microsoft Binary Format, for normal numbers and 0.
uint32_t ToMbf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits & 0x7FFFFFFF) == 0) return 0;
  const uint32_t exponent = (bits >> 23 & 0xFF) + 2;
  return exponent << 24 | (bits >> 31) << 23 | (bits & 0x007FFFFF);
}

TEST_F(ImportTest, ConvertsMbfRecordFilesOnce) {
  ASSERT_EQ(Import(kThreeDays, {"--name", "OLD", "--fields", "7"}).status, 0);
  const std::string ieee = scenario.ReadFile("data/OLD.ndx");
  std::string mbf = ieee;
  for (size_t at = 28; at < mbf.size(); at += 4) {
    const uint32_t m = ToMbf(FloatAt(ieee, at));
    for (int b = 0; b < 4; ++b) mbf[at + b] = static_cast<char>(m >> 8 * b & 0xFF);
  }
  ASSERT_NE(mbf, ieee);

  scenario.WriteFile("data/OLD.ndx", mbf);
  Outcome o = Run({"--from-mbf", "--data", "data", "OLD"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(scenario.ReadFile("data/OLD.ndx"), ieee);

  // Converting again would turn the dates into nonsense: refused, file kept.
  o = Run({"--from-mbf", "--data", "data", "OLD"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("data/OLD.ndx: record 2 gets the date"), std::string::npos) << o.err;
  EXPECT_EQ(scenario.ReadFile("data/OLD.ndx"), ieee);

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
  const std::vector<Case> cases = {
      {{"--help"}, 0, "zelvora-import [--data DIR] [--name NAME] [--fields 4|5|7] FILE.csv"},
      {{"--version"}, 0, "zelvora-import "},
      {{}, 2, "give one CSV file to import"},
      {{"a.csv", "b.csv"}, 2, "give one CSV file to import"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--data"}, 2, "--data needs a value"},
      {{"--list", "x.csv"}, 2, "--list takes only --data"},
      {{"--list", "--data", "nowhere"}, 1, "nowhere/BASENAME: cannot open"},
      {{"--data", "data", "missing.csv"}, 1, "missing.csv: cannot open"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.text;
    EXPECT_NE((c.status == 0 ? o.out : o.err).find(c.text), std::string::npos) << o.out << o.err;
  }
}

TEST(ImportSamples, TheBundledDataSetsAreBuilt) {
  const fs::path data = fs::path(ZELVORA_BINARY_DIR) / "samples" / "data";
  EXPECT_EQ(Slurp(data.parent_path() / "DEFAULT.PTH"), "data/\n");
  // The samples come first; a user may have added more.
  const std::string listed = Slurp(data / "BASENAME");
  ASSERT_NE(listed.find("\nMSFT\nUSDCHF\nTTRC\n"), std::string::npos) << listed;
  ASSERT_EQ(listed.find('\n'), listed.find("\nMSFT\n"));
  struct Case {
    const char* name;
    const char* fields;
    int count;
    size_t length;
  };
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
  EXPECT_EQ(Records(msft, 7).front(),
            (std::vector<float>{927, 63.4375f, 63.5625f, 59.8125f, 60.625f, 53077800, 0}));
}

}  // namespace
}  // namespace zelvora::testing

#endif  // ZELVORA_IMPORT
