"""Builds the Python package kola. The compiled module kola._kola is the
CMake target _kola of the repository (python/CMakeLists.txt, over the static
libraries of src/); this file runs CMake for it and puts the module beside
kola/__init__.py. No download: pybind11, numpy and setuptools are Debian's,
so pip runs with --no-build-isolation --no-index.

KOLA_BUILD_DIR names (absolute) a build folder configured with -DKOLA_PYTHON=ON to build
the module in (scripts/test does so); otherwise a Release build is made in
setuptools' build folder. CMAKE_BUILD_PARALLEL_LEVEL sets the jobs (at most
4 by default).
"""

import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = os.environ.get("KOLA_BUILD_DIR")
        if build_dir:
            build_dir = Path(build_dir).resolve()
        else:
            build_dir = Path(self.build_temp).resolve() / "cmake"
            configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                         "-DCMAKE_BUILD_TYPE=Release", "-DKOLA_TESTS=OFF",
                         "-DKOLA_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
            try:
                import pybind11
                configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
            except ImportError:
                pass  # CMake looks for pybind11 itself
            subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(4, os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_kola", "-j", jobs],
                       check=True)
        built = build_dir / "python" / "kola" / ("_kola" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not built.exists():
            raise RuntimeError(f"{built} is missing: was {build_dir} configured for "
                               f"this Python ({sys.executable})?")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(packages=["kola"],
      ext_modules=[Extension("kola._kola", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      zip_safe=False)
