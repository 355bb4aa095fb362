"""Fits the Hollern clay (examples/hollern: retention and K(h) data) with
kola and plots the data and the fitted curves.

    python3 examples/python/hollern.py              # shows the figure
    python3 examples/python/hollern.py hollern.png  # writes it to a file

Needs the kola package (see the README, "Python"). The figure needs
matplotlib (Debian: apt-get install python3-matplotlib); without it the
script prints the fit and says so.
"""

import pathlib
import sys

import numpy as np

import kola

data = pathlib.Path(__file__).resolve().parents[1] / "hollern" / "HOLLERN.DAT"

# The README's example, line for line.
d = kola.read_datafile(data)
fit = kola.fit(d["h"], d["theta"], kd_x=d["kd_x"], kd_y=d["kd_y"], kd="k-of-h")
print(fit)
try:
    import matplotlib
    if len(sys.argv) > 1:
        matplotlib.use("Agg")  # a file, no screen needed
    import matplotlib.pyplot as plt
except ImportError:
    print("matplotlib is not installed (Debian: apt-get install python3-matplotlib): "
          "no figure drawn")
    sys.exit(0)
h = np.logspace(-1, 4.5, 200)
fig, (a, b) = plt.subplots(1, 2, figsize=(10, 4))
a.semilogx(d["h"][1:], d["theta"][1:], "o", h, kola.theta(h, fit), "-")
b.loglog(d["kd_x"][1:], d["kd_y"][1:], "o", h, kola.K(h, fit), "-")
a.set(xlabel="pressure head h (cm)", ylabel="water content θ", title="Hollern clay")
b.set(xlabel="pressure head h (cm)", ylabel="conductivity K (cm/d)")
fig.tight_layout()
if len(sys.argv) > 1:
    fig.savefig(sys.argv[1], dpi=100)
    print(f"figure written to {sys.argv[1]}")
else:
    plt.show()
