/*
 * Names temporary files after the process that writes them, deletes those whose process is gone,
 * and deletes the current one when a signal ends the program. A signal handler gets no object, so
 * the path, the flag and the earlier handlers are kept at file scope. The guard's methods change
 * them only with the signals blocked. Two guards alive at once would overwrite each other's state.
 */
#include "textio/temporary_files.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

namespace textio {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler may touch: a signal may come at any instruction.
char armed_path[PATH_MAX];
// Nonzero only while armed_path holds a complete path.
volatile std::sig_atomic_t armed = 0;
struct sigaction earlier[kSignalCount];
bool installed[kSignalCount];

void remove_and_end(int signal_number) {
  // The handler keeps to calls that POSIX allows in one, such as unlink, sigaction and raise;
  // anything that allocates memory must stay out.
  if (armed != 0) ::unlink(armed_path);
  armed = 0;
  // Ended by the signal, as without the guard: the default action, raised
  // again, and delivered when the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

std::string folder_of(const std::string& path) {
  // "KOLA.CTL" gives ".", "/KOLA.CTL" gives "/", and "conf/KOLA.CTL" gives "conf".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string last_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Blocks the guarded signals while the handlers or the path change.
class HeldBack {
 public:
  HeldBack() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  // Restores the saved mask instead of unblocking, so a signal blocked before stays blocked.
  ~HeldBack() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

std::string temporary_name(const std::string& path, int attempt) {
  return path + ".tmp" + std::to_string(::getpid()) + "_" +
         std::to_string(attempt);
}

void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::string prefix = last_part(path) + ".tmp";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // Collected first and removed after closedir, so the folder does not change while it is being
  // read.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view rest = name.substr(prefix.size());
    long pid = 0;
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    // Wanted are digits, then "_": "12_0" gives pid 12. The end is tested before *end is read, and
    // pid must be positive because kill takes 0 and negative numbers for groups of processes.
    if (error != std::errc() || end == rest.data() ||
        end == rest.data() + rest.size() || *end != '_' || pid <= 0 ||
        pid == ::getpid())
      continue;
    // Signal 0 only asks whether the process exists. Another error, such as EPERM, means that it
    // does, so its file stays.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlink((folder + "/" + name).c_str());
}

TemporaryFileGuard::TemporaryFileGuard() {
  HeldBack held;
  armed = 0;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    installed[i] = false;
    if (::sigaction(kSignals[i], nullptr, &earlier[i]) != 0) continue;
    if (earlier[i].sa_handler == SIG_IGN) continue;  // stays ignored
    struct sigaction guard {};
    guard.sa_handler = remove_and_end;
    sigemptyset(&guard.sa_mask);
    // Holds back the other guarded signals too, so that one handler cannot interrupt another.
    for (int s : kSignals) sigaddset(&guard.sa_mask, s);
    installed[i] = ::sigaction(kSignals[i], &guard, nullptr) == 0;
  }
}

TemporaryFileGuard::~TemporaryFileGuard() {
  HeldBack held;
  armed = 0;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (installed[i]) ::sigaction(kSignals[i], &earlier[i], nullptr);
    installed[i] = false;
  }
}

void TemporaryFileGuard::arm(const std::string& path) {
  HeldBack held;
  // Cleared before the length test, so a path that is too long leaves nothing armed, not the
  // previous file.
  armed = 0;
  if (path.size() >= sizeof armed_path) return;
  std::memcpy(armed_path, path.c_str(), path.size() + 1);
  armed = 1;
}

void TemporaryFileGuard::disarm() {
  HeldBack held;
  armed = 0;
}

}  // namespace textio
