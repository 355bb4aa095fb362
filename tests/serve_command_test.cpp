// kolafit serve as a process: its usage errors, the warning for another
// address, and a clean end on Ctrl-C that frees the port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "kola_process.h"

// Starts kolafit as a child process and checks its exit status, standard output and standard
// error. Refused arguments go through run_kolafit, which returns once the child has ended. The
// Ctrl-C test needs the server while it runs, so it spawns the child itself: it reads the
// announced port from a pipe, sends one request, raises SIGINT, then drains the pipe and reaps the
// child. port_free is asked before and after the signal, which also shows that it can tell a taken
// port from a free one.
extern char** environ;

namespace {

kola_test::ProcessResult run_kolafit(std::vector<std::string> args) {
  kola_test::ProcessOptions options;
  options.folder = std::filesystem::temp_directory_path();
  options.args = std::move(args);
  return kola_test::run_process(KOLAFIT_EXE, options);
}

TEST(ServeCommand, RefusesWhatCannotBeServed) {
  struct Case {
    int line;
    std::vector<std::string> args;
    std::string err;
  };
  const Case kCases[] = {
      {__LINE__,
       {"serve", "--port", "70000"},
       "kolafit serve: --port 70000: expected 0 to 65535\n"},
      {__LINE__,
       {"serve", "--jobs", "-2"},
       "kolafit serve: --jobs -2: expected 1 or more\n"},
      // An address not this machine's (TEST-NET-3): the warning, then the
      // bind fails.
      {__LINE__,
       {"serve", "--host", "203.0.113.7", "--port", "0"},
       "kolafit serve: warning: --host 203.0.113.7: machines that reach this "
       "address can use the server\n"
       "kolafit serve: cannot listen on 203.0.113.7:0: the port is in use, or "
       "the address is not this machine's\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const kola_test::ProcessResult r = run_kolafit(c.args);
    EXPECT_TRUE(r.exited_with(2)) << r.exit_code;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// Whether a server could listen on the port now (with SO_REUSEADDR, as
// servers do: the connections just closed linger in TIME_WAIT).
bool port_free(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding alone would not prove that a server could start, so listen has to succeed too. The
  // socket is closed before the answer is returned, or the probe would itself hold the port.
  const bool bound =
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(fd, 1) == 0;
  close(fd);
  return bound;
}

TEST(ServeCommand, CtrlCStopsItAndFreesThePort) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {KOLAFIT_EXE, "serve", "--port", "0", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, KOLAFIT_EXE, &actions, nullptr,
                        const_cast<char* const*>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the write end: while that is open, the drain after SIGINT
  // would never reach end of file.
  close(out[1]);
  // std::regex is not used: g++ 12 warns inside it under the sanitizers.
  const std::string lead = "kolafit serve: http://127.0.0.1:";
  const std::string tail = "/ (Ctrl-C stops)\n";
  std::string text;
  char buffer[256];
  // A read can return part of a line, so the text is gathered until the tail appears; a child that
  // dies early ends the loop through n <= 0.
  while (text.find(tail) == std::string::npos) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
  ASSERT_NE(text.find(tail), std::string::npos) << text;
  // stoi stops at the slash: "54321/" gives 54321.
  const int port = std::stoi(text.substr(lead.size()));
  {
    // The block ends the client, and with it its connection, before the server is told to stop.
    httplib::Client client("127.0.0.1", port);
    httplib::Result r = client.Get("/api/version");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
  }
  EXPECT_FALSE(port_free(port));
  kill(pid, SIGINT);
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(text, "kolafit serve: http://127.0.0.1:" + std::to_string(port) +
                      "/ (Ctrl-C stops)\nkolafit serve: stopped\n");
  EXPECT_TRUE(port_free(port));
}

}  // namespace
