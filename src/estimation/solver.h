// The linear solver of the estimation: solves M x = v and replaces M by its
// inverse, by Gauss-Jordan elimination with full pivoting, in place.
#ifndef KOLA_ESTIMATION_SOLVER_H_
#define KOLA_ESTIMATION_SOLVER_H_

#include <array>

namespace estimation {

// The classic types free at most 7 coefficients; the bimodal model 9.
inline constexpr int kMaxFree = 10;

// M[row][column], 0-based; only the leading N by N block takes part.
using Matrix = std::array<std::array<double, kMaxFree>, kMaxFree>;
using Vector = std::array<double, kMaxFree>;

// Solves M x = v for 0 <= N <= kMaxFree. On return the leading block of M holds the
// inverse and v[0..N-1] the solution. Pivots are searched row by row, column
// by column, the first of equal magnitudes winning. There is no status: when
// every remaining candidate is exactly 0 (a singular matrix) the elimination
// ends early, the interchanges made so far are undone and M and v hold the
// partly reduced system. Entries outside the leading block are not touched.
void solve_and_invert(Matrix& M, int N, Vector& v);

}  // namespace estimation

#endif  // KOLA_ESTIMATION_SOLVER_H_
