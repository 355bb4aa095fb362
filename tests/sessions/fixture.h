// The synthetic control file of the listing tests: the settings of the third
// listing screen's example, with the data file it names.
#ifndef KOLA_TESTS_SESSIONS_FIXTURE_H_
#define KOLA_TESTS_SESSIONS_FIXTURE_H_

#include <string>

#include "kola_process.h"
#include "sessions/screens.h"

namespace kola_test::fixture {

inline const std::string kTitle = "SYNTHETIC SETTINGS FOR THE LISTING SCREENS";

inline std::string control_file_line(const std::string& text) {
  return text + screens::kCrLf;
}

inline std::string control_file() {
  return control_file_line("SOIL1.DAT   ") + control_file_line("SOIL1.OUT   ") +
         control_file_line("RETPLT.OUT  ") + control_file_line("CONPLT.OUT  ") +
         control_file_line(screens::pad(kTitle, 60)) +
         control_file_line("    1    4    0    1    1    5   50") +
         control_file_line("WCR  WCS  ALPHAN    M    L    CONDS") +
         control_file_line(
             "    .07000    .41000    .08000   1.89000    .47000    .50000 "
             "106.10000") +
         control_file_line("    1    1    1    1    0    0    0") +
         control_file_line("   1.00000   50");
}

// A folder with the control file and its (synthetic) data file.
inline void prepare(const ScratchFolder& folder) {
  folder.write("KOLA.CTL", control_file());
  folder.write("SOIL1.DAT", "SYNTHETIC DATA FILE, ONLY ITS NAME IS USED\r\n");
}

}  // namespace kola_test::fixture

#endif  // KOLA_TESTS_SESSIONS_FIXTURE_H_
