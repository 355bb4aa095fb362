"""kola.fit: its settings, its outcomes, the Fit's views, bad input."""

import json
import math
import os

import numpy as np
import pytest

import kola
from kola import _kola
from conftest import HOLLERN_SETTINGS


@pytest.fixture()
def data(hollern):
    d = hollern
    return dict(h=d["h"], theta=d["theta"], kd_x=d["kd_x"], kd_y=d["kd_y"])


def test_views_of_one_fit(hollern_fit):
    f = hollern_fit
    assert list(f.params) == list(kola.COEFFICIENT_KEYS)
    assert f.params["theta_r"] == 0.0 and f.params["l"] == 0.5
    assert f.params["m"] == pytest.approx(1 - 1 / f.params["n"], rel=1e-15)
    assert f.free == ("theta_s", "alpha", "n", "Ks") == f.corr.names
    assert set(f.se) == set(f.ci) == set(f.free)
    for key in f.free:
        lower, upper = f.ci[key]
        assert lower < f.params[key] < upper
        assert upper - f.params[key] == pytest.approx(f.params[key] - lower)
    assert np.array_equal(f.corr, f.corr.T) and np.all(np.diag(f.corr) == pytest.approx(1))
    assert f.ssq["all"] == f.ssq["theta"] + f.ssq["kd"]
    assert f.ssq["weighted"] == f.ssq["theta_weighted"] + f.ssq["kd_weighted"]
    assert f.start["theta_s"] == 0.55 and f.start["Ks"] == 1500.0
    # The report's KS limits, -92.7332 and 3967.6584, to four digits.
    assert f.warnings == [("ci-includes-zero",
                           "The 95 % interval of Ks, -92.73 to 3968, includes 0.")]
    text = repr(f)
    assert text.startswith("kola.Fit(vg-mualem, k-of-h log: converged, 6 iterations)")
    assert "theta_r" in text and "(held)" in text and "(from n)" in text
    assert "<table>" in f._repr_html_()


def json_object_keys(value, inside=None):
    """The keys of every JSON object in `value`, but those that are
    coefficient keys (the entries of coefficients) and "<key>_null"."""
    keys = set()
    if isinstance(value, dict):
        for key, v in value.items():
            if key.endswith(_kola.json_null_suffix):
                assert key[:-len(_kola.json_null_suffix)] in value
            elif (inside not in ("coefficients", "log10_limits")
                  or key not in kola.COEFFICIENT_KEYS):
                keys.add(key)
            keys |= json_object_keys(v, key)
    elif isinstance(value, list):
        for v in value:
            keys |= json_object_keys(v, inside)
    return keys


def test_to_dict_is_kolafits_json(hollern_fit, data):
    d = hollern_fit.to_dict()
    assert json.loads(json.dumps(d, allow_nan=False)) == d
    assert json_object_keys(d) <= set(_kola.json_keys)
    assert d["id"] == "" and d["outcome"] == "fitted" and d["converged"] is True
    for key, value in hollern_fit.params.items():
        assert d["coefficients"][key]["value"] == value
        assert d["coefficients"][key]["start"] == hollern_fit.start[key]
    for key in hollern_fit.free:
        assert d["coefficients"][key]["se"] == hollern_fit.se[key]
    assert d["correlation"]["coefficients"] == list(hollern_fit.free)
    assert d["statistics"] == hollern_fit.statistics
    abandoned = kola.fit(**data, fixed={"theta_r": 0.6})
    a = abandoned.to_dict()
    json.dumps(a, allow_nan=False)
    assert a["outcome"] == "abandoned" and a["reason"].startswith("WCS IS NOT GREATER")


def test_report(hollern_fit):
    text = hollern_fit.report()
    assert "KOLA.FIT VG-MUALEM K-OF-H LOG" in text
    assert text.endswith("\r\n\f\r\n") or text.endswith("\f\r\n")
    assert "OBSERVED DATA" in text
    assert "OBSERVED DATA\r\n" not in hollern_fit.report(observed=False)
    assert "SOIL HYDRAULIC PROPERTIES" in text
    with pytest.raises(ValueError, match="at most 60 printable ASCII"):
        hollern_fit.report("x" * 61)
    with pytest.raises(ValueError, match="at most 60 printable ASCII"):
        hollern_fit.report("θ")
    with pytest.raises(TypeError, match="title must be a string"):
        hollern_fit.report(3)


def test_curves(hollern_fit):
    f = hollern_fit
    c = f.curves(npts=20)
    assert list(c) == ["theta", "h", "log_h", "K", "log_K", "D", "log_D"]
    assert all(v.size == 14 for v in c.values())  # the dry rows are left out
    assert np.all(np.diff(c["theta"]) > 0) and np.all(np.diff(c["h"]) < 0)
    e = f.curves(npts=20, end=True)
    assert e["theta"][-1] == f.params["theta_s"] and e["h"][-1] == 0.0
    assert e["K"][-1] == f.params["Ks"] and math.isnan(e["D"][-1])
    with pytest.raises(ValueError, match="npts is 2"):
        f.curves(npts=2)


@pytest.mark.parametrize("settings, outcome, converged", [
    (dict(maxit=0), "forward problem", False),
    (dict(maxit=1), "stopped at MAXIT", False),
    (dict(maxit=100), "converged", True),
])
def test_outcomes(data, settings, outcome, converged):
    s = dict(HOLLERN_SETTINGS, **settings)
    f = kola.fit(**data, **s)
    assert (f.outcome, f.converged) == (outcome, converged)
    if settings["maxit"] == 0:
        assert f.params == f.start and f.se == {} and f.corr.shape == (0, 0)
        assert f.r2 is None and f.ssq is not None
        assert "OBSERVED AND CALCULATED VALUES" in f.report()


def test_abandoned(data):
    f = kola.fit(**data, fixed={"theta_r": 0.6})  # above every theta_s
    assert f.outcome == "abandoned"
    assert f.warnings == [("abandoned", "WCS IS NOT GREATER THAN WCR, THIS CASE IS NOT EXECUTED")]
    assert all(v is None for v in f.params.values())
    assert f.ssq is None and f.r2 is None
    with pytest.raises(ValueError, match="no coefficients"):
        f.curves()
    with pytest.raises(ValueError, match="no coefficients"):
        f.predict([1.0])
    assert "THIS CASE IS NOT EXECUTED" in f.report()


@pytest.mark.parametrize("settings, warning", [
    (dict(), ("wcr_rule", "theta_r fell to 0.001 or below")),
    (dict(start={"n": 1.02}, fixed={"theta_r": 0.0}, starts=1),
     ("n_restricted", "the start value of n, 1.02, is raised to 1.05")),
    (dict(only="retention", start={"Ks": 10.0}),
     ("held", "Ks is not fitted: retention data only")),
])
def test_settings_changes_are_warnings(data, settings, warning):
    f = kola.fit(**data, **settings)
    codes = {code: text for code, text in f.warnings}
    assert warning[0] in codes and codes[warning[0]].startswith(warning[1])


def test_what_is_free(data):
    assert kola.fit(**data).start["theta_r"] > 0  # free: never started at 0
    assert "l" in kola.fit(**data, start={"l": 0.5}, maxit=3).free
    assert "m" in kola.fit(**data, model="vg-free-mualem", maxit=3).free
    f = kola.fit(**data, only="retention")
    assert "Ks" not in f.free and f.ssq["kd"] == 0.0
    g = kola.fit(**data, only="conductivity")
    assert {"theta_r", "theta_s"}.isdisjoint(g.free) and "Ks" in g.free


def test_array_likes_give_the_same_fit(data):
    pandas = pytest.importorskip("pandas")
    want = kola.fit(**data, maxit=5).params
    assert kola.fit(**{k: list(v) for k, v in data.items()}, maxit=5).params == want
    assert kola.fit(**{k: pandas.Series(v) for k, v in data.items()}, maxit=5).params == want
    ints = dict(data, h=data["h"].astype(np.int64))
    assert kola.fit(**ints, maxit=5).params == want


H = [0.0, 10.0, 100.0, 1000.0]
T = [0.40, 0.35, 0.25, 0.15]


@pytest.mark.parametrize("kwargs, error, match", [
    (dict(h=H[:3], theta=T), ValueError, "theta has 4 values, h has 3"),
    (dict(h=H, theta=[0.4, math.nan, 0.2, 0.1]), ValueError, r"theta\[1\] is nan"),
    (dict(h=[0.0, -5.0, 100.0, 1000.0], theta=T), ValueError,
     r"h\[1\] is -5: h must be at least 0 \(pressure heads are suctions"),
    (dict(h=[], theta=[]), ValueError, "h is empty"),
    (dict(), ValueError, "no data"),
    (dict(h=H), TypeError, "h is given without theta"),
    (dict(h=H, theta=T, kd_x=H), TypeError, "kd_x is given without kd_y"),
    (dict(w_theta=[1.0] * 4), TypeError, "w_theta is given without h and theta"),
    (dict(h=H, theta=["0.4", "0.3", "0.2", "0.1"]), TypeError, "theta must hold real numbers"),
    (dict(h=np.array([True, False, True, True]), theta=T), TypeError, "dtype bool"),
    (dict(h=[H, H], theta=T), ValueError, r"h must be one-dimensional, not of shape \(2, 4\)"),
    (dict(h=5.0, theta=0.3), ValueError, "h must be one-dimensional"),
    (dict(h=H, theta=[0.4, None, 0.2, 0.1]), ValueError, r"theta\[1\] is nan"),
    (dict(h=H * 2, theta=[0.3] * 8), ValueError, "all water contents are equal"),
    (dict(h=H, theta=T), ValueError,
     r"^4 points for 4 free coefficients \(a fit needs 5 or more\)$"),
    (dict(h=H * 2, theta=[40.0, 35.0, 25.0, 15.0] * 2), ValueError,
     r"a water content above 1 \(40\); percentages need --theta-unit percent"),
    (dict(h=H, theta=T, kd_x=H, kd_y=[5.0, 0.0, 1.0, 0.1]), ValueError,
     r"kd_y\[1\] is 0: kd_y must be above 0 when log=True"),
    (dict(h=H, theta=T, kd_x=H, kd_y=[5.0, -1.0, 1.0, 0.1], log=False), ValueError,
     r"kd_y\[1\] is -1: kd_y must be at least 0"),
    (dict(h=H, theta=T, kd_x=[0.0, 1.0, -2.0, 3.0], kd_y=[5.0, 3.0, 1.0, 0.1]), ValueError,
     r"kd_x\[2\] is -2"),
    (dict(h=H, theta=T, kd_x=[0.0, 1.0, math.inf, 3.0], kd_y=[5.0, 3.0, 1.0, 0.1]), ValueError,
     r"kd_x\[2\] is inf"),
    (dict(h=H, theta=T, w_theta=[1.0, 0.0, 1.0, 1.0]), ValueError,
     r"w_theta\[1\] is 0: w_theta must be at least 0.001 \(below 0.001 a weight counts"),
    (dict(h=H, theta=T, w_theta=[1.0, 1.0]), ValueError, "w_theta has 2 values, h has 4"),
    (dict(h=H, theta=T, model="van-genuchten"), ValueError, "model is 'van-genuchten'"),
    (dict(h=H, theta=T, model=3), TypeError, "model must be a string"),
    (dict(h=H, theta=T, kd="k"), ValueError, "kd is 'k': it must be one of"),
    (dict(h=H, theta=T, only="both"), ValueError, "only is 'both'"),
    (dict(h=H, theta=T, only="conductivity"), ValueError, 'only="conductivity" needs kd_x'),
    (dict(h=H, theta=T, fixed=[("n", 1.5)]), TypeError, "fixed must be a dict"),
    (dict(h=H, theta=T, fixed={"lambda": 0.5}), ValueError, "fixed has the key 'lambda'"),
    (dict(h=H, theta=T, fixed={1: 0.5}), TypeError, "fixed has the key 1"),
    (dict(h=H, theta=T, fixed={"n": "1.5"}), TypeError, r"fixed\['n'\] must be a real number"),
    (dict(h=H, theta=T, fixed={"m": 0.3}), ValueError, "vg-mualem makes m from n"),
    (dict(h=H, theta=T, start="best"), ValueError, "start is 'best'"),
    (dict(h=H, theta=T, start={"alpha": 0}), ValueError, "cannot start at exactly 0"),
    (dict(h=H, theta=T, start={"n": 1.5}, fixed={"n": 1.5}), ValueError,
     "'n' is both in fixed and in start"),
    (dict(h=H, theta=T, start={"n": math.nan}), ValueError, r"start\['n'\] is nan"),
    (dict(h=H, theta=T, starts=1001), ValueError, "starts is 1001"),
    (dict(h=H, theta=T, starts=2.0), TypeError, "starts must be an integer"),
    (dict(h=H, theta=T, starts=0), ValueError, "starts is 0"),
    (dict(h=H, theta=T, maxit=-1), ValueError, "maxit is -1"),
    (dict(h=H, theta=T, maxit=2.5), TypeError, "maxit must be an integer"),
    (dict(h=H, theta=T, maxit=True), TypeError, "maxit must be an integer"),
    (dict(h=H, theta=T, w1=0.0), ValueError, "w1 is 0"),
    (dict(h=H, theta=T, w1="1"), TypeError, "w1 must be a real number"),
    (dict(h=H, theta=T, log="yes"), TypeError, "log must be True or False"),
])
def test_bad_input(kwargs, error, match):
    with pytest.raises(error, match=match):
        kola.fit(**kwargs)


def test_the_compiled_module_refuses_what_could_break_it():
    """A direct call past the checks of kola.fit raises, never crashes."""
    a = np.array([1.0, 2.0, 3.0, 4.0, 5.0, 6.0])
    t = np.array([0.4, 0.35, 0.3, 0.25, 0.2, 0.15])
    e = np.zeros(0)
    good = dict(h=a, theta=t, w_theta=a, kd_x=e, kd_y=e, w_kd=e, kd="k-of-h",
                model="vg-mualem", only=None, log=True, fixed={}, start={}, w1=1.0,
                maxit=5, starts=16)
    assert _kola.fit(**good).sample_outcome == "fitted"
    for change, match in [
        (dict(theta=t[:1]), "differ in length"),
        (dict(kd_y=a), "differ in length"),
        (dict(h=np.array([1.0, math.nan, 3.0, 4.0, 5.0, 6.0])), r"h\[1\] is not a finite number"),
        (dict(h=np.ones((2, 3))), "one-dimensional"),
        (dict(model="vg"), "model 'vg' is not a model"),
        (dict(kd="k"), "kd must be"),
        (dict(only="all"), "only must be"),
        (dict(maxit=-1), "maxit must be from 0"),
        (dict(starts=0), "starts must be from 1 to 1000"),
        (dict(fixed={"lambda": 1.0}), "not a coefficient"),
        (dict(fixed={"n": 1.5}, start={"n": 1.5}), "both in fixed and in start"),
        (dict(start={"n": math.inf}), r"start\[0\] is not a finite number"),
        (dict(w1=-1.0), "w1 must be 0 or more"),
        (dict(start={"m": 0.5}), "m follows from n under --model vg-mualem"),
    ]:
        with pytest.raises(ValueError, match=match):
            _kola.fit(**dict(good, **change))
    with pytest.raises(TypeError):
        _kola.fit(**dict(good, h="abc"))
    with pytest.raises(ValueError, match="quantity"):
        _kola.hydraulic(7, a, 3, (0.0, 0.5, 0.02, 1.5, 1 / 3, 0.5, 1.0))
    with pytest.raises(ValueError, match="npts"):
        _kola.property_table(3, 1, (0.0, 0.5, 0.02, 1.5, 1 / 3, 0.5, 1.0), 1)


def test_read_datafile(tmp_path, hollern):
    assert hollern["h"].size == hollern["kd_x"].size == 25
    assert hollern["h"][0] == 0.0 and hollern["kd_y"][0] == 3845.0
    retention_only = tmp_path / "RET.DAT"
    retention_only.write_text("title\n1 0.3 0\n10 0.25 2\n")
    d = kola.read_datafile(str(retention_only))
    assert d["theta"].tolist() == [0.3, 0.25] and d["kd_x"].size == 0
    assert d["w_theta"].tolist() == [1.0, 2.0]  # 0: not given
    bad = tmp_path / "BAD.DAT"
    bad.write_bytes(b"title\r\n1 0.3 1\r\n10 x\xff 1\r\n")
    with pytest.raises(ValueError) as e:  # kolafit's message; the odd byte as \xff
        kola.read_datafile(bad)
    assert str(e.value) == f"{bad} line 3: not a record of numbers: 10 x\\xff 1"
    for path, why in [(tmp_path / "MISSING.DAT", "No such file or directory"),
                      (tmp_path, "Is a directory")]:
        with pytest.raises(OSError) as e:
            kola.read_datafile(path)
        assert str(e.value) == f"cannot open file {path}: {why}"
    fifo = tmp_path / "FIFO.DAT"
    os.mkfifo(fifo)
    with pytest.raises(OSError, match="Is a FIFO"):  # and no hang
        kola.read_datafile(fifo)
    with pytest.raises(ValueError, match="NUL"):
        kola.read_datafile("a\0b")
    with pytest.raises(TypeError, match="path must be a str"):
        kola.read_datafile(3)
    long = tmp_path / "LONG.DAT"
    long.write_text("title\n" + "1 0.3 1\n" * 10001)
    with pytest.warns(UserWarning, match="LONG.DAT: only the first 10000 records of the data "
                                         "file read"):
        assert kola.read_datafile(long)["h"].size == 10000


def test_read_datafile_units(tmp_path):
    """The units of kolafit's flags; K/D records are K or D as kd says."""
    path = tmp_path / "UNITS.DAT"
    path.write_text("title\n1 40 1\n10 30 1\n-1 0 0\n2 0.5 1\n")
    d = kola.read_datafile(path, h_unit="kPa", theta_unit="percent", k_unit="m/d")
    assert d["h"].tolist() == pytest.approx([1000 / 98.0665, 10000 / 98.0665], rel=1e-15)
    assert d["theta"].tolist() == [0.4, 0.3]
    assert d["kd_x"].tolist() == pytest.approx([2000 / 98.0665], rel=1e-15)
    assert d["kd_y"].tolist() == [50.0]
    d = kola.read_datafile(path, kd="d-of-theta", d_unit="cm2/s", theta_unit="percent")
    assert d["kd_x"].tolist() == [0.02] and d["kd_y"].tolist() == [0.5 * 86400]
    with pytest.raises(ValueError, match=r"^h_unit 'feet': expected cm\|mm\|m\|hPa"):
        kola.read_datafile(path, h_unit="feet")
    with pytest.raises(TypeError, match="k_unit must be a string"):
        kola.read_datafile(path, k_unit=1)
