/*
 * Moves numbers and text between Python and C++ and turns unusable input into Python exceptions.
 */
#include "support.h"

#include <algorithm>
#include <cmath>

namespace kola_python {

// The span borrows the array's memory, so the array must outlive it.
std::span<const double> span_of(const Array& a, const char* name) {
  if (a.ndim() != 1) {
    throw py::value_error(std::string(name) + " must be one-dimensional");
  }
  return {a.data(), size_t(a.shape(0))};
}

void require_finite(std::span<const double> v, const char* name) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) {
      // The index counts from 0, as in Python.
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

py::str text(std::string_view bytes) {
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), py::ssize_t(bytes.size()),
                                     "backslashreplace");
  // On failure Python's own error is already set; this carries it on.
  if (s == nullptr) throw py::error_already_set();
  // The decoder returns a new reference, which the py::str takes over; borrowing it instead would
  // leak the string.
  return py::reinterpret_steal<py::str>(s);
}

void raise_os_error(const std::string& message) {
  PyErr_SetObject(PyExc_OSError, text(message).ptr());
  throw py::error_already_set();
}

}  // namespace kola_python
