/*
 * Exercises the figure writer on the real file system: what ends up under the target name, with
 * which permissions, and which names remain in the folder afterwards. The tests use relative names
 * and list ".", so they need the fixture's scratch folder to be the working directory. The last
 * test goes through rendering as well and tells drawing errors from writing errors by their
 * messages.
 */
#include "plot/file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/testing.h"
#include "textio/testing.h"

namespace plot {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Sorted, because directory_iterator gives entries in no set order and the tests compare whole
// lists. Names that begin with a dot are listed too, so a leftover temporary file would show.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class WriteFile : public ::testing::Test {
 protected:
  textio::ScratchFolder scratch_;
};

TEST_F(WriteFile, ReplacesTheFileWholeAndLeavesNothingElse) {
  // Longer than the new content, so writing over it without truncation would leave a tail.
  textio::write_file_bytes("fig.svg", "an older and much longer figure");
  EXPECT_EQ(write_file("fig.svg", "<svg/>"), std::nullopt);
  EXPECT_EQ(textio::file_bytes("fig.svg"), "<svg/>");
  fs::create_directory("out");
  // The length is given because the bytes hold a NUL, at which a plain C string would end.
  const std::string bytes("\x89PNG\0\r\n", 7);
  EXPECT_EQ(write_file("out/fig.png", bytes), std::nullopt);
  EXPECT_EQ(textio::file_bytes("out/fig.png"), bytes);
  EXPECT_THAT(names_in("."), ElementsAre("fig.svg", "out"));
  EXPECT_THAT(names_in("out"), ElementsAre("fig.png"));
}

TEST_F(WriteFile, NewFilesGetTheUsualPermissions) {
  // The umask belongs to the whole process, so the old one is put back before the first ASSERT,
  // which could end the test. 0666 less 022 is 0644.
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(write_file("fig.pdf", "%PDF-"), std::nullopt);
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat("fig.pdf", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(WriteFile, FailureNamesTheFileAndTheReasonAndLeavesNoPart) {
  fs::create_directory("taken.png");  // a folder where the file should go
  textio::write_file_bytes("plain", "a file");
  struct Case {
    int line;
    std::string path;
    std::string want;
  };
  // The cases stop at different steps: the first two at open, the folder in the target's place
  // only at rename, with the temporary already written, and the empty path before any system call.
  const Case kCases[] = {
      {__LINE__, "missing/fig.png",
       "cannot write figure missing/fig.png: No such file or directory"},
      {__LINE__, "plain/fig.png",
       "cannot write figure plain/fig.png: Not a directory"},
      {__LINE__, "taken.png", "cannot write figure taken.png: Is a directory"},
      {__LINE__, "", "cannot write figure : No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(write_file(c.path, "<svg/>"), c.want);
  }
  EXPECT_THAT(names_in("."), ElementsAre("plain", "taken.png"));
  EXPECT_TRUE(names_in("taken.png").empty());
  EXPECT_EQ(textio::file_bytes("plain"), "a file");
}

TEST_F(WriteFile, AnUnwritableFolderIsReported) {
  // sysfs refuses new files even to root.
  const std::optional<std::string> error = write_file("/sys/fig.png", "x");
  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, StartsWith("cannot write figure /sys/fig.png: "));
  EXPECT_FALSE(fs::exists("/sys/fig.png"));
  if (::geteuid() != 0) {  // permissions hold back all but root
    fs::create_directory("locked");
    // Read and execute let the folder be listed and entered, but not take new names.
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(write_file("locked/fig.png", "x"),
              "cannot write figure locked/fig.png: Permission denied");
  }
}

TEST_F(WriteFile, SaveDrawsThenWrites) {
  const Figure figure = testing::demo_conductivity();
  EXPECT_EQ(save(figure, Format::kSvg, "k.svg"), std::nullopt);
  // Draws a second time to compare, so this also needs rendering to give equal bytes for equal
  // figures.
  EXPECT_EQ(textio::file_bytes("k.svg"), render(figure, Format::kSvg).bytes);
  const std::vector<Figure> pages = sheets(testing::demo_cells(3), 5, 4, "");
  EXPECT_EQ(save_pdf(pages, "all.pdf"), std::nullopt);
  EXPECT_EQ(textio::file_bytes("all.pdf"), render_pdf(pages).bytes);

  // Rendering fails here before any writing, so broken.png must be absent from the listing at the
  // end.
  Figure broken = figure;
  broken.height = 0;
  EXPECT_THAT(save(broken, Format::kPng, "broken.png").value_or(""),
              StartsWith("cannot draw figure broken.png: figure size"));
  EXPECT_THAT(save(figure, Format::kPng, "no/such/k.png").value_or(""),
              HasSubstr("no/such/k.png: No such file or directory"));
  EXPECT_THAT(names_in("."), ElementsAre("all.pdf", "k.svg"));
}

}  // namespace
}  // namespace plot
