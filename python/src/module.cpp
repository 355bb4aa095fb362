// kola._kola: kolafit's fit of a sample and of many (fits.cpp), its readers
// (readers.cpp), the property table and the hydraulic functions for the
// Python package. The Python code (kola/*.py) checks the arguments and
// builds the objects; this layer checks again what could make C++ go
// wrong, so that a direct call can raise but never crash. No Python object
// is touched while the GIL is released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/named_models.h"
#include "fits.h"
#include "hydraulic_functions.h"
#include "models/proptable.h"
#include "readers.h"
#include "rendezvous.h"
#include "support.h"

namespace kola_python {
namespace {

using Values = std::array<double, analysis::kCoefficients>;
// Bounds the number of rows that a direct call can ask for.
constexpr int kMaxPoints = 100'000;

// The property table of slots 8..14 = values as a dict of columns.
py::dict property_table(int MTYPE, int METHOD, const Values& values, int NPTS) {
  require_range(MTYPE, 1, 6, "MTYPE");
  require_range(METHOD, 1, 6, "METHOD");
  require_range(NPTS, 3, kMaxPoints, "npts");
  require_finite(values, "values");
  models::ParameterVector b{};
  for (int k = 1; k <= analysis::kCoefficients; ++k) {
    // values counts from 0 and k from 1, so k = 1 reads values[0]. Slots that no k maps to keep
    // the zero from b{}.
    b[models::slot_of(k)] = values[size_t(k - 1)];
  }
  models::PropertyTable table;
  {
    // Only C++ data is used in this scope; the GIL is held again before an exception or a dict is
    // made.
    py::gil_scoped_release release;
    table = models::property_table(MTYPE, b, METHOD, NPTS);
  }
  // The two domain states become ValueError. kTooFewPoints is no error: the dict is built from
  // whatever rows the table has.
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
  // Turns rows into columns. The order in `row` and in `keys` must agree, as index j alone joins
  // them: row[3] is COND and ends up under "K".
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
  // The closing row has four entries for wet_end alone; log_h, D and log_D are added only with
  // air_entry. With neither flag "end" is None, so the key itself is present in both cases.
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
  // The number is cast to the enum below, so its range is checked first: 0 is kTheta, 1 kKOfH, 2
  // kKOfTheta and 3 kDOfTheta, the order of the enum's declaration.
  require_range(quantity, 0, 3, "quantity");
  require_range(MTYPE, 1, 6, "MTYPE");
  const Quantity q = static_cast<Quantity>(quantity);
  const models::Coefficients c = coefficients_for(MTYPE, values);
  // Tested after coefficients_for so that the derived m is covered too: MTYPE 3 with n = 0 makes m
  // minus infinity and is refused here.
  for (const double v : {c.wcr, c.wcs, c.alpha, c.n, c.m, c.l, c.ks}) {
    if (!std::isfinite(v))
      throw py::value_error("a coefficient is not a finite number");
  }
  // evaluate requires a coefficient set that has passed this test.
  if (std::optional<std::string> why = refusal(q, MTYPE, c)) {
    throw py::value_error(*why);
  }
  // The result takes the shape of x, whatever its number of dimensions. Array is C-contiguous, so
  // both buffers can be walked as flat spans of equal length, element i of one belonging to
  // element i of the other.
  std::vector<py::ssize_t> shape(x.shape(), x.shape() + x.ndim());
  py::array_t<double> out(shape);
  const std::span<const double> in(x.data(), size_t(x.size()));
  const std::span<double> result(out.mutable_data(), size_t(out.size()));
  {
    // The spans point into buffers that x and out keep alive, so the evaluation needs no Python
    // object.
    py::gil_scoped_release release;
    evaluate(q, MTYPE, c, in, result);
  }
  return out;
}

// The same for a model after the classic six, by name, its coefficients in
// its table's order: the model's values as the fit computes them (log10 K
// at least -30, log10 D in [-30, 30], so no infinity), NaN at a NaN
// argument.
py::array_t<double> named_hydraulic(int quantity, const Array& x,
                                    const std::string& model,
                                    const std::vector<double>& values) {
  require_range(quantity, 0, 3, "quantity");
  const std::optional<analysis::NamedModel> m = analysis::named_model(model);
  if (!m) throw py::value_error("model '" + model + "' is not a named model");
  // The values come without names, so their count has to fit the model's table before they are
  // passed on by position.
  if (values.size() != analysis::coefficient_table(*m).size()) {
    throw py::value_error(model + " has " +
                          std::to_string(analysis::coefficient_table(*m).size()) +
                          " coefficients, " + std::to_string(values.size()) +
                          " given");
  }
  if (const std::optional<std::string_view> why =
          analysis::domain_error(*m, values)) {
    throw py::value_error(std::string(*why));
  }
  // make can still return nothing after domain_error has found no fault, so the result is tested
  // before it is used.
  const std::optional<analysis::Curve> curve = analysis::Curve::make(*m, values);
  if (!curve) throw py::value_error(model + ": coefficients outside its domain");
  std::vector<py::ssize_t> shape(x.shape(), x.shape() + x.ndim());
  py::array_t<double> out(shape);
  const std::span<const double> in(x.data(), size_t(x.size()));
  const std::span<double> result(out.mutable_data(), size_t(out.size()));
  {
    py::gil_scoped_release release;
    for (size_t i = 0; i < in.size(); ++i) {
      const double v = in[i];
      // Answered here, so that the curve is not asked about NaN.
      if (std::isnan(v)) {
        result[i] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      // The curve gives K and D as log10, hence the powers of ten; theta is taken as it is.
      switch (static_cast<Quantity>(quantity)) {
        case Quantity::kTheta:
          result[i] = curve->theta(v);
          break;
        case Quantity::kKOfH:
          result[i] = std::pow(10.0, curve->log10_k(v));
          break;
        case Quantity::kKOfTheta:
          result[i] = std::pow(10.0, curve->log10_k_of_theta(v));
          break;
        case Quantity::kDOfTheta:
          result[i] = std::pow(10.0, curve->log10_d_of_theta(v));
          break;
      }
    }
  }
  return out;
}

}  // namespace
}  // namespace kola_python

// Python finds the init function by this name, so it must equal the name of the extension module.
PYBIND11_MODULE(_kola, m) {
  using namespace kola_python;
  m.doc() = "kola's analysis in C++; use the package kola, not this module.";

  // The seven indices are written out; a change in the number of coefficients has to be followed
  // here by hand.
  m.attr("coefficient_keys") = py::make_tuple(
      analysis::kCoefficientKeys[0], analysis::kCoefficientKeys[1],
      analysis::kCoefficientKeys[2], analysis::kCoefficientKeys[3],
      analysis::kCoefficientKeys[4], analysis::kCoefficientKeys[5],
      analysis::kCoefficientKeys[6]);

  // Python can create a meeting point and read its two results; arrive and leave are not bound and
  // are left to C++.
  py::class_<Rendezvous>(m, "Rendezvous")
      .def(py::init<int, double>(), py::arg("parties"),
           py::arg("timeout_seconds"))
      .def_property_readonly("max_inside", &Rendezvous::max_inside)
      .def_property_readonly("timed_out", &Rendezvous::timed_out);

  add_fits(m);
  add_readers(m);
  m.def("property_table", &property_table, py::arg("MTYPE"), py::arg("METHOD"),
        py::arg("values"), py::arg("NPTS"));
  m.def("named_hydraulic", &named_hydraulic, py::arg("quantity"), py::arg("x"),
        py::arg("model"), py::arg("values"));
  m.def("hydraulic", &hydraulic, py::arg("quantity"), py::arg("x"),
        py::arg("MTYPE"), py::arg("values"));
}
