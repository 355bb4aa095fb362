"""The interim start values of kola.fit(start="auto").

A small rule from the data, in this one function, until kola's automatic
start values take its place. It starts no coefficient at exactly 0.
"""

import numpy as np

from ._models import COEFFICIENT_KEYS


def interim_start(MTYPE, h, theta, kd_kind, kd_x, kd_y):
    """Start values of the seven coefficients from the data (None: absent).

    theta_s the largest water content (of the retention data, and 1.005 times
    that of K/D data against water content); theta_r half the smallest, or 1 % of theta_s when that is
    0; alpha 1/h at the retention point nearest the middle water content
    (without retention data: 1/median of the K(h) heads, else 0.02 per cm);
    n 1.5 (vg-mualem, vg-free-*), 2.5 (vg-burdine), 0.5 (bc-*, lambda); m
    0.5 where it is free; l 0.5; Ks the largest K (D data: the largest D times
    (theta_s - theta_r) * alpha * m * n, the Brooks and Corey ratio at the
    wet end); without K/D data 1 cm/d. Without retention data and with K(h)
    data, theta_r and theta_s are held at 0 and 0.5 (K(h) does not depend on
    them).
    """
    against_theta = kd_x is not None and kd_kind in ("k-of-theta", "d-of-theta")
    wettest = []
    if theta is not None:
        wettest.append(float(theta.max()))
    if against_theta:
        # A K/D point at theta_s counts as saturated (D 1e30): keep it below.
        wettest.append(1.005 * float(kd_x.max()))
    theta_s = max(wettest) if wettest else 0.5
    if theta is not None:
        low = float(theta.min())
    elif against_theta:
        low = float(kd_x.min())
    else:
        low = 0.0
    if theta is None and kd_kind == "k-of-h":
        theta_r = 0.0
    else:
        theta_r = 0.5 * low if low > 0.0 else 0.01 * theta_s

    alpha = 0.02
    if theta is not None and (h > 0).any():
        positive = h > 0
        middle = 0.5 * (theta_r + theta_s)
        i = int(np.argmin(np.abs(theta[positive] - middle)))
        alpha = 1.0 / float(h[positive][i])
    elif kd_kind == "k-of-h" and kd_x is not None and (kd_x > 0).any():
        alpha = 1.0 / float(np.median(kd_x[kd_x > 0]))

    n = {1: 1.5, 2: 2.5, 3: 1.5, 4: 2.5, 5: 0.5, 6: 0.5}[MTYPE]
    m = {1: 0.5, 2: 0.5, 3: 1.0 - 1.0 / n, 4: 1.0 - 2.0 / n, 5: 1.0, 6: 1.0}[MTYPE]
    Ks = 1.0
    if kd_y is not None and kd_y.max() > 0:
        Ks = float(kd_y.max())
        if kd_kind == "d-of-theta":
            Ks *= (theta_s - theta_r) * alpha * m * n
    values = (theta_r, theta_s, alpha, n, m, 0.5, Ks)
    return dict(zip(COEFFICIENT_KEYS, values))
