"""Argument checks shared by the package: every message names the argument.

Wrong types raise TypeError, bad values ValueError, before anything reaches
the compiled module.
"""

import math
import numbers

import numpy as np


def _as_float_array(value, name):
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be an array of numbers, not {type(value).__name__}")
    try:
        arr = np.asarray(value)
    except Exception as e:  # a ragged list, an object numpy cannot take
        raise TypeError(f"{name} must be an array of numbers: {e}") from None
    if arr.dtype == object:
        for item in arr.ravel():
            if item is not None and (isinstance(item, bool) or not isinstance(item, numbers.Real)):
                raise TypeError(
                    f"{name} must hold real numbers; it holds {type(item).__name__} {item!r}")
        arr = arr.astype(np.float64)  # None becomes NaN, refused below where NaN is
    elif arr.dtype.kind not in "iuf":
        raise TypeError(f"{name} must hold real numbers, not values of dtype {arr.dtype}")
    return np.asarray(arr, dtype=np.float64, order="C")


def _first_bad(arr, bad):
    i = int(np.flatnonzero(bad)[0])
    return i, arr[i]


def observations(value, name, *, low=0.0, above=False, why=""):
    """A 1-D float64 array of finite numbers of at least `low` (above it when
    `above`), not empty."""
    arr = _as_float_array(value, name)
    if arr.ndim != 1:
        raise ValueError(f"{name} must be one-dimensional, not of shape {arr.shape}")
    if arr.size == 0:
        raise ValueError(f"{name} is empty")
    finite = np.isfinite(arr)
    if not finite.all():
        i, v = _first_bad(arr, ~finite)
        raise ValueError(f"{name}[{i}] is {v}: not a finite number")
    bad = arr <= low if above else arr < low
    if bad.any():
        i, v = _first_bad(arr, bad)
        relation = "above" if above else "at least"
        raise ValueError(f"{name}[{i}] is {v:g}: {name} must be {relation} {low:g}{why}")
    return arr


def same_length(a, a_name, b, b_name):
    if b.size != a.size:
        raise ValueError(f"{b_name} has {b.size} values, {a_name} has {a.size}")


def argument_array(value, name):
    """A float64 array of any shape for the hydraulic functions; NaN allowed."""
    return _as_float_array(value, name)


def real(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    v = float(value)
    if not math.isfinite(v):
        raise ValueError(f"{name} is {v}: not a finite number")
    return v


def integer(value, name, low, high):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}")
    v = int(value)
    if not low <= v <= high:
        raise ValueError(f"{name} is {v}: it must be from {low} to {high}")
    return v


def choice(value, name, choices):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a string, not {type(value).__name__}")
    if value not in choices:
        raise ValueError(f"{name} is {value!r}: it must be one of " +
                         ", ".join(repr(c) for c in choices))
    return value


def flag(value, name):
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return bool(value)
