// How the models after the classic six fit real soils: the UNSODA laboratory
// drying retention tables of examples/unsoda, every sample with at least 8
// points, retention alone (MFIT 1, MAXIT 100), each model from its automatic
// starts; vg-mualem (MTYPE 3) as kolafit runs it, the multi-start's 16 runs
// from the automatic start, theta_r, theta_s, alpha and n free.
//
// Per model: the share of samples fitted; for durner-mualem the share whose
// SSQ is at or below vg-mualem's (within 1e-6 relative), against (a) the
// multi-start's best and (b) its best run that ends before the classic
// evaluation's cut-off at every head (m n log10(alpha h) < 30: a curve the
// named models, which have no cut-off, can draw); per named model the
// samples whose fit ends above 10 times that (b) sum; the AICc winners
// (analysis::aicc, the lowest wins; the first model among equals) over the
// fitted models of a sample (a sample where no fit has an AICc has none).
// Prints markdown to standard output; the time on standard error.
//   model_quality [--data DIR] [--threads N]
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/model_choice.h"
#include "analysis/multistart.h"
#include "analysis/named_models.h"
#include "analysis/start_values.h"
#include "estimation/parallel.h"

namespace {

constexpr int kMinPoints = 8;
constexpr double kSlack = 1e-6;
// A fit this many times vg-mualem's (b) sum of squares draws another curve.
constexpr double kFar = 10.0;
constexpr int kModels = 5;  // vg-mualem, then the named four
const std::array<const char*, kModels> kNames{
    "vg-mualem", "kosugi-mualem", "durner-mualem", "fx-mualem", "pdi"};

struct Sample {
  std::string code;
  std::vector<analysis::Observation> retention;
};

bool parse_number(const std::string& text, double& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last;
}

// code,h_cm,theta; rows of a sample contiguous.
std::vector<Sample> read_samples(const std::string& path) {
  std::ifstream in(path);
  std::vector<Sample> out;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    if (++number == 1) continue;
    const size_t a = line.find(',');
    const size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    double h = 0.0, t = 0.0;
    if (b == std::string::npos || !parse_number(line.substr(a + 1, b - a - 1), h) ||
        !parse_number(line.substr(b + 1), t)) {
      std::fprintf(stderr, "%s:%d: not code,h,theta; skipped\n", path.c_str(),
                   number);
      continue;
    }
    const std::string code = line.substr(0, a);
    if (out.empty() || out.back().code != code) out.push_back({code, {}});
    out.back().retention.push_back({h, t, 1.0});
  }
  return out;
}

struct Fit {
  bool fitted = false;
  double SSQ = 0.0;
  std::optional<double> aicc;
  std::string why;  // when not fitted
};

Fit fit_of(const analysis::Analysis& a) {
  if (a.outcome != analysis::Outcome::kFitted)
    return {false, 0.0, {}, std::string(analysis::outcome_name(a)) + ": " + a.abandon_line};
  return {true, a.SSQ, analysis::aicc(a), {}};
}

analysis::Problem base_problem(const Sample& s) {
  analysis::Problem p;
  p.retention = s.retention;
  p.MFIT = 1;
  p.MAXIT = 100;
  return p;
}

bool before_cut_off(const analysis::CoefficientValues& v, const Sample& s) {
  double h_max = 1e-5;
  for (const analysis::Observation& o : s.retention) h_max = std::max(h_max, o.x);
  return (v[3] - 1.0) * std::log10(v[2] * h_max) < 30.0;
}

// The multi-start's runs one after another, as analyse_multistart chooses
// (lowest SSQ, first among equals): (a) over all runs, (b) over the runs
// that end before the cut-off.
std::array<Fit, 2> vg_fits(const Sample& s) {
  analysis::Problem p = base_problem(s);
  p.MTYPE = 3;
  const double start[7] = {0.05, 0.4, 0.02, 1.5, 0.0, 0.5, 10.0};
  for (int k = 0; k < 7; ++k)
    p.coefficients[size_t(k)] = {"C" + std::to_string(k + 1), start[k], k < 4};
  const analysis::StartValues sv = analysis::automatic_start(p);
  if (!sv.ok()) {
    const Fit none{false, 0.0, {}, "no start: " + sv.reason};
    return {none, none};
  }
  std::array<Fit, 2> out;
  for (const analysis::CoefficientValues& v :
       analysis::start_set(p, sv, analysis::kDefaultStarts)) {
    const analysis::Analysis a = analysis::analyse(analysis::with_values(p, v));
    const Fit f = fit_of(a);
    if (!out[0].fitted && !f.fitted && out[0].why.empty()) out[0] = f;
    if (!f.fitted) continue;
    if (!out[0].fitted || f.SSQ < out[0].SSQ) out[0] = f;
    if (before_cut_off(a.values, s) && (!out[1].fitted || f.SSQ < out[1].SSQ))
      out[1] = f;
  }
  if (!out[1].fitted) out[1].why = "no run ends before the cut-off";
  return out;
}

Fit named_fit(const Sample& s, const char* name) {
  analysis::Problem p = base_problem(s);
  p.model = name;
  return fit_of(analysis::analyse(p));
}

std::string percent(int part, int whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", whole > 0 ? 100.0 * part / whole : 0.0);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = std::string(KOLA_SOURCE_DIR) + "/examples/unsoda";
  int threads = int(std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: model_quality [--data DIR] [--threads N]\n");
      return 2;
    }
  }
  threads = std::max(1, threads);
  std::vector<Sample> samples = read_samples(data + "/lab_drying_h_t.csv");
  std::erase_if(samples, [](const Sample& s) {
    return int(s.retention.size()) < kMinPoints;
  });
  if (samples.empty()) {
    std::fprintf(stderr, "model_quality: no sample with %d points in %s\n",
                 kMinPoints, data.c_str());
    return 1;
  }

  // The named models first and alone: their time is the figure to keep.
  std::vector<std::array<Fit, kModels>> fits(samples.size());
  std::vector<Fit> vg_drawable(samples.size());
  std::vector<double> times(samples.size(), 0.0);
  double named_seconds = 0.0, vg_seconds = 0.0;
  {
    estimation::ThreadPool pool(threads);
    const auto t0 = std::chrono::steady_clock::now();
    auto named = [&](int i) {
      const auto start = std::chrono::steady_clock::now();
      for (int m = 1; m < kModels; ++m)
        fits[size_t(i)][size_t(m)] =
            named_fit(samples[size_t(i)], kNames[size_t(m)]);
      times[size_t(i)] = std::chrono::duration<double>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    };
    pool.for_each(int(samples.size()), named);
    const auto t1 = std::chrono::steady_clock::now();
    auto classic = [&](int i) {
      const std::array<Fit, 2> vg = vg_fits(samples[size_t(i)]);
      fits[size_t(i)][0] = vg[0];
      vg_drawable[size_t(i)] = vg[1];
    };
    pool.for_each(int(samples.size()), classic);
    const auto t2 = std::chrono::steady_clock::now();
    named_seconds = std::chrono::duration<double>(t1 - t0).count();
    vg_seconds = std::chrono::duration<double>(t2 - t1).count();
  }

  std::array<int, kModels> fitted{}, wins{}, far{};
  int durner_at_or_below = 0, vg_fitted = 0, no_winner = 0;
  int durner_drawable = 0, vg_drawable_fitted = 0, cut_off_best = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto& f = fits[i];
    int best = -1;
    double best_aicc = 0.0;
    for (int m = 0; m < kModels; ++m) {
      if (!f[size_t(m)].fitted) continue;
      ++fitted[size_t(m)];
      if (!f[size_t(m)].aicc) continue;
      const double aicc = *f[size_t(m)].aicc;
      if (best < 0 || aicc < best_aicc) {
        best = m;
        best_aicc = aicc;
      }
    }
    if (best >= 0) ++wins[size_t(best)]; else ++no_winner;
    if (f[0].fitted) {
      ++vg_fitted;
      if (f[2].fitted && f[2].SSQ <= f[0].SSQ * (1.0 + kSlack)) {
        ++durner_at_or_below;
      } else {
        std::fprintf(stderr,
                     "sample %s: durner-mualem SSQ %.6g, vg-mualem (a) %.6g\n",
                     samples[i].code.c_str(), f[2].fitted ? f[2].SSQ : -1.0,
                     f[0].SSQ);
      }
    }
    const Fit& d = vg_drawable[i];
    if (d.fitted) {
      ++vg_drawable_fitted;
      for (int m = 1; m < kModels; ++m)
        if (f[size_t(m)].fitted && f[size_t(m)].SSQ > kFar * d.SSQ) {
          ++far[size_t(m)];
          std::fprintf(stderr, "sample %s: %s SSQ %.6g, vg-mualem (b) %.6g\n",
                       samples[i].code.c_str(), kNames[size_t(m)],
                       f[size_t(m)].SSQ, d.SSQ);
        }
      if (f[0].fitted && f[0].SSQ < d.SSQ) ++cut_off_best;
      if (f[2].fitted && f[2].SSQ <= d.SSQ * (1.0 + kSlack)) {
        ++durner_drawable;
      } else {
        std::fprintf(stderr,
                     "sample %s: durner-mualem SSQ %.6g, vg-mualem (b) %.6g\n",
                     samples[i].code.c_str(), f[2].fitted ? f[2].SSQ : -1.0,
                     d.SSQ);
      }
    } else {
      std::fprintf(stderr, "sample %s: vg-mualem (b) none (%s)\n",
                   samples[i].code.c_str(), d.why.c_str());
    }
    for (int m = 0; m < kModels; ++m) {
      if (!f[size_t(m)].fitted)
        std::fprintf(stderr, "sample %s: %s not fitted (%s)\n",
                     samples[i].code.c_str(), kNames[size_t(m)],
                     f[size_t(m)].why.c_str());
    }
  }

  const int total = int(samples.size());
  std::printf("%d samples with at least %d retention points.\n\n", total,
              kMinPoints);
  std::printf(
      "| model | fitted | SSQ above %g × vg-mualem (b) | AICc winner |\n"
      "|---|---:|---:|---:|\n",
      kFar);
  for (int m = 0; m < kModels; ++m) {
    std::printf("| %s | %d (%s) | %s | %d |\n", kNames[size_t(m)],
                fitted[size_t(m)], percent(fitted[size_t(m)], total).c_str(),
                m == 0 ? "" : std::to_string(far[size_t(m)]).c_str(),
                wins[size_t(m)]);
  }
  std::printf("| (none) | | | %d |\n\n", no_winner);
  std::printf(
      "durner-mualem at or below vg-mualem's SSQ:\n"
      "(a) the multi-start's best: %d of %d samples fitted by vg-mualem "
      "(%s);\n"
      "(b) its best before the cut-off: %d of %d samples with such a run "
      "(%s).\n"
      "The multi-start's best uses the cut-off in %d samples.\n",
      durner_at_or_below, vg_fitted,
      percent(durner_at_or_below, vg_fitted).c_str(), durner_drawable,
      vg_drawable_fitted, percent(durner_drawable, vg_drawable_fitted).c_str(),
      cut_off_best);
  std::vector<size_t> order(samples.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t x, size_t y) { return times[x] > times[y]; });
  for (size_t i = 0; i < std::min<size_t>(3, order.size()); ++i) {
    std::fprintf(stderr, "slowest: sample %s, %zu points, %.2f s\n",
                 samples[order[i]].code.c_str(),
                 samples[order[i]].retention.size(), times[order[i]]);
  }
  std::fprintf(stderr,
               "%d samples, %d threads: named models %.2f s, vg-mualem "
               "multi-start %.2f s\n",
               total, threads, named_seconds, vg_seconds);
  return 0;
}
