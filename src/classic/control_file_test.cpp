/*
 * Exercises the control file reader, both writers and the range checks, mainly on real files. Each
 * fixture test works in a fresh scratch folder, so the default relative name KOLA.CTL is free at
 * its start. listing_example() and kListingExampleLines hold the same case as settings and as
 * text; many tests change one item or one line and compare the outcome with the other form. Tables
 * of cases carry __LINE__, which SCOPED_TRACE prints, so a failure names its row.
 */
#include "classic/control_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "textio/errors.h"

namespace classic {

// GoogleTest finds this by argument-dependent lookup when a comparison of two RunSettings fails,
// so it must stay in classic, the namespace of the type, and outside the unnamed one below. The
// bracketed numbers are the item numbers of the refusal messages.
void PrintTo(const RunSettings& s, std::ostream* os) {
  *os << "{[1]'" << s.INFILE << "' [2]'" << s.OUTFILE << "' [3]'" << s.RETFILE
      << "' [4]'" << s.CONFILE << "' [5]'" << s.TITLE << "' [6]" << s.MTYPE
      << " [7]" << s.METHOD << " [8]" << s.MFIT << " [9]" << s.POBS << " [10]"
      << s.PALL << " [11]" << s.KITER << " [12]" << s.MAXIT << " [13]";
  for (int k = 1; k <= 7; ++k) *os << "'" << s.params.name(k) << "'";
  *os << " [14]";
  for (int k = 1; k <= 7; ++k) *os << s.params.value(k) << " ";
  *os << "[15]";
  for (int k = 1; k <= 7; ++k) *os << s.params.flag(k);
  *os << " [16]" << s.W1 << " [17]" << s.NPTS << "}";
}

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Binary mode keeps the CR LF pairs as they are in the file. A file that cannot be opened gives an
// empty string, not a failure.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Lines joined with CR LF after each.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The third listing screen's sample settings, with file names and a title
// of our own.
RunSettings listing_example() {
  // The texts are already padded to 12, 60 and 5 characters, because READCTL returns them that way
  // and the tests compare whole RunSettings with ==.
  RunSettings s;
  s.INFILE = "SAND.DAT    ";
  s.OUTFILE = "KOLA.OUT    ";
  s.RETFILE = "RETPLT.OUT  ";
  s.CONFILE = "CONPLT.OUT  ";
  // 35 characters of text and 25 blanks make the 60 columns of the title.
  s.TITLE =
      std::string("Synthetic loam for the control file") + std::string(25, ' ');
  s.MTYPE = 3;
  s.METHOD = 2;
  s.MFIT = 0;
  s.POBS = 1;
  s.PALL = 1;
  s.KITER = 5;
  s.MAXIT = 50;
  const char* names[] = {"WCR  ", "WCS  ", "ALPHA", "N    ",
                         "M    ", "L    ", "CONDS"};
  const double values[] = {.07, .41, .08, 1.89, .47, .5, 106.1};
  const int flags[] = {1, 1, 1, 1, 0, 0, 0};
  for (int k = 1; k <= 7; ++k) {
    s.params.name(k) = names[k - 1];
    s.params.value(k) = values[k - 1];
    s.params.flag(k) = flags[k - 1];
  }
  s.W1 = 1.0;
  s.NPTS = 50;
  return s;
}

// Written by hand from the layouts: lines of 12,12,12,12,60,35,35,70,35,15.
const std::vector<std::string> kListingExampleLines = {
    "SAND.DAT    ",
    "KOLA.OUT    ",
    "RETPLT.OUT  ",
    "CONPLT.OUT  ",
    "Synthetic loam for the control file                         ",
    "    3    2    0    1    1    5   50",
    "WCR  WCS  ALPHAN    M    L    CONDS",
    "    .07000    .41000    .08000   1.89000    .47000    .50000 106.10000",
    "    1    1    1    1    0    0    0",
    "   1.00000   50",
};

// Every test runs in a scratch folder of its own.
class ControlFileTest : public ::testing::Test {
 protected:
  // Enters a new folder, since many calls of READCTL and the writers use the default relative
  // path.
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kola_ctl_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so `pattern` holds the real folder name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // The process leaves the folder before it is deleted; the next SetUp would otherwise ask for a
    // current path that no longer exists.
    std::filesystem::current_path(old_cwd_);
    std::error_code ignored;
    // If WriteIntoAReadOnlyFolderFails ends early, the folder is still at 0555 and its files could
    // not be deleted. The error code is passed and ignored so that a failed cleanup does not
    // throw.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 ignored);
    std::filesystem::remove_all(folder_, ignored);
  }

  // Names in the scratch folder, so a temporary file left behind shows.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, and the tests compare with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // READCTL's run-time error report for a file holding `bytes`.
  std::string read_error(const std::string& bytes) {
    put_file("KOLA.CTL", bytes);
    try {
      (void)READCTL();
    } catch (const textio::FatalInput& e) {
      // The report must also carry exit code 2, so each test that reads through here checks it.
      EXPECT_EQ(e.exit_code(), 2);
      return e.what();
    }
    ADD_FAILURE() << "READCTL read the file without a report";
    return "";
  }

  std::filesystem::path old_cwd_;
  std::filesystem::path folder_;
};

// Fixes the format against text typed by hand, so a fault shared by writer and reader cannot hide
// as it could in a round trip.
TEST_F(ControlFileTest, WritesTheListingExampleByteForByte) {
  RunSettings s = listing_example();
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  const std::string want = crlf(kListingExampleLines);
  EXPECT_EQ(file_bytes("KOLA.CTL"), want);

  // And the line lengths the file always has.
  const std::size_t lengths[] = {12, 12, 12, 12, 60, 35, 35, 70, 35, 15};
  // Measures the hand-written lines, not the output; the comparison above has already tied the two
  // together.
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(kListingExampleLines[i].size(), lengths[i]) << "line " << i + 1;
  }
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"KOLA.CTL"});
}

// The sample values have at most five decimals and the texts are padded, so nothing is lost on the
// way to the file and == on the full settings can hold.
TEST_F(ControlFileTest, RoundTripKeepsEverySettingAndEveryByte) {
  RunSettings s = listing_example();
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  const RunSettings read = READCTL();
  EXPECT_EQ(read, s);

  // Read and rewritten, the file is the same to the byte.
  const std::string first = file_bytes("KOLA.CTL");
  // WRITECTL takes a non-const reference because it may change the settings, hence the copy.
  RunSettings again = read;
  ASSERT_EQ(WRITECTL(again), std::nullopt);
  EXPECT_EQ(file_bytes("KOLA.CTL"), first);
}

TEST_F(ControlFileTest, RealsAreStoredWithFiveDecimals) {
  struct Case {
    int line;
    double value;
    const char* field;  // columns 1-10 of line 8
    double read_back;
  };
  const Case kCases[] = {
      {__LINE__, 1.5, "   1.50000", 1.5},
      {__LINE__, 0.065, "    .06500", 0.065},
      {__LINE__, 0.123456, "    .12346", 0.12346},
      {__LINE__, 0.0, "    .00000", 0.0},
      {__LINE__, -0.25, "   -.25000", -0.25},
      {__LINE__, 9999.99999, "9999.99999", 9999.99999},
      {__LINE__, -999.99999, "-999.99999", -999.99999},
      {__LINE__, 0.000005, "    .00001", 0.00001},  // rounds up, not to zero
      {__LINE__, -0.000005, "   -.00001", -0.00001},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    RunSettings s = listing_example();
    s.params.value(1) = c.value;
    // W1 takes the same value, except in the zero row, where it is 1.0; the last check of the loop
    // follows the same rule.
    s.W1 = c.value == 0.0 ? 1.0 : c.value;
    ASSERT_EQ(WRITECTL(s), std::nullopt);
    const std::string bytes = file_bytes("KOLA.CTL");
    std::string line8 = kListingExampleLines[7];
    // The other six fields stay as in the sample line, so a value that spilled out of its ten
    // columns would break the match.
    line8.replace(0, 10, c.field);
    EXPECT_THAT(bytes, HasSubstr("\r\n" + line8 + "\r\n"));
    const RunSettings read = READCTL();
    // The comparison is exact: the decimal text in the field and the literal in the table must
    // convert to the same double.
    EXPECT_EQ(read.params.value(1), c.read_back);
    EXPECT_EQ(read.W1, c.value == 0.0 ? 1.0 : c.read_back);
  }
}

// 'A.DAT' plus seven blanks and CR LF are the first 14 bytes. What comes back is the padded text,
// so the settings read do not equal the ones written.
TEST_F(ControlFileTest, ShortTextsArePaddedOnTheRight) {
  RunSettings s = listing_example();
  s.INFILE = "A.DAT";
  s.TITLE = "Short title";
  s.params.name(3) = "a";
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  const std::string bytes = file_bytes("KOLA.CTL");
  EXPECT_EQ(bytes.substr(0, 14), "A.DAT       \r\n");
  EXPECT_THAT(bytes,
              HasSubstr("\r\nShort title" + std::string(49, ' ') + "\r\n"));
  EXPECT_THAT(bytes, HasSubstr("\r\nWCR  WCS  a    N    "));
  const RunSettings read = READCTL();
  EXPECT_EQ(read.INFILE, "A.DAT       ");
  EXPECT_EQ(read.TITLE.size(), 60u);
  EXPECT_EQ(read.params.name(3), "a    ");
}

TEST_F(ControlFileTest, ForwardProblemCarriesNoIterationsAndNoFitFlags) {
  RunSettings s = listing_example();
  s.MFIT = 3;
  s.MAXIT = 50;
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  EXPECT_EQ(s.MAXIT, 0);
  EXPECT_EQ(s.params.INDEX, (std::array<int, 7>{0, 0, 0, 0, 0, 0, 0}));
  const std::string bytes = file_bytes("KOLA.CTL");
  EXPECT_THAT(bytes, HasSubstr("\r\n    3    2    3    1    1    5    0\r\n"));
  EXPECT_THAT(bytes, HasSubstr("\r\n    0    0    0    0    0    0    0\r\n"));

  // Even a MAXIT the file could not hold goes: it is 0 before it is checked.
  s.MAXIT = 123456;
  EXPECT_EQ(WRITECTL(s), std::nullopt);
}

// Walks both ends of F10.5 and the edge of zero: from 9999.999994 to 9999.999995 the rounded text
// grows from ten to eleven characters, and from 0.000005 to 0.0000049999 the last nonzero digit is
// lost.
TEST(ControlFileCheck, RealsFitByTheirF10Point5Field) {
  struct Case {
    int line;
    double value;
    bool fits;
  };
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const Case kCases[] = {
      {__LINE__, 0.0, true},
      {__LINE__, 1.0, true},
      {__LINE__, 9999.99999, true},
      {__LINE__, 9999.999994, true},   // rounds to 9999.99999
      {__LINE__, 9999.999995, false},  // rounds to 10000.00000
      {__LINE__, 10000.0, false},
      {__LINE__, -999.99999, true},
      {__LINE__, -999.999995, false},
      {__LINE__, -1000.0, false},
      {__LINE__, 0.000005, true},       // stored as .00001
      {__LINE__, 0.0000049999, false},  // stored as zero
      {__LINE__, -0.0000049999, false},
      {__LINE__, 1e-300, false},
      {__LINE__, kNaN, false},
      {__LINE__, kInf, false},
      {__LINE__, -kInf, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(real_fits_control_file(c.value), c.fits) << c.value;
  }
}

TEST(ControlFileCheck, IntegersFitTheirColumns) {
  struct Case {
    int line;
    int value;
    bool line6;
    bool i5;
  };
  const Case kCases[] = {
      {__LINE__, 0, true, true},        {__LINE__, 9999, true, true},
      {__LINE__, 10000, false, true},   {__LINE__, -999, true, true},
      {__LINE__, -1000, false, true},   {__LINE__, 99999, false, true},
      {__LINE__, 100000, false, false}, {__LINE__, -9999, false, true},
      {__LINE__, -10000, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(integer_fits_line6(c.value), c.line6) << c.value;
    EXPECT_EQ(integer_fits_i5(c.value), c.i5) << c.value;
  }
}

// Each row spoils one item of the valid sample and lists words the message must hold. The sample
// has MFIT 0 and no row sets 3, so the writers do not reset MAXIT or the flags before the check.
TEST_F(ControlFileTest, RefusedValuesLeaveTheOldFileAsItWas) {
  struct Case {
    int line;
    std::function<void(RunSettings&)> change;
    std::vector<std::string> words;  // the message names the item
  };
  const Case kCases[] = {
      {__LINE__,
       [](RunSettings& s) { s.params.value(3) = 12345.6; },
       {"[14]", "Alpha", "12345.6"}},
      {__LINE__,
       [](RunSettings& s) { s.params.value(7) = 9999.999995; },
       {"[14]", "SATURATED HYDRAULIC CONDUCTIVITY"}},
      {__LINE__,
       [](RunSettings& s) { s.params.value(1) = -1000.0; },
       {"[14]", "RESIDUAL WATER CONTENT", "-1000"}},
      {__LINE__,
       [](RunSettings& s) { s.params.value(6) = 0.000001; },
       {"[14]", "PARAMETER l", "1e-06"}},
      {__LINE__,
       [](RunSettings& s) {
         s.params.value(4) = std::numeric_limits<double>::quiet_NaN();
       },
       {"[14]", "PARAMETER n", "not a number"}},
      {__LINE__, [](RunSettings& s) { s.W1 = 10000.0; }, {"[16]", "10000"}},
      {__LINE__, [](RunSettings& s) { s.W1 = 0.000004; }, {"[16]"}},
      {__LINE__,
       [](RunSettings& s) { s.MAXIT = 10000; },
       {"[12]", "MAXIMUM NUMBER OF ITERATIONS", "10000"}},
      {__LINE__, [](RunSettings& s) { s.KITER = -1000; }, {"[11]", "-1000"}},
      {__LINE__, [](RunSettings& s) { s.MTYPE = 12345; }, {"[6]", "12345"}},
      {__LINE__, [](RunSettings& s) { s.POBS = 10000; }, {"[9]"}},
      {__LINE__, [](RunSettings& s) { s.PALL = -1000; }, {"[10]"}},
      {__LINE__, [](RunSettings& s) { s.METHOD = 7; }, {"[7]", "7"}},
      {__LINE__, [](RunSettings& s) { s.MFIT = 4; }, {"[8]", "4"}},
      {__LINE__,
       [](RunSettings& s) { s.params.flag(2) = 100000; },
       {"[15]", "SATURATED WATER CONTENT", "100000"}},
      {__LINE__,
       [](RunSettings& s) { s.params.flag(5) = 2; },
       {"[15]", "PARAMETER m"}},
      {__LINE__, [](RunSettings& s) { s.NPTS = 100000; }, {"[17]", "100000"}},
      {__LINE__, [](RunSettings& s) { s.NPTS = 2; }, {"[17]", "2"}},
      {__LINE__, [](RunSettings& s) { s.TITLE[10] = '\n'; }, {"[5]"}},
      {__LINE__, [](RunSettings& s) { s.INFILE[3] = '\r'; }, {"[1]"}},
      {__LINE__, [](RunSettings& s) { s.params.name(2) = "A\nB"; }, {"[13]"}},
  };
  // A good file is put down first; its bytes are the reference after each refused write.
  RunSettings good = listing_example();
  ASSERT_EQ(WRITECTL(good), std::nullopt);
  const std::string old = file_bytes("KOLA.CTL");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    RunSettings s = listing_example();
    c.change(s);
    const auto refusal = control_file_refusal(s);
    ASSERT_TRUE(refusal.has_value());
    for (const std::string& word : c.words) {
      EXPECT_THAT(*refusal, HasSubstr(word));
    }
    EXPECT_THAT(*refusal, Not(HasSubstr("nan")));
    // The writer must pass on the message of the direct check unchanged.
    EXPECT_EQ(WRITECTL(s), refusal);
    EXPECT_EQ(file_bytes("KOLA.CTL"), old);
    // Clears the name so that create_control_file starts from a free one, and its refusal must
    // come from the settings rather than from an existing file.
    std::remove("NEW.CTL");
    EXPECT_EQ(create_control_file(s, "NEW.CTL"), refusal);
    // Neither NEW.CTL nor a temporary file may have appeared.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"KOLA.CTL"});
  }
}

TEST_F(ControlFileTest, TouchingLine6ValuesAreRefusedAndWouldReadWrongly) {
  RunSettings s = listing_example();
  s.KITER = 5;
  s.MAXIT = 10000;
  EXPECT_THAT(WRITECTL(s), ::testing::Optional(HasSubstr("[12]")));
  EXPECT_FALSE(std::filesystem::exists("KOLA.CTL"));

  // Written by hand as the layout would: 510000 is one number, and the
  // seventh is looked for on the names line.
  std::vector<std::string> lines = kListingExampleLines;
  lines[5] = "    1    1    0    1    1    510000";
  EXPECT_THAT(read_error(crlf(lines)),
              AllOf(HasSubstr("KOLA.CTL"), HasSubstr("line 7"),
                    HasSubstr("field 7"), HasSubstr("'WCR'"),
                    HasSubstr("MAXIT")));
}

// These failures come from the file system and not from the settings, which are valid here.
TEST_F(ControlFileTest, WriteFailuresAreReportedAndKeepTheOldFile) {
  RunSettings s = listing_example();
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  const std::string old = file_bytes("KOLA.CTL");

  // A name that is a folder.
  std::filesystem::create_directory("FOLDER.CTL");
  EXPECT_TRUE(WRITECTL(s, "FOLDER.CTL").has_value());
  EXPECT_TRUE(std::filesystem::is_directory("FOLDER.CTL"));
  // A folder that does not exist.
  EXPECT_TRUE(WRITECTL(s, "NO_SUCH_DIR/KOLA.CTL").has_value());
  // The file must be new for the creation.
  EXPECT_THAT(create_control_file(s),
              ::testing::Optional(HasSubstr("ALREADY EXISTS")));
  EXPECT_EQ(file_bytes("KOLA.CTL"), old);
  EXPECT_EQ(folder_entries(),
            (std::vector<std::string>{"FOLDER.CTL", "KOLA.CTL"}));
}

// KOLA.CTL itself stays writable, so it is the folder, where no temporary file can be created,
// that makes the write fail.
TEST_F(ControlFileTest, WriteIntoAReadOnlyFolderFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  RunSettings s = listing_example();
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  const std::string old = file_bytes("KOLA.CTL");
  ASSERT_EQ(::chmod(".", 0555), 0);
  // With a changed value the file would differ from `old` if the write had gone through.
  s.MAXIT = 99;
  EXPECT_TRUE(WRITECTL(s).has_value());
  ASSERT_EQ(::chmod(".", 0755), 0);
  EXPECT_EQ(file_bytes("KOLA.CTL"), old);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"KOLA.CTL"});
}

// The folder is writable, so a rename would succeed; it is the access() check in write_safely that
// keeps a read-only file from being replaced.
TEST_F(ControlFileTest, ReadOnlyControlFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only files";
  RunSettings s = listing_example();
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  const std::string old = file_bytes("KOLA.CTL");
  ASSERT_EQ(::chmod("KOLA.CTL", 0444), 0);
  s.MAXIT = 99;
  EXPECT_THAT(WRITECTL(s), ::testing::Optional(HasSubstr("KOLA.CTL")));
  EXPECT_EQ(file_bytes("KOLA.CTL"), old);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"KOLA.CTL"});
}

// The folder is empty at the start, so the name is free, and the bytes must equal those WRITECTL
// gives for the same settings.
TEST_F(ControlFileTest, CreationWritesWhatWritectlWrites) {
  RunSettings s = listing_example();
  ASSERT_EQ(create_control_file(s), std::nullopt);
  EXPECT_EQ(file_bytes("KOLA.CTL"), crlf(kListingExampleLines));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"KOLA.CTL"});
}

// The old file is replaced by a new one, so its mode has to be carried over. 0640 differs from the
// 0644 that a new file gets under the common umask 022, so a lost mode would show there.
TEST_F(ControlFileTest, RewriteKeepsThePermissionsOfTheOldFile) {
  RunSettings s = listing_example();
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  ASSERT_EQ(::chmod("KOLA.CTL", 0640), 0);
  ASSERT_EQ(WRITECTL(s), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat("KOLA.CTL", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Each row gives bytes for KOLA.CTL and the way the result differs from the sample; a null
// function means that it must read exactly as the sample. Comparing whole settings also shows that
// a changed line does not disturb the others.
TEST_F(ControlFileTest, ReadsHandMadeFiles) {
  struct Case {
    int line;
    std::string bytes;
    std::function<void(RunSettings&)> want;  // change from the example
  };
  const std::vector<std::string>& e = kListingExampleLines;
  // Builds the same ten lines with another line end; a lone CR, a lone LF and CR LF must read
  // alike.
  auto joined = [&](std::string_view end) {
    std::string text;
    for (const std::string& line : e) text += line + std::string(end);
    return text;
  };
  auto with_line = [&](std::size_t i, std::string line) {
    std::vector<std::string> lines = e;
    lines[i] = std::move(line);
    return crlf(lines);
  };
  const Case kCases[] = {
      {__LINE__, joined("\r"), nullptr},
      {__LINE__, joined("\n"), nullptr},
      {__LINE__, joined("\r\n").substr(0, joined("\r\n").size() - 2), nullptr},
      {__LINE__, crlf(e) + "extra line\r\n    x\r\n", nullptr},
      // Line 6 in free form: commas, spread over lines, rest skipped.
      {__LINE__, with_line(5, "3, 2, 0, 1, 1, 5, 50"), nullptr},
      {__LINE__, with_line(5, "3 2 0\r\n\r\n1 1\r\n5,50 and a remark"),
       nullptr},
      {__LINE__, with_line(5, "1, 1, 0, 1, 1, 5, 100"),
       [](RunSettings& s) {
         s.MTYPE = 1;
         s.METHOD = 1;
         s.KITER = 5;
         s.MAXIT = 100;
       }},
      // KITER and MAXIT at the ends of the range line 6 stores.
      {__LINE__, with_line(5, "1 1 0 1 1 -999 9999"),
       [](RunSettings& s) {
         s.MTYPE = 1;
         s.METHOD = 1;
         s.KITER = -999;
         s.MAXIT = 9999;
       }},
      // A DOS end-of-file mark after the tenth line is never read.
      {__LINE__, crlf(e) + "\x1a", nullptr},
      // Items a run handles itself are taken as they are.
      {__LINE__, with_line(5, "9 2 0 7 -3 5 50"),
       [](RunSettings& s) {
         s.MTYPE = 9;
         s.POBS = 7;
         s.PALL = -3;
       }},
      // The eight-field layouts use seven; text beyond is ignored.
      {__LINE__, with_line(6, e[6] + "EIGHTSOMETHING"), nullptr},
      {__LINE__, with_line(7, e[7] + "  12.00000 and more"), nullptr},
      // Without a decimal point a field is scaled by 10 to the power -5.
      {__LINE__, with_line(7, "     12345" + e[7].substr(10)),
       [](RunSettings& s) { s.params.value(1) = 0.12345; }},
      {__LINE__, with_line(9, "       1.5   50"),
       [](RunSettings& s) { s.W1 = 1.5; }},
      // A title of any length and bytes of any kind.
      {__LINE__, with_line(4, std::string(5000, 'T')),
       [](RunSettings& s) { s.TITLE = std::string(60, 'T'); }},
      {__LINE__, with_line(4, std::string("Nul\0and \xE9t\xE9", 12)),
       [](RunSettings& s) {
         // The explicit length 12 keeps the bytes after the embedded NUL; 48 blanks fill the title
         // up to 60.
         s.TITLE = std::string("Nul\0and \xE9t\xE9", 12) + std::string(48, ' ');
       }},
      {__LINE__, with_line(0, "SAND.DAT"), nullptr},  // short line padded
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    put_file("KOLA.CTL", c.bytes);
    RunSettings want = listing_example();
    // The function is empty in a nullptr row, and calling it then would throw.
    if (c.want) c.want(want);
    EXPECT_EQ(READCTL(), want);
  }
}

// Rows are of three kinds: fields that do not read, files that end early, and numbers that read
// well but lie outside their range. The listed words are parts of the message, such as the line,
// the field, the item's name or the text found.
TEST_F(ControlFileTest, UnreadableFilesStopWithWhereAndWhat) {
  struct Case {
    int line;
    std::string bytes;
    std::vector<std::string> words;
  };
  const std::vector<std::string>& e = kListingExampleLines;
  auto with_line = [&](std::size_t i, std::string line) {
    std::vector<std::string> lines = e;
    lines[i] = std::move(line);
    return crlf(lines);
  };
  auto first_lines = [&](std::size_t n) {
    return crlf(std::vector<std::string>(e.begin(), e.begin() + n));
  };
  const Case kCases[] = {
      {__LINE__,
       with_line(7, "    .07000    .41000       abc" + e[7].substr(30)),
       {"line 8", "field 3", "VALUE 10", "Alpha", "'abc'"}},
      {__LINE__,
       with_line(7, "**********" + e[7].substr(10)),
       {"line 8", "field 1", "VALUE 8", "'**********'"}},
      {__LINE__,
       with_line(8, "    1    1    x    1    0    0    0"),
       {"line 9", "field 3", "INDEX 3", "x"}},
      {__LINE__,
       with_line(9, "   1.00000   5O"),
       {"line 10", "field 2", "NPTS", "5O"}},
      {__LINE__,
       with_line(5, "3 2 0 1 1 5 5.0"),
       {"line 6", "field 7", "MAXIT", "5.0"}},
      {__LINE__,
       with_line(5, "3 2 0 1 1 5 99999999999"),
       {"line 6", "field 7", "MAXIT", "99999999999"}},
      {__LINE__,
       with_line(8, std::string("    1    1  \0 1    1    0", 25) +
                        "    0    0    0"),
       {"line 9", "field 3", "\\x00"}},
      {__LINE__,
       first_lines(9),
       {"ended early at line 10", "W1 and NPTS"}},
      {__LINE__, first_lines(7), {"ended early at line 8", "VALUE 8-14"}},
      {__LINE__, first_lines(5), {"ended early at line 6", "MTYPE"}},
      {__LINE__, first_lines(2), {"ended early at line 3", "file names"}},
      {__LINE__, "", {"ended early at line 1"}},
      // Items that would make a run reach outside its storage.
      {__LINE__,
       with_line(5, "    3    7    0    1    1    5   50"),
       {"line 6", "field 2", "METHOD", "found '7'"}},
      {__LINE__,
       with_line(5, "    3    0    0    1    1    5   50"),
       {"line 6", "METHOD", "found '0'"}},
      {__LINE__,
       with_line(5, "3 2\r\n4 1 1 5 50"),
       {"lines 6-7", "field 3", "MFIT", "found '4'"}},
      {__LINE__,
       with_line(5, "    3    2   -1    1    1    5   50"),
       {"MFIT", "found '-1'"}},
      {__LINE__,
       with_line(8, "    1    1    1    1    2    0    0"),
       {"line 9", "field 5", "INDEX 5", "PARAMETER m", "found '2'"}},
      {__LINE__,
       with_line(8, "    1    1    1    1    0    0   -1"),
       {"line 9", "field 7", "found '-1'"}},
      {__LINE__,
       with_line(9, "   1.00000    2"),
       {"line 10", "field 2", "NPTS", "found '2'"}},
      // Beyond the range line 6 stores: a fit of days, a counter that
      // overflows.
      {__LINE__,
       with_line(5, "    3    2    0    1    1    5 2000000000"),
       {"line 6", "field 7", "found '2000000000' where -999 to 9999 belongs",
        "MAXIT"}},
      {__LINE__,
       with_line(5, "3 2 0 1 1 5 2147483647"),
       {"line 6", "field 7", "'2147483647'", "MAXIT"}},
      {__LINE__,
       with_line(5, "3 2 0 1 1 10000 50"),
       {"line 6", "field 6", "found '10000'", "KITER"}},
      {__LINE__,
       with_line(5, "3 2 0 1 1\r\n-1000 50"),
       {"lines 6-7", "field 6", "found '-1000'", "KITER"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string message = read_error(c.bytes);
    EXPECT_THAT(message, HasSubstr("KOLA.CTL"));
    for (const std::string& word : c.words) {
      EXPECT_THAT(message, HasSubstr(word));
    }
  }
}

// An absent file and a folder under the file's name must both end in FatalInput, not in settings
// with default values.
TEST_F(ControlFileTest, MissingFileStopsTheProgram) {
  try {
    (void)READCTL();
    ADD_FAILURE() << "READCTL read a missing file";
  } catch (const textio::FatalInput& e) {
    EXPECT_EQ(e.exit_code(), 2);
    EXPECT_THAT(e.what(), HasSubstr("KOLA.CTL"));
  }
  std::filesystem::create_directory("KOLA.CTL");
  EXPECT_THROW((void)READCTL(), textio::FatalInput);
}

}  // namespace
}  // namespace classic
