// PROPTABLE: the hydraulic functions of one coefficient set on a grid of
// effective saturations, as the "SOIL HYDRAULIC PROPERTIES" table of the
// report and as the retention and conductivity/diffusivity plot files.
#ifndef KOLA_MODELS_PROPTABLE_H_
#define KOLA_MODELS_PROPTABLE_H_

#include <string_view>
#include <vector>

#include "models/evalobs.h"
#include "models/parameter_set.h"
#include "textio/channels.h"
#include "textio/report.h"

namespace models {

// The two plot files; the driver gives real files, tests memory.
class PlotFiles {
 public:
  virtual ~PlotFiles() = default;
  // Opens (creates or truncates) a plot file; never null; errors kept in the
  // sink.
  virtual textio::RecordSink& open(std::string_view name) = 0;
  virtual void close(textio::RecordSink&) = 0;
};

// The table as values. Rows whose values cannot be represented are left
// out, like the rows outside the table's ranges.
struct PropertyTable {
  enum class Status {
    kRows,          // rows and the wet-end row
    kNTooSmall,     // n too small for MTYPE 1, 2 (the message shows n)
    kDomain,        // outside the functions' domains: see `domain`
    kTooFewPoints,  // NPTS below 3: header only
  };
  struct Row {
    double WC, P, LOGP, COND, LOGK, DIF, LOGD;
  };
  int MTYPE = 3;
  int METHOD = 1;
  Status status = Status::kRows;
  double n = 0.0;  // kNTooSmall
  EvalStatus domain = EvalStatus::kOk;
  std::vector<Row> rows;
  // The closing row: van Genuchten's wet end (WC, P 0, COND Ks, LOGK; no
  // LOGP, DIF, LOGD) or Brooks & Corey's air-entry point (every column),
  // which is left out when not representable.
  bool wet_end = false;
  bool air_entry = false;
  Row end{};
};

// The table of the NPTS-point grid for slots 8..14 of b.
[[nodiscard]] PropertyTable property_table(int MTYPE, const ParameterVector& b,
                                           int METHOD, int NPTS);

// Writes `table` as PROPTABLE does.
void write_property_table(std::string_view RETFILE, std::string_view CONFILE,
                          textio::Report& report, const PropertyTable& table,
                          PlotFiles& files);

// Writes the table header (both units), then either one message line to IOUT
// alone and nothing else (n too small for MTYPE 1, 2; a coefficient set
// outside the functions' domains, Ks included), or the rows of the NPTS-point
// grid and the closing row at the wet end, with the plot files RETFILE and
// CONFILE opened (RETFILE first), written and closed. Only slots 8..14 of b
// are read. Rows whose values cannot be represented are left out of all
// three outputs, like the rows outside the table's ranges. NPTS below 3
// gives the header and the message lines only; no plot file is opened.
void PROPTABLE(std::string_view RETFILE, std::string_view CONFILE,
               textio::Report& report, int MTYPE, const ParameterVector& b,
               int METHOD, int NPTS, PlotFiles& files);

}  // namespace models

#endif  // KOLA_MODELS_PROPTABLE_H_
