"""Shared fixtures: the repository's example data and the console program.

Run from an installed package (scripts/test installs it with --target into
the build folder and puts that folder on PYTHONPATH). KOLA_CONSOLE names the
console program kola; the comparisons with it skip without one.
"""

import os
import pathlib

import pytest

import kola

ROOT = pathlib.Path(__file__).resolve().parents[2]
HOLLERN = ROOT / "examples" / "hollern"


def pytest_report_header(config):
    return f"kola from {pathlib.Path(kola.__file__).parent}"


@pytest.fixture(scope="session")
def hollern():
    """The Hollern clay: retention and K(h) arrays of HOLLERN.DAT."""
    return kola.read_datafile(HOLLERN / "HOLLERN.DAT")


# The settings of examples/hollern/KOLA.CTL as kola.fit arguments: the
# console runs from that start alone.
HOLLERN_SETTINGS = dict(
    kd="k-of-h", log=True, model="vg-mualem",
    fixed={"theta_r": 0.0, "l": 0.5},
    start={"theta_s": 0.55, "alpha": 0.05, "n": 1.08, "Ks": 1500.0},
    starts=1, maxit=50)


@pytest.fixture(scope="session")
def hollern_fit(hollern):
    d = hollern
    return kola.fit(d["h"], d["theta"], kd_x=d["kd_x"], kd_y=d["kd_y"], **HOLLERN_SETTINGS)


@pytest.fixture(scope="session")
def console():
    path = os.environ.get("KOLA_CONSOLE")
    if not path:
        pytest.skip("KOLA_CONSOLE does not name the console program")
    return pathlib.Path(path).resolve()


@pytest.fixture(scope="session")
def kolafit():
    path = os.environ.get("KOLAFIT")
    if not path:
        pytest.skip("KOLAFIT does not name the kolafit program")
    return pathlib.Path(path).resolve()
