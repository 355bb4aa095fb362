/*
 * Rebuilds classic run settings from a sample's analysis problem and lets the classic report
 * writer print them with the results into memory. The writer also wants somewhere to put plot
 * records, so it gets a sink that discards them.
 */
#include "batch/report_output.h"

#include "classic/report.h"
#include "textio/channels.h"
#include "textio/report.h"

namespace batch {
namespace {

// Plot files whose records go nowhere.
class NoPlotFiles final : public models::PlotFiles {
 public:
  textio::RecordSink& open(std::string_view) override {
    sink_.clear();
    return sink_;
  }
  void close(textio::RecordSink&) override { sink_.clear(); }

 private:
  textio::MemorySink sink_;
};

std::string padded(std::string text, std::size_t length) {
  // resize cuts as well as fills, so the result has exactly `length` characters: "WCR" at 5 gets
  // two blanks.
  text.resize(length, ' ');
  return text;
}

}  // namespace

classic::RunSettings run_settings_of(const std::string& id,
                                     const analysis::Problem& p) {
  classic::RunSettings s;
  s.TITLE = padded(id.substr(0, 60), 60);
  s.MTYPE = p.MTYPE;
  s.METHOD = p.METHOD;
  s.MFIT = p.MFIT;
  s.POBS = 1;
  s.PALL = p.property_table ? 1 : 0;
  s.KITER = p.KITER;
  s.MAXIT = p.MAXIT;
  // The settings count coefficients from 1, the problem's container from 0.
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const analysis::Coefficient& c = p.coefficients[size_t(k - 1)];
    s.params.name(k) = padded(c.name, 5);
    s.params.value(k) = c.value;
    s.params.flag(k) = c.free ? 1 : 0;
  }
  s.W1 = p.W1;
  s.NPTS = p.NPTS;
  return s;
}

std::string sample_report(const SampleFit& fit) {
  return sample_report(fit, fit.id, 1);
}

std::string sample_report(const SampleFit& fit, const std::string& title,
                          int POBS) {
  // A sample that was never analysed has nothing to report, and both pointers are needed below.
  if (!fit.analysis || !fit.problem) return {};
  const analysis::Problem& p = *fit.problem;
  classic::RunSettings settings = run_settings_of(title, p);
  // Replaces the 1 that run_settings_of sets.
  settings.POBS = POBS;
  textio::MemorySink sink;
  textio::Report report(sink);
  NoPlotFiles plots;
  const int NOBS = int(p.retention.size() + p.kd.size());
  classic::write_report(report, settings, *fit.analysis, {NOBS, false}, plots);
  return sink.text();
}

}  // namespace batch
