"""kola.read_datafile: the classic observed data file, read by the console
program's own reader."""

import os
import stat
import warnings

from . import _kola


def read_datafile(path):
    """Reads an observed data file: a title line, then records X Y W;
    retention records first, a record with a negative X, then the
    conductivity or diffusivity records (at most 10 000 records, as the
    console program reads them).

    Returns a dict of numpy arrays h, theta, w_theta (retention) and kd_x,
    kd_y, w_kd (K/D; empty when the file has none), which kola.fit takes as
    they are. A weight below 0.001 means "not given" in the file and comes
    back as 1, as the console run takes it. A file
    that cannot be read raises OSError; a record that is not numbers
    ValueError naming the line. More than 10 000 records: a warning, and
    the first 10 000 are read.
    """
    try:
        name = os.fspath(path)
    except TypeError:
        raise TypeError(f"path must be a str or a path, not {type(path).__name__}") from None
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    if "\0" in name:
        raise ValueError("path holds a NUL character")
    info = os.stat(name)  # FileNotFoundError and the like, with the name
    if not stat.S_ISREG(info.st_mode):
        raise ValueError(f"{name} is not a regular file")
    d = _kola.read_datafile(name)
    malformed = d.pop("malformed")
    if malformed is not None:
        line, text = malformed
        raise ValueError(f"{name}, line {line}: not a record of numbers: "
                         f"{text.decode('latin-1')!r}")
    if d.pop("records_beyond"):
        warnings.warn(f"{name}: only the first 10000 records of the data file are used",
                      stacklevel=2)
    for key in ("w_theta", "w_kd"):
        d[key][d[key] < 0.001] = 1.0
    return d
