#include "analysis/model_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace analysis {
namespace {

Analysis fitted(int NOBS, int NFREE, double SSQ) {
  Analysis a;
  a.outcome = Outcome::kFitted;
  a.NOBS = NOBS;
  a.NFREE = NFREE;
  a.SSQ = SSQ;
  return a;
}

TEST(ModelChoice, AiccOfALeastSquaresFit) {
  struct Case {
    int line;
    Analysis a;
    std::optional<double> want;
  };
  // N 10, NFREE 4 (K 5): 10 ln(0.001) + 10 + 60/4.
  const Case kCases[] = {
      {__LINE__, fitted(10, 4, 0.01), 10 * std::log(0.001) + 10 + 15},
      // N 20, NFREE 1 (K 2): 20 ln(0.1) + 4 + 12/17.
      {__LINE__, fitted(20, 1, 2.0), 20 * std::log(0.1) + 4 + 12.0 / 17},
      {__LINE__, fitted(6, 4, 0.01), std::nullopt},  // N - K - 1 = 0
      {__LINE__, fitted(10, 4, 0.0), std::nullopt},  // an exact fit
      {__LINE__, Analysis{}, std::nullopt},          // not fitted
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const std::optional<double> got = aicc(c.a);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-12);
    }
  }
}

TEST(ModelChoice, RanksAndDifferencesToTheBest) {
  const std::vector<Analysis> fits{fitted(20, 4, 0.02), fitted(20, 4, 0.01),
                                   Analysis{}, fitted(20, 4, 0.02),
                                   fitted(20, 7, 0.01)};
  const std::vector<ModelScore> s = rank_models(fits);
  ASSERT_EQ(s.size(), 5u);
  // Equal AICc share rank 2; the next counts both (4).
  const int want_rank[] = {2, 1, 0, 2, 4};
  for (size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].rank, want_rank[i]);
  }
  EXPECT_EQ(s[1].delta_aicc, 0.0);
  EXPECT_NEAR(s[0].delta_aicc, 20 * std::log(2.0), 1e-12);
  EXPECT_FALSE(s[2].aicc.has_value());
  EXPECT_EQ(s[2].delta_aicc, 0.0);
  // Three more coefficients at the same SSQ: 2*3 + the corrections.
  EXPECT_NEAR(s[4].delta_aicc, 6 + 2.0 * 8 * 9 / 11 - 2.0 * 5 * 6 / 14,
              1e-12);
}

}  // namespace
}  // namespace analysis
