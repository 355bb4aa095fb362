/*
 * Checks the retention, conductivity and diffusivity functions against closed forms, against each
 * other and against a numerical derivative. Exact comparisons pin down which branch ran at a
 * switch point, so their expected expressions repeat the kernel's order of operations; tolerances
 * are used where two different formulas meet. Tests of the retention side stop at start_model,
 * while those of conductivity go through model_of, which also runs derive_kd.
 */
#include "models/hydraulic.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "models/gamma_beta.h"

namespace models {
namespace {

Model model_of(int MTYPE, double wcr, double wcs, double alpha, double n,
               double m, double l, double ks) {
  // Nothing here tests n_too_small, so for MTYPE 1 and 2 the caller must pick an n that keeps q
  // above kQLimit.
  Model md = start_model({wcr, wcs, alpha, n, m, l, ks}, MTYPE);
  derive_kd(md);
  return md;
}

// Se from 1e-9 (or lo) to hi, log-spaced with a few per decade.
std::vector<double> saturations(double lo, double hi) {
  std::vector<double> se;
  // The step is a factor of about 1.24, some eleven points per decade.
  for (double e = std::log10(lo); e < std::log10(hi); e += 0.0937) {
    se.push_back(std::pow(10.0, e));
  }
  // Near saturation the logarithmic steps grow to about 0.2 in Se, so a linear pass fills the wet
  // range. The list is therefore not sorted, and it ends with hi itself.
  for (double s = 0.05; s < hi; s += 0.0173) se.push_back(s);
  se.push_back(hi);
  return se;
}

TEST(DerivedQuantities, TheoryIndexAndBetaArguments) {
  const int kJT[] = {1, 2, 1, 2, 1, 2};
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    EXPECT_EQ(theory_index(MTYPE), kJT[MTYPE - 1]) << MTYPE;
  }
  // Here q = 0.2 and p = 1.5. The comparisons below are bit for bit, so regrouping a product in
  // derive_kd, such as the one in DCON, can break them without any real error.
  const Model md = model_of(2, 0.1, 0.4, 0.05, 2.5, 0.7, 0.5, 20.0);
  EXPECT_EQ(md.p, 0.7 + 2 / 2.5);
  EXPECT_EQ(md.q, 1 - 2 / 2.5);
  EXPECT_EQ(md.Bpq, GAMMAF(md.p) * GAMMAF(md.q) / GAMMAF(1.7));
  EXPECT_EQ(md.SLOPE, 1.0 + 2.0 / (0.7 * 2.5) + 0.5);
  EXPECT_EQ(md.DCON, std::log10(((0.4 - 0.1) * (0.7 * 2.5)) * 0.05));
  EXPECT_EQ(md.LKS, std::log10(20.0));
  EXPECT_EQ(md.C0, 1 * std::log10(2.5 / ((0.7 * 2.5 + 2) * md.Bpq)));
}

TEST(DerivedQuantities, SwitchSaturation) {
  struct Case {
    int line;
    double m, want;
  };
  const Case kCases[] = {
      {__LINE__, 0.5, 0.8},
      {__LINE__, 2.0, 0.5},
      {__LINE__, 8.0, 0.2},   // 2/(m+2) = 0.2 exactly
      {__LINE__, 12.0, 0.2},  // below 0.2: the floor
      {__LINE__, 0.004975, 2.0 / 2.004975},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(model_of(1, 0, 0.4, 0.1, 3.0, c.m, 0.5, 1).SEL, c.want);
  }
}

TEST(NTooSmall, QAgainstTheSinglePrecisionLimit) {
  EXPECT_EQ(kQLimit, 0.004000000189989805);
  struct Case {
    int line;
    int MTYPE;
    double n;
    bool too_small;
  };
  const Case kCases[] = {
      {__LINE__, 2, 2.005, true},  // q about 0.0025
      {__LINE__, 2, 2.008, true},  // q about 0.00398
      {__LINE__, 2, 2.0081, false},
      {__LINE__, 1, 1.005, false},  // q about 0.004975
      {__LINE__, 1, 1.004, true},
      {__LINE__, 4, 2.005, false},  // only MTYPE 1 and 2 have q
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // start_model alone has to settle this, because derive_kd would already pass q to GAMMAF,
    // which is defined for positive arguments only.
    EXPECT_EQ(
        start_model({0, 0.4, 0.1, c.n, 0.5, 0.5, 1}, c.MTYPE).n_too_small(),
        c.too_small);
  }
}

TEST(EffectiveSaturation, SaturatedAndDryBoundaries) {
  struct Case {
    int line;
    int MTYPE;
    double alpha, n, m, h, want;
  };
  const Case kCases[] = {
      {__LINE__, 1, 0.1, 2, 0.5, 0.0, 1.0},
      {__LINE__, 3, 0.1, 2, 0.5, -5.0, 1.0},
      {__LINE__, 5, 0.1, 2, 1, -5.0, 1.0},
      {__LINE__, 1, 1e-10, 2, 0.5, 0.99e-10, 1.0},  // alpha*h below 1e-20
      // Brooks & Corey: saturated up to and including h = 1/alpha.
      {__LINE__, 5, 0.02, 2, 1, 50.0, 1.0},
      {__LINE__, 6, 0.02, 2, 1, 30.0, 1.0},
      {__LINE__, 5, 0.02, 2, 1, 100.0, 0.25},
      {__LINE__, 5, 1.0, 2, 1, 1e5, 1e-10},   // t = 10: still the power
      {__LINE__, 6, 1.0, 2, 1, 1.01e5, 0.0},  // t > 10
      // van Genuchten: t = -10 is saturated; just beyond it is not.
      {__LINE__, 1, 1.0, 2, 0.5, 1e-5, 1.0},
      {__LINE__, 2, 0.1, 2, 0.5, 10.0, 1.0 / std::sqrt(2.0)},
      {__LINE__, 3, 1.0, 2, 0.5, 1e29, 1e-29},  // m*t = 29: y^(-mn)
      {__LINE__, 4, 1.0, 2, 0.5, 1e30, 0.0},    // m*t = 30
      {__LINE__, 1, 1e300, 2, 0.5, 1e12, 0.0},  // alpha*h overflows
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // derive_kd is not needed: effective_saturation reads only the coefficients, MTYPE and mn.
    const Model md = start_model({0, 0.4, c.alpha, c.n, c.m, 0.5, 1}, c.MTYPE);
    EXPECT_DOUBLE_EQ(effective_saturation(md, c.h), c.want);
  }
  const Model vg = start_model({0, 0.4, 1.0, 2, 0.5, 0.5, 1}, 1);
  // Here t is about -9.9999, just past the cut, and 1 - Se is about 5e-11, still far above the
  // rounding of a double.
  EXPECT_LT(effective_saturation(vg, 1.0001e-5), 1.0);
}

TEST(EffectiveSaturation, WaterContentBothWays) {
  const Coefficients c{0.05, 0.45, 0.1, 2, 0.5, 0.5, 1};
  EXPECT_DOUBLE_EQ(water_content(c, 0.5), 0.25);
  EXPECT_EQ(water_content(c, 1.0), 0.45);
  EXPECT_EQ(water_content(c, 0.0), 0.05);
  EXPECT_DOUBLE_EQ(saturation_from_water_content(c, 0.25), 0.5);
  EXPECT_DOUBLE_EQ(saturation_from_water_content(c, 0.65), 1.5);  // no limit
  EXPECT_DOUBLE_EQ(saturation_from_water_content(c, 0.0), -0.125);
}

TEST(PressureHead, InvertsTheRetentionFunction) {
  struct Case {
    int line;
    int MTYPE;
    double alpha, n, m;
  };
  const Case kCases[] = {
      {__LINE__, 1, 0.02, 1.8, 0.3}, {__LINE__, 3, 0.5, 1.2, 1 - 1 / 1.2},
      {__LINE__, 4, 0.01, 4.0, 0.5}, {__LINE__, 5, 0.05, 0.4, 1.0},
      {__LINE__, 6, 2.0, 3.0, 1.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const Model md = start_model({0, 0.4, c.alpha, c.n, c.m, 0.5, 1}, c.MTYPE);
    for (double Se : saturations(1e-6, 0.9995)) {
      SCOPED_TRACE(Se);
      // In this range LOGP_from_se drops its correction and is no longer an exact inverse, so
      // 1e-12 could not be met. For m = 0.3 the skipped part is Se <= 10^-1.8, about 0.016.
      if (md.van_genuchten() && std::log10(Se) <= -6 * c.m) continue;
      const double h = std::pow(10.0, LOGP_from_se(md, Se));
      EXPECT_NEAR(effective_saturation(md, h) / Se, 1.0, 1e-12);
    }
  }
}

TEST(PressureHead, DryEndLeavesTheCorrectionOut) {
  // With m = 0.5 and n = 2, mn is 1, hence the divisions by 1.0 below, and the switch -6m falls on
  // log10(Se) = -3.
  const Model md = start_model({0, 0.4, 0.1, 2.0, 0.5, 0.5, 1}, 3);
  // log10(Se) = -3 <= -6m: the power law alone, 1 - Se^(1/m) unused.
  EXPECT_EQ(LOGP_from_se(md, 1e-3), -std::log10(0.1) - std::log10(1e-3) / 1.0);
  // Just wetter the correction log10(1 - Se^2)/n enters.
  const double Se = std::pow(10.0, -2.9);
  EXPECT_EQ(LOGP_from_se(md, Se),
            -std::log10(0.1) - std::log10(Se) / 1.0 +
                std::log10(1.0 - std::pow(Se, 2.0)) / 2.0);
}

double kernel_k(const Model& md, double Se) {
  // The observation form does not read the head, so 0.0 is only a filler.
  return conductivity_kernel(md, Se, std::log10(Se), PoreForm::kObservation,
                             0.0)
      .LOGK;
}

// MTYPE 1 and 2 with m tied to n reproduce MTYPE 3 and 4: the continued
// fraction, its switch at SEL and the leading coefficient C0 together.
TEST(Conductivity, IndependentMnReproducesTheTiedTypes) {
  struct Case {
    int line;
    int general, tied;
    double n, l;
  };
  const Case kCases[] = {
      {__LINE__, 1, 3, 1.5, 0.5},  {__LINE__, 1, 3, 2.0, 0.5},
      {__LINE__, 1, 3, 3.0, -1.0}, {__LINE__, 1, 3, 1.2, 2.0},
      {__LINE__, 2, 4, 3.0, 0.5},  {__LINE__, 2, 4, 4.0, 1.0},
      {__LINE__, 2, 4, 6.0, -0.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // This m makes p = 1 and q = m, and I_zeta(1, m) is exactly 1 - (1 - zeta)^m, the pore term of
    // MTYPE 3 and 4.
    const double m = 1.0 - theory_index(c.general) / c.n;
    const Model general = model_of(c.general, 0.05, 0.4, 0.03, c.n, m, c.l, 12);
    const Model tied = model_of(c.tied, 0.05, 0.4, 0.03, c.n, m, c.l, 12);
    // Stopping at 0.999999 keeps 1 - zeta at about 1e-6/m or more, above the 1e-7 floor of the
    // observation form, which would otherwise make the two types differ.
    for (double Se : saturations(1e-9, 0.999999)) {
      SCOPED_TRACE(Se);
      // Turns the difference of two log10 values into a relative error of K.
      const double rel =
          std::pow(10.0, kernel_k(general, Se) - kernel_k(tied, Se)) - 1.0;
      EXPECT_LT(std::abs(rel), 1e-6);
    }
  }
}

TEST(Conductivity, SwitchSaturationItselfTakesTheDirectOrder) {
  const Model md = model_of(1, 0.0, 0.4, 0.1, 1.5, 0.5, 0.5, 1.0);
  // 2/(m + 2) = 2/2.5, so the Se used below sits exactly on the switch and must take the branch
  // with <=.
  ASSERT_EQ(md.SEL, 0.8);
  const double zeta = std::pow(0.8, 1.0 / 0.5);
  const double BI = INCBETA(zeta, md.p, md.q, md.Bpq);
  // Ks = 1 makes LKS zero, and the factors are multiplied in the kernel's order, so the result can
  // be compared exactly. A tolerance would hide which branch ran, since both approximate the same
  // integral.
  EXPECT_EQ(kernel_k(md, 0.8), std::log10(std::pow(0.8, 0.5) * BI * BI));
  const double above = 0.8000001;
  const double BI2 =
      1.0 - INCBETA(1.0 - std::pow(above, 2.0), md.q, md.p, md.Bpq);
  EXPECT_EQ(kernel_k(md, above), std::log10(std::pow(above, 0.5) * BI2 * BI2));
}

TEST(Conductivity, SmallZetaTakesTheLeadingCoefficient) {
  const Model md = model_of(2, 0.0, 0.4, 0.1, 3.0, 0.5, 0.5, 1.0);
  const double Se = std::sqrt(1e-6);  // zeta = Se^(1/m) = 1e-6 up to rounding
  const double LSE = std::log10(Se);
  // Guards the premise: if rounding put zeta above 1e-6, the kernel would take the continued
  // fraction instead.
  ASSERT_LE(std::pow(Se, 1.0 / 0.5), 1e-6);
  const LogKD v = conductivity_kernel(md, Se, LSE, PoreForm::kObservation, 0);
  EXPECT_EQ(v.LOGK, md.C0 + LOGK_a(md, LSE));
  // D is built on the K that already contains C0, not on the bare power law.
  EXPECT_EQ(v.LOGD, v.LOGK - (md.mn + 1.0) / md.mn * LSE - md.DCON);
}

TEST(Conductivity, BrooksCoreyIsThePowerLaw) {
  const Model md = model_of(6, 0.02, 0.38, 0.05, 0.7, 1.0, 0.5, 3.0);
  for (double Se : {1e-7, 0.01, 0.3, 0.9}) {
    const double LSE = std::log10(Se);
    // Brooks & Corey returns before the pore form is looked at, so kTable with a head of 0 has no
    // effect.
    const LogKD v = conductivity_kernel(md, Se, LSE, PoreForm::kTable, 0);
    // K = Ks Se^(l + 3 - JT + 2/lambda)
    EXPECT_NEAR(v.LOGK, std::log10(3.0) + (0.5 + 1 + 2 / 0.7) * LSE, 1e-12);
  }
}

TEST(Conductivity, OverflowingSePowerIsTakenInLogarithms) {
  // Se^l = 1e360 overflows; K itself is representable.
  const Model md = model_of(3, 0.0, 0.4, 0.1, 2.0, 0.5, -40.0, 5.0);
  const double Se = 1e-9;
  const double zeta = std::pow(Se, 2.0);
  // The same two-term series as the kernel uses below zeta = 1e-4, here with zeta = 1e-18 and m =
  // 0.5, which gives about 5e-19.
  const double BI = 0.5 * zeta * (1.0 - 0.5 * (0.5 - 1.0) * zeta);
  const LogKD v = conductivity_kernel(md, Se, -9.0, PoreForm::kObservation, 0);
  // Adds up to 360 - 36.6 + 0.7, about 324.1, which only the logarithmic fallback can deliver as a
  // finite LOGK.
  EXPECT_NEAR(v.LOGK, 360.0 + 2 * std::log10(BI) + std::log10(5.0), 1e-9);
  EXPECT_TRUE(std::isfinite(v.LOGD));
}

// Pressure head of an exact inverse of the retention function.
double head_of(const Model& md, double Se) {
  const Coefficients& c = md.c;
  if (!md.van_genuchten()) return std::pow(Se, -1.0 / md.mn) / c.alpha;
  // Unlike LOGP_from_se this keeps the term -1 at the dry end, so it inverts (1 + (alpha*h)^n)^-m
  // over the whole range.
  return std::pow(std::pow(Se, -1.0 / c.m) - 1.0, 1.0 / c.n) / c.alpha;
}

// log10 |dh/dtheta| by a five-point difference of Se in ln h.
double log_dh_dtheta(const Model& md, double h) {
  const double d = 1e-3;
  auto se = [&](double k) {
    return effective_saturation(md, h * std::exp(k * d));
  };
  // Fourth-order central difference; its points reach 2d = 2e-3 to either side in ln h.
  const double dse_dlnh = (se(-2) - 8 * se(-1) + 8 * se(1) - se(2)) / (12 * d);
  // Dividing by h turns the slope in ln h into dSe/dh. The absolute value is needed because Se
  // falls as h grows, and the minus sign inverts the slope.
  return -std::log10(std::abs(dse_dlnh) / h * (md.c.wcs - md.c.wcr));
}

// The stencil must not straddle a switch of the retention function: the
// air-entry point of Brooks & Corey, the dry-end form of van Genuchten.
bool straddles_switch(const Model& md, double h) {
  // 3e-3 is a little more than the 2e-3 reach of the stencil around alpha*h = 1, where Se has a
  // kink.
  if (!md.van_genuchten()) return std::abs(std::log(md.c.alpha * h)) < 3e-3;
  const double t = md.c.n * std::log10(md.c.alpha * h);
  // A shift of 2e-3 in ln h moves t by about 8.7e-4*n, well inside this margin of 6e-3*n. The
  // switch at t = -10 needs no check, as the targets stop at 0.999.
  return std::abs(t - 10.0) < 3 * md.c.n * 2e-3;
}

class Diffusivity : public testing::TestWithParam<int> {};

TEST_P(Diffusivity, IsConductivityTimesTheRetentionSlope) {
  const int MTYPE = GetParam();
  struct Set {
    double n, m, l;
  };
  // One set per MTYPE, in order. Types 3 and 4 need m = 1 - JT/n, since their closed pore integral
  // holds only for that tie; types 5 and 6 take m = 1.
  const Set kSets[6] = {{1.8, 0.3, 0.5},         {3.0, 0.6, -1.0},
                        {1.6, 1 - 1 / 1.6, 0.5}, {3.0, 1 - 2 / 3.0, 2.0},
                        {0.6, 1.0, 0.5},         {1.2, 1.0, -0.5}};
  const Set& s = kSets[MTYPE - 1];
  const Model md = model_of(MTYPE, 0.05, 0.4, 0.02, s.n, s.m, s.l, 10.0);
  // Up to zeta = 1e-6, MTYPE 1 and 2 leave (n - 1)/n * log10(1 - zeta) out of LOGD. That costs up
  // to about 6.7e-7 for n = 3, more than the tighter bound allows.
  const double tolerance = MTYPE <= 2 ? 1e-6 : 1e-7;
  for (double target : saturations(1.01e-8, 0.999)) {
    const double h = head_of(md, target);
    if (straddles_switch(md, h)) continue;
    // Se is taken back from h so that it and the derivative come from the same function, also
    // where the dry-end power law replaces the full form.
    const double Se = effective_saturation(md, h);
    SCOPED_TRACE(Se);
    const double LSE = std::log10(Se);
    const LogKD v = conductivity_kernel(md, Se, LSE, PoreForm::kObservation, h);
    // LOGK cancels in the comparison, so this checks only the slope part of LOGD; the accuracy of
    // K itself is left to the tests above.
    const double want = v.LOGK + log_dh_dtheta(md, h);
    EXPECT_LT(std::abs(std::pow(10.0, v.LOGD - want) - 1.0), tolerance);
    if (MTYPE == 3 || MTYPE == 4) {
      // The table form with the table's own pressure head.
      const double hp = std::pow(10.0, LOGP_from_se(md, Se));
      // The kernel reads hp only from zeta = 1e-4 up, where LOGP_from_se still applies its
      // correction, so both pore forms must give the same K.
      const LogKD t = conductivity_kernel(md, Se, LSE, PoreForm::kTable, hp);
      EXPECT_LT(std::abs(std::pow(10.0, t.LOGD - want) - 1.0), tolerance);
      EXPECT_LT(std::abs(std::pow(10.0, t.LOGK - v.LOGK) - 1.0), 1e-7);
    }
  }
}

// testing::Range leaves out its end, so this runs MTYPE 1 to 6.
INSTANTIATE_TEST_SUITE_P(EachMtype, Diffusivity, testing::Range(1, 7));

}  // namespace
}  // namespace models
