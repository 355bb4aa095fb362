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
  a.sums.retention_weighted = SSQ;
  return a;
}

TEST(ModelChoice, AiccOfALeastSquaresFit) {
  struct Case {
    int line;
    Analysis a;
    std::optional<double> want;
  };
  // N 10, NFREE 4: 10 ln(0.001) + 8 + 40/5.
  const Case kCases[] = {
      {__LINE__, fitted(10, 4, 0.01), 10 * std::log(0.001) + 8 + 8},
      // N 20, NFREE 1: 20 ln(0.1) + 2 + 4/18.
      {__LINE__, fitted(20, 1, 2.0), 20 * std::log(0.1) + 2 + 4.0 / 18},
      {__LINE__, fitted(5, 4, 0.01), std::nullopt},  // N - k - 1 = 0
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
  // Equal AICc share rank 3; three more coefficients at half the SSQ of
  // those cost less than the SSQ saves (2).
  const int want_rank[] = {3, 1, 0, 3, 2};
  for (size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].rank, want_rank[i]);
  }
  EXPECT_EQ(s[1].delta_aicc, 0.0);
  EXPECT_NEAR(s[0].delta_aicc, 20 * std::log(2.0), 1e-12);
  EXPECT_FALSE(s[2].aicc.has_value());
  EXPECT_EQ(s[2].delta_aicc, 0.0);
  // Three more coefficients at the same SSQ: 2*3 + the corrections.
  EXPECT_NEAR(s[4].delta_aicc, 6 + 2.0 * 7 * 8 / 12 - 2.0 * 4 * 5 / 15,
              1e-12);
}

}  // namespace
}  // namespace analysis
