#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "estimation/estimate.h"
#include "estimation/fit_test_support.h"

namespace estimation {
namespace {

using testing::Coefficients;
using testing::Problem;

Coefficients Truth(int MTYPE) {
  switch (MTYPE) {
    case 1:
      return {0.05, 0.45, 0.02, 1.8, 0.5, 0.5, 20.0};
    case 2:
      return {0.05, 0.45, 0.02, 2.6, 0.6, 0.5, 20.0};
    case 3:
      return {0.05, 0.45, 0.02, 1.8, 1.0 - 1.0 / 1.8, 0.5, 20.0};
    case 4:
      return {0.05, 0.45, 0.02, 2.6, 1.0 - 2.0 / 2.6, 0.5, 20.0};
    default:
      return {0.05, 0.45, 0.05, 0.6, 1.0, 0.5, 20.0};
  }
}

std::vector<double> KdPoints(int METHOD, const Coefficients& c) {
  if (METHOD == 3 || METHOD == 4)
    return {2.0, 10.0, 30.0, 60.0, 100.0, 300.0, 1000.0};
  std::vector<double> x;
  for (double Se : {0.3, 0.45, 0.6, 0.7, 0.8, 0.9, 0.95})
    x.push_back(c[0] + (c[1] - c[0]) * Se);
  return x;
}

// METHOD 0 stands for retention data alone (MFIT 1).
class Recovery : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Recovery, FitOfSyntheticDataFindsTheCoefficients) {
  const auto [MTYPE, METHOD] = GetParam();
  const Coefficients truth = Truth(MTYPE);
  Problem p;
  ASSERT_TRUE(testing::set_synthetic(
      p.obs, truth, MTYPE, METHOD == 0 ? 1 : METHOD, testing::kHeads,
      METHOD == 0 ? std::vector<double>{} : KdPoints(METHOD, truth)));
  const double scale[7] = {1.1, 0.97, 1.2, 0.95, 1.1, 1.05, 0.7};
  Coefficients start = truth;
  for (int k = 0; k < 7; ++k) start[k] = truth[k] * scale[k];
  if (METHOD == 1 || METHOD == 5) start[5] = truth[5];
  if (MTYPE >= 3) start[4] = truth[4];
  std::vector<int> free{1, 2, 3, 4};
  if (MTYPE <= 2) free.push_back(5);
  // Fitted directly, K or D are ruled by their largest values and leave l
  // too loose to come back from the start: held at its true value there.
  if (METHOD != 0 && METHOD != 1 && METHOD != 5) free.push_back(6);
  if (METHOD != 0) free.push_back(7);
  p.start(start, {});
  for (int k : free) p.params.flag(k) = 1;
  p.controls = {.MAXIT = 100,
                .KITER = 100,
                .MFIT = METHOD == 0 ? 1 : 0,
                .MTYPE = MTYPE,
                .METHOD = METHOD == 0 ? 1 : METHOD};
  const FitResult r = p.fit();
  ASSERT_EQ(r.outcome, FitOutcome::kFitted) << p.sink.text();
  SCOPED_TRACE(p.sink.text());
  for (int k : free) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(r.b[models::slot_of(k)], truth[k - 1], 1e-3 * truth[k - 1]);
  }
  EXPECT_LT(r.NIT, 100) << p.sink.text();
}

INSTANTIATE_TEST_SUITE_P(EveryModelAndMethod, Recovery,
                         ::testing::Combine(::testing::Range(1, 7),
                                            ::testing::Range(0, 7)));

}  // namespace
}  // namespace estimation
