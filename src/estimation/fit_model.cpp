/*
 * Adapts the classic model evaluation to the interface the iteration works with. Each plan call
 * converts the fit vector to the classic layout, has plan_evaluation work on that copy and keeps
 * the prepared evaluation under its plan number. evaluate only reads that entry, so plan has to
 * come first.
 */
#include "estimation/fit_model.h"

#include <cassert>

namespace estimation {

models::ParameterVector classic_vector(const FitVector& v) {
  models::ParameterVector b{};
  for (int j = 0; j < models::kCoefficients; ++j) b[size_t(j)] = v[size_t(j)];
  for (int k = 1; k <= models::kCoefficients; ++k)
    b[size_t(models::slot_of(k))] = v[size_t(coefficient_slot(k))];
  return b;
}

// Free slots beyond the classic seven keep their values.
void set_from_classic(FitVector& v, const models::ParameterVector& b) {
  for (int j = 0; j < models::kCoefficients; ++j) v[size_t(j)] = b[size_t(j)];
  for (int k = 1; k <= models::kCoefficients; ++k)
    v[size_t(coefficient_slot(k))] = b[size_t(models::slot_of(k))];
}

ModelCheck ClassicFitModel::plan(FitVector& v, std::span<const int> flags,
                                 int NRET, int NOBS, int plan) {
  assert(plan >= 0 && plan < kPlans);
  assert(flags.size() >= size_t(models::kCoefficients));
  std::array<int, 7> INDEX{};
  for (int k = 0; k < models::kCoefficients; ++k) INDEX[size_t(k)] = flags[size_t(k)];
  models::ParameterVector b = classic_vector(v);
  const models::EvalStatus st = models::plan_evaluation(
      b, NRET, NOBS, MTYPE_, METHOD_, INDEX, plans_[size_t(plan)]);
  // Copied back even when the check failed, so the caller sees the vector as the evaluation left
  // it.
  set_from_classic(v, b);
  return {st, {}};
}

void ClassicFitModel::evaluate(int plan, std::span<double> f,
                               std::span<const double> x, int first,
                               int last) const {
  models::evaluate_range(plans_[size_t(plan)], f, x, first, last);
}

}  // namespace estimation
