"""Times the Python package on the Hollern clay: kola.fit against the
compiled fit alone (what Python adds), and the vectorised functions.

    python bench/python_fit.py    # with the kola package installed

Best of 5 repetitions; the figures are in BENCHMARKS.md.
"""

import pathlib
import timeit

import numpy as np

import kola
from kola import _kola

ROOT = pathlib.Path(__file__).resolve().parents[1]
d = kola.read_datafile(ROOT / "examples" / "hollern" / "HOLLERN.DAT")
# examples/hollern/KOLA.CTL: theta_r and l held, six iterations, from that
# start alone.
settings = dict(kd_x=d["kd_x"], kd_y=d["kd_y"], kd="k-of-h", fixed={"theta_r": 0.0, "l": 0.5},
                start={"theta_s": 0.55, "alpha": 0.05, "n": 1.08, "Ks": 1500.0}, starts=1,
                maxit=50)
compiled = dict(kd="k-of-h", model="vg-mualem", only=None, log=True,
                fixed={"theta_r": 0.0, "l": 0.5},
                start={"theta_s": 0.55, "alpha": 0.05, "n": 1.08, "Ks": 1500.0}, w1=1.0,
                maxit=50, starts=1)
fit = kola.fit(d["h"], d["theta"], **settings)
h = np.logspace(-1, 4.5, 1_000_000)
theta = np.linspace(0.30, 0.55, 1_000_000)

cases = [
    ("kola.fit, Hollern clay", lambda: kola.fit(d["h"], d["theta"], **settings), 1000),
    ("_kola.fit alone, the same", lambda: _kola.fit(
        d["h"], d["theta"], d["w_theta"], d["kd_x"], d["kd_y"], d["w_kd"], **compiled), 1000),
    ("kola.theta, 1e6 heads", lambda: kola.theta(h, fit), 3),
    ("kola.K, 1e6 heads", lambda: kola.K(h, fit), 3),
    ("kola.K_of_theta, 1e6 water contents", lambda: kola.K_of_theta(theta, fit), 3),
    ("kola.D, 1e6 water contents", lambda: kola.D(theta, fit), 3),
]
for name, work, number in cases:
    best = min(timeit.repeat(work, number=number, repeat=5)) / number
    print(f"{name}: {best * 1e3:.3f} ms")
