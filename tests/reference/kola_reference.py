#!/usr/bin/env python3
"""Independent re-computation of a kola run report, for the golden tests.

Written from the description of the program's records and arithmetic, not
from the C++ sources: the data file, the settings adjustments of a run, the
model evaluation at the observations, the Marquardt iteration with its
solver, the fit statistics, the result tables and the property table with
its plot files, and the record layouts that print them. Every formula is
evaluated in the order written, so the doubles agree with the program's bit
for bit; constants the program keeps in single precision go through f32.

    kola_reference.py FOLDER OUTDIR

reads FOLDER/KOLA.CTL and the data file it names, and writes to OUTDIR the
report and, when the run prints the property table, the two plot files,
under the names the control file gives. Only the Python standard library
is used.
"""

import math
import struct
import sys


def f32(x):
    """A single-precision constant widened to double."""
    return struct.unpack('f', struct.pack('f', x))[0]


# ----------------------------------------------------------------------------
# Record layouts


def _parse(text, i):
    """Parses the items of a group starting at text[i]; returns (nodes, i)."""
    nodes = []
    while i < len(text):
        c = text[i]
        if c in ', ':
            i += 1
        elif c == ')':
            return nodes, i + 1
        elif c == "'":
            j = i + 1
            lit = ''
            while True:
                if text[j] == "'":
                    if j + 1 < len(text) and text[j + 1] == "'":
                        lit += "'"
                        j += 2
                        continue
                    break
                lit += text[j]
                j += 1
            nodes.append(('lit', lit))
            i = j + 1
        elif c == '/':
            nodes.append(('slash',))
            i += 1
        elif c == '\\':
            nodes.append(('bslash',))
            i += 1
        elif c == '(':
            sub, i = _parse(text, i + 1)
            nodes.append(('group', 1, sub))
        else:
            j = i
            while text[j].isdigit():
                j += 1
            count = int(text[i:j]) if j > i else None
            c = text[j]
            if c == '(':
                sub, k = _parse(text, j + 1)
                nodes.append(('group', count or 1, sub))
                i = k
                continue
            if c == 'X':
                nodes.append(('x', count))
                i = j + 1
                continue
            k = j + 1
            while k < len(text) and (text[k].isdigit() or text[k] == '.'):
                k += 1
            field = text[j + 1:k]
            if c == 'T':
                nodes.append(('t', int(field)))
            elif c in 'IFEA':
                if '.' in field:
                    w, d = field.split('.')
                    node = ('data', c, int(w), int(d))
                else:
                    node = ('data', c, int(field) if field else None, None)
                if count is None:
                    nodes.append(node)
                else:
                    nodes.append(('group', count, [node]))
            else:
                raise ValueError('unknown descriptor in ' + text)
            i = k
    return nodes, i


def _digits16(x):
    """Sixteen significant digits and the exponent: x = 0.D * 10**(e+1)."""
    s = '%.15e' % abs(x)
    mant, exp = s.split('e')
    return int(mant.replace('.', '')), int(exp)


def edit_f(x, w, d):
    neg = x < 0
    if x == 0:
        n = 0
    else:
        digits, e = _digits16(x)
        s = e - 15 + d  # n = digits * 10**s before rounding
        if s >= 0:
            n = digits * 10 ** s
        else:
            cut = -s
            n = digits // 10 ** cut
            first = (digits // 10 ** (cut - 1)) % 10 if cut - 1 < 17 else 0
            if first >= 5:
                n += 1
    ip, fp = divmod(n, 10 ** d)
    text = ''
    if ip > 0:
        text += str(ip)
    elif d == 0:
        text += '0'
    text += '.' + (str(fp).rjust(d, '0') if d > 0 else '')
    if neg and n != 0:
        text = '-' + text
    if len(text) > w:
        return '*' * w
    return text.rjust(w)


def edit_e(x, w, d):
    if x == 0:
        sig, exp, neg = 0, 0, False
    else:
        neg = x < 0
        digits, e = _digits16(x)
        sig = digits // 10 ** (16 - d)
        if (digits // 10 ** (15 - d)) % 10 >= 5:
            sig += 1
        exp = e + 1
        if sig == 10 ** d:
            sig = 10 ** (d - 1)
            exp += 1
    text = ('-' if neg else '') + '.' + str(sig).rjust(d, '0')
    sign = '-' if exp < 0 else '+'
    if abs(exp) > 99:
        text += sign + str(abs(exp)).rjust(3, '0')
    else:
        text += 'E' + sign + str(abs(exp)).rjust(2, '0')
    if len(text) > w:
        return '*' * w
    return text.rjust(w)


def edit_i(v, w):
    text = str(v)
    return '*' * w if len(text) > w else text.rjust(w)


def edit_a(v, w):
    if w is None:
        return v
    if w > len(v):
        return ' ' * (w - len(v)) + v
    return v[:w]


class _OutOfItems(Exception):
    pass


def render(layout, *items):
    """The records one write statement produces (no line ends)."""
    flat = []
    for it in items:
        if isinstance(it, (list, tuple)):
            flat.extend(it)
        else:
            flat.append(it)
    nodes, _ = _parse(layout.strip()[1:], 0)
    records = []
    state = {'rec': [], 'pos': 0, 'open': False}
    queue = list(flat)

    def put(text):
        rec, pos = state['rec'], state['pos']
        if len(rec) < pos:
            rec.extend(' ' * (pos - len(rec)))
        for k, ch in enumerate(text):
            if pos + k < len(rec):
                rec[pos + k] = ch
            else:
                rec.append(ch)
        state['pos'] = pos + len(text)

    def end_record():
        records.append(''.join(state['rec']))
        state['rec'] = []
        state['pos'] = 0

    def run(nodes):
        for node in nodes:
            kind = node[0]
            if kind == 'lit':
                put(node[1])
            elif kind == 'x':
                state['pos'] += node[1]
            elif kind == 't':
                state['pos'] = node[1] - 1
            elif kind == 'slash':
                end_record()
            elif kind == 'bslash':
                state['open'] = True
            elif kind == 'group':
                for _ in range(node[1]):
                    run(node[2])
            else:
                if not queue:
                    raise _OutOfItems()
                v = queue.pop(0)
                _, c, w, d = node
                if c == 'I':
                    put(edit_i(v, w))
                elif c == 'F':
                    put(edit_f(v, w, d))
                elif c == 'E':
                    put(edit_e(v, w, d))
                else:
                    put(edit_a(v, w))

    last_group = None
    for k, node in enumerate(nodes):
        if node[0] == 'group' and (node[2] and not (
                len(node[2]) == 1 and node[2][0][0] == 'data')):
            last_group = k
    try:
        run(nodes)
        while queue:
            end_record()
            run(nodes[last_group:] if last_group is not None else nodes)
    except _OutOfItems:
        pass
    if not state['open']:
        end_record()
    return records


class Sink:
    """A disk file: every record followed by CR LF."""

    def __init__(self):
        self.text = ''

    def write(self, layout, *items):
        for record in render(layout, *items):
            self.text += record + '\r\n'


# ----------------------------------------------------------------------------
# Hydraulic functions

GC = [f32(v) for v in (0.5771017, 0.9858540, 0.8764218, 0.8328212,
                       0.5684729, 0.2548205, 0.0514993)]


def GAMMAF(x):
    if x >= 33:
        return 1e36
    z = x
    r = 1.0
    if z > 2:
        while True:
            z = z - 1
            r = r * z
            if not z > 2:
                break
    else:
        if z < 1:
            r = r / z
            z = z + 1
        if z == 1:
            return r
    t = z - 1
    P = 1 - t * (GC[0] - t * (GC[1] - t * (GC[2] - t * (GC[3] - t * (
        GC[4] - t * (GC[5] - t * GC[6]))))))
    return r * P


def INCBETA(x, a, b, B):
    d = [0.0] * 11
    d[1] = -(a + b) * x / (a + 1)
    for k in range(2, 11):
        j = k // 2
        if k % 2 == 0:
            d[k] = j * (b - j) * x / ((a + k - 1) * (a + k))
        else:
            d[k] = -(a + j) * (a + b + j) * x / ((a + k - 1) * (a + k))
    R = 1.0
    for k in range(10, 0, -1):
        R = 1 + d[k] / R
    return math.pow(1 - x, b) * math.pow(x, a) / (R * B * a)


class Model:
    """Derived quantities of one coefficient set."""

    def __init__(self, mtype, c, with_kd):
        self.mtype = mtype
        self.wcr, self.wcs, self.alpha, self.n, self.m, self.l, self.ks = c
        self.mn = self.m * self.n
        self.JT = mtype - 2 * ((mtype - 1) // 2)
        self.ok = True
        self.fault = None
        if not with_kd:
            self.fault = self.domain_fault(False)
            return
        n, m, JT = self.n, self.m, self.JT
        if mtype <= 2:
            self.p = m + JT / n
            self.q = 1 - JT / n
            if self.q <= f32(0.004):
                self.ok = False
                return
        self.fault = self.domain_fault(True)
        if self.fault:
            return
        if mtype <= 2:
            self.Bpq = GAMMAF(self.p) * GAMMAF(self.q) / GAMMAF(m + 1)
            self.SEL = max(2 / (m + 2), 0.2)
            self.C0 = (3 - JT) * math.log10(n / ((self.mn + JT) * self.Bpq))
        self.SLOPE = (3 - JT) + 2 / self.mn + self.l
        self.DCON = math.log10((self.wcs - self.wcr) * self.mn * self.alpha)
        self.LKS = math.log10(self.ks)

    def domain_fault(self, with_kd):
        """The first coefficient outside the functions' domains, or None."""
        if not self.wcs > self.wcr:
            return 'WCS IS NOT GREATER THAN WCR'
        if not self.alpha > 0:
            return 'PARAMETER ALPHA IS NOT POSITIVE'
        if not self.n > 0:
            return 'PARAMETER N IS NOT POSITIVE'
        if not self.m > 0:
            return 'PARAMETER M IS NOT POSITIVE'
        if with_kd:
            if not self.ks > 0:
                return 'PARAMETER KS IS NOT POSITIVE'
            if self.mtype <= 2 and not (self.p > 0 and self.q > 0
                                        and self.m + 1 > 0):
                return 'GAMMA FUNCTION ARGUMENT NOT POSITIVE'
        return None

    def se_of_h(self, h):
        y = self.alpha * h
        if y < 1e-20:
            return 1.0
        t = self.n * math.log10(y)
        if self.mtype >= 5:
            if y <= 1:
                return 1.0
            if t > 10:
                return 0.0
            return math.pow(y, -self.mn)
        if t <= -10:
            return 1.0
        if t < 10:
            return math.pow(1 + math.pow(y, self.n), -self.m)
        t = self.m * t
        if t >= 30:
            return 0.0
        return math.pow(y, -self.mn)

    def logk_logd(self, se, lse, logk_a, table_h=None):
        """log10 K and log10 D inside the kernel; table_h given: the table form."""
        m, n, l, mn, JT = self.m, self.n, self.l, self.mn, self.JT
        if self.mtype >= 5:
            logk = logk_a
            logd = (l + 2 - JT + 1 / n) * lse + self.LKS - self.DCON
            return logk, logd
        zeta = math.pow(se, 1 / m)
        if self.mtype <= 2:
            if zeta <= 1e-6:
                logk = self.C0 + logk_a
                logd = logk - ((mn + 1) / mn) * lse - self.DCON
                return logk, logd
            if se <= self.SEL:
                bi = INCBETA(zeta, self.p, self.q, self.Bpq)
            else:
                bi = 1 - INCBETA(1 - zeta, self.q, self.p, self.Bpq)
        else:
            if zeta < 1e-4:
                bi = m * zeta * (1 - 0.5 * (m - 1) * zeta)
            elif table_h is None:
                u = 1 - zeta
                u = max(u, 1e-7)
                u = min(u, 0.999999)
                bi = 1 - math.pow(u, m)
            else:
                bi = 1 - se * math.pow(self.alpha * table_h, mn)
        kr = math.pow(se, l) * bi
        if JT < 1.5:
            kr = kr * bi
        # no pore integral left (rounding in the fraction): no conductivity
        logk = math.log10(kr) + self.LKS if kr > 0 else -math.inf
        logd = (logk - ((n - 1) / n) * math.log10(1 - zeta)
                - ((mn + 1) / mn) * lse - self.DCON)
        return logk, logd


def pow10(x):
    try:
        return math.pow(10, x)
    except OverflowError:
        return math.inf


def EVALOBS(b, f, x, NRET, NOBS, MTYPE, METHOD, INDEX):
    """Returns IERR (0 or 1); b is the 14-slot vector, numbered from 1."""
    J = 0
    for k in range(1, 8):
        if INDEX[k - 1] != 0:
            J += 1
            b[7 + k] = b[J]
    if MTYPE in (1, 3):
        b[11] = max(1.005, b[11])
    if MTYPE == 3:
        b[12] = 1 - 1 / b[11]
    if MTYPE in (2, 4):
        b[11] = max(2.005, b[11])
    if MTYPE == 4:
        b[12] = 1 - 2 / b[11]
    if INDEX[3] == 1:
        b[INDEX[0] + INDEX[1] + INDEX[2] + INDEX[3]] = b[11]
    c = b[8:15]
    with_kd = NRET != NOBS
    md = Model(MTYPE, c, with_kd)
    if not md.ok:
        return 1
    if md.fault:
        return md.fault
    wcr, wcs, ks, m = md.wcr, md.wcs, md.ks, md.m
    for i in range(1, NOBS + 1):
        if METHOD in (3, 4) or i <= NRET:
            se = md.se_of_h(x[i])
            f[i] = wcr + (wcs - wcr) * se
            if i <= NRET:
                continue
        else:
            se = (x[i] - wcr) / (wcs - wcr)
        if se <= 1e-10:
            logk = logd = -30.0
            K = D = 1e-30
        elif se >= 0.999999:
            logk = md.LKS
            K = ks
            logd = 30.0
            D = 1e30
        else:
            lse = math.log10(se)
            logk_a = lse * md.SLOPE + md.LKS
            logd_a = logk_a - ((md.mn + 1) / md.mn) * lse - md.DCON
            if logk_a < -30 or lse < -15 * m:
                logk, logd = logk_a, logd_a
            else:
                logk, logd = md.logk_logd(se, lse, logk_a)
            logk = max(-30.0, logk)
            logd = max(-30.0, logd)
            logd = min(30.0, logd)
            K = pow10(logk)
            D = pow10(logd)
        f[i] = {1: K, 3: K, 2: logk, 4: logk, 5: D, 6: logd}[METHOD]
    return 0


# ----------------------------------------------------------------------------
# Solver


def SOLVE(M, N, v):
    """Gauss-Jordan with full pivoting in place; M, v numbered from 1."""
    mark = [0] * 8
    stack = []
    while True:
        big = -1.0
        pr = pc = 0
        for i in range(1, N + 1):
            if mark[i] != 0:
                continue
            for j in range(1, N + 1):
                if mark[j] != 0:
                    continue
                if abs(M[i][j]) > big:
                    big = abs(M[i][j])
                    pr, pc = i, j
        if not big > 0:
            break
        mark[pc] = pr
        if pr != pc:
            M[pr], M[pc] = M[pc], M[pr]
            v[pr], v[pc] = v[pc], v[pr]
            stack.append(pc)
        c = pc
        p = 1 / M[c][c]
        M[c][c] = 1.0
        for k in range(1, N + 1):
            M[c][k] = M[c][k] * p
        v[c] = v[c] * p
        for r in range(1, N + 1):
            if r == c:
                continue
            h = M[r][c]
            M[r][c] = 0.0
            for k in range(1, N + 1):
                M[r][k] = M[r][k] - M[c][k] * h
            v[r] = v[r] - v[c] * h
    while stack:
        c = stack.pop()
        r = mark[c]
        for i in range(1, N + 1):
            M[i][r], M[i][c] = M[i][c], M[i][r]


# ----------------------------------------------------------------------------
# One analysis run

STARS = "(5X,67('*'),/,5X,'*',65X,'*',/,5X,'*',5X,'ANALYSIS OF SOIL HYDRAULIC " \
    "PROPERTIES',23X,'*',/,5X,'*',65X,'*',/,5X,'*',5X,A60,'*',/,5X,'*',65X,'*')"
MODEL_LINE = {
    1: "(5X,'*',5X,'VARIABLE N AND M (MUALEM-THEORY FOR K)',22X,'*')",
    2: "(5X,'*',5X,'VARIABLE N AND M (BURDINE-THEORY FOR K)',21X,'*')",
    3: "(5X,'*',5X,'MUALEM-BASED RESTRICTION, M=1-1/N',27X,'*')",
    4: "(5X,'*',5X,'BURDINE-BASED RESTRICTION, M=1-2/N',26X,'*')",
    5: "(5X,'*',5X,'BROOKS AND COREY EQUIVALENT (MUALEM)',24X,'*')",
    6: "(5X,'*',5X,'BROOKS AND COREY EQUIVALENT (BURDINE)',23X,'*')",
}
KD_HEAD = {
    1: "(16X,'WATER CONTENT',6X,'CONDUCTIVITY',5X,'WEIGHTING COEFFICIENT')",
    2: "(16X,'WATER CONTENT',4X,'LOG-CONDUCTIVITY',3X,'WEIGHTING COEFFICIENT')",
    3: "(16X,'PRESSURE HEAD',6X,'CONDUCTIVITY',5X,'WEIGHTING COEFFICIENT')",
    4: "(16X,'PRESSURE HEAD',4X,'LOG-CONDUCTIVITY',3X,'WEIGHTING COEFFICIENT')",
    5: "(16X,'WATER CONTENT',6X,'DIFFUSIVITY',6X,'WEIGHTING COEFFICIENT')",
    6: "(16X,'WATER CONTENT',4X,'LOG-DIFFUSIVITY',4X,'WEIGHTING COEFFICIENT')",
}
FIT_HEAD = {
    1: "(/,12X,'WC',6X,'K-OBS',7X,'K-FIT',7X,'K-DEV',6X,'LOGK-OBS',2X,'LOGK-FIT')",
    2: "(/,12X,'WC',5X,'LOGK-OBS',2X,'LOGK-FIT',2X,'LOGK-DEV',3X,'K-OBS',7X,'K-FIT')",
    3: "(/,15X,'P',7X,'LOG-P',4X,'K-OBS',7X,'K-FIT',7X,'K-DEV',5X,'LOGK-OBS')",
    4: "(/,15X,'P',7X,'LOG-P',3X,'LOGK-OBS',2X,'LOGK-FIT',2X,'LOGK-DEV',4X,'K-OBS')",
    5: "(/,12X,'WC',6X,'D-OBS',7X,'D-FIT',7X,'D-DEV',6X,'LOGD-OBS',2X,'LOGD-FIT')",
    6: "(/,12X,'WC',5X,'LOGD-OBS',2X,'LOGD-FIT',2X,'LOGD-DEV',4X,'D-OBS',7X,'D-FIT')",
}
FIT_ROW = {
    1: "(4X,I3,F9.4,3E12.4,2F10.4)", 5: "(4X,I3,F9.4,3E12.4,2F10.4)",
    2: "(4X,I3,F9.4,3F10.4,2E12.4)", 6: "(4X,I3,F9.4,3F10.4,2E12.4)",
    3: "(4X,I3,E13.4,F8.4,3E12.4,F10.4)",
    4: "(4X,I3,E13.4,F8.4,3F10.4,E12.4)",
}
TABLE_ROW = "(4X,F7.4,E13.4,F7.3,2(E13.4,F8.3))"
PH_ROW = "(4X,E13.4,7X,E13.4)"


class Abandon(Exception):
    """Raised with the evaluation's fault: 1 (n too small) or a text."""


def read_data(text):
    lines = text.replace('\r\n', '\n').split('\n')
    X, Y, W = [0.0], [0.0], [0.0]
    NOBS = NRET = 0
    for line in lines[1:]:
        vals = line.replace(',', ' ').split()
        if len(vals) < 3:
            continue  # the cases' files have whole records only
        x, y, w = (float(v) for v in vals[:3])
        if x < 0:
            NRET = NOBS
        else:
            NOBS += 1
            X.append(x)
            Y.append(y)
            W.append(w)
    if NRET == 0:
        NRET = NOBS
    return X, Y, W, NOBS, NRET


def run(s, data_text):
    """s: the settings (changed in place, as a run changes them)."""
    out = Sink()
    X, Y, W, NOBS, NRET = read_data(data_text)
    pad = 201
    X += [0.0] * pad
    Y += [0.0] * pad
    W += [0.0] * pad
    F = [0.0] * (len(X))
    R = [0.0] * (len(X))
    V = s['VALUE']  # 1..14
    IDX = s['INDEX']  # 0..6
    # settings adjustments
    if s['MFIT'] == 3:
        s['MAXIT'] = 0
        s['PALL'] = 1
    if NOBS == 0:
        s['MAXIT'] = 0
        s['PALL'] = 1
    if NRET == 0 and s['MFIT'] != 3:
        s['MFIT'] = 2
    if not 1 <= s['MTYPE'] <= 6:
        s['MTYPE'] = 3
    MTYPE, METHOD, MFIT = s['MTYPE'], s['METHOD'], s['MFIT']
    if MFIT == 1:
        IDX[5] = IDX[6] = 0
    if MFIT == 2 and (METHOD <= 2 or METHOD >= 5):
        IDX[2] = 0
    if MTYPE == 3:
        V[11] = max(1.05, V[11])
        V[12] = 1 - 1 / V[11]
    elif MTYPE == 4:
        V[11] = max(2.05, V[11])
        V[12] = 1 - 2 / V[11]
    elif MTYPE in (5, 6):
        V[11] = max(f32(0.005), V[11])
        V[12] = 1.0
    if MTYPE >= 3:
        IDX[4] = 0
    logt = 1 if METHOD % 2 == 0 else 0
    if MFIT == 1:
        logt = 0
    if MFIT == 2 and METHOD in (3, 4):
        IDX[0] = IDX[1] = 0
    MAXIT, POBS = s['MAXIT'], s['POBS']

    # header box
    out.write(STARS, s['TITLE'])
    out.write(MODEL_LINE[MTYPE])
    if MAXIT != 0:
        if MFIT == 1:
            out.write("(5X,'*',5X,'ANALYSIS OF RETENTION DATA ONLY',29X,'*')")
        elif MFIT == 0 and METHOD <= 4:
            out.write("(5X,'*',5X,'SIMULTANEOUS FIT OF RETENTION AND "
                      "CONDUCTIVITY DATA',9X,'*')")
        elif MFIT == 0:
            out.write("(5X,'*',5X,'SIMULTANEOUS FIT OF RETENTION AND "
                      "DIFFUSIVITY DATA',10X,'*')")
        elif MFIT == 2 and METHOD <= 4:
            out.write("(5X,'*',5X,'ANALYSIS OF CONDUCTIVITY DATA ONLY',"
                      "26X,'*')")
        elif MFIT == 2:
            out.write("(5X,'*',5X,'ANALYSIS OF DIFFUSIVITY DATA ONLY',27X,'*')")
        if logt == 1:
            out.write("(5X,'*',5X,'FIT ON LOG-TRANSFORMED K/D DATA',29X,'*')")
    out.write("(5X,'*',5X,'MTYPE=',I2,5X,'METHOD=',I2,38X,'*',/,5X,'*',65X,"
              "'*',/,5X,67('*'))", MTYPE, METHOD)
    # initial values
    items = []
    for k in range(1, 8):
        items += [k, s['NAME'][7 + k], V[7 + k], IDX[k - 1] if NOBS > 0 else 0]
    out.write("(/,/,5X,'INITIAL VALUES OF THE COEFFICIENTS',/,5X,34('='),/,5X,"
              "'NO',6X,'NAME',8X,'INITIAL VALUE',3X,'INDEX',/,(4X,I3,5X,A6,4X,"
              "F12.4,7X,I3))", items)

    # preparation
    SR = SK = 0.0
    if NOBS > 0:
        if POBS == 1:
            out.write("(/,/,/,5X,'OBSERVED DATA',/,5X,13('='))")
        if MFIT != 2:
            if POBS == 1:
                out.write("(5X,'OBS. NO.',4X,'PRESSURE HEAD',5X,'WATER CONTENT',"
                          "5X,'WEIGHTING COEFFICIENT')")
            for i in range(1, NRET + 1):
                X[i] = max(X[i], 1e-5)
                if W[i] < 0.001:
                    W[i] = 1.0
                SR = SR + abs(W[i] * Y[i])
                if POBS != 0:
                    out.write("(5X,I5,4X,F12.3,7X,F12.4,7X,F12.4)",
                              i, X[i], Y[i], W[i])
            SR = SR / NRET
        if MFIT != 1:
            if POBS != 0:
                out.write(KD_HEAD[METHOD])
            SK = 0.0
            if MFIT == 2 and NRET == NOBS:
                NRET = 0
            for i in range(NRET + 1, NOBS + 1):
                j = i if MFIT == 0 else i - NRET
                X[j] = X[i]
                if METHOD in (3, 4):
                    X[j] = max(X[j], 1e-5)
                Y[j] = Y[i]
                if logt == 1:
                    Y[j] = math.log10(Y[j])
                W[j] = W[i]
                if W[j] < 0.001:
                    W[j] = 1.0
                SK = SK + abs(W[j] * Y[j])
                if POBS != 0:
                    if logt == 0:
                        out.write("(5X,I5,4X,F12.4,8X,E12.4,7X,F12.4)",
                                  j, X[j], Y[j], W[j])
                    else:
                        out.write("(5X,I5,4X,F12.4,7X,F12.4,7X,F12.4)",
                                  j, X[j], Y[j], W[j])
            if MFIT == 2:
                NOBS = NOBS - NRET
                NRET = 0
            if MAXIT != 0:
                if s['W1'] < 0.001:
                    s['W1'] = 1.0
                SK = SK / (NOBS - NRET)
                W2 = SR / SK
                if MFIT == 2:
                    W2 = 1.0
                W12 = s['W1'] * W2
                out.write("(/,5X,'WEIGHTING COEFFICIENTS',/,5X,22('='),/,5X,"
                          "'W1=',F9.5,4X,'W2=',F9.5,5X,'W12=',F9.5)",
                          s['W1'], W2, W12)
                for i in range(NRET + 1, NOBS + 1):
                    W[i] = W12 * W[i]

    # estimation
    b = [0.0] * 15
    if NOBS > 0:
        try:
            b, NOBS = estimate(s, out, X, Y, W, F, R, NOBS, NRET, MTYPE,
                               METHOD, MFIT, MAXIT)
        except Abandon as why:
            fault = why.args[0]
            if fault == 1:
                fault = 'PARAMETER N IS TOO SMALL'
            out.write("(/,5X,A,', THIS CASE IS NOT EXECUTED')", fault)
            end_of_problem(out)
            return out.text, None, None
        result_tables(out, X, Y, W, F, R, NOBS, NRET, MFIT, METHOD, MAXIT)
    else:
        for k in range(1, 8):
            b[7 + k] = V[7 + k]
    ret = con = None
    if s['PALL'] == 1:
        ret, con = PROPTABLE(out, MTYPE, b, METHOD, s['NPTS'])
    end_of_problem(out)
    return out.text, ret, con


def log_line(out, NIT, ssq, b, NFREE):
    out.write("(4X,I3,F11.5,7F8.4)", NIT, ssq, b[1:NFREE + 1])


def estimate(s, out, X, Y, W, F, R, NOBS, NRET, MTYPE, METHOD, MFIT, MAXIT):
    V, NAME, IDX, KITER = s['VALUE'], s['NAME'], s['INDEX'], s['KITER']
    LAMBDA_START = f32(0.05)
    delta = 0.002
    while True:  # one start; a rule that fires restarts here
        b = [0.0] * 15
        bt = [0.0] * 15
        NFREE = 0
        for k in range(1, 8):
            b[7 + k] = bt[7 + k] = V[7 + k]
            if IDX[k - 1] != 0:
                NFREE += 1
                NAME[NFREE] = NAME[7 + k]
                V[NFREE] = V[7 + k]
                b[NFREE] = bt[NFREE] = V[7 + k]
        LAMBDA = LAMBDA_START
        LPOS = 1 + sum(IDX[0:5])
        if MFIT == 1:
            NOBS = NRET
        ierr = EVALOBS(b, F, X, NRET, NOBS, MTYPE, METHOD, IDX)
        if ierr:
            raise Abandon(ierr)
        if MAXIT == 0:
            return b, NOBS
        for i in range(1, NOBS + 1):
            R[i] = W[i] * (Y[i] - F[i])
        SSQ = 0.0
        for i in range(1, NOBS + 1):
            SSQ = SSQ + R[i] * R[i]
        NIT = 0
        out.write("(/,/,5X,'NIT',5X,'SSQ',2X,7(2X,A6))", NAME[1:NFREE + 1])
        log_line(out, 0, SSQ, V, NFREE)
        restart = False
        while True:
            NIT += 1
            LAMBDA = f32(0.05) * LAMBDA
            P = [[0.0] * 8 for _ in range(NOBS + 1)]
            q = [0.0] * 8
            col = [0.0] * (NOBS + 1)
            for j in range(1, NFREE + 1):
                bj = b[j]
                b[j] = (delta + 1) * bj
                bp = b[j]
                ierr = EVALOBS(b, col, X, NRET, NOBS, MTYPE, METHOD, IDX)
                if ierr:
                    raise Abandon(ierr)
                q[j] = 0.0
                for i in range(1, NOBS + 1):
                    P[i][j] = (col[i] - F[i]) * W[i]
                    q[j] = q[j] + P[i][j] * R[i]
                q[j] = q[j] / (bp * delta)
                b[j] = bj
            A = [[0.0] * 8 for _ in range(8)]
            for j in range(1, NFREE + 1):
                for k in range(1, j + 1):
                    S = 0.0
                    for i in range(1, NOBS + 1):
                        S = S + P[i][j] * P[i][k]
                    A[j][k] = A[k][j] = S / (b[k] * b[j] * delta * delta)
            d = [0.0] * 8
            for j in range(1, NFREE + 1):
                d[j] = math.sqrt(A[j][j]) if A[j][j] != 0 else 1.0
            while True:  # solve with the current LAMBDA
                C = [[0.0] * 8 for _ in range(8)]
                g = [0.0] * 8
                sv = [0.0] * 8
                for j in range(1, NFREE + 1):
                    for k in range(1, NFREE + 1):
                        C[j][k] = A[j][k] / (d[k] * d[j])
                for j in range(1, NFREE + 1):
                    g[j] = q[j] / d[j]
                    sv[j] = g[j]
                    C[j][j] = C[j][j] + LAMBDA
                SOLVE(C, NFREE, g)
                t = 1.0
                accepted = False
                while True:  # trials along one solution
                    for j in range(1, NFREE + 1):
                        bt[j] = g[j] * t / d[j] + b[j]
                    signs = all(b[j] * bt[j] > 0 for j in range(1, NFREE + 1))
                    if signs:
                        ierr = EVALOBS(bt, F, X, NRET, NOBS, MTYPE, METHOD,
                                       IDX)
                        if ierr:
                            raise Abandon(ierr)
                        for i in range(1, NOBS + 1):
                            R[i] = W[i] * (Y[i] - F[i])
                        SSQT = 0.0
                        for i in range(1, NOBS + 1):
                            SSQT = SSQT + R[i] * R[i]
                    sgs = sgg = sss = 0.0
                    for j in range(1, NFREE + 1):
                        sgs = sgs + g[j] * sv[j]
                        sgg = sgg + g[j] * g[j]
                        sss = sss + sv[j] * sv[j]
                    den = math.sqrt(sgg * sss)
                    cos = sgs / den if den != 0 else 1.0
                    if NFREE > 1:
                        sin = 1 - cos * cos
                        sin = math.sqrt(sin) if sin > 0 else 0.0
                    else:
                        sin = 0.0
                    theta = f32(57.29578) * math.atan2(sin, cos)
                    if signs and (SSQT - SSQ) / SSQ < 1e-5:
                        accepted = True
                        break
                    if theta > 30:
                        LAMBDA = 20.0 * LAMBDA
                        break
                    t = 0.5 * t
                if accepted:
                    break
            b = list(bt)
            bt = list(bt)
            if NIT < KITER:
                log_line(out, NIT, SSQT, b, NFREE)
            if IDX[0] != 0 and NIT > 4 and b[1] <= f32(0.001):
                IDX[0] = 0
                V[8] = 0.0
                if NIT >= KITER:
                    log_line(out, NIT, SSQT, b, NFREE)
                out.write("(/,/,5X,'WCR IS LESS THEN 0.001: CHANGED TO FIT "
                          "WITH WCR=0.0')")
                restart = True
                break
            if IDX[5] != 0:
                e = b[LPOS]
                if -0.001 <= e <= 0.001:
                    if e >= 0:
                        V[13] = f32(-0.2)
                    else:
                        V[13] = f32(1e-4)
                        IDX[5] = 0
                        out.write("(40X,'EXPO FIXED AT ',F8.6)", V[13])
                    restart = True
                    break
            conv = all(abs(g[j] * t / d[j]) / (abs(b[j]) + 1e-20) <= f32(1e-4)
                       for j in range(1, NFREE + 1))
            if conv:
                break
            SSQ = SSQT
            if not NIT <= MAXIT:
                break
        if restart:
            continue
        if NIT >= KITER:
            log_line(out, NIT, SSQT, b, NFREE)
        statistics(out, NFREE, NAME, b, SSQT, A, NOBS, Y, F, W)
        return b, NOBS


HEAD_FINAL = ("(/,/,5X,'NONLINEAR LEAST-SQUARES ANALYSIS: FINAL RESULTS',/,5X,"
              "47('='),/,51X,'95% CONFIDENCE LIMITS',/,5X,'VARIABLE',5X,"
              "'VALUE',5X,'S.E.COEFF.',4X,'T-VALUE',5X,'LOWER',7X,'UPPER')")
TQ = [f32(v) for v in (1.96, 2.3779, 2.7135, 3.187936, 2.466666)]


def statistics(out, NFREE, NAME, b, SSQT, A, NOBS, Y, F, W):
    scratch = [0.0] * 8
    SOLVE(A, NFREE, scratch)
    d = [0.0] * 8
    for j in range(1, NFREE + 1):
        d[j] = math.sqrt(max(A[j][j], 1e-20))
    if NFREE > 1:
        out.write("(/,/,5X,'CORRELATION MATRIX',/,5X,18('='),/,9X,"
                  "8(2X,A5,3X))", NAME[1:NFREE + 1])
        out.write("(8X,10(4X,I2,4X))", list(range(1, NFREE + 1)))
        for i in range(1, NFREE + 1):
            rho = [A[j][i] / (d[i] * d[j]) for j in range(1, i + 1)]
            out.write("(4X,I3,10(2X,F7.4,1X))", i, rho)
    Sw = Sy = Sf = Syy = Sff = Syf = 0.0
    for i in range(1, NOBS + 1):
        Sw = Sw + W[i]
        Sy = Sy + Y[i] * W[i]
        Sf = Sf + F[i] * W[i]
        Syy = Syy + Y[i] * Y[i] * W[i]
        Sff = Sff + F[i] * F[i] * W[i]
        Syf = Syf + Y[i] * F[i] * W[i]
    c = Syf - Sy * Sf / Sw
    vy = Syy - Sy * Sy / Sw
    vf = Sff - Sf * Sf / Sw
    spread = (any(Y[i] != Y[1] for i in range(1, NOBS + 1))
              and any(F[i] != F[1] for i in range(1, NOBS + 1)))
    if spread and vy * vf > 0:
        R2 = c * c / (vy * vf)
        out.write("(/,/,5X,'RSQUARED FOR REGRESSION OF OBSERVED VS FITTED "
                  "VALUES =',F11.8,/,5X,65('='))", R2)
    else:  # no spread: the coefficient is undefined
        out.write("(/,/,5X,'RSQUARED FOR REGRESSION OF OBSERVED VS FITTED "
                  "VALUES =',9X,'--',/,5X,65('='))")
    if NOBS <= NFREE:
        out.write(HEAD_FINAL)
        for j in range(1, NFREE + 1):
            out.write("(5X,A6,F13.5,8X,'--',11X,'--',9X,'--',9X,'--')",
                      NAME[j], b[j])
        return
    z = 1.0 / (NOBS - NFREE)
    sd = math.sqrt(z * SSQT)
    out.write(HEAD_FINAL)
    t = ((((z * z) * TQ[4] + TQ[3]) * z + TQ[2]) * z + TQ[1]) * z + TQ[0]
    for j in range(1, NFREE + 1):
        SE = d[j] * sd
        if SE == 0:  # a perfect fit
            T = 999999.0 if b[j] > 0 else -999999.0
        else:
            T = min(b[j] / SE, 999999.0)
        h = t * SE
        lo = b[j] - h
        up = b[j] + h
        if NFREE == 1:
            out.write("(5X,A6,F13.5,F12.5,9X,'--',2X,2F11.4)",
                      NAME[j], b[j], SE, lo, up)
        else:
            out.write("(5X,A6,F13.5,F12.5,4X,F9.2,2F11.4)",
                      NAME[j], b[j], SE, T, lo, up)


def result_tables(out, X, Y, W, F, R, NOBS, NRET, MFIT, METHOD, MAXIT):
    if MAXIT > 0:
        out.write("(/,/,5X,'OBSERVED AND FITTED DATA',/,5X,24('='))")
    elif MAXIT == 0:
        out.write("(/,/,5X,'OBSERVED AND CALCULATED VALUES (FOR CALCULATED "
                  "VALUES',/,5X,29('='),'  USE THE ENTRIES LABELED \"FIT\")')")
    sru = srw = sku = skw = 0.0
    if MFIT != 2:
        out.write("(5X,'NO',9X,'P',9X,'LOG-P',4X,'WC-OBS',4X,'WC-FIT',4X,"
                  "'WC-DEV')")
        for i in range(1, NRET + 1):
            logp = math.log10(max(X[i], 1e-5))
            R[i] = Y[i] - F[i]
            sru = sru + R[i] * R[i]
            srw = srw + (R[i] * W[i]) * (R[i] * W[i])
            out.write("(4X,I3,E14.4,4F10.4)", i, X[i], logp, Y[i], F[i], R[i])
    if MFIT != 1:
        out.write(FIT_HEAD[METHOD])
        for i in range(NRET + 1, NOBS + 1):
            R[i] = Y[i] - F[i]
            sku = sku + R[i] * R[i]
            skw = skw + (R[i] * W[i]) * (R[i] * W[i])
            LX = math.log10(max(X[i], 1e-30))
            LY = math.log10(max(Y[i], 1e-30))
            LF = math.log10(max(F[i], 1e-30))
            EY = math.pow(10, min(Y[i], 30))
            EF = math.pow(10, min(F[i], 30))
            if METHOD in (1, 5):
                row = (X[i], Y[i], F[i], R[i], LY, LF)
            elif METHOD in (2, 6):
                row = (X[i], Y[i], F[i], R[i], EY, EF)
            elif METHOD == 3:
                row = (X[i], LX, Y[i], F[i], R[i], LY)
            else:
                row = (X[i], LX, Y[i], F[i], R[i], EY)
            out.write(FIT_ROW[METHOD], i, row)
    if MAXIT != 0:
        out.write("(/,/,5X,'SUM OF SQUARES OF OBSERVED VERSUS FITTED VALUES',/,"
                  "5X,47('='),/,22X,'UNWEIGHTED',3X,'WEIGHTED',/,5X,'RETENTION"
                  " DATA',2F12.5,/,5X,'COND/DIFF DATA',2F12.5,/,11X,'ALL DATA',"
                  "2F12.5)", sru, srw, sku, skw, sru + sku, srw + skw)


def PROPTABLE(out, MTYPE, b, METHOD, NPTS):
    ret, con = Sink(), Sink()
    out.write("(/,/,5X,'SOIL HYDRAULIC PROPERTIES (MTYPE =',I2,')',/,5X,"
              "37('='),/,8X,'WC',8X,'P',8X,'LOGP',5X,'COND',7X,'LOGK',7X,"
              "'DIF',7X,'LOGD')", MTYPE)
    md = Model(MTYPE, b[8:15], True)
    if not md.ok:
        out.write("(/,/,5X,'PARAMETER N IS TOO SMALL (N=',F8.5,'): THIS CASE "
                  "IS NOT EXECUTED')", md.n)
        return None, None
    if md.fault:
        out.write("(/,/,5X,A,': THIS CASE IS NOT EXECUTED')", md.fault)
        return None, None
    la = math.log10(md.alpha)
    m, mn = md.m, md.mn
    DX = 1 / (NPTS - 2)
    for i in range(1, NPTS + 1):
        if i == 1:
            SE = DX / 4
        elif i == 2:
            SE = DX / 2
        else:
            SE = (i - 2) * DX
        if i == NPTS:
            SE = 1 - DX / 2
        WC = md.wcr + (md.wcs - md.wcr) * SE
        LSE = math.log10(SE)
        logk_a = LSE * md.SLOPE + md.LKS
        LOGP = -la - LSE / mn
        if MTYPE <= 4 and LSE > -6 * m:
            LOGP = LOGP + math.log10(1 - math.pow(SE, 1 / m)) / md.n
        if LOGP > 20 or logk_a < -30 or LSE < -15 * m:
            continue
        Pv = math.pow(10, LOGP)
        LOGK, LOGD = md.logk_logd(SE, LSE, logk_a, table_h=Pv)
        COND = math.pow(10, LOGK)
        DIF = math.pow(10, LOGD)
        out.write(TABLE_ROW, WC, Pv, LOGP, COND, LOGK, DIF, LOGD)
        ret.write(TABLE_ROW, WC, Pv)
        if METHOD in (1, 2):
            con.write(TABLE_ROW, WC, COND)
        elif METHOD in (3, 4):
            con.write(PH_ROW, Pv, COND)
        else:
            con.write(TABLE_ROW, WC, DIF)
    if MTYPE <= 4:
        out.write("(4X,F7.4,E13.4,7X,E13.4,F8.3)", md.wcs, 0.0, md.ks, md.LKS)
        if METHOD in (1, 2):
            con.write(TABLE_ROW, md.wcs, md.ks)
        elif METHOD in (3, 4):
            con.write(PH_ROW, 0.0, md.ks)
    else:
        Pv = 1 / md.alpha
        LOGP = math.log10(Pv)
        LOGD = md.LKS - md.DCON
        DIF = math.pow(10, LOGD)
        out.write(TABLE_ROW, md.wcs, Pv, LOGP, md.ks, md.LKS, DIF, LOGD)
        if METHOD in (1, 2):
            con.write(TABLE_ROW, md.wcs, md.ks)
        elif METHOD in (3, 4):
            con.write(PH_ROW, Pv, md.ks)
        else:
            con.write(TABLE_ROW, md.wcs, DIF)
    return ret.text, con.text


def end_of_problem(out):
    out.write("(/,/,5X,'END OF PROBLEM',/,5X,14('='),/)")
    out.write("(A2)", '\f')


# ----------------------------------------------------------------------------
# The cases of tests/fit_report_test.cpp


def settings(title, ints, names, values, index, w1, npts):
    MTYPE, METHOD, MFIT, POBS, PALL, KITER, MAXIT = ints
    return {
        'TITLE': title.ljust(60), 'MTYPE': MTYPE, 'METHOD': METHOD,
        'MFIT': MFIT, 'POBS': POBS, 'PALL': PALL, 'KITER': KITER,
        'MAXIT': MAXIT,
        'NAME': [''] * 8 + [nm.ljust(5) for nm in names],
        'VALUE': [0.0] * 8 + list(values), 'INDEX': list(index),
        'W1': w1, 'NPTS': npts,
    }


NAMES = ['WCR', 'WCS', 'ALPHA', 'N', 'M', 'L', 'KS']

def read_ctl(path):
    """The settings of a KOLA.CTL written in the program's own layouts."""
    lines = open(path, newline='').read().split('\r\n')

    def freal(field):
        field = field.strip()
        if not field:
            return 0.0
        if '.' not in field:
            return int(field) * 1e-5
        return float(field)

    ints = [int(v) for v in lines[5].split()[:7]]
    names = [lines[6][5 * k:5 * k + 5].strip() for k in range(7)]
    values = [freal(lines[7][10 * k:10 * k + 10]) for k in range(7)]
    index = [int(lines[8][5 * k:5 * k + 5] or 0) for k in range(7)]
    w1 = freal(lines[9][0:10])
    npts = int(lines[9][10:15])
    s = settings(lines[4], ints, names, values, index, w1, npts)
    s['files'] = [lines[k].rstrip() for k in range(4)]
    return s


def main():
    import os
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, outdir = sys.argv[1], sys.argv[2]
    s = read_ctl(os.path.join(folder, 'KOLA.CTL'))
    infile, outfile, retfile, confile = s['files']
    data = open(os.path.join(folder, infile), newline='').read()
    report, ret, con = run(s, data)
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, outfile), 'w', newline='') as fh:
        fh.write(report)
    if ret is not None:
        with open(os.path.join(outdir, retfile), 'w', newline='') as fh:
            fh.write(ret)
        with open(os.path.join(outdir, confile), 'w', newline='') as fh:
            fh.write(con)


if __name__ == '__main__':
    main()
