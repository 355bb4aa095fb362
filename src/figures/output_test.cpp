/*
 * Checks file naming, the parsing of format lists and the writing of figures into a real temporary
 * folder. The fixture gives each test a folder of its own and clears it before and after, and
 * figures_of supplies figures from an analysis of synthetic data. The writing tests compare what
 * write_figures reports with what is found on disk: when all goes well, when a folder refuses
 * files, and when a name is already taken.
 */
#include "figures/output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/testing.h"

namespace figures {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each row is also cleaned a second time: a cleaned name must come back unchanged, or a name made
// earlier would lead to a different file.
TEST(SafeName, NeverLeavesTheFolder) {
  struct Case {
    int line;
    std::string id;
    std::string want;
  };
  // In "../etc/passwd" the first dot leads the name and becomes '_', the second is kept, and each
  // slash becomes '_'. The row with the NUL gives a length of 5, as a string built from the bare
  // literal would end at the NUL.
  const Case kCases[] = {
      {__LINE__, "4680", "4680"},
      {__LINE__, "ok-1.2_x", "ok-1.2_x"},
      {__LINE__, "", "_"},
      {__LINE__, ".", "_"},
      {__LINE__, "..", "_."},
      {__LINE__, "../etc/passwd", "_._etc_passwd"},
      {__LINE__, "/abs/path", "_abs_path"},
      {__LINE__, ".hidden", "_hidden"},
      {__LINE__, "a b\tc\\d:e*f?", "a_b_c_d_e_f_"},
      {__LINE__, std::string("nul\0x", 5), "nul_x"},
      {__LINE__, "θ", "__"},  // two bytes
      {__LINE__, std::string(150, 'x'), std::string(100, 'x')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::string name = safe_name(c.id);
    EXPECT_EQ(name, c.want);
    EXPECT_EQ(safe_name(name), name);
  }
}

TEST(ParseFormats, ListsOfFormats) {
  using F = plot::Format;
  struct Case {
    int line;
    const char* list;
    std::optional<std::vector<F>> want;
  };
  // The result keeps the order of the list, while case and spaces around an item do not count. A
  // comma at either end leaves an empty item, which fails the whole list. A semicolon does not
  // separate, so "png;svg" is one unknown item.
  const Case kCases[] = {
      {__LINE__, "svg", std::vector<F>{F::kSvg}},
      {__LINE__, "png,svg,pdf", std::vector<F>{F::kPng, F::kSvg, F::kPdf}},
      {__LINE__, "PNG, pdf", std::vector<F>{F::kPng, F::kPdf}},
      {__LINE__, "", std::nullopt},
      {__LINE__, "png,", std::nullopt},
      {__LINE__, ",png", std::nullopt},
      {__LINE__, "png,png", std::nullopt},
      {__LINE__, "jpg", std::nullopt},
      {__LINE__, "png;svg", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_formats(c.list), c.want);
  }
}

class WriteFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test programs running at the same time, and the tests
    // within one, out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("kola-figures-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An interrupted run may have left a folder behind under a process id that has come round
    // again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Entries cannot be removed from a folder without write permission, so the owner's rights are
    // put back first. ec absorbs the error in tests that make no such folder.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  // Runs the analysis itself on synthetic data, so the files hold figures built by sample_figures.
  // The tests count on two of them, retention before conductivity.
  static std::vector<SampleFigure> figures_of(std::uint64_t seed) {
    const analysis::testing::Values truth{0.05, 0.43, 0.02, 1.6, 0.375, 0.5, 30};
    const analysis::testing::Values start{0.03, 0.45, 0.015, 1.4, 0.3, 0.5, 20};
    const analysis::Analysis a = analysis::analyse(analysis::testing::synthetic(
        3, 4, 0, truth, start, {2, 3, 4, 7}, 10, 0.01, seed));
    return sample_figures(a, "s", "");
  }

  static std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(WriteFigures, OneFilePerFigureAndFormat) {
  const std::vector<SampleFigure> figures = figures_of(1);
  ASSERT_EQ(figures.size(), 2u);
  const plot::Format formats[] = {plot::Format::kSvg, plot::Format::kPng};
  // The stem "../4680 a" becomes "_._4680_a", so the files land in dir_ and not in its parent. Two
  // figures in two formats make four files.
  const Written w = write_figures(figures, dir_.string(), "../4680 a", formats);
  EXPECT_TRUE(w.errors.empty());
  EXPECT_EQ(w.files.size(), 4u);
  EXPECT_THAT(listing(dir_),
              ElementsAre("_._4680_a-conductivity.png",
                          "_._4680_a-conductivity.svg",
                          "_._4680_a-retention.png", "_._4680_a-retention.svg"));
  std::ifstream png(dir_ / "_._4680_a-retention.png", std::ios::binary);
  std::ostringstream bytes;
  bytes << png.rdbuf();
  // These eight bytes open every PNG file, so the content is checked against the extension.
  EXPECT_EQ(bytes.str().substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A folder that cannot take the files: each file is reported with the
// reason, and the samples of the other folders are written.
TEST_F(WriteFigures, UnwritableFolderIsReportedAndOthersGoOn) {
  // The unnamed stream closes at the end of the statement, so the file is in place before a path
  // below it is tried.
  std::ofstream(dir_ / "plain-file") << "x";
  // The loop relies on these positions: 0 and 2 can be written, 1 lies below a plain file, and 3,
  // added only when not run as root, denies writing.
  std::vector<fs::path> folders = {dir_ / "a", dir_ / "plain-file" / "b",
                                   dir_ / "c"};
  // A folder without write permission stops anyone but root.
  const bool root = ::geteuid() == 0;
  if (!root) {
    fs::create_directories(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    folders.push_back(dir_ / "locked");
  }
  // These two are made in advance because write_figures expects its folder to exist.
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "c");
  const plot::Format formats[] = {plot::Format::kPdf};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    SCOPED_TRACE(folders[i]);
    const Written w = write_figures(figures_of(i + 1), folders[i].string(),
                                    "s" + std::to_string(i), formats);
    if (i == 0 || i == 2) {
      EXPECT_TRUE(w.errors.empty());
      EXPECT_EQ(w.files.size(), 2u);
      continue;
    }
    EXPECT_TRUE(w.files.empty());
    // One message for each of the two figures, in the single format.
    ASSERT_EQ(w.errors.size(), 2u);
    const std::string file =
        (folders[i] / ("s" + std::to_string(i) + "-retention.pdf")).string();
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(w.errors[0].rfind("cannot write figure " + file + ": ", 0), 0u)
        << w.errors[0];
    EXPECT_THAT(w.errors[0], HasSubstr(i == 1 ? "Not a directory"
                                              : "Permission denied"));
  }
  EXPECT_EQ(listing(dir_ / "a").size(), 2u);
  EXPECT_EQ(listing(dir_ / "c").size(), 2u);
}

TEST_F(WriteFigures, ReplacesAFileWholeAndLeavesNoTemporaryFile) {
  const plot::Format formats[] = {plot::Format::kSvg};
  std::ofstream(dir_ / "s-retention.svg") << "old";
  const Written w = write_figures(figures_of(3), dir_.string(), "s", formats);
  EXPECT_TRUE(w.errors.empty());
  // An exact list of two names also shows that no temporary file is left.
  EXPECT_THAT(listing(dir_),
              ElementsAre("s-conductivity.svg", "s-retention.svg"));
  // The old content was 3 bytes long, so the size tells the new file from it.
  EXPECT_GT(fs::file_size(dir_ / "s-retention.svg"), 1000u);
  // A folder where a figure's name is taken by a folder: that one fails.
  fs::create_directories(dir_ / "t-retention.svg");
  // The folder of that name blocks only the retention file; conductivity comes after it and must
  // still be written.
  const Written v = write_figures(figures_of(3), dir_.string(), "t", formats);
  ASSERT_EQ(v.errors.size(), 1u);
  EXPECT_THAT(v.errors[0], HasSubstr("t-retention.svg: "));
  EXPECT_EQ(v.files, std::vector<std::string>{(dir_ / "t-conductivity.svg").string()});
}

TEST_F(WriteFigures, MakeFolder) {
  // Missing parents are made too, and asking again for a folder that exists is no error. A plain
  // file in the place of the folder, or of its parent, gives a message.
  EXPECT_EQ(make_folder((dir_ / "x" / "y").string()), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir_ / "x" / "y"));
  EXPECT_EQ(make_folder((dir_ / "x").string()), std::nullopt);
  std::ofstream(dir_ / "f") << "x";
  const std::optional<std::string> error = make_folder((dir_ / "f").string());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("cannot create folder " + (dir_ / "f").string() + ": ", 0),
            0u)
      << *error;
  EXPECT_TRUE(make_folder((dir_ / "f" / "g").string()).has_value());
}

}  // namespace
}  // namespace figures
