"""kola.read_csv and kola.read_datafile: kolafit's own readers.

The files, column names, units, sample ids and messages are those of
`kolafit fit`: a file that cannot be opened or read raises OSError, bad
content ValueError naming the file, line and column, with kolafit's text.
"""

import collections
import os
import warnings

import numpy as np

from . import _kola

# What kola.read_csv returns: the retention frame, the K/D frame and the kind
# of its points, which kola.fit_many takes as they are:
#   t = kola.read_csv(...); kola.fit_many(t.retention, t.kd_data, kd=t.kd)
Tables = collections.namedtuple("Tables", "retention kd_data kd")

# The K/D frame's columns for each kind: kola.fit_many's defaults.
_KD_COLUMNS = {"k-of-h": ("h", "K"), "k-of-theta": ("theta", "K"),
               "d-of-theta": ("theta", "D")}


def _path(path, name="path"):
    try:
        text = os.fspath(path)
    except TypeError:
        raise TypeError(f"{name} must be a str or a path, not {type(path).__name__}") from None
    if isinstance(text, bytes):
        text = os.fsdecode(text)
    if "\0" in text:
        raise ValueError(f"{name} holds a NUL character")
    return text


def _optional_text(value, name):
    if value is not None and not isinstance(value, str):
        raise TypeError(f"{name} must be a string or None, not {type(value).__name__}")
    return value


def _units(h_unit, k_unit, d_unit, theta_unit):
    return dict(h_unit=_optional_text(h_unit, "h_unit"), k_unit=_optional_text(k_unit, "k_unit"),
                d_unit=_optional_text(d_unit, "d_unit"),
                theta_unit=_optional_text(theta_unit, "theta_unit"))


def _warn(texts):
    for text in texts:
        warnings.warn(text, stacklevel=3)


def read_csv(path, *more, id=None, kd=None, h_unit=None, k_unit=None, d_unit=None,
             theta_unit=None):
    """Reads measured data as `kolafit fit path [more ...]` reads them:
    CSV tables with a header row (long format, many samples a file; and
    classic observed data files, a file whose first line names no known
    column), samples joined by id across the files in the order of their
    first appearance.

    Columns are found as kolafit finds them, in any letter case: the sample
    id code, id or sample (the first that exists; id= names another), the
    head h, head, suction, pressure_head; the water content theta, wc,
    water_content; K or conductivity; D or diffusivity; the weight w or
    weight. A unit may follow a name after "_" (h_kPa, K_cm_per_day); a
    unit argument that contradicts it is an error. Units: h_unit
    cm|mm|m|hPa|kPa|MPa|bar|pF, k_unit cm/d|cm/h|cm/s|mm/h|m/d|m/s, d_unit
    cm2/d|cm2/s|m2/s, theta_unit fraction|percent (None: cm, cm/d, cm2/d,
    fraction). kd (kolafit's --kd) says what the K/D records of a classic
    file are, and what K is against in a table with both a head and a water
    content column.

    Returns Tables(retention, kd_data, kd): pandas DataFrames in cm, cm/d,
    cm2/d and volume fractions, one row per point in the order read, with
    the id in column code (a str), and the kind of the K/D points.
      retention  code, h, theta, w
      kd_data    code, h, K, w (kd "k-of-h"), code, theta, K, w
                 ("k-of-theta") or code, theta, D, w ("d-of-theta")
    w is the weight as given, 1 where none is (below 0.001 a weight counts
    as not given). kola.fit_many(t.retention, t.kd_data, kd=t.kd) is then
    `kolafit fit` on the same files. A row with a value but no complete
    point (a head without its water content) is left out, with a warning;
    so is a sample without a single point. Columns ignored (a unit not
    known) are warnings too.

    Raises OSError for a file that cannot be opened or read; ValueError for
    a header without a known column, a cell that is not a number (a decimal
    comma, NaN: kolafit's message with the file, line and column), a sample
    with two kinds of K/D data, and files whose samples hold different kinds
    of K/D data (read them apart).
    """
    paths = [_path(p) for p in (path,) + more]
    _optional_text(id, "id")
    _optional_text(kd, "kd")
    got = _kola.read_csv(paths, id=id, kd=kd, **_units(h_unit, k_unit, d_unit, theta_unit))
    _warn(got["notes"])
    _warn(got["warnings"])
    import pandas as pd

    kind = got["kd_kind"] or kd or "k-of-h"
    x, y = _KD_COLUMNS[kind]
    retention = pd.DataFrame(got["retention"])
    k = got["kd"]
    kd_data = pd.DataFrame({"code": k["code"], x: k["x"], y: k["y"], "w": k["w"]})
    for frame in (retention, kd_data):
        frame["code"] = frame["code"].astype(object)
    return Tables(retention, kd_data, kind)


def read_datafile(path, *, kd="k-of-h", h_unit=None, k_unit=None, d_unit=None,
                  theta_unit=None):
    """Reads a classic observed data file as kolafit reads it (with the
    console program's reader): a title line, then records X Y W; retention
    records first, a record with a negative X, then the conductivity or
    diffusivity records (at most 10 000 records, as the console program
    reads them).

    kd says what the K/D records are (k-of-h: X a head, Y a conductivity;
    k-of-theta; d-of-theta: Y a diffusivity), which decides their units;
    h_unit, k_unit, d_unit and theta_unit as kola.read_csv's (None: cm,
    cm/d, cm2/d, fraction). Returns a dict of numpy arrays h, theta, w_theta
    (retention) and kd_x, kd_y, w_kd (K/D; empty when the file has none), in
    cm, cm/d, cm2/d and fractions, which kola.fit takes as they are. A weight
    below 0.001 means "not given" in the file and comes back as 1, as the
    console run takes it. A file that cannot be opened or read raises
    OSError, a record that is not numbers ValueError naming the line
    (kolafit's messages). More than 10 000 records: a warning, and the first
    10 000 are read.
    """
    name = _path(path)
    if not isinstance(kd, str):
        raise TypeError(f"kd must be a string, not {type(kd).__name__}")
    d = _kola.read_datafile(name, kd=kd, **_units(h_unit, k_unit, d_unit, theta_unit))
    _warn(f"{name}: {text}" for text in d.pop("warnings"))
    return d
