// Synthetic fit problems for the estimation tests: observations generated
// from known coefficients and prepared as the analysis run prepares them.
#ifndef KOLA_ESTIMATION_FIT_TEST_SUPPORT_H_
#define KOLA_ESTIMATION_FIT_TEST_SUPPORT_H_

#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "estimation/estimate.h"
#include "models/evalobs.h"
#include "textio/channels.h"
#include "textio/report.h"

namespace estimation::testing {

// WCR, WCS, Alpha, n, m, l, Ks.
using Coefficients = std::array<double, 7>;

inline const std::array<const char*, 7> kNames{
    "WCR  ", "WCS  ", "ALPHA", "N    ", "M    ", "L    ", "CONDS"};

struct Problem {
  models::ParameterSet params;
  models::ObservationSet obs;
  FitControls controls;
  textio::MemorySink sink;

  Problem() {
    for (int k = 1; k <= 7; ++k) params.name(k) = kNames[k - 1];
  }
  void start(const Coefficients& start, std::initializer_list<int> free) {
    for (int k = 1; k <= 7; ++k) {
      params.value(k) = start[k - 1];
      params.flag(k) = 0;
    }
    for (int k : free) params.flag(k) = 1;
  }
  FitResult fit() {
    textio::Report report(sink);
    return ESTIMATE(params, obs, controls, report);
  }
  // The records written so far, without their line ends.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    const std::string& t = sink.text();
    size_t from = 0;
    while (from < t.size()) {
      size_t end = t.find("\r\n", from);
      if (end == std::string::npos) end = t.size();
      out.push_back(t.substr(from, end - from));
      from = end + 2;
    }
    return out;
  }
};

// The model values of `truth` at x (NRET retention points first), with the
// conductivity or diffusivity of an odd METHOD; an even METHOD takes log10
// of it afterwards, as the data preparation does.
inline std::vector<double> synthetic_values(const Coefficients& truth,
                                            int MTYPE, int METHOD, int NRET,
                                            const std::vector<double>& x) {
  models::ParameterVector v{};
  for (int k = 1; k <= 7; ++k) v[models::slot_of(k)] = truth[k - 1];
  const int odd = METHOD % 2 == 0 ? METHOD - 1 : METHOD;
  std::vector<double> f(x.size());
  const models::EvalStatus st = models::EVALOBS(
      v, f, x, NRET, int(x.size()), MTYPE, odd, std::array<int, 7>{});
  if (st != models::EvalStatus::kOk) return {};
  if (METHOD % 2 == 0) {
    for (size_t i = size_t(NRET); i < f.size(); ++i) f[i] = std::log10(f[i]);
  }
  return f;
}

// Fills the observations with synthetic data from `truth`: retention at the
// heads, then K/D data at `kd_x` (heads or water contents, by METHOD), with
// weights 1 and the K/D weights scaled by W2 = SR / SK, W1 = 1.
inline bool set_synthetic(models::ObservationSet& obs,
                          const Coefficients& truth, int MTYPE, int METHOD,
                          const std::vector<double>& heads,
                          const std::vector<double>& kd_x) {
  std::vector<double> x = heads;
  x.insert(x.end(), kd_x.begin(), kd_x.end());
  const int NRET = int(heads.size());
  const std::vector<double> y = synthetic_values(truth, MTYPE, METHOD, NRET, x);
  if (y.size() != x.size()) return false;
  obs.NOBS = int(x.size());
  obs.NRET = NRET;
  double SR = 0.0, SK = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    obs.X[i] = x[i];
    obs.Y[i] = y[i];
    obs.W[i] = 1.0;
    (int(i) < NRET ? SR : SK) += std::fabs(y[i]);
  }
  if (!kd_x.empty() && NRET > 0) {
    const double W2 = (SR / NRET) / (SK / double(kd_x.size()));
    for (size_t i = size_t(NRET); i < x.size(); ++i) obs.W[i] = W2 * obs.W[i];
  }
  return true;
}

inline const std::vector<double> kHeads{1.0,   5.0,    10.0,   20.0,
                                        40.0,  70.0,   100.0,  200.0,
                                        400.0, 1000.0, 3000.0, 15000.0};

}  // namespace estimation::testing

#endif  // KOLA_ESTIMATION_FIT_TEST_SUPPORT_H_
