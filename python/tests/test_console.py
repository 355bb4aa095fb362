"""kola.fit against the console program run with the same settings: the
report text byte for byte, and the printed figures against Fit's attributes
(so that every number lands under the right key)."""

import re
import shutil
import subprocess

import pytest

import kola
from conftest import HOLLERN, HOLLERN_SETTINGS, ROOT

SOILS = ROOT / "examples" / "soils"
KEY_OF_NAME = {"WCR": "theta_r", "WCS": "theta_s", "ALPHA": "alpha", "N": "n",
               "M": "m", "L": "l", "KS": "Ks"}
NAMES = "WCR  WCS  ALPHAN    M    L    CONDS"  # kolafit's names


def control_file(data_name, title, fit, *, maxit):
    """KOLA.CTL for the settings and start values of `fit` (KITER 1 and NPTS
    50, as kola.fit's)."""
    run = fit._run
    flags = [int(free) for free in run.initial_free]
    values = "".join(f"{fit.start[k]:10.5f}" for k in kola.COEFFICIENT_KEYS)
    lines = [data_name.ljust(12), "KOLA.OUT".ljust(12), "RETPLT.OUT".ljust(12),
             "CONPLT.OUT".ljust(12), title.ljust(60),
             "".join(f"{v:5d}" for v in (run.MTYPE, run.METHOD, run.MFIT, 1, 1, 1, maxit)),
             NAMES, values, "".join(f"{v:5d}" for v in flags), "   1.00000   50"]
    return "\r\n".join(lines) + "\r\n"


def console_report(console, tmp_path, data_file, ctl, only=None):
    """The console's report for `ctl` on `data_file`; with only=, on a copy
    holding that group of records alone, as kola.fit fits it."""
    if only is None:
        shutil.copy(data_file, tmp_path / data_file.name)
    else:
        d = kola.read_datafile(data_file)
        if only == "retention":
            records = zip(d["h"], d["theta"], d["w_theta"])
        else:
            records = [(-1.0, 0.0, 0.0)] + list(zip(d["kd_x"], d["kd_y"], d["w_kd"]))
        lines = ["ONE GROUP OF " + data_file.name] + [
            f"{x!r} {y!r} {w!r}" for x, y, w in records]
        (tmp_path / data_file.name).write_bytes("\r\n".join(lines + [""]).encode("ascii"))
    (tmp_path / "KOLA.CTL").write_bytes(ctl.encode("ascii"))
    subprocess.run([str(console)], input=b"\n\n\n2\nF\n4\n", cwd=tmp_path,
                   stdout=subprocess.DEVNULL, check=True, timeout=120)
    output = ctl.splitlines()[1].strip()
    return (tmp_path / output).read_bytes().decode("ascii")


def rounded_start(fit):
    """The start values of `fit` as KOLA.CTL can hold them (F10.5)."""
    return {k: round(v, 5) for k, v in fit.start.items()}


# The nine real soils and a few settings each, with the start values of
# start="auto" rounded to what KOLA.CTL holds.
CASES = [
    ("hollern/HOLLERN.DAT", dict(kd="k-of-h")),
    ("hollern/HOLLERN.DAT", dict(kd="k-of-h", log=False, model="vg-burdine")),
    ("hollern/HOLLERN.DAT", dict(kd="k-of-h", only="conductivity")),
    ("seelow/SEELOW.DAT", dict(kd="k-of-h")),
    ("rosdorf/ROSDORF.DAT", dict(kd="k-of-theta")),
    ("rosdorf/ROSDORF.DAT", dict(kd="k-of-theta", log=False, only="conductivity")),
    ("hoffmeister/HOFFM.DAT", dict(kd="d-of-theta")),
    ("hoffmeister/HOFFM.DAT", dict(kd="d-of-theta", only="retention")),
    ("hamar/HAMAR.DAT", dict(kd="k-of-h", model="bc-mualem")),
    ("grenoble/GRENOBLE.DAT", dict(kd="k-of-h", model="vg-free-mualem")),
    ("swiss2/SWISS2.DAT", dict(kd="k-of-h", model="bc-burdine")),
    ("swiss6/SWISS6.DAT", dict(kd="k-of-h", model="vg-free-burdine")),
    ("benin1/BENIN1.DAT", dict()),
]


@pytest.mark.parametrize("data, settings", CASES,
                         ids=[f"{d.split('/')[0]}-{i}" for i, (d, _) in enumerate(CASES)])
def test_report_is_the_console_report(console, tmp_path, data, settings):
    path = SOILS / data
    d = kola.read_datafile(path)
    kd = dict(kd_x=d["kd_x"], kd_y=d["kd_y"], w_kd=d["w_kd"]) if d["kd_x"].size else {}
    auto = kola.fit(d["h"], d["theta"], w_theta=d["w_theta"], maxit=0, **kd, **settings)
    start, fixed = {}, {}
    for (key, value), free in zip(rounded_start(auto).items(), auto._run.initial_free):
        if key != "m" or kola.MODELS[auto.model] <= 2:
            (start if free else fixed)[key] = value
    fit = kola.fit(d["h"], d["theta"], w_theta=d["w_theta"], start=start, fixed=fixed,
                   starts=1, maxit=60, **kd, **settings)
    assert fit._run.initial_free == auto._run.initial_free
    title = f"KOLA.FIT AGAINST THE CONSOLE: {path.stem}"
    want = console_report(console, tmp_path, path,
                          control_file(path.name, title, fit, maxit=60),
                          only=settings.get("only"))
    assert fit.report(title) == want


def printed_results(report):
    """The final-results table, R squared, the correlation matrix and the sums
    of squares as the report prints them."""
    results = {}
    for m in re.finditer(r"^ +(WCR|WCS|ALPHA|N|M|L|KS) +(-?[\d.]+) +(-?[\d.]+) +(-?[\d.]+) +(-?[\d.]+) +(-?[\d.]+)\r$",
                         report, re.M):
        results[KEY_OF_NAME[m[1]]] = tuple(float(m[i]) for i in range(2, 7))
    r2 = float(re.search(r"OBSERVED VS FITTED VALUES = *([\d.]+)", report)[1])
    block = report.split("CORRELATION MATRIX")[1].split("RSQUARED")[0]
    corr = [[float(v) for v in m[1].split()]
            for m in re.finditer(r"^ +\d+((?: +-?\d*\.\d+)+)\r$", block, re.M)]
    ssq = {}
    for label, key in (("RETENTION DATA", "theta"), ("COND/DIFF DATA", "kd"), ("ALL DATA", "all")):
        unweighted, weighted = re.search(label + r" +([\d.]+) +([\d.]+)", report).groups()
        ssq[key] = (float(unweighted), float(weighted))
    return results, r2, corr, ssq


def close(value, printed, decimals):
    return abs(value - printed) <= 0.5 * 10.0 ** -decimals + 1e-12


def test_hollern_figures_are_the_console_figures(console, tmp_path, hollern_fit):
    ctl = (HOLLERN / "KOLA.CTL").read_bytes().decode("ascii")
    report = console_report(console, tmp_path, HOLLERN / "HOLLERN.DAT", ctl)
    results, r2, corr, ssq = printed_results(report)
    f = hollern_fit
    assert list(results) == list(f.free) == ["theta_s", "alpha", "n", "Ks"]
    for key, (value, se, t, lower, upper) in results.items():
        assert close(f.params[key], value, 5), key
        assert close(f.se[key], se, 5), key
        assert close(f.t[key], t, 2), key
        assert close(f.ci[key][0], lower, 4) and close(f.ci[key][1], upper, 4), key
    assert close(f.r2, r2, 8)
    assert len(corr) == len(f.free)
    for i, row in enumerate(corr):
        for j, printed in enumerate(row):
            assert close(f.corr[i, j], printed, 4) and close(f.corr[j, i], printed, 4)
    for key, (unweighted, weighted) in ssq.items():
        assert close(f.ssq[key], unweighted, 5), key
        assert close(f.ssq["weighted" if key == "all" else key + "_weighted"], weighted, 5), key
    assert f.converged and f.outcome == "converged"
