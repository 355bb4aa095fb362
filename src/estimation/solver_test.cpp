#include "estimation/solver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace estimation {
namespace {

// A matrix whose every element is distinct, to see what is touched.
Matrix Filled() {
  Matrix m{};
  for (int i = 0; i < kMaxFree; ++i)
    for (int j = 0; j < kMaxFree; ++j) m[i][j] = 100.0 + 10 * i + j;
  return m;
}

Vector FilledVector() {
  Vector v{};
  for (int i = 0; i < kMaxFree; ++i) v[i] = -1.0 - i;
  return v;
}

TEST(SolveAndInvert, OrderZeroChangesNothing) {
  Matrix m = Filled();
  Vector v = FilledVector();
  solve_and_invert(m, 0, v);
  EXPECT_EQ(m, Filled());
  EXPECT_EQ(v, FilledVector());
}

TEST(SolveAndInvert, OrderOneInvertsTheElement) {
  Matrix m = Filled();
  Vector v = FilledVector();
  m[0][0] = 4.0;
  v[0] = 2.0;
  solve_and_invert(m, 1, v);
  EXPECT_EQ(m[0][0], 0.25);
  EXPECT_EQ(v[0], 0.5);
  // Outside the leading block nothing changes.
  EXPECT_EQ(m[0][1], Filled()[0][1]);
  EXPECT_EQ(m[1][0], Filled()[1][0]);
  EXPECT_EQ(v[1], FilledVector()[1]);
}

TEST(SolveAndInvert, PermutationGivesTransposeAndPermutedSolution) {
  // Row i has its 1 in column perm[i].
  const int perm[4] = {2, 0, 3, 1};
  Matrix m{};
  for (int i = 0; i < 4; ++i) m[i][perm[i]] = 1.0;
  Vector v{10.0, 20.0, 30.0, 40.0};
  solve_and_invert(m, 4, v);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
      EXPECT_EQ(m[i][j], perm[j] == i ? 1.0 : 0.0);
    }
  }
  // x[perm[i]] = v[i].
  EXPECT_EQ(v[2], 10.0);
  EXPECT_EQ(v[0], 20.0);
  EXPECT_EQ(v[3], 30.0);
  EXPECT_EQ(v[1], 40.0);
}

TEST(SolveAndInvert, RegularMatrixGivesInverseAndSolution) {
  const Matrix a{{{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}}};
  Matrix m = a;
  Vector v{11.0, -16.0, 17.0};  // from x = (1, -2, 3)
  solve_and_invert(m, 3, v);
  EXPECT_NEAR(v[0], 1.0, 1e-14);
  EXPECT_NEAR(v[1], -2.0, 1e-14);
  EXPECT_NEAR(v[2], 3.0, 1e-14);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * m[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
    }
  }
}

// Singular systems end early with the partial reduction; the pivot order
// (row by row, first of equal magnitudes) decides what is left.
TEST(SolveAndInvert, SingularSystemsLeaveThePartialResult) {
  struct Case {
    int line;
    int n;
    Matrix m;
    Vector v;
    Matrix want_m;
    Vector want_v;
  };
  const double third = 1.0 / 3.0;
  const Case kCases[] = {
      // Zero second row: one pivot, then only zeros remain.
      {__LINE__, 2, {{{2, 1}, {0, 0}}}, {4, 5}, {{{0.5, 0.5}, {0, 0}}}, {2, 5}},
      // Zero first row: the pivot is the 3 met last in row 2.
      {__LINE__,
       2,
       {{{0, 0}, {1, 3}}},
       {7, 2},
       {{{0, 0}, {third, third}}},
       {7, 2 * third}},
      // The one pivot lies off the diagonal: rows 1 and 2 are exchanged,
      // and the column interchange is undone at the end.
      {__LINE__,
       3,
       {{{0, 5, 0}, {0, 0, 0}, {0, 0, 0}}},
       {1, 2, 3},
       {{{0, 0, 0}, {0.2, 0, 0}, {0, 0, 0}}},
       {2, 0.2, 3}},
      // All four magnitudes tie: the first element wins.
      {__LINE__, 2, {{{1, 1}, {1, 1}}}, {1, 2}, {{{1, 1}, {-1, 0}}}, {1, 1}},
      // A tie between -2 in row 1 and 2 in row 2: row 1 wins, so its
      // pivot sits off the diagonal and brings an interchange.
      {__LINE__,
       2,
       {{{1, -2}, {-1, 2}}},
       {4, 8},
       {{{1, 0}, {-0.5, -0.5}}},
       {12, -2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Matrix m = c.m;
    Vector v = c.v;
    solve_and_invert(m, c.n, v);
    EXPECT_EQ(m, c.want_m);
    EXPECT_EQ(v, c.want_v);
  }
}

TEST(SolveAndInvert, NotANumberIsNeverAPivot) {
  Matrix m{};
  m[0][0] = std::nan("");
  Vector v{1.0};
  solve_and_invert(m, 1, v);  // ends at once, no crash
  EXPECT_TRUE(std::isnan(m[0][0]));
  EXPECT_EQ(v[0], 1.0);
}

}  // namespace
}  // namespace estimation
