"""kola.fit_many over the 730 UNSODA retention samples
(examples/unsoda/lab_drying_h_t.csv), side by side in the same run with a
plain scipy loop over the same samples from the same starts.

    /usr/bin/python3 bench/scipy_loop.py [--repeat 5]   # kola installed, python3-scipy

The scipy loop minimises the objective of kola's retention fit (vg-mualem,
MTYPE 3, MFIT 1): the sum over the points of (w (theta - theta(h)))^2 with
theta(h) = theta_r + (theta_s - theta_r) (1 + (alpha h)^n)^-(1 - 1/n), n
taken as at least 1.005 and h as at least 1e-5 cm, as kola's evaluation
does; theta_r, theta_s, alpha and n free. Its starts are kola's (kolafit's
automatic start, read back from kola.fit(..., maxit=0).start), and kola's
rows beside it run from that start alone (starts=1); fit_many with its
default multi-start is timed too. Each method is
scipy.optimize.least_squares with its default tolerances and numerical
derivatives: "lm" (MINPACK's Levenberg-Marquardt, the method kola's
Marquardt iteration is; unbounded) and "trf" with theta_r >= 0 (kola holds
theta_r at 0 when it falls to 0.001 or below: its WCR rule). Samples kola skips (fewer points than
free coefficients + 1) are left out of the loop; fit_many gets them all
and skips them as kolafit does. Times are in-process, best and median of
--repeat runs; reading the file is not in them.
"""

import argparse
import os
import pathlib
import statistics
import time

import numpy as np
from scipy.optimize import least_squares

import kola

ROOT = pathlib.Path(__file__).resolve().parents[1]
TABLE = ROOT / "examples" / "unsoda" / "lab_drying_h_t.csv"
N_MIN = 1.005          # kola's lower bound of n in the evaluation (MTYPE 3)
SMALLEST_HEAD = 1e-5   # heads are kept off 0
OUTSIDE = 1e3          # a residual outside the model's domain


def residuals(p, h, theta, w):
    theta_r, theta_s, alpha, n = p
    n = max(n, N_MIN)
    if not (theta_s > theta_r and alpha > 0.0):
        return np.full(h.size, OUTSIDE)
    with np.errstate(over="ignore", invalid="ignore"):
        se = (1.0 + (alpha * h) ** n) ** (-(1.0 - 1.0 / n))
        r = w * (theta - (theta_r + (theta_s - theta_r) * se))
    return np.where(np.isfinite(r), r, OUTSIDE)


def samples_with_starts(retention):
    """(code, h, theta, w, start) of every sample kola fits, in file order."""
    out = []
    for code, g in retention.groupby("code", sort=False):
        h, theta, w = (g[c].to_numpy(dtype=float) for c in ("h", "theta", "w"))
        try:
            start = kola.fit(h, theta, w_theta=w, maxit=0).start
        except ValueError:  # kola skips it (too few points)
            continue
        x0 = np.array([start[k] for k in ("theta_r", "theta_s", "alpha", "n")])
        out.append((code, np.maximum(h, SMALLEST_HEAD), theta, w, x0))
    return out


BOUNDS = {"lm": (-np.inf, np.inf),
          "trf": ([0.0, -np.inf, -np.inf, -np.inf], np.inf)}


def scipy_loop(samples, method):
    """{code: (sum of squares, theta_r)}; None where scipy failed (its
    evaluations ran out)."""
    out = {}
    for code, h, theta, w, x0 in samples:
        try:
            r = least_squares(residuals, x0, args=(h, theta, w), method=method,
                              bounds=BOUNDS[method])
            out[code] = (float(np.sum(r.fun ** 2)), float(r.x[0])) if r.status > 0 else None
        except Exception:  # a failure of scipy's counts, and the loop goes on
            out[code] = None
    return out


def timed(work, repeat):
    times, result = [], None
    for _ in range(repeat):
        t0 = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - t0)
    return result, min(times), statistics.median(times)


def agreement(kola_ssq, scipy_fits, rel=1e-5):
    """How scipy's sums of squares compare with kola's: the same (within
    `rel`), lower with theta_r below 0, lower otherwise, higher, failed."""
    counts = dict.fromkeys(("the same", "lower, theta_r < 0", "lower", "higher", "failed"), 0)
    for code, mine in kola_ssq.items():
        theirs = scipy_fits.get(code)
        if theirs is None:
            counts["failed"] += 1
        elif abs(theirs[0] - mine) <= rel * max(mine, 1e-300):
            counts["the same"] += 1
        elif theirs[0] < mine:
            counts["lower, theta_r < 0" if theirs[1] < 0 else "lower"] += 1
        else:
            counts["higher"] += 1
    return counts


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()

    import pandas  # noqa: F401  (not in the reading time)

    t0 = time.perf_counter()
    t = kola.read_csv(TABLE)
    read_time = time.perf_counter() - t0
    samples = samples_with_starts(t.retention)
    cores = kola._kola.available_cores()
    print(f"{TABLE.name}: {t.retention.code.nunique()} samples, {len(t.retention)} points; "
          f"{len(samples)} with a kola start; read in {read_time * 1e3:.1f} ms; "
          f"{cores} cores, load average {os.getloadavg()[0]:.1f}")

    rows = []
    _, best, median = timed(lambda: kola.fit_many(t.retention, jobs=1), args.repeat)
    rows.append(("kola.fit_many, jobs=1, 16 starts", len(t.retention.code.unique()), best,
                 median))
    _, best, median = timed(lambda: kola.fit_many(t.retention), args.repeat)
    rows.append((f"kola.fit_many, jobs={cores}, 16 starts", len(t.retention.code.unique()),
                 best, median))
    frame, best, median = timed(lambda: kola.fit_many(t.retention, jobs=1, starts=1),
                                args.repeat)
    rows.append(("kola.fit_many, jobs=1, starts=1", len(frame), best, median))
    frame, best, median = timed(lambda: kola.fit_many(t.retention, starts=1), args.repeat)
    rows.append((f"kola.fit_many, jobs={cores}, starts=1", len(frame), best, median))

    def kola_loop():
        return [kola.fit(h, theta, w_theta=w, starts=1) for _, h, theta, w, _ in samples]

    _, best, median = timed(kola_loop, args.repeat)
    rows.append(("kola.fit in a Python loop, starts=1", len(samples), best, median))

    fitted = frame[frame.outcome == "fitted"].set_index("id").ssq_weighted.to_dict()
    kola_ssq = {code: fitted[code] for code, *_ in samples if code in fitted}
    agreements = {}
    for method in ("lm", "trf"):
        fits, best, median = timed(lambda: scipy_loop(samples, method), args.repeat)
        rows.append((f"scipy least_squares({method!r}) loop", len(samples), best, median))
        agreements[method] = agreement(kola_ssq, fits)

    print(f"\n{'what':44} {'samples':>7} {'best':>10} {'median':>10} {'per sample':>11}")
    for what, count, best, median in rows:
        print(f"{what:44} {count:7d} {best * 1e3:8.1f} ms {median * 1e3:8.1f} ms "
              f"{best / count * 1e6:8.1f} us")
    print(f"\n{len(kola_ssq)} samples kola fitted; scipy's sum of squares against kola's "
          f"(the same: within 1e-5 relative):")
    for method, counts in agreements.items():
        print(f"  {method}: " + ", ".join(f"{n} {what}" for what, n in counts.items()))
    outcomes = frame.outcome.value_counts().to_dict()
    print(f"fit_many outcomes: {outcomes}")


if __name__ == "__main__":
    main()
