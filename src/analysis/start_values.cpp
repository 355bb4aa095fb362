#include "analysis/start_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/start_profile.h"
#include "models/evalobs.h"
#include "models/hydraulic.h"

namespace analysis {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Heads at or below this are the saturated h = 0 records as prepared.
constexpr double kZeroHead = 1e-5;

}  // namespace

namespace start_detail {
namespace {

// A K/D value on the log scale at the evaluation's limit does not move
// with Ks: it stays out of the linear estimate.
constexpr double kLogLimit = 30.0;
constexpr double kLargestLogKs = 60.0;
// With D(theta) data, theta_s stays this far above the wettest of them.
constexpr double kAboveWettestD = 0.005;
// theta_s stays at least this far above theta_r in the linear solves.
constexpr double kLeastSpan = 1e-3;
// l is kept in [-kLargestL, kLargestL] and kLeastL away from 0, outside
// the EXPO rule's band of 0.001.
constexpr double kLargestL = 10.0;
constexpr double kLeastL = 0.01;
constexpr std::array<int, 7> kNoIndex{};

std::string number_text(double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x,
                               std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// y ~ a p + b q in weighted least squares, a and b free or held.
struct Normal {
  double pp = 0.0, pq = 0.0, qq = 0.0, py = 0.0, qy = 0.0;
  int count = 0;
  void add(double ww, double p, double q, double y) {
    pp += ww * p * p;
    pq += ww * p * q;
    qq += ww * q * q;
    py += ww * p * y;
    qy += ww * q * y;
    ++count;
  }
};

void solve2(const Normal& s, bool free_a, bool free_b, double& a, double& b) {
  if (free_a && free_b) {
    const double det = s.pp * s.qq - s.pq * s.pq;
    // Nearly parallel columns (all points saturated, say): b alone.
    if (det > 1e-12 * s.pp * s.qq) {
      a = (s.py * s.qq - s.qy * s.pq) / det;
      b = (s.pp * s.qy - s.pq * s.py) / det;
      return;
    }
    free_a = false;
  }
  if (free_a && s.pp > 0.0) a = (s.py - b * s.pq) / s.pp;
  if (free_b && s.qq > 0.0) b = (s.qy - a * s.pq) / s.qq;
}

}  // namespace

bool Profile::init(const Problem& problem, bool thin) {
  auto finite = [&](const std::vector<Observation>& group,
                    const char* what) {
    for (size_t i = 0; i < group.size(); ++i) {
      const Observation& o = group[i];
      if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.w)) {
        code = kStartNotFinite;
        reason = std::string(what) + " observation " + std::to_string(i + 1) +
                 " holds a value that is not a finite number.";
        return false;
      }
    }
    return true;
  };
  if (!finite(problem.retention, "Retention") ||
      !finite(problem.kd, "K/D")) {
    return false;
  }

  Problem p = problem;
  p.MAXIT = std::max(1, p.MAXIT);  // so that the weights are balanced
  p.property_table = false;
  const Analysis a = prepare(p);
  if (a.outcome == Outcome::kAbandoned) {
    code = kStartPreparation;
    switch (a.abandon_reason) {
      case AbandonReason::kNoLogarithm: {
        // The report numbers it among all observations; here the K/D row.
        size_t row = 0;
        while (row + 1 < problem.kd.size() && problem.kd[row].y > 0.0) ++row;
        reason = "K/D observation " + std::to_string(row + 1) +
                 " has the value " + number_text(a.abandon_value) +
                 ", which a fit on the logarithm cannot take.";
        break;
      }
      case AbandonReason::kNothingToWeight:
        reason =
            "The K/D values are all 0 on the scale fitted, so the weights "
            "cannot be balanced.";
        break;
      default:
        reason = "The data preparation abandons the run.";
        break;
    }
    return false;
  }
  MTYPE = a.MTYPE;
  METHOD = a.METHOD;
  MFIT = a.MFIT;
  log_flag = a.log_transformed;
  JT = models::theory_index(MTYPE);
  for (int k = 1; k <= kCoefficients; ++k) {
    free[size_t(k - 1)] = a.initial.flag(k) != 0;
    given[size_t(k - 1)] = a.initial.value(k);
  }
  NRET = MFIT == 2 ? 0 : a.NRET;
  NFIT = MFIT == 1 ? NRET : a.NOBS;
  if (MFIT == 3 || NFIT == 0) {
    code = kStartNoObservations;
    reason = "There are no observations to fit.";
    return false;
  }
  n_floor = MTYPE == 1 || MTYPE == 3   ? 1.05
            : MTYPE == 2 || MTYPE == 4 ? 2.05
                                       : static_cast<double>(0.005f);
  // Brooks and Corey's n -> 0 is a smooth limit down to about 1e-5; below,
  // the evaluation's Se >= 0.999999 limit turns points saturated, and a
  // profile end there puts alpha where the iteration, coming down from
  // 0.005 with alpha nearly held, does not find the best. The profile stays
  // clear of it.
  n_least = MTYPE == 1 || MTYPE == 3   ? 1.005
            : MTYPE == 2 || MTYPE == 4 ? 2.005
                                       : 1e-4;

  nonlinear.clear();
  const bool theta_based_kd_only =
      MFIT == 2 && METHOD != 3 && METHOD != 4;
  // K(h) data alone do not use theta_r and theta_s, and the run fixes
  // them; where the user left them free, values the evaluation accepts.
  if (MFIT == 2 && !theta_based_kd_only && !(given[kWcs - 1] > given[kWcr - 1])) {
    if (problem.coefficients[kWcr - 1].free) given[kWcr - 1] = 0.0;
    if (problem.coefficients[kWcs - 1].free) {
      given[kWcs - 1] = std::max(given[kWcr - 1], 0.0) + 1.0;
    }
  }
  for (int k : {kWcr, kWcs, kAlpha, kN, kM}) {
    if (!free[size_t(k - 1)]) continue;
    if ((k == kWcr || k == kWcs) && !theta_based_kd_only) continue;
    nonlinear.push_back(k);
  }

  // Each group thinned evenly to kProfilePoints, its weights raised so that
  // its share of the sum of squares stays as it was.
  X_.clear();
  Y_.clear();
  W_.clear();
  int kept_ret = 0;
  auto take = [&](int first, int count) {
    const int keep = thin ? std::min(count, kProfilePoints) : count;
    const double scale = std::sqrt(double(count) / double(std::max(keep, 1)));
    for (int j = 0; j < keep; ++j) {
      const int i = first + int((long long)j * count / keep);
      X_.push_back(a.X[size_t(i)]);
      Y_.push_back(a.Y[size_t(i)]);
      W_.push_back(a.W[size_t(i)] * scale);
    }
    return keep;
  };
  kept_ret = take(0, NRET);
  const int kept_kd = take(NRET, NFIT - NRET);
  thinned = kept_ret + kept_kd < NFIT;
  kd_wettest = -kInf;
  kd_driest = kInf;
  for (int i = kept_ret; i < kept_ret + kept_kd; ++i) {
    kd_wettest = std::max(kd_wettest, X_[size_t(i)]);
    kd_driest = std::min(kd_driest, X_[size_t(i)]);
  }
  NRET = kept_ret;
  NFIT = kept_ret + kept_kd;
  return true;
}

bool Profile::evaluate(const CoefficientValues& v, int first, int count,
                       int method, std::vector<double>& out) {
  models::ParameterVector b{};
  for (int k = 1; k <= kCoefficients; ++k) b[models::slot_of(k)] = v[k - 1];
  out.resize(size_t(count));
  const int nret = first < NRET ? std::min(count, NRET - first) : 0;
  return models::EVALOBS(b, out,
                         std::span<const double>(X_).subspan(size_t(first),
                                                             size_t(count)),
                         nret, count, MTYPE, method,
                         kNoIndex) == models::EvalStatus::kOk;
}

double Profile::ssq(const CoefficientValues& v) {
  if (!evaluate(v, 0, NFIT, METHOD, F_)) return kInf;
  double S = 0.0;
  for (int i = 0; i < NFIT; ++i) {
    const double r = W_[size_t(i)] * (Y_[size_t(i)] - F_[size_t(i)]);
    S += r * r;
  }
  return std::isfinite(S) ? S : kInf;
}

std::vector<double> Profile::curve_heads() const {
  std::vector<double> heads;
  const int last = MFIT == 2 ? NFIT : NRET;
  for (int i = 0; i < last; ++i) {
    const double h = X_[size_t(i)];
    if (h > 10.0 * kZeroHead) heads.push_back(h);
  }
  std::sort(heads.begin(), heads.end());
  heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
  if (heads.empty()) heads.push_back(1.0);
  return heads;
}

void Profile::tie_m(CoefficientValues& v) const {
  const double n = v[kN - 1];
  if (MTYPE == 3) v[kM - 1] = 1.0 - 1.0 / n;
  if (MTYPE == 4) v[kM - 1] = 1.0 - 2.0 / n;
  if (MTYPE >= 5) v[kM - 1] = 1.0;
}

void Profile::set_n(CoefficientValues& v, double n) const {
  v[kN - 1] = n;
  if (MTYPE <= 2 && free[kM - 1]) v[kM - 1] = 1.0 - JT / n;
  tie_m(v);
}

void Profile::settle(CoefficientValues& v) const {
  if (free[kN - 1]) v[kN - 1] = std::max(v[kN - 1], n_floor);
  if (free[kM - 1] && !(v[kM - 1] > 0.0)) v[kM - 1] = 1.0 - JT / v[kN - 1];
  tie_m(v);
  if (free[kWcr - 1] && v[kWcr - 1] < kThetaRStart) {
    v[kWcr - 1] = std::min(kThetaRStart, 0.5 * v[kWcs - 1]);
  }
  if (free[kL - 1] && std::fabs(v[kL - 1]) < kLeastL) {
    v[kL - 1] = std::signbit(v[kL - 1]) ? -kLeastL : kLeastL;
  }
}

void Profile::solve_retention(CoefficientValues& v) {
  const bool fa = free[kWcr - 1];
  const bool fb = free[kWcs - 1];
  if (MFIT == 2 || NRET == 0 || !(fa || fb)) return;
  CoefficientValues u = v;
  u[kWcr - 1] = 0.0;
  u[kWcs - 1] = 1.0;
  if (!evaluate(u, 0, NRET, METHOD, F_)) return;
  Normal s;
  for (int i = 0; i < NRET; ++i) {
    const double Se = F_[size_t(i)];
    const double w = W_[size_t(i)];
    s.add(w * w, 1.0 - Se, Se, Y_[size_t(i)]);
  }
  double a = v[kWcr - 1];
  double b = v[kWcs - 1];
  solve2(s, fa, fb, a, b);
  if (fa && a < 0.0) {
    a = 0.0;
    if (fb && s.qq > 0.0) b = s.qy / s.qq;
  }
  if (!(b - a >= kLeastSpan)) {
    if (fb) {
      b = a + kLeastSpan;
    } else {
      a = b > 2.0 * kLeastSpan ? b - kLeastSpan : 0.5 * b;
    }
  }
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  // D(theta) grows without bound towards saturation (the evaluation holds
  // log10 D at 30 there): theta_s at or below a D record's water content
  // leaves the fit on that flat top. Then it is put a little above the
  // wettest D record.
  if (fb && (METHOD == 5 || METHOD == 6) && NFIT > NRET) {
    double wettest = -kInf;
    for (int i = NRET; i < NFIT; ++i) wettest = std::max(wettest, X_[size_t(i)]);
    if (b <= wettest) {
      b = wettest + kAboveWettestD;
      if (fa && s.pp > 0.0) a = std::clamp((s.py - b * s.pq) / s.pp, 0.0, b - kLeastSpan);
    }
  }
  if (fa) v[kWcr - 1] = a;
  if (fb) v[kWcs - 1] = b;
}

void Profile::solve_kd(CoefficientValues& v, bool solve_l) {
  const int nk = NFIT - NRET;
  const bool fk = free[kKs - 1];
  const bool fl = free[kL - 1] && solve_l;
  if (MFIT == 1 || nk == 0 || !(fk || fl) || METHOD < 1 || METHOD > 6) {
    return;
  }
  const int log_method = log_flag ? METHOD : METHOD + 1;
  CoefficientValues u = v;
  double LKS = v[kKs - 1] > 0.0 ? std::log10(v[kKs - 1]) : 0.0;
  double l = v[kL - 1];
  // The points at the evaluation's floor or ceiling (log10 K or D at -30,
  // 30) do not move with Ks, and which they are depends on Ks itself: the
  // estimate is taken at Ks 1, then again at the Ks found while that set
  // changes.
  double at_lks = fk ? 0.0 : LKS;
  std::vector<char> inside(size_t(nk), 2), was;
  for (int round = 0; round < 4; ++round) {
    u[kKs - 1] = std::pow(10.0, at_lks);
    if (fl) u[kL - 1] = 0.0;
    if (!evaluate(u, NRET, nk, log_method, F_)) return;
    if (fl) {
      u[kL - 1] = 1.0;
      if (!evaluate(u, NRET, nk, log_method, G_)) return;
    }
    Normal s;
    double largest = -kInf;
    was = inside;
    for (int i = 0; i < nk; ++i) {
      inside[size_t(i)] = 0;
      const double y = Y_[size_t(NRET + i)];
      double yl = y;
      if (!log_flag) {
        if (!(y > 0.0)) continue;
        yl = std::log10(y);
      }
      largest = std::max(largest, yl);
      const double f = F_[size_t(i)];
      if (!(f > -kLogLimit + 1e-9 && f < kLogLimit - 1e-9)) continue;
      inside[size_t(i)] = 1;
      const double f0 = f - at_lks;
      // The weights of a linear-scale fit do not carry over to the logs.
      const double w = log_flag ? W_[size_t(NRET + i)] : 1.0;
      s.add(w * w, 1.0, fl ? G_[size_t(i)] - f : 0.0, yl - f0);
    }
    if (s.count == 0) {
      if (fk && std::isfinite(largest) && round == 0) LKS = largest;
    } else {
      solve2(s, fk, fl, LKS, l);
      if (fl) {
        if (!std::isfinite(l)) l = 0.5;
        l = std::clamp(l, -kLargestL, kLargestL);
        if (std::fabs(l) < kLeastL) l = std::signbit(l) ? -kLeastL : kLeastL;
        if (fk && s.pp > 0.0) LKS = (s.py - l * s.pq) / s.pp;
      }
    }
    if (!fk || !std::isfinite(LKS) || inside == was) break;
    at_lks = std::clamp(LKS, -kLargestLogKs, kLargestLogKs);
  }
  if (!std::isfinite(LKS)) LKS = 0.0;
  // The power law of the dry end can put log10 Ks beyond 30.
  LKS = std::clamp(LKS, -kLargestLogKs, kLargestLogKs);
  double Ks = std::pow(10.0, LKS);
  if (!log_flag && fk) {
    // On the linear scale the least-squares Ks given the shape.
    u = v;
    u[kKs - 1] = 1.0;
    u[kL - 1] = fl ? l : v[kL - 1];
    if (evaluate(u, NRET, nk, METHOD, F_)) {
      double yk = 0.0, kk = 0.0;
      for (int i = 0; i < nk; ++i) {
        const double w = W_[size_t(NRET + i)];
        const double k = F_[size_t(i)];
        yk += w * w * Y_[size_t(NRET + i)] * k;
        kk += w * w * k * k;
      }
      const double linear = yk / kk;
      if (linear > 0.0 && std::isfinite(linear)) Ks = linear;
    }
  }
  if (fk) v[kKs - 1] = Ks;
  if (fl) v[kL - 1] = l;
}

double Profile::complete(CoefficientValues& v, Solve what) {
  if (what.retention) solve_retention(v);
  if (what.kd) solve_kd(v, what.l);
  return ssq(v);
}

}  // namespace start_detail

namespace {

using start_detail::HeadGroup;
using start_detail::kAlpha;
using start_detail::kAlphaBeyond;
using start_detail::kKs;
using start_detail::kL;
using start_detail::kM;
using start_detail::kN;
using start_detail::kWcr;
using start_detail::kWcs;
using start_detail::Profile;
using start_detail::Solve;

constexpr double kLn10 = 2.302585092994046;
constexpr double kLog10Of2 = 0.30102999566398120;
constexpr double kLargestN = 50.0;

double& at(CoefficientValues& v, int k) { return v[size_t(k - 1)]; }

StartValues failed(std::string_view code, std::string reason) {
  StartValues s;
  s.code = code;
  s.reason = std::move(reason);
  return s;
}

// Retention points sorted by head, one mean water content per head.
std::vector<HeadGroup> head_groups(std::span<const double> X,
                                   std::span<const double> Y, int NRET) {
  std::vector<int> order(static_cast<size_t>(NRET));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return X[size_t(a)] < X[size_t(b)]; });
  std::vector<HeadGroup> groups;
  int count = 0;
  for (int i : order) {
    if (groups.empty() || X[size_t(i)] != groups.back().h) {
      if (!groups.empty()) groups.back().theta /= count;
      groups.push_back({X[size_t(i)], 0.0});
      count = 0;
    }
    groups.back().theta += Y[size_t(i)];
    ++count;
  }
  if (!groups.empty()) groups.back().theta /= count;
  return groups;
}

// n's default where the data give no slope.
double default_n(int MTYPE) {
  if (MTYPE >= 5) return 0.5;
  return MTYPE == 2 || MTYPE == 4 ? 2.5 : 1.5;
}

// |dSe / dlog10 h| at Se = 0.5 of a van Genuchten curve:
// ln 10 m n (1 - 2^(-1/m)) / 2.
double vg_half_slope(double n, double m) {
  return kLn10 * m * n * (1.0 - std::exp2(-1.0 / m)) / 2.0;
}

// The n whose curve falls with slope S at half saturation.
double n_from_slope(double S, const Profile& P, double m_fixed, bool m_tied) {
  if (!(S > 0.0) || !std::isfinite(S)) return default_n(P.MTYPE);
  if (P.MTYPE >= 5) {
    return std::clamp(2.0 * S / kLn10, 0.02, kLargestN);
  }
  if (!m_tied) {
    const double unit = vg_half_slope(1.0, m_fixed);
    return std::clamp(S / unit, P.n_floor, kLargestN);
  }
  auto slope = [&](double n) { return vg_half_slope(n, 1.0 - P.JT / n); };
  double lo = P.n_floor, hi = kLargestN;
  if (S <= slope(lo)) return lo;
  if (S >= slope(hi)) return hi;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (slope(mid) < S ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// log10 alpha for the head h50 at half saturation.
double log_alpha_from_h50(double lh50, double n, double m, int MTYPE) {
  if (MTYPE >= 5) return kLog10Of2 / n - lh50;
  // log10(2^(1/m) - 1), without overflow for a small m.
  const double e = 1.0 / m;
  const double l2 = e > 50.0 ? e * kLog10Of2 : std::log10(std::exp2(e) - 1.0);
  return l2 / n - lh50;
}

// Alpha and n (and a free m, tied to n) from the curve: the head at half
// saturation and the slope around it.
void alpha_n_from_curve(const std::vector<HeadGroup>& groups, double wcr,
                        double wcs, const Profile& P, CoefficientValues& v) {
  const bool free_alpha = P.free[kAlpha - 1];
  const bool free_n = P.free[kN - 1];
  const bool m_tied = P.MTYPE >= 3 || P.free[kM - 1];
  std::vector<double> lh, Se;
  for (const HeadGroup& g : groups) {
    if (g.h <= kZeroHead) continue;
    lh.push_back(std::log10(g.h));
    Se.push_back((g.theta - wcr) / (wcs - wcr));
  }
  const int count = int(lh.size());
  if (count == 0) return;

  int crossing = -1;  // Se[j] >= 0.5 > Se[j + 1]
  for (int j = 0; j + 1 < count; ++j) {
    if (Se[size_t(j)] >= 0.5 && Se[size_t(j) + 1] < 0.5) {
      crossing = j;
      break;
    }
  }
  // Slope: least squares over 0.15 <= Se <= 0.85, else two points.
  double S = 0.0;
  {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int j = 0; j < count; ++j) {
      if (Se[size_t(j)] < 0.15 || Se[size_t(j)] > 0.85) continue;
      n += 1;
      sx += lh[size_t(j)];
      sy += Se[size_t(j)];
      sxx += lh[size_t(j)] * lh[size_t(j)];
      sxy += lh[size_t(j)] * Se[size_t(j)];
    }
    const double d = n * sxx - sx * sx;
    if (n >= 2 && d > 1e-12) {
      S = -(n * sxy - sx * sy) / d;
    } else if (count >= 2) {
      int j = crossing;
      if (j < 0) j = Se[size_t(count) - 1] >= 0.5 ? count - 2 : 0;
      const double dx = lh[size_t(j) + 1] - lh[size_t(j)];
      if (dx > 0.0) S = (Se[size_t(j)] - Se[size_t(j) + 1]) / dx;
    }
  }
  double lh50 = 0.0;
  if (crossing >= 0) {
    const size_t j = size_t(crossing);
    const double t = (Se[j] - 0.5) / (Se[j] - Se[j + 1]);
    lh50 = lh[j] + t * (lh[j + 1] - lh[j]);
  } else if (Se.back() >= 0.5) {
    // The data end wetter than half saturation: beyond the driest head.
    const double reach = S > 0.0 ? (Se.back() - 0.5) / S : 1.0;
    lh50 = lh.back() + std::min(reach, 2.0);
  } else {
    const double reach = S > 0.0 ? (0.5 - Se.front()) / S : 1.0;
    lh50 = lh.front() - std::min(reach, 2.0);
  }

  double n = v[kN - 1];
  if (free_n) n = n_from_slope(S, P, v[kM - 1], m_tied);
  double m = v[kM - 1];
  if (m_tied && P.MTYPE <= 4) m = 1.0 - P.JT / n;
  if (P.MTYPE >= 5) m = 1.0;
  if (free_alpha) at(v, kAlpha) = std::pow(10.0, log_alpha_from_h50(lh50, n, m, P.MTYPE));
  at(v, kN) = n;
  if (P.free[kM - 1] || P.MTYPE >= 3) at(v, kM) = m;
}

// The rules of the header, for the free coefficients of v.
StartValues rules(Profile& P, CoefficientValues& v) {
  const bool shape_free = P.free[kAlpha - 1] || P.free[kN - 1] ||
                          (P.free[kM - 1] && P.MTYPE <= 2);
  const std::span<const double> X = P.X(), Y = P.Y();
  if (P.MFIT != 2) {
    const std::vector<HeadGroup> groups = head_groups(X, Y, P.NRET);
    const auto [lo, hi] = std::minmax_element(Y.begin(), Y.begin() + P.NRET);
    if (shape_free) {
      if (groups.size() < 2) {
        return failed(kStartOneHead,
                      "The retention data hold a single pressure head, so "
                      "the shape of the curve is not determined.");
      }
      if (!(*hi - *lo > 1e-9 * std::max(1.0, std::fabs(*hi)))) {
        return failed(kStartFlat,
                      "All water contents are equal, so the retention data "
                      "give no curve to fit.");
      }
      // The wetter half of the points against the drier half.
      std::vector<double> by_head;
      for (const HeadGroup& g : groups) by_head.push_back(g.theta);
      double wet = 0.0, dry = 0.0;
      const size_t half = by_head.size() / 2;
      for (size_t i = 0; i < half; ++i) wet += by_head[i];
      for (size_t i = by_head.size() - half; i < by_head.size(); ++i) {
        dry += by_head[i];
      }
      if (!(wet > dry)) {
        return failed(kStartRising,
                      "The water contents do not fall with suction: the "
                      "wetter half of the heads holds no more water than the "
                      "drier half.");
      }
    }
    if (P.free[kWcs - 1]) at(v, kWcs) = *hi;
    if (P.free[kWcr - 1]) {
      at(v, kWcr) = std::max(kThetaRStart, 0.5 * *lo);
      if (!(at(v, kWcr) < at(v, kWcs))) at(v, kWcr) = 0.5 * at(v, kWcs);
    }
    if (shape_free) {
      alpha_n_from_curve(groups, at(v, kWcr), at(v, kWcs), P, v);
    }
  } else {
    const std::span<const double> x = X.subspan(0, size_t(P.NFIT));
    const std::span<const double> y = Y.subspan(0, size_t(P.NFIT));
    const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    const bool theta_based = P.METHOD != 3 && P.METHOD != 4;
    const bool kd_shape = shape_free || (theta_based && (P.free[kWcr - 1] ||
                                                         P.free[kWcs - 1]));
    if (kd_shape) {
      if (!(*xhi > *xlo)) {
        return failed(kStartKdOnePoint,
                      "The K/D data hold a single head or water content, so "
                      "the shape of the curve is not determined.");
      }
      if (!(*yhi > *ylo)) {
        return failed(kStartKdFlat,
                      "All K/D values are equal, so the K/D data give no "
                      "curve to fit.");
      }
    }
    if (theta_based) {
      if (P.free[kWcs - 1]) at(v, kWcs) = *xhi + 0.01 * (*xhi - *xlo);
      if (P.free[kWcr - 1]) {
        at(v, kWcr) = std::max(kThetaRStart, 0.5 * *xlo);
        if (!(at(v, kWcr) < at(v, kWcs))) at(v, kWcr) = 0.5 * at(v, kWcs);
      }
    } else if (P.free[kAlpha - 1]) {
      std::vector<double> heads(x.begin(), x.end());
      std::nth_element(heads.begin(), heads.begin() + heads.size() / 2,
                       heads.end());
      at(v, kAlpha) = 1.0 / std::max(heads[heads.size() / 2], 1.0);
    }
    if (P.free[kN - 1]) at(v, kN) = default_n(P.MTYPE);
    if (P.free[kM - 1] && P.MTYPE <= 2) at(v, kM) = 1.0 - P.JT / at(v, kN);
  }
  return {};
}

// The search coordinate of coefficient k and back.
struct Axis {
  int k;
  double step;
};

double coordinate(const Profile& P, int k, double value) {
  switch (k) {
    case kAlpha:
      return std::log10(value);
    case kN:
      return P.MTYPE >= 5 ? std::log(value)
                          : std::log(std::max(value - P.n_least, 1e-6));
    case kM:
      return std::log(value);
    default:
      return value;
  }
}

double value_at(const Profile& P, int k, double t) {
  switch (k) {
    case kAlpha:
      return std::pow(10.0, t);
    case kN:
      return P.MTYPE >= 5 ? std::max(std::exp(t), P.n_least)
                          : P.n_least + std::exp(t);
    case kM:
      return std::exp(t);
    case kWcr:
      return std::max(t, 0.0);
    default:
      return t;
  }
}


// A compass search from v over every nonlinear coefficient; returns the
// sum of squares at the v it leaves.
double compass(Profile& P, CoefficientValues& v, double best) {
  std::vector<Axis> axes;
  for (int k : P.nonlinear) {
    double step = 0.25;
    if (k == kAlpha) step = 0.125;
    if (k == kM) step = 0.2;
    if (k == kWcr) step = 0.02 * std::max(at(v, kWcs), 0.1);
    if (k == kWcs) step = 0.01;
    axes.push_back({k, step});
  }
  constexpr int kHalvings = 7;
  constexpr int kEvaluations = 300;
  int evaluations = 0;
  for (int halving = 0;
       !axes.empty() && halving < kHalvings && evaluations < kEvaluations;) {
    bool improved = false;
    for (Axis& axis : axes) {
      for (double sign : {1.0, -1.0}) {
        CoefficientValues u = v;
        const double t =
            coordinate(P, axis.k, at(v, axis.k)) + sign * axis.step;
        const double x = value_at(P, axis.k, t);
        // n moves with a free m tied to it (m has its own axis too): the
        // search then follows the curves of the tied models.
        if (axis.k == kN) {
          P.set_n(u, x);
        } else {
          at(u, axis.k) = x;
        }
        if (axis.k == kWcs && !(at(u, kWcs) > at(u, kWcr))) continue;
        if (axis.k == kWcr && !(at(u, kWcr) < at(u, kWcs))) continue;
        // K/D against water content only: theta_s above the wettest, theta_r
        // below the driest of them.
        if (axis.k == kWcs && at(u, kWcs) < P.kd_wettest) continue;
        if (axis.k == kWcr && at(u, kWcr) > P.kd_driest) continue;
        ++evaluations;
        const double s = P.complete(u);
        if (s < best) {
          best = s;
          v = u;
          improved = true;
          break;
        }
      }
    }
    if (!improved) {
      for (Axis& axis : axes) axis.step *= 0.5;
      ++halving;
    }
  }
  return best;
}

// The log10 alpha values of the grid: quarter decades over the heads that
// shape the curve, kAlphaBeyond decades beyond each end; for Brooks and Corey also
// 1/alpha between each two neighbouring heads, since its sum of squares
// has a minimum of its own for each set of saturated points.
std::vector<double> alpha_axis(const Profile& P) {
  const std::vector<double> heads = P.curve_heads();
  const double hmin = heads.front();
  const double hmax = std::max(heads.back(), 10.0 * hmin);
  const double a_lo = -std::log10(hmax) - kAlphaBeyond;
  // Four decades more above: at a huge theta_s the curve is the power law
  // of the dry end over all the heads, and the best fit may lie there.
  const double a_hi = -std::log10(hmin) + kAlphaBeyond + 4.0;
  const int na = std::clamp(int(std::ceil((a_hi - a_lo) / 0.25)), 8, 80);
  std::vector<double> axis;
  for (int i = 0; i < na; ++i) axis.push_back(a_lo + (a_hi - a_lo) * i / (na - 1));
  if (P.MTYPE >= 5 && heads.size() <= 64) {
    for (size_t j = 0; j + 1 < heads.size(); ++j) {
      axis.push_back(-0.5 * (std::log10(heads[j]) + std::log10(heads[j + 1])));
    }
    axis.push_back(-std::log10(0.8 * hmin));
  }
  std::sort(axis.begin(), axis.end());
  return axis;
}

// How many local minima of the grid are searched from, and how many of
// them are kept for the multi-start.
constexpr size_t kSearchedMinima = 4;
constexpr size_t kAlternatives = 8;
// Cut-off candidates searched, besides those.
constexpr size_t kSearchedCuts = 2;

// Two starts in the same basin: alpha within a tenth of a decade and n
// within 2 %, or the same n and sum of squares (a valley along which the
// sum does not change, as Brooks and Corey's once no point is saturated).
struct Point {
  double ssq;
  CoefficientValues v;
  bool cut = false;  // from cut_candidates(): searched by compass_cut()
};

bool same_place(const Point& a, const Point& b) {
  const bool same_n = std::fabs(a.v[kN - 1] / b.v[kN - 1] - 1.0) < 0.02;
  const bool near_alpha =
      std::fabs(std::log10(a.v[kAlpha - 1] / b.v[kAlpha - 1])) < 0.1;
  const bool same_ssq = std::fabs(a.ssq - b.ssq) <= 1e-4 * std::fabs(b.ssq);
  return same_n && (near_alpha || same_ssq);
}

// At a huge theta_s the evaluation's cut-off shapes the best fit: Se is 0
// where m n log10(alpha h) passes 10 (Brooks and Corey) or 30 (van
// Genuchten), so the driest points sit at theta_r (and K at its floor)
// while the others follow the power law of the dry end. The profile's grid
// cannot see such a minimum (its alpha is 10^(T / (m n)) / h_c); for each
// cut between two neighbouring heads, the best n of a list with alpha
// putting the cut there is a candidate.
double cut_level(const Profile& P) { return P.MTYPE >= 5 ? 10.0 : 30.0; }

// n from the cut search's coordinate and back.
double cut_n(const Profile& P, double t) {
  return P.MTYPE >= 5 ? std::exp(t) : P.n_least + std::exp(t);
}
double cut_t(const Profile& P, double n) {
  return P.MTYPE >= 5 ? std::log(n) : std::log(std::max(n - P.n_least, 1e-6));
}

// log10 of the largest head the evaluation multiplies by alpha (0 at least).
double largest_log_head(const Profile& P) {
  const bool kd_heads = P.METHOD == 3 || P.METHOD == 4;
  double top = 0.0;
  for (int i = 0; i < (kd_heads ? P.NFIT : P.NRET); ++i) {
    const double h = P.X()[size_t(i)];
    if (h > 1.0) top = std::max(top, std::log10(h));
  }
  return top;
}

// u at n with alpha putting the cut at 10^lhc, alpha h held at most 10^300
// (lh_top: largest_log_head()), short of overflow in the evaluation: the
// sum can keep falling up to there, and the search then slides along it.
bool at_cut(const Profile& P, CoefficientValues& u, double n, double lhc,
            double lh_top) {
  P.set_n(u, n);
  const double mn = at(u, kM) * n;
  if (!(mn > 0.0)) return false;
  const double la = std::min(cut_level(P) / mn - lhc, 300.0 - lh_top);
  if (!std::isfinite(la)) return false;
  at(u, kAlpha) = std::pow(10.0, la);
  return true;
}

void cut_candidates(Profile& P, const CoefficientValues& v,
                    const std::vector<double>& heads,
                    std::vector<Point>& candidates) {
  if (heads.size() < 3 || heads.size() > 64 || !P.free[kWcs - 1]) return;
  static constexpr std::array<double, 17> kCutN{
      0.05, 0.07, 0.1, 0.13, 0.17, 0.22, 0.3, 0.4, 0.5,
      0.7,  1.0,  1.4, 2.0,  2.8,  4.0,  5.6, 8.0};
  const double lh_top = largest_log_head(P);
  for (size_t h = 1; h + 1 < heads.size(); ++h) {
    const double lh = 0.5 * (std::log10(heads[h]) + std::log10(heads[h + 1]));
    Point best{kInf, v};
    for (double n : kCutN) {
      // van Genuchten: that much above its bound.
      CoefficientValues u = v;
      if (!at_cut(P, u, P.MTYPE >= 5 ? n : P.n_least + n, lh, lh_top)) {
        continue;
      }
      const double s = P.complete(u);
      if (s < best.ssq) best = {s, u, true};
    }
    if (std::isfinite(best.ssq)) candidates.push_back(best);
  }
}

// The compass search of a cut candidate, over the head of the cut and n:
// along log alpha and n the cut jumps from one pair of heads to another,
// and the search stalls.
double compass_cut(Profile& P, CoefficientValues& v, double best) {
  double lhc = cut_level(P) / (at(v, kM) * at(v, kN)) -
               std::log10(at(v, kAlpha));
  double t = cut_t(P, at(v, kN));
  const double lh_top = largest_log_head(P);
  std::array<double, 2> step{0.05, 0.1};
  constexpr int kHalvings = 10;
  constexpr int kEvaluations = 400;
  int evaluations = 0;
  for (int halving = 0; halving < kHalvings && evaluations < kEvaluations;) {
    bool improved = false;
    for (size_t d = 0; d < 2 && !improved; ++d) {
      for (double sign : {1.0, -1.0}) {
        const double a = lhc + (d == 0 ? sign * step[0] : 0.0);
        const double b = t + (d == 1 ? sign * step[1] : 0.0);
        CoefficientValues u = v;
        if (!at_cut(P, u, cut_n(P, b), a, lh_top)) continue;
        ++evaluations;
        const double s = P.complete(u);
        if (s < best) {
          best = s;
          v = u;
          lhc = a;
          t = b;
          improved = true;
          break;
        }
      }
    }
    if (!improved) {
      step[0] *= 0.5;
      step[1] *= 0.5;
      ++halving;
    }
  }
  return best;
}

// The compass search stops at a kink of the sum where a K/D point crosses
// 1/alpha (Brooks and Corey's saturated points): no move along one axis
// goes down, and the iteration then keeps that alpha. A fine scan of alpha
// over a tenth of a decade each side, then the compass again.
void polish_alpha(Profile& P, Point& p) {
  const double la0 = std::log10(p.v[kAlpha - 1]);
  Point best = p;
  for (int i = -100; i <= 100; ++i) {
    if (i == 0) continue;
    CoefficientValues u = p.v;
    u[kAlpha - 1] = std::pow(10.0, la0 + 0.001 * i);
    const double s = P.complete(u);
    if (s < best.ssq) best = {s, u, false};
  }
  best.ssq = compass(P, best.v, best.ssq);
  if (best.ssq < p.ssq) p = best;
}

// Neighbouring grid values this close count as equal.
constexpr double kGridTie = 1e-9;

// The grid over log alpha and n, then compass searches from its best local
// minima (and from the rules' point): the best end is the start, the
// other distinct ends and minima are the alternatives, best first.
void refine(Profile& P, CoefficientValues& v,
            std::vector<CoefficientValues>& alternatives) {
  const auto has = [&](int k) {
    return std::find(P.nonlinear.begin(), P.nonlinear.end(), k) !=
           P.nonlinear.end();
  };
  const bool grid_alpha = has(kAlpha);
  const bool grid_n = has(kN);

  std::vector<Point> candidates;
  {
    CoefficientValues u = v;
    candidates.push_back({P.complete(u), u});
  }
  if (grid_alpha || grid_n) {
    const std::vector<double> as =
        grid_alpha ? alpha_axis(P) : std::vector<double>{0.0};
    // n above the evaluation's bound, not the start's: a basin the
    // start must then enter from n_floor.
    static constexpr std::array<double, 17> kVgAbove{
        0.005, 0.015, 0.03, 0.06, 0.1, 0.2,  0.35, 0.6, 1.0,
        1.6,   2.5,   4.0,  6.5,  11.0, 18.0, 30.0, 50.0};
    static constexpr std::array<double, 17> kBc{
        0.005, 0.02, 0.05, 0.1, 0.17, 0.25, 0.35, 0.5, 0.7,
        1.0,   1.5,  2.2,  3.5, 6.0,  10.0, 18.0, 30.0};
    const int na = int(as.size());
    const int nn = grid_n ? int(kBc.size()) : 1;
    std::vector<Point> grid;
    grid.reserve(size_t(na * nn));
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nn; ++j) {
        CoefficientValues u = v;
        if (grid_alpha) at(u, kAlpha) = std::pow(10.0, as[size_t(i)]);
        if (grid_n) {
          P.set_n(u, P.MTYPE >= 5 ? kBc[size_t(j)]
                                  : P.n_least + kVgAbove[size_t(j)]);
        }
        const double s = P.complete(u);
        grid.push_back({s, u});
      }
    }
    // Local minima over the eight neighbours; among equals the first.
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nn; ++j) {
        const Point& g = grid[size_t(i * nn + j)];
        if (!std::isfinite(g.ssq)) continue;
        bool lowest = true;
        for (int di = -1; di <= 1 && lowest; ++di) {
          for (int dj = -1; dj <= 1 && lowest; ++dj) {
            const int a = i + di, b = j + dj;
            if ((di == 0 && dj == 0) || a < 0 || b < 0 || a >= na || b >= nn)
              continue;
            const double o = grid[size_t(a * nn + b)].ssq;
            const bool tie = std::fabs(o - g.ssq) <= kGridTie * g.ssq;
            if ((o < g.ssq && !tie) || (tie && a * nn + b < i * nn + j)) {
              lowest = false;
            }
          }
        }
        if (lowest) candidates.push_back(g);
      }
    }
    // Brooks and Corey: also the best grid point of each set of saturated
    // points, whose valley runs across the grid and may hold no grid
    // minimum of its own.
    if (P.MTYPE >= 5 && grid_alpha) {
      const std::vector<double> heads = P.curve_heads();
      for (size_t h = 0; h + 1 < heads.size() && heads.size() <= 64; ++h) {
        const double lo = 1.0 / heads[h + 1], hi = 1.0 / heads[h];
        const Point* piece = nullptr;
        for (const Point& g : grid) {
          const double a = g.v[kAlpha - 1];
          if (a > lo && a < hi && std::isfinite(g.ssq) &&
              (piece == nullptr || g.ssq < piece->ssq)) {
            piece = &g;
          }
        }
        if (piece != nullptr) candidates.push_back(*piece);
      }
    }
    if (grid_alpha && grid_n) {
      cut_candidates(P, v, P.curve_heads(), candidates);
    }
  }
  std::stable_sort(candidates.begin() + 1, candidates.end(),
                   [](const Point& a, const Point& b) { return a.ssq < b.ssq; });

  // Searched from the rules' point and the best distinct minima.
  std::vector<Point> ends;
  size_t searched = 0, searched_cuts = 0;
  for (const Point& c : candidates) {
    bool seen = false;
    for (const Point& e : ends) seen = seen || same_place(c, e);
    if (seen && !ends.empty()) continue;
    Point p = c;
    if (p.cut && searched_cuts < kSearchedCuts) {
      p.ssq = compass_cut(P, p.v, p.ssq);
      ++searched_cuts;
    } else if (!p.cut && searched <= kSearchedMinima) {
      p.ssq = compass(P, p.v, p.ssq);
      ++searched;
    }
    ends.push_back(p);
  }
  const Point rules_end = ends.front();
  std::stable_sort(ends.begin(), ends.end(),
                   [](const Point& a, const Point& b) { return a.ssq < b.ssq; });
  // A cut-off end is the start only where it is clearly the lower: by more
  // than the multi-start's 0.1 % and than what the compass leaves (a 1e-7th
  // of the data's own spread), as on exact data, where both fit. Else the
  // lowest other end is, and the cut-off end stays an alternative.
  if (!ends.empty() && ends.front().cut) {
    double ww = 0.0, wy = 0.0, spread = 0.0;
    for (int i = 0; i < P.NFIT; ++i) {
      const double w2 = P.W()[size_t(i)] * P.W()[size_t(i)];
      ww += w2;
      wy += w2 * P.Y()[size_t(i)];
    }
    for (int i = 0; i < P.NFIT; ++i) {
      const double d = P.Y()[size_t(i)] - wy / ww;
      spread += P.W()[size_t(i)] * P.W()[size_t(i)] * d * d;
    }
    const double limit = ends.front().ssq * 1.001 + 1e-7 * spread;
    const auto plain = std::find_if(ends.begin(), ends.end(),
                                    [](const Point& e) { return !e.cut; });
    if (plain != ends.end() && plain->ssq <= limit) {
      std::rotate(ends.begin(), plain, plain + 1);
    }
  }
  if (grid_alpha && !ends.empty() && !ends.front().cut) {
    polish_alpha(P, ends.front());
  }
  v = ends.front().v;
  // The rules' own basin first, where it is another.
  std::vector<Point> kept{ends.front()};
  if (std::isfinite(rules_end.ssq) && !same_place(rules_end, ends.front())) {
    kept.push_back(rules_end);
  }
  for (size_t i = 1; i < ends.size() && kept.size() <= kAlternatives; ++i) {
    if (!std::isfinite(ends[i].ssq)) break;
    bool seen = false;
    for (const Point& k : kept) seen = seen || same_place(ends[i], k);
    if (!seen) kept.push_back(ends[i]);
  }
  for (size_t i = 1; i < kept.size(); ++i) alternatives.push_back(kept[i].v);
}

// Why the model cannot be evaluated at v, in one sentence.
std::string outside_domain_reason(Profile& P, const CoefficientValues& v) {
  models::ParameterVector b{};
  for (int k = 1; k <= kCoefficients; ++k) b[models::slot_of(k)] = v[size_t(k - 1)];
  std::vector<double> f(size_t(P.NFIT));
  const models::EvalStatus st =
      models::EVALOBS(b, f, P.X(), P.NRET, P.NFIT, P.MTYPE, P.METHOD,
                      std::array<int, 7>{});
  switch (st) {
    case models::EvalStatus::kWcsNotAboveWcr:
      return "theta_s is not above theta_r, which the model needs.";
    case models::EvalStatus::kAlphaNotPositive:
      return "alpha is not positive, which the model needs.";
    case models::EvalStatus::kNNotPositive:
      return "n is not positive, which the model needs.";
    case models::EvalStatus::kMNotPositive:
      return "m is not positive, which the model needs.";
    case models::EvalStatus::kKsNotPositive:
      return "Ks is not positive, which the model needs.";
    case models::EvalStatus::kNTooSmall:
      return "n is too small for this model's conductivity.";
    case models::EvalStatus::kGammaArgNotPositive:
      return "m and n give the conductivity's gamma function no positive "
             "argument.";
    case models::EvalStatus::kOk:
      break;
  }
  return "The sum of squares at every start found is not finite.";
}

}  // namespace

StartValues automatic_start(const Problem& problem,
                            const StartOptions& options) {
  StartValues out;
  for (int k = 1; k <= kCoefficients; ++k) {
    const Coefficient& c = problem.coefficients[size_t(k - 1)];
    out.values[size_t(k - 1)] = c.value;
    out.free[size_t(k - 1)] = c.free;
  }
  if (problem.MFIT == 3 || problem.MAXIT == 0) return out;

  Profile P;
  if (!P.init(problem, true)) return failed(P.code, P.reason);
  out.free = P.free;
  CoefficientValues v = P.given;
  if (std::none_of(P.free.begin(), P.free.end(), [](bool f) { return f; })) {
    out.values = v;
    out.SSQ = P.ssq(v);
    return out;
  }
  if (StartValues r = rules(P, v); !r.ok()) return r;
  if (P.free[kN - 1]) P.set_n(v, std::max(at(v, kN), P.n_floor));
  if (options.refine) {
    refine(P, v, out.alternatives);
    // The linear coefficients again where settling moved n.
    for (CoefficientValues& a : out.alternatives) {
      P.settle(a);
      P.complete(a);
      P.settle(a);
    }
    P.settle(v);
    P.complete(v);
  } else {
    P.complete(v, Solve{.retention = false});
  }
  P.settle(v);

  Profile full;
  Profile* final_profile = &P;
  if (P.thinned && full.init(problem, false)) {
    final_profile = &full;
  }
  const double S = final_profile->ssq(v);
  if (!std::isfinite(S)) {
    return failed(kStartOutsideDomain, outside_domain_reason(*final_profile, v));
  }
  out.values = v;
  out.SSQ = S;
  return out;
}

Problem with_values(Problem problem, const CoefficientValues& values) {
  for (int k = 1; k <= kCoefficients; ++k) {
    problem.coefficients[size_t(k - 1)].value = values[size_t(k - 1)];
  }
  return problem;
}

}  // namespace analysis
