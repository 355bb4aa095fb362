#include "textio/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "textio/testing.h"

namespace textio {
namespace {

TEST(SameFile, NamesOfOneFileAreOneFile) {
  ScratchFolder scratch;
  write_file_bytes("X", "x");
  write_file_bytes("Y", "y");
  std::filesystem::create_directory("dir");
  std::filesystem::create_directory("other");
  ASSERT_EQ(::link("X", "HARD"), 0);
  ASSERT_EQ(::symlink("X", "SOFT"), 0);
  ASSERT_EQ(::symlink("NOWHERE", "DANGLING"), 0);
  ASSERT_EQ(::symlink("dir", "LINKDIR"), 0);
  struct Case {
    int line;
    const char* a;
    const char* b;
    bool same;
  };
  const Case kCases[] = {
      {__LINE__, "X", "X", true},
      {__LINE__, "X", "./X", true},
      {__LINE__, "X   ", " \tX", true},  // as a run opens them
      {__LINE__, "X", "dir/../X", true},
      {__LINE__, "X", "HARD", true},
      {__LINE__, "X", "SOFT", true},
      {__LINE__, "X", "Y", false},
      {__LINE__, "X", "x", false},
      // Names of no file yet: the same folder and the same last part.
      {__LINE__, "NEW", "./NEW", true},
      {__LINE__, "NEW", "dir/../NEW", true},
      {__LINE__, "dir/NEW", "LINKDIR/NEW", true},
      {__LINE__, "dir/NEW", "other/NEW", false},
      {__LINE__, "NEW", "NEW2", false},
      // A link that leads nowhere is the link itself, not its target.
      {__LINE__, "DANGLING", "./DANGLING", true},
      {__LINE__, "DANGLING", "NOWHERE", false},
      // A folder that is not there: compared as written, "." and ".."
      // resolved.
      {__LINE__, "gone/NEW", "gone/./NEW", true},
      {__LINE__, "gone/NEW", "NEW", false},
      // A blank name reaches no file.
      {__LINE__, "", "", false},
      {__LINE__, "   ", "X", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_file(c.b, c.a), c.same);
  }
}

TEST(FileBehindLink, IsThePathOrWhereTheLinkLeads) {
  ScratchFolder scratch;
  std::filesystem::create_directory("conf");
  write_file_bytes("conf/REAL.CTL", "x");
  write_file_bytes("PLAIN.CTL", "x");
  ASSERT_EQ(::symlink("conf/REAL.CTL", "KOLA.CTL"), 0);
  ASSERT_EQ(::symlink("conf/GONE.CTL", "GONE.CTL"), 0);
  std::string target;
  EXPECT_EQ(file_behind_link("PLAIN.CTL", target), 0);
  EXPECT_EQ(target, "PLAIN.CTL");
  EXPECT_EQ(file_behind_link("NEW.CTL", target), 0);
  EXPECT_EQ(target, "NEW.CTL");
  EXPECT_EQ(file_behind_link("KOLA.CTL", target), 0);
  EXPECT_EQ(target, std::filesystem::canonical("conf/REAL.CTL").string());
  EXPECT_EQ(file_behind_link("GONE.CTL", target), ENOENT);
}

}  // namespace
}  // namespace textio
