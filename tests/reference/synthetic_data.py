#!/usr/bin/env python3
"""Writes the synthetic observed data files of the golden fit reports.

The points are computed from known coefficients with the reference model
functions, then rounded and disturbed by a fixed pattern, so the files are
the same on every run. They are synthetic, not measured.

    synthetic_data.py GOLDENS_DIR
"""

import os
import sys

import kola_reference as ref


def kd_point(model, x, method):
    """K at water content (METHOD 1, 2) or at pressure head (METHOD 3, 4)."""
    f = [0.0, 0.0]
    b = [0.0] * 8 + list(model['coeffs'])
    ref.EVALOBS(b, f, [0.0, x], 0, 1, model['mtype'], method, [0] * 7)
    return f[1]


def theta(model, h):
    f = [0.0, 0.0]
    b = [0.0] * 8 + list(model['coeffs'])
    ref.EVALOBS(b, f, [0.0, h], 1, 1, model['mtype'], 1, [0] * 7)
    return f[1]


def simultaneous():
    # MTYPE 3, log K against water content: WCR .08, WCS .42, ALPHA .025,
    # N 1.6 (M = 1 - 1/N), L .5, KS 20.
    n = 1.6
    model = {'mtype': 3, 'coeffs': (.08, .42, .025, n, 1 - 1 / n, .5, 20.)}
    lines = ['SYNTHETIC RETENTION AND K(WC), MTYPE 3']
    wiggle = [.004, -.003, .002, -.004, .003, -.002, .001]
    weights = [1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0]
    for h, dw, w in zip([1, 10, 30, 100, 300, 1000, 15000], wiggle, weights):
        wc = round(theta(model, h), 3) + dw
        lines.append('%8g %8.3f %4.1f' % (h, wc, w))
    lines.append('-1 0 0')
    factor = [1.2, .85, 1.1, .9, 1.25, .8]
    for wc, k in zip([.40, .36, .32, .28, .24, .20], factor):
        lines.append('%6.2f %11.4E 1.0' % (wc, kd_point(model, wc, 1) * k))
    return lines


def conductivity():
    # MTYPE 1, K against pressure head: WCR .05, WCS .40, ALPHA .02, N 1.8,
    # M .45, L .5, KS 15. Two retention records come first; a K-only fit
    # drops them.
    model = {'mtype': 1, 'coeffs': (.05, .40, .02, 1.8, .45, .5, 15.)}
    lines = ['SYNTHETIC K(H), MTYPE 1', '   10  0.380  1.0',
             '  100  0.250  1.0', '-1 0 0']
    factor = [1.05, .9, 1.15, .95, 1.1, .85, 1.2]
    for h, k in zip([2, 10, 25, 60, 150, 400, 1000], factor):
        lines.append('%6g %11.4E 1.0' % (h, kd_point(model, h, 3) * k))
    return lines


def main():
    root = sys.argv[1]
    for name, lines, file in (('simultaneous', simultaneous(), 'SIMKWC.DAT'),
                              ('conductivity', conductivity(), 'KH.DAT')):
        with open(os.path.join(root, name, file), 'w', newline='') as fh:
            fh.write('\r\n'.join(lines) + '\r\n')


if __name__ == '__main__':
    main()
