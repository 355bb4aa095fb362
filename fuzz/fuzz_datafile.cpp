// Reading an observed data file and preparing it, for every METHOD and MFIT.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "classic/data_file.h"
#include "classic/problem.h"
#include "classic/report.h"
#include "fuzz_support.h"
#include "textio/channels.h"

// Draws the settings from the input and the file text from what is left, then carries accepted
// observations through preparation into a report in memory. A broken count, or a NaN or infinity
// in that report, aborts, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  classic::RunSettings settings;
  settings.METHOD = 1 + in.pick(6);
  settings.MFIT = in.pick(3);
  settings.POBS = in.pick(3);
  settings.MAXIT = in.pick(3);
  settings.W1 = in.real();

  // Static, so one allocation serves every input.
  static auto obs = std::make_unique<models::ObservationSet>();
  textio::MemoryLines lines(in.rest(), "DATA.DAT");
  const classic::DataFileRead read = classic::read_observations(lines, *obs);
  // Checked before the status, so the counts must hold even after a failed read.
  if (obs->NRET < 0 || obs->NRET > obs->NOBS ||
      obs->NOBS > models::ObservationSet::kCapacity)
    std::abort();
  if (read.status != classic::DataFileRead::Status::kRead || obs->NOBS == 0) return 0;

  textio::MemorySink sink;
  textio::Report report(sink);
  classic::write_initial_values(report, settings.params, obs->NOBS);
  const analysis::Analysis a =
      analysis::prepare(classic::problem_of(settings, *obs));
  classic::write_observed_data(report, a, settings.POBS);
  if (fuzz::has_nan_or_inf(sink.text())) std::abort();
  return 0;
}
