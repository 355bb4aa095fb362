// kola.fit and kola.fit_many through kolafit's own code: the sample fitted by
// batch::fit_sample (its checks, starts, defaults, statistics and
// diagnostics), its row made by batch::summary_cells, its JSON by
// batch::sample_json and its report by batch::sample_report. Nothing here
// recomputes a figure.
#include "fits.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/named_models.h"
#include "batch/columns.h"
#include "batch/fit.h"
#include "batch/fit_settings.h"
#include "batch/json_keys.h"
#include "batch/json_output.h"
#include "batch/report_output.h"
#include "batch/sample.h"
#include "batch/summary_csv.h"
#include "estimation/parallel.h"
#include "rendezvous.h"
#include "support.h"

namespace kola_python {
namespace {

// fit() compares this with the retention and K/D points added together, not with each array.
constexpr py::ssize_t kMaxObservations = 10'000'000;
// The upper end for maxit; the lower end depends on the caller, 0 from fit() and 1 from
// fit_many().
constexpr int kMaxIterations = 1'000'000;
// Also keeps the chunk arithmetic in fit_many() small: 16 * 4096 is 65536, well inside an int.
constexpr int kMaxJobs = 4096;
// The message in report_of() spells this number out, so the two have to change together.
constexpr size_t kTitleWidth = 60;

using Values = std::map<std::string, double>;

// One kola.fit as Python keeps it.
struct Run {
  batch::SampleFit fit;
  // Kept beside the fit because the summary and json getters pass the same settings again when
  // they build their output.
  batch::FitSettings settings;
};

// Keeps the rendezvous count right when the fit throws (out of memory).
class Inside {
 public:
  // A null rendezvous is allowed and turns the guard into a no-op, which is what a call without
  // one gets.
  explicit Inside(Rendezvous* r) : r_(r) {
    if (r_ != nullptr) r_->arrive();
  }
  ~Inside() {
    if (r_ != nullptr) r_->leave();
  }
  // A copy would call leave() a second time for a single arrive().
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  // Not owned: whoever passes it in must keep it alive until the guard is gone.
  Rendezvous* r_;
};

// Maps the enum to fixed words that Python code can compare with. The switch has no default, so a
// compiler can point out an enumerator added later; the empty string after it is reached only by a
// value outside the listed ones.
std::string_view kind_of(analysis::Outcome outcome) {
  switch (outcome) {
    case analysis::Outcome::kFitted:
      return "fitted";
    case analysis::Outcome::kNotFitted:
      return "not_fitted";
    case analysis::Outcome::kNoObservations:
      return "no_observations";
    case analysis::Outcome::kAbandoned:
      return "abandoned";
    case analysis::Outcome::kCancelled:
      return "cancelled";
  }
  return "";
}

// Turns a failed parse into a ValueError. Both fit() and fit_many() call it before any fitting,
// and even when there are no K/D points, so a misspelt kd is reported in every case.
batch::KdKind kd_kind_of(const std::string& kd) {
  const std::optional<batch::KdKind> kind = batch::parse_kd_kind(kd);
  if (!kind)
    throw py::value_error("kd must be k-of-h, k-of-theta or d-of-theta");
  return *kind;
}

// Returns a number that counts from 1, so callers subtract 1 to index FitSettings::coefficients: a
// key that parses to 3 selects element 2. `what` is the name of the Python argument, used only in
// the message.
int coefficient(const std::string& key, const char* what) {
  const std::optional<int> k = batch::coefficient_of(key);
  if (!k) {
    throw py::value_error(std::string(what) + " has the key '" + key +
                          "', which is not a coefficient");
  }
  return *k;
}

// kolafit's settings from kola.fit's arguments: `fixed` holds coefficients
// (--fix), `start` frees the coefficients it names and starts them there
// (--free and --start); the rest as kolafit's defaults.
batch::FitSettings settings_of(const std::string& model,
                               const std::optional<std::string>& only, bool log,
                               const Values& fixed, const Values& start,
                               double W1, int MAXIT, int lowest_MAXIT,
                               int starts) {
  using State = batch::CoefficientChoice::State;
  batch::FitSettings s;
  // Names that parse_model() knows become an MTYPE; only the others are looked up as named models
  // and kept by name. A name unknown to both is refused here.
  if (const std::optional<int> MTYPE = batch::parse_model(model)) {
    s.MTYPE = *MTYPE;
  } else if (analysis::named_model(model)) {
    s.model = model;
  } else {
    throw py::value_error("model '" + model + "' is not a model");
  }
  // No value means that the data decide; any string other than the two below is an error.
  if (!only) {
    s.only = batch::Only::kData;
  } else if (*only == "retention") {
    s.only = batch::Only::kRetention;
  } else if (*only == "conductivity") {
    s.only = batch::Only::kConductivity;
  } else {
    throw py::value_error("only must be None, retention or conductivity");
  }
  s.linear = !log;
  // This loop has to run before the one over `start`, which finds a key given in both by the
  // kFixed state set here.
  for (const auto& [key, value] : fixed) {
    batch::CoefficientChoice& c =
        s.coefficients[size_t(coefficient(key, "fixed") - 1)];
    // A span of one element lets the check written for arrays serve a single number.
    require_finite(std::span<const double>(&value, 1), "fixed");
    c.state = State::kFixed;
    c.fixed = value;
  }
  for (const auto& [key, value] : start) {
    batch::CoefficientChoice& c =
        s.coefficients[size_t(coefficient(key, "start") - 1)];
    require_finite(std::span<const double>(&value, 1), "start");
    // Without this test the start value would silently free a coefficient that the caller asked to
    // hold.
    if (c.state == State::kFixed) {
      throw py::value_error(key + " is both in fixed and in start");
    }
    // Coefficients named in neither map are left as FitSettings sets them up.
    c.state = State::kFree;
    c.start = value;
  }
  require_finite(std::span<const double>(&W1, 1), "w1");
  // Written as a negated comparison so that a NaN would fail it too; W1 < 0.0 would let one
  // through.
  if (!(W1 >= 0.0)) throw py::value_error("w1 must be 0 or more");
  s.W1 = W1;
  // fit() passes 0 as the lowest value because it offers the forward problem; fit_many() passes 1.
  require_range(MAXIT, lowest_MAXIT, kMaxIterations, "maxit");
  s.MAXIT = MAXIT;
  require_range(starts, 1, batch::kMostStarts, "starts");
  s.starts = starts;
  // Comes last because it judges the settings as a whole, once every field above has been filled
  // in. Its text goes to Python unchanged as the ValueError.
  if (std::optional<std::string> why = batch::settings_refusal(s)) {
    throw py::value_error(*why);
  }
  return s;
}

// Zips three columns into observations. The loop runs to x.size() and indexes y and w without a
// check, so the caller must have compared the lengths first, as fit() does.
std::vector<analysis::Observation> points(std::span<const double> x,
                                          std::span<const double> y,
                                          std::span<const double> w) {
  std::vector<analysis::Observation> out;
  out.reserve(x.size());
  for (size_t i = 0; i < x.size(); ++i) out.push_back({x[i], y[i], w[i]});
  return out;
}

// Does its work in three steps: check every argument while the GIL is held, fit with the GIL
// released, then decide whether the result is an error or a Run. Both the retention and the K/D
// side may be empty as far as the checks here go; batch::fit_sample() judges whether there is
// enough to fit.
std::shared_ptr<Run> fit(const Array& h, const Array& theta,
                         const Array& w_theta, const Array& kd_x,
                         const Array& kd_y, const Array& w_kd,
                         const std::string& kd, const std::string& model,
                         const std::optional<std::string>& only, bool log,
                         const Values& fixed, const Values& start, double W1,
                         int MAXIT, int starts, Rendezvous* rendezvous) {
  // The spans look into the arrays' own memory. points() copies them into the sample before the
  // GIL is released, so the fit itself never reads a NumPy buffer.
  const std::span<const double> H = span_of(h, "h");
  const std::span<const double> T = span_of(theta, "theta");
  const std::span<const double> WT = span_of(w_theta, "w_theta");
  const std::span<const double> X = span_of(kd_x, "kd_x");
  const std::span<const double> Y = span_of(kd_y, "kd_y");
  const std::span<const double> WK = span_of(w_kd, "w_kd");
  if (T.size() != H.size() || WT.size() != H.size()) {
    throw py::value_error("h, theta and w_theta differ in length");
  }
  if (Y.size() != X.size() || WK.size() != X.size()) {
    throw py::value_error("kd_x, kd_y and w_kd differ in length");
  }
  if (py::ssize_t(H.size() + X.size()) > kMaxObservations) {
    throw py::value_error("more than " + std::to_string(kMaxObservations) +
                          " observations");
  }
  // Pairs each array with its Python name so that the message for a NaN or an infinity says which
  // argument holds it.
  const std::array<std::pair<std::span<const double>, const char*>, 6> arrays{
      {{H, "h"},
       {T, "theta"},
       {WT, "w_theta"},
       {X, "kd_x"},
       {Y, "kd_y"},
       {WK, "w_kd"}}};
  for (const auto& [v, name] : arrays) require_finite(v, name);
  const batch::KdKind kind = kd_kind_of(kd);

  auto run = std::make_shared<Run>();
  run->settings =
      settings_of(model, only, log, fixed, start, W1, MAXIT, 0, starts);
  // The report prints the property table, and curves() reads it.
  run->settings.property_table = true;
  batch::Sample sample;
  sample.id = "kola.fit";  // not empty, which would skip it; cleared below
  sample.retention = points(H, T, WT);
  sample.kd = points(X, Y, WK);
  // The kind is set only when there are K/D points for it to describe; a sample with retention
  // alone keeps the default.
  if (!sample.kd.empty()) sample.kd_kind = kind;
  {
    py::gil_scoped_release release;
    // Declared after `release`, so it is destroyed first: leave() runs before this thread waits
    // for the GIL again, also when the fit throws.
    const Inside inside(rendezvous);
    // The sample is moved because it is not needed again; the settings are passed from the Run,
    // which keeps them.
    run->fit = batch::fit_sample(std::move(sample), run->settings);
  }
  batch::SampleFit& f = run->fit;
  f.id.clear();
  // MAXIT 0, which kolafit does not take, is the forward problem: kept.
  const bool forward =
      f.analysis && f.analysis->outcome == analysis::Outcome::kNotFitted;
  // A skipped sample is normally an error that carries kolafit's reason. The exception is a
  // skipped sample whose analysis is kNotFitted, as with maxit 0: it is returned as a Run, with
  // its analysis to read. A skipped sample with no analysis at all makes `forward` false and
  // therefore raises. Abandoned fits are not skipped ones, so they come back as a Run and show
  // their reason among the warnings.
  if (f.outcome == batch::SampleOutcome::kSkipped && !forward) {
    throw py::value_error(f.reason);
  }
  return run;
}

// A missing figure and one that is NaN or infinite both become None, so Python has a single case
// to test.
py::object number_or_none(const std::optional<double>& v) {
  if (v && std::isfinite(*v)) return py::float_(*v);
  return py::none();
}

// Converts one cell by its own kind, not by the kind of its column, so an empty cell in any column
// becomes None. The last return only serves a value outside the enum.
py::object cell_object(const batch::SummaryCell& c) {
  switch (c.kind) {
    case batch::SummaryCell::Kind::kEmpty:
      return py::none();
    case batch::SummaryCell::Kind::kNumber:
      return py::float_(c.number);
    case batch::SummaryCell::Kind::kInteger:
      return py::int_(c.integer);
    case batch::SummaryCell::Kind::kBoolean:
      return py::bool_(c.boolean);
    case batch::SummaryCell::Kind::kText:
      return text(c.text);
  }
  return py::none();
}

// The kolafit warnings of a fit as (code, text): the reason of an
// abandoned run first, as the warnings cell has it.
py::list warnings_of(const batch::SampleFit& f) {
  py::list out;
  if (f.outcome == batch::SampleOutcome::kAbandoned) {
    out.append(py::make_tuple("abandoned", text(f.reason)));
  }
  for (const batch::Warning& w : f.warnings) {
    out.append(py::make_tuple(std::string(w.code), text(w.text)));
  }
  return out;
}

// Builds the dict with the key names of the JSON output, so the two cannot drift apart in
// spelling. A figure that could not be computed still has its key, with None as the value.
py::dict statistics_of(const batch::SampleFit& f) {
  const batch::FitStatistics& s = f.statistics;
  namespace k = batch::json_key;
  py::dict d;
  d[py::str(k::kN)] = s.N;
  d[py::str(k::kFreeCount)] = s.k;
  // Holds pointers to the optionals inside f.statistics, which outlives the table; nothing is
  // copied until number_or_none() reads it.
  const std::pair<std::string_view, const std::optional<double>*> figures[] = {
      {k::kR2, &s.r2},
      {k::kSsqTheta, &s.ssq_theta},
      {k::kSsqKd, &s.ssq_kd},
      {k::kSsqWeighted, &s.ssq_weighted},
      {k::kRmseTheta, &s.rmse_theta},
      {k::kRmseKd, &s.rmse_kd},
      {k::kAic, &s.aic},
      {k::kAicc, &s.aicc},
      {k::kBic, &s.bic}};
  for (const auto& [key, value] : figures)
    d[py::str(key)] = number_or_none(*value);
  return d;
}

std::string report_of(const Run& run, const std::string& title, int POBS) {
  // Counts bytes, not characters. The loop below then admits only one-byte characters, so for a
  // title that passes both tests the two counts agree.
  if (title.size() > kTitleWidth) {
    throw py::value_error("title is longer than 60 characters");
  }
  for (const char c : title) {
    // Refuses control characters, line breaks and tabs included, and every byte of a non-ASCII
    // character: such a byte is negative where char is signed and above '~' where it is not, so
    // one of the two comparisons catches it.
    if (c < ' ' || c > '~') {
      throw py::value_error(
          "title holds a character other than printable ASCII");
    }
  }
  require_range(POBS, 0, 1, "POBS");
  // From here on only C++ data is touched. The returned std::string becomes a Python str after
  // this function has ended and the GIL is held again.
  py::gil_scoped_release release;
  return batch::sample_report(run.fit, title, POBS);
}

// The one way from a Run to its analysis: getters that go through it raise ValueError when there
// is none. Those that read r.fit directly, such as reason, warnings and statistics, still work
// then. The reference points into the Run and is valid only as long as the Run is.
const analysis::Analysis& analysis_of(const Run& r) {
  if (!r.fit.analysis) throw py::value_error("the fit has no analysis");
  return *r.fit.analysis;
}

py::tuple values_of(const std::array<double, 7>& v) {
  py::tuple t(v.size());
  for (size_t i = 0; i < v.size(); ++i) t[i] = v[i];
  return t;
}

py::list named_coefficients(const std::vector<analysis::Coefficient>& cs) {
  py::list out;
  for (const analysis::Coefficient& c : cs) {
    out.append(py::make_tuple(c.name, c.value, c.free));
  }
  return out;
}

// Reads only the lower triangle with its diagonal and mirrors it: for 3 estimates, 6 values fill
// the 9 cells. Row and column i belong to entry i of the estimates property. With no estimates the
// result is a 0 by 0 array.
py::array_t<double> correlation_of(const analysis::Analysis& a) {
  const auto n = py::ssize_t(a.estimates.size());
  py::array_t<double> out({n, n});
  auto m = out.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < n; ++i) {
    for (py::ssize_t j = 0; j <= i; ++j) {
      m(i, j) = m(j, i) = a.correlation[size_t(i)][size_t(j)];
    }
  }
  return out;
}

// Turns the rows into four columns of equal length, where index i is the same observation in each.
py::dict rows_of(const std::vector<analysis::FittedRow>& rows) {
  std::vector<double> x, y, f, w;
  for (const analysis::FittedRow& r : rows) {
    x.push_back(r.x);
    y.push_back(r.y);
    f.push_back(r.f);
    w.push_back(r.w);
  }
  py::dict d;
  d["x"] = array_of(x);
  d["y"] = array_of(y);
  d["f"] = array_of(f);
  d["w"] = array_of(w);
  return d;
}

// One table of fit_many as C++ takes it.
batch::PointColumns columns_of(std::string name, std::vector<std::string> ids,
                               const Array& x, const Array& y,
                               const std::optional<Array>& w,
                               const std::array<std::string, 3>& names) {
  // Takes the ids by value and moves them in, so long lists of strings are not copied a second
  // time.
  batch::PointColumns t;
  t.name = std::move(name);
  t.ids = std::move(ids);
  // The numbers are copied into vectors here, while the GIL is held, because samples_of_columns()
  // later reads the table without it.
  const std::span<const double> X = span_of(x, "x"), Y = span_of(y, "y");
  t.x.assign(X.begin(), X.end());
  t.y.assign(Y.begin(), Y.end());
  // With no weights given, t.w stays empty, which is how the table says that it has no weight
  // column.
  if (w) {
    const std::span<const double> W = span_of(*w, "w");
    t.w.assign(W.begin(), W.end());
  }
  t.x_name = names[0];
  t.y_name = names[1];
  t.w_name = names[2];
  return t;
}

// The rows of many samples, fitted on `jobs` threads without the GIL, as
// columns: numbers as float64 arrays (NaN where the CSV cell is empty),
// the other columns as lists (None where empty).
py::dict fit_many(std::vector<std::string> retention_ids, const Array& h,
                  const Array& theta, const std::optional<Array>& w_theta,
                  const std::array<std::string, 3>& retention_names,
                  std::vector<std::string> kd_ids, const Array& kd_x,
                  const Array& kd_y, const std::optional<Array>& w_kd,
                  const std::array<std::string, 3>& kd_names,
                  const std::string& kd, const py::object& model,
                  const std::optional<std::string>& only, bool log,
                  const Values& fixed, const Values& start, double W1,
                  int MAXIT, int starts, int jobs, Rendezvous* rendezvous) {
  // Checked first, since both the thread pool and the chunk size below are made from it.
  require_range(jobs, 1, kMaxJobs, "jobs");
  const batch::KdKind kind = kd_kind_of(kd);
  // One name, or a list of them.
  const std::vector<std::string> model_names =
      py::isinstance<py::str>(model)
          ? std::vector<std::string>{model.cast<std::string>()}
          : model.cast<std::vector<std::string>>();
  // An empty list would otherwise give a result with columns but no rows, whatever the data.
  if (model_names.empty()) throw py::value_error("model: no model named");
  std::vector<batch::FitSettings> models;
  // Each model gets its own settings, but the same fixed and start values. A key or setting that
  // is refused for one of the models therefore fails the whole call before any sample is fitted.
  for (const std::string& name : model_names) {
    models.push_back(
        settings_of(name, only, log, fixed, start, W1, MAXIT, 1, starts));
  }
  const batch::PointColumns retention =
      columns_of("retention", std::move(retention_ids), h, theta, w_theta,
                 retention_names);
  const batch::PointColumns kd_table =
      columns_of("kd_data", std::move(kd_ids), kd_x, kd_y, w_kd, kd_names);
  batch::ColumnSamples read;
  {
    py::gil_scoped_release release;
    read = batch::samples_of_columns(retention, kd_table, kind);
  }
  // The reader reports bad tables as text, which is raised here once the GIL is held again.
  if (!read.error.empty()) throw py::value_error(read.error);

  // A sample's rows, one per model, as kolafit's CSV has them.
  const size_t samples = read.samples.size();
  const size_t per_sample = models.size();
  const size_t total = samples * per_sample;
  // Sized in full beforehand so that threads write to separate elements and need no lock. Sample n
  // with model j has row n * per_sample + j: with 3 models, sample 2 fills rows 6 to 8. The order
  // of the rows thus does not depend on which thread ends first.
  std::vector<std::vector<batch::SummaryCell>> rows(total);
  // One slot for each sample, null unless its task threw.
  std::vector<std::exception_ptr> failures(samples);
  // Made once, outside the loop, so that its threads serve all the chunks.
  estimation::ThreadPool pool(jobs);
  // A chunk is the stretch of work between two looks for Ctrl-C. Larger chunks keep more threads
  // busy but delay the answer to an interrupt: 2 jobs give 64 samples, 8 jobs give 128.
  const size_t chunk = size_t(std::max(64, 16 * jobs));
  for (size_t first = 0; first < samples; first += chunk) {
    // The last chunk takes what is left: 150 samples in chunks of 64 run as 64, 64 and 22.
    const int count = int(std::min(chunk, samples - first));
    {
      py::gil_scoped_release release;
      // Runs on pool threads without the GIL, so nothing in it may touch a Python object. It
      // captures locals by reference and so relies on for_each() not returning before every task
      // of the chunk is done.
      auto task = [&](int i) {
        const size_t n = first + size_t(i);
        try {
          // Stands inside the try block so that leave() has already been called when a failure is
          // recorded.
          const Inside inside(rendezvous);
          const std::vector<batch::SampleFit> fits =
              batch::fit_sample_models(read.samples[n], models);
          for (size_t j = 0; j < per_sample; ++j) {
            // Only the summary cells are kept; the full fits are dropped at the end of the task,
            // which bounds the memory a long run needs.
            rows[n * per_sample + j] = batch::summary_cells(fits[j], models[j]);
          }
        } catch (...) {
          // Exceptions are carried over to the calling thread, which rethrows them below with the
          // GIL held, where pybind11 can translate them.
          failures[n] = std::current_exception();
        }
        // Frees the sample's points as soon as they are used, after a failure too. Each task
        // replaces only its own element, so no lock is needed.
        read.samples[n] = batch::Sample{};
      };
      pool.for_each(count, task);
    }
    // Goes through the chunk in sample order, so the error raised is that of the earliest failing
    // sample, whichever thread failed first. The rest of the chunk has run by then, but no later
    // chunk starts.
    for (int i = 0; i < count; ++i) {
      if (failures[first + size_t(i)])
        std::rethrow_exception(failures[first + size_t(i)]);
    }
    // Ctrl-C between chunks.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }

  // The names, the kinds and the cells of every row are indexed by the same c, so the three must
  // list the columns in the same order.
  const std::vector<std::string> names = batch::summary_columns();
  const std::vector<batch::SummaryCell::Kind> kinds =
      batch::summary_column_kinds();
  py::dict out;
  for (size_t c = 0; c < names.size(); ++c) {
    // The kind of the column decides between array and list, so its Python type stays the same
    // whatever the cells hold.
    if (kinds[c] == batch::SummaryCell::Kind::kNumber) {
      py::array_t<double> column(py::ssize_t{static_cast<py::ssize_t>(total)});
      double* v = column.mutable_data();
      for (size_t r = 0; r < total; ++r) {
        const batch::SummaryCell& cell = rows[r][c];
        // A cell in a number column can still be empty; a float64 array cannot hold None, so NaN
        // marks it.
        v[r] = cell.kind == batch::SummaryCell::Kind::kNumber
                   ? cell.number
                   : std::numeric_limits<double>::quiet_NaN();
      }
      out[py::str(names[c])] = column;
    } else {
      py::list column(total);
      for (size_t r = 0; r < total; ++r) column[r] = cell_object(rows[r][c]);
      out[py::str(names[c])] = column;
    }
  }
  return out;
}

}  // namespace

// Registers the Run class, the two fitting functions and the constants the Python side reads. Run
// is held by shared_ptr to match what fit() returns. Its getters convert anew on each access and
// cache nothing, so code that needs a table several times should keep the object it got. Tuples
// are unpacked by position in Python, which makes the order of their items part of the interface.
void add_fits(py::module_& m) {
  py::class_<Run, std::shared_ptr<Run>>(m, "Run")
      .def_property_readonly(
          "kind",
          [](const Run& r) {
            return std::string(kind_of(analysis_of(r).outcome));
          })
      .def_property_readonly(
          "outcome",
          [](const Run& r) {
            return std::string(analysis::outcome_name(analysis_of(r)));
          })
      .def_property_readonly(
          "sample_outcome",
          [](const Run& r) {
            // Read from the batch result rather than the analysis, so it is there even for a Run
            // without one.
            return std::string(batch::outcome_name(r.fit.outcome));
          })
      .def_property_readonly("reason",
                             [](const Run& r) { return text(r.fit.reason); })
      .def_property_readonly(
          "converged", [](const Run& r) { return analysis_of(r).converged; })
      .def_property_readonly("nit",
                             [](const Run& r) { return analysis_of(r).NIT; })
      .def_property_readonly(
          "evaluations",
          [](const Run& r) { return analysis_of(r).evaluations; })
      .def_property_readonly("MTYPE",
                             [](const Run& r) { return analysis_of(r).MTYPE; })
      // A model after the classic six: its name and (name, value, free) of
      // its coefficients, as fitted and as started; "" and empty otherwise.
      .def_property_readonly("model",
                             [](const Run& r) { return analysis_of(r).model; })
      .def_property_readonly(
          "model_coefficients",
          [](const Run& r) {
            return named_coefficients(analysis_of(r).model_coefficients);
          })
      .def_property_readonly(
          "model_initial",
          [](const Run& r) {
            return named_coefficients(analysis_of(r).model_initial);
          })
      .def_property_readonly("METHOD",
                             [](const Run& r) { return analysis_of(r).METHOD; })
      .def_property_readonly("MFIT",
                             [](const Run& r) { return analysis_of(r).MFIT; })
      .def_property_readonly(
          "values",
          [](const Run& r) { return values_of(analysis_of(r).values); })
      .def_property_readonly("initial",
                             [](const Run& r) {
                               std::array<double, 7> v{};
                               // The starting coefficients are numbered from 1 to 7, while the
                               // array and the tuple made from it count from 0.
                               for (int k = 1; k <= 7; ++k)
                                 v[size_t(k - 1)] =
                                     analysis_of(r).initial.value(k);
                               return values_of(v);
                             })
      .def_property_readonly("initial_free",
                             [](const Run& r) {
                               py::tuple t(7);
                               // Uses the same order as `initial`, so item i of both describes one
                               // coefficient; the stored integer flag becomes a bool.
                               for (int k = 1; k <= 7; ++k)
                                 t[size_t(k - 1)] =
                                     analysis_of(r).initial.flag(k) != 0;
                               return t;
                             })
      .def_property_readonly(
          "estimates",
          [](const Run& r) {
            py::list out;
            for (const analysis::Estimate& e : analysis_of(r).estimates) {
              // The `defined` flag travels with the numbers so that Python can tell whether the
              // figures after it may be used.
              out.append(py::make_tuple(e.coefficient, e.value, e.defined, e.se,
                                        e.t, e.lower, e.upper));
            }
            return out;
          })
      .def_property_readonly(
          "correlation",
          [](const Run& r) { return correlation_of(analysis_of(r)); })
      .def_property_readonly(
          "r2", [](const Run& r) { return analysis_of(r).RSQUARED; })
      .def_property_readonly(
          "has_fitted", [](const Run& r) { return analysis_of(r).has_fitted; })
      .def_property_readonly(
          "sums",
          [](const Run& r) {
            const analysis::SumsOfSquares& s = analysis_of(r).sums;
            return py::make_tuple(s.retention, s.retention_weighted, s.kd,
                                  s.kd_weighted);
          })
      .def_property_readonly(
          "changes",
          [](const Run& r) {
            py::list out;
            for (const analysis::SettingChange& c : analysis_of(r).changes) {
              out.append(py::make_tuple(c.item, c.coefficient, c.before,
                                        c.after, c.why));
            }
            return out;
          })
      .def_property_readonly(
          "abandon_line",
          [](const Run& r) { return analysis_of(r).abandon_line; })
      .def_property_readonly(
          "weights",
          [](const Run& r) {
            const analysis::Analysis& a = analysis_of(r);
            // None says that no weights were computed, instead of showing whatever the fields
            // hold. Both branches are wrapped as py::object because the conditional operator needs
            // one common type.
            return a.weights_computed
                       ? py::object(py::make_tuple(a.W1, a.W2, a.W12))
                       : py::object(py::none());
          })
      .def_property_readonly(
          "fitted_retention",
          [](const Run& r) { return rows_of(analysis_of(r).fitted_retention); })
      .def_property_readonly(
          "fitted_kd",
          [](const Run& r) { return rows_of(analysis_of(r).fitted_kd); })
      .def_property_readonly("warnings",
                             [](const Run& r) { return warnings_of(r.fit); })
      .def_property_readonly(
          "diagnostics",
          [](const Run& r) {
            py::list out;
            for (const analysis::Diagnostic& d : r.fit.diagnostics) {
              out.append(py::make_tuple(text(d.code), text(d.message)));
            }
            return out;
          })
      .def_property_readonly("statistics",
                             [](const Run& r) { return statistics_of(r.fit); })
      .def_property_readonly("summary",
                             [](const Run& r) {
                               py::list out;
                               // Passes the settings the fit was made with, so the cells describe
                               // the run as it was asked for.
                               for (const batch::SummaryCell& c :
                                    batch::summary_cells(r.fit, r.settings)) {
                                 out.append(cell_object(c));
                               }
                               return out;
                             })
      .def_property_readonly(
          "json",
          [](const Run& r) {
            return text(batch::sample_json(r.fit, r.settings, true));
          })
      .def("report", &report_of, py::arg("title"), py::arg("POBS"));

  // The py::arg names follow the parameters of fit() one for one, and pybind11 pairs them by
  // position: a parameter added or moved there must be added or moved here. Only rendezvous has a
  // default.
  m.def("fit", &fit, py::arg("h"), py::arg("theta"), py::arg("w_theta"),
        py::arg("kd_x"), py::arg("kd_y"), py::arg("w_kd"), py::arg("kd"),
        py::arg("model"), py::arg("only"), py::arg("log"), py::arg("fixed"),
        py::arg("start"), py::arg("w1"), py::arg("maxit"), py::arg("starts"),
        py::arg("rendezvous") = nullptr);
  // Paired by position with the parameters of fit_many() in the same way; several neighbours share
  // a type, so a swapped pair of names would still compile.
  m.def("fit_many", &fit_many, py::arg("retention_ids"), py::arg("h"),
        py::arg("theta"), py::arg("w_theta"), py::arg("retention_names"),
        py::arg("kd_ids"), py::arg("kd_x"), py::arg("kd_y"), py::arg("w_kd"),
        py::arg("kd_names"), py::arg("kd"), py::arg("model"), py::arg("only"),
        py::arg("log"), py::arg("fixed"), py::arg("start"), py::arg("w1"),
        py::arg("maxit"), py::arg("starts"), py::arg("jobs"),
        py::arg("rendezvous") = nullptr);

  const std::vector<std::string> names = batch::summary_columns();
  const std::vector<batch::SummaryCell::Kind> kinds =
      batch::summary_column_kinds();
  py::list columns;
  for (size_t c = 0; c < names.size(); ++c) {
    // The kinds that name nothing of their own, kNumber and kEmpty, keep this word.
    const char* kind = "number";
    switch (kinds[c]) {
      case batch::SummaryCell::Kind::kText:
        kind = "text";
        break;
      case batch::SummaryCell::Kind::kBoolean:
        kind = "boolean";
        break;
      case batch::SummaryCell::Kind::kInteger:
        kind = "integer";
        break;
      case batch::SummaryCell::Kind::kNumber:
      case batch::SummaryCell::Kind::kEmpty:
        break;
    }
    columns.append(py::make_tuple(names[c], kind));
  }
  // Published as a tuple, here and for the lists below, so that Python code cannot alter the
  // shared constant in place.
  m.attr("summary_columns") = py::tuple(columns);
  py::list keys;
  for (std::string_view key : batch::json_key::kEveryKey)
    keys.append(py::str(key));
  m.attr("json_keys") = py::tuple(keys);
  m.attr("json_null_suffix") = py::str(batch::json_key::kNullSuffix);
  m.def("available_cores", &estimation::available_cores);
  m.attr("default_starts") = analysis::kDefaultStarts;
  m.attr("most_starts") = batch::kMostStarts;
  py::list named;
  for (analysis::NamedModel model : analysis::kNamedModels) {
    named.append(py::str(analysis::model_name(model)));
  }
  m.attr("named_models") = py::tuple(named);
  py::list keys_of_models;
  for (analysis::NamedModel model : analysis::kNamedModels) {
    // Hides the outer `keys`, which is already copied into json_keys by now; a fresh list is
    // needed for each model.
    py::list keys;
    for (const models::CoefficientBounds& b : analysis::coefficient_table(model)) {
      keys.append(py::str(b.name));
    }
    keys_of_models.append(
        py::make_tuple(py::str(analysis::model_name(model)), py::tuple(keys)));
  }
  // Pairs of model name and coefficient names, in the same order as named_models since both loops
  // walk kNamedModels.
  m.attr("named_model_keys") = py::tuple(keys_of_models);
}

}  // namespace kola_python
