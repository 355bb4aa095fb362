"""The names Python uses for kola's settings, and the coefficient sets."""

import collections.abc
import math

from . import _checks
from . import _kola

# The seven coefficients in kola's order (cm and cm/d): the keys of params,
# fixed and start, as kolafit names them.
COEFFICIENT_KEYS = tuple(_kola.coefficient_keys)

# Model names and their MTYPE.
MODELS = {
    "vg-free-mualem": 1,   # van Genuchten, m and n independent, Mualem
    "vg-free-burdine": 2,  # van Genuchten, m and n independent, Burdine
    "vg-mualem": 3,        # van Genuchten, m = 1 - 1/n, Mualem
    "vg-burdine": 4,       # van Genuchten, m = 1 - 2/n, Burdine
    "bc-mualem": 5,        # Brooks and Corey (m = 1, n is lambda), Mualem
    "bc-burdine": 6,       # Brooks and Corey, Burdine
}

# The models after the classic six, by name: they make their own starts and
# choose their own free coefficients (no fixed or start), and name their
# coefficients in their own tables (h_m, sigma, w2, alpha2, n2, h_r, h_max,
# omega beside the classic keys they share).
NAMED_MODELS = tuple(_kola.named_models)
# Their coefficient keys, in their tables' order.
NAMED_KEYS = {name: tuple(keys) for name, keys in _kola.named_model_keys}

# Kinds of K/D data and their METHOD without the log transform (+1 with it).
KD_KINDS = {"k-of-theta": 1, "k-of-h": 3, "d-of-theta": 5}

# What the K and D functions need beyond the retention curve.
_RETENTION_KEYS = ("theta_r", "theta_s", "alpha", "n", "m")


def mtype_of(model):
    return MODELS[_checks.choice(model, "model", tuple(MODELS))]


def m_follows_from_n(MTYPE):
    return MTYPE >= 3


def m_of(MTYPE, n, m):
    """m as MTYPE makes it: 1 - 1/n, 1 - 2/n, 1, or m itself."""
    if MTYPE == 3:
        return 1.0 - 1.0 / n
    if MTYPE == 4:
        return 1.0 - 2.0 / n
    if MTYPE in (5, 6):
        return 1.0
    return m


def named_values(params, model, what):
    """The values of a named model's coefficients, in its table's order
    (every one of them: they all shape K, most shape theta)."""
    keys = NAMED_KEYS[model]
    if not isinstance(params, collections.abc.Mapping):
        raise TypeError(f"params must be a dict keyed by {', '.join(keys)} or a kola.Fit, "
                        f"not {type(params).__name__}")
    for key in params:
        if key not in keys:
            raise ValueError(f"params has the key {key!r}; the keys of {model} are "
                             + ", ".join(keys))
    for key in keys:
        if key not in params:
            raise ValueError(f"params lacks {key!r}, which {what} of {model} needs")
    return [_checks.real(params[key], f"params[{key!r}]") for key in keys]


def coefficient_values(params, model, needs_kd, what):
    """The seven values of `params` (a mapping or a Fit) for `model`.

    Returns (MTYPE, values). m may be left out where it follows from n; where
    given, it must agree with n.
    """
    from ._fit import Fit  # the Fit carries its model

    if isinstance(params, Fit):
        if model is not None and model != params.model:
            raise ValueError(f"model is {model!r} but the fit is of {params.model!r}")
        model = params.model
        if params.params[next(iter(params.params))] is None:
            raise ValueError(f"the analysis has no coefficients: {params.outcome}")
        params = params.params
    if model is None:
        model = "vg-mualem"
    if model in NAMED_MODELS:
        return model, named_values(params, model, what)
    MTYPE = mtype_of(model)
    if not isinstance(params, collections.abc.Mapping):
        raise TypeError(f"params must be a dict keyed by {', '.join(COEFFICIENT_KEYS)} "
                        f"or a kola.Fit, not {type(params).__name__}")
    for key in params:
        if key not in COEFFICIENT_KEYS:
            raise ValueError(f"params has the key {key!r}; the keys are "
                             + ", ".join(COEFFICIENT_KEYS))
    needed = COEFFICIENT_KEYS if needs_kd else _RETENTION_KEYS
    values = []
    for key in COEFFICIENT_KEYS:
        if key not in params:
            if key in needed and not (key == "m" and m_follows_from_n(MTYPE)):
                raise ValueError(f"params lacks {key!r}, which {what} needs")
            values.append(0.0 if key != "m" else math.nan)
            continue
        values.append(_checks.real(params[key], f"params[{key!r}]"))
    n, m = values[3], values[4]
    if m_follows_from_n(MTYPE):
        derived = m_of(MTYPE, n, m)
        if not math.isnan(m) and not math.isclose(m, derived, rel_tol=1e-9, abs_tol=1e-15):
            raise ValueError(f"params['m'] is {m:g}, but {model} makes m = {derived:g} "
                             "from n; leave m out")
        values[4] = derived
    return MTYPE, tuple(values)
