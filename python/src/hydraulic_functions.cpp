/*
 * Computes water content, conductivity or diffusivity for a whole array of arguments from one
 * coefficient set. The calls have an order: coefficients_for settles m, refusal tests the domain,
 * and evaluate then relies on that test without repeating it. evaluate turns each argument into an
 * effective saturation Se. For K and D, kd_at answers NaN and both ends of the range itself and
 * passes only 0 < Se < 1 to the kernel, where the logarithm of Se exists.
 */
#include "hydraulic_functions.h"

#include <cmath>
#include <limits>

namespace kola_python {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// K or D at 0 < Se < 1 as the property table forms them; h is the pressure
// head of the table form (MTYPE 3, 4).
double kd_inside(const models::Model& md, double Se, double h,
                 bool diffusivity) {
  const double LSE = std::log10(Se);
  const models::LogKD v = models::conductivity_kernel(
      md, Se, LSE, models::PoreForm::kTable, h, diffusivity);
  return std::pow(10.0, diffusivity ? v.LOGD : v.LOGK);
}

// The same at the ends of the saturation range and beyond.
double kd_at(const models::Model& md, double Se, double h, bool diffusivity) {
  // NaN has to be caught first: it fails both comparisons below and would reach the kernel.
  if (std::isnan(Se)) return kNaN;
  if (Se >= 1.0) {
    if (!diffusivity) return md.c.ks;
    // Brooks and Corey: the air-entry point of the table's closing row; van
    // Genuchten's dh/dtheta is unbounded at saturation.
    return md.van_genuchten() ? kInfinity : std::pow(10.0, md.LKS - md.DCON);
  }
  // Zero is returned directly, since log10 of Se has no finite value here.
  if (Se <= 0.0) return 0.0;
  return kd_inside(md, Se, h, diffusivity);
}

// The table's own pressure head of a saturation, as its P column.
double table_head(const models::Model& md, double Se) {
  if (!(Se > 0.0 && Se < 1.0)) return 0.0;  // not read: kd_at ends first
  return std::pow(10.0, models::LOGP_from_se(md, Se));
}

}  // namespace

models::Coefficients coefficients_for(int MTYPE,
                                      const std::array<double, 7>& v) {
  models::Coefficients c{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
  // m is derived from n before any check: n = 2 gives m = 0.5 for MTYPE 3 but m = 0 for MTYPE 4,
  // which is outside the domain.
  if (MTYPE == 3) c.m = 1.0 - 1.0 / c.n;
  if (MTYPE == 4) c.m = 1.0 - 2.0 / c.n;
  if (MTYPE == 5 || MTYPE == 6) c.m = 1.0;
  return c;
}

std::string domain_message(models::EvalStatus status, int MTYPE) {
  switch (status) {
    case models::EvalStatus::kOk:
      return "";
    case models::EvalStatus::kNTooSmall:
      return MTYPE == 1 ? "n is too small: 1 - 1/n must exceed 0.004"
                        : "n is too small: 1 - 2/n must exceed 0.004";
    case models::EvalStatus::kWcsNotAboveWcr:
      return "theta_s must be greater than theta_r";
    case models::EvalStatus::kAlphaNotPositive:
      return "alpha must be positive";
    case models::EvalStatus::kNNotPositive:
      return "n must be positive";
    case models::EvalStatus::kMNotPositive:
      if (MTYPE == 3) return "n must exceed 1 (m = 1 - 1/n must be positive)";
      if (MTYPE == 4) return "n must exceed 2 (m = 1 - 2/n must be positive)";
      return "m must be positive";
    case models::EvalStatus::kKsNotPositive:
      return "Ks must be positive";
    case models::EvalStatus::kGammaArgNotPositive:
      return "m and n give the pore integral no positive beta-function "
             "arguments (m + j/n and 1 - j/n, j = 1 Mualem, 2 Burdine)";
  }
  return "";
}

std::optional<std::string> refusal(Quantity quantity, int MTYPE,
                                   const models::Coefficients& c) {
  const bool kd = quantity != Quantity::kTheta;
  if (const models::EvalStatus s = models::check_domain(c, MTYPE, kd);
      s != models::EvalStatus::kOk) {
    return domain_message(s, MTYPE);
  }
  // Asked only after check_domain has passed. Theta is exempt, because the lower limit on 1 - 1/n
  // or 1 - 2/n concerns K and D alone.
  if (kd && models::start_model(c, MTYPE).n_too_small()) {
    return domain_message(models::EvalStatus::kNTooSmall, MTYPE);
  }
  return std::nullopt;
}

void evaluate(Quantity quantity, int MTYPE, const models::Coefficients& c,
              std::span<const double> x, std::span<double> out) {
  models::Model md = models::start_model(c, MTYPE);
  // The K and D terms are derived once for the whole array; the theta loop does without them.
  if (quantity != Quantity::kTheta) models::derive_kd(md);
  const size_t n = x.size();
  switch (quantity) {
    case Quantity::kTheta:
      for (size_t i = 0; i < n; ++i) {
        out[i] =
            models::water_content(c, models::effective_saturation(md, x[i]));
      }
      break;
    case Quantity::kKOfH:
      for (size_t i = 0; i < n; ++i) {
        const double h = x[i];
        out[i] = kd_at(md, models::effective_saturation(md, h), h, false);
      }
      break;
    case Quantity::kKOfTheta:
    case Quantity::kDOfTheta: {
      const bool diffusivity = quantity == Quantity::kDOfTheta;
      for (size_t i = 0; i < n; ++i) {
        const double Se = models::saturation_from_water_content(c, x[i]);
        // The argument is a water content, so the head that the table form needs is recovered from
        // Se; kKOfH above passes its own h instead.
        out[i] = kd_at(md, Se, table_head(md, Se), diffusivity);
      }
      break;
    }
  }
}

}  // namespace kola_python
