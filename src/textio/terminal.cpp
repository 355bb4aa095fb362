#include "textio/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "textio/files.h"

namespace textio {

namespace {
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kCursorHome = "\x1b[H";
}  // namespace

std::string with_cursor_home(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + kCursorHome.size());
  for (std::size_t at = 0;;) {
    const std::size_t clear = bytes.find(kClearScreen, at);
    if (clear == std::string_view::npos) {
      out.append(bytes.substr(at));
      return out;
    }
    out.append(bytes.substr(at, clear + kClearScreen.size() - at));
    out.append(kCursorHome);
    at = clear + kClearScreen.size();
  }
}

StdioTerminal::StdioTerminal() : home_after_clear_(isatty(STDOUT_FILENO) == 1) {}

void StdioTerminal::write(std::string_view bytes) {
  if (home_after_clear_ && bytes.find(kClearScreen) != std::string_view::npos) {
    const std::string homed = with_cursor_home(bytes);
    std::fwrite(homed.data(), 1, homed.size(), stdout);
  } else {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  std::fflush(stdout);
}

std::optional<std::string> StdioTerminal::read_line() {
  using Traits = std::char_traits<char>;
  if (ended_) return std::nullopt;
  std::streambuf* in = std::cin.rdbuf();
  // The LF of a CR LF pair is looked at only now, when a line is wanted
  // anyway: a keyboard that ended its line with CR alone is never waited for.
  if (after_cr_) {
    after_cr_ = false;
    if (Traits::eq_int_type(in->sgetc(), Traits::to_int_type('\n'))) {
      in->sbumpc();
    }
  }
  std::string line;
  for (;;) {
    const Traits::int_type c = in->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      // A last line without its line end still counts.
      if (line.empty()) return std::nullopt;
      return line;
    }
    const char ch = Traits::to_char_type(c);
    if (ch == '\n') return line;
    if (ch == '\r') {
      after_cr_ = true;
      return line;
    }
    if (line.size() == kLongestLine) {
      ended_ = true;
      return std::nullopt;
    }
    line.push_back(ch);
  }
}

void open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, as those below are open.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      (void)::dup2(null, fd);
      ::close(null);
    }
  }
}

StandardStreamFlags::StandardStreamFlags() {
  for (int fd = 0; fd <= 2; ++fd) flags_[fd] = ::fcntl(fd, F_GETFL);
}

StandardStreamFlags::~StandardStreamFlags() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (flags_[fd] >= 0 && ::fcntl(fd, F_GETFL) != flags_[fd]) {
      (void)::fcntl(fd, F_SETFL, flags_[fd]);
    }
  }
}

}  // namespace textio
