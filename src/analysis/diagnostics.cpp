/*
 * Judges a finished fit by a fixed sequence of checks and, separately, puts 95 % limits on one
 * positive coefficient in log space. diagnose() appends one coded sentence per finding, so the
 * order of its blocks is the order of the result. The checks read the estimates, the correlation
 * matrix and the iteration log, and only the Ks check needs the observations. Row and column i of
 * the correlation matrix belong to a.estimates[i], so the two must keep the same order.
 * Coefficient numbers count from 1, and a coefficient without an estimate is skipped.
 */
#include "analysis/diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "analysis/named_models.h"
#include "estimation/statistics.h"

namespace analysis {
namespace {

constexpr double kLn10 = 2.302585092994046;
// The evaluation's bounds of n (not the start's 1.05 and 2.05).
constexpr double kNBoundMualem = 1.005;
constexpr double kNBoundBurdine = 2.005;

// Four significant digits; the callers pass finite values only, anything
// else reads as a word, never as NaN or Inf.
std::string num(double x) {
  if (!std::isfinite(x)) return "undefined";
  char buf[32];
  // to_chars writes no terminating zero, so the string is cut at r.ptr. Four digits turn 0.99531
  // into 0.9953 and 40.0 into 40.
  const auto r =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 4);
  return std::string(buf, r.ptr);
}

// A coefficient's key: the classic seven's, or a named model's own.
std::string key(const Analysis& a, int k) {
  // k counts from 1. Only the named table is range-checked here; the classic lookup below relies
  // on a valid k.
  if (!a.model.empty() && k >= 1 && k <= int(a.model_coefficients.size()))
    return a.model_coefficients[size_t(k - 1)].name;
  return std::string(kCoefficientKeys[size_t(k - 1)]);
}

// The number of Ks: 7 for the classic types, its place in a named table.
int ks_coefficient(const Analysis& a) {
  if (a.model.empty()) return 7;
  for (size_t k = 0; k < a.model_coefficients.size(); ++k)
    if (a.model_coefficients[k].name == "Ks") return int(k) + 1;
  // 0 is no coefficient's number, so estimate_of() then finds nothing and the Ks check is skipped.
  return 0;
}

// The pointer leads into a.estimates: it lasts only as long as that vector is alive and unchanged.
// Null means that k has no estimate.
const Estimate* estimate_of(const Analysis& a, int k) {
  for (const Estimate& e : a.estimates) {
    if (e.coefficient == k) return &e;
  }
  return nullptr;
}

// Takes the first entry of the kind; *value stays as it was when there is none.
bool logged(const Analysis& a, estimation::LogEntry::Kind kind,
            double* value = nullptr) {
  for (const estimation::LogEntry& e : a.log) {
    if (e.kind == kind) {
      if (value != nullptr) *value = e.value;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<Diagnostic> diagnose(const Analysis& a, const Problem& problem) {
  std::vector<Diagnostic> out;
  if (a.outcome != Outcome::kFitted) return out;
  auto add = [&](std::string_view code, std::string message) {
    out.push_back({std::string(code), std::move(message)});
  };

  if (!a.converged) {
    add(kNotConverged, "The iteration stopped at MAXIT = " +
                           std::to_string(a.MAXIT) +
                           " without meeting the convergence test.");
  }
  if (const Estimate* n = estimate_of(a, 4)) {
    // Types other than 1 to 4 get 0, which switches the check off.
    const double bound = a.MTYPE == 1 || a.MTYPE == 3   ? kNBoundMualem
                         : a.MTYPE == 2 || a.MTYPE == 4 ? kNBoundBurdine
                                                        : 0.0;
    // The relative slack of 1e-9 absorbs rounding at the bound, while a real distance such as
    // 1.0051 against 1.005 stays unreported.
    if (bound > 0.0 && n->value <= bound * (1.0 + 1e-9)) {
      add(kNAtBound, "n ended at its lower bound " + num(bound) +
                         ", where the model evaluation holds it.");
    }
  }
  // A named model's coefficient that ended on its domain's edge: the fit
  // would have gone on beyond it.
  if (const std::optional<NamedModel> m = named_model(a.model)) {
    const auto table = coefficient_table(*m);
    for (const Estimate& e : a.estimates) {
      if (e.coefficient < 1 || e.coefficient > int(table.size())) continue;
      const models::CoefficientBounds& b = table[size_t(e.coefficient - 1)];
      for (const auto& [edge, side] :
           {std::pair{b.lower, "lower"}, std::pair{b.upper, "upper"}}) {
        // An infinite edge is an open side. The tolerance is absolute for edges up to 1 in size
        // and relative beyond: 1e-5 at an edge of 0, 0.001 at an edge of 100.
        if (!std::isfinite(edge) ||
            std::fabs(e.value - edge) > 1e-5 * std::max(1.0, std::fabs(edge)))
          continue;
        add(b.name == "n" ? kNAtBound : kAtBound,
            std::string(b.name) + " ended at " + num(e.value) + ", at the " +
                side + " bound " + num(edge) + " of " + a.model +
                "'s domain.");
      }
    }
  }
  if (logged(a, estimation::LogEntry::Kind::kWcrRule)) {
    add(kThetaRZero,
        "theta_r fell to 0.001 or below and the WCR rule fixed it at 0.");
  }
  if (double value = 0.0;
      logged(a, estimation::LogEntry::Kind::kExpoRule, &value)) {
    add(kLFixed, "l came within 0.001 of 0 and the EXPO rule fixed it at " +
                     num(value) + ".");
  }

  const int NFREE = int(a.estimates.size());
  for (int i = 1; i < NFREE; ++i) {
    // j stays below i, so each pair comes up once and only the part of the matrix below the
    // diagonal is read.
    for (int j = 0; j < i; ++j) {
      const double r = a.correlation[size_t(i)][size_t(j)];
      if (std::isfinite(r) && std::fabs(r) > kCorrelationLimit) {
        add(kCorrelated,
            key(a, a.estimates[size_t(j)].coefficient) + " and " +
                key(a, a.estimates[size_t(i)].coefficient) +
                " are correlated (r = " + num(r) +
                "): the data do not determine them apart.");
      }
    }
  }

  for (size_t i = 0; i < a.estimates.size(); ++i) {
    const Estimate& e = a.estimates[i];
    const std::string name = key(a, e.coefficient);
    if (!e.defined) {
      add(kUndefined, "The standard error of " + name + " is undefined.");
      // Leaving here keeps meaningless limits out of the interval checks below, which would add a
      // second sentence for the same coefficient.
      continue;
    }
    // The statistics floor a singular column's variance, and the floor
    // leaves its own correlation below 1: such a standard error is the
    // floor's, not the data's.
    if (const double r = a.correlation[i][i]; std::isfinite(r) && r < 0.5) {
      add(kUndefined, "The data do not determine " + name +
                          ": its standard error and 95 % limits are only "
                          "those of a singular matrix.");
      continue;
    }
    const std::string interval = num(e.lower) + " to " + num(e.upper);
    // A limit of exactly 0 counts as included. Because this comes first, a lower limit below 0
    // reaches the next branch only when the whole interval is negative.
    if (e.lower <= 0.0 && e.upper >= 0.0) {
      add(kIncludesZero,
          "The 95 % interval of " + name + ", " + interval + ", includes 0.");
    } else if ((e.coefficient == 1 || e.coefficient == 2) &&
               (e.upper > 1.0 || e.lower < 0.0)) {
      add(kOutsideRange, "The 95 % interval of " + name + ", " + interval +
                             ", goes beyond the water contents 0 to 1.");
    }
  }

  if (a.NOBS < 2 * a.NFREE) {
    add(kFewObservations,
        std::to_string(a.NOBS) + " observations for " +
            std::to_string(a.NFREE) +
            " free coefficients: fewer than twice as many.");
  }

  const bool measures_k = a.MFIT != 1 && a.METHOD >= 1 && a.METHOD <= 4;
  if (const Estimate* ks = estimate_of(a, ks_coefficient(a));
      ks != nullptr && measures_k) {
    // Stays 0 when there is no finite positive measurement; the test after the loop then skips the
    // comparison and the division by zero.
    double largest = 0.0;
    for (const Observation& o : problem.kd) {
      if (std::isfinite(o.y)) largest = std::max(largest, o.y);
    }
    if (largest > 0.0 && ks->value > 0.0) {
      // With a largest K of 40, Ks = 500 gives 12.5 and Ks = 3 gives 0.075, reported as 1/13.33. A
      // ratio of exactly 10 is not reported.
      const double ratio = ks->value / largest;
      if (ratio > kKsFactor) {
        add(kKsFar, "Ks = " + num(ks->value) + " is " + num(ratio) +
                        " times the largest measured K, " + num(largest) +
                        ".");
      } else if (ratio < 1.0 / kKsFactor) {
        add(kKsFar, "Ks = " + num(ks->value) + " is 1/" + num(1.0 / ratio) +
                        " of the largest measured K, " + num(largest) + ".");
      }
    }
  }
  return out;
}

std::optional<LogLimits> log10_limits(const Analysis& a, int k) {
  const Estimate* e = estimate_of(a, k);
  // Written as !(value > 0) so that NaN is refused too. NOBS must exceed NFREE, or the degrees of
  // freedom below would be 0 or negative.
  if (e == nullptr || !e->defined || !(e->value > 0.0) ||
      a.NOBS <= a.NFREE) {
    return std::nullopt;
  }
  // t_quantile takes the reciprocal of the degrees of freedom: 20 observations and 5 free
  // coefficients give 1/15.
  const double t = estimation::t_quantile(1.0 / (a.NOBS - a.NFREE));
  // The half-width on log10, from d(log10 b) = db / (b ln 10). For b = 0.02, SE = 0.02 and t about
  // 2.13, h is about 0.93 and the limits are about 0.0024 and 0.17, where the linear lower limit
  // would be negative.
  const double h = t * e->se / (e->value * kLn10);
  const double lb = std::log10(e->value);
  LogLimits limits{std::pow(10.0, lb - h), std::pow(10.0, lb + h)};
  // A very large h overflows the upper limit to infinity, while the lower one merely underflows to
  // 0.
  if (!std::isfinite(limits.lower) || !std::isfinite(limits.upper)) {
    return std::nullopt;
  }
  return limits;
}

}  // namespace analysis
