// kola on a real terminal: a pseudo-terminal of 80 by 25 made by tmux, keys
// sent to it, and the visible rows compared after each clear screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kola_process.h"
#include "sessions/fixture.h"

namespace {

using kola_test::ScratchFolder;
using Rows = std::vector<std::string>;

// Single quotes for the shell that tmux runs commands with.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      out.append(buffer, n);
    }
    ::pclose(pipe);
  }
  return out;
}

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One tmux server of its own (its own socket), one 80x25 window running kola
// in `folder`; the server is killed when the object goes.
class TmuxKola {
 public:
  explicit TmuxKola(const ScratchFolder& folder) {
    static int count = 0;
    socket_ = "kola-test-" + std::to_string(::getpid()) + "-" +
              std::to_string(++count);
    // The exit status stays on the screen after kola ends.
    const std::string program = "env -u COMSPEC -u KOLA_PRINTER " +
                                quoted(kola_test::kola_executable().string()) +
                                "; echo \"EXIT $?\"; sleep 30";
    started_ = std::system((tmux() + " new-session -d -s kola -x 80 -y 25 -c " +
                            quoted(folder.path().string()) + " " +
                            quoted(program) + " >/dev/null 2>&1")
                               .c_str()) == 0;
  }
  ~TmuxKola() {
    std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
  }
  TmuxKola(const TmuxKola&) = delete;
  TmuxKola& operator=(const TmuxKola&) = delete;

  bool started() const { return started_; }

  // Types the text and Enter.
  void type(const std::string& line) {
    if (!line.empty()) {
      std::system(
          (tmux() + " send-keys -t kola -l -- " + quoted(line)).c_str());
    }
    std::system((tmux() + " send-keys -t kola Enter").c_str());
  }

  // The visible rows, trailing blanks and trailing empty rows removed.
  Rows screen() const {
    const std::string text = output_of(tmux() + " capture-pane -p -t kola");
    Rows rows;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string row = text.substr(start, end - start);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
      start = end + 1;
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // Polls the screen until `done` holds for it or the time is up; returns
  // the last screen seen.
  template <class Done>
  Rows wait_until(Done done) const {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::seconds(5 * kola_test::time_limit_scale());
    for (;;) {
      Rows rows = screen();
      if (done(rows) || std::chrono::steady_clock::now() >= deadline) {
        return rows;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::string tmux() const { return "tmux -f /dev/null -L " + socket_; }
  std::string socket_;
  bool started_ = false;
};

std::string shown(const Rows& rows) {
  std::string out;
  for (const std::string& row : rows) out += "|" + row + "\n";
  return out;
}

// The third listing screen of the example (the fixture holds its settings).
const Rows kThirdListing = {
    "********************  KOLA : LISTING OF CONTROL FILE  "
    "********************",
    "[12]  MAXIMUM NUMBER OF ITERATIONS                             :   50",
    "",
    "[13]  PARAMETER NAME   WCR   | WCS   | ALPHA | N     | M     | L    | "
    "CONDS",
    "[14]  INITIAL ESTIMATE   .07 |   .41 |   .08 |  1.89 |   .47 |   .50|   "
    "106.10",
    "[15]  FITTING?             1 |     1 |     1 |     1 |     0 |     0|     "
    "0",
    "         (0 = known parameter; remains constant during parameter "
    "estimation)",
    "         (1 = unknown parameter to be fitted to data)",
    "",
    "[16]  WEIGHT OF K/D DATA WITH RESPECT TO WATER CONTENT DATA       : 1.00",
    "      (Default=1.0)",
    "[17]  NUMBER OF  POINTS FOR PRINTING THE FITTED HYDRAULIC FUNCTION:   50",
    "",
    "",
    "",
    "      ENTER ITEM NUMBER TO BE CHANGED (RETURN FOR NEXT SCREEN):",
};

const Rows kMenu = {
    "**********************************************************************",
    "*                                                                    *",
    "*                      LIST OF PROGRAM OPTIONS                       *",
    "*                                                                    *",
    "**********************************************************************",
    "",
    "     1:  EDIT CONTROL FILE",
    "     2:  RUN PROGRAM, OPTION TO PRINT OUTPUT FILE",
    "     3:  UPDATE FILE AND QUIT TO DOS",
    "     4:  QUIT TO DOS WITHOUT UPDATE",
    "     5:  VIEW FILE ON SCREEN OR PERFORM DOS COMMAND",
    "",
    "   ENTER SELECTION (1 - 5):",
};

// The rows from the first one that holds `text`: what the last screen wrote
// below the row where its clear-screen sequence left the cursor.
Rows rows_from(const Rows& rows, const std::string& text) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(text) != std::string::npos) {
      return Rows(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.end());
    }
  }
  return {};
}

// The third listing screen, item 16 answered with -1, the menu with 7, and
// the end: each screen as expected, measured from `top` (the first row, or
// the row holding the screen's first text).
void run_the_screens(bool from_the_top) {
  ScratchFolder folder;
  kola_test::fixture::prepare(folder);
  TmuxKola kola(folder);
  ASSERT_TRUE(kola.started());
  auto seen = [from_the_top](const Rows& rows, const Rows& want) {
    return from_the_top ? rows : rows_from(rows, want.front());
  };
  auto until = [&](const Rows& want) {
    return kola.wait_until(
        [&](const Rows& rows) { return seen(rows, want) == want; });
  };

  kola.wait_until(
      [](const Rows& rows) { return !rows_from(rows, "[1]").empty(); });
  kola.type("");
  kola.wait_until(
      [](const Rows& rows) { return !rows_from(rows, "[7]").empty(); });
  kola.type("");
  Rows rows = until(kThirdListing);
  EXPECT_EQ(shown(seen(rows, kThirdListing)), shown(kThirdListing));

  // The typed answers are echoed by the terminal, on the prompt's line.
  kola.type("16");
  kola.wait_until([](const Rows& rows) {
    return !rows.empty() && rows.back() == "      ENTER NEW VALUE:";
  });
  kola.type("-1");
  Rows want = kThirdListing;
  want.back() += " 16";
  for (const char* row : {"", "      ENTER NEW VALUE: -1",
                          "        Input should be a positive number.", "",
                          "      ENTER NEW VALUE:"}) {
    want.push_back(row);
  }
  rows = until(want);
  EXPECT_EQ(shown(seen(rows, want)), shown(want));

  kola.type("");  // W1 stays; the third screen again
  until(kThirdListing);
  kola.type("");
  rows = until(kMenu);
  EXPECT_EQ(shown(seen(rows, kMenu)), shown(kMenu));

  kola.type("7");
  want = kMenu;
  want.back() += " 7";
  want.push_back("");
  want.push_back("   SELECTION IS BETWEEN 1 AND 5, TRY AGAIN:");
  rows = until(want);
  EXPECT_EQ(shown(seen(rows, want)), shown(want));

  kola.type("4");
  // The stop text ends the line the clear-screen record left open, so it
  // stands on the second row.
  const Rows end = from_the_top
                       ? Rows{"", "Stop - Program terminated.", "EXIT 0"}
                       : Rows{"Stop - Program terminated.", "EXIT 0"};
  rows = until(end);
  EXPECT_EQ(shown(seen(rows, end)), shown(end));
}

TEST(Terminal, TypedAnswersAndMessagesBelowEachClearScreen) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  run_the_screens(false);
}

// ESC [ 2J alone erases a terminal of this platform but leaves the cursor
// where it was; the console homes it, so each screen starts in the top row.
TEST(Terminal, EachScreenStartsInTheTopRowAfterTheClearScreen) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  run_the_screens(true);
}

}  // namespace
