// The special functions of the models with independent m and n.
#ifndef KOLA_MODELS_GAMMA_BETA_H_
#define KOLA_MODELS_GAMMA_BETA_H_

namespace models {

// Gamma function by a seven-term polynomial on [1, 2] with the argument
// brought there by recursion. 1e36 for x >= 33; exactly 1 for x = 1.
// Defined for x > 0 (callers test that first).
[[nodiscard]] double GAMMAF(double x);

// Regularized incomplete beta function I_x(a, b) by a continued fraction of
// ten partial numerators, evaluated bottom up, no convergence test. B is the
// complete beta function B(a, b) = B(b, a), supplied by the caller.
[[nodiscard]] double INCBETA(double x, double a, double b, double B);

}  // namespace models

#endif  // KOLA_MODELS_GAMMA_BETA_H_
