// The observed data of a run: reading the data file, the table of initial
// values, and the preparation (clamps, default weights, logarithms,
// compaction of K/D-only data, the balancing weights W1, W2, W12) with its
// observed-data and weights tables.
#ifndef KOLA_DRIVER_OBSERVATIONS_H_
#define KOLA_DRIVER_OBSERVATIONS_H_

#include <string>

#include "frontend/run_settings.h"
#include "models/observations.h"
#include "models/parameter_set.h"
#include "textio/reading.h"
#include "textio/report.h"

namespace driver {

// Data records (observations and separators together) read from one file.
inline constexpr int kMaxDataRecords = 10000;

struct DataFileRead {
  enum class Status { kRead, kMalformed };
  Status status = Status::kRead;
  // A further readable record was left unread after kMaxDataRecords.
  bool records_beyond = false;
  long line = 0;     // kMalformed: number of the offending line
  std::string text;  // kMalformed: that line as found
};

// Reads the title record and up to kMaxDataRecords records X, Y, W in free
// form. A value left out (null or slash) keeps what the previous record gave
// it. Fills NOBS, NRET, X, Y, W; end of file ends the reading normally and
// drops a partly read observation. On kMalformed the set is left as far as it
// was read; the caller runs nothing.
[[nodiscard]] DataFileRead read_observations(textio::LineSource& source,
                                             models::ObservationSet& obs);

// The table of initial values: the coefficients as adjusted for the run, and
// their fit flags (all 0 when there are no observations).
void write_initial_values(textio::Report& report,
                          const models::ParameterSet& params, int NOBS);

enum class Preparation {
  kPrepared,
  kNoLogarithm,      // a K/D value <= 0 under a log fit; abandon line written
  kNothingToWeight,  // K/D data whose |W*Y| are all 0; abandon line written
};

// Prepares the observations in place (NOBS > 0) and writes the observed-data
// tables (POBS) and, when MAXIT is not 0 and MFIT is not 1, the weights block;
// scales the K/D weights by W12. May set W1 to 1.0 in the settings. The
// abandon lines go to IOUT alone.
[[nodiscard]] Preparation prepare_observations(textio::Report& report,
                                               models::ObservationSet& obs,
                                               frontend::RunSettings& settings,
                                               int log_flag);

}  // namespace driver

#endif  // KOLA_DRIVER_OBSERVATIONS_H_
