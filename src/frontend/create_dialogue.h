// The creation dialogue of KOLA.CTL: three question screens that fill every
// setting, and the two number readers they use.
#ifndef KOLA_FRONTEND_CREATE_DIALOGUE_H_
#define KOLA_FRONTEND_CREATE_DIALOGUE_H_

#include <optional>
#include <string>

#include "frontend/run_settings.h"
#include "textio/channels.h"

namespace frontend {

// Every reader and screen below throws textio::FatalInput (exit code 1) when
// the keyboard input ends; none returns an undecoded value.

// A real read in free form; empty lines are skipped. With high above 1000
// and low not negative only the low bound holds, otherwise low..high.
// Values KOLA.CTL cannot hold are refused too, and the reader asks again.
double READREAL(textio::Console& console, double low, double high);

// An integer read in free form; empty lines are skipped. With high above
// 100000 only the low bound holds, otherwise low..high. Values KOLA.CTL
// cannot hold (above 9999) are refused too.
int READINT(textio::Console& console, int low, int high);

// INFILE, OUTFILE, RETFILE, CONFILE, TITLE, MTYPE.
void ASKFILES(textio::Console& console, RunSettings& settings);
// METHOD, MFIT, POBS, PALL, KITER.
void ASKOPTIONS(textio::Console& console, RunSettings& settings);
// MAXIT, NAME 8-14, VALUE 8-14, INDEX, W1, NPTS; uses MFIT and MTYPE.
void ASKCOEFFS(textio::Console& console, RunSettings& settings);

// Runs the three screens, then writes KOLA.CTL as a new file in the working
// folder. Returns nullopt when the file was written, else why it was not.
[[nodiscard]] std::optional<std::string> CREATECTL(textio::Console& console,
                                                   RunSettings& settings);

}  // namespace frontend

#endif  // KOLA_FRONTEND_CREATE_DIALOGUE_H_
