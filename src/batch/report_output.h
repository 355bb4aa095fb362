// The classic report of one fitted or abandoned sample (--report DIR): the
// report kola writes for the same run, with KITER 1, NPTS 50, POBS 1, the
// sample id as TITLE and the coefficient names WCR, WCS, ALPHA, N, M, L,
// CONDS. The two plot files are not written; --table holds their data.
#ifndef KOLA_BATCH_REPORT_OUTPUT_H_
#define KOLA_BATCH_REPORT_OUTPUT_H_

#include <string>

#include "batch/fit.h"
#include "classic/run_settings.h"

namespace batch {

// The settings of the sample's run as KOLA.CTL would hold them.
[[nodiscard]] classic::RunSettings run_settings_of(
    const std::string& id, const analysis::Problem& problem);

// The report's bytes (CR LF line ends, as kola writes them); empty for a
// sample without an analysis (skipped).
[[nodiscard]] std::string sample_report(const SampleFit& fit);
// The same with another TITLE (at most 60 characters are kept) and POBS.
[[nodiscard]] std::string sample_report(const SampleFit& fit,
                                        const std::string& title, int POBS);

}  // namespace batch

#endif  // KOLA_BATCH_REPORT_OUTPUT_H_
