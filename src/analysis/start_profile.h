// The objective of one problem as the start rules and the multi-start see
// it: the observations prepared as analyse() prepares them, the weighted sum
// of squares of a coefficient set, and the conditionally linear
// coefficients (theta_r and theta_s for retention, log10 Ks and l for K/D)
// solved in closed form given the others. Internal to the analysis folder.
#ifndef KOLA_ANALYSIS_START_PROFILE_H_
#define KOLA_ANALYSIS_START_PROFILE_H_

#include <array>
#include <span>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/start_values.h"

namespace analysis::start_detail {

// Coefficient numbers, 1..7.
inline constexpr int kWcr = 1, kWcs = 2, kAlpha = 3, kN = 4, kM = 5, kL = 6,
                     kKs = 7;

// At most this many observations of each group (retention, K/D) enter the
// profile; a larger group is thinned evenly, so that the start of a large
// problem costs about what a small one does.
inline constexpr int kProfilePoints = 256;

// The profile's reach in log10 alpha beyond the range of 1/h: the best fit
// of a sample can lie where the data see only an asymptote of the curve.
inline constexpr double kAlphaBeyond = 5.0;

struct Solve {
  bool retention = true;  // theta_r, theta_s where free
  bool kd = true;         // Ks where free
  bool l = true;          // l where free; false keeps the given l
};

// Not for concurrent use: evaluations share the object's scratch arrays.
class Profile {
 public:
  // Prepares `problem` (its MFIT not 3). False, with code and reason set,
  // when it cannot be started: no observations, a value not finite, a
  // preparation that abandons. `thin` applies kProfilePoints.
  bool init(const Problem& problem, bool thin);

  std::string code, reason;

  // The settings as the run adjusts them.
  int MTYPE = 3, METHOD = 1, MFIT = 0;
  bool log_flag = false;
  int JT = 1;
  std::array<bool, kCoefficients> free{};
  CoefficientValues given{};  // the problem's values, adjusted
  double n_floor = 1.05;      // a start's least n (the run's restriction)
  // The profile's least n: the evaluation's bound, 1e-4 for Brooks and Corey.
  double n_least = 1.005;

  // The coefficients the profile searches over (not solved linearly), in
  // coefficient order: alpha, n, m and, for K/D against water content only,
  // theta_r and theta_s.
  std::vector<int> nonlinear;

  // Observations fitted: retention [0, NRET), K/D [NRET, NFIT).
  int NRET = 0, NFIT = 0;
  bool thinned = false;  // fewer observations than the problem's
  double kd_wettest = 0.0, kd_driest = 0.0;  // of the K/D x values
  std::span<const double> X() const { return X_; }
  std::span<const double> Y() const { return Y_; }
  std::span<const double> W() const { return W_; }

  // The weighted sum of squares at v, as the fit computes it; +inf outside
  // the model's domain or where it is not finite.
  double ssq(const CoefficientValues& v);

  // Sets the free conditionally linear coefficients of v (as `what` asks)
  // given the others, and returns ssq(v).
  double complete(CoefficientValues& v, Solve what = {});

  // The distinct heads above 1e-4 that shape the curve (retention, or K(h)
  // for K/D only), ascending; {1} when there are none.
  std::vector<double> curve_heads() const;

  // m as the model ties it to n (MTYPE 3 to 6), else v's own.
  void tie_m(CoefficientValues& v) const;
  // n set, and m tied to it where the model or a free m's start ties it.
  void set_n(CoefficientValues& v, double n) const;
  // What the run accepts of a start: n at least n_floor, m as the model
  // ties it, a free theta_r at least kThetaRStart, a free l off the EXPO
  // rule's band.
  void settle(CoefficientValues& v) const;

 private:
  bool evaluate(const CoefficientValues& v, int first, int count, int method,
                std::vector<double>& out);
  void solve_retention(CoefficientValues& v);
  void solve_kd(CoefficientValues& v, bool solve_l);

  std::vector<double> X_, Y_, W_;
  std::vector<double> F_, G_;
};

// The head of a sorted retention group and its mean water content.
struct HeadGroup {
  double h = 0.0;
  double theta = 0.0;
};

}  // namespace analysis::start_detail

#endif  // KOLA_ANALYSIS_START_PROFILE_H_
