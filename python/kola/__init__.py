"""kola: soil hydraulic properties from measured data.

Fits van Genuchten or Brooks and Corey retention curves together with
Mualem's or Burdine's conductivity (or the diffusivity) to measured data by
weighted nonlinear least squares (Marquardt's method), with the statistics of
kola's classic report: standard errors, 95 % limits, correlations, R².

    import kola
    fit = kola.fit(h, theta, kd_x=h_k, kd_y=K, kd="k-of-h")
    fit.params, fit.se, fit.report(), fit.curves()
    kola.theta(h, fit), kola.K(h, fit)

    t = kola.read_csv("lab_drying_h_t.csv", "lab_drying_h_k.csv")
    fits = kola.fit_many(t.retention, t.kd_data, kd=t.kd)   # kolafit's CSV rows

Pressure heads in cm (suctions, positive), conductivities in cm/d. The fits
and the readers are kolafit's own (`kolafit fit`): the same numbers to the
last digit.
"""

try:
    from . import _kola
except ImportError as e:  # the source folder, not an installed package
    raise ImportError(
        "kola's compiled module is missing: install the package "
        "(pip install --no-build-isolation --no-index ./python) and import it "
        f"from there, not from the source folder ({e})") from None

from ._fit import Correlation, Fit, fit
from ._functions import D, K, K_of_theta, theta
from ._many import SUMMARY_COLUMNS, fit_many
from ._models import COEFFICIENT_KEYS, KD_KINDS, MODELS, NAMED_MODELS
from ._readers import Tables, read_csv, read_datafile

__version__ = "1.0"

__all__ = ["fit", "Fit", "Correlation", "fit_many", "theta", "K", "K_of_theta", "D",
           "read_csv", "read_datafile", "Tables", "COEFFICIENT_KEYS", "MODELS", "NAMED_MODELS",
           "KD_KINDS",
           "SUMMARY_COLUMNS"]
