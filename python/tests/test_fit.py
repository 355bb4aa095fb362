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
    assert f.warnings == []
    text = repr(f)
    assert text.startswith("kola.Fit(vg-mualem, k-of-h log: converged, 6 iterations)")
    assert "theta_r" in text and "(held)" in text and "(from n)" in text
    assert "<table>" in f._repr_html_()


def test_to_dict_is_json(hollern_fit, data):
    d = hollern_fit.to_dict()
    assert json.loads(json.dumps(d, allow_nan=False)) == d
    assert d["params"] == hollern_fit.params and d["free"] == list(hollern_fit.free)
    abandoned = kola.fit(**data, fixed={"theta_r": 0.6})
    json.dumps(abandoned.to_dict(), allow_nan=False)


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
    (dict(start={"n": 1.02}, fixed={"theta_r": 0.0}),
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
    (dict(h=H, theta=[0.0] * 4), ValueError, "every water content is 0"),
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
    (dict(h=H, theta=T, starts=4), NotImplementedError, "several starts"),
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
    a = np.array([1.0, 2.0])
    e = np.zeros(0)
    good = dict(h=a, theta=a, w_theta=a, kd_x=e, kd_y=e, w_kd=e, MTYPE=3, METHOD=4, MFIT=1,
                values=(0.0, 0.5, 0.02, 1.5, 1 / 3, 0.5, 1.0), free=(False,) * 7, W1=1.0,
                MAXIT=5, KITER=1, NPTS=50)
    assert _kola.analyse(**good).kind == "fitted"
    for change, match in [
        (dict(theta=a[:1]), "differ in length"),
        (dict(kd_y=a), "differ in length"),
        (dict(h=np.array([1.0, math.nan])), r"h\[1\] is not a finite number"),
        (dict(h=np.ones((2, 2))), "one-dimensional"),
        (dict(MTYPE=9), "MTYPE must be from 1 to 6"),
        (dict(METHOD=0), "METHOD must be from 1 to 6"),
        (dict(MFIT=3), "MFIT must be from 0 to 2"),
        (dict(NPTS=2), "NPTS must be from 3"),
        (dict(MAXIT=-1), "MAXIT must be from 0"),
        (dict(values=(0.0, 0.5, math.inf, 1.5, 1 / 3, 0.5, 1.0)), "values"),
    ]:
        with pytest.raises(ValueError, match=match):
            _kola.analyse(**dict(good, **change))
    with pytest.raises(TypeError):
        _kola.analyse(**dict(good, h="abc"))
    with pytest.raises(ValueError, match="quantity"):
        _kola.hydraulic(7, a, 3, good["values"])
    with pytest.raises(ValueError, match="npts"):
        _kola.property_table(3, 1, good["values"], 1)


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
    with pytest.raises(ValueError, match=r"BAD.DAT, line 3: not a record of numbers: '10 x\xff 1'"):
        kola.read_datafile(bad)
    with pytest.raises(FileNotFoundError):
        kola.read_datafile(tmp_path / "MISSING.DAT")
    with pytest.raises(ValueError, match="not a regular file"):
        kola.read_datafile(tmp_path)
    fifo = tmp_path / "FIFO.DAT"
    os.mkfifo(fifo)
    with pytest.raises(ValueError, match="not a regular file"):  # and no hang
        kola.read_datafile(fifo)
    with pytest.raises(ValueError, match="NUL"):
        kola.read_datafile("a\0b")
    with pytest.raises(TypeError, match="path must be a str"):
        kola.read_datafile(3)
    long = tmp_path / "LONG.DAT"
    long.write_text("title\n" + "1 0.3 1\n" * 10001)
    with pytest.warns(UserWarning, match="only the first 10000 records"):
        assert kola.read_datafile(long)["h"].size == 10000
