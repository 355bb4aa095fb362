"""The hydraulic functions at many arguments: kola.theta, kola.K,
kola.K_of_theta, kola.D.

Each takes an array-like (any shape) or a number, and params: a dict keyed by
theta_r, theta_s, alpha, n, m, l, Ks (cm, cm/d; m may be left out where the
model makes it from n) or a kola.Fit (whose model is then the default). The
loop runs in C++ without the GIL. They are the functions of the report's
"SOIL HYDRAULIC PROPERTIES" table (for the classic models): at the table's own water contents they
give its K and D, at its pressure heads its theta and K, within 1e-12
relative (see below for the two exceptions), without the limits the fit applies at the observations (log K at least -30, a point at
0.999999 saturation taken as saturated). The fitted values at the
observations (Fit.report()) come from the observation form instead.

A named model (kola.NAMED_MODELS; params keyed by its own coefficients, all
of them) gives its values as its fit computes them: log10 K at least -30 and
log10 D within [-30, 30], so K is never 0 and D never infinite.

The exceptions: (1) the table form 1 - Se (alpha h)^(mn) of the pore
integral loses digits to cancellation where it is small (just above the
series at Se^(1/m) = 1e-4); a change of the last bit of the argument then
moves K and D by up to about 2e-14/BI relative, BI the pore integral, in the
table as here. (2) In van Genuchten's dry rows (Se^(1/m) <= 1e-6, n
log10(alpha h) below 10) the table's pressure head leaves out the
correction term log10(1 - Se^(1/m))/n, so its head is off its water content
by about that term; theta(h) and K(h) at those heads differ from the row by
as much (below 1e-5 relative).
"""

import numpy as np

from . import _checks
from . import _kola
from ._models import coefficient_values

_THETA, _K_OF_H, _K_OF_THETA, _D_OF_THETA = range(4)


def _evaluate(quantity, x, x_name, params, model, what):
    MTYPE, values = coefficient_values(params, model, quantity != _THETA, what)
    arr = _checks.argument_array(x, x_name)
    if isinstance(MTYPE, str):  # a named model
        out = _kola.named_hydraulic(quantity, arr.ravel(), MTYPE, values).reshape(arr.shape)
        return float(out) if out.ndim == 0 else out
    out = _kola.hydraulic(quantity, arr.ravel(), MTYPE, values).reshape(arr.shape)
    return float(out) if out.ndim == 0 else out


def theta(h, params, model=None):
    """Water content at pressure heads h (cm; 0 and negative heads are
    saturated): theta_r + (theta_s - theta_r) Se(h), the retention function
    of the model. No pore-integral term."""
    return _evaluate(_THETA, h, "h", params, model, "theta")


def K(h, params, model=None):
    """Conductivity (cm/d) at pressure heads h (cm): Ks at saturation (h 0 or
    less), 0 where Se is 0. Pore-integral term of vg-mualem and vg-burdine in
    the table form, 1 - Se (alpha h)^(mn), with the given head h (the
    two-term series m zeta (1 - (m - 1) zeta / 2) for zeta = Se^(1/m) below
    1e-4); vg-free models the incomplete beta function; Brooks and Corey the
    closed power law."""
    return _evaluate(_K_OF_H, h, "h", params, model, "K")


def K_of_theta(theta, params, model=None):
    """Conductivity (cm/d) at water contents theta: Ks at or above theta_s, 0
    at or below theta_r. Pore-integral term in the table form, with the
    table's own pressure head of the saturation, h = 10^LOGP(Se) (the series
    below zeta 1e-4, as K)."""
    return _evaluate(_K_OF_THETA, theta, "theta", params, model, "K_of_theta")


def D(theta, params, model=None):
    """Diffusivity K |dh/dtheta| (cm2/d) at water contents theta: 0 at or
    below theta_r; at or above theta_s infinite for van Genuchten, the
    air-entry value of the table's closing row for Brooks and Corey. Pore
    integral as K_of_theta (table form, the table's own head)."""
    return _evaluate(_D_OF_THETA, theta, "theta", params, model, "D")
