// The two ways the program stops from deep inside: a read that cannot go on,
// and the program's own end. Only app/main.cpp catches them.
#ifndef KOLA_TEXTIO_ERRORS_H_
#define KOLA_TEXTIO_ERRORS_H_

#include <stdexcept>
#include <string>

namespace textio {

// A read that must stop the program: a status-less read that failed (exit
// code 2), or the end of keyboard input in a dialogue (exit code 1). what()
// says what and where.
class FatalInput : public std::runtime_error {
 public:
  static constexpr int kBadInput = 2;
  static constexpr int kInputEnded = 1;
  FatalInput(const std::string& message, int exit_code = kBadInput)
      : std::runtime_error(message), exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_;
};

// The program ends normally (the quit options); the stop text has been
// written.
class ProgramEnd {
 public:
  explicit ProgramEnd(int exit_code = 0) : exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_;
};

}  // namespace textio

#endif  // KOLA_TEXTIO_ERRORS_H_
