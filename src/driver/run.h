// One analysis run, from the settings in memory to the closed report, and
// the program's main loop around the front end.
#ifndef KOLA_DRIVER_RUN_H_
#define KOLA_DRIVER_RUN_H_

#include "frontend/frontend.h"
#include "frontend/run_settings.h"
#include "models/observations.h"
#include "textio/channels.h"
#include "textio/units.h"

namespace driver {

// How a run ended; the console has been told of every outcome but kFinished
// and kAbandoned, which leave their trace in the report.
enum class RunOutcome {
  kFinished,       // the report is complete and closed
  kAbandoned,      // the report ends at its abandon line and END OF PROBLEM
  kMissingData,    // the data file is marked missing or has vanished
  kNameCollision,  // one name is given to two files
  kUnreadable,     // a data record is not a record of numbers
  kCannotWrite,    // a report or plot file could not be written
};

// One run (after the front end returned for option 2). Changes the settings
// as the run does; rebuilds `obs`.
// The data file is read from the working folder; the report and plot files
// go to `units` (7, and 8 when the report goes to both; 5 and 6), which are
// closed at the end of the run.
RunOutcome run_analysis(textio::Console& console, textio::Units& units,
                        frontend::RunSettings& settings,
                        models::ObservationSet& obs);

// The main loop: the front end, then a run, for ever. Ends only by the
// exceptions of the front end's quit options or of a read that cannot go on.
[[noreturn]] void run_program(frontend::Devices& front, textio::Units& units);

}  // namespace driver

#endif  // KOLA_DRIVER_RUN_H_
