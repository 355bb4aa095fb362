/*
 * Carries a run between the classic settings and the analysis types: problem_of packs settings and
 * observations into a Problem, and apply_run later writes what the finished run changed back into
 * the settings.
 */
#include "classic/problem.h"

namespace classic {

analysis::Problem problem_of(const RunSettings& s,
                             const models::ObservationSet& obs) {
  analysis::Problem p;
  p.retention.reserve(size_t(obs.NRET));
  // NRET must not exceed NOBS: a negative difference becomes a huge size_t and reserve throws.
  p.kd.reserve(size_t(obs.NOBS - obs.NRET));
  for (int i = 0; i < obs.NOBS; ++i) {
    (i < obs.NRET ? p.retention : p.kd).push_back({obs.X[i], obs.Y[i], obs.W[i]});
  }
  p.MTYPE = s.MTYPE;
  p.METHOD = s.METHOD;
  p.MFIT = s.MFIT;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    p.coefficients[size_t(k - 1)] = {s.params.name(k), s.params.value(k),
                                     s.params.flag(k) != 0};
  }
  p.W1 = s.W1;
  p.MAXIT = s.MAXIT;
  p.KITER = s.KITER;
  p.NPTS = s.NPTS;
  p.property_table = s.PALL == 1;
  return p;
}

void apply_run(RunSettings& s, const analysis::Analysis& a) {
  s.MTYPE = a.MTYPE;
  s.MFIT = a.MFIT;
  s.MAXIT = a.MAXIT;
  if (a.property_table) s.PALL = 1;
  s.W1 = a.W1;
  const models::ParameterSet& p = a.parameters;
  // The loop over the coefficients comes last, so its values win wherever both loops reach the
  // same entry.
  for (int j = 0; j < a.free_list_written; ++j) {
    s.params.NAME[size_t(j)] = p.NAME[size_t(j)];
    s.params.VALUE[size_t(j)] = p.VALUE[size_t(j)];
  }
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    s.params.name(k) = p.name(k);
    s.params.value(k) = p.value(k);
    s.params.flag(k) = p.flag(k);
  }
}

}  // namespace classic
