// The observed data file: a title record, then records X Y W in free form;
// retention records first, a record with a negative X as the separator, then
// the conductivity or diffusivity records.
#ifndef KOLA_CLASSIC_DATA_FILE_H_
#define KOLA_CLASSIC_DATA_FILE_H_

#include <string>

#include "models/observations.h"
#include "textio/reading.h"

namespace classic {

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
// drops a partly read observation. Without a separator (or with one before
// every observation) every observation counts as retention: NRET = NOBS. On
// kMalformed the set is left as far as it was read; the caller runs nothing.
[[nodiscard]] DataFileRead read_observations(textio::LineSource& source,
                                             models::ObservationSet& obs);

}  // namespace classic

#endif  // KOLA_CLASSIC_DATA_FILE_H_
