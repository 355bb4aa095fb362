// The temporary file beside a file that is replaced whole (KOLA.CTL): its
// name, its removal when a signal ends the program half-way, and the removal
// of one that a killed process left behind.
#ifndef KOLA_TEXTIO_TEMPORARY_FILES_H_
#define KOLA_TEXTIO_TEMPORARY_FILES_H_

#include <string>

namespace textio {

// "<path>.tmp<pid>_<attempt>": in the folder of `path`, and named for this
// process, so that a later run can tell whether its writer is gone.
std::string temporary_name(const std::string& path, int attempt);

// Removes the temporaries beside `path` (temporary_name of any attempt)
// whose process no longer runs. Never one of this process.
void remove_stale_temporaries(const std::string& path);

// While the object lives, an INT, TERM or HUP signal that would end the
// program first removes the armed temporary file; the program then ends by
// that signal as it would have. A signal the program ignores stays ignored.
// One at a time.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard();
  ~TemporaryFileGuard();  // disarms and puts the earlier handlers back
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  // The file to remove from now on (before it is created, so that no moment
  // is left open). A name longer than the system allows is not armed.
  void arm(const std::string& path);
  // Nothing to remove any more: the file took its place, or is gone.
  void disarm();
};

}  // namespace textio

#endif  // KOLA_TEXTIO_TEMPORARY_FILES_H_
