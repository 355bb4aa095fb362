// kola._kola's fits: kola.fit's Run, kola.fit_many, the summary columns and
// the JSON keys.
#ifndef KOLA_PYTHON_FITS_H_
#define KOLA_PYTHON_FITS_H_

#include <pybind11/pybind11.h>

namespace kola_python {

void add_fits(pybind11::module_& m);

}  // namespace kola_python

#endif  // KOLA_PYTHON_FITS_H_
