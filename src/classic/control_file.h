// The control file KOLA.CTL: ten fixed-layout lines holding the seventeen
// run settings. READCTL reads it; WRITECTL and the write half of CREATECTL
// write it, always whole and always readable again.
#ifndef KOLA_CLASSIC_CONTROL_FILE_H_
#define KOLA_CLASSIC_CONTROL_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "classic/run_settings.h"

namespace classic {

inline constexpr std::string_view kControlFileName = "KOLA.CTL";

// Reads the control file. Lines 1-5 are the four file names and the title,
// then seven integers in free form (MTYPE, METHOD, MFIT, POBS, PALL, KITER,
// MAXIT; they may spread over several lines), then on the following lines
// NAME 8-14, VALUE 8-14, INDEX 1-7, and W1 with NPTS. Lines beyond are
// ignored. Every item comes from the file: entries 1-7 of NAME and VALUE are
// left as in a fresh RunSettings.
//
// Throws textio::FatalInput (exit code 2), naming the file, the line, the
// field and what was found, when the file cannot be opened, a line is
// missing, a field does not read, or an item would make a run reach outside
// its storage: a fit flag other than 0 or 1, METHOD outside 1-6, MFIT
// outside 0-3, NPTS below 3; or KITER or MAXIT outside -999..9999, the range
// line 6 stores (a larger MAXIT would run a fit for days). MTYPE, POBS and
// PALL are taken as they are.
RunSettings READCTL(std::string_view path = kControlFileName);

// Writes the ten lines of the control file from the settings, replacing the
// old file. With MFIT 3 it first sets MAXIT and the seven fit flags to 0 in
// `settings`, so the file carries them as 0 too.
//
// Returns nullopt on success. Otherwise the message says why (a value the
// file cannot hold, naming the item, or the system's reason for a failed
// write) and the old file, if any, is exactly as it was: the lines go to a
// temporary file in the same folder, flushed to the disk, that then takes
// the old file's place.
[[nodiscard]] std::optional<std::string> WRITECTL(
    RunSettings& settings, std::string_view path = kControlFileName);

// The write half of CREATECTL: the same ten lines as WRITECTL, the same
// checks and the same safe path, but the file must be new; an existing file
// of that name is left alone and reported.
[[nodiscard]] std::optional<std::string> create_control_file(
    RunSettings& settings, std::string_view path = kControlFileName);

// The one check behind both writers and the dialogues. Returns the message
// for the first item (in item order) that the file cannot hold or that
// would stop the next READCTL, or nullopt when every item fits:
//   [1]-[5]  a text holding a carriage return or a line feed;
//   [6]-[12] an integer outside -999..9999 (the free-form line 6 needs a
//            blank before each value);
//   [7] METHOD outside 1-6, [8] MFIT outside 0-3;
//   [14] a coefficient value, [16] W1: not real_fits_control_file;
//   [15] a fit flag other than 0 or 1; [17] NPTS outside 3..99999.
// The MFIT 3 rule is not applied here; the writers apply it first.
std::optional<std::string> control_file_refusal(const RunSettings& settings);

// Whether a coefficient value or W1 can be stored in its F10.5 field and
// read back: finite, not rendered as asterisks (-999.99999 to 9999.99999
// after rounding to five decimals; 9999.999995 rounds to 10000.00000 and
// does not fit), and not stored as zero when it is not zero (below
// 0.000005 in size).
bool real_fits_control_file(double value);

// Line 6 integers (MTYPE .. MAXIT): at most four columns, -999..9999.
bool integer_fits_line6(int value);

// NPTS and the fit flags: five columns, -9999..99999.
bool integer_fits_i5(int value);

}  // namespace classic

#endif  // KOLA_CLASSIC_CONTROL_FILE_H_
