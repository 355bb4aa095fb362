// Problems for the analysis tests: the real soils of examples/soils, and
// synthetic soils whose observations are the model's own values.
#ifndef KOLA_ANALYSIS_ANALYSIS_TEST_SUPPORT_H_
#define KOLA_ANALYSIS_ANALYSIS_TEST_SUPPORT_H_

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "models/evalobs.h"

namespace analysis::testing {

inline constexpr std::array<const char*, 7> kNames{
    "WCR  ", "WCS  ", "ALPHA", "N    ", "M    ", "L    ", "CONDS"};

// Settings and coefficients; `free` holds one '1' or '0' per coefficient
// (WCR, WCS, Alpha, n, m, l, Ks). Every value starts at 0.5.
inline Problem settings(int MTYPE, int METHOD, int MFIT, std::string_view free,
                        int MAXIT = 100) {
  Problem p;
  p.MTYPE = MTYPE;
  p.METHOD = METHOD;
  p.MFIT = MFIT;
  p.MAXIT = MAXIT;
  p.KITER = 1;
  for (int k = 0; k < 7; ++k) {
    p.coefficients[size_t(k)] = {kNames[size_t(k)], 0.5,
                                 free[size_t(k)] == '1'};
  }
  return p;
}

// The observed data file examples/soils/<folder>/<file>: a title, then
// X Y W records, retention first, a negative X before the K/D records.
// Empty observations when the file cannot be read.
inline Problem soil(const std::string& folder, const std::string& file,
                    Problem p) {
  std::ifstream in(std::string(KOLA_SOURCE_DIR) + "/examples/soils/" + folder +
                   "/" + file);
  std::string title;
  if (!std::getline(in, title)) return p;
  bool kd = false;
  double x, y, w;
  while (in >> x >> y >> w) {
    if (x < 0.0) {
      kd = true;
      continue;
    }
    (kd ? p.kd : p.retention).push_back({x, y, w});
  }
  return p;
}

// WCR, WCS, Alpha, n, m, l, Ks.
using Truth = std::array<double, 7>;

// The model values of `truth` at x: water contents (retention) or K or D
// by METHOD (the odd METHOD of a log pair: the data are not logarithms).
inline std::vector<double> model_values(const Truth& truth, int MTYPE,
                                        int METHOD, bool retention,
                                        const std::vector<double>& x) {
  models::ParameterVector b{};
  for (int k = 1; k <= 7; ++k) b[size_t(models::slot_of(k))] = truth[size_t(k - 1)];
  std::vector<double> f(x.size());
  const int odd = METHOD % 2 == 0 ? METHOD - 1 : METHOD;
  const int n = int(x.size());
  if (models::EVALOBS(b, f, x, retention ? n : 0, n, MTYPE, odd,
                      std::array<int, 7>{}) != models::EvalStatus::kOk) {
    return {};
  }
  return f;
}

inline std::vector<Observation> observations(const std::vector<double>& x,
                                             const std::vector<double>& y) {
  std::vector<Observation> out;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    out.push_back({x[i], y[i], 1.0});
  }
  return out;
}

inline const std::vector<double> kHeads{1.0,   3.0,   10.0,   30.0,
                                        60.0,  100.0, 200.0,  500.0,
                                        1000.0, 3000.0, 15000.0};

}  // namespace analysis::testing

#endif  // KOLA_ANALYSIS_ANALYSIS_TEST_SUPPORT_H_
