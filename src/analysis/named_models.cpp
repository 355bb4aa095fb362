/*
 * Maps each named model to the class under models:: that implements it, and wraps the four classes
 * in one Curve, so that the fit and the property table need not know which model they hold. Values
 * pass through domain_error first, and Curve::make builds a model only from a set that was
 * admitted. During a fit, plan() unpacks a trial vector and stores its curve under a plan index,
 * and evaluate() then reads that curve, so a successful plan() must come first. Switches on
 * NamedModel and the variant's alternatives have to grow together when a model is added.
 */
#include "analysis/named_models.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace analysis {
namespace {

using models::DurnerModel;
using models::FredlundXingModel;
using models::KosugiModel;
using models::PdiModel;
using models::Theory;

// 10^x for a limited log10 value: never beyond the double range.
double power_of_ten(double x) {
  // An x of 400 overflows to infinity and comes back as the largest double, while -400 underflows
  // to 0 and passes through. NaN also fails isfinite and becomes the largest double.
  const double v = std::pow(10.0, x);
  return std::isfinite(v) ? v : std::numeric_limits<double>::max();
}

}  // namespace

std::string_view model_name(NamedModel m) {
  switch (m) {
    case NamedModel::kKosugiMualem:
      return KosugiModel::name(Theory::kMualem);
    case NamedModel::kDurnerMualem:
      return DurnerModel::name(Theory::kMualem);
    case NamedModel::kFxMualem:
      return FredlundXingModel::name();
    case NamedModel::kPdi:
      return PdiModel::name(Theory::kMualem);
  }
  return {};
}

std::optional<NamedModel> named_model(std::string_view name) {
  for (NamedModel m : kNamedModels)
    if (model_name(m) == name) return m;
  return std::nullopt;
}

std::span<const models::CoefficientBounds> coefficient_table(NamedModel m) {
  switch (m) {
    case NamedModel::kKosugiMualem:
      return KosugiModel::bounds();
    case NamedModel::kDurnerMualem:
      return DurnerModel::bounds(Theory::kMualem);
    case NamedModel::kFxMualem:
      return FredlundXingModel::bounds();
    case NamedModel::kPdi:
      return PdiModel::bounds(Theory::kMualem);
  }
  return {};
}

std::optional<std::string_view> domain_error(NamedModel m,
                                             std::span<const double> v) {
  // The length is compared before any from_values call, so the model classes receive exactly as
  // many values as their table has rows.
  if (v.size() != coefficient_table(m).size()) return "wrong number of coefficients";
  switch (m) {
    case NamedModel::kKosugiMualem:
      return KosugiModel::domain_error(KosugiModel::from_values(v));
    case NamedModel::kDurnerMualem:
      return DurnerModel::domain_error(DurnerModel::from_values(v),
                                       Theory::kMualem);
    case NamedModel::kFxMualem:
      return FredlundXingModel::domain_error(FredlundXingModel::from_values(v));
    case NamedModel::kPdi:
      return PdiModel::domain_error(PdiModel::from_values(v), Theory::kMualem);
  }
  return std::nullopt;
}

std::optional<Curve> Curve::make(NamedModel m, std::span<const double> v) {
  // A wrong count or an inadmissible set ends here, so no constructor below runs on it.
  if (domain_error(m, v)) return std::nullopt;
  switch (m) {
    case NamedModel::kKosugiMualem:
      return Curve(KosugiModel(KosugiModel::from_values(v), Theory::kMualem));
    case NamedModel::kDurnerMualem:
      return Curve(DurnerModel(DurnerModel::from_values(v), Theory::kMualem));
    case NamedModel::kFxMualem:
      return Curve(FredlundXingModel(FredlundXingModel::from_values(v)));
    case NamedModel::kPdi:
      return Curve(PdiModel(PdiModel::from_values(v), Theory::kMualem));
  }
  return std::nullopt;
}

double Curve::theta(double h) const {
  return std::visit([h](const auto& m) { return m.theta(h); }, any_);
}
double Curve::log10_k(double h) const {
  return std::visit([h](const auto& m) { return m.log10_k(h); }, any_);
}
double Curve::log10_d(double h) const {
  return std::visit([h](const auto& m) { return m.log10_d(h); }, any_);
}
double Curve::log10_k_of_theta(double t) const {
  return std::visit([t](const auto& m) { return m.log10_k_of_theta(t); },
                    any_);
}
double Curve::log10_d_of_theta(double t) const {
  return std::visit([t](const auto& m) { return m.log10_d_of_theta(t); },
                    any_);
}
std::optional<double> Curve::log10_head(double t) const {
  return std::visit([t](const auto& m) { return m.log10_head(t); }, any_);
}
models::ThetaRange Curve::theta_range() const {
  return std::visit([](const auto& m) { return m.theta_range(); }, any_);
}

double observation_value(const Curve& c, bool retention, int METHOD,
                         double x) {
  if (retention) return c.theta(x);
  switch (METHOD) {
    case 1:
      return power_of_ten(c.log10_k_of_theta(x));
    case 2:
      return c.log10_k_of_theta(x);
    case 3:
      return power_of_ten(c.log10_k(x));
    case 4:
      return c.log10_k(x);
    case 5:
      return power_of_ten(c.log10_d_of_theta(x));
    // Takes METHOD 6 and also any number outside 1 to 5.
    default:
      return c.log10_d_of_theta(x);
  }
}

estimation::ModelCheck NamedFitModel::plan(estimation::FitVector& v,
                                           std::span<const int> flags,
                                           int NRET, int, int plan) {
  assert(plan >= 0 && plan < kPlans);
  const size_t count = coefficient_table(model_).size();
  std::array<double, estimation::kMaxCoefficients> values{};
  // Counts the free coefficients met so far: their trial values lie packed at the front of v. With
  // flags 1, 0, 1 the first takes v[0], the second keeps what its slot already holds, and the
  // third takes v[1].
  int j = 0;
  for (size_t k = 1; k <= count; ++k) {
    const int slot = estimation::coefficient_slot(int(k));
    if (flags[k - 1] != 0) v[size_t(slot)] = v[size_t(j++)];
    values[k - 1] = v[size_t(slot)];
  }
  const std::span<const double> vs(values.data(), count);
  // A refused trial returns before the stored curve and NRET_ change, so this plan index keeps its
  // former curve. The vector v has been unpacked by then all the same.
  if (auto e = domain_error(model_, vs)) return {{}, *e};
  plans_[size_t(plan)] = Curve::make(model_, vs);
  NRET_ = NRET;
  return {};
}

void NamedFitModel::evaluate(int plan, std::span<double> f,
                             std::span<const double> x, int first,
                             int last) const {
  // Dereferenced without a check: plan() must have succeeded for this index beforehand.
  const Curve& c = *plans_[size_t(plan)];
  // The range is half open and i counts over the whole data set, so calls on disjoint ranges write
  // disjoint elements of f and the test against NRET_ holds in any part.
  for (int i = first; i < last; ++i)
    f[size_t(i)] = observation_value(c, i < NRET_, METHOD_, x[size_t(i)]);
}

models::PropertyTable named_property_table(const Curve& c, int METHOD,
                                           int NPTS) {
  models::PropertyTable t;
  t.MTYPE = 0;
  t.METHOD = METHOD;
  if (NPTS < 3) {
    t.status = models::PropertyTable::Status::kTooFewPoints;
    return t;
  }
  const models::ThetaRange r = c.theta_range();
  // Dividing by NPTS + 1 keeps both ends out. For a range of 0.05 to 0.42 and NPTS 9, the step is
  // 0.037 and i = 5 gives 0.235.
  for (int i = 1; i <= NPTS; ++i) {
    // Strictly inside the range: the ends have no head (or an infinite one).
    const double WC = r.wet - (r.wet - r.dry) * double(i) / double(NPTS + 1);
    const std::optional<double> LOGP = c.log10_head(WC);
    // A point without a head is dropped, not replaced, so the table can have fewer than NPTS rows.
    if (!LOGP) continue;
    const double P = std::pow(10.0, *LOGP);
    if (!std::isfinite(P)) continue;
    const double LOGK = c.log10_k_of_theta(WC);
    const double LOGD = c.log10_d_of_theta(WC);
    t.rows.push_back({WC, P, *LOGP, power_of_ten(LOGK), LOGK,
                      power_of_ten(LOGD), LOGD});
  }
  t.wet_end = true;
  // The wet end is taken at head 0. Its log10 P is written as 0 because P = 0 has no finite
  // logarithm, and both D entries are fixed zeros, not computed.
  const double LOGKS = c.log10_k(0.0);
  t.end = {r.wet, 0.0, 0.0, power_of_ten(LOGKS), LOGKS, 0.0, 0.0};
  return t;
}

}  // namespace analysis
