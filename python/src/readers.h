// kola._kola's readers: kolafit's CSV tables and classic data files.
#ifndef KOLA_PYTHON_READERS_H_
#define KOLA_PYTHON_READERS_H_

#include <pybind11/pybind11.h>

namespace kola_python {

void add_readers(pybind11::module_& m);

}  // namespace kola_python

#endif  // KOLA_PYTHON_READERS_H_
