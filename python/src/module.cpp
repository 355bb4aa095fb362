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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "fits.h"
#include "hydraulic_functions.h"
#include "models/proptable.h"
#include "readers.h"
#include "rendezvous.h"
#include "support.h"

namespace kola_python {
namespace {

using Values = std::array<double, analysis::kCoefficients>;
constexpr int kMaxPoints = 100'000;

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

  add_fits(m);
  add_readers(m);
  m.def("property_table", &property_table, py::arg("MTYPE"), py::arg("METHOD"),
        py::arg("values"), py::arg("NPTS"));
  m.def("hydraulic", &hydraulic, py::arg("quantity"), py::arg("x"),
        py::arg("MTYPE"), py::arg("values"));
}
