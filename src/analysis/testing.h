// Problems for the analysis tests: synthetic soils whose observations are
// the model's own values at known coefficients, with a fixed-seed noise.
#ifndef KOLA_ANALYSIS_TESTING_H_
#define KOLA_ANALYSIS_TESTING_H_

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "models/evalobs.h"

namespace analysis::testing {

inline const std::array<const char*, 7> kNames{
    "WCR  ", "WCS  ", "ALPHA", "N    ", "M    ", "L    ", "CONDS"};

// WCR, WCS, Alpha, n, m, l, Ks.
using Values = std::array<double, 7>;

class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed) {}
  double next() {  // in [-0.5, 0.5)
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state_ >> 11) / double(1ULL << 53) - 0.5;
  }

 private:
  std::uint64_t state_;
};

// `points` retention and `points` K/D observations of the soil `truth`
// under MTYPE and METHOD (K/D against heads for METHOD 3, 4, else against
// water contents), relative noise `noise`; the problem starts at `start`
// with the coefficients `free` (1-based numbers) free.
inline Problem synthetic(int MTYPE, int METHOD, int MFIT, const Values& truth,
                         const Values& start, std::initializer_list<int> free,
                         int points, double noise, std::uint64_t seed) {
  Problem p;
  models::ParameterVector b{};
  for (int k = 1; k <= 7; ++k) b[models::slot_of(k)] = truth[size_t(k - 1)];
  const bool heads = METHOD == 3 || METHOD == 4;
  std::vector<double> x(size_t(2 * points)), f(size_t(2 * points));
  for (int i = 0; i < points; ++i) {
    const double h = std::pow(10.0, -0.5 + 4.7 * i / std::max(1, points - 1));
    x[size_t(i)] = h;
    const double theta =
        truth[0] + (truth[1] - truth[0]) * (0.98 - 0.96 * i / std::max(1, points - 1));
    x[size_t(points + i)] = heads ? h : theta;
  }
  const std::array<int, 7> none{};
  // The plain K or D; a log METHOD takes its logarithm in the preparation.
  const int plain = METHOD % 2 == 0 ? METHOD - 1 : METHOD;
  if (models::EVALOBS(b, f, x, points, 2 * points, MTYPE, plain, none) !=
      models::EvalStatus::kOk) {
    return p;
  }
  Noise rnd(seed);
  for (int i = 0; i < points; ++i) {
    p.retention.push_back(
        {x[size_t(i)], f[size_t(i)] * (1.0 + noise * rnd.next()), 1.0});
  }
  for (int i = points; i < 2 * points; ++i) {
    p.kd.push_back(
        {x[size_t(i)], f[size_t(i)] * (1.0 + 10 * noise * rnd.next()), 1.0});
  }
  p.MTYPE = MTYPE;
  p.METHOD = METHOD;
  p.MFIT = MFIT;
  for (int k = 1; k <= 7; ++k) {
    p.coefficients[size_t(k - 1)] = {kNames[size_t(k - 1)], start[size_t(k - 1)],
                                     false};
  }
  for (int k : free) p.coefficients[size_t(k - 1)].free = true;
  p.W1 = 1.0;
  p.MAXIT = 60;
  p.KITER = 3;
  p.NPTS = 12;
  p.property_table = true;
  return p;
}

// Every value of an analysis as text, doubles in hexadecimal, so that two
// analyses are equal bit for bit exactly when their texts are.
inline std::string fingerprint(const Analysis& a) {
  std::string out;
  auto num = [&](double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::hex);
    out.append(buf, r.ptr);
    out += ' ';
  };
  auto integer = [&](long v) { out += std::to_string(v) + ' '; };
  integer(int(a.outcome));
  integer(int(a.abandon_reason));
  integer(int(a.model_status));
  integer(a.abandon_observation);
  num(a.abandon_value);
  out += a.abandon_line + '|';
  for (int v : {a.MTYPE, a.METHOD, a.MFIT, a.MAXIT, int(a.property_table),
                int(a.log_transformed), a.free_list_written, a.NOBS, a.NRET,
                a.NIT, int(a.converged), a.NFREE, a.evaluations,
                int(a.weights_computed), int(a.has_fitted)})
    integer(v);
  for (const models::ParameterSet* p : {&a.initial, &a.parameters}) {
    for (size_t i = 0; i < 14; ++i) {
      out += p->NAME[i] + '|';
      num(p->VALUE[i]);
    }
    for (int f : p->INDEX) integer(f);
  }
  num(a.W1);
  num(a.W2);
  num(a.W12);
  num(a.SSQ);
  for (const SettingChange& c : a.changes) {
    out += c.item + '|' + c.why + '|';
    integer(c.coefficient);
    num(c.before);
    num(c.after);
  }
  for (const auto* v : {&a.X, &a.Y, &a.W})
    for (double d : *v) num(d);
  for (const auto* rows : {&a.prepared_retention, &a.prepared_kd})
    for (const PreparedRow& r : *rows) {
      integer(r.number);
      num(r.x);
      num(r.y);
      num(r.w);
    }
  for (const estimation::LogEntry& e : a.log) {
    integer(int(e.kind));
    integer(e.block);
    integer(e.NIT);
    num(e.SSQ);
    for (int j = 0; j < e.NFREE; ++j) num(e.b[size_t(j)]);
    num(e.value);
  }
  for (double v : a.values) num(v);
  for (const Estimate& e : a.estimates) {
    integer(e.coefficient);
    integer(int(e.defined));
    for (double v : {e.value, e.se, e.t, e.lower, e.upper}) num(v);
  }
  for (const auto& row : a.correlation)
    for (double v : row) num(v);
  num(a.RSQUARED.value_or(-1.0));
  for (const auto* rows : {&a.fitted_retention, &a.fitted_kd})
    for (const FittedRow& r : *rows) {
      integer(r.number);
      for (double v : {r.x, r.y, r.f, r.r, r.w}) num(v);
    }
  for (double v : {a.sums.retention, a.sums.retention_weighted, a.sums.kd,
                   a.sums.kd_weighted})
    num(v);
  if (a.table) {
    integer(int(a.table->status));
    for (const models::PropertyTable::Row& r : a.table->rows)
      for (double v : {r.WC, r.P, r.LOGP, r.COND, r.LOGK, r.DIF, r.LOGD}) num(v);
    integer(int(a.table->wet_end) + 2 * int(a.table->air_entry));
  }
  return out;
}

}  // namespace analysis::testing

#endif  // KOLA_ANALYSIS_TESTING_H_
