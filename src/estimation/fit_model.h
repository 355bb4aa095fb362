// What the Marquardt iteration, the statistics and the multi-start need of a
// model: its coefficients (names, start values, fit flags) and the model
// value of every observation for one coefficient vector. The six classic
// types are ClassicFitModel; the other models live in the analysis.
#ifndef KOLA_ESTIMATION_FIT_MODEL_H_
#define KOLA_ESTIMATION_FIT_MODEL_H_

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "estimation/solver.h"
#include "models/evalobs.h"
#include "models/parameter_set.h"

namespace estimation {

// The most coefficients a model has (the bimodal model's nine, and one spare).
inline constexpr int kMaxCoefficients = 10;

// One coefficient vector of the iteration: slots 0..NFREE-1 the free
// coefficients packed in coefficient order, slot coefficient_slot(k) the
// value of coefficient k (1-based) as the last evaluation unpacked it.
using FitVector = std::array<double, kMaxFree + kMaxCoefficients>;
inline constexpr int coefficient_slot(int k) { return kMaxFree - 1 + k; }

// Why a coefficient vector cannot be evaluated. The classic types give a
// status; the other models the domain message of their coefficient table.
struct ModelCheck {
  models::EvalStatus status = models::EvalStatus::kOk;
  std::string_view reason;  // static storage
  [[nodiscard]] bool ok() const {
    return status == models::EvalStatus::kOk && reason.empty();
  }
};

// A model's coefficients as a fit starts from them, 1-based as the system
// counts: name(k), value(k), flag(k) for k = 1..count.
struct CoefficientSet {
  int count = 0;
  std::array<std::string, kMaxCoefficients> names;
  std::array<double, kMaxCoefficients> values{};
  std::array<int, kMaxCoefficients> flags{};

  std::string& name(int k) { return names[size_t(k - 1)]; }
  double& value(int k) { return values[size_t(k - 1)]; }
  int& flag(int k) { return flags[size_t(k - 1)]; }
  const std::string& name(int k) const { return names[size_t(k - 1)]; }
  double value(int k) const { return values[size_t(k - 1)]; }
  int flag(int k) const { return flags[size_t(k - 1)]; }
};

// The model values of the observations. A fit keeps kPlans prepared
// evaluations at once (the current vector and one per derivative column).
class FitModel {
 public:
  static constexpr int kPlans = kMaxFree;

  virtual ~FitModel() = default;

  // Prepares evaluation `plan` (0..kPlans-1) of v for observations 1..NOBS,
  // retention 1..NRET: unpacks the free slots into the coefficient slots by
  // `flags` (flags[k-1] for coefficient k), may apply the model's
  // restrictions and write them back to v, and checks the domain. Plan
  // `plan` is usable only when the check is ok.
  [[nodiscard]] virtual ModelCheck plan(
      FitVector& v, std::span<const int> flags, int NRET, int NOBS,
      int plan) = 0;

  // Writes f[i] for i in [first, last) from a usable plan; every value
  // finite. Safe on several threads at once for distinct ranges.
  virtual void evaluate(int plan, std::span<double> f,
                        std::span<const double> x, int first,
                        int last) const = 0;

  // Whether the trials are strict: one outside the domain only fails (the
  // step is halved) instead of abandoning the fit, and one that raises the
  // sum of squares at all is refused. The classic types abandon, and accept
  // a rise below 1e-5 of the sum (their figures depend on both).
  [[nodiscard]] virtual bool strict() const { return false; }
};

// The six classic types through EVALOBS: the values bit for bit the same.
class ClassicFitModel final : public FitModel {
 public:
  ClassicFitModel(int MTYPE, int METHOD) : MTYPE_(MTYPE), METHOD_(METHOD) {}

  [[nodiscard]] ModelCheck plan(FitVector& v, std::span<const int> flags,
                                int NRET, int NOBS, int plan) override;
  void evaluate(int plan, std::span<double> f, std::span<const double> x,
                int first, int last) const override;

 private:
  int MTYPE_;
  int METHOD_;
  std::array<models::EvalPlan, kPlans> plans_{};
};

// The classic vector of a fit vector and back (slots 1..7, 8..14).
[[nodiscard]] models::ParameterVector classic_vector(const FitVector& v);
void set_from_classic(FitVector& v, const models::ParameterVector& b);

}  // namespace estimation

#endif  // KOLA_ESTIMATION_FIT_MODEL_H_
