// The models after the six classic types, against computations of their
// own: the published retention formulas evaluated as printed, and Mualem's
// and Burdine's integrals summed over the retention curve itself.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "models/durner.h"
#include "models/fredlund_xing.h"
#include "models/hydraulic.h"
#include "models/kosugi.h"
#include "models/pdi.h"

namespace models {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kE = std::numbers::e;
// About 6.31e6 cm. The PDI tests expect a water content of exactly zero from this head on.
const double kH0 = std::pow(10.0, 6.8);

// A retention curve read at u = ln h: its saturation and, so that nothing
// cancels near saturation, one minus it.
struct Curve {
  // Both functions must describe the same curve, se + deficit = 1; pore_integrals switches between
  // them at S = 1/2.
  std::function<double(double)> se;
  std::function<double(double)> deficit;
};

// I_k = integral from u_k to u_end of weight(u) dS/h^p, u_k = u_begin +
// k (u_end - u_begin)/steps for k = 0..steps: the midpoint sum of the
// curve's own differences of S, Richardson-extrapolated from steps and
// 2 steps. Nothing of the models' derivatives or quadrature is used.
std::vector<double> pore_integrals(
    const Curve& c, double u_begin, double u_end, int steps, double p,
    const std::function<double(double)>& weight = [](double) { return 1.0; }) {
  // Runs from the dry end to the wet one, so that a single pass leaves in I[k] the integral from
  // u_k to u_end, with I[n] = 0. What lies beyond u_end is left out, so callers must put u_end
  // where nothing that matters remains.
  const auto sums = [&](int n) {
    std::vector<double> I(n + 1, 0.0);
    const double du = (u_end - u_begin) / n;
    double s_right = c.se(u_end);
    double d_right = c.deficit(u_end);
    for (int k = n; k-- > 0;) {
      const double u = u_begin + k * du;
      const double s = c.se(u);
      const double d = c.deficit(u);
      // Both forms are the fall of S over the step, and positive for a falling curve. Near
      // saturation S itself stops changing: 1 - 1e-20 rounds to 1, while the deficit 1e-20 keeps
      // all its digits. On the dry side it is the other way round.
      const double ds = s > 0.5 ? d_right - d : s - s_right;
      const double mid = u + 0.5 * du;
      I[k] = I[k + 1] + ds * weight(mid) * std::exp(-p * mid);
      s_right = s;
      d_right = d;
    }
    return I;
  };
  const std::vector<double> coarse = sums(steps);
  const std::vector<double> fine = sums(2 * steps);
  std::vector<double> I(steps + 1);
  // The midpoint error goes with the square of the step, so fine has a quarter of coarse's and
  // this combination cancels it: with a true value of 1, coarse 1.000004 and fine 1.000001 give
  // (4.000004 - 1.000004)/3 = 1. Point 2k of the fine grid is the same u as point k of the coarse
  // one.
  for (int k = 0; k <= steps; ++k) I[k] = (4.0 * fine[2 * k] - coarse[k]) / 3.0;
  return I;
}

// The normal upper tail taken directly, without logarithms. As q_of(-z) = 1 - q_of(z), it also
// gives the deficit of the Kosugi curve without a subtraction.
double q_of(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

// --- Kosugi ---------------------------------------------------------------

constexpr KosugiModel::Coefficients kKosugi{0.05, 0.45, 120.0, 1.3, 0.5, 30.0};

TEST(Kosugi, RetentionIsThePublishedFormula) {
  const KosugiModel model(kKosugi, Theory::kMualem);
  for (double h : {0.5, 10.0, 80.0, 120.0, 500.0, 1e4, 1e6}) {
    SCOPED_TRACE(h);
    const double Se = q_of(std::log(h / kKosugi.h_m) / kKosugi.sigma);
    EXPECT_NEAR(model.theta(h), 0.05 + 0.4 * Se, 1e-14);
  }
  EXPECT_EQ(model.theta(120.0), 0.25);  // h_m: Se = 1/2 exactly
  EXPECT_EQ(model.theta(0.0), 0.45);
}

TEST(Kosugi, ClosedFormsAreMualemsAndBurdinesIntegrals) {
  const double s = kKosugi.sigma;
  // Twelve sigma on each side hold practically the whole fall of the curve. The weight 1/h^p moves
  // the peak of the integrand to z = -p sigma, here -1.3 for Mualem and -2.6 for Burdine, still
  // more than nine sigma from the wet end.
  const double u_begin = std::log(kKosugi.h_m) - 12.0 * s;
  const double u_end = std::log(kKosugi.h_m) + 12.0 * s;
  const auto z = [s](double u) { return (u - std::log(kKosugi.h_m)) / s; };
  const Curve curve{[&](double u) { return q_of(z(u)); },
                    [&](double u) { return q_of(-z(u)); }};
  constexpr int kSteps = 40000;
  for (Theory theory : {Theory::kMualem, Theory::kBurdine}) {
    SCOPED_TRACE(KosugiModel::name(theory));
    // Mualem takes the integral of dS/h and squares its ratio; Burdine takes the integral of
    // dS/h^2 to the first power.
    const double p = theory == Theory::kMualem ? 1.0 : 2.0;
    const double power = theory == Theory::kMualem ? 2.0 : 1.0;
    const std::vector<double> I =
        pore_integrals(curve, u_begin, u_end, kSteps, p);
    const KosugiModel model(kKosugi, theory);
    int compared = 0;
    for (int k = 0; k <= kSteps; k += 400) {
      // Leaves out the dry end, where less than a millionth of the integral remains. The count
      // below makes sure that the test does not pass by skipping nearly everything.
      if (I[k] < 1e-6 * I[0]) continue;
      const double u = u_begin + k * (u_end - u_begin) / kSteps;
      const double Kr =
          std::pow(q_of(z(u)), kKosugi.l) * std::pow(I[k] / I[0], power);
      EXPECT_NEAR(model.log10_k(std::exp(u)), std::log10(kKosugi.Ks * Kr),
                  1e-11)
          << "h = " << std::exp(u);
      ++compared;
    }
    // k takes 101 values, so more than half of the points must really be compared.
    EXPECT_GT(compared, 50);
  }
}

// --- Durner ---------------------------------------------------------------

constexpr DurnerModel::Coefficients kDurnerM{0.08,  0.5, 0.2, 1.6, 0.35,
                                             0.005, 3.0, 0.5, 50.0};
// The same soil with n and n2 raised by one: Burdine's m = 1 - 2/n is positive only for n > 2,
// which the 1.6 of the Mualem set does not meet.
constexpr DurnerModel::Coefficients kDurnerB{0.08,  0.5, 0.2, 2.6, 0.35,
                                             0.005, 4.0, 0.5, 50.0};

Curve durner_curve(const DurnerModel::Coefficients& c, Theory theory) {
  // The two theories tie m to n differently: n = 1.6 gives 0.375 under Mualem, n = 2.6 gives about
  // 0.231 under Burdine.
  const auto m_of = [theory](double n) {
    return theory == Theory::kMualem ? 1 - 1 / n : 1 - 2 / n;
  };
  const double w[2] = {1.0 - c.w2, c.w2};
  const double a[2] = {c.alpha, c.alpha2};
  const double n[2] = {c.n, c.n2};
  const double m[2] = {m_of(c.n), m_of(c.n2)};
  // Both lambdas copy the arrays. They outlive this call inside the returned Curve, so capturing
  // by reference would leave them dangling.
  return {[=](double u) {
            double s = 0.0;
            for (int i = 0; i < 2; ++i) {
              s += w[i] *
                   std::pow(1 + std::pow(a[i] * std::exp(u), n[i]), -m[i]);
            }
            return s;
          },
          [=](double u) {
            // The weights add up to 1, so one minus S is the weighted sum of the single deficits.
            // Each is 1 - (1 + t)^-m written as -expm1(-m log1p(t)), which keeps its digits for a
            // tiny t.
            double d = 0.0;
            for (int i = 0; i < 2; ++i) {
              d -= w[i] * std::expm1(-m[i] * std::log1p(std::pow(
                                                 a[i] * std::exp(u), n[i])));
            }
            return d;
          }};
}

TEST(Durner, RetentionIsThePublishedFormula) {
  const DurnerModel model(kDurnerM, Theory::kMualem);
  const Curve curve = durner_curve(kDurnerM, Theory::kMualem);
  for (double h : {0.1, 5.0, 50.0, 300.0, 1e4, 1e6, 1e9}) {
    SCOPED_TRACE(h);
    EXPECT_NEAR(model.theta(h), 0.08 + 0.42 * curve.se(std::log(h)), 1e-14);
  }
}

TEST(Durner, ClosedFormsAreMualemsAndBurdinesIntegrals) {
  for (Theory theory : {Theory::kMualem, Theory::kBurdine}) {
    SCOPED_TRACE(DurnerModel::name(theory));
    const DurnerModel::Coefficients& c =
        theory == Theory::kMualem ? kDurnerM : kDurnerB;
    const double p = theory == Theory::kMualem ? 1.0 : 2.0;
    const double power = theory == Theory::kMualem ? 2.0 : 1.0;
    // The start must be this far out because the 1/h^p weight leaves an integral that vanishes
    // only as h^(n - p). For both sets n - p is 0.6 in the first mode, and (1e-25)^0.6 = 1e-15 of
    // the scale is lost.
    const double u_begin = std::log(1e-25 / c.alpha);
    const double u_end = std::log(1e30 / c.alpha2);
    constexpr int kSteps = 100000;
    const Curve curve = durner_curve(c, theory);
    const std::vector<double> I =
        pore_integrals(curve, u_begin, u_end, kSteps, p);
    const DurnerModel model(c, theory);
    int compared = 0;
    for (int k = 0; k <= kSteps; k += 500) {
      if (I[k] < 1e-6 * I[0]) continue;
      const double u = u_begin + k * (u_end - u_begin) / kSteps;
      const double Kr =
          std::pow(curve.se(u), c.l) * std::pow(I[k] / I[0], power);
      EXPECT_NEAR(model.log10_k(std::exp(u)), std::log10(c.Ks * Kr), 1e-11)
          << "h = " << std::exp(u);
      ++compared;
    }
    EXPECT_GT(compared, 50);
  }
}

// With w2 = 0 the bimodal model is the classic MTYPE 3 (Mualem) or MTYPE 4
// (Burdine); alpha2 and n2 may be anything. The classic kernel takes its
// two-term series for zeta < 1e-4 and rounds theta at |t| >= 10: 1e-9 of
// theta and 1e-7 of log10 K and log10 D cover both.
TEST(Durner, OneModeIsTheClassicVanGenuchtenModel) {
  struct Case {
    int line;
    int MTYPE;
    Theory theory;
    double n;
  };
  const Case kCases[] = {
      {__LINE__, 3, Theory::kMualem, 1.15},
      {__LINE__, 3, Theory::kMualem, 2.4},
      {__LINE__, 4, Theory::kBurdine, 2.3},
      {__LINE__, 4, Theory::kBurdine, 5.0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    const double m = VgTerm::m_of(k.n, k.theory);
    const Coefficients classic{0.07, 0.43, 0.031, k.n, m, 0.5, 12.0};
    Model md = start_model(classic, k.MTYPE);
    derive_kd(md);
    // w2 = 0 switches the second mode off; its alpha2 = 7 and n2 = 9 are arbitrary but must still
    // be admissible, n2 above 2 for the Burdine rows.
    const DurnerModel model({0.07, 0.43, 0.031, k.n, 0.0, 7.0, 9.0, 0.5, 12.0},
                            k.theory);
    for (double h : {0.01, 1.0, 20.0, 32.0, 400.0, 1e5, 1e8}) {
      SCOPED_TRACE(h);
      const double want = water_content(classic, effective_saturation(md, h));
      EXPECT_NEAR(model.theta(h), want, 1e-9 * want);
    }
    int compared = 0;
    // e is log10 Se, from 1e-8 up to just below 0.99 in steps of 0.05, some 160 saturations; the
    // kernel is given both Se and e.
    for (double e = -8.0; e < std::log10(0.99); e += 0.05) {
      const double Se = std::pow(10.0, e);
      SCOPED_TRACE(Se);
      const LogKD v =
          conductivity_kernel(md, Se, e, PoreForm::kObservation, 0.0);
      // Where the classic kernel has run into a limit it gives the limit and not the value of the
      // curve, so there is nothing to compare. Written as a negation, the test skips NaN as well.
      if (!(v.LOGK > kLog10KFloor && v.LOGD > kLog10DFloor &&
            v.LOGD < kLog10DCeiling)) {
        continue;
      }
      // The new model is asked at the water content that the classic formula gives for this Se, so
      // both stand at the same point of the curve.
      const double theta = water_content(classic, Se);
      EXPECT_NEAR(model.log10_k_of_theta(theta), v.LOGK, 1e-7);
      EXPECT_NEAR(model.log10_d_of_theta(theta), v.LOGD, 1e-7);
      ++compared;
    }
    EXPECT_GT(compared, 20);
  }
}

// --- Fredlund-Xing --------------------------------------------------------

constexpr FredlundXingModel::Coefficients kFx{0.03,   0.42, 0.02, 1.8, 0.9,
                                              3000.0, 1e6,  0.5,  25.0};

// The factors of the saturation, Se = C G: C falls from 1 at h = 0 to 0 at h_max, and G is the
// power of the logarithm. The one_minus forms go through log1p and expm1, so that the deficit near
// saturation is not the difference of two numbers close to 1.
struct FxParts {
  FredlundXingModel::Coefficients c;
  double lc() const { return std::log(1 + c.h_max / c.h_r); }
  double C(double u) const {
    return 1 - std::log(1 + std::exp(u) / c.h_r) / lc();
  }
  double one_minus_C(double u) const {
    return std::log1p(std::exp(u) / c.h_r) / lc();
  }
  // ln(e + t) is 1 + ln(1 + t/e), so its logarithm is two nested log1p, which keep a small t that
  // would be lost when added to e.
  double ln_le(double u) const {  // ln ln(e + (alpha h)^n)
    return std::log1p(std::log1p(std::pow(c.alpha * std::exp(u), c.n) / kE));
  }
  double G(double u) const {
    return std::pow(std::log(kE + std::pow(c.alpha * std::exp(u), c.n)), -c.m);
  }
  // G is e^(-m ln_le), so one minus it is a single expm1.
  double one_minus_G(double u) const { return -std::expm1(-c.m * ln_le(u)); }
};

TEST(FredlundXing, RetentionIsThePublishedFormula) {
  const FredlundXingModel model(kFx);
  const FxParts fx{kFx};
  for (double h : {0.2, 10.0, 50.0, 700.0, 3e4, 5e5, 999999.0}) {
    SCOPED_TRACE(h);
    const double u = std::log(h);
    EXPECT_NEAR(model.theta(h), 0.03 + 0.39 * fx.C(u) * fx.G(u), 1e-13);
  }
  // theta_r = 0 is the paper's form, C theta_s/ln(e + (h/a)^n)^m.
  FredlundXingModel::Coefficients paper = kFx;
  paper.theta_r = 0.0;
  const FredlundXingModel plain(paper);
  const double a = 1 / kFx.alpha;
  const double h = 250.0;
  EXPECT_NEAR(plain.theta(h),
              (1 - std::log(1 + h / 3000.0) / std::log(1 + 1e6 / 3000.0)) *
                  0.42 / std::pow(std::log(kE + std::pow(h / a, 1.8)), 0.9),
              1e-14);
  // Past h_max the printed formula goes negative, at h = 1e7 to a C of about -0.4. The model has
  // to stay at theta_r there, exactly.
  EXPECT_EQ(model.theta(1e6), 0.03);
  EXPECT_EQ(model.theta(1e7), 0.03);
  EXPECT_EQ(model.theta(0.0), 0.42);
}

// Mualem's integral with its C term from h_lo = 1e-6/alpha on and its G
// term from 0, summed over the curve: the G term below h_lo and the whole
// integral above it, each its own way; K from the air-entry head on.
TEST(FredlundXing, ConductivityIsMualemsIntegralTakenFromTheWetEnd) {
  struct Case {
    int line;
    double n, m, h_r, l;
  };
  const Case kCases[] = {
      {__LINE__, 1.8, 0.9, 3000.0, 0.5},
      {__LINE__, 1.25, 2.0, 1.5e4, 0.5},  // the G term below h_lo matters
      {__LINE__, 6.0, 0.4, 50.0, -1.0},   // steep; C from near the start
      {__LINE__, 1.5, 1.0, 1e-6, 0.5},    // h_r far below h_lo
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.line);
    FredlundXingModel::Coefficients c = kFx;
    c.n = k.n;
    c.m = k.m;
    c.h_r = k.h_r;
    c.l = k.l;
    const FxParts fx{c};
    const FredlundXingModel model(c);
    const double u_lo = std::log(1e-6 / c.alpha);
    const double u_max = std::log(c.h_max);
    // The deficit is 1 - C G = (1 - C) + C (1 - G), a sum of two positive terms below h_max, so
    // nothing cancels.
    const Curve whole{[&](double u) { return fx.C(u) * fx.G(u); },
                      [&](double u) {
                        return fx.one_minus_C(u) + fx.C(u) * fx.one_minus_G(u);
                      }};
    const Curve g_only{[&](double u) { return fx.G(u); },
                       [&](double u) { return fx.one_minus_G(u); }};
    constexpr int kSteps = 60000;
    const std::vector<double> above =
        pore_integrals(whole, u_lo, u_max, kSteps, 1.0);
    // Towards h = 0 the G term of the integral falls as h^(n - 1), so over this span in ln h it
    // drops by e^-35, about 6e-16. The span is 140 for n = 1.25 and only 7 for n = 6.
    const double tail_span = 35.0 / (k.n - 1.0);
    // The slope of C G is C dG + G dC. Below h_lo only the first part is counted, hence the
    // differences of G alone with C as their weight.
    const std::vector<double> below =
        pore_integrals(g_only, u_lo - tail_span, u_lo, kSteps, 1.0,
                       [&](double u) { return fx.C(u); });
    // The whole integral from the dry end down to h = 0, to which pore_ratio is normalised.
    const double total = above[0] + below[0];
    const double u_a = -std::log(c.alpha);
    const double pore_ratio_a = model.pore_ratio(1.0 / c.alpha);
    int compared = 0;
    // One index serves two heads per turn: u above h_lo and v below it.
    for (int i = 0; i <= kSteps; i += 300) {
      SCOPED_TRACE(i);
      // Above h_lo.
      const double u = u_lo + i * (u_max - u_lo) / kSteps;
      if (above[i] > 1e-6 * total) {
        const double ratio = above[i] / total;
        EXPECT_NEAR(model.pore_ratio(std::exp(u)) / ratio, 1.0, 1e-11);
        // K from the air-entry head 1/alpha on, normalised there.
        const double ratio_a =
            u <= u_a ? 1.0 : model.pore_ratio(std::exp(u)) / pore_ratio_a;
        const double Kr =
            std::pow(fx.C(u) * fx.G(u), c.l) * ratio_a * ratio_a;
        EXPECT_NEAR(model.log10_k(std::exp(u)), std::log10(c.Ks * Kr), 1e-11);
        EXPECT_NEAR(model.conductivity_ratio(std::exp(u)), ratio_a, 1e-12);
        ++compared;
      }
      // Below it.
      const double v = u_lo - tail_span + i * tail_span / kSteps;
      // Below h_lo the whole upper integral still lies ahead, so it is added in full. At i = 0 the
      // ratio is 1, and at i = kSteps, where below is 0, it is the ratio of the first point above
      // h_lo.
      const double ratio = (above[0] + below[i]) / total;
      EXPECT_NEAR(model.pore_ratio(std::exp(v)) / ratio, 1.0, 1e-11);
    }
    EXPECT_GT(compared, 50);
    // The two ends are compared exactly: nothing drained at h = 0, no pores left at h_max.
    EXPECT_EQ(model.pore_ratio(0.0), 1.0);
    EXPECT_EQ(model.pore_ratio(c.h_max), 0.0);
  }
}

// As n > 1, G is flat at h = 0 and only C gives the curve a slope there. That slope is about
// 2.24e-5 per cm for this set, so D is 25/2.24e-5 and log10 D about 6.05, a finite value where a
// flat curve would give the ceiling.
TEST(FredlundXing, DiffusivityIsFiniteAtSaturation) {
  const FredlundXingModel model(kFx);
  EXPECT_LT(model.log10_d(0.0), kLog10DCeiling);
  // dtheta/dh at h = 0 is -(theta_s - theta_r)/(h_r ln(1 + h_max/h_r)).
  const double slope = 0.39 / (3000.0 * std::log(1 + 1e6 / 3000.0));
  EXPECT_NEAR(model.log10_d_of_theta(0.42), std::log10(25.0 / slope), 1e-12);
}

// --- Peters-Durner-Iden ---------------------------------------------------

constexpr PdiModel::Coefficients kPdi{0.06, 0.45, 0.03, 1.5, 0.5, 40.0, 2e-4};

// The printed PDI formulas in terms of h, which the tests set against the model. Total water is
// (theta_s - theta_r) S_cap + theta_r S_ad.
struct PdiParts {
  PdiModel::Coefficients c;
  Theory theory = Theory::kMualem;
  double m() const { return VgTerm::m_of(c.n, theory); }
  double G(double h) const {
    return std::pow(1 + std::pow(c.alpha * h, c.n), -m());
  }
  // G is still above zero at h0, so it is shifted and scaled: 1 at saturation, where G = 1, and
  // exactly 0 at h0.
  double S_cap(double h) const { return (G(h) - G(kH0)) / (1 - G(kH0)); }
  // The width, in decades of h, over which S_ad bends at the air-entry head. For kPdi r is
  // 0.06/0.39, about 0.154, and b comes out at about 0.102.
  double b() const {
    const double r = c.theta_r / (c.theta_s - c.theta_r);
    return 0.1 + 0.2 / (c.n * c.n) * (1 - std::exp(-r * r));
  }
  // As Peters (2013) writes it.
  double S_ad(double h) const {
    // Well below xa the exponential cancels x - xa and S_ad stays at 1; well above it the term
    // vanishes and S_ad falls in a straight line in log10 h, reaching 0 at 6.8. b rounds the
    // corner between the two.
    const double x = std::log10(h);
    const double xa = std::log10(1 / c.alpha);
    return 1 +
           (x - xa + b() * std::log(1 + std::exp((xa - x) / b()))) / (xa - 6.8);
  }
  // On the straight part 1 - S_ad is (x - xa)/(6.8 - xa) and h0 alpha is 10^(6.8 - xa), so this
  // reduces to (alpha h)^-1.5. It is 1 while S_ad is 1.
  double Kr_film(double h) const {
    return std::pow(kH0 * c.alpha, -1.5 * (1 - S_ad(h)));
  }
};

TEST(Pdi, RetentionIsCapillaryPlusAdsorbedWater) {
  const PdiModel model(kPdi, Theory::kMualem);
  const PdiParts pdi{kPdi};
  // Compared exactly, so rearranging the arithmetic on either side may break this by a last digit.
  EXPECT_EQ(model.b(), pdi.b());
  for (double h : {1.0, 33.0, 300.0, 1e4, 1e5, 1e6, 5e6}) {
    SCOPED_TRACE(h);
    EXPECT_NEAR(model.theta(h), 0.39 * pdi.S_cap(h) + 0.06 * pdi.S_ad(h),
                1e-13);
    EXPECT_NEAR(model.capillary_saturation(h), pdi.S_cap(h), 1e-13);
    EXPECT_NEAR(model.adsorbed_saturation(h), pdi.S_ad(h), 1e-13);
  }
  EXPECT_EQ(model.theta(0.0), 0.45);
  EXPECT_EQ(model.theta(kH0), 0.0);
  EXPECT_EQ(model.theta(1e9), 0.0);
}

// The capillary conductivity against Mualem's (Burdine's) integral over
// S_cap; with theta_r = 0 and omega = 0 the model is that part alone.
TEST(Pdi, NoAdsorbedWaterAndNoFilmIsItsCapillaryPart) {
  for (Theory theory : {Theory::kMualem, Theory::kBurdine}) {
    SCOPED_TRACE(PdiModel::name(theory));
    // n = 2.5 is admissible under both theories, so one set serves both turns of the loop.
    PdiModel::Coefficients c{0.0, 0.45, 0.03, 2.5, 0.5, 40.0, 0.0};
    const PdiParts pdi{c, theory};
    const PdiModel model(c, theory);
    const double p = theory == Theory::kMualem ? 1.0 : 2.0;
    const double power = theory == Theory::kMualem ? 2.0 : 1.0;
    // What is cut off below this head goes as h^(n - p): for Burdine, with n - p = 0.5,
    // (1e-25)^0.5 is about 3e-13, well within the tolerance of 1e-11.
    const double u_begin = std::log(1e-25 / c.alpha);
    const double u0 = std::log(kH0);
    const Curve cap{
        [&](double u) { return pdi.S_cap(std::exp(u)); },
        [&](double u) {
          const double y = c.alpha * std::exp(u);
          // 1 - S_cap is (1 - G)/(1 - G(h0)), with 1 - G taken by expm1 to keep its digits at the
          // wet end.
          return -std::expm1(-pdi.m() * std::log1p(std::pow(y, c.n))) /
                 (1 - pdi.G(kH0));
        }};
    constexpr int kSteps = 60000;
    const std::vector<double> I = pore_integrals(cap, u_begin, u0, kSteps, p);
    int compared = 0;
    for (int k = 0; k < kSteps; k += 300) {
      const double h = std::exp(u_begin + k * (u0 - u_begin) / kSteps);
      SCOPED_TRACE(h);
      EXPECT_NEAR(model.theta(h), 0.45 * pdi.S_cap(h), 1e-13);
      // The water content is checked at all sampled heads, the conductivity only where enough of
      // the integral remains.
      if (I[k] < 1e-6 * I[0]) continue;
      const double Kr =
          std::pow(pdi.S_cap(h), c.l) * std::pow(I[k] / I[0], power);
      EXPECT_NEAR(model.log10_k(h), std::log10(40.0 * Kr), 1e-11);
      EXPECT_NEAR(model.log10_kr_capillary(h), std::log10(Kr), 1e-11);
      ++compared;
    }
    EXPECT_GT(compared, 50);
  }
}

TEST(Pdi, ConductivityWeighsCapillaryAndFilmByOmega) {
  const PdiModel model(kPdi, Theory::kMualem);
  const PdiParts pdi{kPdi};
  for (double h : {1.0, 100.0, 1e4, 1e5, 1e6, 6e6}) {
    SCOPED_TRACE(h);
    // The capillary part is read from the model itself, since its value is checked in the test
    // above; what is checked here is the film part and the weighting by omega.
    const double cap = std::pow(10.0, model.log10_kr_capillary(h));
    EXPECT_NEAR(model.log10_kr_film(h), std::log10(pdi.Kr_film(h)), 1e-12);
    EXPECT_NEAR(model.log10_k(h),
                std::log10(40.0 * ((1 - 2e-4) * cap + 2e-4 * pdi.Kr_film(h))),
                1e-12);
  }
  // At saturation both parts are 1, so the weights 1 - omega and omega add up to Ks.
  EXPECT_NEAR(model.log10_k(0.0), std::log10(40.0), 1e-15);
  // Oven dry: the film alone, (alpha h0)^-1.5 of omega Ks.
  EXPECT_NEAR(model.log10_k(kH0),
              std::log10(40.0 * 2e-4) - 1.5 * std::log10(0.03 * kH0), 1e-12);
}

TEST(Pdi, FilmConductivityFallsAsHToTheMinusOneAndAHalf) {
  // omega = 1 leaves the film alone. The small theta_r makes r about 0.023, so b exceeds 0.1 by
  // less than 5e-5.
  const PdiModel model({0.01, 0.45, 0.05, 1.5, 0.5, 40.0, 1.0},
                       Theory::kMualem);
  ASSERT_NEAR(model.b(), 0.1, 1e-4);
  // Two decades of head, hence the division by 2. The corner is at 1/alpha = 20 cm; h = 1e3 is 1.7
  // decades past it, or 17 times b, so both points lie on the straight part.
  const double slope = (model.log10_k(1e5) - model.log10_k(1e3)) / 2.0;
  EXPECT_NEAR(slope, -1.5, 1e-6);
}

// --- All models -----------------------------------------------------------

// What a model shows the tests, whichever it is.
struct AnyModel {
  // Goes into the failure messages, which otherwise could not tell which model is behind the
  // functions.
  std::string name;
  std::function<double(double)> theta, log10_k, log10_d, log10_k_of_theta,
      log10_d_of_theta;
  // Empty where a water content has no head of its own, at and outside the ends of the range.
  std::function<std::optional<double>(double)> log10_head;
  ThetaRange range;
};

template <class M>
AnyModel any(const M& model, std::string name) {
  // Each lambda holds its own copy of the model, because the callers pass temporaries. The
  // explicit double arguments also pick the single-value functions over the span forms of the same
  // name.
  return {name,
          [model](double h) { return model.theta(h); },
          [model](double h) { return model.log10_k(h); },
          [model](double h) { return model.log10_d(h); },
          [model](double t) { return model.log10_k_of_theta(t); },
          [model](double t) { return model.log10_d_of_theta(t); },
          [model](double t) { return model.log10_head(t); },
          model.theta_range()};
}

std::vector<AnyModel> ordinary_models() {
  // Moderate sets, on which the curves can be inverted and differenced. The Burdine entries of
  // Durner and PDI have n above 2, as their domain demands.
  return {
      any(KosugiModel(kKosugi, Theory::kMualem), "kosugi-mualem"),
      any(KosugiModel(kKosugi, Theory::kBurdine), "kosugi-burdine"),
      any(DurnerModel(kDurnerM, Theory::kMualem), "durner-mualem"),
      any(DurnerModel(kDurnerB, Theory::kBurdine), "durner-burdine"),
      any(FredlundXingModel(kFx), "fx-mualem"),
      any(PdiModel(kPdi, Theory::kMualem), "pdi"),
      any(PdiModel({0.06, 0.45, 0.03, 2.5, 0.5, 40.0, 2e-4}, Theory::kBurdine),
          "pdi-burdine"),
  };
}

// Coefficient sets at the edges of each domain.
std::vector<AnyModel> extreme_models() {
  std::vector<AnyModel> v;
  // A sigma of 1e-6 makes the curve nearly a step, and 1000 is the largest admitted. l takes both
  // its limits, and the last set leaves only 1e-7 between theta_r and theta_s.
  const KosugiModel::Coefficients kosugi[] = {
      {0.0, 0.5, 1e-200, 1e-6, 100.0, 1e-300},
      {-0.2, 0.5, 1e200, 1000.0, -100.0, 1e300},
      {0.1, 0.1000001, 1.0, 0.01, 0.0, 1.0},
  };
  for (const auto& c : kosugi) {
    for (Theory t : {Theory::kMualem, Theory::kBurdine}) {
      v.push_back(any(KosugiModel(c, t), "kosugi"));
    }
  }
  // n just above its lower bound makes m almost vanish: 1 + 1e-9 gives a Mualem m of about 1e-9, 2
  // + 1e-9 a Burdine m of about 5e-10.
  const DurnerModel::Coefficients durner[] = {
      {0.0, 0.5, 1e-200, 1.0 + 1e-9, 0.5, 1e200, 1e6, 100.0, 1e-300},
      {0.0, 0.5, 1e200, 1e6, 1.0, 1e-200, 1.0 + 1e-9, -100.0, 1e300},
      {0.0, 0.5, 3e-3, 1e308, 0.5, 1e-3, 1e308, 0.5, 1.0},  // t overflows
      {0.0, 0.5, 0.01, 2.0 + 1e-9, 0.0, 0.01, 3.0, 0.0, 1.0},
  };
  for (const auto& c : durner) {
    v.push_back(any(DurnerModel(c, Theory::kMualem), "durner"));
    // Burdine needs both n above 2, which only the last two sets have.
    if (c.n > 2 && c.n2 > 2) {
      v.push_back(any(DurnerModel(c, Theory::kBurdine), "durner"));
    }
  }
  const FredlundXingModel::Coefficients fx[] = {
      // The air-entry head just below h_max.
      {0.0, 0.5, 1.0000001, 1.0 + 1e-6, 1e-6, 1e-6, 1.0, 100.0, 1e-300},
      {0.0, 0.5, 1e50, 100.0, 50.0, 1e12, 1e30, -100.0, 1e300},
      {0.0, 0.5, 0.01, 3.0, 1.0, 1e6, 1e6, 0.0, 1.0},
  };
  for (const auto& c : fx) v.push_back(any(FredlundXingModel(c), "fx"));
  // 1.6e-7 lies just above the smallest admitted alpha, 10^-6.8 or about 1.585e-7. In the second
  // set theta_r is almost theta_s, so the ratio r in b is 4999.
  const PdiModel::Coefficients pdi[] = {
      {0.0, 0.5, 1.6e-7, 1.0 + 1e-9, 100.0, 1e-300, 0.0},
      {0.4999, 0.5, 1e50, 1e4, -100.0, 1e300, 1.0},
      {0.1, 0.5, 3e-3, 1e308, 0.5, 1.0, 0.5},  // t overflows
      {0.2, 0.5, 0.01, 2.0 + 1e-9, 0.0, 1.0, 0.5},
  };
  for (const auto& c : pdi) {
    v.push_back(any(PdiModel(c, Theory::kMualem), "pdi"));
    if (c.n > 2) v.push_back(any(PdiModel(c, Theory::kBurdine), "pdi"));
  }
  return v;
}

// Every value of m at heads and water contents from end to end, and past
// them, lies within its limits; false at the first that does not.
bool within_limits(const AnyModel& m) {
  const double heads[] = {0.0, -5.0, kNaN, 1e-300, 1e-12, 1.0,  1e3,
                          1e6, kH0,  1e7,  1e30,   1e300, kMax, kInfinity};
  const double d = m.range.dry;
  const double w = m.range.wet;
  // The inner points are 1e-12 of the range away from the ends. In a narrow range they may round
  // onto an end, which is harmless, since the expectation below is worked out from the rounded
  // value.
  const double thetas[] = {
      d - 1.0, d,   d + 1e-12 * (w - d), 0.5 * (d + w), w - 1e-12 * (w - d), w,
      w + 1.0, kNaN};
  // NaN fails both comparisons, so it counts as outside the limits.
  const auto k_ok = [](double k) {
    return k >= kLog10KFloor && k <= kLog10KCeiling;
  };
  const auto d_ok = [](double v) {
    return v >= kLog10DFloor && v <= kLog10DCeiling;
  };
  for (double h : heads) {
    const double theta = m.theta(h);
    if (!(theta >= d && theta <= w) || !k_ok(m.log10_k(h)) ||
        !d_ok(m.log10_d(h))) {
      ADD_FAILURE() << m.name << " at h = " << h << ": theta " << theta
                    << ", log10 K " << m.log10_k(h) << ", log10 D "
                    << m.log10_d(h);
      return false;
    }
  }
  for (double theta : thetas) {
    const std::optional<double> p = m.log10_head(theta);
    if (!k_ok(m.log10_k_of_theta(theta)) || !d_ok(m.log10_d_of_theta(theta)) ||
        p.has_value() != (theta > d && theta < w) ||
        (p && !std::isfinite(*p))) {
      ADD_FAILURE() << m.name << " at theta = " << theta;
      return false;
    }
  }
  return true;
}

TEST(AllModels, EveryValueIsFiniteAndWithinItsLimits) {
  for (const AnyModel& m : ordinary_models()) EXPECT_TRUE(within_limits(m));
  for (const AnyModel& m : extreme_models()) EXPECT_TRUE(within_limits(m));
}

// Coefficient sets drawn over the whole of each domain (log-uniform where
// the range spans decades), a fixed sequence.
TEST(AllModels, RandomCoefficientSetsStayWithinTheLimits) {
  // The seed fixes the engine's numbers, though another standard library may turn them into
  // different doubles. Braced lists are evaluated from left to right, so the order of the draws is
  // fixed too; an added or moved draw changes the sets after it.
  std::mt19937_64 random(16);
  const auto uniform = [&random](double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(random);
  };
  const auto decades = [&uniform](double a, double b) {
    return std::pow(10.0, uniform(a, b));
  };
  const auto weight = [&uniform]() {
    // Stretching the range to 1.2 gives the exact ends their share: about one draw in twelve is 0
    // and one in twelve is 1, cases that a continuous draw would practically never hit.
    const double u = uniform(0.0, 1.2);
    return u > 1.1 ? 1.0 : u > 1.0 ? 0.0 : u;
  };
  int sets = 0;
  for (int i = 0; i < 1000; ++i) {
    SCOPED_TRACE(i);
    const double theta_r = uniform(-0.5, 0.5);
    const double theta_s = theta_r + decades(-6, 0);
    const double l = uniform(-100, 100);
    const double ks = decades(-300, 300);
    const Theory theory = i % 2 == 0 ? Theory::kMualem : Theory::kBurdine;
    // Added to 10^e in the draws of n, so that n starts just above the bound of the theory in
    // turn.
    const double n_min = theory == Theory::kMualem ? 1.0 : 2.0;
    const KosugiModel::Coefficients k{
        theta_r, theta_s, decades(-300, 300), decades(-10, 3), l, ks};
    // A refused set is passed over and not counted; the constructors are only given coefficients
    // that their domain admits.
    if (!KosugiModel::domain_error(k)) {
      EXPECT_TRUE(within_limits(any(KosugiModel(k, theory), "kosugi")));
      ++sets;
    }
    const DurnerModel::Coefficients dn{theta_r,
                                       theta_s,
                                       decades(-300, 300),
                                       n_min + decades(-12, 308),
                                       weight(),
                                       decades(-300, 300),
                                       n_min + decades(-12, 308),
                                       l,
                                       ks};
    if (!DurnerModel::domain_error(dn, theory)) {
      EXPECT_TRUE(within_limits(any(DurnerModel(dn, theory), "durner")));
      ++sets;
    }
    // 10^1.69 is about 49, inside the limit of 50 for m. n may come out above 100, and alpha is
    // above 1/h_max in only about half of the draws, so domain_error refuses many of these.
    const FredlundXingModel::Coefficients fx{theta_r,
                                             theta_s,
                                             decades(-50, 50),
                                             1 + decades(-9, 2),
                                             decades(-8, 1.69),
                                             decades(-100, 100),
                                             decades(-50, 50),
                                             l,
                                             ks};
    if (!FredlundXingModel::domain_error(fx)) {
      EXPECT_TRUE(within_limits(any(FredlundXingModel(fx), "fx")));
      ++sets;
    }
    // A negative theta_r is outside the PDI domain, hence the absolute value, and the exponent
    // -6.79 keeps alpha just above 10^-6.8.
    const PdiModel::Coefficients pdi{std::abs(theta_r),
                                     std::abs(theta_r) + decades(-6, 0),
                                     decades(-6.79, 300),
                                     n_min + decades(-12, 308),
                                     l,
                                     ks,
                                     weight()};
    if (!PdiModel::domain_error(pdi, theory)) {
      EXPECT_TRUE(within_limits(any(PdiModel(pdi, theory), "pdi")));
      ++sets;
    }
  }
  // Four sets are drawn per turn, 4000 in all. About half of the Fredlund-Xing ones drop out,
  // which leaves some 3500.
  EXPECT_GT(sets, 3000);
}

TEST(AllModels, CurvesFallAndTheHeadOfAWaterContentGivesItBack) {
  for (const AnyModel& m : ordinary_models()) {
    SCOPED_TRACE(m.name);
    double theta_before = m.theta(0.0);
    double k_before = m.log10_k(0.0);
    EXPECT_EQ(theta_before, m.range.wet);
    // The heads run past both 10^6.8 and the h_max of kFx, so the stretch where the curve has
    // reached its dry end is walked as well.
    for (double e = -4.0; e <= 7.5; e += 0.01) {
      const double h = std::pow(10.0, e);
      SCOPED_TRACE(h);
      const double theta = m.theta(h);
      const double k = m.log10_k(h);
      EXPECT_LE(theta, theta_before);
      // K may rise by a rounding of its logarithm; theta, compared above, may not rise at all.
      EXPECT_LE(k, k_before + 1e-12);
      theta_before = theta;
      k_before = k;
      if (theta > m.range.dry && theta < m.range.wet) {
        const std::optional<double> p = m.log10_head(theta);
        ASSERT_TRUE(p.has_value());
        // The round trip is judged by theta and not by the head: where the curve is nearly flat, a
        // rounding of theta moves the head a long way.
        EXPECT_NEAR(m.theta(std::pow(10.0, *p)), theta,
                    1e-12 * (m.range.wet - m.range.dry));
        // Where theta keeps the digits of the head.
        const double digits = 1e-6 * (m.range.wet - m.range.dry);
        if (theta - m.range.dry > digits && m.range.wet - theta > digits) {
          EXPECT_NEAR(m.log10_k_of_theta(theta), k, 1e-8);
        }
      }
    }
  }
}

// D = K |dh/dtheta|, against the slope of each curve by central
// differences, at heads and at water contents; away from both ends, where
// the differences of theta keep their digits.
TEST(AllModels, DiffusivityIsKOverTheSlopeOfTheCurve) {
  for (const AnyModel& m : ordinary_models()) {
    SCOPED_TRACE(m.name);
    int compared = 0;
    for (double h : {0.5, 3.0, 40.0, 120.0, 2e4, 1e6}) {
      SCOPED_TRACE(h);
      const double theta = m.theta(h);
      const double margin = 1e-3 * (m.range.wet - m.range.dry);
      // Heads too near an end are dropped for the model at hand; the count after the loop demands
      // that at least three of the six remain.
      if (theta - m.range.dry < margin || m.range.wet - theta < margin) {
        continue;
      }
      ++compared;
      const double dh = 1e-5 * h;
      // Positive for a falling curve, since the wetter side comes first. The error of a central
      // difference goes with the square of the relative step, about 1e-10 here, well below the
      // tolerance of 1e-8.
      const double slope = (m.theta(h - dh) - m.theta(h + dh)) / (2 * dh);
      // D = K/|dtheta/dh| turned into a difference of logarithms.
      EXPECT_NEAR(m.log10_d(h), m.log10_k(h) - std::log10(slope), 1e-8);
      EXPECT_NEAR(m.log10_d_of_theta(theta), m.log10_d(h), 1e-8);
    }
    EXPECT_GE(compared, 3);
  }
}

TEST(AllModels, SpanFormsGiveTheSingleValues) {
  const DurnerModel model(kDurnerM, Theory::kMualem);
  const std::vector<double> h = {0.0, 3.0, 300.0, 1e5};
  std::vector<double> out(h.size());
  model.log10_k(h, out);
  // Exact equality: the span form must give the same bits as the single call.
  for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(out[i], model.log10_k(h[i]));
  model.theta(h, out);
  for (size_t i = 0; i < h.size(); ++i) EXPECT_EQ(out[i], model.theta(h[i]));
  // As many values as there are heads, because out and the loop below take their size from h. The
  // first and the last are theta_s and theta_r of the set.
  const std::vector<double> theta = {0.5, 0.3, 0.1, 0.08};
  model.log10_d_of_theta(theta, out);
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(out[i], model.log10_d_of_theta(theta[i]));
  }
}

// --- Domains --------------------------------------------------------------

TEST(Domains, BadCoefficientsAreRefusedWithTheirReason) {
  struct Case {
    int line;
    // Only a view of the message, taken while the table is built, so the text must outlive the
    // call that returned it.
    std::optional<std::string_view> got;
    const char* want;
  };
  using K = KosugiModel::Coefficients;
  using Dn = DurnerModel::Coefficients;
  using F = FredlundXingModel::Coefficients;
  using P = PdiModel::Coefficients;
  const auto kosugi = [](K c) { return KosugiModel::domain_error(c); };
  const auto durner = [](Dn c, Theory t) {
    return DurnerModel::domain_error(c, t);
  };
  const auto fx = [](F c) { return FredlundXingModel::domain_error(c); };
  const auto pdi = [](P c, Theory t) { return PdiModel::domain_error(c, t); };
  constexpr Theory kM = Theory::kMualem;
  constexpr Theory kB = Theory::kBurdine;
  // Some rows sit on a bound that is itself excluded, such as theta_s = theta_r, n = 1 for Mualem
  // or n2 = 2 for Burdine. The Durner set with n = 1.6 is admitted under one theory and refused
  // under the other.
  const Case kCases[] = {
      {__LINE__, kosugi({0.05, 0.45, 120, 1.3, 0.5, 30}), nullptr},
      {__LINE__, kosugi({0.45, 0.45, 120, 1.3, 0.5, 30}),
       "theta_s must exceed theta_r"},
      {__LINE__, kosugi({kNaN, 0.45, 120, 1.3, 0.5, 30}),
       "theta_r must be finite"},
      {__LINE__, kosugi({0.05, 0.45, 0, 1.3, 0.5, 30}),
       "h_m must be positive and finite"},
      {__LINE__, kosugi({0.05, 0.45, 120, -1, 0.5, 30}),
       "sigma must be positive and at most 1000"},
      {__LINE__, kosugi({0.05, 0.45, 120, 1.3, 101, 30}),
       "l must lie in [-100, 100]"},
      {__LINE__, kosugi({0.05, 0.45, 120, 1.3, 0.5, kInfinity}),
       "Ks must be positive and finite"},
      {__LINE__, durner({0.08, 0.5, 0.2, 1.6, 0.35, 0.005, 3, 0.5, 50}, kM),
       nullptr},
      {__LINE__, durner({0.08, 0.5, 0.2, 1.6, 0.35, 0.005, 3, 0.5, 50}, kB),
       "n must exceed 2 and be finite"},
      {__LINE__, durner({0.08, 0.5, 0, 1.6, 0.35, 0.005, 3, 0.5, 50}, kM),
       "alpha must be positive and finite"},
      {__LINE__, durner({0.08, 0.5, 0.2, 1.0, 0.35, 0.005, 3, 0.5, 50}, kM),
       "n must exceed 1 and be finite"},
      {__LINE__, durner({0.08, 0.5, 0.2, 1.6, 1.01, 0.005, 3, 0.5, 50}, kM),
       "w2 must lie in [0, 1]"},
      {__LINE__, durner({0.08, 0.5, 0.2, 1.6, 0.35, -1, 3, 0.5, 50}, kM),
       "alpha2 must be positive and finite"},
      {__LINE__, durner({0.08, 0.5, 0.2, 2.6, 0.35, 0.005, 2, 0.5, 50}, kB),
       "n2 must exceed 2 and be finite"},
      {__LINE__, durner({0.5, 0.08, 0.2, 1.6, 0.35, 0.005, 3, 0.5, 50}, kM),
       "theta_s must exceed theta_r"},
      {__LINE__, fx({0.03, 0.42, 0.02, 1.8, 0.9, 3000, 1e6, 0.5, 25}), nullptr},
      {__LINE__, fx({0.03, 0.42, 0.02, 101, 0.9, 3000, 1e6, 0.5, 25}),
       "n must exceed 1 and be at most 100"},
      {__LINE__, fx({0.03, 0.42, 0.02, 1.8, 0, 3000, 1e6, 0.5, 25}),
       "m must be positive and at most 50"},
      {__LINE__, fx({0.03, 0.42, 0.02, 1.8, 0.9, 0, 1e6, 0.5, 25}),
       "h_r must be positive and finite"},
      {__LINE__, fx({0.03, 0.42, 0.02, 1.8, 0.9, 3000, kNaN, 0.5, 25}),
       "h_max must be positive and finite"},
      {__LINE__, fx({0.03, 0.42, 1e-12, 1.8, 0.9, 3000, 1e6, 0.5, 25}),
       "alpha must exceed 1/h_max"},
      {__LINE__, pdi({0.06, 0.45, 0.03, 1.5, 0.5, 40, 2e-4}, kM), nullptr},
      {__LINE__, pdi({-0.01, 0.45, 0.03, 1.5, 0.5, 40, 2e-4}, kM),
       "theta_r must be finite and not negative"},
      {__LINE__, pdi({0.06, 0.45, 1e-7, 1.5, 0.5, 40, 2e-4}, kM),
       "alpha must exceed 10^-6.8 1/cm (1/h0) and be finite"},
      {__LINE__, pdi({0.06, 0.45, 0.03, 1.5, 0.5, 40, 2e-4}, kB),
       "n must exceed 2 and be finite"},
      {__LINE__, pdi({0.06, 0.45, 0.03, 1.5, 0.5, 40, 1.5}, kM),
       "omega must lie in [0, 1]"},
      {__LINE__, pdi({0.06, 0.45, 0.03, 1.5, 0.5, 0, 0}, kM),
       "Ks must be positive and finite"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    if (c.want == nullptr) {
      // *c.got is read only when the expectation fails, and then there is a message to print.
      EXPECT_FALSE(c.got.has_value()) << *c.got;
    } else {
      ASSERT_TRUE(c.got.has_value());
      EXPECT_EQ(*c.got, c.want);
    }
  }
}

TEST(Domains, TablesNameTheCoefficientsInTheirOrder) {
  const auto names = [](auto bounds) {
    // Every name is followed by a space, so the expected strings end in one too.
    std::string s;
    for (const CoefficientBounds& c : bounds) s += std::string(c.name) + " ";
    return s;
  };
  // The order matters beyond the messages: the tests fill Coefficients by position, so a swapped
  // pair of fields would still compile and silently change the soil.
  EXPECT_EQ(names(KosugiModel::bounds()), "theta_r theta_s h_m sigma l Ks ");
  EXPECT_EQ(names(DurnerModel::bounds(Theory::kMualem)),
            "theta_r theta_s alpha n w2 alpha2 n2 l Ks ");
  EXPECT_EQ(names(FredlundXingModel::bounds()),
            "theta_r theta_s alpha n m h_r h_max l Ks ");
  EXPECT_EQ(names(PdiModel::bounds(Theory::kMualem)),
            "theta_r theta_s alpha n l Ks omega ");
  // Nine different values in table order, so that a mix-up shows: index 5 must come back as alpha2
  // both from values and from the named field.
  const double v[] = {0.1, 0.4, 0.02, 1.5, 0.2, 0.001, 2.0, 0.5, 9.0};
  const DurnerModel::Coefficients c = DurnerModel::from_values(v);
  EXPECT_EQ(DurnerModel::values(c)[5], 0.001);
  EXPECT_EQ(c.alpha2, 0.001);
}

}  // namespace
}  // namespace models
