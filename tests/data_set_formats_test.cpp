// The data-set formats read once: the program's file services (Files over the
// in-memory disk) and the tools' readers (formats/) are fed the same texts
// and must agree; the record-length rule, the century rule of stored dates,
// and the reader of whole data sets over a real directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "formats/data_set.h"
#include "formats/data_set_format.h"
#include "formats/stored_dates.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/text_items.h"
#include "tests/doubles/memory_disk.h"
#include "tests/scratch_directory.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// BASENAME texts as users and tools write them, odd ones included.
const char* const kDirectoryTexts[] = {
    "1\nMSFT\n",
    "3\r\n  GOLD , \"A, B\"  \nlast",
    "2,ONE,TWO,EXTRA\n",
    "2\rCR\rONLY\r",
    "+2.0\n\"  padded  \" tail\n\"unclosed",
    "  1  \n\tTAB\t\n",
    "2\n\nSECOND\n",
    "1e0\nX\n",
    "4\na\nb\n",       // fewer names than the count
    "abc\nX\n",        // no count
    "-1\nX\n",         // a count below 0
    "1.5\nX\n",        // a count that is no whole number
    "",
};

// Each text goes onto the in-memory disk as d/BASENAME and is read twice. The program's Files
// reads a number and then one text item per name, and formats::ParseDirectory parses the same
// text. Where the tool accepts, both sides must give the same count and the same names in the same
// order.
TEST(DataSetFormats, BothSidesReadTheSameDirectoryItems) {
  for (const char* text : kDirectoryTexts) {
    SCOPED_TRACE(::testing::Message() << "BASENAME = \"" << text << "\"");
    testing::MemoryDisk disk;
    disk.files()["d/BASENAME"] = text;
    Files files(disk);
    files.OpenForReading("d/", "BASENAME");
    // The count is read as a float, so the tool's name count is cast to float before the two are
    // compared.
    const float count = files.ReadNumber();
    const Result<formats::Directory> tool = formats::ParseDirectory(text, "BASENAME");
    if (!tool.ok()) {
      // The tools refuse what the program cannot list in full.
      const bool wholeCount = count >= 0 && count == std::floor(count);
      std::vector<std::string> read;
      // Reading stops at the end of the file, so a short list yields fewer items instead of
      // reading past it; the counter is a float to match the count.
      for (float i = 1; i <= count && !files.AtEndOfFile(); i += 1) read.push_back(files.ReadText());
      // On refusal the check passes only where the program could not list the names either. That
      // is a negative or fractional count, a count of 0 (which the program reads for a non-number
      // such as "abc" or the empty text), or a text that ends first, as "4\na\nb\n" does with
      // fewer than 4 items.
      EXPECT_TRUE(!wholeCount || read.size() < static_cast<std::size_t>(count) || count == 0)
          << tool.message();
      continue;
    }
    const formats::Directory& listed = tool.value();
    // ASSERT_EQ returns from the whole test, so a count mismatch also skips the texts that remain.
    ASSERT_EQ(count, static_cast<float>(listed.names.size()));
    // Files goes on from where ReadNumber stopped, so the names come back in file order.
    for (const std::string& name : listed.names) EXPECT_EQ(files.ReadText(), name);
    // The tools' encoding reads back the same on both sides.
    const std::string again = formats::EncodeDirectory(listed);
    // Replacing the disk entry and opening again makes Files read the re-encoded text from its
    // start.
    disk.files()["d/BASENAME"] = again;
    files.OpenForReading("d/", "BASENAME");
    EXPECT_EQ(files.ReadNumber(), count);
    for (const std::string& name : listed.names) EXPECT_EQ(files.ReadText(), name);
    // .value() takes it that the tool also accepts its own encoding; the names must survive the
    // round trip unchanged.
    EXPECT_EQ(formats::ParseDirectory(again, "BASENAME").value().names, listed.names);
  }
}

// Each header text is read both as the program's one number and by ParseHeaderFile, and isNumber
// says whether the tool accepts it. "1e50" is beyond float range and refused, while "1e-50" is
// accepted. A leading empty line, hex, "inf", two numbers and the empty text are refused.
TEST(DataSetFormats, BothSidesReadTheSameFieldsPerRecord) {
  struct Case {
    const char* text;
    bool isNumber;
  };
  const Case cases[] = {
      {"7\n", true},       {" 5 ,x\n", true},   {"4.5", true},     {"\"7\"", true},
      {"+7.0e0\r\n", true}, {"-3\n", true},      {"1e-50\n", true}, {"1e50\n", false},
      {"seven\n", false},  {"0x7\n", false},    {"inf\n", false},  {"\n7\n", false},
      {"", false},         {"7 7\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "header = \"" << c.text << "\"");
    testing::MemoryDisk disk;
    disk.files()["X.hdr"] = c.text;
    Files files(disk);
    files.OpenForReading("", "X.hdr");
    const float program = files.ReadNumber();
    const Result<float> tool = formats::ParseHeaderFile(c.text);
    EXPECT_EQ(tool.ok(), c.isNumber) << tool.message();
    if (c.isNumber) {
      // Where the tool accepts, the two floats must be exactly equal, the tiny 1e-50 included.
      EXPECT_EQ(program, tool.value());
    } else {
      EXPECT_EQ(program, 0.0f);  // the program reads a non-number as 0
    }
  }
}

TEST(DataSetFormats, TheSplitterCountsLinesForMessages) {
  const std::string text = "3\r\n\"A\nB\",C\n\n  D\n";
  TextItemCursor at;
  std::vector<std::pair<std::string, int>> items;
  while (at.pos < text.size()) {
    const int line = at.line;
    items.emplace_back(std::string(NextTextItem(text, at)), line);
  }
  const std::vector<std::pair<std::string, int>> expected = {
      {"3", 1}, {"A\nB", 2}, {"C", 3}, {"", 4}, {"D", 5}};
  EXPECT_EQ(items, expected);
}

// The length is the field count times 4, rounded to nearest with halves going to the even
// neighbour: 4.125 gives 16.5 and so 16, 4.375 gives 17.5 and so 18, and 0.125 gives 0.5 and so 0.
// Only 1 to 32767 is usable, so 8191.75 gives 32767 while 8192 gives 32768 and so 0, as do
// negatives, NaN and infinity.
TEST(DataSetFormats, RecordLengthIsFourTimesTheFieldsRounded) {
  struct Case {
    float fields;
    std::int32_t length;  // 0: no usable record length
  };
  const Case cases[] = {{7, 28},        {5, 20},      {4, 16},         {4.125f, 16},
                        {4.375f, 18},   {0.25f, 1},   {0.125f, 0},     {0, 0},
                        {-1, 0},        {8191.75f, 32767}, {8192, 0},  {1e30f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(formats::RecordLength(c.fields), c.length);
    // The program's record file opens with exactly these lengths.
    testing::MemoryDisk disk;
    // The test checks only whether the open succeeds; the file's content plays no part in it.
    disk.files()["X.ndx"] = std::string(64, '\0');
    Files files(disk);
    bool failed = false;
    // The rule records that a failure was reported and returns false.
    files.ArmErrorRule([&](const FileFailure&) { return !(failed = true); });
    // RecordLengthOf is the program's own conversion, and its open must fail exactly in the cases
    // where the tool's length is 0.
    files.OpenRecordFile("", "X.ndx", RecordLengthOf(c.fields));
    EXPECT_EQ(failed, c.length == 0);
  }
}

// LayoutOf compares with 7 exactly. Only 7 itself gives open 2 and close 5, while 6.9999 and
// 7.0001 fall with 4, 5 and 6 at open 0 and close 4.
TEST(DataSetFormats, TheFieldsOfARecordDependOnSevenExactly) {
  EXPECT_EQ(formats::LayoutOf(7).open, 2);
  EXPECT_EQ(formats::LayoutOf(7).close, 5);
  for (float f : {4.0f, 5.0f, 6.0f, 7.0001f, 6.9999f}) {
    EXPECT_EQ(formats::LayoutOf(f).open, 0) << f;
    EXPECT_EQ(formats::LayoutOf(f).close, 4) << f;
  }
}

// ReadStoredDates turns YYMMDD floats into full dates. The newest usable date takes its century
// alone: 00 to 68 go to the 2000s and 69 to 99 to the 1900s, as 680102, 500101 and 690101 show.
// Each earlier date stored above the one after it goes a century further back, so 991231 before
// 000101 becomes 1999. Values that are no date, such as 0.5, 1332 or -5, give "-" and keep their
// place.
TEST(StoredDates, TheNewestRecordAnchorsTheCenturyAndTheOrderGivesTheRest) {
  struct Case {
    std::vector<float> stored;
    std::vector<std::string> iso;
    // Stays -1 while the order holds; otherwise it is the index of the record where the order
    // fails.
    std::ptrdiff_t steppedBack = -1;
  };
  const Case cases[] = {
      {{690102, 991231}, {"1969-01-02", "1999-12-31"}},
      {{680102}, {"2068-01-02"}},
      {{690101}, {"1969-01-01"}},
      {{500101}, {"2050-01-01"}},
      {{991230, 991231, 101, 102}, {"1999-12-30", "1999-12-31", "2000-01-01", "2000-01-02"}},
      {{260105, 261231, 270104}, {"2026-01-05", "2026-12-31", "2027-01-04"}},
      // A long history: the newest record anchors it, however far back it starts.
      {{500103, 991231, 229, 261211}, {"1950-01-03", "1999-12-31", "2000-02-29", "2026-12-11"}},
      {{690102, 991231, 101, 681231}, {"1969-01-02", "1999-12-31", "2000-01-01", "2068-12-31"}},
      {{700101, 700101}, {"1970-01-01", "1970-01-01"}},   // a repeat stays in its century
      {{700101, 0.5f, 700102}, {"1970-01-01", "-", "1970-01-02"}},  // no date is skipped
      {{1231, 1332, -5, 991232}, {"2000-12-31", "-", "-", "-"}},
      {{229, 1000229}, {"2000-02-29", "-"}},
      {{690229}, {"-"}},                                  // 1969 has no 29 February
      // Out of order: a second step back, or one that would span 100 years.
      {{200101, 200105, 200103, 200106}, {"1920-01-01", "1920-01-05", "2020-01-03", "2020-01-06"}, 2},
      {{500103, 991231, 101, 100105, 100103, 261211},
       {"1850-01-03", "1899-12-31", "1900-01-01", "1910-01-05", "2010-01-03", "2026-12-11"}, 4},
      {{991231, 101, 991230, 102}, {"1899-12-31", "1900-01-01", "1999-12-30", "2000-01-02"}, 3},
  };
  // In {200101, 200105, 200103, 200106} the step back at index 2 would put 200101 in 1920, more
  // than 100 years before 2020-01-06. Index 2 is reported, and the dates still take the centuries
  // that the stepping gives.
  for (const Case& c : cases) {
    const formats::StoredDates got = formats::ReadStoredDates(c.stored);
    std::vector<std::string> iso;
    // IsoDateText gives "-" for an entry with no usable date.
    for (std::int32_t date : got.dates) iso.push_back(formats::IsoDateText(date));
    EXPECT_EQ(iso, c.iso);
    // The case's first expected date identifies it in a failure.
    EXPECT_EQ(got.steppedBack, c.steppedBack) << c.iso.front();
  }
  // StoredDateOf drops the century, turning 20261211 into 261211. StoredDateText pads a whole date
  // to six digits, so 101 becomes "000101", and writes a value with a fraction as it stands.
  EXPECT_EQ(formats::StoredDateOf(20261211), 261211);
  EXPECT_EQ(formats::StoredDateText(101), "000101");
  EXPECT_EQ(formats::StoredDateText(12.5f), "12.5");
}

// scratch is declared before dir, so the directory exists when the reference to its path is bound.
// Write uses binary mode so the bytes land unchanged.
struct ReadDataSetTest : ::testing::Test {
  ScratchDirectory scratch{"formats"};
  const fs::path& dir = scratch.path();
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::vector<formats::DayFields> Days() {
    // Three days in stored form: 103 follows 991231, so the century turns between the second and
    // the third record.
    return {{991230, 10, 12, 9, 11, 1000, 5}, {991231, 11, 13, 10, 12, 2000, 6}, {103, 12, 14, 11, 13, 0, 0}};
  }
};

// For each layout the same three days are encoded and read back. Record numbers run from 2, so the
// third record is number 4, and the turn of the century gives 1999-12-30 first and 2000-01-03
// last. Only the 7-field layout has an open; the others read it as 0.
TEST_F(ReadDataSetTest, ReadsEveryLayoutWithNumbersAndCenturies) {
  for (int fields : {4, 5, 7}) {
    SCOPED_TRACE(fields);
    Write("BASENAME", "1\nSET\n");
    Write("SET.hdr", formats::EncodeHeaderFile(fields));
    Write("SET.ndx", formats::EncodeRecordFile(Days(), fields));
    // ReadDataSet finds the set's .hdr and .ndx files by the name it is given.
    const formats::DataSetOutcome got = formats::ReadDataSet(dir.string(), "SET");
    ASSERT_EQ(got.error, "");
    EXPECT_EQ(got.set.fieldsPerRecord, fields);
    EXPECT_EQ(got.set.count, 3);
    ASSERT_EQ(got.set.records.size(), 3u);
    const formats::DataRecord& last = got.set.records[2];
    EXPECT_EQ(last.number, 4);
    EXPECT_EQ(last.date, 20000103);
    EXPECT_EQ(got.set.records[0].date, 19991230);
    EXPECT_EQ(last.open, fields == 7 ? 12.0f : 0.0f);
    EXPECT_EQ(last.high, 14.0f);
    EXPECT_EQ(last.low, 11.0f);
    EXPECT_EQ(last.close, 13.0f);
    EXPECT_EQ(last.fields.size(), static_cast<std::size_t>(fields));
    EXPECT_EQ(got.set.records[1].fields.back(), fields == 4 ? 12.0f : fields == 5 ? 2000.0f : 6.0f);
    EXPECT_EQ(formats::ReadDataSetNames(dir.string()).value(), std::vector<std::string>{"SET"});
  }
}

// The 5-field file holds 20-byte records, record n starting at byte 20 × (n − 1). So byte 20 is
// record 2, byte 40 record 3 and byte 60 record 4, as the messages name them. Cutting the file to
// 60 bytes leaves 2 data records, and 62 bytes is no multiple of 20.
TEST_F(ReadDataSetTest, FaultsAreNamedWithTheirFile) {
  struct Case {
    std::string hdr, ndx, problem;
  };
  const std::string good = formats::EncodeRecordFile(Days(), 5);
  std::string zeroCount = good;
  zeroCount[0] = 0;
  std::string repeated = good;
  // Record 4 gets the same date as record 3.
  StoreLeFloat(repeated, 60, 991231);
  std::string outOfOrder = good;
  // 991229 comes before the 991230 of record 2.
  StoreLeFloat(outOfOrder, 40, 991229);
  std::string notADate = good;
  // Month 13 and day 40.
  StoreLeFloat(notADate, 20, 991340);
  // A header of "0.1" gives 0.4, which rounds to no length, and "3" leaves a record with no close
  // field.
  const Case cases[] = {
      {"seven\n", good, "SET.hdr:1: the fields per record \"seven\" is not a number"},
      {"3\n", good, "fields per record 3 is below 4, so a record holds no close"},
      {"0.1\n", good, "fields per record 0.1 gives no record length"},
      {"5\n", zeroCount, "the count is 0, so the program refuses this data set"},
      {"5\n", good.substr(0, 60), "the count is 3 but the file holds only 2 data records"},
      {"5\n", good.substr(0, 62), "is not a whole number of 20-byte records"},
      {"5\n", "", "holds no count"},
      {"5\n", repeated, "record 4 repeats the date 1999-12-31 of the record before"},
      {"5\n", outOfOrder, "SET.ndx: record 3 is out of order: its date 991229 steps back from 991230 before it"},
      {"5\n", notADate, "record 2: 991340 is no YYMMDD date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    Write("SET.hdr", c.hdr);
    Write("SET.ndx", c.ndx);
    // The directory is given with a trailing slash here and without one elsewhere, so both forms
    // are used.
    const formats::DataSetOutcome got = formats::ReadDataSet(dir.string() + "/", "SET");
    EXPECT_NE(got.error.find(c.problem), std::string::npos) << got.error;
    // Every message must also name a file of the set.
    EXPECT_NE(got.error.find("SET."), std::string::npos) << got.error;
  }
  // This test writes no BASENAME. ReadDataSet still reaches SET.ndx by name, while the names
  // reader must report that BASENAME cannot be opened.
  fs::remove(dir / "SET.ndx");
  EXPECT_NE(formats::ReadDataSet(dir.string(), "SET").error.find("SET.ndx: cannot open: No such file"),
            std::string::npos);
  EXPECT_NE(formats::ReadDataSetNames(dir.string()).message().find("BASENAME: cannot open"), std::string::npos);
}

}  // namespace
}  // namespace zelvora
