// kola._kola: the analysis, the classic report, the property table, the
// hydraulic functions and the observed data file reader for the Python
// package. The Python code (kola/*.py) checks the arguments and builds the
// objects; this layer checks again what could make C++ go wrong, so that a
// direct call can raise but never crash. No Python object is touched while
// the GIL is released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "classic/data_file.h"
#include "classic/report.h"
#include "classic/run_settings.h"
#include "hydraulic_functions.h"
#include "models/observations.h"
#include "models/proptable.h"
#include "rendezvous.h"
#include "textio/channels.h"
#include "textio/files.h"
#include "textio/report.h"

namespace py = pybind11;

namespace kola_python {
namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Values = std::array<double, analysis::kCoefficients>;

// The coefficient names of the report, as KOLA.CTL spells them.
constexpr std::array<std::string_view, 7> kNames{
    "WCR  ", "WCS  ", "ALPHA", "N    ", "M    ", "L    ", "KS   "};
constexpr std::string_view kRetentionPlot = "RETPLT.OUT  ";
constexpr std::string_view kConductivityPlot = "CONPLT.OUT  ";
constexpr py::ssize_t kMaxObservations = 10'000'000;
constexpr int kMaxIterations = 1'000'000;
constexpr int kMaxPoints = 100'000;
constexpr size_t kTitleWidth = 60;

std::span<const double> span_of(const Array& a, const char* name) {
  if (a.ndim() != 1) {
    throw py::value_error(std::string(name) + " must be one-dimensional");
  }
  return {a.data(), size_t(a.shape(0))};
}

void require_finite(std::span<const double> v, const char* name) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) {
      throw py::value_error(std::string(name) + "[" + std::to_string(i) +
                            "] is not a finite number");
    }
  }
}

void require_range(long value, long low, long high, const char* name) {
  if (value < low || value > high) {
    throw py::value_error(std::string(name) + " must be from " +
                          std::to_string(low) + " to " + std::to_string(high));
  }
}

py::array_t<double> array_of(const std::vector<double>& v) {
  py::array_t<double> out(py::ssize_t(v.size()));
  std::copy(v.begin(), v.end(), out.mutable_data());
  return out;
}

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

// The plot files the report would write; Python keeps only the report.
class DiscardedPlotFiles final : public models::PlotFiles {
 public:
  textio::RecordSink& open(std::string_view) override {
    sink_.clear();
    return sink_;
  }
  void close(textio::RecordSink&) override {}

 private:
  textio::MemorySink sink_;
};

// One run as Python keeps it: the Analysis and the settings the report
// renders it with.
struct Run {
  analysis::Analysis a;
  classic::RunSettings settings;  // as before the run; TITLE, POBS per report
  int NOBS = 0;                   // observations given
};

// Keeps the rendezvous count right when analyse() throws (out of memory).
class Inside {
 public:
  explicit Inside(Rendezvous* r) : r_(r) {
    if (r_ != nullptr) r_->arrive();
  }
  ~Inside() {
    if (r_ != nullptr) r_->leave();
  }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  Rendezvous* r_;
};

std::shared_ptr<Run> analyse(const Array& h, const Array& theta,
                             const Array& w_theta, const Array& kd_x,
                             const Array& kd_y, const Array& w_kd, int MTYPE,
                             int METHOD, int MFIT, const Values& values,
                             const std::array<bool, 7>& free, double W1,
                             int MAXIT, int KITER, int NPTS,
                             Rendezvous* rendezvous) {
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
  const std::array<std::pair<std::span<const double>, const char*>, 6> arrays{
      {{H, "h"},
       {T, "theta"},
       {WT, "w_theta"},
       {X, "kd_x"},
       {Y, "kd_y"},
       {WK, "w_kd"}}};
  for (const auto& [v, name] : arrays) require_finite(v, name);
  require_finite(values, "values");
  require_finite(std::span<const double>(&W1, 1), "W1");
  require_range(MTYPE, 1, 6, "MTYPE");
  require_range(METHOD, 1, 6, "METHOD");
  require_range(MFIT, 0, 2, "MFIT");
  require_range(MAXIT, 0, kMaxIterations, "MAXIT");
  require_range(KITER, 0, kMaxIterations, "KITER");
  require_range(NPTS, 3, kMaxPoints, "NPTS");

  analysis::Problem p;
  p.retention.reserve(H.size());
  for (size_t i = 0; i < H.size(); ++i)
    p.retention.push_back({H[i], T[i], WT[i]});
  p.kd.reserve(X.size());
  for (size_t i = 0; i < X.size(); ++i) p.kd.push_back({X[i], Y[i], WK[i]});
  p.MTYPE = MTYPE;
  p.METHOD = METHOD;
  p.MFIT = MFIT;
  p.W1 = W1;
  p.MAXIT = MAXIT;
  p.KITER = KITER;
  p.NPTS = NPTS;
  p.property_table = true;

  auto run = std::make_shared<Run>();
  classic::RunSettings& s = run->settings;
  s.RETFILE = kRetentionPlot;
  s.CONFILE = kConductivityPlot;
  s.MTYPE = MTYPE;
  s.METHOD = METHOD;
  s.MFIT = MFIT;
  s.POBS = 1;
  s.PALL = 1;
  s.KITER = KITER;
  s.MAXIT = MAXIT;
  s.W1 = W1;
  s.NPTS = NPTS;
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    const size_t i = size_t(k - 1);
    p.coefficients[i] = {std::string(kNames[i]), values[i], free[i]};
    s.params.name(k) = kNames[i];
    s.params.value(k) = values[i];
    s.params.flag(k) = free[i] ? 1 : 0;
  }
  run->NOBS = int(H.size() + X.size());

  {
    py::gil_scoped_release release;
    const Inside inside(rendezvous);
    run->a = analysis::analyse(p);
  }
  return run;
}

std::string report_of(const Run& run, const std::string& title, int POBS) {
  if (title.size() > kTitleWidth) {
    throw py::value_error("title is longer than 60 characters");
  }
  for (const char c : title) {
    if (c < ' ' || c > '~') {
      throw py::value_error(
          "title holds a character other than printable ASCII");
    }
  }
  require_range(POBS, 0, 1, "POBS");
  classic::RunSettings s = run.settings;
  s.TITLE = title + std::string(kTitleWidth - title.size(), ' ');
  s.POBS = POBS;
  textio::MemorySink sink;
  {
    py::gil_scoped_release release;
    textio::Report report(sink);
    DiscardedPlotFiles plots;
    classic::write_report(report, s, run.a, {run.NOBS, false}, plots);
  }
  return sink.text();
}

py::tuple values_of(const std::array<double, 7>& v) {
  py::tuple t(v.size());
  for (size_t i = 0; i < v.size(); ++i) t[i] = v[i];
  return t;
}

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

// The property table of slots 8..14 = values as a dict of columns.
py::dict property_table(int MTYPE, int METHOD, const Values& values, int NPTS) {
  require_range(MTYPE, 1, 6, "MTYPE");
  require_range(METHOD, 1, 6, "METHOD");
  require_range(NPTS, 3, kMaxPoints, "npts");
  require_finite(values, "values");
  models::ParameterVector b{};
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    b[models::slot_of(k)] = values[size_t(k - 1)];
  }
  models::PropertyTable table;
  {
    py::gil_scoped_release release;
    table = models::property_table(MTYPE, b, METHOD, NPTS);
  }
  switch (table.status) {
    case models::PropertyTable::Status::kNTooSmall:
      throw py::value_error(
          domain_message(models::EvalStatus::kNTooSmall, MTYPE));
    case models::PropertyTable::Status::kDomain:
      throw py::value_error(domain_message(table.domain, MTYPE));
    case models::PropertyTable::Status::kTooFewPoints:
    case models::PropertyTable::Status::kRows:
      break;
  }
  std::array<std::vector<double>, 7> columns;
  for (const models::PropertyTable::Row& r : table.rows) {
    const std::array<double, 7> row{r.WC,   r.P,   r.LOGP, r.COND,
                                    r.LOGK, r.DIF, r.LOGD};
    for (size_t j = 0; j < row.size(); ++j) columns[j].push_back(row[j]);
  }
  const std::array<const char*, 7> keys{"theta", "h", "log_h", "K",
                                        "log_K", "D", "log_D"};
  py::dict d;
  for (size_t j = 0; j < keys.size(); ++j) d[keys[j]] = array_of(columns[j]);
  const models::PropertyTable::Row& e = table.end;
  if (table.wet_end || table.air_entry) {
    py::dict end;
    end["theta"] = e.WC;
    end["h"] = e.P;
    end["K"] = e.COND;
    end["log_K"] = e.LOGK;
    if (table.air_entry) {
      end["log_h"] = e.LOGP;
      end["D"] = e.DIF;
      end["log_D"] = e.LOGD;
    }
    d["end"] = end;
  } else {
    d["end"] = py::none();
  }
  return d;
}

py::array_t<double> hydraulic(int quantity, const Array& x, int MTYPE,
                              const Values& values) {
  require_range(quantity, 0, 3, "quantity");
  require_range(MTYPE, 1, 6, "MTYPE");
  const Quantity q = static_cast<Quantity>(quantity);
  const models::Coefficients c = coefficients_for(MTYPE, values);
  for (const double v : {c.wcr, c.wcs, c.alpha, c.n, c.m, c.l, c.ks}) {
    if (!std::isfinite(v))
      throw py::value_error("a coefficient is not a finite number");
  }
  if (std::optional<std::string> why = refusal(q, MTYPE, c)) {
    throw py::value_error(*why);
  }
  std::vector<py::ssize_t> shape(x.shape(), x.shape() + x.ndim());
  py::array_t<double> out(shape);
  const std::span<const double> in(x.data(), size_t(x.size()));
  const std::span<double> result(out.mutable_data(), size_t(out.size()));
  {
    py::gil_scoped_release release;
    evaluate(q, MTYPE, c, in, result);
  }
  return out;
}

py::dict read_datafile(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    throw py::value_error("path holds a NUL character");
  }
  models::ObservationSet obs;
  classic::DataFileRead read;
  std::string open_error;
  std::optional<std::string> read_error;
  bool opened = false;
  {
    py::gil_scoped_release release;
    std::optional<textio::FileLines> lines =
        textio::FileLines::open(path, &open_error);
    if (lines) {
      opened = true;
      read = classic::read_observations(*lines, obs);
      read_error = lines->error();
    }
  }
  if (!opened) {
    PyErr_SetString(PyExc_OSError, open_error.c_str());
    throw py::error_already_set();
  }
  if (read_error) {
    PyErr_SetString(PyExc_OSError, read_error->c_str());
    throw py::error_already_set();
  }
  auto part = [&](const std::vector<double>& v, int first, int last) {
    return array_of(std::vector<double>(v.begin() + first, v.begin() + last));
  };
  py::dict d;
  d["h"] = part(obs.X, 0, obs.NRET);
  d["theta"] = part(obs.Y, 0, obs.NRET);
  d["w_theta"] = part(obs.W, 0, obs.NRET);
  d["kd_x"] = part(obs.X, obs.NRET, obs.NOBS);
  d["kd_y"] = part(obs.Y, obs.NRET, obs.NOBS);
  d["w_kd"] = part(obs.W, obs.NRET, obs.NOBS);
  d["records_beyond"] = read.records_beyond;
  if (read.status == classic::DataFileRead::Status::kMalformed) {
    d["malformed"] = py::make_tuple(read.line, py::bytes(read.text));
  } else {
    d["malformed"] = py::none();
  }
  return d;
}

}  // namespace
}  // namespace kola_python

PYBIND11_MODULE(_kola, m) {
  using namespace kola_python;
  m.doc() = "kola's analysis in C++; use the package kola, not this module.";

  m.attr("coefficient_keys") = py::make_tuple(
      analysis::kCoefficientKeys[0], analysis::kCoefficientKeys[1],
      analysis::kCoefficientKeys[2], analysis::kCoefficientKeys[3],
      analysis::kCoefficientKeys[4], analysis::kCoefficientKeys[5],
      analysis::kCoefficientKeys[6]);

  py::class_<Rendezvous>(m, "Rendezvous")
      .def(py::init<int, double>(), py::arg("parties"),
           py::arg("timeout_seconds"))
      .def_property_readonly("max_inside", &Rendezvous::max_inside)
      .def_property_readonly("timed_out", &Rendezvous::timed_out);

  py::class_<Run, std::shared_ptr<Run>>(m, "Run")
      .def_property_readonly(
          "kind",
          [](const Run& r) { return std::string(kind_of(r.a.outcome)); })
      .def_property_readonly(
          "outcome",
          [](const Run& r) { return std::string(analysis::outcome_name(r.a)); })
      .def_property_readonly("converged",
                             [](const Run& r) { return r.a.converged; })
      .def_property_readonly("nit", [](const Run& r) { return r.a.NIT; })
      .def_property_readonly("evaluations",
                             [](const Run& r) { return r.a.evaluations; })
      .def_property_readonly("MTYPE", [](const Run& r) { return r.a.MTYPE; })
      .def_property_readonly("METHOD", [](const Run& r) { return r.a.METHOD; })
      .def_property_readonly("MFIT", [](const Run& r) { return r.a.MFIT; })
      .def_property_readonly("values",
                             [](const Run& r) { return values_of(r.a.values); })
      .def_property_readonly("initial",
                             [](const Run& r) {
                               std::array<double, 7> v{};
                               for (int k = 1; k <= 7; ++k)
                                 v[size_t(k - 1)] = r.a.initial.value(k);
                               return values_of(v);
                             })
      .def_property_readonly("initial_free",
                             [](const Run& r) {
                               py::tuple t(7);
                               for (int k = 1; k <= 7; ++k)
                                 t[size_t(k - 1)] = r.a.initial.flag(k) != 0;
                               return t;
                             })
      .def_property_readonly(
          "estimates",
          [](const Run& r) {
            py::list out;
            for (const analysis::Estimate& e : r.a.estimates) {
              out.append(py::make_tuple(e.coefficient, e.value, e.defined, e.se,
                                        e.t, e.lower, e.upper));
            }
            return out;
          })
      .def_property_readonly("correlation",
                             [](const Run& r) { return correlation_of(r.a); })
      .def_property_readonly("r2", [](const Run& r) { return r.a.RSQUARED; })
      .def_property_readonly("has_fitted",
                             [](const Run& r) { return r.a.has_fitted; })
      .def_property_readonly("sums",
                             [](const Run& r) {
                               const analysis::SumsOfSquares& s = r.a.sums;
                               return py::make_tuple(s.retention,
                                                     s.retention_weighted, s.kd,
                                                     s.kd_weighted);
                             })
      .def_property_readonly(
          "changes",
          [](const Run& r) {
            py::list out;
            for (const analysis::SettingChange& c : r.a.changes) {
              out.append(py::make_tuple(c.item, c.coefficient, c.before,
                                        c.after, c.why));
            }
            return out;
          })
      .def_property_readonly("abandon_line",
                             [](const Run& r) { return r.a.abandon_line; })
      .def_property_readonly(
          "weights",
          [](const Run& r) {
            return r.a.weights_computed
                       ? py::object(py::make_tuple(r.a.W1, r.a.W2, r.a.W12))
                       : py::object(py::none());
          })
      .def_property_readonly(
          "fitted_retention",
          [](const Run& r) { return rows_of(r.a.fitted_retention); })
      .def_property_readonly(
          "fitted_kd", [](const Run& r) { return rows_of(r.a.fitted_kd); })
      .def("report", &report_of, py::arg("title"), py::arg("POBS"));

  m.def("analyse", &analyse, py::arg("h"), py::arg("theta"), py::arg("w_theta"),
        py::arg("kd_x"), py::arg("kd_y"), py::arg("w_kd"), py::arg("MTYPE"),
        py::arg("METHOD"), py::arg("MFIT"), py::arg("values"), py::arg("free"),
        py::arg("W1"), py::arg("MAXIT"), py::arg("KITER"), py::arg("NPTS"),
        py::arg("rendezvous") = nullptr);
  m.def("property_table", &property_table, py::arg("MTYPE"), py::arg("METHOD"),
        py::arg("values"), py::arg("NPTS"));
  m.def("hydraulic", &hydraulic, py::arg("quantity"), py::arg("x"),
        py::arg("MTYPE"), py::arg("values"));
  m.def("read_datafile", &read_datafile, py::arg("path"));
}
