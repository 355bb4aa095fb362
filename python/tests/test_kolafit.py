"""The package against kolafit, the command line (the built executable that
KOLAFIT names): kola.fit, kola.fit_many, kola.read_csv and kola.read_datafile
give kolafit's rows, JSON, reports and messages. Numbers are compared by
their shortest round-trip text, so "the same" means the same double."""

import csv
import math
import os
import subprocess
import threading

import numpy as np
import pytest

import kola
from kola import _kola
from conftest import ROOT

pd = pytest.importorskip("pandas")

SOILS = ROOT / "examples" / "soils"
UNSODA = ROOT / "examples" / "unsoda"
KINDS = dict(_kola.summary_columns)
# The codes of the warnings kolafit writes in its warnings column.
KOLAFIT_CODES = {"abandoned", "records_beyond", "unpaired_rows", "negative_heads",
                 "kd_dropped", "retention_alone"}


def run_kolafit(kolafit, *args, cwd=None):
    return subprocess.run([str(kolafit), "fit", *map(str, args), "--quiet"],
                          capture_output=True, cwd=cwd, timeout=600)


def kolafit_csv(kolafit, tmp_path, *args):
    """kolafit's summary rows (as dicts of cell texts) for these arguments."""
    out = tmp_path / "kolafit.csv"
    done = run_kolafit(kolafit, *args, "--csv", out)
    assert done.returncode in (0, 1), done.stderr.decode()
    with open(out, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def missing(value):
    return value is None or value is pd.NA or (isinstance(value, float) and math.isnan(value))


def as_cell(value, kind):
    """A value of a fit_many column or of Fit.summary() as kolafit's cell."""
    if kind == "text":
        return value
    if missing(value):
        return ""
    if kind == "boolean":
        return "true" if value else "false"
    if kind == "integer":
        return str(int(value))
    return repr(float(value))


def kolafit_cell(text, kind):
    """kolafit's cell with its number in Python's shortest round-trip form."""
    return repr(float(text)) if kind == "number" and text != "" else text


def assert_row(got, want, skip=()):
    assert list(got) == list(want)
    for column, text in want.items():
        if column in skip:
            continue
        kind = KINDS[column]
        assert as_cell(got[column], kind) == kolafit_cell(text, kind), (want["id"], column)


def assert_frame_is_rows(frame, rows):
    assert list(frame.columns) == list(kola.SUMMARY_COLUMNS) == list(rows[0])
    assert len(frame) == len(rows)
    for column in frame.columns:
        kind = KINDS[column]
        got = [as_cell(v, kind) for v in frame[column].tolist()]
        want = [kolafit_cell(r[column], kind) for r in rows]
        assert got == want, column


def flags_of(kd, model="vg-mualem", log=True, only=None, fixed=None, start=None, w1=1.0,
             maxit=100, starts=None):
    """kolafit's flags for kola.fit's settings."""
    flags = ["--kd", kd, "--model", model, "--w1", repr(w1), "--maxit", maxit]
    if starts is not None:
        flags += ["--starts", starts]
    if not log:
        flags.append("--linear")
    if only:
        flags += ["--only", only]
    for key, value in (fixed or {}).items():
        flags += ["--fix", f"{key}={value!r}"]
    for key, value in (start or {}).items():
        flags += ["--free", key, "--start", f"{key}={value!r}"]
    return flags


def arrays_of(d):
    """kola.fit's data arguments from read_datafile's dict."""
    out = {}
    if d["h"].size:
        out.update(h=d["h"], theta=d["theta"], w_theta=d["w_theta"])
    if d["kd_x"].size:
        out.update(kd_x=d["kd_x"], kd_y=d["kd_y"], w_kd=d["w_kd"])
    return out


SOIL_CASES = [
    ("hollern/HOLLERN.DAT", "k-of-h", {}),
    ("hollern/HOLLERN.DAT", "k-of-h", dict(model="vg-burdine", log=False)),
    ("hollern/HOLLERN.DAT", "k-of-h", dict(only="conductivity")),
    ("hollern/HOLLERN.DAT", "k-of-h", dict(fixed={"theta_r": 0.6})),  # abandoned
    ("seelow/SEELOW.DAT", "k-of-h", {}),
    ("rosdorf/ROSDORF.DAT", "k-of-theta", {}),
    ("rosdorf/ROSDORF.DAT", "k-of-theta", dict(only="conductivity", log=False)),
    ("hoffmeister/HOFFM.DAT", "d-of-theta", {}),
    ("hoffmeister/HOFFM.DAT", "d-of-theta", dict(only="retention")),
    ("hamar/HAMAR.DAT", "k-of-h", dict(model="bc-mualem")),
    ("grenoble/GRENOBLE.DAT", "k-of-h", dict(model="vg-free-mualem", start={"l": 0.5})),
    ("swiss2/SWISS2.DAT", "k-of-h", dict(model="bc-burdine", w1=0.5)),
    ("swiss6/SWISS6.DAT", "k-of-h", dict(model="vg-free-burdine", maxit=20)),
    ("benin1/BENIN1.DAT", "k-of-h", {}),
]


@pytest.mark.parametrize("starts", [None, 1], ids=["default-starts", "one-start"])
@pytest.mark.parametrize("data, kd, settings", SOIL_CASES,
                         ids=[f"{d.split('/')[0]}-{i}" for i, (d, _, _) in enumerate(SOIL_CASES)])
def test_example_soils_give_kolafits_numbers(kolafit, tmp_path, data, kd, settings, starts):
    """kola.fit on one sample is kolafit's row for it, its JSON and its
    report; kola.fit_many on the same points is the same row; with the
    default multi-start and with the automatic start alone."""
    settings = dict(settings, starts=starts)
    path = SOILS / data
    reports = tmp_path / "reports"
    done = run_kolafit(kolafit, path, *flags_of(kd, **settings), "--csv", tmp_path / "k.csv",
                       "--json", tmp_path / "k.json", "--report", reports)
    assert done.returncode in (0, 1), done.stderr.decode()
    with open(tmp_path / "k.csv", newline="") as f:
        (row,) = list(csv.DictReader(f))
    import json
    (sample,) = json.loads((tmp_path / "k.json").read_text())["samples"]

    d = kola.read_datafile(path, kd=kd)
    fit = kola.fit(**arrays_of(d), kd=kd, **settings)
    summary = fit.summary()
    assert summary["id"] == ""
    assert_row(summary, row, skip={"id"})
    assert fit.to_dict() == dict(sample, id="")
    assert fit.report(path.stem).encode("ascii") == (reports / f"{path.stem}.out").read_bytes()
    mine = "; ".join(text for code, text in fit.warnings if code in KOLAFIT_CODES)
    assert mine == row["warnings"]
    found = list(fit._run.diagnostics)  # the warnings' tail
    assert fit.warnings[len(fit.warnings) - len(found):] == found
    assert ";".join(c for c, _ in found) == row["diagnostics"]
    assert "; ".join(t for _, t in found) == row["diagnostic_texts"]
    if row["outcome"] == "fitted":
        assert row["starts"] == str(starts or _kola.default_starts)

    retention = pd.DataFrame({"code": path.stem, "h": d["h"], "theta": d["theta"],
                              "w": d["w_theta"]})
    column = "h" if kd == "k-of-h" else "theta"
    kd_data = pd.DataFrame({"code": path.stem, column: d["kd_x"],
                            "D" if kd == "d-of-theta" else "K": d["kd_y"], "w": d["w_kd"]})
    many = {k: v for k, v in settings.items()}
    frame = kola.fit_many(retention, kd_data, kd=kd, jobs=1, **many)
    assert_frame_is_rows(frame, [row])


def test_a_sample_kolafit_skips_raises_its_reason(kolafit, tmp_path):
    path = tmp_path / "FEW.DAT"
    path.write_text("three points\n1 0.4 1\n100 0.3 1\n1000 0.2 1\n")
    (row,) = kolafit_csv(kolafit, tmp_path, path)
    assert row["outcome"] == "skipped"
    d = kola.read_datafile(path)
    with pytest.raises(ValueError) as e:
        kola.fit(d["h"], d["theta"])
    assert str(e.value) == row["warnings"] == "3 points for 4 free coefficients (a fit needs 5 or more)"


# The UNSODA tables: retention alone, retention with K(h), retention with D(theta).
UNSODA_RUNS = [("lab_drying_h_t.csv",), ("lab_drying_h_t.csv", "lab_drying_h_k.csv"),
               ("lab_drying_h_t.csv", "lab_drying_t_d.csv")]


@pytest.fixture(scope="module")
def unsoda_rows(kolafit, tmp_path_factory):
    rows = {}
    for files in UNSODA_RUNS:
        folder = tmp_path_factory.mktemp("unsoda")
        rows[files] = kolafit_csv(kolafit, folder, *(UNSODA / f for f in files))
    return rows


@pytest.mark.parametrize("files", UNSODA_RUNS, ids=["retention", "k-of-h", "d-of-theta"])
def test_fit_many_on_unsoda_is_kolafit_row_for_row(unsoda_rows, files):
    t = kola.read_csv(*(UNSODA / f for f in files))
    frame = kola.fit_many(t.retention, t.kd_data, kd=t.kd)
    assert_frame_is_rows(frame, unsoda_rows[files])


def test_fit_many_on_pandas_frames_of_unsoda(unsoda_rows):
    """Frames read by pandas (exact digits: float_precision="round_trip")
    with the files' own column names."""
    files = ("lab_drying_h_t.csv", "lab_drying_h_k.csv")
    read = dict(dtype={"code": str}, float_precision="round_trip")
    retention = pd.read_csv(UNSODA / files[0], **read)
    kd_data = pd.read_csv(UNSODA / files[1], **read)
    frame = kola.fit_many(retention, kd_data, h="h_cm", kd_x="h_cm", kd_y="K_cm_per_day")
    assert_frame_is_rows(frame, unsoda_rows[files])
    # Integer ids are the same ids.
    by_number = kola.fit_many(pd.read_csv(UNSODA / files[0]).rename(columns={"h_cm": "h"}))
    assert_frame_is_rows(by_number, unsoda_rows[files[:1]])


def test_fit_many_with_one_start_is_kolafits(kolafit, tmp_path):
    rows = kolafit_csv(kolafit, tmp_path, UNSODA / "lab_drying_h_t.csv", "--starts", "1")
    t = kola.read_csv(UNSODA / "lab_drying_h_t.csv")
    frame = kola.fit_many(t.retention, starts=1)
    assert_frame_is_rows(frame, rows)
    assert set(frame.starts.dropna()) == {1}


def test_fit_many_jobs_1_equals_jobs_8():
    t = kola.read_csv(UNSODA / "lab_drying_h_t.csv", UNSODA / "lab_drying_h_k.csv")
    one = kola.fit_many(t.retention, t.kd_data, kd=t.kd, jobs=1)
    eight = kola.fit_many(t.retention, t.kd_data, kd=t.kd, jobs=8)
    pd.testing.assert_frame_equal(one, eight, check_exact=True)


def test_fit_many_dtypes():
    t = kola.read_csv(UNSODA / "lab_drying_h_t.csv")
    frame = kola.fit_many(t.retention)
    kinds = {"number": "float64", "integer": "Int64", "boolean": "boolean", "text": "object"}
    assert [str(t) for t in frame.dtypes] == [kinds[k] for _, k in _kola.summary_columns]
    assert frame["l"].isna().all()  # no part in a retention fit
    skipped = frame[frame.outcome == "skipped"]
    assert len(skipped) and skipped.converged.isna().all() and skipped.nit.isna().all()


# A file where bad samples sit among good ones: too few points, heads below
# 0, a K of 0 on a log fit, a water content in percent, a row without an id,
# a head without its water content, rows of one sample apart.
MIXED = """\ufeffcode,h,theta,K
good,0,0.40,50\r
good,10,0.38,20\r
good,50,0.31,4\r
good,100,0.27,1\r
good,300,0.20,0.1\r
good,1000,0.15,0.01\r
few,10,0.3,\r
few,100,0.2,\r
few,1000,0.1,\r
\r
neg,-1,0.41,\r
neg,-10,0.39,\r
neg,-100,0.30,\r
neg,-1000,0.20,\r
neg,-15000,0.12,\r
zero,1,0.45,30\r
zero,10,0.43,0\r
zero,100,0.35,2\r
zero,1000,0.25,0.5\r
zero,5000,0.2,0.1\r
pct,1,45,\r
pct,10,40,\r
pct,100,30,\r
pct,1000,20,\r
pct,5000,15,\r
,10,0.3,\r
"good",3000,0.12,\r
"""


def test_bad_samples_among_good_ones(kolafit, tmp_path):
    path = tmp_path / "mixed.csv"
    path.write_bytes(MIXED.encode("utf-8"))
    rows = kolafit_csv(kolafit, tmp_path, path)
    t = kola.read_csv(path)
    frame = kola.fit_many(t.retention, t.kd_data, kd=t.kd)
    assert_frame_is_rows(frame, rows)
    assert frame.set_index("id").outcome.to_dict() == {
        "good": "fitted", "few": "skipped", "neg": "fitted", "zero": "fitted",
        "pct": "skipped", "": "skipped"}
    # Read by pandas, the empty cells are NaN: the same rows.
    raw = pd.read_csv(path, dtype={"code": str}, keep_default_na=False, na_values=[""],
                      float_precision="round_trip")
    raw["code"] = raw["code"].fillna("")
    kd_rows = raw.dropna(subset=["K"])
    same = kola.fit_many(raw, kd_rows, kd="k-of-h")
    assert_frame_is_rows(same, rows)


def test_rows_without_a_complete_point(kolafit, tmp_path):
    """A head without its water content: kolafit's warning, in the frames'
    terms (the row of the table) or, from read_csv, a Python warning."""
    path = tmp_path / "holes.csv"
    path.write_text("code,h,theta\na,0,0.4\na,10,\na,30,0.33\na,100,0.3\na,1000,0.2\n"
                    "a,10000,0.1\n")
    (row,) = kolafit_csv(kolafit, tmp_path, path)
    assert row["warnings"] == f"1 row without a complete point not used (first: {path} line 3)"
    frame = pd.DataFrame({"code": ["a"] * 6, "h": [0, 10, 30, 100, 1000, 10000],
                          "theta": [0.4, np.nan, 0.33, 0.3, 0.2, 0.1]})
    (got,) = kola.fit_many(frame).to_dict("records")
    place = f"{path} line 3"
    assert got["warnings"] == row["warnings"].replace(place, "retention.iloc[1]")
    assert_row(got, row, skip={"warnings"})
    with pytest.warns(UserWarning) as caught:
        kola.read_csv(path)
    assert [str(w.message) for w in caught] == [f"a: {row['warnings']}"]


# Bad inputs of read_csv: the exception, and kolafit's message for the same
# file, which kolafit says on standard error ({p}: the file's path).
READ_CSV_CASES = [
    ("decimal comma", b"code;h;theta\r\n1;10;0,38\r\n", {}, ValueError,
     "{p} line 2, column 'theta': \"0,38\" is not a number (a decimal comma?)"),
    ("decimal comma, comma", b"code,h,theta\n1,10,0,38\n", {}, ValueError,
     "{p} line 2: 4 cells where the header has 3 (a decimal comma?)"),
    ("NaN", b"code,h,theta\n1,10,NaN\n", {}, ValueError,
     "{p} line 2, column 'theta': \"NaN\" is not a number"),
    ("too large", b"code,h,theta\n1,1e999,0.3\n", {}, ValueError,
     "{p} line 2, column 'h': \"1e999\" is not a number"),
    ("quote open", b"code,h,theta\n1,10,\"0.3\n", {}, ValueError,
     "{p} line 2: a quoted cell is not closed"),
    ("no known column", b"a,b\nx,y\n", {}, ValueError,
     "{p}: no known column in the header ('a', 'b'); see kolafit fit --help for the "
     "column names"),
    ("no water content", b"code,h\n1,10\n", {}, ValueError,
     "{p}: the columns 'code', 'h' give nothing to fit: retention needs a head and a water "
     "content column, K or D a K or D column"),
    ("two kinds", b"code,h,theta,K,D\n1,10,0.3,5,7\n", {}, ValueError,
     "{p} line 2: D(theta) data in a sample with K(h) data"),
    ("unit against column", b"code,h_kPa,theta\n1,10,0.3\n", dict(h_unit="cm"), ValueError,
     "{p}: column 'h_kPa' is in kPa but --h-unit says cm"),
    ("id column", b"code,h,theta\n1,10,0.3\n", dict(id="sample"), ValueError,
     "{p}: no column 'sample' for the sample id (--id)"),
    ("empty", b"", {}, ValueError, "{p}: the file is empty"),
    ("missing", None, {}, OSError, "cannot open {p}: No such file or directory"),
    ("folder", "folder", {}, OSError, "cannot open {p}: Is a directory"),
    ("fifo", "fifo", {}, OSError, "cannot open {p}: Is a FIFO (named pipe), not a regular file"),
]
FLAGS = {"h_unit": "--h-unit", "id": "--id"}


@pytest.mark.parametrize("name, content, kwargs, error, message", READ_CSV_CASES,
                         ids=[c[0] for c in READ_CSV_CASES])
def test_read_csv_bad_inputs(kolafit, tmp_path, name, content, kwargs, error, message):
    path = tmp_path / "data.csv"
    if content == "folder":
        path.mkdir()
    elif content == "fifo":
        os.mkfifo(path)
    elif content is not None:
        path.write_bytes(content)
    want = message.format(p=path)
    with pytest.raises(error) as e:
        kola.read_csv(path, **kwargs)
    assert str(e.value) == want
    flags = [a for k, v in kwargs.items() for a in (FLAGS[k], v)]
    said = run_kolafit(kolafit, path, *flags).stderr.decode()
    assert any(line.endswith(want) for line in said.splitlines()), said


def test_read_csv_as_kolafit_reads(kolafit, tmp_path):
    """Byte order mark, CR LF, quoted cells, blank lines, empty cells, units
    in column names and by argument, an id column by name: the frames, and
    kolafit's rows from them."""
    path = tmp_path / "lab.csv"
    path.write_bytes(b"\xef\xbb\xbfSample;\"h_kPa\";Theta;K;Weight\r\n"
                     b"\"A 1\";0;45;120;\r\n"
                     b"\r\n"
                     b"\"A 1\";1;42;30;2\r\n"
                     b"\"A 1\";3;38;;\r\n"
                     b"\"A 1\";10;31;0.5\r\n"
                     b"\"A 1\";33;25;0.1;\r\n"
                     b"\"A 1\";100;19;;\r\n"
                     b"\"A 1\";1500;12\r\n")
    args = dict(id="sample", theta_unit="percent", k_unit="cm/h")
    t = kola.read_csv(path, **args)
    heads = (0, 1, 3, 10, 33, 100, 1500)
    assert t.kd == "k-of-h"
    assert t.retention["code"].tolist() == ["A 1"] * 7
    assert t.retention["h"].tolist() == [(1e3 / 98.0665) * v for v in heads]
    assert t.retention["theta"].tolist() == [0.01 * v for v in (45, 42, 38, 31, 25, 19, 12)]
    assert t.retention["w"].tolist() == [1, 2, 1, 1, 1, 1, 1]
    assert t.kd_data["h"].tolist() == [(1e3 / 98.0665) * v for v in (0, 1, 10, 33)]
    assert t.kd_data["K"].tolist() == [24.0 * v for v in (120, 30, 0.5, 0.1)]
    rows = kolafit_csv(kolafit, tmp_path, path, "--id", "sample", "--theta-unit", "percent",
                       "--k-unit", "cm/h")
    assert_frame_is_rows(kola.fit_many(t.retention, t.kd_data, kd=t.kd), rows)


def test_read_csv_one_kind_of_kd_data(tmp_path):
    (tmp_path / "h_k.csv").write_text("code,h,K\na,10,5\n")
    (tmp_path / "t_k.csv").write_text("code,theta,K\nb,0.3,5\n")
    with pytest.raises(ValueError, match="^'a' has K\\(h\\) data and 'b' K\\(theta\\) data: "
                                         "the frames hold one kind; read the files apart$"):
        kola.read_csv(tmp_path / "h_k.csv", tmp_path / "t_k.csv")
    with pytest.raises(TypeError, match="id must be a string"):
        kola.read_csv(tmp_path / "h_k.csv", id=3)
    with pytest.raises(ValueError, match="^k_unit 'in/d': expected cm/d"):
        kola.read_csv(tmp_path / "h_k.csv", k_unit="in/d")


def retention_frame(**columns):
    base = {"code": ["a"] * 6, "h": [0.0, 10.0, 100.0, 1000.0, 10000.0, 15000.0],
            "theta": [0.40, 0.36, 0.28, 0.18, 0.10, 0.09]}
    base.update(columns)
    return pd.DataFrame(base)


# Bad inputs of fit_many. A cell's message is kolafit's, naming the table's
# row instead of the file's line.
FIT_MANY_CASES = [
    ("missing column", dict(retention=retention_frame().drop(columns="theta")), ValueError,
     "retention has no column 'theta' (the water content); its columns: 'code', 'h'"),
    ("decimal comma", dict(retention=retention_frame(theta=["0,40", "0.36", "0.28", "0.18",
                                                            "0.10", "0.09"])), ValueError,
     "retention.iloc[0], column 'theta': \"0,40\" is not a number (a decimal comma?)"),
    ("text", dict(retention=retention_frame(h=["0", "10", "x", "1000", "10000", "15000"])), ValueError,
     "retention.iloc[2], column 'h': \"x\" is not a number"),
    ("infinite", dict(retention=retention_frame(theta=[0.4, np.inf, 0.28, 0.18, 0.1, 0.09])),
     ValueError, "retention.iloc[1], column 'theta': \"inf\" is not a number"),
    ("boolean column", dict(retention=retention_frame(h=[True, False, True, True, False, True])),
     TypeError, "retention column 'h' must hold numbers, not values of dtype bool"),
    ("dates", dict(retention=retention_frame(h=pd.date_range("2020-01-01", periods=6))),
     TypeError, "retention column 'h' must hold numbers, not values of dtype datetime64[ns]"),
    ("a list in a cell", dict(retention=retention_frame(h=[0, [1], 2, 3, 4, 5])), TypeError,
     "retention.iloc[1], column 'h': list [1] is not a number"),
    ("float ids", dict(retention=retention_frame(code=[1.0, 1.0, 1.0, np.nan, 1.0, 1.0])), TypeError,
     "retention column 'code' (the sample id) must hold texts or integers, not values of "
     "dtype float64; read it as text (pandas: dtype={'code': str})"),
    ("not a table", dict(retention=[[0, 0.4]]), TypeError,
     "retention must be a pandas DataFrame or a mapping of columns, not list"),
    ("lengths", dict(retention={"code": ["a"] * 4, "h": [0, 10, 100, 1000],
                                "theta": [0.4, 0.3, 0.2]}), ValueError,
     "retention: column 'theta' has 3 values, 'code' has 4"),
    ("twice", dict(retention=pd.DataFrame([["a", 0, 0.4, 1]], columns=["code", "h", "theta",
                                                                        "h"])),
     ValueError, "retention has the column 'h' more than once"),
    ("K/D column", dict(retention=None, kd_data=retention_frame(), kd="d-of-theta"),
     ValueError, "kd_data has no column 'D' (the diffusivity); its columns: 'code', 'h', "
     "'theta'"),
    ("no data", dict(retention=None), ValueError,
     "no data: give a retention table, a K/D table or both"),
    ("maxit", dict(retention=retention_frame(), maxit=0), ValueError,
     "maxit is 0: it must be from 1 to 1000000"),
    ("jobs", dict(retention=retention_frame(), jobs=0), ValueError,
     "jobs is 0: it must be from 1 to 4096"),
    ("jobs type", dict(retention=retention_frame(), jobs=2.5), TypeError,
     "jobs must be an integer, not float"),
    ("column name", dict(retention=retention_frame(), h=3), TypeError,
     "the head must be a column name (a str), not int"),
]


@pytest.mark.parametrize("name, kwargs, error, message", FIT_MANY_CASES,
                         ids=[c[0] for c in FIT_MANY_CASES])
def test_fit_many_bad_inputs(name, kwargs, error, message):
    kwargs = dict(kwargs)
    with pytest.raises(error) as e:
        kola.fit_many(kwargs.pop("retention"), kwargs.pop("kd_data", None), **kwargs)
    assert str(e.value) == message


def test_fit_many_cell_messages_are_kolafits(kolafit, tmp_path):
    path = tmp_path / "comma.csv"
    path.write_text("code;h;theta\na;0;0,40\na;10;0.36\n")
    said = run_kolafit(kolafit, path).stderr.decode()
    with pytest.raises(ValueError) as e:
        kola.fit_many(retention_frame(theta=["0,40", "0.36", "0.28", "0.18", "0.10", "0.09"]))
    assert f"a: skipped: {path} line 2" + str(e.value).removeprefix("retention.iloc[0]") in said


def test_fit_many_reads_texts_and_missing_values_as_kolafit():
    """Texts are read as kolafit reads cells; None, NaN and pandas' NA are
    empty cells; the weight column "w" is taken where it exists."""
    numbers = kola.fit_many(retention_frame())
    texts = kola.fit_many(retention_frame(h=[" 0", "+10", "1e2", "1000", "10000", "15000"]))
    pd.testing.assert_frame_equal(numbers, texts, check_exact=True)
    nullable = retention_frame(h=pd.array([0, 10, 100, 1000, 10000, 15000], dtype="Int64"))
    pd.testing.assert_frame_equal(numbers, kola.fit_many(nullable), check_exact=True)
    weighted = kola.fit_many(retention_frame(w=[1, 1, 5, 1, 1, 1]))
    assert weighted.theta_s[0] != numbers.theta_s[0]
    assert kola.fit_many(retention_frame(w=[1, 1, 5, 1, 1, 1]), w_theta="w").equals(weighted)
    holes = kola.fit_many(retention_frame(theta=[0.4, None, 0.28, 0.18, 0.1, 0.09]))
    assert holes.warnings[0] == "1 row without a complete point not used (first: retention.iloc[1])"
    assert holes.n_theta[0] == 5


def test_fit_many_releases_the_gil(monkeypatch):
    """A sample of fit_many waits, without the GIL, until a kola.fit in the
    main thread is inside too; were the GIL held, they could not meet."""
    rendezvous = _kola.Rendezvous(2, 60.0)
    fit, fit_many = _kola.fit, _kola.fit_many
    monkeypatch.setattr(_kola, "fit", lambda *a, **k: fit(*a, rendezvous=rendezvous, **k))
    monkeypatch.setattr(_kola, "fit_many",
                        lambda *a, **k: fit_many(*a, rendezvous=rendezvous, **k))
    frame = retention_frame()
    result = []
    worker = threading.Thread(target=lambda: result.append(kola.fit_many(frame, jobs=1)))
    worker.start()
    single = kola.fit(frame.h, frame.theta)
    worker.join()
    assert not rendezvous.timed_out and rendezvous.max_inside == 2
    assert_row(dict(single.summary(), id="a"),
               {k: as_cell(v, KINDS[k]) for k, v in result[0].iloc[0].items()})


def test_fit_many_stops_at_ctrl_c():
    """Ctrl-C (SIGINT) stops fit_many between its parts of samples: the
    call raises KeyboardInterrupt long before the samples are done."""
    import _thread
    import time

    t = kola.read_csv(UNSODA / "lab_drying_h_t.csv")
    copies = 40
    r = t.retention
    ids = [f"{code}-{i}" for i in range(copies) for code in r.code]
    tile = lambda column: np.tile(r[column].to_numpy(), copies)  # noqa: E731
    e = np.zeros(0)
    args = dict(retention_ids=ids, h=tile("h"), theta=tile("theta"), w_theta=None,
                retention_names=("h", "theta", ""), kd_ids=[], kd_x=e, kd_y=e, w_kd=None,
                kd_names=("", "", ""), kd="k-of-h", model="vg-mualem", only=None, log=True,
                fixed={}, start={}, w1=1.0, maxit=100, starts=1, jobs=1)
    timer = threading.Timer(0.2, _thread.interrupt_main)
    began = time.perf_counter()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        _kola.fit_many(**args)
    stopped = time.perf_counter() - began
    timer.join()
    began = time.perf_counter()
    assert len(_kola.fit_many(**dict(args, retention_ids=ids[:len(r) * 4],
                                     h=args["h"][:len(r) * 4],
                                     theta=args["theta"][:len(r) * 4]))["id"]) == 730 * 4
    four = time.perf_counter() - began
    assert stopped < 0.2 + four  # the whole run is ten times four copies


def test_fit_many_of_several_models_is_kolafit_row_for_row(kolafit, tmp_path):
    """model=[...]: one row per sample and model, as kolafit --model a,b,...
    writes them, on the first samples of the UNSODA tables (retention with
    K(h): the named models fit K as well)."""
    models = ["pdi", "vg-mualem", "kosugi-mualem", "durner-mualem", "fx-mualem"]
    ids = None
    for name in ("lab_drying_h_t.csv", "lab_drying_h_k.csv"):
        with open(UNSODA / name, encoding="utf-8") as f:
            lines = f.readlines()
        if ids is None:
            ids = list(dict.fromkeys(line.split(",")[0] for line in lines[1:]))[:6]
        kept = [lines[0]] + [line for line in lines[1:] if line.split(",")[0] in ids]
        (tmp_path / name).write_text("".join(kept), encoding="utf-8")
    files = [tmp_path / "lab_drying_h_t.csv", tmp_path / "lab_drying_h_k.csv"]
    rows = kolafit_csv(kolafit, tmp_path, *files, "--model", ",".join(models))
    assert [r["model"] for r in rows] == models * len(ids)
    assert any(r["rank"] == "1" and r["model"] in _kola.named_models for r in rows)
    t = kola.read_csv(*files)
    for jobs in (1, 3):
        frame = kola.fit_many(t.retention, t.kd_data, kd=t.kd, model=models, jobs=jobs)
        assert_frame_is_rows(frame, rows)


def test_fit_of_several_models_is_a_dict_by_name():
    h = [0, 20, 30, 40, 50, 70, 100, 200, 430, 640, 1050]  # UNSODA 1015
    theta = [0.2628, 0.237, 0.223, 0.211, 0.2035, 0.1855, 0.169, 0.151, 0.1399, 0.131,
             0.1159]
    fits = kola.fit(h, theta, model=["durner-mualem", "vg-mualem"])
    assert list(fits) == ["durner-mualem", "vg-mualem"]
    durner = fits["durner-mualem"]
    assert list(durner.params) == ["theta_r", "theta_s", "alpha", "n", "w2", "alpha2",
                                   "n2", "l", "Ks"]
    assert set(durner.free) == {"theta_r", "theta_s", "alpha", "n", "w2", "alpha2", "n2"}
    assert durner.summary()["model"] == "durner-mualem"
    assert durner.to_dict()["MTYPE"] == 0
    # One model alone is the same fit as in the list.
    assert kola.fit(h, theta, model="vg-mualem").summary() == fits["vg-mualem"].summary()
    for bad, error, text in [
            ([], ValueError, "empty list"),
            (["pdi", "pdi"], ValueError, "twice"),
            (["pdi", "vgm"], ValueError, "'vgm'"),
            ([3], TypeError, "strings"),
            ({"pdi"}, TypeError, "or a list of names")]:
        with pytest.raises(error, match=text):
            kola.fit(h, theta, model=bad)
    with pytest.raises(ValueError, match="pdi makes its own starts"):
        kola.fit(h, theta, model="pdi", fixed={"l": 1.0})
    with pytest.raises(ValueError, match="classic models"):
        durner.curves()
    # Its curve is the one fitted: the fitted values at the observed heads.
    rows = durner.to_dict()["observed"]["retention"]
    heads = [r["h_cm"] for r in rows if r["h_cm"] > 0]
    fitted = [r["fit"] for r in rows if r["h_cm"] > 0]
    assert kola.theta(heads, durner) == pytest.approx(fitted, rel=1e-12)
    assert durner.predict(heads) == pytest.approx(fitted, rel=1e-12)
    k = kola.K(np.array([1.0, 100.0, 1e4]), durner.params, model="durner-mualem")
    assert np.all(np.diff(k) < 0) and np.all(k > 0)
    bad = dict(durner.params, w2=1.5)
    with pytest.raises(ValueError, match=r"w2 must lie in \[0, 1\]"):
        kola.theta(1.0, bad, model="durner-mualem")
    with pytest.raises(ValueError, match="lacks 'n2'"):
        kola.theta(1.0, {k: v for k, v in durner.params.items() if k != "n2"},
                   model="durner-mualem")
