"""kola.theta, kola.K, kola.K_of_theta and kola.D against the property table
(the rows of the report's "SOIL HYDRAULIC PROPERTIES"), and at the ends of
their ranges."""

import math

import numpy as np
import pytest

import kola
from kola import _kola

KEYS = kola.COEFFICIENT_KEYS

# Clay-like (small m) and sand-like sets for every model; m is ignored where
# the model makes it from n.
SETS = [
    ("vg-free-mualem", (0.05, 0.45, 0.02, 1.8, 0.35, 0.5, 30.0)),
    ("vg-free-mualem", (0.0, 0.55, 0.09, 1.3, 0.08, -1.2, 1900.0)),
    ("vg-free-burdine", (0.05, 0.45, 0.02, 2.6, 0.45, 0.5, 30.0)),
    ("vg-mualem", (0.0, 0.5499871, 0.0864879, 1.0454508, 0.0, 0.5, 1937.46)),  # Hollern
    ("vg-mualem", (0.06, 0.38, 0.035, 3.2, 0.0, 0.5, 250.0)),
    ("vg-burdine", (0.02, 0.41, 0.015, 2.3, 0.0, 1.0, 12.0)),
    ("bc-mualem", (0.03, 0.40, 0.05, 0.6, 1.0, 0.5, 100.0)),
    ("bc-burdine", (0.0, 0.50, 0.01, 0.25, 1.0, 2.0, 4.0)),
]
IDS = [f"{model}-{i}" for i, (model, _) in enumerate(SETS)]


def table(model, values, npts=60):
    """The property table as the report prints it (METHOD does not change the
    values)."""
    MTYPE = kola.MODELS[model]
    params = dict(zip(KEYS, values))
    if MTYPE >= 3:
        del params["m"]
    m = {3: 1 - 1 / values[3], 4: 1 - 2 / values[3], 5: 1.0, 6: 1.0}.get(MTYPE, values[4])
    full = values[:4] + (m,) + values[5:]
    return params, m, _kola.property_table(MTYPE, 1, full, npts)


def relative(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return np.abs(a - b) / np.maximum(np.abs(b), 1e-300)


def tolerance(model, m, theta_table, values):
    """1e-12, and where the table form of the pore integral (MTYPE 3, 4) is
    small, the last-bit sensitivity of its cancellation: 2e-14/BI."""
    if kola.MODELS[model] not in (3, 4):
        return 1e-12
    se = (theta_table - values[0]) / (values[1] - values[0])
    zeta = se ** (1 / m)
    bi = -np.expm1(m * np.log1p(-zeta))
    return np.where(zeta < 1e-4, 1e-12, 1e-12 + 2e-14 / bi)


@pytest.mark.parametrize("model, values", SETS, ids=IDS)
def test_of_water_content_agree_with_the_table(model, values):
    params, m, t = table(model, values)
    assert t["theta"].size > 20
    tol = tolerance(model, m, t["theta"], values)
    assert (relative(kola.K_of_theta(t["theta"], params, model), t["K"]) <= tol).all()
    assert (relative(kola.D(t["theta"], params, model), t["D"]) <= tol).all()


@pytest.mark.parametrize("model, values", SETS, ids=IDS)
def test_of_pressure_head_agree_with_the_table(model, values):
    params, m, t = table(model, values)
    theta_r, theta_s, alpha, n = values[:4]
    se = (t["theta"] - theta_r) / (theta_s - theta_r)
    # The table's head inverts its saturation exactly except in van
    # Genuchten's dry rows, where it leaves out the correction term
    # log10(1 - Se^(1/m))/n (Se^(1/m) <= 1e-6) and the retention function
    # still has it (n log10(alpha h) below 10).
    exact = ((np.log10(se) > -6 * m) | (n * np.log10(alpha * t["h"]) >= 10)
             | (kola.MODELS[model] >= 5))
    assert exact.sum() > 10
    theta = kola.theta(t["h"], params, model)
    K = kola.K(t["h"], params, model)
    assert relative(theta[exact], t["theta"][exact]).max() <= 1e-12
    tol = tolerance(model, m, t["theta"], values)
    assert (relative(K, t["K"]) <= tol)[exact].all()
    # Elsewhere only that small term apart.
    assert relative(theta, t["theta"]).max() <= 1e-5
    assert relative(K, t["K"]).max() <= 1e-4


@pytest.mark.parametrize("model, values", SETS, ids=IDS)
def test_ends_of_the_ranges(model, values):
    params, _, t = table(model, values, npts=20)
    theta_r, theta_s, Ks = values[0], values[1], values[6]
    h = np.array([-10.0, 0.0, math.nan])
    np.testing.assert_array_equal(kola.theta(h, params, model), [theta_s, theta_s, math.nan])
    np.testing.assert_array_equal(kola.K(h, params, model), [Ks, Ks, math.nan])
    assert kola.K(1e300, params, model) == 0.0
    wc = np.array([theta_s, theta_s + 0.1, theta_r, theta_r - 0.01, math.nan])
    np.testing.assert_array_equal(kola.K_of_theta(wc, params, model), [Ks, Ks, 0, 0, math.nan])
    D = kola.D(wc, params, model)
    np.testing.assert_array_equal(D[2:], [0, 0, math.nan])
    if model.startswith("bc"):
        # The air-entry point, the table's closing row.
        assert D[0] == D[1] == pytest.approx(t["end"]["D"], rel=1e-12)
    else:
        assert D[0] == D[1] == math.inf


def test_shapes_and_scalars():
    params = dict(zip(KEYS, SETS[4][1]))
    del params["m"]
    h = np.logspace(-1, 4, 12).reshape(3, 4)
    out = kola.K(h, params)
    assert out.shape == (3, 4)
    assert isinstance(kola.K(h[1, 2], params), float)
    assert kola.K(h[1, 2], params) == out[1, 2]
    assert kola.theta(list(h[0]), params).tolist() == kola.theta(h[0], params).tolist()
    assert kola.theta(np.array([], dtype=np.float32), params).shape == (0,)
    assert kola.theta(np.arange(5), params).dtype == np.float64


def test_a_fit_gives_its_own_coefficients_and_model(hollern_fit):
    f = hollern_fit
    h = np.logspace(-1, 4.2, 30)
    assert kola.K(h, f).tolist() == kola.K(h, f.params, "vg-mualem").tolist()
    assert f.predict(h, "K").tolist() == kola.K(h, f).tolist()
    assert f.predict(h).tolist() == kola.theta(h, f).tolist()
    c = f.curves()
    assert relative(f.predict(c["theta"], "D"), c["D"]).max() <= 1e-12
    with pytest.raises(ValueError, match="the fit is of 'vg-mualem'"):
        kola.theta(h, f, "bc-mualem")


@pytest.mark.parametrize("params, model, function, error, match", [
    ({"theta_r": 0.1, "theta_s": 0.05, "alpha": 0.02, "n": 1.5}, "vg-mualem", kola.theta,
     ValueError, "theta_s must be greater than theta_r"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": -0.02, "n": 1.5}, "vg-mualem", kola.theta,
     ValueError, "alpha must be positive"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 0.9}, "vg-mualem", kola.theta,
     ValueError, "n must exceed 1"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 2.006, "m": 0.4, "l": 0.5, "Ks": 1.0},
     "vg-free-burdine", kola.K, ValueError, "n is too small"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5, "l": 0.5, "Ks": 0.0},
     "vg-mualem", kola.D, ValueError, "Ks must be positive"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5}, "vg-mualem", kola.K,
     ValueError, "params lacks 'l', which K needs"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5}, "vg-free-mualem", kola.theta,
     ValueError, "params lacks 'm'"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5, "m": 0.5}, "vg-mualem",
     kola.theta, ValueError, "makes m = 0.333333 from n"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5, "ks": 3.0}, "vg-mualem",
     kola.theta, ValueError, "params has the key 'ks'"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": math.inf}, "vg-mualem", kola.theta,
     ValueError, r"params\['n'\] is inf"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": "0.02", "n": 1.5}, "vg-mualem", kola.theta,
     TypeError, r"params\['alpha'\] must be a real number"),
    ([0.0, 0.4, 0.02, 1.5], "vg-mualem", kola.theta, TypeError, "params must be a dict"),
    ({"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5}, "vg", kola.theta,
     ValueError, "model is 'vg'"),
])
def test_bad_coefficients(params, model, function, error, match):
    with pytest.raises(error, match=match):
        function(np.array([1.0, 10.0]), params, model)


@pytest.mark.parametrize("x, error, match", [
    ("100", TypeError, "h must be an array of numbers, not str"),
    (np.array(["1", "2"]), TypeError, "dtype <U1"),
    (np.array([True, False]), TypeError, "dtype bool"),
    (np.array([1 + 2j]), TypeError, "dtype complex128"),
    ([1.0, "2"], TypeError, "dtype <U32"),
    (np.array([1.0, "x"], dtype=object), TypeError, "it holds str 'x'"),
    ([[1.0], [2.0, 3.0]], TypeError, "h must be an array of numbers"),
])
def test_bad_arguments(x, error, match):
    params = {"theta_r": 0.0, "theta_s": 0.4, "alpha": 0.02, "n": 1.5}
    with pytest.raises(error, match=match):
        kola.theta(x, params)
