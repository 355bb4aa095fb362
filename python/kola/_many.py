"""kola.fit_many: kolafit's fit of many samples, from data frames."""

import collections.abc
import math
import numbers

import numpy as np

from . import _checks
from . import _kola
from ._fit import model_list as _model_list
from ._fit import settings as _settings

_MAX_JOBS = 4096

# The columns kolafit's --csv has, in its order, and what each holds.
SUMMARY_COLUMNS = tuple(name for name, _ in _kola.summary_columns)


def _column(table, table_name, name, what):
    """The column `name` of a DataFrame or a mapping of columns."""
    if not isinstance(name, str):
        raise TypeError(f"{what} must be a column name (a str), not {type(name).__name__}")
    columns = list(table.keys())
    if name not in columns:
        shown = ", ".join(repr(c) for c in columns[:12]) + (", ..." if len(columns) > 12 else "")
        raise ValueError(f"{table_name} has no column {name!r} ({what}); its columns: "
                         f"{shown or 'none'}")
    column = table[name]
    if getattr(column, "ndim", 1) != 1 or (hasattr(column, "columns")):
        raise ValueError(f"{table_name} has the column {name!r} more than once")
    return column


def _plain(column, numbers=True):
    """A column as a numpy array: numbers as float64 with pandas' missing
    values (NA) as NaN, or (numbers=False, for ids) integers and texts as
    objects with missing values as None."""
    dtype = getattr(column, "dtype", None)
    if dtype is not None and hasattr(column, "to_numpy"):  # a pandas Series
        kind = getattr(dtype, "kind", "O")
        if kind in "iuf" and numbers:
            return column.to_numpy(dtype=np.float64, na_value=np.nan)
        if kind in "iuO":
            return column.astype(object).to_numpy(na_value=None)
        return column.to_numpy()
    if isinstance(column, (str, bytes)):
        raise TypeError(f"a column must be an array, not {type(column).__name__}")
    arr = np.asarray(column)
    if arr.ndim != 1:
        raise ValueError(f"a column must be one-dimensional, not of shape {arr.shape}")
    if arr.dtype.kind in "US":
        return arr.astype(object)
    if arr.dtype.kind in "iu" and not numbers:
        return arr.astype(object)
    return arr


def _where(table_name, i):
    return f"{table_name}.iloc[{i}]"


def _numbers(column, table_name, name):
    """float64 values; NaN (and None, pandas' NA) is an empty cell; texts are
    read as kolafit reads a cell."""
    arr = _plain(column)
    if arr.dtype.kind in "iuf":
        return np.ascontiguousarray(arr, dtype=np.float64)
    if arr.dtype.kind != "O":
        raise TypeError(f"{table_name} column {name!r} must hold numbers, not values "
                        f"of dtype {arr.dtype}")
    out = np.empty(arr.size, dtype=np.float64)
    for i, item in enumerate(arr):
        if item is None:
            out[i] = math.nan
        elif isinstance(item, str):
            cell = item.strip(" \t")
            if not cell:
                out[i] = math.nan
                continue
            value = _kola.read_number(cell)
            if value is None:
                raise ValueError(_kola.unreadable_cell(_where(table_name, i), name, cell))
            out[i] = value
        elif isinstance(item, (bool, np.bool_)) or not isinstance(item, numbers.Real):
            raise TypeError(f"{_where(table_name, i)}, column {name!r}: "
                            f"{type(item).__name__} {item!r} is not a number")
        else:
            out[i] = float(item)
    return out


def _ids(column, table_name, name):
    """The sample ids as texts: integers written out, texts without the
    blanks around them (as kolafit trims a cell), missing ids as ""."""
    arr = _plain(column, numbers=False)
    if arr.dtype.kind != "O":
        raise TypeError(f"{table_name} column {name!r} (the sample id) must hold texts or "
                        f"integers, not values of dtype {arr.dtype}; read it as text "
                        f"(pandas: dtype={{{name!r}: str}})")
    out = []
    for i, item in enumerate(arr):
        if item is None or (isinstance(item, float) and math.isnan(item)):
            out.append("")
        elif isinstance(item, str):
            out.append(item.strip(" \t"))
        elif isinstance(item, numbers.Integral) and not isinstance(item, (bool, np.bool_)):
            out.append(str(int(item)))
        else:
            raise TypeError(f"{_where(table_name, i)}, column {name!r} (the sample id): "
                            f"{type(item).__name__} {item!r} is neither a text nor an integer")
    return out


def _table(table, table_name, id, x, x_what, y, y_what, w, w_what):
    """ids, x, y and the weights (None: no weight column) of one table."""
    if isinstance(table, (str, bytes)) or not (
            hasattr(table, "columns") or isinstance(table, collections.abc.Mapping)):
        raise TypeError(f"{table_name} must be a pandas DataFrame or a mapping of columns, "
                        f"not {type(table).__name__}")
    if w is None:
        w = "w" if "w" in list(table.keys()) else None
    names = [(id, "the sample id"), (x, x_what), (y, y_what)] + ([(w, w_what)] if w else [])
    columns = [_column(table, table_name, n, what) for n, what in names]
    ids = _ids(columns[0], table_name, id)
    values = [_numbers(c, table_name, n) for c, (n, _) in zip(columns[1:], names[1:])]
    for v, (n, _) in zip(values, names[1:]):
        if v.size != len(ids):
            raise ValueError(f"{table_name}: column {n!r} has {v.size} values, "
                             f"{id!r} has {len(ids)}")
    return ids, values[0], values[1], (values[2] if w else None), (x, y, w or "")


def fit_many(retention, kd_data=None, *, id="code", h="h", theta="theta", w_theta=None,
             kd_x=None, kd_y=None, w_kd=None, kd="k-of-h", model="vg-mualem", only=None,
             fixed=None, start="auto", starts=None, w1=1.0, maxit=100, log=True,
             jobs=None):
    """Fits many samples as `kolafit fit` does, one row per sample, and
    returns a pandas DataFrame with exactly the columns of kolafit's summary
    CSV (kola.SUMMARY_COLUMNS: id, model, outcome, converged, nit, n_theta,
    n_kd, each coefficient's value, _se, _lo95 and _hi95, r2, the sums of
    squares, rmse, aic, aicc, bic, warnings, diagnostics, diagnostic_texts,
    the log10 limits of Ks and alpha, starts, starts_near_best,
    automatic_start_best), with the same values: each row
    is made by kolafit's own code. The samples run on `jobs` C++ threads
    (None: every core) without the GIL; the result is the same for any jobs.

    retention  a DataFrame (or a mapping of columns) of retention points:
               the id column, the head h in cm and the water content theta
               (None: no retention data).
    kd_data    likewise of K/D points: the id column, kd_x (default "h" for
               kd="k-of-h", else "theta") and kd_y (default "K", or "D" for
               "d-of-theta"), in cm, cm/d, cm2/d; all of the kind kd.
    id, h, theta, kd_x, kd_y   the column names; w_theta, w_kd the weight
               columns (None: the column "w" where the table has one, else
               every weight 1; a weight below 0.001 counts as 1).
    The tables are joined by id as kolafit joins files: samples in the order
    of their first appearance, retention rows first; a sample's points in
    the order of its rows. Ids are texts (integers are written out, blanks
    around a text are dropped). An empty cell (NaN, None, pandas' NA) is a
    value not measured: a row without a complete point is left out with
    kolafit's warning in its sample's row. A text cell is read as kolafit
    reads a CSV cell.

    model, only, fixed, start, starts, w1, maxit, log: as kola.fit's (maxit
    1 or more). model=[...] fits each sample with each model: one row per
    sample and model (the sample's rows together, in the order given), with
    delta_aicc and rank among the sample's models, as kolafit's
    --model a,b,... writes them. A sample kolafit cannot fit is a row with outcome "skipped" and
    the reason in warnings; an abandoned run "abandoned"; the others go on.

    Columns: numbers as float64, NaN where kolafit's cell is empty (a value
    that is undefined or not part of the fit); converged and
    automatic_start_best nullable booleans and nit, n_theta, n_kd, starts
    and starts_near_best nullable integers (pd.NA where empty); id, model,
    outcome, warnings, diagnostics and diagnostic_texts texts ("" where
    empty).

    Raises TypeError for tables or columns of the wrong type, ValueError for
    a missing column, an unreadable or infinite value (kolafit's message,
    naming the table row as retention.iloc[i]) and bad settings.
    """
    names = _model_list(model)
    for name in names or [model]:
        s = _settings(name, kd, log, only, fixed, start, w1, maxit, 1, starts)
    s["model"] = names or [s["model"]]
    if jobs is None:
        jobs = _kola.available_cores()
    jobs = _checks.integer(jobs, "jobs", 1, _MAX_JOBS)
    kind = s["kd"]
    if kd_x is None:
        kd_x = "h" if kind == "k-of-h" else "theta"
    if kd_y is None:
        kd_y = "D" if kind == "d-of-theta" else "K"
    empty = ([], np.zeros(0), np.zeros(0), None, ("", "", ""))
    if retention is None and kd_data is None:
        raise ValueError("no data: give a retention table, a K/D table or both")
    ret = empty if retention is None else _table(
        retention, "retention", id, h, "the head", theta, "the water content", w_theta,
        "the weight")
    kdt = empty if kd_data is None else _table(
        kd_data, "kd_data", id, kd_x, "the head" if kind == "k-of-h" else "the water content",
        kd_y, "the diffusivity" if kind == "d-of-theta" else "the conductivity", w_kd,
        "the weight")
    columns = _kola.fit_many(
        retention_ids=ret[0], h=ret[1], theta=ret[2], w_theta=ret[3], retention_names=ret[4],
        kd_ids=kdt[0], kd_x=kdt[1], kd_y=kdt[2], w_kd=kdt[3], kd_names=kdt[4],
        jobs=jobs, **s)
    return _frame(columns)


def _frame(columns):
    import pandas as pd

    data = {}
    for name, kind in _kola.summary_columns:
        values = columns[name]
        if kind == "integer":
            data[name] = pd.array(values, dtype="Int64")
        elif kind == "boolean":
            data[name] = pd.array(values, dtype="boolean")
        elif kind == "text":
            data[name] = pd.Series(["" if v is None else v for v in values], dtype=object)
        else:
            data[name] = values
    return pd.DataFrame(data)
