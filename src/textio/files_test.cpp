#include "textio/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "textio/testing.h"

namespace textio {
namespace {

using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

class FilesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
};

TEST_F(FilesTest, SinkWritesRecordsWholeWithCrLf) {
  FileSink sink("REPORT.OUT");
  sink.put({{" A", "", "1B"}});
  sink.put({{"  SELECT:"}, true});  // no line end; the next record continues
  sink.put({{"X"}});
  EXPECT_EQ(sink.close(), std::nullopt);
  EXPECT_EQ(file_bytes("REPORT.OUT"), " A\r\n\r\n1B\r\n  SELECT:X\r\n");
  EXPECT_EQ(sink.name(), "REPORT.OUT");
}

TEST_F(FilesTest, SinkWritesFromTheStartOrAppends) {
  write_file_bytes("OLD.OUT", "an earlier, much longer report\r\n");
  {
    FileSink sink(
        "OLD.OUT    ");  // a blank-padded name as the settings hold it
    sink.put({{" NEW"}});
    EXPECT_EQ(sink.close(), std::nullopt);
  }
  EXPECT_EQ(file_bytes("OLD.OUT"), " NEW\r\n");
  {
    FileSink sink("OLD.OUT", FileWriter::Mode::kAppend);
    sink.put({{" MORE"}});
  }  // closed by its destructor
  EXPECT_EQ(file_bytes("OLD.OUT"), " NEW\r\n MORE\r\n");
}

TEST_F(FilesTest, SinkKeepsItsBufferedRecordsUntilClose) {
  // Many records, more than one buffer's worth: none lost, in order.
  std::string want;
  {
    FileSink sink("BIG.OUT");
    for (int i = 0; i < 5000; ++i) {
      const std::string record = "  LINE " + std::to_string(i);
      sink.put({{record}});
      want += record + "\r\n";
    }
  }
  EXPECT_EQ(file_bytes("BIG.OUT"), want);
}

TEST_F(FilesTest, SinkFailuresAreKeptAndNamed) {
  std::filesystem::create_directory("FOLDER");
  struct Case {
    int line;
    const char* name;
    const char* want;
  };
  const Case kCases[] = {
      {__LINE__, "FOLDER", "cannot create file FOLDER: Is a directory"},
      {__LINE__, "NOWHERE/X.OUT",
       "cannot create file NOWHERE/X.OUT: No such file or directory"},
      // A device is no file of a run.
      {__LINE__, "/dev/full",
       "cannot create file /dev/full: Is a character device, not a regular "
       "file"},
      {__LINE__, "   ", "cannot create a file without a name"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    FileSink sink(c.name);
    sink.put({{" A RECORD"}});
    const std::optional<std::string> error = sink.close();
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, HasSubstr(c.want));
    EXPECT_EQ(sink.error(), error);
    EXPECT_EQ(sink.close(), error);  // closing again keeps it
  }
}

// A run's own file is never written through a link nor into a FIFO or a
// device; the printer may be reached through a link.
TEST_F(FilesTest, OwnFilesAreRegularFilesReachedWithoutALink) {
  write_file_bytes("VICTIM", "KEEP\r\n");
  ASSERT_EQ(::symlink("VICTIM", "TO_VICTIM"), 0);
  ASSERT_EQ(::symlink("NOWHERE/NEW", "DANGLING"), 0);
  ASSERT_EQ(::symlink("ELSEWHERE", "TO_NEW"), 0);
  ASSERT_EQ(::mkfifo("FIFO", 0600), 0);
  struct Case {
    int line;
    const char* name;
    FileWriter::Kind kind;
    const char* want_error;  // nullptr: written
  };
  const Case kCases[] = {
      {__LINE__, "TO_VICTIM", FileWriter::Kind::kOwnFile,
       "cannot create file TO_VICTIM: Is a symbolic link, which is not "
       "followed"},
      {__LINE__, "DANGLING", FileWriter::Kind::kOwnFile,
       "cannot create file DANGLING: Is a symbolic link, which is not "
       "followed"},
      {__LINE__, "TO_NEW", FileWriter::Kind::kOwnFile,
       "cannot create file TO_NEW: Is a symbolic link, which is not "
       "followed"},
      {__LINE__, "FIFO", FileWriter::Kind::kOwnFile,
       "cannot create file FIFO: Is a FIFO (named pipe), not a regular file"},
      {__LINE__, "FIFO", FileWriter::Kind::kPrinter,
       "cannot create file FIFO: Is a FIFO (named pipe), not a regular file"},
      {__LINE__, "/dev/null", FileWriter::Kind::kPrinter, nullptr},
      {__LINE__, "TO_NEW", FileWriter::Kind::kPrinter, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    FileWriter writer(c.name, FileWriter::Mode::kTruncate, c.kind);
    writer.write(" A RECORD\r\n");
    const std::optional<std::string> error = writer.close();
    if (c.want_error == nullptr) {
      EXPECT_EQ(error, std::nullopt);
    } else {
      EXPECT_EQ(error.value_or("written"), c.want_error);
    }
  }
  EXPECT_EQ(file_bytes("VICTIM"), "KEEP\r\n");
  EXPECT_FALSE(std::filesystem::exists("NOWHERE"));
  EXPECT_EQ(file_bytes("ELSEWHERE"), " A RECORD\r\n");  // the printer's
}

// A reader that takes nothing: the write gives up after the timeout instead
// of waiting for ever.
TEST_F(FilesTest, WriterToAStalledPipeTimesOut) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FileWriter writer(fds[1], "printer command stalled",
                    std::chrono::milliseconds(200));
  for (int i = 0; i < 64 && !writer.error(); ++i) {
    writer.write(std::string(16 * 1024, 'x'));  // far more than a pipe holds
  }
  EXPECT_TRUE(writer.timed_out());
  EXPECT_THAT(writer.error().value_or(""),
              HasSubstr("cannot write to printer command stalled: "));
  static_cast<void>(writer.close());
  ::close(fds[0]);
}

TEST_F(FilesTest, NameHoldingANulIsRefusedNotCut) {
  write_file_bytes("A", "KEEP\r\n");
  const std::string name("A\0B", 3);
  FileSink sink(name);
  sink.put({{" A RECORD"}});
  const std::optional<std::string> error = sink.close();
  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, HasSubstr("NUL"));
  EXPECT_EQ(file_bytes("A"), "KEEP\r\n");  // not the file before the NUL

  std::string why;
  EXPECT_FALSE(FileLines::open(name, &why).has_value());
  EXPECT_THAT(why, HasSubstr("NUL"));
}

TEST_F(FilesTest, WriterKeepsTheFirstError) {
  // The printer may be a device; this one is always full.
  FileWriter writer("/dev/full", FileWriter::Mode::kAppend,
                    FileWriter::Kind::kPrinter);
  writer.write(std::string(20000, 'x'));  // more than a buffer: written now
  ASSERT_TRUE(writer.error());
  const std::string first = *writer.error();
  EXPECT_THAT(first, HasSubstr("cannot write file /dev/full: No space left"));
  writer.write(" MORE");
  EXPECT_EQ(writer.close(), first);
  EXPECT_FALSE(writer.timed_out());
}

TEST_F(FilesTest, SinkWrittenAfterCloseIsAnError) {
  FileSink sink("A.OUT");
  EXPECT_EQ(sink.close(), std::nullopt);
  sink.put({{" LATE"}});
  EXPECT_THAT(sink.error().value_or(""), HasSubstr("after it was closed"));
}

// Writes a few records in a forked child, prints the error and exits 0 when
// there was one.
[[noreturn]] void write_and_report(const std::string& name, int records) {
  FileSink sink(name);
  for (int i = 0; i < records; ++i) sink.put({{std::string(70, '*')}});
  const std::optional<std::string> error = sink.close();
  std::fprintf(stderr, "%s\n", error.value_or("no error").c_str());
  std::_Exit(error ? 0 : 1);
}

// Permissions do not hold back the superuser: the child drops to nobody.
TEST_F(FilesTest, SinkInReadOnlyFolderFails) {
  std::filesystem::create_directory("LOCKED");
  ::chmod(".", 0755);
  ::chmod("LOCKED", 0555);
  const std::string name = (scratch_.path() / "LOCKED" / "R.OUT").string();
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        write_and_report(name, 1);
      },
      ::testing::ExitedWithCode(0),
      "cannot create file .*R.OUT: Permission denied");
}

TEST_F(FilesTest, SinkBeyondTheFileSizeLimitFails) {
  const rlimit limit{1000, 1000};
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        write_and_report("LIMIT.OUT", 100);
      },
      ::testing::ExitedWithCode(0),
      "cannot write file LIMIT.OUT: File too large");
}

Lines read_all(FileLines& lines) {
  Lines out;
  while (std::optional<std::string> line = lines.next_line()) {
    out.push_back(*line);
    EXPECT_EQ(lines.line_number(), static_cast<long>(out.size()));
  }
  return out;
}

TEST_F(FilesTest, LinesEndAtCrLfOrCrLf) {
  using namespace std::string_literals;
  struct Case {
    int line;
    std::string bytes;
    Lines want;
  };
  const std::string kLong(200000, 'x');
  const std::string kChunk(65535,
                           'y');  // CR last in a read, LF first in the next
  const Case kCases[] = {
      {__LINE__, "A\r\nB\r\n", {"A", "B"}},
      {__LINE__, "A\nB\n", {"A", "B"}},
      {__LINE__, "A\rB\r", {"A", "B"}},
      {__LINE__, "A\r\nB", {"A", "B"}},  // no final line end
      {__LINE__, "A\r\r\nB\n\rC", {"A", "", "B", "", "C"}},
      {__LINE__, "\n\n", {"", ""}},
      {__LINE__, "", {}},
      {__LINE__, "A\0B\xff\xe9\n"s, {"A\0B\xff\xe9"s}},
      // Only the first kLongestLine bytes of a longer line are kept.
      {__LINE__, kLong + "\nEND", {kLong.substr(0, kLongestLine), "END"}},
      {__LINE__,
       std::string(kLongestLine, 'z') + "\n",
       {std::string(kLongestLine, 'z')}},
      // A DOS end-of-file mark ends the file as its last byte or alone on
      // its last line; anywhere else it is a character.
      {__LINE__, "A\r\nB\r\n\x1a", {"A", "B"}},
      {__LINE__, "A\r\nB\x1a", {"A", "B"}},
      {__LINE__, "A\r\n\x1a\r\n", {"A"}},
      {__LINE__, "A\r\n\x1a\r", {"A"}},
      {__LINE__, "\x1a", {}},
      {__LINE__, "A\r\n\x1a\r\nB\r\n", {"A", "\x1a", "B"}},
      {__LINE__, "A\x1a\r\n", {"A\x1a"}},
      {__LINE__, kLong + "\x1a", {kLong.substr(0, kLongestLine)}},
      {__LINE__, kChunk + "\r\nNEXT\r\n", {kChunk, "NEXT"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    write_file_bytes("DATA.DAT", c.bytes);
    std::optional<FileLines> lines = FileLines::open("DATA.DAT");
    ASSERT_TRUE(lines);
    EXPECT_EQ(read_all(*lines), c.want);
    EXPECT_EQ(lines->next_line(), std::nullopt);  // and stays ended
    EXPECT_EQ(lines->error(), std::nullopt);
  }
}

TEST_F(FilesTest, LinesNameTheirFile) {
  write_file_bytes("SOIL.DAT", "TITLE\r\n");
  std::optional<FileLines> lines = FileLines::open("SOIL.DAT    ");
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->name(), "SOIL.DAT");
  EXPECT_EQ(lines->line_number(), 0);
  FileLines moved = std::move(*lines);
  EXPECT_EQ(moved.next_line(), "TITLE");
  EXPECT_EQ(moved.name(), "SOIL.DAT");
}

TEST_F(FilesTest, LinesOfMissingFileOrFolderAreRefused) {
  std::filesystem::create_directory("FOLDER");
  ASSERT_EQ(::mkfifo("FIFO", 0600), 0);
  struct Case {
    int line;
    const char* name;
    const char* want;
  };
  const Case kCases[] = {
      {__LINE__, "MISSING.DAT",
       "cannot open file MISSING.DAT: No such file or directory"},
      {__LINE__, "FOLDER", "cannot open file FOLDER: Is a directory"},
      // Refused at once, without waiting for a writer.
      {__LINE__, "FIFO",
       "cannot open file FIFO: Is a FIFO (named pipe), not a regular file"},
      {__LINE__, "/dev/zero",
       "cannot open file /dev/zero: Is a character device, not a regular "
       "file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_EQ(FileLines::open(c.name, &error), std::nullopt);
    EXPECT_EQ(error, c.want);
  }
}

}  // namespace
}  // namespace textio
