// What the binding files share: numpy arrays as spans, checks that raise
// instead of letting C++ go wrong, texts that are always valid str.
#ifndef KOLA_PYTHON_SUPPORT_H_
#define KOLA_PYTHON_SUPPORT_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kola_python {

namespace py = pybind11;

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A one-dimensional array's values; ValueError naming it otherwise.
std::span<const double> span_of(const Array& a, const char* name);

void require_finite(std::span<const double> v, const char* name);
void require_range(long value, long low, long high, const char* name);

py::array_t<double> array_of(const std::vector<double>& v);

// A str of bytes that should be UTF-8: other bytes as \xNN, never an
// exception (names and lines of files are whatever the files hold).
py::str text(std::string_view bytes);

// Raises OSError or ValueError with `message`.
[[noreturn]] void raise_os_error(const std::string& message);

}  // namespace kola_python

#endif  // KOLA_PYTHON_SUPPORT_H_
