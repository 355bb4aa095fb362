// The models after the six classic types, by name: their coefficient tables,
// their domain, their values at the observations (for the estimation) and
// their curves (for the property table and the figures).
#ifndef KOLA_ANALYSIS_NAMED_MODELS_H_
#define KOLA_ANALYSIS_NAMED_MODELS_H_

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "analysis/analysis.h"
#include "estimation/fit_model.h"
#include "models/coefficient_bounds.h"
#include "models/durner.h"
#include "models/fredlund_xing.h"
#include "models/kosugi.h"
#include "models/pdi.h"
#include "models/proptable.h"

namespace analysis {

enum class NamedModel { kKosugiMualem, kDurnerMualem, kFxMualem, kPdi };

inline constexpr std::array<NamedModel, 4> kNamedModels{
    NamedModel::kKosugiMualem, NamedModel::kDurnerMualem,
    NamedModel::kFxMualem, NamedModel::kPdi};

// "kosugi-mualem", "durner-mualem", "fx-mualem", "pdi".
[[nodiscard]] std::string_view model_name(NamedModel m);
// nullopt for any other name (the classic six included).
[[nodiscard]] std::optional<NamedModel> named_model(std::string_view name);

// The coefficient table in the model's order (names, units, bounds).
[[nodiscard]] std::span<const models::CoefficientBounds> coefficient_table(
    NamedModel m);

// The first reason `values` (in table order, one per coefficient) lie
// outside the model's domain; nullopt when admitted.
[[nodiscard]] std::optional<std::string_view> domain_error(
    NamedModel m, std::span<const double> values);

// One model's curves at one admitted coefficient set.
class Curve {
 public:
  // nullopt when `values` are outside the domain.
  [[nodiscard]] static std::optional<Curve> make(
      NamedModel m, std::span<const double> values);

  [[nodiscard]] double theta(double h) const;
  [[nodiscard]] double log10_k(double h) const;
  [[nodiscard]] double log10_d(double h) const;
  [[nodiscard]] double log10_k_of_theta(double theta) const;
  [[nodiscard]] double log10_d_of_theta(double theta) const;
  [[nodiscard]] std::optional<double> log10_head(double theta) const;
  [[nodiscard]] models::ThetaRange theta_range() const;

 private:
  using Any = std::variant<models::KosugiModel, models::DurnerModel,
                           models::FredlundXingModel, models::PdiModel>;
  explicit Curve(Any any) : any_(std::move(any)) {}
  Any any_;
};

// The model value of observation i as the classic types give it: theta(h)
// for retention, then by METHOD: 1 K(theta), 2 log10 K(theta), 3 K(h),
// 4 log10 K(h), 5 D(theta), 6 log10 D(theta). Always finite.
[[nodiscard]] double observation_value(const Curve& c, bool retention,
                                       int METHOD, double x);

// A named model for the estimation, with strict trials: a step outside the
// domain or one that raises the sum of squares is shortened.
class NamedFitModel final : public estimation::FitModel {
 public:
  NamedFitModel(NamedModel m, int METHOD) : model_(m), METHOD_(METHOD) {}

  [[nodiscard]] estimation::ModelCheck plan(estimation::FitVector& v,
                                            std::span<const int> flags,
                                            int NRET, int NOBS,
                                            int plan) override;
  void evaluate(int plan, std::span<double> f, std::span<const double> x,
                int first, int last) const override;
  [[nodiscard]] bool strict() const override { return true; }

 private:
  NamedModel model_;
  int METHOD_;
  int NRET_ = 0;
  std::array<std::optional<Curve>, kPlans> plans_;
};

// The property table of a named model: NPTS rows at water contents evenly
// spaced strictly inside its range, wettest first, then the wet end
// (theta_s, P 0, Ks). MTYPE is 0 in it. NPTS below 3: kTooFewPoints.
[[nodiscard]] models::PropertyTable named_property_table(const Curve& c,
                                                         int METHOD, int NPTS);

// analyse() of a Problem that names a model after the classic six. The
// observations are prepared as for the classic types; an unknown name or
// coefficients outside the domain abandon with kModel and the message (as
// `abandon_line` and `domain`).
[[nodiscard]] Analysis analyse_named(const Problem& problem,
                                     const Options& options = {});

// The automatic starts of a named model for `problem`, the most likely
// first, each admitted by the domain, with the flags of the coefficients
// the fit frees (retention data alone fix l, Ks and omega; h_max is always
// fixed). Made from the classic van Genuchten-Mualem fit of the same data
// (its optimum is the first bimodal start, with a second mode equal to the
// first); where that fit uses the classic evaluation's cut-off (Se = 0 at
// some measured head) or a theta_s above max(1, twice the wettest water
// content), from the best fit in the ordinary basin instead, and for
// durner-mualem from the cut-off one too. Empty when no start can be made
// (no retention data).
struct NamedStart {
  std::vector<double> values;
  std::vector<bool> free;
};
[[nodiscard]] std::vector<NamedStart> named_starts(NamedModel m,
                                                   const Problem& problem);

}  // namespace analysis

#endif  // KOLA_ANALYSIS_NAMED_MODELS_H_
