#include "textio/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "textio/files.h"
#include "textio/testing.h"

namespace textio {
namespace {

// Reads a whole standard input in a child and exits 0 when the lines were
// the ones wanted; standard input is the file written here.
[[noreturn]] void read_stdin_lines() {
  if (std::freopen("KEYS.TXT", "r", stdin) == nullptr) std::_Exit(3);
  StdioTerminal terminal;
  std::string seen;
  while (std::optional<std::string> line = terminal.read_line()) {
    seen += "[" + *line + "]";
  }
  std::fprintf(stderr, "%s\n", seen.c_str());
  std::_Exit(0);
}

TEST(StdioTerminal, ReadsLinesWithoutTheirEnds) {
  struct Case {
    int line;
    std::string keys;
    const char* seen;  // a regular expression
  };
  const Case kCases[] = {
      {__LINE__, "2\r\n\nF\r\n  last without end",
       "^\\[2\\]\\[\\]\\[F\\]\\[  last without end\\]\n$"},
      // A carriage return alone ends a line too; CR LF is one line end.
      {__LINE__, "1\r2\r\r\n3\n\r4\r",
       "^\\[1\\]\\[2\\]\\[\\]\\[3\\]\\[\\]\\[4\\]\n$"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder scratch;
    write_file_bytes("KEYS.TXT", c.keys);
    EXPECT_EXIT(read_stdin_lines(), ::testing::ExitedWithCode(0), c.seen);
  }
}

TEST(StdioTerminal, HomesTheCursorAfterEachClearScreen) {
  struct Case {
    int line;
    std::string bytes;
    std::string want;
  };
  const Case kCases[] = {
      {__LINE__, "\x1b[2J", "\x1b[2J\x1b[H"},
      {__LINE__, "\x1b[2J\x1b[2J", "\x1b[2J\x1b[H\x1b[2J\x1b[H"},
      {__LINE__, "ab\r\n\x1b[2J****", "ab\r\n\x1b[2J\x1b[H****"},
      {__LINE__, "no clear \x1b[2K here", "no clear \x1b[2K here"},
      {__LINE__, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(with_cursor_home(c.bytes), c.want);
  }
}

// The sizes of the lines read from KEYS.TXT, then "END".
[[noreturn]] void read_stdin_sizes() {
  if (std::freopen("KEYS.TXT", "r", stdin) == nullptr) std::_Exit(3);
  StdioTerminal terminal;
  std::string seen;
  while (std::optional<std::string> line = terminal.read_line()) {
    seen += "[" + std::to_string(line->size()) + "]";
  }
  // Ended for good, whatever follows.
  if (terminal.read_line()) std::_Exit(4);
  std::fprintf(stderr, "%sEND\n", seen.c_str());
  std::_Exit(0);
}

TEST(StdioTerminal, LinePastTheBoundIsTheEndOfInput) {
  struct Case {
    int line;
    std::string keys;
    const char* seen;
  };
  const std::string kBound(kLongestLine, '0');
  const Case kCases[] = {
      {__LINE__, kBound + "\nB\n", "^\\[65536\\]\\[1\\]END\n$"},
      {__LINE__, "A\n" + kBound + "0\nB\n", "^\\[1\\]END\n$"},
      // The keyboard on /dev/zero: NUL bytes and never a line end.
      {__LINE__, std::string(3 * kLongestLine, '\0'), "^END\n$"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    ScratchFolder scratch;
    write_file_bytes("KEYS.TXT", c.keys);
    EXPECT_EXIT(read_stdin_sizes(), ::testing::ExitedWithCode(0), c.seen);
  }
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNull) {
  EXPECT_EXIT(
      {
        ::close(1);
        ::close(2);
        open_closed_standard_streams();
        const int fd = ::open("/dev/null", O_RDONLY);
        std::_Exit(
            ::fcntl(1, F_GETFD) >= 0 && ::fcntl(2, F_GETFD) >= 0 && fd > 2 ? 0
                                                                           : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StandardStreams, FlagsArePutBack) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (::pipe(fds) != 0 || ::dup2(fds[0], 0) != 0) std::_Exit(3);
        const int before = ::fcntl(0, F_GETFL);
        {
          const StandardStreamFlags saved;
          ::fcntl(0, F_SETFL, before | O_NONBLOCK);  // as a command may
        }
        std::_Exit(::fcntl(0, F_GETFL) == before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace textio
