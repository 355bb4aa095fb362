/*
 * Exercises the name checks on real files and the forward rule on settings alone. The fixture
 * builds a run folder inside a scratch folder, so lookups must go through the folder argument to
 * succeed. The collision cases pass an empty folder instead and compare names as they stand.
 * Tables carry their source line, which SCOPED_TRACE prints when a case fails.
 */
#include "classic/run_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "textio/testing.h"

namespace classic {
namespace {

std::string padded(std::string text) {
  text.resize(12, ' ');
  return text;
}

// The folder is not the working folder: every name is taken in it.
class RunFiles : public ::testing::Test {
 protected:
  RunFiles() : folder_((scratch_.path() / "run").string()) {
    std::filesystem::create_directory(folder_);
    for (const char* name : {"SOIL.DAT", "OLD.OUT", "RET.OUT"}) {
      textio::write_file_bytes(std::filesystem::path(folder_) / name, "x");
    }
    // This file lies one level above the run folder; a lookup that strayed there would report
    // CON.OUT as existing and rename CONFILE.
    textio::write_file_bytes(scratch_.path() / "CON.OUT", "x");
  }
  // Members are built in declaration order, so scratch_ must stay ahead of folder_, whose value is
  // made from its path.
  textio::ScratchFolder scratch_;
  std::string folder_;
};

TEST_F(RunFiles, ExistenceIsTestedInTheFolder) {
  struct Case {
    int line;
    // A std::string with an explicit length carries the embedded NUL: SOIL.DAT, the NUL and X make
    // 10 characters, where a plain literal would end after 8.
    std::string name;
    bool exists;
  };
  const Case kCases[] = {
      {__LINE__, "SOIL.DAT    ", true},
      {__LINE__, "CON.OUT     ", false},  // in the working folder only
      {__LINE__, "            ", false},
      {__LINE__, "prn         ", true},
      {__LINE__, "LPT3", true},
      {__LINE__, "COM0", false},
      {__LINE__, std::string("SOIL.DAT\0X", 10), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(file_exists_in(folder_, c.name), c.exists);
  }
}

TEST_F(RunFiles, FallbackNamesForFilesThatExist) {
  RunSettings s;
  s.INFILE = padded("NONE.DAT");
  s.OUTFILE = padded("OLD.OUT");
  s.RETFILE = padded("RET.OUT");
  s.CONFILE = padded("CON.OUT");
  mark_missing_data_file(folder_, s);
  EXPECT_EQ(s.INFILE, padded("*MISSING*"));
  const std::vector<FallbackName> changed = apply_fallback_names(folder_, s);
  // ASSERT stops the test here on a wrong size, since the lines below index the first two entries.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].item, 2);
  EXPECT_EQ(changed[0].was, "OLD.OUT");
  EXPECT_EQ(changed[1].now, "RETPLT.OUT");
  EXPECT_EQ(s.OUTFILE, padded("KOLA.OUT"));
  EXPECT_EQ(s.RETFILE, padded("RETPLT.OUT"));
  EXPECT_EQ(s.CONFILE, padded("CON.OUT"));
}

TEST(CollidingName, FirstNameTwoFilesShare) {
  struct Case {
    int line;
    const char *in, *out, *ret, *con;
    int MFIT;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "A.DAT", "A.OUT", "R.OUT", "C.OUT", 0, ""},
      {__LINE__, "A.DAT", "A.DAT", "R.OUT", "C.OUT", 0, "A.DAT"},
      {__LINE__, "A.DAT", "A.DAT", "R.OUT", "C.OUT", 3, ""},  // no data read
      {__LINE__, "A.DAT", "A.OUT", "C.OUT", "C.OUT", 0, "C.OUT"},
      {__LINE__, "A.DAT", "KOLA.CTL", "", "", 0, "KOLA.CTL"},
      {__LINE__, "A.DAT", "", "", "", 0, ""},
      // One file under names that look different.
      {__LINE__, "A.DAT", "./A.DAT", "R.OUT", "C.OUT", 0, "./A.DAT"},
      {__LINE__, "A.DAT", "\tR.OUT", " R.OUT", "C.OUT", 0, "R.OUT"},
      {__LINE__, "A.DAT", "A.OUT", "R.OUT", "./KOLA.CTL", 0, "./KOLA.CTL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    RunSettings s;
    s.INFILE = padded(c.in);
    s.OUTFILE = padded(c.out);
    s.RETFILE = padded(c.ret);
    s.CONFILE = padded(c.con);
    s.MFIT = c.MFIT;
    // No collision comes back as an empty optional, which value_or turns into the empty text the
    // table uses for it.
    EXPECT_EQ(colliding_name("", s).value_or(""), c.want);
  }
}

TEST(ForwardRule, MfitThreeClearsMaxitAndTheFlags) {
  RunSettings s;
  s.MFIT = 3;
  s.MAXIT = 20;
  s.params.INDEX.fill(1);
  apply_forward_rule(s);
  EXPECT_EQ(s.MAXIT, 0);
  for (int flag : s.params.INDEX) EXPECT_EQ(flag, 0);
  // The second half shows that another MFIT leaves MAXIT alone.
  s.MFIT = 0;
  s.MAXIT = 20;
  apply_forward_rule(s);
  EXPECT_EQ(s.MAXIT, 20);
}

}  // namespace
}  // namespace classic
