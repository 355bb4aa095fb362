// Samples from columns: joined by id as files are, rows made into points as
// CSV rows are.
#include "batch/columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace batch {
namespace {

// NaN is how PointColumns marks an empty cell.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

// Leaves w empty, which means no weight column, so the length check skips it. A test that wants
// weights sets w and w_name afterwards.
PointColumns retention(std::vector<std::string> ids, std::vector<double> h,
                       std::vector<double> theta) {
  return {"retention",  std::move(ids),
          std::move(h), std::move(theta),
          {},           "h",
          "theta",      ""};
}

// The names "h" and "K" stay the same for each kind; they appear only in messages, and the kind
// passed to samples_of_columns decides what x and y are.
PointColumns kd(std::vector<std::string> ids, std::vector<double> x,
                std::vector<double> y) {
  return {"kd", std::move(ids), std::move(x), std::move(y), {}, "h", "K", ""};
}

// The ids of "b" are split by a row of "a", so its rows lie in separate runs that must still end
// in one sample. "c" occurs in the K/D table alone and therefore comes last, although it is that
// table's first row.
TEST(SamplesOfColumns, JoinedByIdInTheOrderOfFirstAppearance) {
  const ColumnSamples got = samples_of_columns(
      retention({"b", "b", "a", "b"}, {0, 10, 0, 100}, {0.4, 0.3, 0.5, 0.2}),
      kd({"c", "a", "b"}, {1, 2, 3}, {10, 20, 30}), KdKind::kKofH);
  ASSERT_TRUE(got.error.empty()) << got.error;
  ASSERT_EQ(got.samples.size(), 3u);
  EXPECT_EQ(got.samples[0].id, "b");
  EXPECT_EQ(got.samples[1].id, "a");
  EXPECT_EQ(got.samples[2].id, "c");
  const Sample& b = got.samples[0];
  ASSERT_EQ(b.retention.size(), 3u);  // rows 0, 1 and 3, in order
  EXPECT_EQ(b.retention[2].x, 100.0);
  ASSERT_EQ(b.kd.size(), 1u);
  EXPECT_EQ(b.kd[0].y, 30.0);
  EXPECT_EQ(b.kd_kind, KdKind::kKofH);
  EXPECT_TRUE(got.samples[2].retention.empty());
}

// Row 0 is a full pair, row 1 has a head of 10 but no water content, and row 2 has neither. Only
// row 1 counts as unpaired.
TEST(SamplesOfColumns, EmptyCellsLeaveRowsWithoutAPoint) {
  PointColumns r =
      retention({"a", "a", "a"}, {0, 10, kEmpty}, {0.4, kEmpty, kEmpty});
  // One weight per id, as the length check demands once w is not empty.
  r.w = {2.0, 1.0, kEmpty};
  r.w_name = "w";
  const ColumnSamples got =
      samples_of_columns(r, kd({}, {}, {}), KdKind::kKofH);
  ASSERT_EQ(got.samples.size(), 1u);
  const Sample& a = got.samples[0];
  ASSERT_EQ(a.retention.size(), 1u);
  EXPECT_EQ(a.retention[0].w, 2.0);
  // The last row has nothing at all: no point, not unpaired either.
  EXPECT_EQ(a.unpaired_rows, 1);
  EXPECT_EQ(a.first_unpaired, "retention.iloc[1]");
}

// The same 0.3 and 5.0 pass for each kind; an empty retention table is accepted and adds no
// sample.
TEST(SamplesOfColumns, KindsOfKDPoints) {
  for (KdKind kind : {KdKind::kKofH, KdKind::kKofTheta, KdKind::kDofTheta}) {
    SCOPED_TRACE(std::string(kd_kind_name(kind)));
    const ColumnSamples got = samples_of_columns(retention({}, {}, {}),
                                                 kd({"a"}, {0.3}, {5.0}), kind);
    ASSERT_EQ(got.samples.size(), 1u);
    ASSERT_EQ(got.samples[0].kd.size(), 1u);
    EXPECT_EQ(got.samples[0].kd_kind, kind);
    EXPECT_EQ(got.samples[0].kd[0].x, 0.3);
  }
}

TEST(SamplesOfColumns, RefusesLengthsThatDifferAndInfiniteValues) {
  struct Case {
    // Traces a failure back to its row in kCases, since the loop's own line is the same for each
    // case.
    int line;
    PointColumns retention;
    std::string want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case kCases[] = {
      {__LINE__, retention({"a", "a"}, {0}, {0.4, 0.3}),
       "retention: column 'h' has 1 values, the ids 2"},
      {__LINE__, retention({"a", "a"}, {0, 10}, {0.4, -inf}),
       "retention.iloc[1], column 'theta': \"-inf\" is not a number"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const ColumnSamples got =
        samples_of_columns(c.retention, kd({}, {}, {}), KdKind::kKofH);
    EXPECT_EQ(got.error, c.want);
    // A refused table gives no partial samples.
    EXPECT_TRUE(got.samples.empty());
  }
}

}  // namespace
}  // namespace batch
