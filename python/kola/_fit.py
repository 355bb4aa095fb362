"""kola.fit and its result, kola.Fit."""

import collections.abc
import functools
import html
import json
import math

import numpy as np

from . import _checks
from . import _kola
from ._models import COEFFICIENT_KEYS, KD_KINDS, MODELS, NAMED_MODELS, m_follows_from_n

# The settings kola.fit does not offer are kolafit's: the iteration log shows
# the start and the last iteration (KITER 1); the report's property table has
# 50 points.
_MAX_ITERATIONS = 1_000_000


class Correlation(np.ndarray):
    """The correlation matrix of the free coefficients; `names` are their keys
    in the order of the rows and columns."""

    def __new__(cls, matrix, names):
        obj = np.asarray(matrix, dtype=np.float64).view(cls)
        obj.names = tuple(names)
        return obj

    def __array_finalize__(self, obj):
        self.names = getattr(obj, "names", ())


def _optional_vector(value, name, **limits):
    return None if value is None else _checks.observations(value, name, **limits)


def _pairs(x, x_name, y, y_name, w, w_name, x_limits, y_limits):
    """Checked arrays of one data group, or (None, None, None)."""
    if x is None and y is None:
        if w is not None:
            raise TypeError(f"{w_name} is given without {x_name} and {y_name}")
        return None, None, None
    if x is None or y is None:
        given, missing = (x_name, y_name) if y is None else (y_name, x_name)
        raise TypeError(f"{given} is given without {missing}")
    x = _checks.observations(x, x_name, **x_limits)
    y = _checks.observations(y, y_name, **y_limits)
    _checks.same_length(x, x_name, y, y_name)
    if w is None:
        w = np.zeros_like(x)  # 0: not given, the analysis takes 1
    else:
        w = _checks.observations(w, w_name, low=0.001,
                                 why=" (below 0.001 a weight counts as not given)")
        _checks.same_length(x, x_name, w, w_name)
    return x, y, w


def _coefficient_mapping(value, name, MTYPE, model):
    if value is None:
        return {}
    if not isinstance(value, collections.abc.Mapping):
        raise TypeError(f"{name} must be a dict keyed by {', '.join(COEFFICIENT_KEYS)}, "
                        f"not {type(value).__name__}")
    out = {}
    for key, v in value.items():
        if not isinstance(key, str):
            raise TypeError(f"{name} has the key {key!r}; the keys are strings")
        if key not in COEFFICIENT_KEYS:
            raise ValueError(f"{name} has the key {key!r}; the keys are "
                             + ", ".join(COEFFICIENT_KEYS))
        if key == "m" and m_follows_from_n(MTYPE):
            raise ValueError(f"{name}['m'] is given, but {model} makes m from n; leave it out")
        out[key] = _checks.real(v, f"{name}[{key!r}]")
    return out


def settings(model, kd, log, only, fixed, start, w1, maxit, lowest_maxit, starts=None):
    """The checked settings of kola.fit and kola.fit_many, as keyword
    arguments of the compiled fits (kolafit's settings: `fixed` holds
    coefficients, `start` frees the ones it names and starts them there;
    `starts` None is kolafit's --starts default)."""
    model = _checks.choice(model, "model", tuple(MODELS) + NAMED_MODELS)
    MTYPE = MODELS.get(model, 0)
    if MTYPE == 0 and ((fixed is not None and len(fixed) > 0) or not (
            start is None or isinstance(start, str) or len(start) == 0)):
        raise ValueError(f"fixed and start apply to the classic models; {model} makes "
                         f"its own starts")
    if starts is None:
        starts = _kola.default_starts
    starts = _checks.integer(starts, "starts", 1, _kola.most_starts)
    kd = _checks.choice(kd, "kd", tuple(KD_KINDS))
    log = _checks.flag(log, "log")
    if only is not None:
        _checks.choice(only, "only", ("retention", "conductivity"))
    maxit = _checks.integer(maxit, "maxit", lowest_maxit, _MAX_ITERATIONS)
    w1 = _checks.real(w1, "w1")
    if w1 < 0.001:
        raise ValueError(f"w1 is {w1:g}: it must be at least 0.001")
    fixed = _coefficient_mapping(fixed, "fixed", MTYPE, model)
    if isinstance(start, str):
        _checks.choice(start, "start", ("auto",))
        start = None
    given = _coefficient_mapping(start, "start", MTYPE, model)
    both = sorted(set(fixed) & set(given), key=COEFFICIENT_KEYS.index)
    if both:
        raise ValueError(f"{both[0]!r} is both in fixed and in start")
    for key, v in given.items():
        if v == 0.0:
            raise ValueError(f"start[{key!r}] is 0: a free coefficient cannot start at "
                             f"exactly 0 (its steps are relative); start near 0, or "
                             f"fixed={{{key!r}: 0}}")
    return dict(kd=kd, model=model, only=only, log=log, fixed=fixed, start=given,
                w1=w1, maxit=maxit, starts=starts)


def model_list(model):
    """The names of model=[...] (a list or tuple of names, each once), or None
    for one name."""
    if isinstance(model, str):
        return None
    if not isinstance(model, (list, tuple)):
        raise TypeError(f"model must be a string or a list of names, not "
                        f"{type(model).__name__}")
    if not model:
        raise ValueError("model is an empty list: name one model or more")
    names = []
    for name in model:
        if not isinstance(name, str):
            raise TypeError(f"model holds {name!r}; the names are strings")
        _checks.choice(name, "model", tuple(MODELS) + NAMED_MODELS)
        if name in names:
            raise ValueError(f"model names {name!r} twice")
        names.append(name)
    return names


def fit(h=None, theta=None, *, kd_x=None, kd_y=None, kd="k-of-h", w_theta=None,
        w_kd=None, model="vg-mualem", only=None, fixed=None, start="auto",
        starts=None, w1=1.0, maxit=100, log=True):
    """Fits a model of the retention curve and the conductivity or
    diffusivity to measured data; returns a kola.Fit. The fit is kolafit's
    (`kolafit fit`) for a sample with these data and settings: the same
    start values, defaults, checks and numbers, to the last digit.

    Data (any array-likes of real numbers, one value per point):
      h, theta      retention pairs: pressure head in cm (a suction, 0 or
                    more) and volumetric water content.
      kd_x, kd_y    K/D pairs, separate from the retention pairs: kd_x is the
                    pressure head (kd="k-of-h") or the water content
                    ("k-of-theta", "d-of-theta"); kd_y the conductivity in
                    cm/d or the diffusivity in cm2/d, as measured (not its
                    logarithm).
      w_theta, w_kd weights (0.001 or more); None: 1 each. The K/D weights
                    are balanced against the retention data as the classic
                    run does (W2), times w1.
    Settings:
      model  "vg-mualem" (m = 1 - 1/n), "vg-burdine" (m = 1 - 2/n),
             "vg-free-mualem", "vg-free-burdine" (m free), "bc-mualem",
             "bc-burdine" (Brooks and Corey; n is lambda).
      log    fit the K/D data on log10 (every kd_y must then exceed 0).
      only   None: every group given; "retention" or "conductivity": that
             group alone (K/D data of either kind).
      fixed  {key: value}: coefficients held at these values (kolafit's
             --fix).
      start  "auto" (or None): start values from the data, kolafit's
             automatic start; a dict gives some start values and frees the
             coefficients it names (l, say: kolafit's --free and --start);
             the rest come from the data. Keys: theta_r, theta_s, alpha, n,
             m, l, Ks.
      starts the multi-start's number of starts (kolafit's --starts): the
             start above and starts - 1 spread around it, the fit with the
             least sum of squares kept. None: kolafit's default (16); 1: the
             start above alone.
      w1     weight of the K/D group against the retention group.
      maxit  iteration limit (0: no fit, the model at the start values).
    Free by default: theta_r, theta_s, alpha, n; m for the vg-free models;
    Ks when K/D data are fitted; l is held at 0.5. Without retention data
    the analysis holds theta_r and theta_s (K(h) data) or alpha (data
    against water content).

    Bad data raise ValueError, wrong types TypeError, naming the argument;
    data kolafit would skip raise ValueError with kolafit's reason (fewer
    points than free coefficients + 1, all water contents equal, a water
    content above 1, no automatic start). An analysis that cannot go on (a coefficient leaving
    the model's domain) is a result: its outcome is "abandoned", its
    warnings say why.

    Models after the classic six: "kosugi-mualem", "durner-mualem",
    "fx-mualem", "pdi" (kola.NAMED_MODELS). They make their own starts from
    the retention data (which they need) and choose their free coefficients,
    so fixed and start are refused; params, start, se and ci are keyed by
    the model's own coefficients (h_m, sigma, w2, alpha2, n2, h_r, h_max,
    omega beside the classic keys they share). report() and curves() are
    the classic models' alone; predict() and kola.theta/K/... take them.

    model=[...] (a list of names): one fit per model, returned as a dict
    {name: Fit} in the order given. A model the data cannot take raises as
    for one model.
    """
    names = model_list(model)
    if names is not None:
        return {name: fit(h, theta, kd_x=kd_x, kd_y=kd_y, kd=kd, w_theta=w_theta,
                          w_kd=w_kd, model=name, only=only, fixed=fixed, start=start,
                          starts=starts, w1=w1, maxit=maxit, log=log)
                for name in names}
    s = settings(model, kd, log, only, fixed, start, w1, maxit, 0, starts)
    log = s["log"]

    h, theta, w_theta = _pairs(
        h, "h", theta, "theta", w_theta, "w_theta",
        {"why": " (pressure heads are suctions, 0 or more)"}, {})
    x_what = "pressure heads" if s["kd"] == "k-of-h" else "water contents"
    kd_x, kd_y, w_kd = _pairs(
        kd_x, "kd_x", kd_y, "kd_y", w_kd, "w_kd",
        {"why": f" ({x_what}, 0 or more)"},
        {"above": True, "why": " when log=True (its logarithm is fitted)"} if log else {})
    has_retention, has_kd = theta is not None, kd_y is not None
    if not has_retention and not has_kd:
        raise ValueError("no data: give h and theta, or kd_x and kd_y, or both")
    if has_kd and s["kd"] != "k-of-h" and not kd_x.any():
        raise ValueError("kd_x: every water content is 0")
    if only == "retention" and not has_retention:
        raise ValueError('only="retention" needs h and theta')
    if only == "conductivity" and not has_kd:
        raise ValueError('only="conductivity" needs kd_x and kd_y')

    empty = np.zeros(0)
    run = _kola.fit(
        h if has_retention else empty, theta if has_retention else empty,
        w_theta if has_retention else empty,
        kd_x if has_kd else empty, kd_y if has_kd else empty,
        w_kd if has_kd else empty, **s)
    return Fit(run, model=model, kd=s["kd"], log=log, only=only, freed=set(s["start"]))


class Fit:
    """The result of kola.fit: the analysis as a value.

    params     {key: value} of the seven coefficients at the end (cm, cm/d);
               None values when the analysis was abandoned.
    start      {key: value} the start values, as the analysis took them: those
               of the fit kept (the best of the starts).
    free       keys of the coefficients fitted (in the order of corr).
    se, ci     {key: standard error}, {key: (lower, upper)} 95 % limits, for
               the free coefficients; None where the report prints dashes.
    corr       correlation matrix (numpy array, `.names` the keys; NaN where
               the normal matrix is singular).
    r2         R squared of observed against fitted values, or None.
    ssq        sums of squares: theta, kd, all (unweighted; kd on the scale
               fitted), theta_weighted, kd_weighted, weighted (the fit's own).
    converged  the iteration ended by the convergence test (not at maxit).
    nit        iterations of the final start; outcome: "converged",
               "stopped at MAXIT", "forward problem" (maxit 0), "abandoned".
    warnings   [(code, text)]: first those kolafit writes in its warnings
               column (why an analysis was abandoned, "abandoned"), then the
               settings the analysis changed (WCR and EXPO rules, n raised
               to its bound, coefficients named in start held), then the
               diagnostics of kolafit's diagnostics and diagnostic_texts
               columns (codes such as "not-converged", "correlated",
               "ci-includes-zero").
    statistics kolafit's figures of the fit: N, k (free coefficients), r2,
               ssq_theta, ssq_kd, ssq_weighted, rmse_theta, rmse_kd, aic,
               aicc, bic; None where undefined (and all but N and k None
               unless the fit ran).
    summary()  kolafit's summary row of this fit; to_dict() its JSON.
    """

    def __init__(self, run, *, model, kd, log, only, freed=frozenset()):
        self._run = run
        self._freed = frozenset(freed)
        self.model = model
        self.kd = kd
        self.log = log
        self.only = only
        self.outcome = run.outcome
        self.converged = run.converged
        self.nit = run.nit
        self.evaluations = run.evaluations
        has_values = run.kind in ("fitted", "not_fitted", "no_observations")
        self._named = bool(run.model)
        if self._named:
            self._keys = tuple(name for name, _, _ in run.model_coefficients)
            self.params = {name: (value if has_values else None)
                           for name, value, _ in run.model_coefficients}
            self.start = {name: value for name, value, _ in run.model_initial}
        else:
            self._keys = COEFFICIENT_KEYS
            self.params = dict(zip(COEFFICIENT_KEYS,
                                   run.values if has_values else (None,) * 7))
            self.start = dict(zip(COEFFICIENT_KEYS, run.initial))

    @functools.cached_property
    def _estimates(self):
        return [(self._keys[k - 1], value, defined, se, t, lower, upper)
                for k, value, defined, se, t, lower, upper in self._run.estimates]

    @property
    def free(self):
        return tuple(e[0] for e in self._estimates)

    @functools.cached_property
    def se(self):
        return {e[0]: (e[3] if e[2] else None) for e in self._estimates}

    @functools.cached_property
    def ci(self):
        return {e[0]: ((e[5], e[6]) if e[2] else None) for e in self._estimates}

    @functools.cached_property
    def t(self):
        """{key: t-value} of the free coefficients; None where undefined."""
        return {e[0]: (e[4] if e[2] else None) for e in self._estimates}

    @functools.cached_property
    def corr(self):
        return Correlation(self._run.correlation, self.free)

    @property
    def r2(self):
        return self._run.r2

    @functools.cached_property
    def ssq(self):
        if not self._run.has_fitted:
            return None
        theta, theta_w, kd, kd_w = self._run.sums
        return {"theta": theta, "kd": kd, "all": theta + kd,
                "theta_weighted": theta_w, "kd_weighted": kd_w,
                "weighted": theta_w + kd_w}

    @functools.cached_property
    def warnings(self):
        return (list(self._run.warnings) + _changes_of(self._run, self._freed)
                + list(self._run.diagnostics))

    @functools.cached_property
    def statistics(self):
        return self._run.statistics

    def summary(self):
        """kolafit's summary row of this fit (its --csv line, a row of
        kola.fit_many): {column: value} in kolafit's column order, numbers as
        floats and None where kolafit's cell is empty. The id is ""."""
        return {name: value for (name, _), value in
                zip(_kola.summary_columns, self._run.summary)}

    def report(self, title=None, observed=True):
        """The classic report of this analysis, as the console program writes
        it to its output file for the same settings (CR LF line ends, the
        form feed at its end): POBS 1 (observed data printed; observed=False
        gives POBS 0), PALL 1 with NPTS 50, KITER 1. `title` is the report's
        TITLE (at most 60 printable ASCII characters); the default names the
        model and the data. The plot files the console run would write beside
        it are not kept: curves() gives their values."""
        if title is None:
            title = f"KOLA.FIT {self.model} {self.kd}{' log' if self.log else ''}".upper()
        elif not isinstance(title, str):
            raise TypeError(f"title must be a string, not {type(title).__name__}")
        if len(title) > 60 or not all(" " <= c <= "~" for c in title):
            raise ValueError("title must be at most 60 printable ASCII characters")
        observed = _checks.flag(observed, "observed")
        self._classic("report()")
        return self._run.report(title, 1 if observed else 0)

    def _classic(self, what):
        if self._named:
            raise ValueError(f"{what} is for the classic models; {self.model} has its "
                             f"coefficients in params and its fitted values in to_dict()")

    def _values(self):
        self._classic("the curves")
        if self.params["n"] is None:
            raise ValueError(f"the analysis has no coefficients: {self.outcome}")
        return tuple(self.params[k] for k in COEFFICIENT_KEYS)

    def curves(self, npts=50, end=False):
        """The property table of the final coefficients: a dict of numpy
        arrays theta, h (cm), log_h, K (cm/d), log_K, D (cm2/d), log_D, one
        entry per row of the report's "SOIL HYDRAULIC PROPERTIES" table on
        its npts-point grid of saturations (rows the table leaves out are
        left out). end=True appends the table's closing row (van Genuchten's
        wet end: h 0, K Ks, NaN for log_h, D and log_D; Brooks and Corey's
        air-entry point)."""
        npts = _checks.integer(npts, "npts", 3, 100_000)
        end = _checks.flag(end, "end")
        table = _kola.property_table(self._run.MTYPE, self._run.METHOD,
                                     self._values(), npts)
        closing = table.pop("end")
        if end and closing is not None:
            for key in table:
                table[key] = np.append(table[key], closing.get(key, math.nan))
        return table

    def predict(self, x, quantity="theta"):
        """The fitted function at x: quantity "theta" (x heads), "K" (x heads),
        "K_of_theta" or "D" (x water contents); see kola.theta and the others
        for the forms they use."""
        from . import _functions

        function = {"theta": _functions.theta, "K": _functions.K,
                    "K_of_theta": _functions.K_of_theta,
                    "D": _functions.D}[_checks.choice(
                        quantity, "quantity", ("theta", "K", "K_of_theta", "D"))]
        return function(x, self)

    def to_dict(self):
        """Everything as plain Python values: the sample object of kolafit's
        JSON (--json) for this fit, written by kolafit's own JSON writer, its
        id "" (src/batch/json_keys.h names every key). No NaN: an undefined
        number is None, with the key "<key>_null" beside it saying why."""
        return json.loads(self._run.json)

    def _rows(self):
        rows = []
        for key in self._keys:
            value = self.params[key]
            if value is None:
                continue
            if key in self.se:
                se = self.se[key]
                note = "± " + (f"{se:.4g}" if se is not None else "undefined")
            elif key == "m" and not self._named and m_follows_from_n(MODELS[self.model]):
                note = "(from n)"
            else:
                note = "(held)"
            rows.append((key, f"{value:.6g}", note))
        return rows

    def _summary(self):
        data = self.kd + (" log" if self.log else "")
        how = self.outcome
        if self.outcome in ("converged", "stopped at MAXIT"):
            how = f"{self.outcome}, {self.nit} iterations"
        return f"{self.model}, {data}: {how}"

    def __repr__(self):
        lines = [f"kola.Fit({self._summary()})"]
        for key, value, note in self._rows():
            lines.append(f"  {key:<8} {value:>12} {note}")
        stats = []
        if self.r2 is not None:
            stats.append(f"R² {self.r2:.6g}")
        if self.ssq is not None:
            stats.append(f"weighted SSQ {self.ssq['weighted']:.6g}")
        if stats:
            lines.append("  " + ", ".join(stats))
        for code, text in self.warnings:
            lines.append(f"  warning {code}: {text}")
        return "\n".join(lines)

    def _repr_html_(self):
        rows = "".join(f"<tr><td>{html.escape(k)}</td><td>{html.escape(v)}</td>"
                       f"<td>{html.escape(n)}</td></tr>" for k, v, n in self._rows())
        extra = []
        if self.r2 is not None:
            extra.append(f"R² {self.r2:.6g}")
        if self.ssq is not None:
            extra.append(f"weighted SSQ {self.ssq['weighted']:.6g}")
        extra += [f"warning {c}: {t}" for c, t in self.warnings]
        notes = "".join(f"<br>{html.escape(e)}" for e in extra)
        return (f"<div><b>kola.Fit</b> {html.escape(self._summary())}"
                f"<table>{rows}</table>{notes}</div>")


def _changes_of(run, freed):
    """The settings changes of the analysis as (code, text), one for each
    coefficient and cause, in the order the analysis made them. A
    coefficient held that was free only by default (theta_r of a K(h) fit)
    is no warning; one named in start is."""
    groups = {}
    for item, k, before, after, why in run.changes:
        groups.setdefault((why, k), []).append((item, before, after))
    out = []
    for (why, k), changes in groups.items():
        key = COEFFICIENT_KEYS[k - 1] if k else None
        items = {item: (before, after) for item, before, after in changes}
        if why == "WCR rule":
            out.append(("wcr_rule", "theta_r fell to 0.001 or below after the 4th "
                        "iteration: it is held at 0 and the fit started again"))
        elif why == "EXPO rule":
            if "INDEX" in items:
                out.append(("expo_rule", "l came within 0.001 of 0 from below: it is "
                            "held at 0.0001 and the fit started again"))
            else:
                out.append(("expo_rule", "l came within 0.001 of 0: the fit started "
                            "again from l = -0.2"))
        elif why.startswith("n restricted"):
            before, after = items["VALUE"]
            out.append(("n_restricted", f"the start value of n, {before:g}, is raised "
                        f"to {after:g} ({why})"))
        elif why.startswith("m = ") and key == "m":
            continue  # follows from n, told with it
        elif "INDEX" in items and key is not None:
            if key in freed:
                out.append(("held", f"{key} is not fitted: {why}"))
        else:
            for item, (before, after) in items.items():
                label = f"{item} of {key}" if key else item
                out.append(("setting_changed", f"{label}: {before:g} -> {after:g} ({why})"))
    return out
