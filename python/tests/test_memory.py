"""No growth of memory over 10 000 fits: neither Python objects
(tracemalloc) nor the C++ side (the resident set)."""

import gc
import os
import tracemalloc

import kola
from conftest import HOLLERN_SETTINGS


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_no_growth_over_10000_fits(hollern):
    d = hollern

    def fits(count):
        for i in range(count):
            f = kola.fit(d["h"], d["theta"], kd_x=d["kd_x"], kd_y=d["kd_y"], **HOLLERN_SETTINGS)
            f.se, f.ci, f.corr, f.ssq, f.warnings, f.to_dict()
            if i % 100 == 0:
                f.report(), f.curves(), kola.K(d["h"], f)

    fits(500)  # caches and allocator pools settle
    gc.collect()
    resident = resident_bytes()
    tracemalloc.start()
    try:
        fits(10_000)
        gc.collect()
        traced, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    # One Analysis kept per fit would be about 100 MB; one small Python
    # object per fit about 1 MB.
    assert traced < 512 * 1024
    assert resident_bytes() - resident < 32 * 1024 * 1024
