#include "estimation/solver.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace estimation {

void solve_and_invert(Matrix& M, int N, Vector& v) {
  assert(N >= 0 && N <= kMaxFree);
  // mark[k]: the row in which the pivot of column k was found, -1 while
  // row k and column k have received no pivot.
  std::array<int, kMaxFree> mark;
  mark.fill(-1);
  std::array<int, kMaxFree> interchanged{};
  int count = 0;

  for (;;) {
    double largest = -1.0;
    int row = 0;
    int col = 0;
    for (int i = 0; i < N; ++i) {
      if (mark[i] != -1) continue;
      for (int j = 0; j < N; ++j) {
        if (mark[j] != -1) continue;
        // Strictly greater: the first of equal magnitudes stays.
        if (std::fabs(M[i][j]) > largest) {
          largest = std::fabs(M[i][j]);
          row = i;
          col = j;
        }
      }
    }
    // No candidate left, or only exact zeros: the elimination ends here.
    if (!(largest > 0.0)) break;

    mark[col] = row;
    if (row != col) {
      for (int k = 0; k < N; ++k) std::swap(M[row][k], M[col][k]);
      std::swap(v[row], v[col]);
      interchanged[count++] = col;
    }

    const int c = col;
    const double p = 1.0 / M[c][c];
    M[c][c] = 1.0;
    for (int k = 0; k < N; ++k) M[c][k] *= p;
    v[c] *= p;

    for (int r = 0; r < N; ++r) {
      if (r == c) continue;
      const double h = M[r][c];
      M[r][c] = 0.0;
      for (int k = 0; k < N; ++k) M[r][k] = M[r][k] - M[c][k] * h;
      v[r] = v[r] - v[c] * h;
    }
  }

  // The row interchanges become column interchanges of the inverse, undone
  // last one first.
  while (count > 0) {
    const int c = interchanged[--count];
    const int r = mark[c];
    for (int i = 0; i < N; ++i) std::swap(M[i][r], M[i][c]);
  }
}

}  // namespace estimation
