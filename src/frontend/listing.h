// The three listing screens of the control file and the item-change dialogue.
#ifndef KOLA_FRONTEND_LISTING_H_
#define KOLA_FRONTEND_LISTING_H_

#include "frontend/run_settings.h"
#include "textio/channels.h"

namespace frontend {

// Each clears the screen and lists its items. LIST1 first marks a data file
// that does not exist: INFILE becomes "*MISSING*". LIST3 with MFIT 3 sets
// MAXIT and the seven fit flags to 0 in the settings.
void LIST1(textio::Console& console, RunSettings& settings);  // items [1]-[6]
void LIST2(textio::Console& console, RunSettings& settings);  // items [7]-[11]
void LIST3(textio::Console& console, RunSettings& settings);  // items [12]-[17]

// Asks for an item number and changes that item; returns the item number,
// 0 for an empty answer (go on to the next screen). Any other number means:
// list the screen again (also after a refused number answered with N).
// Items 13-15 open the coefficient tables. A value the control file cannot
// hold is refused like any other out-of-range answer. Throws
// textio::FatalInput (exit code 1) when the keyboard input ends.
int CHANGEITEM(textio::Console& console, RunSettings& settings);

}  // namespace frontend

#endif  // KOLA_FRONTEND_LISTING_H_
