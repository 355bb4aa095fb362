// Analyses on 8 threads at once, some of them evaluated in parts on a shared
// pool, give every value of the serial analyses bit for bit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/testing.h"
#include "classic/data_file.h"
#include "classic/problem.h"
#include "classic/run_settings.h"
#include "estimation/parallel.h"
#include "textio/files.h"

namespace {

using analysis::Problem;
using analysis::testing::Values;

// Real soils of examples/soils, with the METHOD that fits their K/D data.
struct Soil {
  const char* folder;
  const char* file;
  int METHOD;
};
constexpr Soil kSoils[] = {
    {"benin1", "BENIN1.DAT", 4},   {"grenoble", "GRENOBLE.DAT", 4},
    {"hamar", "HAMAR.DAT", 4},     {"hoffmeister", "HOFFM.DAT", 6},
    {"hollern", "HOLLERN.DAT", 4}, {"rosdorf", "ROSDORF.DAT", 2},
    {"seelow", "SEELOW.DAT", 4},   {"swiss2", "SWISS2.DAT", 4},
    {"swiss6", "SWISS6.DAT", 4},
};

// Gives nullopt when KOLA_SOURCE_DIR is unset, or when the file cannot be opened or read as
// observations; problems() then leaves that soil out.
std::optional<models::ObservationSet> read_soil(const Soil& soil) {
  const char* root = std::getenv("KOLA_SOURCE_DIR");
  if (root == nullptr) return std::nullopt;
  const std::filesystem::path path =
      std::filesystem::path(root) / "examples/soils" / soil.folder / soil.file;
  std::optional<textio::FileLines> lines = textio::FileLines::open(path.string());
  if (!lines) return std::nullopt;
  models::ObservationSet obs;
  if (classic::read_observations(*lines, obs).status !=
      classic::DataFileRead::Status::kRead)
    return std::nullopt;
  return obs;
}

// Builds the set in a fixed order: 144 synthetic problems, 9 made to be abandoned, then 9 for each
// soil that could be read.
std::vector<Problem> problems() {
  std::vector<Problem> out;
  const Values start{0.03, 0.45, 0.015, 1.4, 0.3, 0.5, 20.0};
  // Each problem has its own seed, which also varies its size: seed 1 gives 9 points, 39 gives 47
  // and 40 gives 8.
  std::uint64_t seed = 1;
  for (int MTYPE = 1; MTYPE <= 6; ++MTYPE) {
    Values truth{0.05, 0.43, 0.02, 1.6, 1.0 - 1.0 / 1.6, 0.5, 30.0};
    if (MTYPE == 1 || MTYPE == 2) truth[4] = 0.45;
    if (MTYPE == 2 || MTYPE == 4) truth[3] = 2.6;
    if (MTYPE >= 5) truth[3] = 0.5;
    for (int METHOD = 1; METHOD <= 6; ++METHOD) {
      for (int MFIT = 0; MFIT <= 3; ++MFIT) {
        const int points = 8 + int(seed % 40);
        out.push_back(analysis::testing::synthetic(
            MTYPE, METHOD, MFIT, truth, start,
            MTYPE <= 2 ? std::initializer_list<int>{2, 3, 4, 5, 7}
                       : std::initializer_list<int>{1, 2, 3, 4, 7},
            points, 0.02, seed++));
      }
    }
  }
  // Abandoned runs: no logarithm, outside the domain, a zero coefficient.
  for (int METHOD : {2, 4, 6}) {
    // Positions follow the loops above, 4 problems to a METHOD and 24 to an MTYPE: 36 is MTYPE 2,
    // METHOD 4, MFIT 0. The copy keeps the original in the set unchanged, and stays valid when
    // push_back moves the elements.
    Problem p = out[size_t(8 * 4 + METHOD)];
    p.MFIT = 0;
    // Problems without K/D data have no last point to change, and back() on an empty vector is
    // undefined.
    if (!p.kd.empty()) p.kd.back().y = -1.0;
    out.push_back(p);
    Problem q = out[size_t(METHOD)];
    q.coefficients[1].value = 0.01;
    out.push_back(q);
    Problem z = out[size_t(60 + METHOD)];
    z.coefficients[0].free = true;
    z.coefficients[0].value = 0.0;
    out.push_back(z);
  }
  // The real soils, fitted jointly under every MTYPE, then retention only,
  // with l free and forward under MTYPE 3.
  for (const Soil& soil : kSoils) {
    const std::optional<models::ObservationSet> obs = read_soil(soil);
    if (!obs) continue;
    // Variants 0 to 5 are MTYPE 1 to 6 with MFIT 0. Variants 6, 7 and 8 stay at MTYPE 3 and change
    // one thing each: MFIT 1, parameter 6 free, MFIT 3.
    for (int variant = 0; variant < 9; ++variant) {
      classic::RunSettings s;
      s.MTYPE = variant < 6 ? variant + 1 : 3;
      s.METHOD = soil.METHOD;
      s.MFIT = variant == 6 ? 1 : (variant == 8 ? 3 : 0);
      s.PALL = 1;
      s.KITER = 2;
      s.MAXIT = 80;
      s.W1 = 1.0;
      s.NPTS = 20;
      const double values[7] = {0.02, 0.5, 0.05, 1.3, 0.3, 0.5, 100.0};
      // The params accessors count from 1, the arrays from 0. Parameter 5 is held fixed
      // throughout.
      for (int k = 1; k <= 7; ++k) {
        s.params.name(k) = analysis::testing::kNames[size_t(k - 1)];
        s.params.value(k) = values[k - 1];
        s.params.flag(k) = k == 5 ? 0 : 1;
      }
      if (variant != 7) s.params.flag(6) = 0;
      if (s.MTYPE == 2 || s.MTYPE == 4) s.params.value(4) = 2.2;
      out.push_back(classic::problem_of(s, *obs));
    }
  }
  return out;
}

TEST(Concurrency, ManyAnalysesAtOnceEqualTheSerialOnes) {
  const std::vector<Problem> all = problems();
  // Without soils there are only 153 problems, so this fails when KOLA_SOURCE_DIR is unset. Six
  // soils give 207 and pass, five give 198 and do not.
  ASSERT_GE(all.size(), 200u);
  std::vector<std::string> serial;
  for (const Problem& p : all)
    serial.push_back(analysis::testing::fingerprint(analysis::analyse(p)));

  // Declared before the threads and joined with them below, so the pool outlives every analysis
  // that uses it.
  estimation::ThreadPool pool(3);
  // Sized in advance so that each thread writes only its own elements and needs no lock; growing
  // the vector here would be a data race.
  std::vector<std::string> parallel(all.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The number t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      // Lives across the loop, so thread 3 carries it from one problem to the next, and anything
      // left in it must not alter a result.
      analysis::Workspace workspace;
      for (;;) {
        // Hands each index to exactly one thread. Every thread stops at its first index past the
        // end.
        const size_t i = next.fetch_add(1);
        if (i >= all.size()) return;
        analysis::Options options;
        // Two threads share a pool for evaluations in parts, one reuses its
        // workspace.
        if (t < 2) {
          options.executor = &pool;
          options.min_part = 4;
        }
        if (t == 3) options.workspace = &workspace;
        parallel[i] = analysis::testing::fingerprint(
            analysis::analyse(all[i], options));
      }
    });
  }
  // The results may be read only after all threads have ended.
  for (std::thread& t : threads) t.join();

  int fitted = 0, abandoned = 0, forward = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parallel[i], serial[i]);
  }
  for (const Problem& p : all) {
    // Analysed once more because the stored fingerprints are plain strings, while the counts need
    // the outcome itself.
    const analysis::Analysis a = analysis::analyse(p);
    fitted += a.outcome == analysis::Outcome::kFitted;
    abandoned += a.outcome == analysis::Outcome::kAbandoned;
    forward += a.outcome == analysis::Outcome::kNotFitted;
  }
  // The set covers every outcome that matters.
  EXPECT_GT(fitted, 100);
  EXPECT_GT(abandoned, 5);
  // MFIT 3 supplies 36 synthetic problems and one for each soil read.
  EXPECT_GT(forward, 30);
}

}  // namespace
