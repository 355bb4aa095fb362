// How often the automatic start and the multi-start reach the best fit, on
// the UNSODA laboratory drying tables of examples/unsoda.
//
// For every sample with at least 5 points (retention) or 5 points of each
// kind (retention + K(h), K > 0), with vg-mualem (MTYPE 3) and bc-mualem
// (MTYPE 5), l fixed at 0.5, MAXIT 100, the best weighted sum of squares is
// found by a search of this tool's own, independent of the iteration and of
// the start rules: a dense grid over log10 alpha and n, with theta_r and
// theta_s (and log10 Ks) solved at each point by bounded linear least
// squares, then Nelder-Mead from the best local minima of the grid. The
// domain is the one the program can reach: theta_r >= 0, theta_r < theta_s
// (theta_s = theta_r as the limit), alpha > 0, n at or above the
// evaluation's bound. A fit counts as reached when its SSQ <= best * 1.001
// + 1e-12.
//
// Prints the markdown of QUALITY.md's tables to standard output.
//   start_quality [--data DIR] [--threads N] [--starts N] [--worst K]
//                 [--samples FILE.csv] [--case 0..3] [--explain ID]
//                 [--timing-only]
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/multistart.h"
#include "analysis/start_values.h"
#include "estimation/parallel.h"
#include "models/evalobs.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The search keeps alpha h at most 10^300, inside the range of a double.
constexpr double kLargestLogAlphaH = 300.0;

// ---- A minimal CSV reader for the two UNSODA tables (numbers, a header,
// no quoted commas); the program's own reader lives elsewhere.

struct Row {
  std::string code;
  double x = 0.0, y = 0.0;
};

bool parse_number(const std::string& text, double& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last;
}

std::vector<Row> read_table(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "start_quality: cannot open %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<Row> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 || line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    Row r;
    if (cells.size() != 3 || !parse_number(cells[1], r.x) ||
        !parse_number(cells[2], r.y)) {
      std::fprintf(stderr, "start_quality: %s line %d unreadable\n",
                   path.c_str(), number);
      std::exit(2);
    }
    r.code = cells[0];
    rows.push_back(r);
  }
  return rows;
}

struct Sample {
  std::string code;
  std::vector<analysis::Observation> retention, kd;
};

std::vector<Sample> samples_of(const std::vector<Row>& ht,
                               const std::vector<Row>& hk) {
  std::vector<Sample> out;
  std::map<std::string, size_t> index;
  for (const Row& r : ht) {
    auto [it, fresh] = index.try_emplace(r.code, out.size());
    if (fresh) out.push_back({r.code, {}, {}});
    out[it->second].retention.push_back({r.x, r.y, 1.0});
  }
  for (const Row& r : hk) {
    auto it = index.find(r.code);
    if (it == index.end()) continue;  // K data only: not measured here
    // K of 0 or below has no logarithm: the row is dropped, as kolafit does.
    if (r.y > 0.0) out[it->second].kd.push_back({r.x, r.y, 1.0});
  }
  return out;
}

// ---- The problems measured.

struct Case {
  const char* name;
  int MTYPE;
  bool joint;
};
constexpr std::array<Case, 4> kCases{{{"retention, vg-mualem", 3, false},
                                      {"retention, bc-mualem", 5, false},
                                      {"retention + K(h), vg-mualem", 3, true},
                                      {"retention + K(h), bc-mualem", 5, true}}};

analysis::Problem problem_of(const Sample& s, int MTYPE, bool joint) {
  analysis::Problem p;
  p.retention = s.retention;
  if (joint) p.kd = s.kd;
  p.MTYPE = MTYPE;
  p.METHOD = 4;
  p.MFIT = joint ? 0 : 1;
  p.MAXIT = 100;
  p.KITER = 1;
  p.W1 = 1.0;
  const std::array<const char*, 7> names{"WCR  ", "WCS  ", "ALPHA", "N    ",
                                         "M    ", "L    ", "CONDS"};
  const std::array<double, 7> values{0.05, 0.4, 0.01, 1.5, 0.5, 0.5, 10.0};
  for (int k = 0; k < 7; ++k) {
    p.coefficients[size_t(k)] = {names[size_t(k)], values[size_t(k)],
                                 k <= 3 || (joint && k == 6)};
  }
  return p;
}

bool counted(const Sample& s, bool joint) {
  return s.retention.size() >= 5 && (!joint || s.kd.size() >= 5);
}

// ---- The independent search.

class Search {
 public:
  // wcs_limit: the largest theta_s searched (infinity: none).
  Search(const analysis::Problem& p, double wcs_limit)
      : MTYPE_(p.MTYPE), wcs_limit_(wcs_limit) {
    analysis::Problem q = p;
    q.MAXIT = 1;
    const analysis::Analysis a = analysis::prepare(q);
    NRET_ = a.NRET;
    NFIT_ = p.MFIT == 1 ? a.NRET : a.NOBS;
    X_.assign(a.X.begin(), a.X.begin() + NFIT_);
    Y_.assign(a.Y.begin(), a.Y.begin() + NFIT_);
    W_.assign(a.W.begin(), a.W.begin() + NFIT_);
    nb_ = MTYPE_ <= 4 ? 1.005 : 0.0;
    for (int i = 0; i < NFIT_; ++i) {
      if (X_[size_t(i)] > 0.0) lh_max_ = std::max(lh_max_, std::log10(X_[size_t(i)]));
    }
  }

  // n from the search coordinate t.
  double n_of(double t) const { return MTYPE_ <= 4 ? nb_ + std::exp(t) : std::exp(t); }

  // The least SSQ over theta_r, theta_s (and Ks) at log10 alpha = la and
  // n = n_of(t); `coef` receives the coefficients (theta_s = theta_r stands
  // for the flat limit).
  double profile(double la, double t, std::array<double, 7>* coef = nullptr) {
    // alpha h stays a number: beyond, the evaluation's products overflow to
    // infinity, and "optima" made by that overflow are not searched.
    if (!(la + lh_max_ <= kLargestLogAlphaH)) return kInf;
    std::array<double, 7> c{0.0, 1.0, std::pow(10.0, la), n_of(t), 0.0, 0.5,
                            1.0};
    c[4] = MTYPE_ == 3 ? 1.0 - 1.0 / c[3] : 1.0;
    if (!eval(c, 0, NRET_, se_)) return kInf;
    // Bounded least squares for y = a (1 - Se) + b Se, a >= 0, b >= a.
    double S11 = 0, S12 = 0, S22 = 0, T1 = 0, T2 = 0, Sw = 0, Sy = 0;
    for (int i = 0; i < NRET_; ++i) {
      const double s = se_[size_t(i)], w2 = W_[size_t(i)] * W_[size_t(i)];
      const double y = Y_[size_t(i)];
      S11 += w2 * (1 - s) * (1 - s);
      S12 += w2 * (1 - s) * s;
      S22 += w2 * s * s;
      T1 += w2 * y * (1 - s);
      T2 += w2 * y * s;
      Sw += w2;
      Sy += w2 * y;
    }
    auto ret_ssq = [&](double a, double b) {
      double S = 0.0;
      for (int i = 0; i < NRET_; ++i) {
        const double r =
            W_[size_t(i)] * (Y_[size_t(i)] - (a + (b - a) * se_[size_t(i)]));
        S += r * r;
      }
      return S;
    };
    double best = kInf, ba = 0.0, bb = 0.0;
    auto consider = [&](double a, double b) {
      if (!(a >= 0.0) || !(b >= a) || !std::isfinite(b) || b > wcs_limit_) return;
      const double S = ret_ssq(a, b);
      if (S < best) {
        best = S;
        ba = a;
        bb = b;
      }
    };
    const double det = S11 * S22 - S12 * S12;
    if (det > 1e-14 * S11 * S22) {
      consider((T1 * S22 - T2 * S12) / det, (S11 * T2 - S12 * T1) / det);
    }
    if (S22 > 0.0) consider(0.0, T2 / S22);
    consider(Sy / Sw, Sy / Sw);  // the flat limit
    if (std::isfinite(wcs_limit_)) {
      const double b = wcs_limit_;
      if (S11 > 0.0) consider(std::max(0.0, (T1 - S12 * b) / S11), b);
      consider(0.0, b);
    }
    if (!std::isfinite(best)) return kInf;
    c[0] = ba;
    c[1] = bb;
    double total = best;
    if (NFIT_ > NRET_) {
      const double k = kd_part(c);
      if (!std::isfinite(k)) return kInf;
      total += k;
    }
    if (coef != nullptr) *coef = c;
    return total;
  }

  double best() {
    best_ = kInf;
    const double t_lo = MTYPE_ <= 4 ? std::log(1e-4) : std::log(1e-3);
    const double t_hi = std::log(25.0), t_step = 0.06;
    // log10 alpha and n.
    seek(-8.0, 10.0, 0.025, t_lo, t_hi, t_step, 12,
         [&](double la, double t, std::array<double, 7>* c) {
           return profile(la, t, c);
         });
    // At a huge theta_s the evaluation's cut-off makes optima of its own:
    // Se = 0 where m n log10(alpha h) > 10 (Brooks and Corey) or >= 30 (van
    // Genuchten), so the driest points sit at theta_r and K at its floor.
    // For them the grid is over the head of the cut, log10 h_c = T / (m n)
    // - log10 alpha, and n.
    double lo = kInf, hi = -kInf;
    for (int i = 0; i < NFIT_; ++i) {
      if (X_[size_t(i)] <= 1e-4) continue;
      lo = std::min(lo, std::log10(X_[size_t(i)]));
      hi = std::max(hi, std::log10(X_[size_t(i)]));
    }
    if (lo < hi) {
      const double level = MTYPE_ >= 5 ? 10.0 : 30.0;
      const double cut_t_lo = MTYPE_ >= 5 ? std::log(0.05) : std::log(0.1);
      seek(lo - 0.5, hi + 0.5, 0.01, cut_t_lo, t_hi, 0.03, 6,
           [&](double lhc, double t, std::array<double, 7>* c) {
             const double n = n_of(t);
             const double mn = MTYPE_ >= 5 ? n : n - 1.0;
             return profile(level / mn - lhc, t, c);
           });
    }
    return best_;
  }

 private:
  bool eval(const std::array<double, 7>& c, int first, int count,
            std::vector<double>& out) {
    models::ParameterVector b{};
    for (int k = 0; k < 7; ++k) b[size_t(7 + k)] = c[size_t(k)];
    if (!(c[1] > c[0])) b[8] = c[0] + 1.0;  // shapes only: any span will do
    out.resize(size_t(count));
    const int nret = first < NRET_ ? std::min(count, NRET_ - first) : 0;
    return models::EVALOBS(
               b, out,
               std::span<const double>(X_).subspan(size_t(first), size_t(count)),
               nret, count, MTYPE_, 4, std::array<int, 7>{}) ==
           models::EvalStatus::kOk;
  }

  // The least K part over log10 Ks, the points below the evaluation's
  // floor left out until the set of them settles.
  double kd_part(std::array<double, 7>& c) {
    const int nk = NFIT_ - NRET_;
    std::array<double, 7> u = c;
    u[6] = 1.0;
    if (!(u[1] > u[0])) u[1] = u[0] + 1.0;
    std::vector<double> g;
    models::ParameterVector b{};
    for (int k = 0; k < 7; ++k) b[size_t(7 + k)] = u[size_t(k)];
    g.resize(size_t(nk));
    if (models::EVALOBS(b, g,
                        std::span<const double>(X_).subspan(size_t(NRET_)), 0,
                        nk, MTYPE_, 4,
                        std::array<int, 7>{}) != models::EvalStatus::kOk)
      return kInf;
    double LKS = 0.0;
    std::vector<char> in(size_t(nk), 1);
    for (int round = 0; round < 8; ++round) {
      double sw = 0, sr = 0;
      for (int i = 0; i < nk; ++i) {
        if (!in[size_t(i)]) continue;
        const double w2 = W_[size_t(NRET_ + i)] * W_[size_t(NRET_ + i)];
        sw += w2;
        sr += w2 * (Y_[size_t(NRET_ + i)] - g[size_t(i)]);
      }
      if (sw > 0) LKS = sr / sw;
      bool changed = false;
      for (int i = 0; i < nk; ++i) {
        // Se <= 1e-10 writes -30 whatever Ks; below -30 is held there.
        const char now = g[size_t(i)] > -30.0 && g[size_t(i)] + LKS > -30.0;
        if (now != in[size_t(i)]) changed = true;
        in[size_t(i)] = now;
      }
      if (!changed) break;
    }
    c[6] = std::pow(10.0, LKS);
    u[6] = c[6];
    for (int k = 0; k < 7; ++k) b[size_t(7 + k)] = u[size_t(k)];
    if (models::EVALOBS(b, g,
                        std::span<const double>(X_).subspan(size_t(NRET_)), 0,
                        nk, MTYPE_, 4,
                        std::array<int, 7>{}) != models::EvalStatus::kOk)
      return kInf;
    double S = 0.0;
    for (int i = 0; i < nk; ++i) {
      const double r = W_[size_t(NRET_ + i)] * (Y_[size_t(NRET_ + i)] - g[size_t(i)]);
      S += r * r;
    }
    return S;
  }

  // A grid over two coordinates (x, t), the f of each point, then
  // Nelder-Mead from the `keep` best local minima; best_ and best_coef_
  // take the lowest end.
  template <class F>
  void seek(double x_lo, double x_hi, double x_step, double t_lo, double t_hi,
            double t_step, size_t keep, F f) {
    const int na = int((x_hi - x_lo) / x_step) + 1;
    const int nt = int((t_hi - t_lo) / t_step) + 1;
    std::vector<double> grid(size_t(na) * size_t(nt));
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < nt; ++j)
        grid[size_t(i) * nt + j] = f(x_lo + i * x_step, t_lo + j * t_step, nullptr);
    // The local minima of the grid, best first.
    std::vector<std::pair<double, int>> minima;
    for (int i = 0; i < na; ++i) {
      for (int j = 0; j < nt; ++j) {
        const double g = grid[size_t(i) * nt + j];
        if (!std::isfinite(g)) continue;
        bool lowest = true;
        for (int di = -1; di <= 1 && lowest; ++di)
          for (int dj = -1; dj <= 1 && lowest; ++dj) {
            const int a = i + di, b = j + dj;
            if ((di == 0 && dj == 0) || a < 0 || b < 0 || a >= na || b >= nt)
              continue;
            if (grid[size_t(a) * nt + b] < g) lowest = false;
          }
        if (lowest) minima.push_back({g, i * nt + j});
      }
    }
    std::sort(minima.begin(), minima.end());
    for (size_t m = 0; m < std::min(minima.size(), keep); ++m) {
      const int i = minima[m].second / nt, j = minima[m].second % nt;
      std::array<double, 2> x{x_lo + i * x_step, t_lo + j * t_step};
      // Restarted while it still goes down: in the long valleys at a huge
      // theta_s one pass stops short.
      double last = f(x[0], x[1], nullptr);
      for (int pass = 0; pass < 12; ++pass) {
        nelder_mead(x, pass == 0 ? 0.02 : 0.005, f);
        const double now = f(x[0], x[1], nullptr);
        if (pass >= 2 && !(now < last * (1.0 - 1e-7))) break;
        last = now;
      }
      std::array<double, 7> c{};
      const double g = f(x[0], x[1], &c);
      if (g < best_) {
        best_ = g;
        best_coef_ = c;
      }
    }
  }

  template <class F>
  void nelder_mead(std::array<double, 2>& x0, double scale, F profile) {
    using P = std::array<double, 2>;
    std::array<P, 3> p{x0, {x0[0] + scale, x0[1]}, {x0[0], x0[1] + scale}};
    std::array<double, 3> f;
    for (int i = 0; i < 3; ++i) f[size_t(i)] = profile(p[size_t(i)][0], p[size_t(i)][1], nullptr);
    for (int it = 0; it < 800; ++it) {
      std::array<int, 3> o{0, 1, 2};
      std::sort(o.begin(), o.end(), [&](int a, int b) { return f[size_t(a)] < f[size_t(b)]; });
      const P b = p[size_t(o[0])], m = p[size_t(o[1])], w = p[size_t(o[2])];
      const double fb = f[size_t(o[0])], fm = f[size_t(o[1])], fw = f[size_t(o[2])];
      if (std::fabs(fw - fb) <= 1e-14 * std::fabs(fb) + 1e-300 &&
          std::fabs(w[0] - b[0]) + std::fabs(w[1] - b[1]) < 1e-9)
        break;
      const P c{(b[0] + m[0]) / 2, (b[1] + m[1]) / 2};
      auto along = [&](double s) { return P{c[0] + s * (w[0] - c[0]), c[1] + s * (w[1] - c[1])}; };
      const P r = along(-1.0);
      const double fr = profile(r[0], r[1], nullptr);
      P nw = w;
      double fn = fw;
      if (fr < fb) {
        const P e = along(-2.0);
        const double fe = profile(e[0], e[1], nullptr);
        if (fe < fr) { nw = e; fn = fe; } else { nw = r; fn = fr; }
      } else if (fr < fm) {
        nw = r; fn = fr;
      } else {
        const P k = fr < fw ? along(-0.5) : along(0.5);
        const double fk = profile(k[0], k[1], nullptr);
        if (fk < std::min(fr, fw)) {
          nw = k; fn = fk;
        } else {
          // Shrink towards the best.
          for (int i : {o[1], o[2]}) {
            p[size_t(i)] = {(p[size_t(i)][0] + b[0]) / 2, (p[size_t(i)][1] + b[1]) / 2};
            f[size_t(i)] = profile(p[size_t(i)][0], p[size_t(i)][1], nullptr);
          }
          continue;
        }
      }
      p[size_t(o[2])] = nw;
      f[size_t(o[2])] = fn;
    }
    int bi = 0;
    for (int i = 1; i < 3; ++i) if (f[size_t(i)] < f[size_t(bi)]) bi = i;
    x0 = p[size_t(bi)];
  }

  public:
  std::array<double, 7> best_coef_{};

  // The weighted sum of squares at c, every coefficient as given: the check
  // that the search and the fit score the same sum.
  double ssq_at(const std::array<double, 7>& c) {
    if (!(c[1] > c[0])) return kInf;
    std::vector<double> f;
    if (!eval(c, 0, NFIT_, f)) return kInf;
    double S = 0.0;
    for (int i = 0; i < NFIT_; ++i) {
      const double r = W_[size_t(i)] * (Y_[size_t(i)] - f[size_t(i)]);
      S += r * r;
    }
    return S;
  }

 private:
  int MTYPE_;
  double wcs_limit_;
  int NRET_ = 0, NFIT_ = 0;
  double nb_ = 1.005;
  double best_ = kInf;
  double lh_max_ = 0.0;  // log10 of the largest head
  std::vector<double> X_, Y_, W_;
  std::vector<double> se_;
};

// ---- Measurement.

struct Result {
  std::string code;
  bool counted = false;
  double best = kInf;       // the best known: the search or a fit below it
  double search = kInf;     // the search alone
  double best_physical = kInf;  // the search with theta_s <= 1
  double multi = kInf;      // the default multi-start (kInf: not fitted)
  double automatic = kInf;  // start 0 alone
  double rules = kInf;      // the rules alone, without the profile
  std::string failure;      // the start's code when none was made
  int near_best = 0;
  bool converged = false;
  bool same_ssq = true;  // the search scores the fit's end as the fit does
  std::array<double, 7> best_coef{}, multi_coef{};
  double hmin = 0.0, hmax = 0.0;
};

double fitted_ssq(const analysis::Analysis& a) {
  return a.outcome == analysis::Outcome::kFitted ? a.SSQ : kInf;
}

bool reached(double ssq, double best) {
  return ssq <= best * analysis::kNearBest + analysis::kNearBestFloor;
}

std::string fixed(double x, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, x);
  return buf;
}

std::string general(double x, int digits = 4) {
  if (!std::isfinite(x)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, x);
  return buf;
}

// SSQ / best, to the digits that show the 0.1 %.
std::string ratio(double ssq, double best) { return general(ssq / best, 5); }

// Where the search's optimum of a sample lies: beyond a water content (an
// optimum the evaluation's cut-offs make), where no start may be (n below
// the run's restriction of a start, 1.05), at an asymptote (n towards 0 or
// towards a step), or inside.
std::string where(const Result& r, int MTYPE) {
  const std::array<double, 7>& c = r.best_coef;
  if (c[1] > 1.0) return "theta_s > 1";
  if (MTYPE <= 4 && c[3] < 1.05) return "n < 1.05";
  if (MTYPE >= 5 && c[3] < 0.01) return "n < 0.01";
  if (MTYPE <= 4 && c[3] > 50.0) return "n > 50";
  return "inside";
}

template <class F>
void parallel(estimation::Executor& pool, int count, F f) {
  pool.for_each(count, f);
}

void print_values(const char* what, double ssq, const std::array<double, 7>& v) {
  std::printf("  %-22s SSQ %-12.7g", what, ssq);
  for (double x : v) std::printf(" %11.5g", x);
  std::printf("\n");
}

// The search's optimum and every start's end for one sample, each case.
int explain_sample(const std::vector<Sample>& samples, const std::string& code,
                   int starts) {
  for (const Sample& s : samples) {
    if (s.code != code) continue;
    for (const Case& c : kCases) {
      if (c.joint && s.kd.empty()) continue;
      std::printf("%s: %zu retention, %zu K points\n", c.name,
                  s.retention.size(), c.joint ? s.kd.size() : size_t(0));
      const analysis::Problem p = problem_of(s, c.MTYPE, c.joint);
      Search search(p, kInf);
      print_values("search", search.best(), search.best_coef_);
      Search physical(p, 1.0);
      print_values("search, theta_s <= 1", physical.best(), physical.best_coef_);
      analysis::MultiStartOptions o;
      o.starts = starts;
      const analysis::MultiStart m = analysis::analyse_multistart(p, o);
      if (!m.start.ok()) {
        std::printf("  no start: %s\n", m.start.reason.c_str());
        continue;
      }
      print_values("automatic start", m.start.SSQ, m.start.values);
      for (size_t i = 0; i < m.runs.size(); ++i) {
        const analysis::StartRun& r = m.runs[i];
        std::printf("  start %2zu outcome %d%s NIT %3d\n", i, int(r.outcome),
                    r.converged ? " converged" : "", r.NIT);
        print_values("  from", 0.0, r.start);
      }
      std::array<double, 7> b{};
      std::copy(m.best->values.begin(), m.best->values.end(), b.begin());
      print_values("best run's end", m.best->SSQ, b);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = std::string(KOLA_SOURCE_DIR) + "/examples/unsoda";
  int threads = int(std::thread::hardware_concurrency());
  int starts = analysis::kDefaultStarts;
  int worst = 8;
  std::string samples_csv;
  bool timing_only = false;
  std::string explain;
  int only_case = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "start_quality: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--data") data = next();
    else if (a == "--threads") threads = std::atoi(next().c_str());
    else if (a == "--starts") starts = std::atoi(next().c_str());
    else if (a == "--worst") worst = std::atoi(next().c_str());
    else if (a == "--samples") samples_csv = next();
    else if (a == "--timing-only") timing_only = true;
    else if (a == "--explain") explain = next();
    else if (a == "--case") only_case = std::atoi(next().c_str());
    else {
      std::fprintf(stderr,
                   "usage: start_quality [--data DIR] [--threads N] "
                   "[--starts N] [--worst K] [--samples FILE.csv] "
                   "[--case 0..3] [--explain ID] [--timing-only]\n");
      return 2;
    }
  }
  threads = std::max(1, threads);
  const std::vector<Sample> samples =
      samples_of(read_table(data + "/lab_drying_h_t.csv"),
                 read_table(data + "/lab_drying_h_k.csv"));
  estimation::ThreadPool pool(threads);
  if (!explain.empty()) return explain_sample(samples, explain, starts);

  // Timing: the default multi-start over all retention samples, samples in
  // parallel, each multi-start serial.
  auto time_all = [&](int n, int MTYPE) {
    std::vector<double> times;
    for (int rep = 0; rep < 5; ++rep) {
      std::atomic<int> fitted{0};
      const auto t0 = std::chrono::steady_clock::now();
      parallel(pool, int(samples.size()), [&](int i) {
        analysis::MultiStartOptions o;
        o.starts = n;
        const analysis::MultiStart m =
            analysis::analyse_multistart(problem_of(samples[size_t(i)], MTYPE, false), o);
        if (m.best && m.best->outcome == analysis::Outcome::kFitted) ++fitted;
      });
      const auto t1 = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[2];
  };
  const double t_multi = time_all(starts, 3);
  const double t_single = time_all(1, 3);
  const double t_multi_bc = time_all(starts, 5);
  const double t_single_bc = time_all(1, 5);

  std::printf("Samples read: %zu with retention data (%zu with K(h) > 0 too).\n\n",
              samples.size(),
              size_t(std::count_if(samples.begin(), samples.end(),
                                   [](const Sample& s) { return !s.kd.empty(); })));
  std::printf("Timing (median of 5), all %zu retention samples, %d threads:\n"
              "vg-mualem: default multi-start (%d starts) %.3f s; one start %.3f s.\n"
              "bc-mualem: default multi-start (%d starts) %.3f s; one start %.3f s.\n\n",
              samples.size(), threads, starts, t_multi, t_single, starts,
              t_multi_bc, t_single_bc);
  if (timing_only) return 0;

  std::FILE* detail = nullptr;
  if (!samples_csv.empty()) {
    detail = std::fopen(samples_csv.c_str(), "w");
    if (detail == nullptr) {
      std::fprintf(stderr, "start_quality: cannot write %s\n", samples_csv.c_str());
      return 2;
    }
    std::fprintf(detail, "case,code,best,best_physical,multi,automatic,rules,near_best,failure,hmin,hmax,"
                 "s_wcr,s_wcs,s_alpha,s_n,s_ks,m_wcr,m_wcs,m_alpha,m_n,m_ks\n");
  }

  std::printf("| Fits | Samples | Multi-start reached | Automatic start alone | "
              "Rules alone (no profile) | Multi-start, search with theta_s <= 1 | "
              "Automatic alone, search with theta_s <= 1 | Multi-start below the search |\n"
              "|---|---|---|---|---|---|---|---|\n");
  std::string rest_tables, worst_tables;
  for (size_t ci = 0; ci < kCases.size(); ++ci) {
    const Case& c = kCases[ci];
    if (only_case >= 0 && size_t(only_case) != ci) continue;
    std::vector<Result> results(samples.size());
    parallel(pool, int(samples.size()), [&](int i) {
      const Sample& s = samples[size_t(i)];
      Result& r = results[size_t(i)];
      r.code = s.code;
      r.counted = counted(s, c.joint);
      if (!r.counted) return;
      const analysis::Problem p = problem_of(s, c.MTYPE, c.joint);
      analysis::MultiStartOptions o;
      o.starts = starts;
      const analysis::MultiStart m = analysis::analyse_multistart(p, o);
      if (!m.start.ok()) {
        r.failure = m.start.code;
      } else {
        r.multi = fitted_ssq(*m.best);
        r.automatic = m.runs[0].outcome == analysis::Outcome::kFitted
                          ? m.runs[0].SSQ
                          : kInf;
        r.near_best = m.near_best;
        std::copy(m.best->values.begin(), m.best->values.end(), r.multi_coef.begin());
      }
      r.hmin = kInf;
      for (const auto& o : s.retention) {
        if (o.x > 0) r.hmin = std::min(r.hmin, o.x);
        r.hmax = std::max(r.hmax, o.x);
      }
      const analysis::StartValues rs =
          analysis::automatic_start(p, {.refine = false});
      if (rs.ok()) {
        r.rules = fitted_ssq(analysis::analyse(analysis::with_values(p, rs.values)));
      }
      Search search(p, kInf);
      if (std::isfinite(r.multi)) {
        const double s = search.ssq_at(r.multi_coef);
        r.same_ssq = std::fabs(s - r.multi) <= 1e-9 * r.multi + 1e-15;
      }
      r.best = search.best();
      r.best_coef = search.best_coef_;
      Search physical(p, 1.0);
      r.best_physical = physical.best();
      // The best known: where a fit went lower than the search, the fit.
      r.search = r.best;
      r.best = std::min({r.best, r.multi, r.automatic, r.rules});
      r.best_physical = std::min({r.best_physical, r.multi, r.automatic, r.rules});
    });
    int n = 0, multi = 0, automatic = 0, rules = 0, better = 0;
    int multi_phys = 0, auto_phys = 0, other_ssq = 0;
    std::map<std::string, int> rest_multi, rest_auto, where_multi, where_auto;
    auto bucket = [](double ssq, double best, const std::string& failure) {
      if (!failure.empty()) return "no start: " + failure;
      if (!std::isfinite(ssq)) return std::string("not fitted");
      const double q = ssq / best;
      if (q <= 1.01) return std::string("(1.001, 1.01]");
      if (q <= 1.1) return std::string("(1.01, 1.1]");
      if (q <= 2) return std::string("(1.1, 2]");
      return std::string("> 2");
    };
    std::vector<const Result*> misses;
    for (const Result& r : results) {
      if (!r.counted) continue;
      ++n;
      other_ssq += !r.same_ssq;
      const bool m_ok = reached(r.multi, r.best);
      multi += m_ok;
      automatic += reached(r.automatic, r.best);
      rules += reached(r.rules, r.best);
      better += r.multi < r.search * (1.0 - 1e-3);
      multi_phys += reached(r.multi, r.best_physical);
      auto_phys += reached(r.automatic, r.best_physical);
      if (!m_ok) {
        ++rest_multi[bucket(r.multi, r.best, r.failure)];
        ++where_multi[where(r, c.MTYPE)];
      }
      if (!reached(r.automatic, r.best)) {
        ++rest_auto[bucket(r.automatic, r.best, r.failure)];
        ++where_auto[where(r, c.MTYPE)];
      }
      if (!reached(r.automatic, r.best) || !m_ok) misses.push_back(&r);
      if (detail != nullptr) {
        std::fprintf(detail, "\"%s\",%s,%.10g,%.10g,%.10g,%.10g,%.10g,%d,%s,%g,%g", c.name,
                     r.code.c_str(), r.best, r.best_physical, r.multi, r.automatic, r.rules,
                     r.near_best, r.failure.c_str(), r.hmin, r.hmax);
        for (int k : {0, 1, 2, 3, 6}) std::fprintf(detail, ",%.5g", r.best_coef[size_t(k)]);
        for (int k : {0, 1, 2, 3, 6}) std::fprintf(detail, ",%.5g", r.multi_coef[size_t(k)]);
        std::fprintf(detail, "\n");
      }
    }
    auto share = [&](int k) {
      return std::to_string(k) + " (" + fixed(100.0 * k / std::max(n, 1), 1) + " %)";
    };
    std::printf("| %s | %d | %s | %s | %s | %s | %s | %d |\n", c.name, n,
                share(multi).c_str(), share(automatic).c_str(),
                share(rules).c_str(), share(multi_phys).c_str(),
                share(auto_phys).c_str(), better);

    if (other_ssq > 0) {
      rest_tables += std::string("\n**") + c.name + "**: in " +
                     std::to_string(other_ssq) +
                     " samples the search scores the fit's end otherwise "
                     "than the fit\n";
    }
    rest_tables += std::string("\n**") + c.name +
                   "**: SSQ / best of the samples not reached\n\n"
                   "| SSQ / best | Multi-start | Automatic start alone |\n|---|---|---|\n";
    std::map<std::string, std::pair<int, int>> rows;
    for (auto& [k, v] : rest_multi) rows[k].first = v;
    for (auto& [k, v] : rest_auto) rows[k].second = v;
    if (rows.empty()) rest_tables += "| (none) | 0 | 0 |\n";
    for (auto& [k, v] : rows) {
      rest_tables += "| " + k + " | " + std::to_string(v.first) + " | " +
                     std::to_string(v.second) + " |\n";
    }
    rest_tables += "\n| The search's optimum of those | Multi-start | Automatic start alone |\n"
                   "|---|---|---|\n";
    std::map<std::string, std::pair<int, int>> places;
    for (auto& [k, v] : where_multi) places[k].first = v;
    for (auto& [k, v] : where_auto) places[k].second = v;
    if (places.empty()) rest_tables += "| (none) | 0 | 0 |\n";
    for (auto& [k, v] : places) {
      rest_tables += "| " + k + " | " + std::to_string(v.first) + " | " +
                     std::to_string(v.second) + " |\n";
    }

    std::sort(misses.begin(), misses.end(), [](const Result* a, const Result* b) {
      const double qa = std::min(a->automatic, a->multi) / a->best;
      const double qb = std::min(b->automatic, b->multi) / b->best;
      const double ra = a->automatic / a->best, rb = b->automatic / b->best;
      if (qa != qb) return qa > qb;
      if (ra != rb) return ra > rb;
      return a->code < b->code;
    });
    worst_tables += std::string("\n**") + c.name +
                    "**: worst cases\n\n"
                    "| id | best SSQ | multi-start / best | automatic / best | "
                    "starts near the best | search's theta_r, theta_s, alpha, n | where |\n"
                    "|---|---|---|---|---|---|---|\n";
    if (misses.empty()) worst_tables += "| (none) | | | | | | |\n";
    for (size_t i = 0; i < misses.size() && int(i) < worst; ++i) {
      const Result& r = *misses[i];
      worst_tables += "| " + r.code + " | " + general(r.best) + " | " +
                      (r.failure.empty() ? ratio(r.multi, r.best) : "no start: " + r.failure) +
                      " | " + ratio(r.automatic, r.best) + " | " +
                      std::to_string(r.near_best) + " of " + std::to_string(starts) + " | " +
                      general(r.best_coef[0]) + ", " + general(r.best_coef[1]) + ", " +
                      general(r.best_coef[2]) + ", " + general(r.best_coef[3]) + " | " +
                      where(r, c.MTYPE) + " |\n";
    }
  }
  std::printf("%s%s", rest_tables.c_str(), worst_tables.c_str());
  if (detail != nullptr) std::fclose(detail);
  return 0;
}
