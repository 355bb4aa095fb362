// The seventeen run settings that KOLA.CTL holds, items [1] to [17].
#ifndef KOLA_CLASSIC_RUN_SETTINGS_H_
#define KOLA_CLASSIC_RUN_SETTINGS_H_

#include <string>

#include "models/parameter_set.h"

namespace classic {

// Carries one run's settings as plain values that start out as blanks and zeros. File names are
// kept in padded form, so code that opens or compares a file trims them first, and a replacement
// name is padded back to 12. The members do not enforce these widths; whoever assigns a string
// keeps them.
struct RunSettings {
  std::string INFILE = std::string(12, ' ');   // [1] 12 characters, blank padded
  std::string OUTFILE = std::string(12, ' ');  // [2]
  std::string RETFILE = std::string(12, ' ');  // [3]
  std::string CONFILE = std::string(12, ' ');  // [4]
  std::string TITLE = std::string(60, ' ');    // [5] 60 characters
  int MTYPE = 0;                               // [6]
  int METHOD = 0;                              // [7]
  int MFIT = 0;                                // [8]
  int POBS = 0;                                // [9]
  int PALL = 0;                                // [10]
  int KITER = 0;                               // [11]
  int MAXIT = 0;                               // [12]
  models::ParameterSet params;                 // [13] NAME, [14] VALUE, [15] INDEX
  double W1 = 0.0;                             // [16]
  int NPTS = 0;                                // [17]

  // Compares member by member, padding included: "A.DAT" and the same name padded to 12 are
  // unequal.
  friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

}  // namespace classic

#endif  // KOLA_CLASSIC_RUN_SETTINGS_H_
